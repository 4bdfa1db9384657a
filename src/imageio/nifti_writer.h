#pragma once

#include <string>
#include <vector>

#include "common/dim.h"
#include "linalg/matrix.h"

// NIfTI-1 output through the NIfTI C library. Every file is written as a single file, .nii or
// (compressed) .nii.gz as its name says, under a temporary name in the same folder, read back whole,
// and only then renamed into place, so a failed write leaves no partial file and any earlier file of
// that name untouched. With verbose, "\nWriting %s ...\n" names each file. A file that cannot be
// written: "\nError: could not write to %s, aborting ...\n", exit 1.

// True for a name that ends in .nii or .nii.gz.
bool isNiftiOutputName(const std::string& name);

// deflateLevel: how a .nii.gz is compressed. 0: by the NIfTI library's zlib stream at zlib's default
// level (the pair tool's files, as they have always been); 1 to 12: by libdeflate at that level in one
// pass (imageio/nifti_deflate.h). A .nii file is never compressed.

// NIfTI codes for what world space a transform leads to.
inline constexpr int niftiWorldScanner = 1;         // NIFTI_XFORM_SCANNER_ANAT
inline constexpr int niftiWorldAlignedAnatomy = 2;  // NIFTI_XFORM_ALIGNED_ANAT: here, AC-PC space

// Writes 16-bit voxels (grid sizes and voxel sizes in mm from grid) with voxelToWorld (voxel (i, j, k, 1)
// -> world RAS mm, rigid times the voxel sizes) stored as both sform and qform under worldCode. An
// intensityScale other than 1 (voxels = real values * scale) is stored as scl_slope = 1 / scale, so
// readers see the original real values.
void writeNiftiVolume(const std::string& name, const std::vector<short>& voxels, const dim& grid,
                      const Matrix4& voxelToWorld, int worldCode, double intensityScale, int deflateLevel, int verbose);

// Copies a NIfTI input under a new name with every voxel, volume, data type and scaling as stored, and
// voxelToWorld (voxel -> world RAS mm) as its new sform and qform under worldCode. storedVoxels, when
// given, are the file's voxels as stored (a volume read with voxelsAsStored): then only the file's
// header is needed, taken from bytesBeforeVoxels (NiftiVolume::bytesBeforeVoxels) when given and the
// header has no extensions, else read from the file again.
void writeNiftiCopyWithNewWorld(const std::string& input, const std::string& output, const Matrix4& voxelToWorld,
                                int worldCode, int deflateLevel, int verbose,
                                const std::vector<short>* storedVoxels = nullptr,
                                const std::vector<char>* bytesBeforeVoxels = nullptr);
