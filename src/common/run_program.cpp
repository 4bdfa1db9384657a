#include "common/run_program.h"

#include <cstdio>
#include <new>

#include "common/failure.h"
#include "common/memory_reuse.h"

int runProgram(const std::function<int()>& body, const char* outOfMemory)
{
    int status = exitSuccess;
    try {
        keepFreedMemoryForReuse();
        status = body();
    } catch (const Failure& failure) {
        std::fputs(failure.what(), stdout);
        status = failure.status();
    } catch (const std::bad_alloc&) {
        std::fputs(outOfMemory, stdout);
        status = exitFailure;
    }
    std::fflush(stdout);
    return status;
}
