/*
 * Carries one volume from settings to finished outputs. The model and search radii are prepared
 * first, then readAndEstimate yields the volume and its estimate, which landmarks from a fix file
 * may overwrite in place. Every writer afterwards reads that same estimate, so the reports,
 * transforms, images and result file agree with one another. Errors travel as exceptions, and a
 * normal return carries the status derived from the review.
 */
#include "cohort/volume_run.h"

#include <cstdio>
#include <optional>

#include "cohort/acpc_result.h"
#include "cohort/landmark_correction.h"
#include "cohort/volume_world_transforms.h"
#include "common/failure.h"
#include "common/file_in_place.h"
#include "landmarks/model_file.h"
#include "landmarks/read_and_estimate.h"
#include "outputs/landmark_report.h"
#include "outputs/nifti_outputs.h"
#include "outputs/reports.h"
#include "outputs/review_status.h"
#include "outputs/world_transform_files.h"

namespace {

std::string outputName(const VolumeSettings& settings, const char* suffix) { return settings.prefix + suffix; }

// The report files asked for, named after the prefix.
ReportFiles reportFiles(const VolumeSettings& settings)
{
    // An empty name stands for a report that was not asked for; writeReports receives all three
    // names either way.
    const auto named = [&](bool asked, const char* suffix) { return asked ? outputName(settings, suffix) : ""; };
    return {named(settings.qcPicture, qcSuffix), named(settings.landmarks, landmarksSuffix),
            named(settings.markups, markupsSuffix)};
}

// Both transforms take settings.images, the same settings the aligned images are written with, so
// that origin and grid match the resampled image.
void writeWorldTransforms(const VolumeSettings& settings, const InputVolume& volume, const VolumeEstimate& estimate)
{
    if (settings.itkTransform) {
        writeFileInPlace(outputName(settings, itkTransformSuffix),
                         itkTransformText(volumeWorldToAcpcWorld(volume, estimate, settings.images)),
                         settings.verbose != 0);
    }
    if (settings.flirtMatrix) {
        writeFileInPlace(outputName(settings, flirtMatrixSuffix),
                         flirtMatrixText(volumeToAcpcFlirtMatrix(volume, estimate, settings.images)),
                         settings.verbose != 0);
    }
}

}  // namespace

int runVolume(VolumeSettings& settings)
{
    // Corrected landmarks are read first, so that a file that cannot be used costs no estimation.
    std::optional<GivenLandmarks> given;
    if (!settings.fixFile.empty()) {
        given = readGivenLandmarks(settings.fixFile);
    }
    const LandmarkModel model = readLandmarkModel(settings.model);
    // Must come before the estimation and the reports, which both use the radii: validation works
    // on settings.radii in place, which is also why runVolume takes its settings non-const.
    validateSearchRadii(settings.radii);
    VolumeRun run =
        readAndEstimate(settings.volume, settings.orientationCode, model, settings.radii, {settings.refine});
    // Printed before the failure check, so the warnings still reach the user when the run ends in
    // the rethrow below.
    std::fputs(run.volume.warnings.c_str(), stdout);
    // Tested before the correction, so a failed run stops here even when a fix file was given.
    if (run.failure) {
        std::rethrow_exception(run.failure);
    }
    const InputVolume& volume = run.volume;
    VolumeEstimate& estimate = run.estimate;
    // Changes run.estimate through the reference and has to precede every writer; a later call
    // would leave outputs showing the detected points beside others showing the corrected ones.
    if (given) {
        correctLandmarks(estimate, *given, volume);
    }
    if (settings.verbose) {
        std::fputs(confidenceLine(volume.name, estimate.confidence).c_str(), stderr);
    }

    writeReports(reportFiles(settings), model, settings.radii, {{"volume", volume, estimate}});
    writeWorldTransforms(settings, volume, estimate);
    // As with the reports, an empty name marks an image that was not requested.
    writeAcpcImages(settings.acpcHeaderImage ? outputName(settings, acpcHeaderImageSuffix) : "",
                    settings.acpcResampledImage ? outputName(settings, acpcResampledImageSuffix) : "",
                    alignedVolume(volume, estimate), settings.images, settings.verbose);
    AcpcResult result{settings.volume, estimate.orientationCode, settings.model, estimate.acpc,
                      acpcDistanceMm(estimate)};
    result.confidence = estimate.confidence.value;
    result.needsReview = estimate.confidence.needsReview;
    result.reviewReasons = joinedReasons(estimate.confidence);
    writeFileInPlace(outputName(settings, resultSuffix), acpcResultText(result), settings.verbose != 0);
    return statusAfterReview(settings.strict, {{volume.name, &estimate.confidence}}, settings.verbose != 0);
}
