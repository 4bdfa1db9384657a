// Compiled once per instruction set by Highway's foreach_target; the dispatcher at the end picks one.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "landmarks/rotation_sums.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "landmarks/candidate_score.h"
#include "landmarks/rotation_sums.h"

HWY_BEFORE_NAMESPACE();
namespace tessaloid_kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void RotationSumsOfTwo(const double* templates, int blocks, int size, const float* first, const float* second,
                       double* firstSums, double* secondSums)
{
    const hn::ScalableTag<double> d;
    constexpr int lanes = static_cast<int>(hn::MaxLanes(d));
    static_assert(rotationsPerBlock % lanes == 0, "a block of rotations fills whole vectors");
    constexpr int vectors = rotationsPerBlock / lanes;
    using V = hn::Vec<decltype(d)>;
    for (int block = 0; block < blocks; block++) {
        // Two patterns at once: each template vector is loaded once for both, and the two sets of
        // sums are independent chains the processor overlaps.
        V firstSum[vectors];
        V secondSum[vectors];
        for (int v = 0; v < vectors; v++) {
            firstSum[v] = hn::Zero(d);
            secondSum[v] = hn::Zero(d);
        }
        const double* values = templates + static_cast<long>(block) * size * rotationsPerBlock;
        for (int m = 0; m < size; m++, values += rotationsPerBlock) {
            const V p = hn::Set(d, static_cast<double>(first[m]));
            const V q = hn::Set(d, static_cast<double>(second[m]));
            for (int v = 0; v < vectors; v++) {
                // A float times a float is exact in double, so a fused multiply-add rounds the sum
                // exactly as a multiply and an add do.
                const V t = hn::LoadU(d, values + v * lanes);
                firstSum[v] = hn::MulAdd(p, t, firstSum[v]);
                secondSum[v] = hn::MulAdd(q, t, secondSum[v]);
            }
        }
        for (int v = 0; v < vectors; v++) {
            hn::StoreU(firstSum[v], d, firstSums + block * rotationsPerBlock + v * lanes);
            hn::StoreU(secondSum[v], d, secondSums + block * rotationsPerBlock + v * lanes);
        }
    }
}

}  // namespace tessaloid_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tessaloid_kernels {
HWY_EXPORT(RotationSumsOfTwo);
}  // namespace tessaloid_kernels

void rotationSumsOfTwo(const double* templates, int blocks, int size, const float* first, const float* second,
                       double* firstSums, double* secondSums)
{
    HWY_DYNAMIC_DISPATCH(tessaloid_kernels::RotationSumsOfTwo)(templates, blocks, size, first, second, firstSums,
                                                               secondSums);
}
#endif
