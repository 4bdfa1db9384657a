#pragma once

#include <cstddef>
#include <vector>

// One axis of a resize (n samples at spacing d to N samples at spacing D, both grids centred),
// worked out once per pass: where each output sample falls and, when the axis loses samples, which
// input samples the smoothing kernel reads there, in the order the sum is formed.
enum class AxisMode { smooth, interpolate, copy };

struct KernelTap {
    int sample;     // input sample read, mirrors at the ends already resolved
    double weight;  // kernel weight
};

struct OutputSample {
    int t = 0;           // input position truncated toward zero
    float f = 0.0f;      // its fraction; negative for -1 < position < 0
    bool zero = false;   // interpolation only: the position has no right-hand neighbour
    int firstTap = 0;    // smoothing only: taps of sample t, then of sample t+1
    int tapsAtT = 0;     // 0 when the smoothed value at t is 0
    int tapsAtNext = 0;  // 0 when the smoothed value at t+1 is 0
};

struct AxisPass {
    AxisMode mode = AxisMode::copy;
    std::vector<OutputSample> samples;  // one per output sample
    std::vector<KernelTap> taps;
};

AxisPass planAxisPass(int n, float d, int N, float D);

// Resamples `lines` parallel lines along the axis at once: sample q of line l is in[q*lines + l],
// output sample m of line l goes to out[m*lines + l]. Each line gets exactly the arithmetic of the
// line-at-a-time form. The float output stores the value; the short output stores value + 0.5
// truncated toward zero.
void resampleLines(const AxisPass& pass, const short* in, float* out, std::size_t lines);
void resampleLines(const AxisPass& pass, const float* in, float* out, std::size_t lines);
void resampleLines(const AxisPass& pass, const float* in, short* out, std::size_t lines);
