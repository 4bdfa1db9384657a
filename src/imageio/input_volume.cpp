/*
 * Gathers one input, NIfTI or ANALYZE, into a single InputVolume. The name decides the reader: the
 * NIfTI branch takes over the reader's result and returns early, and everything else goes through
 * the ANALYZE reader, whose stored type then selects the conversion to 16 bits.
 */
#include "imageio/input_volume.h"

#include "common/failure.h"
#include "imageio/analyze.h"
#include "imageio/nifti_intensity.h"
#include "imageio/nifti_reader.h"

InputVolume readInputVolume(const std::string& name, const std::string& orientationCode)
{
    InputVolume volume;
    volume.name = name;
    volume.orientationCode = orientationCode;
    if (isNiftiVolumeName(name)) {
        NiftiVolume nifti = readNiftiVolume(name);
        volume.isNifti = true;
        volume.grid = nifti.header.geometry;
        volume.voxels = std::move(nifti.voxels);
        volume.voxelToWorld = nifti.header.voxelToWorld;
        volume.intensityScale = nifti.intensityScale;
        volume.warnings = std::move(nifti.warnings);
        volume.voxelsAsStored = nifti.voxelsAsStored;
        volume.niftiBytesBeforeVoxels = std::move(nifti.bytesBeforeVoxels);
        return volume;
    }
    int type = 0;
    std::string refusal;
    // The reader fills the grid and the type, which the conversions below rely on, so neither is
    // used until raw is known to hold data.
    const std::optional<std::vector<unsigned char>> raw = read_analyze_image(name, volume.grid, type, 0, &refusal);
    if (!raw) {
        throw Failure(refusal + "\nError: I could not read the input image.\n\n", exitFailure);
    }
    // Only the voxels are taken from the result: its scale is dropped, and intensityScale stays 1.
    if (type == analyzeTypeFloat32) {
        // Scaled into 16 bits by the rule the NIfTI reader uses; the results do not depend on the scale.
        volume.voxels = floatBytesAsShort(*raw, voxelCount(volume.grid)).voxels;
    } else {
        volume.voxels = voxelsAsShort(*raw, type, voxelCount(volume.grid), name);
    }
    return volume;
}
