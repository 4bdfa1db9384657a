/*
 * Turns one option code and its argument into a field of the NIfTI output settings. Transformation
 * file names are stored as given, image names must first pass a check of their ending, and the
 * grid, origin and interpolation are parsed. A refused argument throws before its setting is
 * changed. A code that belongs to none of these options changes nothing and gives false.
 */
#include "front/nifti_output_options.h"

#include <cstdlib>

#include "common/failure.h"
#include "imageio/nifti_writer.h"

namespace {

// Builds the failure but leaves the throw to the caller, so the end of control flow is visible at
// each check.
Failure refused(const std::string& option, const std::string& argument, const std::string& takes)
{
    return Failure("\nOption " + option + " cannot take '" + argument + "': " + takes + "\n\n", exitUsage);
}

// Returns the name unchanged, which lets a caller check and assign in one expression.
std::string niftiImageName(const std::string& option, const std::string& argument)
{
    if (!isNiftiOutputName(argument)) {
        throw refused(option, argument, "give an image name ending in .nii or .nii.gz.");
    }
    return argument;
}

// "NxMM": a whole number of voxels per side (1..1024) and a voxel size in mm (above 0, at most 10).
void readGrid(const std::string& argument, NiftiOutputSettings& settings)
{
    const std::string takes = "give voxels per side and voxel size in mm as NxMM, for example 256x1.";
    const char* text = argument.c_str();
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    // strtol leaves end at the first character it did not use: for "256x1" size is 256 and end is
    // at the 'x'. An end still at the start means that no number was found.
    if (end == text || *end != 'x') {
        throw refused("-acpcgrid", argument, takes);
    }
    const char* voxelText = end + 1;
    const double voxel = std::strtod(voxelText, &end);
    // The second number must use up the rest of the argument, so "256x" and "256x1mm" are both
    // refused. The voxel range is written as a negated test so that NaN, which fails every
    // comparison, is refused too. A count too large for long comes back as the largest long and
    // fails the 1024 limit.
    if (end == voxelText || *end != '\0' || size < 1 || size > 1024 || !(voxel > 0.0 && voxel <= 10.0)) {
        throw refused("-acpcgrid", argument, takes);
    }
    // Both fields are set only after both parts have passed, so a refused argument cannot leave
    // half a grid behind.
    settings.gridSize = static_cast<int>(size);
    settings.gridVoxel = static_cast<float>(voxel);
}

}  // namespace

bool readNiftiOutputOption(int code, const std::string& argument, NiftiOutputSettings& settings)
{
    switch (code) {
    case optionWorldMatrix:
        settings.worldMatrix = argument;
        return true;
    case optionItkTransform:
        settings.itkTransform = argument;
        return true;
    case optionFlirtMatrix:
        settings.flirtMatrix = argument;
        return true;
    case optionTargetAcpcHeader:
        settings.targetAcpcHeader = niftiImageName("-trgacpc", argument);
        return true;
    case optionSubjectAcpcHeader:
        settings.subjectAcpcHeader = niftiImageName("-subacpc", argument);
        return true;
    case optionTargetAcpcResampled:
        settings.targetAcpcResampled = niftiImageName("-trgacpcres", argument);
        return true;
    case optionSubjectAcpcResampled:
        settings.subjectAcpcResampled = niftiImageName("-subacpcres", argument);
        return true;
    case optionSubjectInTarget:
        settings.subjectInTarget = niftiImageName("-osubtrg", argument);
        return true;
    case optionAcpcOrigin:
        // The match is exact and case-sensitive: "AC" is refused.
        if (argument == "ac") {
            settings.origin = AcpcOrigin::anteriorCommissure;
        } else if (argument == "mid") {
            settings.origin = AcpcOrigin::midpoint;
        } else {
            throw refused("-acpcorigin", argument, "give ac or mid.");
        }
        return true;
    case optionAcpcGrid:
        readGrid(argument, settings);
        return true;
    case optionInterpolation:
        if (argument == "linear") {
            settings.interpolation = interpolationTrilinear;
        } else if (argument == "nearest") {
            settings.interpolation = interpolationNearest;
        } else {
            throw refused("-interp", argument, "give linear or nearest.");
        }
        return true;
    // Not an error here: false tells the caller that the code is not one of these options.
    default:
        return false;
    }
}
