#pragma once

#include <string>

#include "landmarks/acpc_estimation.h"
#include "outputs/nifti_output_options.h"

// What the per-volume command hands to its run. Every output is named PREFIX followed by its suffix
// below; the result file is always written, and written last, the others on request.
// libdeflate's fastest level: a 16-bit head's .nii.gz comes out 1 to 4 % larger than at zlib's default
// level 6, in half the time, and in a cohort compressing is most of a scan's time beside the estimation.
// -gzlevel chooses another (1 to 12: the higher, the smaller and the slower).
inline constexpr int defaultCompressionLevel = 1;

// The aligned images' settings with .nii.gz files compressed by libdeflate at the default level.
inline NiftiOutputSettings compressedInOnePass()
{
    NiftiOutputSettings images;
    images.deflateLevel = defaultCompressionLevel;
    return images;
}

struct VolumeSettings {
    std::string volume;           // as given: its name goes into the result file and the reports
    std::string orientationCode;  // as given, or from the NIfTI header
    std::string model;
    std::string prefix;
    SearchRadii radii = defaultSearchRadii;  // mm: RP, AC, PC (validated in place by the run)
    bool landmarks = false;                            // -landmarks
    bool markups = false;                              // -markups
    bool qcPicture = false;                            // -qc
    bool acpcHeaderImage = false;                      // -acpcimage
    bool acpcResampledImage = false;                   // -acpcres
    bool itkTransform = false;                         // -oitk
    bool flirtMatrix = false;                          // -oflirt
    // -fix: corrected AC and PC (3D Slicer .mrk.json or .fcsv) used instead of the detected ones; empty
    // when not given.
    std::string fixFile;
    // The AC and PC on the symmetry plane at the centres of the commissures, as the pair tool's -refine: the default
    // here, since the per-volume command has no earlier results to keep; -levelled turns it off.
    bool refine = true;
    bool strict = false;  // -strict: exit status 3 when the result needs review
    int verbose = 0;      // -v: progress lines on standard output
    // Origin, grid, interpolation and compression level (-gzlevel) of the aligned images (the file names
    // in it stay empty).
    NiftiOutputSettings images = compressedInOnePass();
};

inline constexpr const char* resultSuffix = "_acpc.txt";
inline constexpr const char* landmarksSuffix = "_landmarks.json";
inline constexpr const char* markupsSuffix = "_markups.mrk.json";
inline constexpr const char* qcSuffix = "_qc.png";
inline constexpr const char* acpcHeaderImageSuffix = "_acpc.nii.gz";
inline constexpr const char* acpcResampledImageSuffix = "_acpcres.nii.gz";
inline constexpr const char* itkTransformSuffix = "_itk.txt";
inline constexpr const char* flirtMatrixSuffix = "_flirt.mat";
