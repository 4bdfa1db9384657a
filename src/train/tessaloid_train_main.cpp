#include <cstdio>
#include <new>

#include "common/failure.h"
#include "common/simd_target.h"
#include "train/model_check.h"
#include "train/train_model.h"
#include "train/training_command_line.h"

int main(int argc, char** argv)
{
    int status = exitSuccess;
    try {
        useSimdTargetFromEnvironment();
        const TrainingSettings settings = readTrainingCommandLine(argc, argv);
        if (settings.checkOnly) {
            checkModelOnList(settings.listPath, settings.modelPath, {settings.refineCheck});
        } else {
            trainModel(settings);
        }
    } catch (const Failure& failure) {
        std::fputs(failure.what(), stdout);
        status = failure.status();
    } catch (const std::bad_alloc&) {
        std::fputs("\nOut of memory: the training volumes do not fit in the memory available.\n\n", stdout);
        status = exitFailure;
    }
    std::fflush(stdout);
    return status;
}
