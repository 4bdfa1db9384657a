#pragma once

#include <string>
#include <vector>

#include "common/dim.h"

// Reads an input volume (a NIfTI-1 file, or an ANALYZE pair named a.hdr, a.img or a) as 16-bit signed
// voxels (NIfTI: the first volume, by imageio/nifti_reader.h), filling
// nx, ny, nz, dx, dy, dz of geometry (voxel sizes in mm). 8-bit voxels are widened without loss; ANALYZE
// floats (type 16) are scaled into 16 bits by realValuesAsShort (imageio/nifti_intensity.h); any other
// stored type throws Failure naming the file and its type (exit 1). A volume that cannot be
// read prints the reader's own message, where it has one, and throws Failure with
// "\nError: I could not read the input image.\n\n" (exit 1).
std::vector<short> readInputVolume(const std::string& name, dim& geometry, int verbose);
