/*
 * Resamples many parallel lines along one axis from a plan made once. planAxisPass picks the mode
 * from the sample counts and records where the output samples fall in the input, plus the kernel
 * taps when smoothing. The resampleLines overloads run that plan through resampleLinesOf, and
 * their input must have the n samples per line the plan was made for. Equal-numbered samples of
 * all lines are contiguous, so the inner loops run across lines, not along them.
 */
#include "resample/axis_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "resample/resize.h"
#include "resample/weighted_lines.h"

namespace {

// The taps of the symmetric kernel at sample p, in the order conv_pnt_sk adds them.
void appendKernelTaps(std::vector<KernelTap>& taps, int n, const std::vector<float>& h, int L, int p)
{
    // Adding no taps makes the smoothed value 0, since accumulateTaps clears its sums first. With
    // L = 3 a line needs at least 5 samples.
    if (p < 0 || p >= n || n < 2 * L - 1) return;
    if (p < L - 1) {
        for (int i = 0; i < L; i++) taps.push_back({p + i, h[i]});
        for (int i = 1; i < L; i++) taps.push_back({std::abs(p - i), h[i]});
    } else if (p > n - L) {
        // With n = 10 and p = 9, i = 1 reads sample 9 again and i = 2 reads sample 8.
        for (int i = 1; i < L; i++) taps.push_back({p + i < n ? p + i : 2 * n - 1 - (p + i), h[i]});
        for (int i = 0; i < L; i++) taps.push_back({p - i, h[i]});
    } else {
        for (int i = 0; i < L; i++) taps.push_back({p + i, h[i]});
        for (int i = 1; i < L; i++) taps.push_back({p - i, h[i]});
    }
}

// Width of the anti-aliasing Gaussian in input samples. A target spacing no larger than the input's
// needs no smoothing (and would otherwise ask for the root of a negative number).
float smoothingWidthInSamples(float d, float D)
{
    if (D <= d) return 0.0f;
    const double dd = d;
    const double DD = D;
    // The spacings act as half widths at half maximum, subtracted in quadrature. For d = 1 and D =
    // 2 sigma is about 1.47, from which gaussian_kernel makes L = 4.
    const float sigma = static_cast<float>(std::sqrt((DD * DD - dd * dd) * 0.5 / std::log(2.0)));
    return sigma / d;
}

void storeSample(float& out, double value) { out = static_cast<float>(value); }

// Through int so that an out-of-range value wraps as on common hardware instead of being undefined.
void storeSample(short& out, double value) { out = static_cast<short>(static_cast<int>(value + 0.5)); }

template <class In>
void accumulateTaps(const KernelTap* taps, int count, const In* in, std::size_t lines, double* sum)
{
    std::fill(sum, sum + lines, 0.0);
    for (int tap = 0; tap < count; tap++) {
        addWeightedLine(in + static_cast<std::size_t>(taps[tap].sample) * lines, lines, taps[tap].weight, sum);
    }
}

template <class In, class Out>
void smoothLines(const AxisPass& pass, const In* in, Out* out, std::size_t lines)
{
    std::vector<double> atT(lines);
    std::vector<double> atNext(lines);
    for (std::size_t m = 0; m < pass.samples.size(); m++) {
        const OutputSample& s = pass.samples[m];
        Out* target = out + m * lines;
        const KernelTap* taps = pass.taps.data() + s.firstTap;
        accumulateTaps(taps, s.tapsAtT, in, lines, atT.data());
        if (s.f == 0.0f) {
            for (std::size_t l = 0; l < lines; l++) storeSample(target[l], atT[l]);
            continue;
        }
        accumulateTaps(taps + s.tapsAtT, s.tapsAtNext, in, lines, atNext.data());
        const double f = s.f;
        const double g = 1.0 - f;
        for (std::size_t l = 0; l < lines; l++) storeSample(target[l], g * atT[l] + f * atNext[l]);
    }
}

template <class In, class Out>
void interpolateLines(const AxisPass& pass, const In* in, Out* out, std::size_t lines)
{
    for (std::size_t m = 0; m < pass.samples.size(); m++) {
        const OutputSample& s = pass.samples[m];
        Out* target = out + m * lines;
        if (s.zero) {
            for (std::size_t l = 0; l < lines; l++) storeSample(target[l], 0.0);
            continue;
        }
        const In* left = in + static_cast<std::size_t>(s.t) * lines;
        if (s.f == 0.0f) {
            for (std::size_t l = 0; l < lines; l++) storeSample(target[l], static_cast<double>(left[l]));
            continue;
        }
        // The zero flag has already excluded t = n - 1, so the samples at t + 1 exist.
        const In* right = left + lines;
        const double f = s.f;
        const double g = 1.0 - f;
        for (std::size_t l = 0; l < lines; l++)
            storeSample(target[l], g * static_cast<double>(left[l]) + f * static_cast<double>(right[l]));
    }
}

template <class In, class Out>
void resampleLinesOf(const AxisPass& pass, const In* in, Out* out, std::size_t lines)
{
    switch (pass.mode) {
    case AxisMode::smooth:
        smoothLines(pass, in, out, lines);
        break;
    case AxisMode::interpolate:
        interpolateLines(pass, in, out, lines);
        break;
    case AxisMode::copy:
        // N equals n in this mode, so this covers the whole input; storeSample still rounds when
        // the output is short.
        for (std::size_t v = 0; v < pass.samples.size() * lines; v++) storeSample(out[v], static_cast<double>(in[v]));
        break;
    }
}

}  // namespace

AxisPass planAxisPass(int n, float d, int N, float D)
{
    AxisPass pass;
    pass.mode = N < n ? AxisMode::smooth : N > n ? AxisMode::interpolate : AxisMode::copy;
    pass.samples.resize(static_cast<std::size_t>(N));
    // Equal counts copy even if d and D differ. The samples keep their defaults, and only their
    // number is used.
    if (pass.mode == AxisMode::copy) return pass;

    const float c1 = static_cast<float>((n - 1) * static_cast<double>(d) * 0.5);
    const float c2 = static_cast<float>((N - 1) * static_cast<double>(D) * 0.5);
    int L = 1;
    std::vector<float> h;
    // If the count drops but D <= d, the width is 0 and the kernel is the single weight 1, leaving
    // plain linear interpolation.
    if (pass.mode == AxisMode::smooth) h = gaussian_kernel(smoothingWidthInSamples(d, D), L, 0);

    for (int m = 0; m < N; m++) {
        OutputSample& s = pass.samples[m];
        // Aligns the grid centres. For n = 8, d = 1, N = 4, D = 2, c1 is 3.5 and c2 is 3, so m = 0
        // falls at 0.5: t = 0, f = 0.5.
        const double pos = (m * static_cast<double>(D) - c2 + c1) / d;
        s.t = static_cast<int>(pos);
        s.f = static_cast<float>(pos - s.t);
        if (pass.mode == AxisMode::interpolate) {
            // A position exactly on the last sample counts as outside too, because
            // interpolateLines reads t + 1 whenever f is not 0.
            s.zero = s.t < 0 || s.t >= n - 1;
            continue;
        }
        // Kept as an index because the taps vector may reallocate while it grows.
        s.firstTap = static_cast<int>(pass.taps.size());
        appendKernelTaps(pass.taps, n, h, L, s.t);
        s.tapsAtT = static_cast<int>(pass.taps.size()) - s.firstTap;
        appendKernelTaps(pass.taps, n, h, L, s.t + 1);
        s.tapsAtNext = static_cast<int>(pass.taps.size()) - s.firstTap - s.tapsAtT;
    }
    return pass;
}

void resampleLines(const AxisPass& pass, const short* in, float* out, std::size_t lines)
{
    resampleLinesOf(pass, in, out, lines);
}

void resampleLines(const AxisPass& pass, const float* in, float* out, std::size_t lines)
{
    resampleLinesOf(pass, in, out, lines);
}

void resampleLines(const AxisPass& pass, const float* in, short* out, std::size_t lines)
{
    resampleLinesOf(pass, in, out, lines);
}
