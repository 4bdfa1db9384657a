#pragma once

#include <optional>
#include <string>

#include "linalg/matrix.h"

// The orientation code closest to a voxel -> world (RAS mm) matrix: the assignment of the three voxel
// axes to the three world axes that maximises the sum of |cosine| between each voxel axis and its
// world axis, each letter then naming the end of that world axis toward which the voxel axis points
// (R/L for x, A/P for y, S/I for z). For axes along the world axes this is exact; oblique axes get the
// nearest code, since the pipeline works in the voxel grid. Always one of the 48 legal codes.
std::string orientationCodeOfVoxelToWorld(const Matrix4& voxelToWorld);

// The orientation code a NIfTI input's header gives (sform before qform), read from the header only;
// nothing when the name is not a NIfTI volume or its header holds neither transform. A NIfTI file whose
// header cannot be read throws Failure (exit 1, "\nError: cannot read %s\n\n").
std::optional<std::string> orientationCodeFromNiftiHeader(const std::string& name);
