#pragma once

#include <string>

#include "imageio/input_volume.h"
#include "landmarks/acpc_estimation.h"
#include "linalg/matrix.h"
#include "outputs/nifti_output_options.h"

// What the outputs need of one volume's run.
struct AlignedVolume {
    const InputVolume* volume = nullptr;  // as read for the estimation
    Matrix4 acpc{};                       // volume centred mm -> AC-PC mm (PIL axes, origin midway)
    float acpcDistance = 0.0f;            // AC to PC, mm
};

// What the outputs need of a volume and its estimate; the volume must outlive the result.
AlignedVolume alignedVolume(const InputVolume& volume, const VolumeEstimate& estimate);

// True when any of the optional outputs is asked for.
bool anyNiftiOutput(const NiftiOutputSettings& settings);

// Writes every optional output asked for: the world-space transformations (subjectToTarget maps the
// subject's centred mm to the target's), the AC-PC aligned images and the subject on the target's
// grid. Each file is written in place only when complete and announced with "\nWriting %s ...\n" when
// verbose. The volumes' voxels are those the estimation read; only the header-only copy of a NIfTI
// input reads its file again, to keep its data as stored.
void writeNiftiOutputs(const NiftiOutputSettings& settings, const AlignedVolume& target, const AlignedVolume& subject,
                       const Matrix4& subjectToTarget, int verbose);

// One volume's AC-PC aligned images alone, each skipped when its name is empty: the header-only image
// and the image resampled onto the AC-PC grid of the settings.
void writeAcpcImages(const std::string& headerOutput, const std::string& resampledOutput, const AlignedVolume& volume,
                     const NiftiOutputSettings& settings, int verbose);
