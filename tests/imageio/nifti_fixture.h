#pragma once

#include <string>
#include <vector>

#include "linalg/matrix.h"

// A small NIfTI-1 file as a third-party writer would store it, made with the NIfTI C library.
struct NiftiFixture {
    int datatype = 4;  // a NIfTI DT_* code
    int nx = 3, ny = 2, nz = 2, nt = 1;
    float dx = 1.0f, dy = 1.0f, dz = 1.0f;
    std::vector<double> values;  // stored values, nx*ny*nz*nt (pairs for complex), in the data type
    float sclSlope = 0.0f;       // 0: no scaling
    float sclInter = 0.0f;
    int sformCode = 0;
    Matrix4 sform = identity4();  // voxel -> world RAS mm
    int qformCode = 0;
    Matrix4 qform = identity4();  // voxel -> world RAS mm, rigid times the voxel sizes
};

// Writes the fixture; the name's extension chooses the form (.nii, .nii.gz, or .hdr for a NIfTI pair).
void writeNiftiFixture(const std::string& path, const NiftiFixture& fixture);

// A rigid voxel -> world matrix: rotation by degrees about the world z axis, times the voxel sizes,
// then the shift (tx, ty, tz) mm.
Matrix4 turnedAboutZ(float degrees, float dx, float dy, float dz, float tx, float ty, float tz);
