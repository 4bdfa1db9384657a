// Compiled once per instruction set by Highway's foreach_target; the dispatcher at the end picks one.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "resample/trilinear_points.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

#include "resample/interpolators.h"
#include "resample/trilinear_points.h"

HWY_BEFORE_NAMESPACE();
namespace tessaloid_kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// sampleTrilinear's arithmetic, one lane per point: as many points as the instruction set holds
// doubles, each step the same float or double operation in the same order.
void SampleTrilinearPoints(const float* xs, const float* ys, const float* zs, int count, const short* volume, int nx,
                           int ny, int nz, short* out)
{
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const hn::Rebind<int32_t, decltype(dd)> di;
    const hn::Rebind<int16_t, decltype(dd)> ds;
    const int lanes = static_cast<int>(hn::Lanes(dd));
    const int sliceSize = nx * ny;

    // A point is sampled when its truncated indices pass sampleTrilinear's tests, which for a float
    // coordinate c and a limit n of at least 1 (exact in float for any grid that fits in memory) is
    // -1 < c < n.
    const auto minusOne = hn::Set(df, -1.0f);
    const auto columnLimit = hn::Set(df, static_cast<float>(nx - 1));
    const auto rowLimit = hn::Set(df, static_cast<float>(ny - 1));
    const auto sliceLimit = hn::Set(df, static_cast<float>(nz));
    const auto lastSlice = hn::Set(di, nz - 1);
    const auto zeroD = hn::Zero(dd);
    const auto oneD = hn::Set(dd, 1.0);
    const auto halfD = hn::Set(dd, 0.5);
    // Two neighbouring voxels are read as one 32-bit word: bytes offsets of the next row and slice.
    const int32_t* words = reinterpret_cast<const int32_t*>(volume);
    const auto rowBytes = hn::Set(di, 2 * nx);
    const auto sliceBytes = hn::Set(di, 2 * sliceSize);

    // The lower and upper voxel of a word, as doubles.
    const auto lowVoxel = [&](auto word) { return hn::PromoteTo(dd, hn::ShiftRight<16>(hn::ShiftLeft<16>(word))); };
    const auto highVoxel = [&](auto word) { return hn::PromoteTo(dd, hn::ShiftRight<16>(word)); };
    // float(g * first + f * second) of a word's two voxels, as a double again.
    const auto blend = [&](auto g, auto f, auto word) {
        const auto mixed = hn::Add(hn::Mul(g, lowVoxel(word)), hn::Mul(f, highVoxel(word)));
        return hn::PromoteTo(dd, hn::DemoteTo(df, mixed));
    };
    // The fraction of a coordinate past its truncated index, 0 for -1 < c < 0.
    const auto fraction = [&](auto coordinate, auto index) {
        const auto f = hn::Sub(hn::PromoteTo(dd, coordinate), hn::PromoteTo(dd, index));
        return hn::IfThenElse(hn::Lt(f, zeroD), zeroD, f);
    };

    int n = 0;
    for (; n + lanes <= count; n += lanes) {
        auto x = hn::LoadU(df, xs + n);
        auto y = hn::LoadU(df, ys + n);
        auto z = hn::LoadU(df, zs + n);
        const auto inside = hn::And(hn::And(hn::And(hn::Gt(x, minusOne), hn::Lt(x, columnLimit)),
                                            hn::And(hn::Gt(y, minusOne), hn::Lt(y, rowLimit))),
                                    hn::And(hn::Gt(z, minusOne), hn::Lt(z, sliceLimit)));
        if (hn::AllFalse(df, inside)) {
            hn::StoreU(hn::Zero(ds), ds, out + n);
            continue;
        }
        // Points outside read the first two rows' first two voxels and are zeroed at the end.
        x = hn::IfThenElseZero(inside, x);
        y = hn::IfThenElseZero(inside, y);
        z = hn::IfThenElseZero(inside, z);
        const auto i = hn::ConvertTo(di, x);
        const auto j = hn::ConvertTo(di, y);
        const auto k = hn::ConvertTo(di, z);
        const auto insideI = hn::RebindMask(di, inside);
        // Only a point below the last slice has a far slice to read.
        const auto hasFar = hn::And(insideI, hn::Lt(k, lastSlice));
        const auto index = hn::Add(hn::Add(hn::Mul(k, hn::Set(di, sliceSize)), hn::Mul(j, hn::Set(di, nx))), i);
        const auto nearBytes = hn::Add(index, index);
        const auto farBytes = hn::IfThenElseZero(hasFar, hn::Add(nearBytes, sliceBytes));
        const auto farNextBytes = hn::IfThenElseZero(hasFar, hn::Add(farBytes, rowBytes));

        const auto fx = fraction(x, i);
        const auto fy = fraction(y, j);
        const auto gx = hn::Sub(oneD, fx);
        const auto gy = hn::Sub(oneD, fy);
        const auto a = blend(gx, fx, hn::GatherOffset(di, words, nearBytes));
        const auto b = blend(gx, fx, hn::GatherOffset(di, words, hn::Add(nearBytes, rowBytes)));
        const auto nearUnrounded = hn::Add(hn::Mul(gy, a), hn::Mul(fy, b));
        const auto c = blend(gx, fx, hn::GatherOffset(di, words, farBytes));
        const auto d = blend(gx, fx, hn::GatherOffset(di, words, farNextBytes));
        const auto nearValue = hn::PromoteTo(dd, hn::DemoteTo(df, nearUnrounded));
        const auto farValue = hn::PromoteTo(dd, hn::DemoteTo(df, hn::Add(hn::Mul(gy, c), hn::Mul(fy, d))));
        const auto fz = fraction(z, k);
        const auto between = hn::Add(hn::Mul(hn::Sub(oneD, fz), nearValue), hn::Mul(fz, farValue));
        // The last slice is sampled bilinearly, unrounded, as in sampleTrilinear.
        const auto hasFarD = hn::Lt(hn::PromoteTo(dd, k), hn::Set(dd, nz - 1.0));
        const auto value = hn::IfThenElse(hasFarD, between, nearUnrounded);
        const auto rounded = hn::IfThenElseZero(insideI, hn::DemoteTo(di, hn::Add(value, halfD)));
        hn::StoreU(hn::DemoteTo(ds, rounded), ds, out + n);
    }
    for (; n < count; n++) {
        out[n] = sampleTrilinear(xs[n], ys[n], zs[n], volume, nx, ny, nz, sliceSize);
    }
}

}  // namespace tessaloid_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tessaloid_kernels {
HWY_EXPORT(SampleTrilinearPoints);
}  // namespace tessaloid_kernels

void sampleTrilinearPoints(const float* xs, const float* ys, const float* zs, int count, const short* volume, int nx,
                           int ny, int nz, short* out)
{
    // The kernel's byte offsets are 32-bit, and its bounds test holds for grids of at least two columns
    // and rows: a volume of a billion voxels or more, or a single row or column, is sampled one point
    // at a time.
    const std::size_t voxels = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz);
    if (voxels >= (std::size_t{1} << 30) || nx < 2 || ny < 2 || nz < 1) {
        for (int n = 0; n < count; n++) {
            out[n] = sampleTrilinear(xs[n], ys[n], zs[n], volume, nx, ny, nz, nx * ny);
        }
        return;
    }
    HWY_DYNAMIC_DISPATCH(tessaloid_kernels::SampleTrilinearPoints)(xs, ys, zs, count, volume, nx, ny, nz, out);
}
#endif
