#include "front/run.h"

#include <cmath>
#include <cstdio>

#include "common/failure.h"
#include "front/nifti_outputs.h"
#include "front/run_reports.h"
#include "front/transformation_file.h"
#include "front/volume_pair_estimation.h"
#include "landmarks/acpc_transform.h"
#include "landmarks/diagnostic_images.h"

namespace {

AlignedVolume alignedVolume(const VolumeRun& volumeRun)
{
    const VolumeEstimate& estimate = volumeRun.estimate;
    const float alongX = estimate.pc[0] - estimate.ac[0];
    const float alongY = estimate.pc[1] - estimate.ac[1];
    const float alongZ = estimate.pc[2] - estimate.ac[2];
    return {&volumeRun.volume, estimate.acpc, std::sqrt(alongX * alongX + alongY * alongY + alongZ * alongZ)};
}

// What one volume's turn shows, as if the turns had run one after the other: the reader's warnings,
// then the failure that ended the turn, or else its "-D" images.
void reportVolumeRun(const VolumeRun& volumeRun, const RunSettings& settings)
{
    std::fputs(volumeRun.volume.warnings.c_str(), stdout);
    if (volumeRun.failure) {
        std::rethrow_exception(volumeRun.failure);
    }
    if (settings.diagnosticImages) {
        saveACPCimages(volumeRun.volume.name, volumeRun.estimate.views, settings.verbose);
    }
}

}  // namespace

int run(RunSettings& settings)
{
    // The model is read once and shared by both estimations; the radii the estimations use, and the
    // report states, are the validated ones.
    const LandmarkModel model = readLandmarkModel(settings.model);
    validateSearchRadii(settings.radii);

    // Both volumes are read and estimated side by side; what each turn printed or wrote comes out
    // afterwards, the target's first, and the first failure met in that order ends the run.
    const std::array<VolumeRun, 2> runs = estimateTargetAndSubject(settings, model);
    for (const VolumeRun& volumeRun : runs) {
        reportVolumeRun(volumeRun, settings);
    }

    RunTransformations transformations;
    transformations.target = runs[0].estimate.acpc;
    transformations.subject = runs[1].estimate.acpc;
    // Subject centred mm -> AC-PC mm -> target centred mm.
    const Matrix4 acpcToTarget = inv4(transformations.target.data());
    multi(acpcToTarget.data(), 4, 4, transformations.subject.data(), 4, 4, transformations.subjectToTarget.data());
    if (!allFinite(transformations.subjectToTarget.data(), 16)) {
        throw Failure("\nError: the subject-to-target transformation is not finite; no transformation is written.\n\n",
                      exitFailure);
    }

    // The transformation file stays the last file written.
    writeRunReports(settings, model, runs);
    if (anyNiftiOutput(settings.nifti)) {
        writeNiftiOutputs(settings.nifti, alignedVolume(runs[0]), alignedVolume(runs[1]),
                          transformations.subjectToTarget, settings.verbose);
    }
    const std::string text = transformationFileText(settings.target, settings.subject, transformations);
    writeTransformationFile(settings.output, text, settings.verbose);
    return exitSuccess;
}
