// Compiled once per instruction set by Highway's foreach_target; the dispatcher at the end picks one.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "landmarks/neighbour_patterns.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "landmarks/neighbour_patterns.h"

HWY_BEFORE_NAMESPACE();
namespace tessaloid_kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void GatherNeighbourPatterns(const short* centre, const int32_t* byteOffsets, int size, float* first, float* second,
                             long long& firstSum, long long& secondSum)
{
    const hn::ScalableTag<int32_t> di;
    const hn::Rebind<float, decltype(di)> df;
    const int lanes = static_cast<int>(hn::Lanes(di));
    const int32_t* words = reinterpret_cast<const int32_t*>(centre);
    // Each lane adds at most size / lanes values of 16 bits: far from 32 bits for any template.
    auto firstLanes = hn::Zero(di);
    auto secondLanes = hn::Zero(di);
    int m = 0;
    for (; m + lanes <= size; m += lanes) {
        const auto word = hn::GatherOffset(di, words, hn::LoadU(di, byteOffsets + m));
        // Little-endian: the lower half is the voxel at the offset, the upper half the next one along i.
        const auto low = hn::ShiftRight<16>(hn::ShiftLeft<16>(word));
        const auto high = hn::ShiftRight<16>(word);
        firstLanes = hn::Add(firstLanes, low);
        secondLanes = hn::Add(secondLanes, high);
        hn::StoreU(hn::ConvertTo(df, low), df, first + m);
        hn::StoreU(hn::ConvertTo(df, high), df, second + m);
    }
    firstSum = hn::GetLane(hn::SumOfLanes(di, firstLanes));
    secondSum = hn::GetLane(hn::SumOfLanes(di, secondLanes));
    for (; m < size; m++) {
        const short* voxel = centre + byteOffsets[m] / 2;
        first[m] = voxel[0];
        second[m] = voxel[1];
        firstSum += voxel[0];
        secondSum += voxel[1];
    }
}

}  // namespace tessaloid_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tessaloid_kernels {
HWY_EXPORT(GatherNeighbourPatterns);
}  // namespace tessaloid_kernels

void gatherNeighbourPatterns(const short* centre, const std::int32_t* byteOffsets, int size, float* first,
                             float* second, long long& firstSum, long long& secondSum)
{
    HWY_DYNAMIC_DISPATCH(tessaloid_kernels::GatherNeighbourPatterns)(centre, byteOffsets, size, first, second,
                                                                     firstSum, secondSum);
}
#endif
