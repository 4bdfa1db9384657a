/*
 * Turns the runs of a command into the report files asked for. Each run is first joined with its
 * voxel-to-world frame, and that one list then feeds the picture, the landmark report and the
 * markups, so the three describe the same volumes in the same order. The files are written one
 * after another, and a failure thrown by one leaves those after it unwritten.
 */
#include "outputs/reports.h"

#include <algorithm>
#include <cctype>

#include "common/file_in_place.h"
#include "imageio/nifti_world_frame.h"
#include "outputs/landmark_report.h"
#include "outputs/png_file.h"
#include "outputs/qc_picture.h"
#include "outputs/slicer_markups.h"

namespace {

std::vector<ReportedVolume> reportedVolumes(const std::vector<ReportedRun>& runs)
{
    std::vector<ReportedVolume> volumes;
    for (const ReportedRun& run : runs) {
        const VolumeWorldFrame world = volumeWorldFrame(run.volume);
        volumes.push_back({run.role, run.volume.name, run.estimate, widen(world.voxelToWorld), world.fromHeader});
    }
    return volumes;
}

void writeQcPicture(const std::string& path, const std::vector<ReportedVolume>& volumes)
{
    // The rows point at the views inside volumes rather than copying them, so volumes must stay
    // alive and unmoved until the picture is drawn.
    std::vector<QcRow> rows;
    for (const ReportedVolume& volume : volumes) {
        std::string role = volume.role;
        // Taking unsigned char matters because std::toupper is undefined for negative char values.
        std::transform(role.begin(), role.end(), role.begin(), [](unsigned char c) { return std::toupper(c); });
        const Confidence& confidence = volume.estimate.confidence;
        rows.push_back({role, volume.name, &volume.estimate.views, acpcDistanceMm(volume.estimate), confidence.value,
                        confidence.needsReview});
    }
    writePngFile(path, qcPicture(rows));
}

}  // namespace

void writeReports(const ReportFiles& files, const LandmarkModel& model, const SearchRadii& radii,
                  const std::vector<ReportedRun>& runs)
{
    // With no report asked for, no world frame is worked out.
    if (files.qcPicture.empty() && files.landmarks.empty() && files.markups.empty()) {
        return;
    }
    const std::vector<ReportedVolume> volumes = reportedVolumes(runs);
    if (!files.qcPicture.empty()) {
        writeQcPicture(files.qcPicture, volumes);
    }
    if (!files.landmarks.empty()) {
        const ReportedModel reported{model.path, model.header, model.tail};
        writeLandmarkReport(files.landmarks, landmarkReport(reported, radii, volumes));
    }
    if (!files.markups.empty()) {
        writeFileInPlace(files.markups, slicerMarkups(volumes).dump(2) + "\n");
    }
}
