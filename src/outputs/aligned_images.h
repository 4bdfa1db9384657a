#pragma once

#include <vector>

#include "common/dim.h"
#include "linalg/matrix.h"
#include "outputs/nifti_output_options.h"

// AC-PC aligned images. AC-PC space has PIL axes (x posterior, y inferior, z left) in mm; the images
// put it in a NIfTI world frame, which is RAS, so their world is AC-PC space turned to RAS axes
// (x right, y anterior, z superior) with the chosen origin.

// AC-PC mm (origin midway between AC and PC, the AC at (-L/2, 0, 0)) -> AC-PC mm with the chosen
// origin. acpcDistance is L, mm.
Matrix4 acpcOriginShift(AcpcOrigin origin, float acpcDistance);

// volume centred mm -> AC-PC world RAS mm: rasFromPil * acpcOriginShift * acpc, where acpc maps the
// volume's centred mm to AC-PC mm.
Matrix4 acpcWorldFromCentred(const Matrix4& acpc, AcpcOrigin origin, float acpcDistance);

// voxel (i, j, k, 1) -> AC-PC world RAS mm: the header of the image whose voxels are the input's own.
Matrix4 acpcVoxelToWorld(const Matrix4& acpc, const dim& grid, AcpcOrigin origin, float acpcDistance);

// The resampled image's grid: size^3 voxels of voxel mm; its voxel axes run to R, A, S and its centre
// ((size - 1) / 2 in every index) is the world origin, so its centred mm are AC-PC world RAS mm.
dim acpcGrid(int size, float voxel);

// The volume resliced onto acpcGrid(size, voxel) by the given interpolation (trilinear or nearest).
std::vector<short> resampleIntoAcpc(const std::vector<short>& voxels, const dim& grid, const Matrix4& acpc,
                                    AcpcOrigin origin, float acpcDistance, int size, float voxel, int interpolation);

// The subject resliced onto the target's grid, for overlay: subjectToTarget maps the subject's
// centred mm to the target's.
std::vector<short> resliceSubjectIntoTarget(const std::vector<short>& subject, const dim& subjectGrid,
                                            const dim& targetGrid, const Matrix4& subjectToTarget, int interpolation);
