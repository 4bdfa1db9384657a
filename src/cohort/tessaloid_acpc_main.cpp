/*
 * Runs the per-volume command inside runProgram, passing on the status that runVolume returns.
 */
#include "cohort/volume_command_line.h"
#include "cohort/volume_run.h"
#include "common/run_program.h"
#include "common/simd_target.h"
#include "imageio/nifti_reader.h"

int main(int argc, char** argv)
{
    return runProgram(
        [&] {
            useSimdTargetFromEnvironment();
            // Library messages stay off until the command line, which may itself read the NIfTI
            // header, has settled verbosity.
            showImageLibraryMessages(false);
            VolumeSettings settings = readVolumeCommandLine(argc, argv);
            showImageLibraryMessages(settings.verbose != 0);
            return runVolume(settings);
        },
        "\nOut of memory: the volume does not fit in the memory available.\n\n", Messages::onStandardError);
}
