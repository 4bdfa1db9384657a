// Compiled once per instruction set by Highway's foreach_target; the dispatchers at the end pick one.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "resample/weighted_lines.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <cstdint>

#include <hwy/highway.h>

#include "resample/weighted_lines.h"

HWY_BEFORE_NAMESPACE();
namespace tessaloid_kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A 16-bit or single-precision value times a weight held in single precision is exact in double, so
// a fused multiply-add rounds each sum as the multiply and the add did.
template <class Stored, class Widen>
void AddWeighted(const Stored* line, std::size_t lines, double weight, double* sum, Widen widen)
{
    const hn::ScalableTag<double> dd;
    const hn::Rebind<Stored, decltype(dd)> ds;
    const std::size_t lanes = hn::Lanes(dd);
    const auto w = hn::Set(dd, weight);
    std::size_t l = 0;
    for (; l + lanes <= lines; l += lanes) {
        const auto value = widen(dd, hn::LoadU(ds, line + l));
        hn::StoreU(hn::MulAdd(value, w, hn::LoadU(dd, sum + l)), dd, sum + l);
    }
    for (; l < lines; l++) {
        sum[l] += static_cast<double>(line[l]) * weight;
    }
}

void AddWeightedShorts(const short* line, std::size_t lines, double weight, double* sum)
{
    AddWeighted(reinterpret_cast<const int16_t*>(line), lines, weight, sum, [](auto dd, auto shorts) {
        return hn::PromoteTo(dd, hn::PromoteTo(hn::Rebind<int32_t, decltype(dd)>(), shorts));
    });
}

void AddWeightedFloats(const float* line, std::size_t lines, double weight, double* sum)
{
    AddWeighted(line, lines, weight, sum, [](auto dd, auto floats) { return hn::PromoteTo(dd, floats); });
}

}  // namespace tessaloid_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tessaloid_kernels {
HWY_EXPORT(AddWeightedShorts);
HWY_EXPORT(AddWeightedFloats);
}  // namespace tessaloid_kernels

void addWeightedLine(const short* line, std::size_t lines, double weight, double* sum)
{
    HWY_DYNAMIC_DISPATCH(tessaloid_kernels::AddWeightedShorts)(line, lines, weight, sum);
}

void addWeightedLine(const float* line, std::size_t lines, double weight, double* sum)
{
    HWY_DYNAMIC_DISPATCH(tessaloid_kernels::AddWeightedFloats)(line, lines, weight, sum);
}
#endif
