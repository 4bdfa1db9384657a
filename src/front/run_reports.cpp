/*
 * Writes the picture, landmark report and markups that were asked for, all from one list of the
 * two volumes' results. The list is built once, after a check that at least one path is set, and
 * each writer then runs only if its own path is not empty. The order is fixed: picture, report,
 * markups.
 */
#include "front/run_reports.h"

#include <algorithm>
#include <cctype>

#include "common/file_in_place.h"
#include "front/landmark_report.h"
#include "front/png_file.h"
#include "front/qc_picture.h"
#include "front/slicer_markups.h"

namespace {

std::vector<ReportedVolume> reportedVolumes(const std::array<VolumeRun, 2>& runs)
{
    // The role follows from the position in the array, so the target's run must come first or the
    // reports would swap the two volumes.
    const std::string roles[] = {"target", "subject"};
    std::vector<ReportedVolume> volumes;
    for (std::size_t v = 0; v < runs.size(); v++) {
        // Only a world frame that the file itself states goes into the report.
        std::optional<Affine4> voxelToWorld;
        // A missing frame stays an empty optional, not an identity matrix, so it cannot pass for a
        // real one.
        if (runs[v].volume.voxelToWorld) {
            voxelToWorld = widen(*runs[v].volume.voxelToWorld);
        }
        volumes.push_back({roles[v], runs[v].volume.name, runs[v].estimate, voxelToWorld});
    }
    return volumes;
}

void writeQcPicture(const std::string& path, const std::vector<ReportedVolume>& volumes)
{
    std::vector<QcRow> rows;
    for (const ReportedVolume& volume : volumes) {
        std::string role = volume.role;
        // The parameter is unsigned char because std::toupper is undefined for negative values
        // other than EOF. The role is copied first, as the shared list must keep its lower-case
        // form for the reports that follow.
        std::transform(role.begin(), role.end(), role.begin(), [](unsigned char c) { return std::toupper(c); });
        const Confidence& confidence = volume.estimate.confidence;
        // The row holds a pointer to the views, not a copy, so the estimates must stay alive until
        // qcPicture has drawn them.
        rows.push_back({role, volume.name, &volume.estimate.views, acpcDistanceMm(volume.estimate), confidence.value,
                        confidence.needsReview});
    }
    writePngFile(path, qcPicture(rows));
}

}  // namespace

void writeRunReports(const RunSettings& settings, const LandmarkModel& model, const std::array<VolumeRun, 2>& runs)
{
    if (settings.qcPicture.empty() && settings.landmarksFile.empty() && settings.markupsFile.empty()) {
        return;
    }
    const std::vector<ReportedVolume> volumes = reportedVolumes(runs);
    if (!settings.qcPicture.empty()) {
        writeQcPicture(settings.qcPicture, volumes);
    }
    if (!settings.landmarksFile.empty()) {
        const ReportedModel reported{model.path, model.header, model.tail};
        writeLandmarkReport(settings.landmarksFile, landmarkReport(reported, settings.radii, volumes));
    }
    if (!settings.markupsFile.empty()) {
        writeFileInPlace(settings.markupsFile, slicerMarkups(volumes).dump(2) + "\n");
    }
}
