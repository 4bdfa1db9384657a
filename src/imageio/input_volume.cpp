#include "imageio/input_volume.h"

#include "common/failure.h"
#include "imageio/analyze.h"
#include "imageio/nifti_intensity.h"
#include "imageio/nifti_reader.h"

std::vector<short> readInputVolume(const std::string& name, dim& geometry, int verbose)
{
    if (isNiftiVolumeName(name)) {
        NiftiVolume volume = readNiftiVolume(name, verbose);
        const dim& read = volume.header.geometry;
        geometry.nx = read.nx;
        geometry.ny = read.ny;
        geometry.nz = read.nz;
        geometry.dx = read.dx;
        geometry.dy = read.dy;
        geometry.dz = read.dz;
        return std::move(volume.voxels);
    }
    int type = 0;
    const std::optional<std::vector<unsigned char>> raw = read_analyze_image(name, geometry, type, verbose);
    if (!raw) {
        throw Failure("\nError: I could not read the input image.\n\n", exitFailure);
    }
    if (type == analyzeTypeFloat32) {
        // Scaled into 16 bits by the rule the NIfTI reader uses; the results do not depend on the scale.
        return floatBytesAsShort(*raw, voxelCount(geometry)).voxels;
    }
    return voxelsAsShort(*raw, type, voxelCount(geometry), name);
}
