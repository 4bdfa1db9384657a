#include <cstdio>
#include <new>

#include "common/failure.h"
#include "common/memory_reuse.h"
#include "common/simd_target.h"
#include "front/command_line.h"
#include "front/run.h"
#include "imageio/nifti_reader.h"

int main(int argc, char** argv)
{
    int status = exitSuccess;
    try {
        keepFreedMemoryForReuse();
        useSimdTargetFromEnvironment();
        showImageLibraryMessages(false);
        RunSettings settings = readCommandLine(argc, argv);
        showImageLibraryMessages(settings.verbose != 0);
        status = run(settings);
    } catch (const Failure& failure) {
        std::fputs(failure.what(), stdout);
        status = failure.status();
    } catch (const std::bad_alloc&) {
        std::fputs("\nOut of memory: the volumes do not fit in the memory available.\n\n", stdout);
        status = exitFailure;
    }
    std::fflush(stdout);
    return status;
}
