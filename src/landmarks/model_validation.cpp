/*
 * Checks a model's header, length and tail, and refuses the first bad value with an exception that
 * names the file and the field. The reader runs these checks before it uses the values for sizes
 * and seeks, and the writer runs the header and tail checks before it encodes anything. Later
 * checks rest on earlier ones: the size arithmetic assumes fields already known to be positive.
 */
#include "landmarks/model_validation.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "common/failure.h"
#include "landmarks/model_file_encoding.h"
#include "landmarks/template_shape.h"

namespace {

// Template offsets are stored as 16-bit values.
constexpr int largestTemplateExtent = 32767;
// The search band is kmid - 3 ... kmid + 3.
constexpr int searchBandSlices = 7;

// Formats with %g, which keeps very small and very large values short and also prints infinities
// and NaN, the values the finiteness checks report.
std::string formatFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

void requirePositive(const std::string& path, const char* field, std::int32_t value)
{
    if (value <= 0) {
        refuseModel(path, std::string(field) + " is " + std::to_string(value) + " but must be positive");
    }
}

// Accepts 0 to 32767. Zero is allowed for a radius or height, unlike the sizes and counts that go
// through requirePositive.
void requireTemplateExtent(const std::string& path, const char* field, std::int32_t value)
{
    if (value < 0) {
        refuseModel(path, std::string(field) + " is " + std::to_string(value) + " but must not be negative");
    }
    if (value > largestTemplateExtent) {
        refuseModel(path, std::string(field) + " is " + std::to_string(value) +
                              " but template offsets must not exceed " + std::to_string(largestTemplateExtent));
    }
}

// Limits a grid to INT_MAX voxels, so that a voxel count or index fits an int. For n = 2048, 511
// slices pass with 2143289344 voxels, while 512 slices give 2147483648, one too many.
void requireAllocatableGrid(const std::string& path, const char* gridName, std::int32_t n, std::int32_t nz)
{
    // n * n fits 64 bits for any 32-bit n; the third factor may not.
    std::int64_t voxels = 0;
    // The overflow test comes first because voxels holds a wrapped value after an overflow, which
    // could look small enough to pass.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(n) * n, static_cast<std::int64_t>(nz), &voxels) ||
        voxels > INT_MAX) {
        refuseModel(path, std::string("the ") + gridName + " grid of " + std::to_string(n) + " x " + std::to_string(n) +
                              " x " + std::to_string(nz) + " voxels has more than " + std::to_string(INT_MAX) +
                              " voxels");
    }
}

// Checks that the stored size equals the number of voxels the radius and height produce. The
// reader takes its pattern counts from the size but builds the offsets from the radius and height,
// so a mismatch would pair values with the wrong offsets.
void validateTemplate(const std::string& path, const char* name, std::int32_t radius, std::int32_t height,
                      std::int32_t size)
{
    const std::string landmark(name);
    requireTemplateExtent(path, (landmark + "radius").c_str(), radius);
    requireTemplateExtent(path, (landmark + "height").c_str(), height);
    requirePositive(path, (landmark + "size").c_str(), size);
    // Computed only after both extents have passed their limits, and held in 64 bits so the
    // comparison with the stored size does not truncate it.
    const std::int64_t shapeCount = templateShapeCount(radius, height);
    if (shapeCount != size) {
        refuseModel(path, landmark + "size is " + std::to_string(size) + " but a template of radius " +
                              std::to_string(radius) + " and height " + std::to_string(height) + " has " +
                              std::to_string(shapeCount) + " voxels");
    }
}

}  // namespace

// Always throws, so callers carry on after an if that calls it as though the condition were false.
void refuseModel(const std::string& path, const std::string& reason)
{
    throw Failure("\nInvalid model file " + path + ": " + reason + ".\n\n", exitFailure);
}

// The first failing check decides the message, so the order of the calls is also the order in
// which faults are reported.
void validateModelHeader(const std::string& path, const model_file_hdr& header)
{
    requirePositive(path, "nxHR", header.nxHR);
    requirePositive(path, "nzHR", header.nzHR);
    // Infinity passes a plain comparison with zero, and NaN compares false with everything, so
    // finiteness is tested separately.
    if (!std::isfinite(header.dxHR) || header.dxHR <= 0.0f) {
        refuseModel(path, "dxHR is " + formatFloat(header.dxHR) + " but must be a finite positive number");
    }
    requirePositive(path, "nxLR", header.nxLR);
    requirePositive(path, "ntrain", header.ntrain);
    requirePositive(path, "nrot", header.nrot);
    // Three slices on each side of the middle one make seven.
    if (header.nzHR < searchBandSlices) {
        refuseModel(path, "nzHR is " + std::to_string(header.nzHR) + " but the search band needs at least " +
                              std::to_string(searchBandSlices) + " slices");
    }
    // Needs the positive checks above: a negative slice count would give a negative product, which
    // the upper limit does not catch. Both grids have nzHR slices.
    requireAllocatableGrid(path, "HR", header.nxHR, header.nzHR);
    requireAllocatableGrid(path, "LR", header.nxLR, header.nzHR);
    validateTemplate(path, "RP", header.RPradius, header.RPheight, header.RPsize);
    validateTemplate(path, "AC", header.ACradius, header.ACheight, header.ACsize);
    validateTemplate(path, "PC", header.PCradius, header.PCheight, header.PCsize);
}

// Returns 4 * ntrain * nrot * (RPsize + ACsize + PCsize), or -1 when that does not fit 64 bits.
// With ntrain 2, nrot 3 and sizes 10, 20 and 30 it is 1440 bytes. The reader adds this to the
// header size to find the tail.
std::int64_t modelPatternBytes(const model_file_hdr& header)
{
    // Each factor is positive and below 2^31 after validation; only the last two products can overflow.
    const std::int64_t patternsPerLandmark = static_cast<std::int64_t>(header.ntrain) * header.nrot;
    // Widening the first term makes the whole sum 64-bit; three 32-bit sizes could overflow an
    // int.
    const std::int64_t valuesPerPattern = static_cast<std::int64_t>(header.RPsize) + header.ACsize + header.PCsize;
    std::int64_t values = 0;
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(patternsPerLandmark, valuesPerPattern, &values) ||
        __builtin_mul_overflow(values, std::int64_t{4}, &bytes)) {
        return -1;
    }
    return bytes;
}

void validateModelLength(const std::string& path, const model_file_hdr& header, std::int64_t fileBytes)
{
    const std::int64_t patternBytes = modelPatternBytes(header);
    // Catches the -1 of an overflow, and also a count so large that adding the header and tail
    // below would overflow.
    if (patternBytes < 0 || patternBytes > INT64_MAX - modelHeaderBytes - modelTailBytes) {
        refuseModel(path, "ntrain " + std::to_string(header.ntrain) + " and nrot " + std::to_string(header.nrot) +
                              " announce more pattern data than a file can hold");
    }
    const std::int64_t neededBytes = modelHeaderBytes + patternBytes + modelTailBytes;
    // Only a file that is too short is refused; extra bytes after the tail are accepted. For 1440
    // pattern bytes the least length is 60 + 1440 + 24 = 1524.
    if (fileBytes < neededBytes) {
        refuseModel(path, "the file is " + std::to_string(fileBytes) + " bytes long but its header announces " +
                              std::to_string(neededBytes) + " bytes");
    }
}

// Requires only that the six values are finite; their sign and size are not limited.
void validateModelTail(const std::string& path, const model_file_tail& tail)
{
    const struct {
        const char* field;
        float value;
    } values[] = {{"PCoffset x", tail.PCoffset[0]}, {"PCoffset y", tail.PCoffset[1]}, {"ACalong", tail.ACalong},
                  {"ACacross", tail.ACacross},      {"RPcenter x", tail.RPcenter[0]}, {"RPcenter y", tail.RPcenter[1]}};
    for (const auto& entry : values) {
        if (!std::isfinite(entry.value)) {
            refuseModel(path, std::string(entry.field) + " is " + formatFloat(entry.value) + " but must be finite");
        }
    }
}
