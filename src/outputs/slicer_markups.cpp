/*
 * Builds the markups JSON with one point list per volume, in the order given. Each landmark goes
 * from the estimate's own coordinates to centred mm, then to a voxel position and last through the
 * volume's voxelToWorld to world mm. The result is only returned; writing it is left to the
 * caller.
 */
#include "outputs/slicer_markups.h"

#include "landmarks/estimate_in_double.h"
#include "linalg/grid_frames.h"

namespace {

using nlohmann::json;

json controlPoint(const std::string& id, const std::string& label, const std::string& volumeName, const Point3& ras)
{
    return {{"id", id},
            {"label", label},
            {"description", volumeName},
            {"associatedNodeID", ""},
            {"position", ras},
            {"selected", true},
            {"locked", true},
            {"visibility", true},
            {"positionStatus", "defined"}};
}

}  // namespace

nlohmann::json slicerMarkups(const std::vector<ReportedVolume>& volumes)
{
    // Started as an array so that no volumes give an empty list rather than null, and so that each
    // braced object below is appended as one element.
    json lists = json::array();
    for (const ReportedVolume& volume : volumes) {
        const VolumeEstimate& estimate = volume.estimate;
        json points = json::array();
        // The order here fixes the ids: AC is "1", PC "2" and RP "3" in every list.
        const std::pair<const char*, const LandmarkPoint*> landmarks[] = {
            {"AC", &estimate.ac}, {"PC", &estimate.pc}, {"RP", &estimate.rp}};
        for (std::size_t n = 0; n < 3; n++) {
            const LandmarkPoint& levelled = *landmarks[n].second;
            const Point3 centred = landmarkInCentredMm(estimate, levelled);
            // voxelToWorld takes voxel coordinates, not mm, so the centred point must pass through
            // the volume's geometry first.
            const Point3 ras = applyAffine(volume.voxelToWorld, voxelOfCentredMm(estimate.geometry, centred));
            points.push_back(controlPoint(std::to_string(n + 1), landmarks[n].first, volume.name, ras));
        }
        lists.push_back({{"type", "Fiducial"},
                         {"coordinateSystem", "RAS"},
                         {"coordinateUnits", "mm"},
                         {"locked", true},
                         {"labelFormat", volume.role + "-%d"},
                         {"controlPoints", points}});
    }
    return {{"@schema",
             "https://raw.githubusercontent.com/slicer/slicer/master/Modules/Loadable/Markups/Resources/Schema/"
             "markups-schema-v1.0.3.json#"},
            {"markups", lists}};
}
