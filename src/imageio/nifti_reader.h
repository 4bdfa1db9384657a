#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/dim.h"
#include "linalg/matrix.h"

// NIfTI-1 input, read with the NIfTI C library: single files (.nii, .nii.gz) and pairs (.hdr/.img)
// whose header carries a NIfTI magic. A .hdr whose magic is not a NIfTI magic is ANALYZE 7.5 and
// stays with the ANALYZE reader.

// Whether the NIfTI library prints its own messages (its warnings and errors, on standard error). A
// command turns them off before it reads anything, since the readers tell every failure in their own
// words, and on again for -v. The library keeps the setting for the whole process.
void showImageLibraryMessages(bool shown);

// True when the name is a single NIfTI file (.nii or .nii.gz), or names a pair (a.hdr, a.img or a)
// whose header exists and carries a NIfTI magic.
bool isNiftiVolumeName(const std::string& name);

// The file the library opens for a NIfTI volume name: a single file as given, a pair by its header,
// so that a.hdr, a.img and a name the same pair, as for the ANALYZE reader.
std::string niftiFileName(const std::string& name);

// What a NIfTI header says about the grid and its place in the world.
struct NiftiHeaderGeometry {
    dim geometry;  // nx, ny, nz; dx, dy, dz in mm (|pixdim|); nt = number of 3-D volumes (1 or more)
    // voxel (i, j, k, 1) -> world (scanner RAS) mm, row-major: the sform when its code is > 0, else
    // the qform when its code is > 0 (the format's precedence); nothing when neither is set or the
    // 3x3 part is singular.
    std::optional<Matrix4> voxelToWorld;
};

// Reads only the header. Failure (exit 1) with "\nError: cannot read %s\n\n" when it cannot be read.
NiftiHeaderGeometry readNiftiHeaderGeometry(const std::string& name);

// A NIfTI volume as the pipeline takes it: the first 3-D volume, scl_slope/scl_inter applied, brought
// to 16 bits by realValuesAsShort (imageio/nifti_intensity.h).
struct NiftiVolume {
    NiftiHeaderGeometry header;
    std::vector<short> voxels;    // nx*ny*nz, voxel (i, j, k) at k*nx*ny + j*nx + i
    double intensityScale = 1.0;  // voxel ~ real value * intensityScale
    std::string warnings;         // what the reader has to tell about the file, for the caller to print
    // The voxels are the file's only volume as stored, byte for byte: 16-bit, no scaling that changes
    // them, the machine's byte order. A copy of the file under a new header then needs only its header.
    bool voxelsAsStored = false;
    // A single file read through one open: its bytes before the voxels as stored (header, extensions,
    // padding), so that a copy under a new header is made without opening the file again. Empty when
    // the file was read in two steps.
    std::vector<char> bytesBeforeVoxels;
};

// Reads a NIfTI volume, printing nothing; a single file of one volume through one open. A 4-D input
// is read for its first volume, with "\nWarning: %s holds %d volumes; only the first is used.\n" in
// warnings. Failures (exit 1): a file that cannot be read ("\nError: cannot read %s\n\n", or
// "\nError: cannot read %s: <reason>.\n" for a file too short for its header, not NIfTI-1, with a
// dimension count out of range, or truncated, with the bytes it holds and the bytes its header
// announces; then "\nError: I could not read the input image.\n\n"), and a data type without a real
// value per voxel (complex, RGB), naming the file and the type, before any voxel is read.
NiftiVolume readNiftiVolume(const std::string& name);
