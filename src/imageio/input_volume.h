#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/dim.h"
#include "linalg/matrix.h"

// One input volume as the run takes it, read once: everything downstream (the estimation, the
// reports, the NIfTI outputs) works from this value, never from the file again.
struct InputVolume {
    std::string name;             // the file name as given
    std::string orientationCode;  // as given on the command line or derived from the header
    dim grid;                     // nx, ny, nz; dx, dy, dz in mm (NIfTI: nt counts the file's volumes)
    std::vector<short> voxels;    // nx*ny*nz, voxel (i, j, k) at k*nx*ny + j*nx + i
    // voxel (i, j, k, 1) -> world (scanner RAS) mm as the NIfTI header states it (sform, else qform);
    // nothing for an ANALYZE pair or a header with neither.
    std::optional<Matrix4> voxelToWorld;
    // voxel ~ real value * intensityScale for a NIfTI volume; 1 for an ANALYZE pair, whose outputs
    // keep its 16-bit values unscaled.
    double intensityScale = 1.0;
    bool isNifti = false;
    bool voxelsAsStored = false;  // NIfTI: the voxels are the file's as stored (NiftiVolume::voxelsAsStored)
    std::vector<char> niftiBytesBeforeVoxels;  // NIfTI: NiftiVolume::bytesBeforeVoxels
    std::string warnings;  // what reading has to tell (a 4-D NIfTI file), for the caller to print
};

// Reads an input volume (a NIfTI-1 file, or an ANALYZE pair named a.hdr, a.img or a) as 16-bit signed
// voxels (NIfTI: the first volume, by imageio/nifti_reader.h). 8-bit voxels are widened without loss;
// ANALYZE floats (type 16) are scaled into 16 bits by realValuesAsShort (imageio/nifti_intensity.h);
// any other stored type throws Failure naming the file and its type (exit 1). Prints nothing: a
// volume that cannot be read throws Failure (exit 1) whose text is the reader's own message, where
// it has one, followed by "\nError: I could not read the input image.\n\n".
InputVolume readInputVolume(const std::string& name, const std::string& orientationCode);
