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
};

// Codes that getoption returns for these options (beyond every character code).
inline constexpr int optionWorldMatrix = 1001;
inline constexpr int optionItkTransform = 1002;
inline constexpr int optionFlirtMatrix = 1003;
inline constexpr int optionTargetAcpcHeader = 1004;
inline constexpr int optionSubjectAcpcHeader = 1005;
inline constexpr int optionTargetAcpcResampled = 1006;
inline constexpr int optionSubjectAcpcResampled = 1007;
inline constexpr int optionSubjectInTarget = 1008;
inline constexpr int optionAcpcOrigin = 1009;
inline constexpr int optionAcpcGrid = 1010;
inline constexpr int optionInterpolation = 1011;

// Takes one of the options above with its argument into settings; false for any other code. A value
// the option cannot take throws Failure (exit 2) naming the option and the values it takes; so does
// an image name that does not end in .nii or .nii.gz.
bool readNiftiOutputOption(int code, const std::string& argument, NiftiOutputSettings& settings);
