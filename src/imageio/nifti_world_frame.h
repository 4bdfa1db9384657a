#pragma once

#include <string>

#include "common/dim.h"
#include "imageio/input_volume.h"
#include "linalg/matrix.h"

// World space is scanner RAS millimetres (x to the right, y to anterior, z to superior), as in NIfTI.

// RAS mm <- PIL mm (x posterior, y inferior, z left): R = -z, A = -x, S = -y. A rotation.
Matrix4 rasFromPil();

// voxel (i, j, k, 1) -> world RAS mm of a volume whose file holds no orientation: the voxel axes run as
// its orientation code says and the grid's centre is the world origin (so the centred mm frame turned
// by the code's axes is world space).
Matrix4 voxelToWorldOfCode(const std::string& code, const dim& grid);

// Where a volume lies in the world.
struct VolumeWorldFrame {
    Matrix4 voxelToWorld{};   // voxel (i, j, k, 1) -> world RAS mm
    bool fromHeader = false;  // true: a NIfTI sform or qform; false: built from the orientation code
};

// The volume's header transform when its file states one, else the frame of its orientation code.
VolumeWorldFrame volumeWorldFrame(const InputVolume& volume);

// centred mm (the pipeline's frame of the grid) -> world RAS mm: voxelToWorld * (voxel -> centred mm)^-1.
Matrix4 centredToWorld(const Matrix4& voxelToWorld, const dim& grid);
