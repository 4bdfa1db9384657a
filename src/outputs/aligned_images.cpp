/*
 * Builds the matrices that carry a volume into AC-PC world RAS mm and reslices volumes with them.
 * Both AC-PC routes share acpcWorldFromCentred: acpcVoxelToWorld applies it after the
 * voxel-to-centred map, and resampleIntoAcpc inverts it for the reslicer. resliceSubjectIntoTarget
 * uses only the subject-to-target matrix.
 */
#include "outputs/aligned_images.h"

#include "imageio/nifti_world_frame.h"
#include "linalg/grid_frames.h"
#include "resample/reslice.h"

Matrix4 acpcOriginShift(AcpcOrigin origin, float acpcDistance)
{
    Matrix4 shift = identity4();
    if (origin == AcpcOrigin::anteriorCommissure) {
        // Element 3 is the x translation: with L = 28 it is 14, taking the AC from -14 to 0.
        shift[3] = 0.5f * acpcDistance;  // the AC, at x = -L/2, goes to 0
    }
    return shift;
}

Matrix4 acpcWorldFromCentred(const Matrix4& acpc, AcpcOrigin origin, float acpcDistance)
{
    Matrix4 result = rasFromPil();
    const Matrix4 shift = acpcOriginShift(origin, acpcDistance);
    // Factors are appended on the right, so a point meets acpc first, then the shift while x is
    // still posterior, and the turn to RAS last.
    multi(result.data(), 4, 4, shift.data(), 4, 4, result.data());
    multi(result.data(), 4, 4, acpc.data(), 4, 4, result.data());
    return result;
}

Matrix4 acpcVoxelToWorld(const Matrix4& acpc, const dim& grid, AcpcOrigin origin, float acpcDistance)
{
    Matrix4 voxelToCentred{};
    ijk2xyz(voxelToCentred.data(), grid.nx, grid.ny, grid.nz, grid.dx, grid.dy, grid.dz);
    Matrix4 result = acpcWorldFromCentred(acpc, origin, acpcDistance);
    multi(result.data(), 4, 4, voxelToCentred.data(), 4, 4, result.data());
    return result;
}

dim acpcGrid(int size, float voxel) { return dim{size, size, size, 1, voxel, voxel, voxel, 0.0f}; }

std::vector<short> resampleIntoAcpc(const std::vector<short>& voxels, const dim& grid, const Matrix4& acpc,
                                    AcpcOrigin origin, float acpcDistance, int size, float voxel, int interpolation)
{
    // The output's centred mm are AC-PC world RAS mm; the reslicer wants them mapped into the volume.
    Matrix4 outputToVolume = inv4(acpcWorldFromCentred(acpc, origin, acpcDistance).data());
    return resliceImage(voxels.data(), grid, acpcGrid(size, voxel), outputToVolume.data(), interpolation);
}

std::vector<short> resliceSubjectIntoTarget(const std::vector<short>& subject, const dim& subjectGrid,
                                            const dim& targetGrid, const Matrix4& subjectToTarget, int interpolation)
{
    // The reslicer goes from output grid to source volume, hence the inverse.
    Matrix4 targetToSubject = inv4(subjectToTarget.data());
    return resliceImage(subject.data(), subjectGrid, targetGrid, targetToSubject.data(), interpolation);
}
