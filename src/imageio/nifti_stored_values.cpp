/*
 * Turns a NIfTI voxel buffer into numbers by one of two routes. The general route converts each
 * stored value to double according to its datatype, then applies slope and intercept in place.
 * When storedValuesAreTheVoxels holds, storedAsShort can copy the integers straight to short
 * instead. Both routes read count elements from data without a bounds check, in the machine's byte
 * order.
 */
#include "imageio/nifti_stored_values.h"

#include <cmath>
#include <cstdint>

namespace {

template <class Stored>
void appendRealValues(const void* data, std::size_t count, std::vector<double>& values)
{
    const auto* stored = static_cast<const Stored*>(data);
    for (std::size_t v = 0; v < count; ++v) {
        values[v] = static_cast<double>(stored[v]);
    }
}

template <class Stored>
std::vector<short> widened(const void* data, std::size_t count)
{
    const auto* stored = static_cast<const Stored*>(data);
    return std::vector<short>(stored, stored + count);
}

}  // namespace

void storedValues(int datatype, const void* data, std::size_t count, std::vector<double>& values)
{
    // Sized before the switch because the helper assigns by index and does not grow the vector.
    values.resize(count);
    switch (datatype) {
    case DT_UINT8:
        appendRealValues<std::uint8_t>(data, count, values);
        return;
    case DT_INT8:
        appendRealValues<std::int8_t>(data, count, values);
        return;
    case DT_INT16:
        appendRealValues<std::int16_t>(data, count, values);
        return;
    case DT_UINT16:
        appendRealValues<std::uint16_t>(data, count, values);
        return;
    case DT_INT32:
        appendRealValues<std::int32_t>(data, count, values);
        return;
    case DT_UINT32:
        appendRealValues<std::uint32_t>(data, count, values);
        return;
    case DT_INT64:
        appendRealValues<std::int64_t>(data, count, values);
        return;
    case DT_UINT64:
        appendRealValues<std::uint64_t>(data, count, values);
        return;
    case DT_FLOAT32:
        appendRealValues<float>(data, count, values);
        return;
    case DT_FLOAT64:
        appendRealValues<double>(data, count, values);
        return;
    default:
        return;
    }
}

void applyIntensityScaling(const nifti_image& image, std::vector<double>& values)
{
    const double slope = image.scl_slope;
    if (slope == 0.0 || !std::isfinite(slope)) {
        return;
    }
    // A non-finite intercept counts as 0, so the slope still applies. With slope 0.5 and intercept
    // 10, a stored 100 becomes 60.
    const double intercept = std::isfinite(image.scl_inter) ? image.scl_inter : 0.0;
    for (double& value : values) {
        value = slope * value + intercept;
    }
}

bool storedValuesAreTheVoxels(const nifti_image& image)
{
    // Unsigned 16-bit is left out because values above 32767 do not fit a short.
    const bool narrow = image.datatype == DT_INT16 || image.datatype == DT_UINT8 || image.datatype == DT_INT8;
    const double slope = image.scl_slope;
    // Mirrors applyIntensityScaling: with slope 0 the intercept is ignored, so slope 0 and
    // intercept 5 still count as unscaled.
    const bool unscaled = slope == 0.0 || !std::isfinite(slope) ||
                          (slope == 1.0 && (image.scl_inter == 0.0 || !std::isfinite(image.scl_inter)));
    return narrow && unscaled;
}

std::vector<short> storedAsShort(int datatype, const void* data, std::size_t count)
{
    switch (datatype) {
    case DT_UINT8:
        return widened<std::uint8_t>(data, count);
    case DT_INT8:
        return widened<std::int8_t>(data, count);
    // Every other type is read as int16, so check storedValuesAreTheVoxels first.
    default:
        return widened<std::int16_t>(data, count);
    }
}
