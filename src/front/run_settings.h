#pragma once

#include <array>
#include <string>

#include "landmarks/acpc_estimation.h"
#include "outputs/nifti_output_options.h"

// What the command line hands to the run: file names as given, orientation codes as given, and the
// search radii in millimetres in the order RP, AC, PC (validated by the run before the estimations).
struct RunSettings {
    std::string target;
    std::string subject;
    std::string model;
    std::string output;
    std::string targetOrientation;
    std::string subjectOrientation;
    SearchRadii radii = defaultSearchRadii;
    int verbose = 0;                // -v: progress lines on standard output
    bool diagnosticImages = false;  // -D: the diagnostic images beside each volume
    bool refine = false;            // -refine: AC and PC on the symmetry plane, at the commissures' centres
    bool strict = false;            // -strict: exit status 3 when a result needs review
    // Further files on request, each empty when not asked for: the landmark report (JSON), the QC
    // picture (PNG) and the landmarks as 3D Slicer markups (.mrk.json).
    std::string landmarksFile;
    std::string qcPicture;
    std::string markupsFile;
    // World-space transformations and aligned NIfTI images on request (outputs/nifti_output_options.h).
    NiftiOutputSettings nifti;
};
