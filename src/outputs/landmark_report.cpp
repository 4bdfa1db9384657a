/*
 * Turns the estimates of a run into one JSON document and writes it to disk. landmarkReport calls
 * volumeJson for each volume, which gathers the landmarks, plane, scores and timings from the
 * smaller helpers, and adds the model values and search radii. Positions and planes start in the
 * estimate's own frames and are carried into the others here; world coordinates appear only when
 * the file's header stated a frame. Keys for optional results are left out rather than set to
 * null.
 */
#include "outputs/landmark_report.h"

#include <cmath>

#include "common/file_in_place.h"
#include "landmarks/estimate_in_double.h"
#include "linalg/grid_frames.h"
#include "linalg/plane_equation.h"

namespace {

using nlohmann::json;

// An inner brace pair that starts with a string becomes a key and its value, so the outer list
// becomes a JSON object; the other helpers rely on the same rule.
json planeJson(const PlaneEquation& plane) { return {{"normal", plane.normal}, {"offset", plane.offset}}; }

// A landmark in every frame of the volume, from its position in levelled mid-sagittal mm.
json landmarkJson(const ReportedVolume& volume, const LandmarkPoint& levelled)
{
    // The conversions form a chain: levelled to centred mm, then centred mm to voxel. AC-PC mm is
    // computed from the centred position but world mm from the voxel position, because
    // voxelToWorld takes voxel indices.
    const VolumeEstimate& estimate = volume.estimate;
    const Point3 centred = landmarkInCentredMm(estimate, levelled);
    const Point3 voxel = voxelOfCentredMm(estimate.geometry, centred);
    json frames = {{"voxel", voxel}, {"centredMm", centred}, {"acpcMm", applyAffine(widen(estimate.acpc), centred)}};
    if (volume.worldFromHeader) {
        frames["worldRasMm"] = applyAffine(volume.voxelToWorld, voxel);
    }
    return frames;
}

json midSagittalPlaneJson(const ReportedVolume& volume)
{
    const VolumeEstimate& estimate = volume.estimate;
    const PlaneEquation centred = midSagittalPlaneInVolume(estimate.tmspFound);
    // planeInFrame is given the map from the wanted frame into the plane's own centred frame, the
    // opposite direction to the one used for points.
    const Affine4 voxelToCentred = voxelToCentredMm(estimate.geometry);
    json frames = {{"voxel", planeJson(planeInFrame(centred, voxelToCentred))}, {"centredMm", planeJson(centred)}};
    if (volume.worldFromHeader) {
        // World mm go to voxels through the inverse, then to centred mm, so voxelToWorld must be
        // invertible whenever worldFromHeader is set.
        const Affine4 worldToCentred = composeAffine(voxelToCentred, inverseAffine(volume.voxelToWorld));
        frames["worldRasMm"] = planeJson(planeInFrame(centred, worldToCentred));
    }
    frames["reflectionCorrelation"] = estimate.planeCorrelation;
    frames["robustReflectionCorrelation"] = estimate.robustPlaneCorrelation;
    return frames;
}

json candidateJson(const LandmarkCandidate& candidate)
{
    const double acScore = candidate.acScore;
    const double pcScore = candidate.pcScore;
    return {{"acScore", acScore},
            {"pcScore", pcScore},
            {"scoreSum", scoreSum(candidate)},
            {"rpScore", static_cast<double>(candidate.rpScore)}};
}

json rowsJson(const Matrix4& matrix)
{
    // The matrix is stored row by row: row 1 takes elements 4 to 7, and the translations at 3, 7
    // and 11 end their rows.
    json rows = json::array();
    for (std::size_t row = 0; row < 4; row++) {
        rows.push_back({matrix[row * 4], matrix[row * 4 + 1], matrix[row * 4 + 2], matrix[row * 4 + 3]});
    }
    return rows;
}

// How a landmark was centred on its bundle's cross-section, or why it was kept.
json centringJson(const BundleCentring& centring)
{
    // The distance moved is reported only for a centred landmark; otherwise the reason takes its
    // place, so a reader should test "centred" first.
    if (centring.outcome == CentringOutcome::centred) {
        return {{"centred", true}, {"movedMm", centring.movedMm}};
    }
    return {{"centred", false}, {"keptBecause", keptBecause(centring)}};
}

json volumeJson(const ReportedVolume& volume)
{
    const VolumeEstimate& estimate = volume.estimate;
    const dim& grid = estimate.geometry;
    // chosen must be 0 or 1, since 1 - chosen picks the other candidate. The report counts from
    // one: chosen = 0 gives "chosenCandidate" 1 and takes "other" from candidates[1].
    const LandmarkCandidate& chosen = estimate.candidates[static_cast<std::size_t>(estimate.chosen)];
    const LandmarkCandidate& other = estimate.candidates[static_cast<std::size_t>(1 - estimate.chosen)];
    const StageSeconds& seconds = estimate.seconds;
    // nlohmann::json sorts object keys, so the order of the entries here does not set their order
    // in the file.
    json report = {
        {"role", volume.role},
        {"file", volume.name},
        {"orientationCode", estimate.orientationCode},
        {"grid", {{"size", {grid.nx, grid.ny, grid.nz}}, {"voxelSizeMm", {grid.dx, grid.dy, grid.dz}}}},
        {"landmarks",
         {{"AC", landmarkJson(volume, estimate.ac)},
          {"PC", landmarkJson(volume, estimate.pc)},
          {"RP", landmarkJson(volume, estimate.rp)}}},
        {"midSagittalPlane", midSagittalPlaneJson(volume)},
        {"acpcDistanceMm", acpcDistanceMm(estimate)},
        {"detection",
         {{"chosenCandidate", estimate.chosen + 1},
          {"chosen", candidateJson(chosen)},
          {"other", candidateJson(other)}}},
        {"confidence",
         {{"value", estimate.confidence.value},
          {"needsReview", estimate.confidence.needsReview},
          {"reasons", estimate.confidence.reasons}}},
        {"acpcTransformation", rowsJson(estimate.acpc)},
        {"stageSeconds",
         {{"reading", seconds.reading},
          {"planeSearch", seconds.planeSearch},
          {"detection", seconds.detection},
          {"writing", seconds.writing}}},
    };
    // Present only when true; a missing key means false.
    if (estimate.headerFacesBackwards) {
        report["headerFacesBackwards"] = true;
    }
    // Both centrings must be set before they are dereferenced, so the report holds the AC and PC
    // entries together or neither.
    if (estimate.acCentring && estimate.pcCentring) {
        report["bundleCentres"] = {{"AC", centringJson(*estimate.acCentring)},
                                   {"PC", centringJson(*estimate.pcCentring)}};
    }
    return report;
}

json modelJson(const ReportedModel& model)
{
    // Fields are copied one by one under their own names, so a new header or tail field reaches
    // the report only if it is added here.
    const model_file_hdr& h = model.header;
    const model_file_tail& t = model.tail;
    return {
        {"file", model.path},
        {"header",
         {{"nxHR", h.nxHR},
          {"nzHR", h.nzHR},
          {"dxHR", h.dxHR},
          {"nxLR", h.nxLR},
          {"ntrain", h.ntrain},
          {"RPradius", h.RPradius},
          {"RPheight", h.RPheight},
          {"RPsize", h.RPsize},
          {"ACradius", h.ACradius},
          {"ACheight", h.ACheight},
          {"ACsize", h.ACsize},
          {"PCradius", h.PCradius},
          {"PCheight", h.PCheight},
          {"PCsize", h.PCsize},
          {"nrot", h.nrot}}},
        {"tail",
         {{"PCoffset", t.PCoffset}, {"ACalong", t.ACalong}, {"ACacross", t.ACacross}, {"RPcenter", t.RPcenter}}},
    };
}

}  // namespace

nlohmann::json landmarkReport(const ReportedModel& model, const std::array<double, 3>& radii,
                              const std::vector<ReportedVolume>& volumes)
{
    // Starting from an explicit array makes a run without volumes give [] instead of null.
    json volumeList = json::array();
    for (const ReportedVolume& volume : volumes) {
        volumeList.push_back(volumeJson(volume));
    }
    // The radii are positional, in the order RP, AC, PC; swapping them would mislabel the values
    // without any error.
    return {
        {"format", "tessaloid landmarks"}, {"formatVersion", 1},
        {"model", modelJson(model)},       {"searchRadiiMm", {{"RP", radii[0]}, {"AC", radii[1]}, {"PC", radii[2]}}},
        {"volumes", volumeList},
    };
}

void writeLandmarkReport(const std::string& path, const nlohmann::json& report)
{
    // The whole text is built before the file is touched, so a dump that throws leaves an existing
    // report as it was.
    writeFileInPlace(path, report.dump(2) + "\n");
}
