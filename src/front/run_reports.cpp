#include "front/run_reports.h"

#include <algorithm>
#include <cctype>

#include "common/file_in_place.h"
#include "front/landmark_report.h"
#include "front/png_file.h"
#include "front/qc_picture.h"
#include "front/slicer_markups.h"
#include "imageio/nifti_world_frame.h"
#include "landmarks/model_file.h"

namespace {

std::vector<ReportedVolume> reportedVolumes(const RunSettings& settings, const std::vector<VolumeEstimate>& estimates)
{
    const std::string roles[] = {"target", "subject"};
    const std::string names[] = {settings.target, settings.subject};
    std::vector<ReportedVolume> volumes;
    for (std::size_t v = 0; v < estimates.size(); v++) {
        // Only a world frame that the file itself states goes into the report.
        const VolumeWorldFrame world = volumeWorldFrame(names[v], estimates[v].orientationCode, estimates[v].geometry);
        std::optional<Affine4> voxelToWorld;
        if (world.fromHeader) {
            voxelToWorld = widen(world.voxelToWorld);
        }
        volumes.push_back({roles[v], names[v], estimates[v], voxelToWorld});
    }
    return volumes;
}

void writeQcPicture(const std::string& path, const std::vector<ReportedVolume>& volumes)
{
    std::vector<QcRow> rows;
    for (const ReportedVolume& volume : volumes) {
        std::string role = volume.role;
        std::transform(role.begin(), role.end(), role.begin(), [](unsigned char c) { return std::toupper(c); });
        rows.push_back({role, volume.name, &volume.estimate.views, acpcDistanceMm(volume.estimate)});
    }
    writePngFile(path, qcPicture(rows));
}

}  // namespace

void writeRunReports(const RunSettings& settings, const std::vector<VolumeEstimate>& estimates)
{
    if (settings.qcPicture.empty() && settings.landmarksFile.empty() && settings.markupsFile.empty()) {
        return;
    }
    const std::vector<ReportedVolume> volumes = reportedVolumes(settings, estimates);
    if (!settings.qcPicture.empty()) {
        writeQcPicture(settings.qcPicture, volumes);
    }
    if (!settings.landmarksFile.empty()) {
        ReportedModel model{settings.model, {}, {}};
        readModelHeaderAndTail(settings.model, model.header, model.tail);
        writeLandmarkReport(settings.landmarksFile, landmarkReport(model, settings.radii, volumes));
    }
    if (!settings.markupsFile.empty()) {
        writeFileInPlace(settings.markupsFile, slicerMarkups(volumes).dump(2) + "\n");
    }
}
