#pragma once

#include <string>
#include <vector>

#include <nifti1_io.h>

#include "common/file_in_place.h"

// A .nii.gz written in one pass by libdeflate instead of through the NIfTI library's zlib stream: the
// bytes the library writes to a single .nii file (header, extender, extensions, padding, then the
// voxels as held in memory), compressed as one gzip member at `level` (1 to 12). Level 6 gives files
// of the size zlib's default level gives, three to five times faster.
WriteOutcome writeDeflatedNifti(nifti_image& image, const std::string& file, int level);

// The bytes the library writes before the first voxel of a single .nii file; sets the image's voxel
// offset as the library does when it writes.
std::vector<char> niftiBytesBeforeVoxels(nifti_image& image);
