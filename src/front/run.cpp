#include "front/run.h"

#include "common/failure.h"
#include "common/run_flags.h"
#include "front/transformation_file.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/acpc_transform.h"

int run(RunSettings& settings)
{
    // The target first; the subject's run sees the radii as the target's run left them.
    RunTransformations transformations;
    transformations.target =
        findacpctransform(settings.radii, settings.model, settings.target, settings.targetOrientation);
    transformations.subject =
        findacpctransform(settings.radii, settings.model, settings.subject, settings.subjectOrientation);

    // Subject centred mm -> AC-PC mm -> target centred mm.
    const Matrix4 acpcToTarget = inv4(transformations.target.data());
    multi(acpcToTarget.data(), 4, 4, transformations.subject.data(), 4, 4, transformations.subjectToTarget.data());
    if (!allFinite(transformations.subjectToTarget.data(), 16)) {
        throw Failure("\nError: the subject-to-target transformation is not finite; no transformation is written.\n\n",
                      exitFailure);
    }

    const std::string text = transformationFileText(settings.target, settings.subject, transformations);
    writeTransformationFile(settings.output, text, opt_v);
    return exitSuccess;
}
