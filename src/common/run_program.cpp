#include "common/run_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>

#include "common/failure.h"
#include "common/memory_reuse.h"

namespace {

struct StreamClose {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamClose>;

// The original standard output, kept for the help, once standard output itself has been pointed at
// standard error. Unbuffered, so that what the code prints with printf and with stderr keeps its order.
Stream helpStreamAfterMovingOutputToErrors()
{
    std::fflush(stdout);
    // A descriptor above standard error's, so that a closed standard error is not taken for the copy.
    const int copy = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    Stream help(copy >= 0 ? fdopen(copy, "w") : nullptr);
    if (copy >= 0 && !help) {
        close(copy);
    }
    if (dup2(STDERR_FILENO, STDOUT_FILENO) >= 0) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    return help;
}

}  // namespace

int runProgram(const std::function<int()>& body, const char* outOfMemory, Messages messages)
{
    Stream help;
    if (messages == Messages::onStandardError) {
        help = helpStreamAfterMovingOutputToErrors();
    }
    std::FILE* const helpStream = help ? help.get() : stdout;
    int status = exitSuccess;
    try {
        keepFreedMemoryForReuse();
        status = body();
    } catch (const Failure& failure) {
        std::fputs(failure.what(), failure.status() == exitSuccess ? helpStream : stdout);
        status = failure.status();
    } catch (const std::bad_alloc&) {
        std::fputs(outOfMemory, stdout);
        status = exitFailure;
    }
    std::fflush(stdout);
    std::fflush(helpStream);
    return status;
}
