#include "imageio/nifti_intensity.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool fitsShortExactly(const std::vector<double>& values)
{
    for (const double value : values) {
        if (!(value >= std::numeric_limits<short>::min() && value <= std::numeric_limits<short>::max()) ||
            value != std::trunc(value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

ShortIntensities realValuesAsShort(const std::vector<double>& values)
{
    ShortIntensities result;
    result.voxels.resize(values.size());
    if (fitsShortExactly(values)) {
        for (std::size_t v = 0; v < values.size(); ++v) {
            result.voxels[v] = static_cast<short>(values[v]);
        }
        return result;
    }
    double largest = 0.0;
    for (const double value : values) {
        if (std::isfinite(value)) {
            largest = std::fmax(largest, std::fabs(value));
        }
    }
    if (largest > 0.0) {
        result.scale = std::numeric_limits<short>::max() / largest;
    }
    for (std::size_t v = 0; v < values.size(); ++v) {
        // Divided first so that a tiny largest magnitude cannot overflow; |value / largest| <= 1, and
        // round() rounds half away from zero. With no finite value other than 0 (the rest infinite or
        // not a number) there is nothing to divide by: every voxel is 0.
        result.voxels[v] = std::isfinite(values[v]) && largest > 0.0
                               ? static_cast<short>(std::round(values[v] / largest * std::numeric_limits<short>::max()))
                               : 0;
    }
    return result;
}

ShortIntensities floatBytesAsShort(const std::vector<unsigned char>& raw, std::size_t count)
{
    std::vector<double> values(count);
    for (std::size_t v = 0; v < count; ++v) {
        float value = 0.0f;
        std::memcpy(&value, raw.data() + v * sizeof(float), sizeof(float));
        values[v] = value;
    }
    return realValuesAsShort(values);
}
