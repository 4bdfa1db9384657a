/*
 * Measures a landmark model against annotated volumes and prints the errors. checkModel reads the
 * model once, estimates AC and PC on each listed volume, and compares them with the annotations
 * after both are brought into centred mm. checkModelOnList pairs those results with the list by
 * index, so the checks must keep the order of the entries.
 */
#include "train/model_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "landmarks/estimate_in_double.h"
#include "linalg/grid_frames.h"
#include "train/landmark_frame.h"

namespace {

double distance(const Point3& a, const Point3& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Takes the angle from the dot product divided by both lengths, so each pair must be two distinct
// points.
double angleBetween(const Point3& fromA, const Point3& toA, const Point3& fromB, const Point3& toB)
{
    double cosine = 0.0;
    for (int axis = 0; axis < 3; axis++) {
        cosine += (toA[axis] - fromA[axis]) * (toB[axis] - fromB[axis]);
    }
    cosine /= distance(fromA, toA) * distance(fromB, toB);
    // Rounding can push the cosine of nearly parallel directions just past 1, where acos would
    // return NaN.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

// Takes its own copy to sort, leaving the caller's order intact, and needs at least one value. An
// even count averages the middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

std::vector<LandmarkCheck> checkModel(const std::vector<TrainingEntry>& entries, const std::string& modelPath,
                                      const EstimationOptions& options)
{
    std::vector<LandmarkCheck> checks;
    const LandmarkModel model = readLandmarkModel(modelPath);
    for (const TrainingEntry& entry : entries) {
        const VolumeEstimate estimate =
            estimateAcpc(readInputVolume(entry.volumePath, entry.orientationCode), model, defaultSearchRadii, options);
        // Annotations are voxel positions, so they are converted with the geometry of the same
        // estimate that supplies the found points.
        const Point3 ac = centredMmOfVoxel(estimate.geometry, entry.ac);
        const Point3 pc = centredMmOfVoxel(estimate.geometry, entry.pc);
        const Point3 foundAc = landmarkInCentredMm(estimate, estimate.ac);
        const Point3 foundPc = landmarkInCentredMm(estimate, estimate.pc);
        checks.push_back({distance(foundAc, ac), distance(foundPc, pc), angleBetween(foundAc, foundPc, ac, pc)});
    }
    return checks;
}

void checkModelOnList(const std::string& listPath, const std::string& modelPath, const EstimationOptions& options)
{
    const std::vector<TrainingEntry> entries = readTrainingList(listPath);
    // All volumes are estimated before the first line is printed.
    const std::vector<LandmarkCheck> checks = checkModel(entries, modelPath, options);
    std::vector<double> ac, pc, angle;
    for (std::size_t v = 0; v < checks.size(); v++) {
        std::printf("%s: AC %.2f mm, PC %.2f mm, AC-PC direction %.2f deg\n", entries[v].volumePath.c_str(),
                    checks[v].acError, checks[v].pcError, checks[v].acpcAngle);
        ac.push_back(checks[v].acError);
        pc.push_back(checks[v].pcError);
        angle.push_back(checks[v].acpcAngle);
    }
    // Each column is summarised on its own, so the largest AC, PC and angle errors may come from
    // different volumes.
    std::printf("median: AC %.2f mm, PC %.2f mm, AC-PC direction %.2f deg\n", median(ac), median(pc), median(angle));
    std::printf("max: AC %.2f mm, PC %.2f mm, AC-PC direction %.2f deg\n", *std::max_element(ac.begin(), ac.end()),
                *std::max_element(pc.begin(), pc.end()), *std::max_element(angle.begin(), angle.end()));
}
