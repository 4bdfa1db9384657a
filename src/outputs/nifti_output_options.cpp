/*
 * Checks and converts the arguments of the NIfTI output options. Each reader either returns or
 * stores a usable value or throws the Failure that refused builds, with the usage exit code.
 */
#include "outputs/nifti_output_options.h"

#include <cstdlib>

#include "common/failure.h"
#include "imageio/nifti_writer.h"

namespace {

Failure refused(const std::string& option, const std::string& argument, const std::string& takes)
{
    return Failure("\nOption " + option + " cannot take '" + argument + "': " + takes + "\n\n", exitUsage);
}

}  // namespace

std::string niftiImageName(const std::string& option, const std::string& argument)
{
    if (!isNiftiOutputName(argument)) {
        throw refused(option, argument, "give an image name ending in .nii or .nii.gz.");
    }
    return argument;
}

void readAcpcGrid(const std::string& argument, NiftiOutputSettings& settings)
{
    const std::string takes = "give voxels per side and voxel size in mm as NxMM, for example 256x1.";
    const char* text = argument.c_str();
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    // For "256x1" strtol stops at the x and the voxel size starts just after it; no digits, or
    // another separator, is refused.
    if (end == text || *end != 'x') {
        throw refused("-acpcgrid", argument, takes);
    }
    const char* voxelText = end + 1;
    const double voxel = std::strtod(voxelText, &end);
    // The negated range test also refuses NaN, which strtod accepts as text. A count too large for
    // long is clamped by strtol and so fails the 1024 limit.
    if (end == voxelText || *end != '\0' || size < 1 || size > 1024 || !(voxel > 0.0 && voxel <= 10.0)) {
        throw refused("-acpcgrid", argument, takes);
    }
    // Stored only after both numbers pass, so a refused argument leaves the settings unchanged.
    settings.gridSize = static_cast<int>(size);
    settings.gridVoxel = static_cast<float>(voxel);
}

AcpcOrigin acpcOrigin(const std::string& argument)
{
    if (argument == "ac") {
        return AcpcOrigin::anteriorCommissure;
    }
    if (argument == "mid") {
        return AcpcOrigin::midpoint;
    }
    throw refused("-acpcorigin", argument, "give ac or mid.");
}

int interpolationMethod(const std::string& argument)
{
    if (argument == "linear") {
        return interpolationTrilinear;
    }
    if (argument == "nearest") {
        return interpolationNearest;
    }
    throw refused("-interp", argument, "give linear or nearest.");
}
