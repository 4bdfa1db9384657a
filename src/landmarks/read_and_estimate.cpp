/*
 * Reads a volume, then estimates on it, and catches whatever either step throws into the returned
 * run.
 */
#include "landmarks/read_and_estimate.h"

#include "landmarks/stage_seconds.h"

VolumeRun readAndEstimate(const std::string& name, const std::string& orientationCode, const LandmarkModel& model,
                          const SearchRadii& radii, const EstimationOptions& options)
{
    VolumeRun run;
    try {
        StageClock clock;
        run.volume = readInputVolume(name, orientationCode);
        const double reading = clock.lap();
        run.estimate = estimateAcpc(run.volume, model, radii, options);
        // Set after the assignment above, which replaces the whole estimate and would overwrite
        // it.
        run.estimate.seconds.reading = reading;
    } catch (...) {
        run.failure = std::current_exception();
    }
    return run;
}
