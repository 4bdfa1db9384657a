#include "front/run.h"

#include <cmath>

#include "common/failure.h"
#include "common/run_flags.h"
#include "front/nifti_outputs.h"
#include "front/run_reports.h"
#include "front/transformation_file.h"
#include "front/volume_pair_estimation.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/acpc_transform.h"

namespace {

AlignedVolume alignedVolume(const std::string& name, const VolumeEstimate& estimate)
{
    const float alongX = estimate.pc[0] - estimate.ac[0];
    const float alongY = estimate.pc[1] - estimate.ac[1];
    const float alongZ = estimate.pc[2] - estimate.ac[2];
    return {name, estimate.orientationCode, estimate.acpc,
            std::sqrt(alongX * alongX + alongY * alongY + alongZ * alongZ)};
}

}  // namespace

int run(RunSettings& settings)
{
    // The target's and the subject's estimations run side by side, with every output as if the
    // subject's followed the target's and saw the radii as the target's run left them.
    std::vector<VolumeEstimate> estimates = estimateTargetAndSubject(settings);
    RunTransformations transformations;
    transformations.target = estimates[0].acpc;
    transformations.subject = estimates[1].acpc;

    // Subject centred mm -> AC-PC mm -> target centred mm.
    const Matrix4 acpcToTarget = inv4(transformations.target.data());
    multi(acpcToTarget.data(), 4, 4, transformations.subject.data(), 4, 4, transformations.subjectToTarget.data());
    if (!allFinite(transformations.subjectToTarget.data(), 16)) {
        throw Failure("\nError: the subject-to-target transformation is not finite; no transformation is written.\n\n",
                      exitFailure);
    }

    // The transformation file stays the last file written.
    writeRunReports(settings, estimates);
    if (anyNiftiOutput(settings.nifti)) {
        writeNiftiOutputs(settings.nifti, alignedVolume(settings.target, estimates[0]),
                          alignedVolume(settings.subject, estimates[1]), transformations.subjectToTarget, opt_v);
    }
    const std::string text = transformationFileText(settings.target, settings.subject, transformations);
    writeTransformationFile(settings.output, text, opt_v);
    return exitSuccess;
}
