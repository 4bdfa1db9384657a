#include <cmath>
#include <cstdio>
#include <vector>

#include "resample/resize.h"

std::vector<float> gaussian_kernel(float sd, int& L, int verbose)
{
    const double pi = 4.0 * std::atan(1.0);
    if (verbose == 1) std::printf("\nsd=%f", sd);

    std::vector<float> h;
    if (sd <= 0.0f) {
        L = 1;
        h.assign(1, 1.0f);
    } else {
        const float v = sd * sd;
        // nearbyint rounds half-way cases to even under the default rounding mode.
        L = static_cast<int>(std::nearbyint(2.57 * static_cast<double>(sd) + 0.5));
        if (L == 0) L = 1;
        h.assign(static_cast<std::size_t>(L), 0.0f);
        for (int i = 0; i < L; i++) h[i] = static_cast<float>(std::exp(-0.5 * i * i / v) / std::sqrt(2.0 * pi * v));

        // Centre once, the one-sided tail twice: the full kernel has 2L-1 taps.
        float sum = 0.0f;
        for (int i = 0; i < L; i++) sum += h[i];
        for (int i = 1; i < L; i++) sum += h[i];
        for (int i = 0; i < L; i++) h[i] /= sum;
    }

    if (verbose == 1) {
        std::printf("\nKernel values:\n");
        for (int i = 0; i < L; i++) std::printf("h[%d]=%f\n", i, h[i]);
    }
    return h;
}
