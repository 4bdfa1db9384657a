#pragma once

#include <string>

#include "front/nifti_output_options.h"
#include "linalg/matrix.h"

// What the outputs need of one volume's run.
struct AlignedVolume {
    std::string name;             // as given on the command line
    std::string orientationCode;  // as given or derived from its header
    Matrix4 acpc{};               // volume centred mm -> AC-PC mm (PIL axes, origin midway)
    float acpcDistance = 0.0f;    // AC to PC, mm
};

// True when any of the optional outputs is asked for.
bool anyNiftiOutput(const NiftiOutputSettings& settings);

// Writes every optional output asked for: the world-space transformations (subjectToTarget maps the
// subject's centred mm to the target's), the AC-PC aligned images and the subject on the target's
// grid. Each file is written in place only when complete and announced with "\nWriting %s ...\n" when
// verbose. Volumes are read again from their files, so nothing of the run's memory is kept for them.
void writeNiftiOutputs(const NiftiOutputSettings& settings, const AlignedVolume& target, const AlignedVolume& subject,
                       const Matrix4& subjectToTarget, int verbose);
