#include "front/run.h"

#include <cstdio>

#include "common/failure.h"
#include "front/volume_pair_estimation.h"
#include "landmarks/acpc_transform.h"
#include "outputs/diagnostic_pictures.h"
#include "outputs/nifti_outputs.h"
#include "outputs/reports.h"
#include "outputs/review_status.h"
#include "outputs/transformation_file.h"

namespace {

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
    if (settings.verbose) {
        std::fputs(confidenceLine(volumeRun.volume.name, volumeRun.estimate.confidence).c_str(), stderr);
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

    const RunTransformations transformations = composedTransformations(runs[0].estimate.acpc, runs[1].estimate.acpc);

    // The transformation file stays the last file written.
    writeReports({settings.qcPicture, settings.landmarksFile, settings.markupsFile}, model, settings.radii,
                 {{"target", runs[0].volume, runs[0].estimate}, {"subject", runs[1].volume, runs[1].estimate}});
    if (anyNiftiOutput(settings.nifti)) {
        writeNiftiOutputs(settings.nifti, alignedVolume(runs[0].volume, runs[0].estimate),
                          alignedVolume(runs[1].volume, runs[1].estimate), transformations.subjectToTarget,
                          settings.verbose);
    }
    const std::string text = transformationFileText(settings.target, settings.subject, transformations);
    writeTransformationFile(settings.output, text, settings.verbose);
    return statusAfterReview(
        settings.strict,
        {{runs[0].volume.name, &runs[0].estimate.confidence}, {runs[1].volume.name, &runs[1].estimate.confidence}},
        settings.verbose != 0);
}
