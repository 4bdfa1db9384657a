#include "cohort/volume_world_transforms.h"

#include "imageio/nifti_world_frame.h"
#include "linalg/grid_frames.h"
#include "outputs/aligned_images.h"
#include "outputs/nifti_outputs.h"
#include "outputs/world_transform_files.h"

Affine4 volumeWorldToAcpcWorld(const InputVolume& volume, const VolumeEstimate& estimate,
                               const NiftiOutputSettings& images)
{
    const AlignedVolume aligned = alignedVolume(volume, estimate);
    const VolumeWorldFrame frame = volumeWorldFrame(volume);
    // The aligned image's world is AC-PC space itself, so its centred mm -> world map is the identity.
    return worldSubjectToTarget(acpcWorldFromCentred(aligned.acpc, images.origin, aligned.acpcDistance),
                                centredToWorld(frame.voxelToWorld, volume.grid), identity4());
}

Affine4 volumeToAcpcFlirtMatrix(const InputVolume& volume, const VolumeEstimate& estimate,
                                const NiftiOutputSettings& images)
{
    const AlignedVolume aligned = alignedVolume(volume, estimate);
    const VolumeWorldFrame frame = volumeWorldFrame(volume);
    const dim acpcImageGrid = acpcGrid(images.gridSize, images.gridVoxel);
    Matrix4 acpcImageVoxelToWorld{};
    ijk2xyz(acpcImageVoxelToWorld.data(), acpcImageGrid.nx, acpcImageGrid.ny, acpcImageGrid.nz, acpcImageGrid.dx,
            acpcImageGrid.dy, acpcImageGrid.dz);
    // The resampled grid's centred mm are AC-PC world mm, which is where acpcWorldFromCentred maps.
    return flirtMatrix(acpcWorldFromCentred(aligned.acpc, images.origin, aligned.acpcDistance), volume.grid,
                       fslMirrorsX(frame.voxelToWorld, frame.fromHeader), acpcImageGrid,
                       fslMirrorsX(acpcImageVoxelToWorld, true));
}
