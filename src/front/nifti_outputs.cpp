/*
 * Writes the optional transformation texts and images of a finished run. The entry point calls the
 * writers in a fixed order, and each returns at once when its output names are empty, so only
 * requested outputs cost any reading. Volumes are passed by name and read again from disk, with
 * their grid and world frame worked out from the same name. An exception in one writer skips those
 * after it, while files already written stay.
 */
#include "front/nifti_outputs.h"

#include <cstdio>

#include "common/file_in_place.h"
#include "front/aligned_images.h"
#include "front/world_transform_files.h"
#include "imageio/grid_transforms.h"
#include "imageio/input_volume.h"
#include "imageio/nifti_reader.h"
#include "imageio/nifti_world_frame.h"
#include "imageio/nifti_writer.h"

namespace {

// A volume's voxels as the pipeline saw them, its grid and its intensity scale (voxel ~ real * scale).
struct ReadVolume {
    std::vector<short> voxels;
    dim grid;
    // Stays 1 for inputs that are not NIfTI, since only the NIfTI reader supplies a scale.
    double intensityScale = 1.0;
};

// The name decides which reader is used. The NIfTI reader returns grid and scale with the voxels,
// whereas the other reader fills the grid through its reference argument.
ReadVolume readVolume(const std::string& name)
{
    ReadVolume volume;
    if (isNiftiVolumeName(name)) {
        NiftiVolume nifti = readNiftiVolume(name, 0);
        // Only the voxel array is moved out, to save copying it; the header and scale read next
        // are untouched by the move.
        volume.voxels = std::move(nifti.voxels);
        volume.grid = nifti.header.geometry;
        volume.intensityScale = nifti.intensityScale;
    } else {
        volume.voxels = readInputVolume(name, volume.grid, 0);
    }
    return volume;
}

// For NIfTI the header is enough. Other inputs are read whole and their voxels dropped, so a call
// here costs a full read.
dim gridOf(const std::string& name)
{
    if (isNiftiVolumeName(name)) {
        return readNiftiHeaderGeometry(name).geometry;
    }
    return readVolume(name).grid;
}

void writeText(const std::string& path, const std::string& text, int verbose)
{
    // The file is written first, so the verbose line appears only when the write did not throw.
    writeFileInPlace(path, text);
    if (verbose) {
        std::printf("\nWriting %s ...\n", path.c_str());
    }
}

void writeWorldTransforms(const NiftiOutputSettings& settings, const AlignedVolume& target,
                          const AlignedVolume& subject, const Matrix4& subjectToTarget, int verbose)
{
    // Leaves before the grids are looked up, which could mean reading whole volumes for nothing.
    if (settings.worldMatrix.empty() && settings.itkTransform.empty() && settings.flirtMatrix.empty()) {
        return;
    }
    const dim targetGrid = gridOf(target.name);
    const dim subjectGrid = gridOf(subject.name);
    const VolumeWorldFrame targetFrame = volumeWorldFrame(target.name, target.orientationCode, targetGrid);
    const VolumeWorldFrame subjectFrame = volumeWorldFrame(subject.name, subject.orientationCode, subjectGrid);
    // One map from subject world to target world serves both text files below. The ITK text
    // receives it in this same direction, so any change of direction or axes for that format
    // belongs to itkTransformText, not here.
    const Affine4 world = worldSubjectToTarget(subjectToTarget, centredToWorld(subjectFrame.voxelToWorld, subjectGrid),
                                               centredToWorld(targetFrame.voxelToWorld, targetGrid));
    if (!settings.worldMatrix.empty()) {
        writeText(settings.worldMatrix, worldMatrixText(world), verbose);
    }
    if (!settings.itkTransform.empty()) {
        writeText(settings.itkTransform, itkTransformText(world), verbose);
    }
    if (!settings.flirtMatrix.empty()) {
        // FLIRT coordinates are voxel positions scaled to mm, with x mirrored for some
        // orientations, not world positions. The matrix is therefore built from the centred
        // transformation, both grids and a mirror flag for each volume, not from the world map
        // above.
        const Affine4 flirt =
            flirtMatrix(subjectToTarget, subjectGrid, fslMirrorsX(subjectFrame.voxelToWorld, subjectFrame.fromHeader),
                        targetGrid, fslMirrorsX(targetFrame.voxelToWorld, targetFrame.fromHeader));
        writeText(settings.flirtMatrix, flirtMatrixText(flirt), verbose);
    }
}

// The header-only image: a NIfTI input is copied as stored; an ANALYZE input gets its 16-bit voxels.
void writeAcpcHeaderImage(const std::string& output, const AlignedVolume& volume, AcpcOrigin origin, int verbose)
{
    if (output.empty()) {
        return;
    }
    // Here only the geometry is read, to work out the new world matrix; the writer takes the
    // input's name and copies the stored data itself.
    if (isNiftiVolumeName(volume.name)) {
        const dim grid = readNiftiHeaderGeometry(volume.name).geometry;
        writeNiftiCopyWithNewWorld(volume.name, output,
                                   acpcVoxelToWorld(volume.acpc, grid, origin, volume.acpcDistance),
                                   niftiWorldAlignedAnatomy, verbose);
        return;
    }
    // Voxels, grid and scale come from one read. The scale has to go along because the voxels hold
    // real values multiplied by it.
    const ReadVolume read = readVolume(volume.name);
    writeNiftiVolume(output, read.voxels, read.grid,
                     acpcVoxelToWorld(volume.acpc, read.grid, origin, volume.acpcDistance), niftiWorldAlignedAnatomy,
                     read.intensityScale, verbose);
}

void writeAcpcResampledImage(const std::string& output, const AlignedVolume& volume,
                             const NiftiOutputSettings& settings, int verbose)
{
    if (output.empty()) {
        return;
    }
    const ReadVolume read = readVolume(volume.name);
    const dim grid = acpcGrid(settings.gridSize, settings.gridVoxel);
    const std::vector<short> resampled =
        resampleIntoAcpc(read.voxels, read.grid, volume.acpc, settings.origin, volume.acpcDistance, settings.gridSize,
                         settings.gridVoxel, settings.interpolation);
    // The resampled voxels already lie in AC-PC space, so this matrix depends on the grid alone.
    // The target and subject images thus share one grid and one matrix, and equal indices mean
    // equal positions. The choice of origin enters through resampleIntoAcpc, not here.
    Matrix4 voxelToWorld{};
    ijk2xyz(voxelToWorld.data(), grid.nx, grid.ny, grid.nz, grid.dx, grid.dy, grid.dz);
    writeNiftiVolume(output, resampled, grid, voxelToWorld, niftiWorldAlignedAnatomy, read.intensityScale, verbose);
}

void writeSubjectInTarget(const NiftiOutputSettings& settings, const AlignedVolume& target,
                          const AlignedVolume& subject, const Matrix4& subjectToTarget, int verbose)
{
    if (settings.subjectInTarget.empty()) {
        return;
    }
    const ReadVolume read = readVolume(subject.name);
    // Of the target only the grid and world frame are needed; the voxel values come from the
    // subject.
    const dim targetGrid = gridOf(target.name);
    const VolumeWorldFrame targetFrame = volumeWorldFrame(target.name, target.orientationCode, targetGrid);
    const std::vector<short> resliced =
        resliceSubjectIntoTarget(read.voxels, read.grid, targetGrid, subjectToTarget, settings.interpolation);
    // The image takes the target's frame, so it overlays the target, but the subject's intensity
    // scale, because its values are the subject's. The scanner code is used only when the frame
    // came from the target's header; otherwise the image is marked as aligned anatomy.
    writeNiftiVolume(settings.subjectInTarget, resliced, targetGrid, targetFrame.voxelToWorld,
                     targetFrame.fromHeader ? niftiWorldScanner : niftiWorldAlignedAnatomy, read.intensityScale,
                     verbose);
}

}  // namespace

bool anyNiftiOutput(const NiftiOutputSettings& settings)
{
    // Only file names count: an origin, grid or interpolation given alone asks for no output.
    // run() calls writeNiftiOutputs only when this is true, so the name of a new output has to be
    // added here as well.
    return !(settings.worldMatrix.empty() && settings.itkTransform.empty() && settings.flirtMatrix.empty() &&
             settings.targetAcpcHeader.empty() && settings.subjectAcpcHeader.empty() &&
             settings.targetAcpcResampled.empty() && settings.subjectAcpcResampled.empty() &&
             settings.subjectInTarget.empty());
}

void writeNiftiOutputs(const NiftiOutputSettings& settings, const AlignedVolume& target, const AlignedVolume& subject,
                       const Matrix4& subjectToTarget, int verbose)
{
    // The calls are independent of each other; their order only fixes the order of the files and
    // of the verbose lines.
    writeWorldTransforms(settings, target, subject, subjectToTarget, verbose);
    writeAcpcHeaderImage(settings.targetAcpcHeader, target, settings.origin, verbose);
    writeAcpcHeaderImage(settings.subjectAcpcHeader, subject, settings.origin, verbose);
    writeAcpcResampledImage(settings.targetAcpcResampled, target, settings, verbose);
    writeAcpcResampledImage(settings.subjectAcpcResampled, subject, settings, verbose);
    writeSubjectInTarget(settings, target, subject, subjectToTarget, verbose);
}
