#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "imageio/nifti_image_pointer.h"

// A NIfTI-1 header taken from bytes already in memory, so that a file read once is not opened again
// for its header.

// The bytes of a NIfTI-1 header.
inline constexpr std::size_t niftiHeaderBytes = 348;

// What is wrong with a file's first `held` bytes as a header, before the library reads it (and prints
// its own complaints): too short, not a NIfTI-1 or ANALYZE 7.5 header, a dimension count out of range
// or an impossible voxel size. Nothing when none of these is the case.
std::optional<std::string> headerProblem(const unsigned char* bytes, std::size_t held);

// The data type code of a header that has no problem (headerProblem), in either byte order.
int headerDatatype(const unsigned char* bytes);

// Whether a header that has no problem gives a grid of at least one voxel along each of its first three
// axes; the library refuses any other, in words of its own.
bool headerGridIsPositive(const unsigned char* bytes);

// The library's image of the header in the first 348 bytes, for the file `fileName` (the name its data
// is read from): what the library's own reading of the file gives, without extensions. Null when the
// library cannot make one.
NiftiImagePointer imageOfHeaderBytes(const std::vector<char>& bytes, const std::string& fileName);

// Whether the bytes before a single file's voxels announce extensions after the header (the first byte
// of the extender is not 0). Such a header is read by the library from the file itself.
bool announcesExtensions(const std::vector<char>& bytesBeforeVoxels);
