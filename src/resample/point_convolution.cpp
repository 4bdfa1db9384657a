#include <cstdlib>

#include "resample/resize.h"

namespace {

// Start of the line: mirrored about sample 0 (g[-1] is g[1]). End of the line: mirrored with the
// last sample repeated (g[n] is g[n-1]). A line too short for the full kernel is never smoothed.
template <class Sample>
double convolveAt(const Sample* g, int n, const float* h, int L, int p)
{
    if (p < 0 || p >= n || n < 2 * L - 1) return 0.0;
    double sum = 0.0;
    if (p < L - 1) {
        for (int i = 0; i < L; i++) sum += static_cast<double>(g[p + i]) * h[i];
        for (int i = 1; i < L; i++) sum += static_cast<double>(h[i]) * g[std::abs(p - i)];
    } else if (p > n - L) {
        for (int i = 1; i < L; i++) {
            const int q = p + i < n ? p + i : 2 * n - 1 - (p + i);
            sum += static_cast<double>(h[i]) * g[q];
        }
        for (int i = 0; i < L; i++) sum += static_cast<double>(g[p - i]) * h[i];
    } else {
        for (int i = 0; i < L; i++) sum += static_cast<double>(g[p + i]) * h[i];
        for (int i = 1; i < L; i++) sum += static_cast<double>(g[p - i]) * h[i];
    }
    return sum;
}

}  // namespace

double conv_pnt_sk(const short* g, int n, const float* h, int L, int p) { return convolveAt(g, n, h, L, p); }

double conv_pnt_sk(const float* g, int n, const float* h, int L, int p) { return convolveAt(g, n, h, L, p); }
