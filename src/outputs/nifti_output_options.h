#pragma once

#include <string>

#include "resample/reslice.h"

// The optional outputs beyond the transformation file, and how the aligned images are made. Empty
// names mean "not asked for". None of these options is in the usage text (scripts compare it); the
// README documents them.
enum class AcpcOrigin {
    anteriorCommissure,  // the AC at (0, 0, 0): the usual origin of AC-PC and Talairach-like spaces
    midpoint,            // halfway between AC and PC: the origin of the transformation file's AC-PC space
};

struct NiftiOutputSettings {
    std::string worldMatrix;           // -oworld: subject -> target in world RAS mm, plain 4x4 text
    std::string itkTransform;          // -oitk: the same for ITK/ANTs (target LPS mm -> subject LPS mm)
    std::string flirtMatrix;           // -oflirt: the same for FSL FLIRT (subject -> target FSL mm)
    std::string targetAcpcHeader;      // -trgacpc: target voxels unchanged, header in AC-PC space
    std::string subjectAcpcHeader;     // -subacpc
    std::string targetAcpcResampled;   // -trgacpcres: target resliced onto the AC-PC grid
    std::string subjectAcpcResampled;  // -subacpcres
    std::string subjectInTarget;       // -osubtrg: subject resliced onto the target's grid
    AcpcOrigin origin = AcpcOrigin::anteriorCommissure;  // -acpcorigin ac|mid
    int gridSize = 256;                                  // -acpcgrid NxMM: voxels per side of the AC-PC grid
    float gridVoxel = 1.0f;                              // its voxel size, mm
    int interpolation = interpolationTrilinear;          // -interp linear|nearest
    int deflateLevel = 0;  // .nii.gz compression: 0 the NIfTI library's, else libdeflate's level (nifti_writer.h)
};

// Readers of the options' arguments. Each throws Failure (exit 2) naming the option, the argument and
// what it takes when it cannot take the argument.

// An image name, which must end in .nii or .nii.gz.
std::string niftiImageName(const std::string& option, const std::string& argument);

// -acpcorigin: "ac" or "mid".
AcpcOrigin acpcOrigin(const std::string& argument);

// -acpcgrid "NxMM": a whole number of voxels per side (1..1024) and a voxel size in mm (above 0, at
// most 10), into gridSize and gridVoxel.
void readAcpcGrid(const std::string& argument, NiftiOutputSettings& settings);

// -interp: "linear" or "nearest", as the reslicer's interpolation code.
int interpolationMethod(const std::string& argument);
