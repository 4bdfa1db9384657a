#include "front/volume_pair_estimation.h"

#include <system_error>
#include <thread>

std::array<VolumeRun, 2> estimateTargetAndSubject(const RunSettings& settings, const LandmarkModel& model)
{
    std::array<VolumeRun, 2> runs;
    const EstimationOptions options{settings.refine};
    const auto estimateSubject = [&] {
        runs[1] = readAndEstimate(settings.subject, settings.subjectOrientation, model, settings.radii, options);
    };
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
    return runs;
}
