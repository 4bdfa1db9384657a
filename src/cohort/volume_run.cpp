#include "cohort/volume_run.h"

#include <cstdio>
#include <optional>

#include "cohort/acpc_result.h"
#include "cohort/landmark_correction.h"
#include "cohort/volume_world_transforms.h"
#include "common/failure.h"
#include "common/file_in_place.h"
#include "front/landmark_report.h"
#include "front/nifti_outputs.h"
#include "front/png_file.h"
#include "front/qc_picture.h"
#include "front/review_status.h"
#include "front/slicer_markups.h"
#include "front/world_transform_files.h"
#include "imageio/input_volume.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/model_file.h"
#include "landmarks/stage_seconds.h"

namespace {

std::string outputName(const VolumeSettings& settings, const char* suffix) { return settings.prefix + suffix; }

ReportedVolume reportedVolume(const InputVolume& volume, const VolumeEstimate& estimate)
{
    // Only a world frame that the file itself states goes into the report.
    std::optional<Affine4> voxelToWorld;
    if (volume.voxelToWorld) {
        voxelToWorld = widen(*volume.voxelToWorld);
    }
    return {"volume", volume.name, estimate, voxelToWorld};
}

void writeReports(const VolumeSettings& settings, const LandmarkModel& model, const InputVolume& volume,
                  const VolumeEstimate& estimate)
{
    if (!settings.landmarks && !settings.markups && !settings.qcPicture) {
        return;
    }
    const std::vector<ReportedVolume> volumes = {reportedVolume(volume, estimate)};
    if (settings.qcPicture) {
        const std::vector<QcRow> rows = {{"VOLUME", volume.name, &estimate.views, acpcDistanceMm(estimate),
                                          estimate.confidence.value, estimate.confidence.needsReview}};
        writePngFile(outputName(settings, qcSuffix), qcPicture(rows));
    }
    if (settings.landmarks) {
        const ReportedModel reported{model.path, model.header, model.tail};
        writeLandmarkReport(outputName(settings, landmarksSuffix), landmarkReport(reported, settings.radii, volumes));
    }
    if (settings.markups) {
        writeFileInPlace(outputName(settings, markupsSuffix), slicerMarkups(volumes).dump(2) + "\n");
    }
}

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
    validateSearchRadii(settings.radii);
    StageClock clock;
    const InputVolume volume = readInputVolume(settings.volume, settings.orientationCode);
    const double reading = clock.lap();
    std::fputs(volume.warnings.c_str(), stdout);
    VolumeEstimate estimate = estimateAcpc(volume, model, settings.radii, EstimationOptions{settings.refine});
    estimate.seconds.reading = reading;
    if (given) {
        correctLandmarks(estimate, *given, volume);
    }
    if (settings.verbose) {
        std::fputs(confidenceLine(volume.name, estimate.confidence).c_str(), stderr);
    }

    writeReports(settings, model, volume, estimate);
    writeWorldTransforms(settings, volume, estimate);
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
