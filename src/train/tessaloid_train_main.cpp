/*
 * Runs the job inside runProgram: the SIMD target is set first, then the settings decide between
 * checking a model on a list and training one; a refusal leaves the lambda as a Failure before
 * exitSuccess is returned.
 */
#include "common/failure.h"
#include "common/run_program.h"
#include "common/simd_target.h"
#include "train/model_check.h"
#include "train/train_model.h"
#include "train/training_command_line.h"

int main(int argc, char** argv)
{
    return runProgram(
        [&] {
            useSimdTargetFromEnvironment();
            const TrainingSettings settings = readTrainingCommandLine(argc, argv);
            if (settings.checkOnly) {
                checkModelOnList(settings.listPath, settings.modelPath, {settings.refineCheck});
            } else {
                trainModel(settings);
            }
            return exitSuccess;
        },
        "\nOut of memory: the training volumes do not fit in the memory available.\n\n");
}
