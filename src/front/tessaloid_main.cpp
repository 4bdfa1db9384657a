/*
 * Reads the command line and runs the program on the resulting settings, all inside one callable
 * given to runProgram.
 */
#include "common/run_program.h"
#include "common/simd_target.h"
#include "front/command_line.h"
#include "front/run.h"
#include "imageio/nifti_reader.h"

int main(int argc, char** argv)
{
    return runProgram(
        [&] {
            useSimdTargetFromEnvironment();
            // Verbosity is known only after the command line is read.
            showImageLibraryMessages(false);
            RunSettings settings = readCommandLine(argc, argv);
            showImageLibraryMessages(settings.verbose != 0);
            return run(settings);
        },
        "\nOut of memory: the volumes do not fit in the memory available.\n\n");
}
