/*
 * Estimates the landmarks of both volumes side by side, then evens out their placement when
 * refining. estimateTargetAndSubject fills one slot per volume and joins the worker before
 * anything compares the two; placeBothLandmarksAlike may then replace one slot's estimate with a
 * second one.
 */
#include "front/volume_pair_estimation.h"

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace {

// Both centring results must be present, but one centred landmark is enough: the estimate then
// already differs from one made without the step.
bool centred(const VolumeRun& run)
{
    const VolumeEstimate& estimate = run.estimate;
    return !run.failure && estimate.acCentring && estimate.pcCentring &&
           (estimate.acCentring->outcome == CentringOutcome::centred ||
            estimate.pcCentring->outcome == CentringOutcome::centred);
}

bool tooCoarseToCentre(const VolumeRun& run)
{
    return !run.failure && run.estimate.acCentring &&
           run.estimate.acCentring->outcome == CentringOutcome::voxelsTooCoarse;
}

void placeBothLandmarksAlike(std::array<VolumeRun, 2>& runs, const LandmarkModel& model, const SearchRadii& radii)
{
    for (std::size_t side = 0; side < runs.size(); side++) {
        VolumeRun& run = runs[side];
        if (centred(run) && tooCoarseToCentre(runs[1 - side])) {
            // Saved because the new estimate overwrites it. The volume is not read again, so its
            // reading time is kept, while the other stages add up: 3 s and then 4 s of plane
            // search are reported as 7 s.
            const StageSeconds first = run.estimate.seconds;
            try {
                run.estimate = estimateAcpc(run.volume, model, radii, EstimationOptions{true, false});
            } catch (...) {
                run.failure = std::current_exception();
            }
            StageSeconds& seconds = run.estimate.seconds;
            seconds.reading = first.reading;
            seconds.planeSearch += first.planeSearch;
            seconds.detection += first.detection;
            seconds.writing += first.writing;
        }
    }
}

}  // namespace

std::array<VolumeRun, 2> estimateTargetAndSubject(const RunSettings& settings, const LandmarkModel& model)
{
    std::array<VolumeRun, 2> runs;
    const EstimationOptions options{settings.refine};
    // Writes only runs[1] while the calling thread writes only runs[0], so no lock is needed
    // before the join.
    const auto estimateSubject = [&] {
        runs[1] = readAndEstimate(settings.subject, settings.subjectOrientation, model, settings.radii, options);
    };
    // If starting the thread throws, worker stays unjoinable, and that is what later selects the
    // run on this thread.
    std::thread worker;
    try {
        worker = std::thread(estimateSubject);
    } catch (const std::system_error&) {
        // No second thread to be had: the subject's turn follows the target's on this thread.
    }
    runs[0] = readAndEstimate(settings.target, settings.targetOrientation, model, settings.radii, options);
    if (worker.joinable()) {
        worker.join();
    } else {
        estimateSubject();
    }
    if (settings.refine) {
        placeBothLandmarksAlike(runs, model, settings.radii);
    }
    return runs;
}
