#include "front/volume_pair_estimation.h"

#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "common/deferred_output.h"

std::vector<VolumeEstimate> estimateTargetAndSubject(RunSettings& settings)
{
    // Validation only replaces radii out of range by defaults that are in range, so the subject's
    // run, given a copy of the radii as they were, sees what the target's run would have left it.
    std::array<double, 3> subjectRadii = settings.radii;
    OutputDeferral subjectOutput;
    std::optional<VolumeEstimate> subject;
    std::exception_ptr subjectFailure;
    const auto estimateSubject = [&] {
        DeferredOutputScope deferring(subjectOutput);
        try {
            subject = estimateAcpc(subjectRadii, settings.model, settings.subject, settings.subjectOrientation);
        } catch (...) {
            subjectFailure = std::current_exception();
        }
    };

    std::vector<VolumeEstimate> estimates;
    std::thread worker;
    try {
        worker = std::thread(estimateSubject);
    } catch (const std::system_error&) {
        // No second thread to be had: the subject's run follows the target's on this thread.
        estimates.push_back(estimateAcpc(settings.radii, settings.model, settings.target, settings.targetOrientation));
        estimates.push_back(
            estimateAcpc(settings.radii, settings.model, settings.subject, settings.subjectOrientation));
        return estimates;
    }

    try {
        estimates.push_back(estimateAcpc(settings.radii, settings.model, settings.target, settings.targetOrientation));
    } catch (...) {
        // The target's failure ends the run as if the subject's had never begun: its output is dropped.
        worker.join();
        throw;
    }
    worker.join();
    // The subject's lines and files, in their order, after all of the target's; a file that cannot
    // be written ends the run there, before the subject's own failure, as it would have in turn.
    subjectOutput.replay();
    if (subjectFailure) {
        std::rethrow_exception(subjectFailure);
    }
    estimates.push_back(std::move(*subject));
    return estimates;
}
