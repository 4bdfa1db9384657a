#include "imageio/nifti_header_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "imageio/analyze.h"

namespace {

// The header field of type Field at the byte offset, in the host's byte order.
template <class Field>
Field headerField(const unsigned char* header, std::size_t offset, bool swapped)
{
    Field value;
    std::memcpy(&value, header + offset, sizeof value);
    if (swapped) {
        swapByteOrder(reinterpret_cast<char*>(&value), static_cast<int>(sizeof value));
    }
    return value;
}

// A header written in the other byte order has its size field read as something else than 348.
bool isSwapped(const unsigned char* header) { return headerField<std::int32_t>(header, 0, false) != 348; }

}  // namespace

std::optional<std::string> headerProblem(const unsigned char* header, std::size_t held)
{
    if (held < niftiHeaderBytes) {
        return "it holds " + std::to_string(held) + " bytes, fewer than the 348 of a NIfTI header";
    }
    const bool swapped = isSwapped(header);
    if (swapped && headerField<std::int32_t>(header, 0, true) != 348) {
        return std::string("it is not a NIfTI-1 or ANALYZE 7.5 file (its header size field is not 348)");
    }
    const int dimensions = headerField<std::int16_t>(header, 40, swapped);
    if (dimensions < 1 || dimensions > 7) {
        return "its header gives " + std::to_string(dimensions) + " dimensions (dim[0]), not 1 to 7";
    }
    // The library would take a spacing of 0, or one that is not finite, as 1 mm: a head of the wrong size.
    const float spacing[3] = {headerField<float>(header, 80, swapped), headerField<float>(header, 84, swapped),
                              headerField<float>(header, 88, swapped)};
    if (!std::all_of(spacing, spacing + 3, [](float size) { return std::isfinite(size) && size != 0.0f; })) {
        char sizes[96];
        std::snprintf(sizes, sizeof sizes, "%g x %g x %g", std::fabs(spacing[0]), std::fabs(spacing[1]),
                      std::fabs(spacing[2]));
        return "its voxel size " + std::string(sizes) + " (mm) is impossible: each size must be positive and finite";
    }
    return std::nullopt;
}

int headerDatatype(const unsigned char* bytes) { return headerField<std::int16_t>(bytes, 70, isSwapped(bytes)); }

bool headerGridIsPositive(const unsigned char* bytes)
{
    const bool swapped = isSwapped(bytes);
    return headerField<std::int16_t>(bytes, 42, swapped) > 0 && headerField<std::int16_t>(bytes, 44, swapped) > 0 &&
           headerField<std::int16_t>(bytes, 46, swapped) > 0;
}

NiftiImagePointer imageOfHeaderBytes(const std::vector<char>& bytes, const std::string& fileName)
{
    if (bytes.size() < niftiHeaderBytes) {
        return nullptr;
    }
    nifti_1_header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    // The library's conversion swaps a header of the other byte order itself (it tells the order from
    // dim[0] and the size field, as when it reads the file), and records the file's order in the image.
    return NiftiImagePointer(nifti_convert_nhdr2nim(header, fileName.c_str()));
}

bool announcesExtensions(const std::vector<char>& bytesBeforeVoxels)
{
    return bytesBeforeVoxels.size() > niftiHeaderBytes && bytesBeforeVoxels[niftiHeaderBytes] != 0;
}
