/*
 * Writes the optional NIfTI images and transform files of a run. alignedVolume bundles a volume
 * with its AC-PC matrix and distance, and the writers take these bundles together with the
 * settings. Each output is controlled by its file name, and an empty name skips it before its work
 * is done. writeNiftiOutputs handles a target and subject pair, while writeAcpcImages runs the two
 * AC-PC writers on a single volume.
 */
#include "outputs/nifti_outputs.h"

#include <cmath>
#include <cstdio>

#include "common/file_in_place.h"
#include "imageio/nifti_world_frame.h"
#include "imageio/nifti_writer.h"
#include "linalg/grid_frames.h"
#include "outputs/aligned_images.h"
#include "outputs/world_transform_files.h"

namespace {

void writeText(const std::string& path, const std::string& text, int verbose)
{
    // The message follows the write, so it is not printed if writeFileInPlace throws.
    writeFileInPlace(path, text);
    if (verbose) {
        std::printf("\nWriting %s ...\n", path.c_str());
    }
}

void writeWorldTransforms(const NiftiOutputSettings& settings, const AlignedVolume& target,
                          const AlignedVolume& subject, const Matrix4& subjectToTarget, int verbose)
{
    // With none of the three names set, the world frames are not worked out at all.
    if (settings.worldMatrix.empty() && settings.itkTransform.empty() && settings.flirtMatrix.empty()) {
        return;
    }
    const dim& targetGrid = target.volume->grid;
    const dim& subjectGrid = subject.volume->grid;
    const VolumeWorldFrame targetFrame = volumeWorldFrame(*target.volume);
    const VolumeWorldFrame subjectFrame = volumeWorldFrame(*subject.volume);
    // subjectToTarget works between centred mm, so each volume's centred-to-world map is needed to
    // restate it between world frames. The world matrix and ITK files are both made from this one
    // result.
    const Affine4 world = worldSubjectToTarget(subjectToTarget, centredToWorld(subjectFrame.voxelToWorld, subjectGrid),
                                               centredToWorld(targetFrame.voxelToWorld, targetGrid));
    if (!settings.worldMatrix.empty()) {
        writeText(settings.worldMatrix, worldMatrixText(world), verbose);
    }
    if (!settings.itkTransform.empty()) {
        writeText(settings.itkTransform, itkTransformText(world), verbose);
    }
    if (!settings.flirtMatrix.empty()) {
        // FLIRT's matrix is built from the centred-mm transform and the grids, not from world. The
        // world frames matter only for deciding whether FSL mirrors x in each volume.
        const Affine4 flirt =
            flirtMatrix(subjectToTarget, subjectGrid, fslMirrorsX(subjectFrame.voxelToWorld, subjectFrame.fromHeader),
                        targetGrid, fslMirrorsX(targetFrame.voxelToWorld, targetFrame.fromHeader));
        writeText(settings.flirtMatrix, flirtMatrixText(flirt), verbose);
    }
}

// The header-only image: a NIfTI input is copied as stored; an ANALYZE input gets its 16-bit voxels.
void writeAcpcHeaderImage(const std::string& output, const AlignedVolume& aligned, const NiftiOutputSettings& settings,
                          int verbose)
{
    if (output.empty()) {
        return;
    }
    const InputVolume& volume = *aligned.volume;
    // The voxels keep their places and only the header's voxel-to-world matrix changes, so this
    // output involves no interpolation.
    const Matrix4 voxelToWorld = acpcVoxelToWorld(aligned.acpc, volume.grid, settings.origin, aligned.acpcDistance);
    if (volume.isNifti) {
        // The voxels in memory are handed over only when they are as stored in the file; otherwise
        // the pointer is null.
        writeNiftiCopyWithNewWorld(volume.name, output, voxelToWorld, niftiWorldAlignedAnatomy, settings.deflateLevel,
                                   verbose, volume.voxelsAsStored ? &volume.voxels : nullptr,
                                   &volume.niftiBytesBeforeVoxels);
        return;
    }
    writeNiftiVolume(output, volume.voxels, volume.grid, voxelToWorld, niftiWorldAlignedAnatomy, volume.intensityScale,
                     settings.deflateLevel, verbose);
}

void writeAcpcResampledImage(const std::string& output, const AlignedVolume& aligned,
                             const NiftiOutputSettings& settings, int verbose)
{
    if (output.empty()) {
        return;
    }
    const InputVolume& volume = *aligned.volume;
    // resampleIntoAcpc builds its grid from the same two settings, so this one describes its
    // voxels exactly; the two must stay in step.
    const dim grid = acpcGrid(settings.gridSize, settings.gridVoxel);
    const std::vector<short> resampled =
        resampleIntoAcpc(volume.voxels, volume.grid, aligned.acpc, settings.origin, aligned.acpcDistance,
                         settings.gridSize, settings.gridVoxel, settings.interpolation);
    Matrix4 voxelToWorld{};
    // This grid's centred mm already are world RAS mm, so the voxel-to-centred matrix serves as
    // the header's. With 256 voxels of 1 mm, index 0 lies at -127.5 and index 127.5 at 0.
    ijk2xyz(voxelToWorld.data(), grid.nx, grid.ny, grid.nz, grid.dx, grid.dy, grid.dz);
    writeNiftiVolume(output, resampled, grid, voxelToWorld, niftiWorldAlignedAnatomy, volume.intensityScale,
                     settings.deflateLevel, verbose);
}

void writeSubjectInTarget(const NiftiOutputSettings& settings, const AlignedVolume& target,
                          const AlignedVolume& subject, const Matrix4& subjectToTarget, int verbose)
{
    if (settings.subjectInTarget.empty()) {
        return;
    }
    const InputVolume& moving = *subject.volume;
    const dim& targetGrid = target.volume->grid;
    const VolumeWorldFrame targetFrame = volumeWorldFrame(*target.volume);
    // The result has the target's grid but the subject's intensities, so the header below combines
    // the target's frame with the subject's intensity scale.
    const std::vector<short> resliced =
        resliceSubjectIntoTarget(moving.voxels, moving.grid, targetGrid, subjectToTarget, settings.interpolation);
    // The frame is labelled as scanner space only if the target's header stated it; one derived
    // from the orientation code is labelled as aligned.
    writeNiftiVolume(settings.subjectInTarget, resliced, targetGrid, targetFrame.voxelToWorld,
                     targetFrame.fromHeader ? niftiWorldScanner : niftiWorldAlignedAnatomy, moving.intensityScale,
                     settings.deflateLevel, verbose);
}

}  // namespace

AlignedVolume alignedVolume(const InputVolume& volume, const VolumeEstimate& estimate)
{
    const float alongX = estimate.pc[0] - estimate.ac[0];
    const float alongY = estimate.pc[1] - estimate.ac[1];
    const float alongZ = estimate.pc[2] - estimate.ac[2];
    // The bundle keeps a pointer to volume, so the volume must outlive it. The distance is the
    // straight line from AC to PC: differences of 3, 4 and 0 give 5.
    return {&volume, estimate.acpc, std::sqrt(alongX * alongX + alongY * alongY + alongZ * alongZ)};
}

bool anyNiftiOutput(const NiftiOutputSettings& settings)
{
    // Only file names count: a changed origin, grid or interpolation alone asks for no output. A
    // new output name must be added here as well as to its writer.
    return !(settings.worldMatrix.empty() && settings.itkTransform.empty() && settings.flirtMatrix.empty() &&
             settings.targetAcpcHeader.empty() && settings.subjectAcpcHeader.empty() &&
             settings.targetAcpcResampled.empty() && settings.subjectAcpcResampled.empty() &&
             settings.subjectInTarget.empty());
}

void writeNiftiOutputs(const NiftiOutputSettings& settings, const AlignedVolume& target, const AlignedVolume& subject,
                       const Matrix4& subjectToTarget, int verbose)
{
    // The writers run one after another, and if one throws, the later outputs are not attempted
    // while files already finished remain.
    writeWorldTransforms(settings, target, subject, subjectToTarget, verbose);
    writeAcpcHeaderImage(settings.targetAcpcHeader, target, settings, verbose);
    writeAcpcHeaderImage(settings.subjectAcpcHeader, subject, settings, verbose);
    writeAcpcResampledImage(settings.targetAcpcResampled, target, settings, verbose);
    writeAcpcResampledImage(settings.subjectAcpcResampled, subject, settings, verbose);
    writeSubjectInTarget(settings, target, subject, subjectToTarget, verbose);
}

void writeAcpcImages(const std::string& headerOutput, const std::string& resampledOutput, const AlignedVolume& volume,
                     const NiftiOutputSettings& settings, int verbose)
{
    // Either name may be empty, since each writer checks its own. Of the settings, only origin,
    // grid, interpolation and compression are used here; the output names in them are ignored.
    writeAcpcHeaderImage(headerOutput, volume, settings, verbose);
    writeAcpcResampledImage(resampledOutput, volume, settings, verbose);
}
