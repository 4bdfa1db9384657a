/*
 * Sends a thread's printed text straight to standard output or, while its thread-local pointer is
 * set, into a queue of closures that can be replayed later, on another thread if need be.
 */
#include "common/deferred_output.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {

// The deferral of the calling thread; none on a thread that prints and writes at once.
thread_local OutputDeferral* threadDeferral = nullptr;

}  // namespace

void OutputDeferral::replay()
{
    // Moved out first, so that a throwing step leaves the queue empty and a step queued during the
    // replay waits for the next one.
    std::vector<std::function<void()>> steps = std::move(steps_);
    steps_.clear();
    for (const std::function<void()>& step : steps) {
        step();
    }
}

DeferredOutputScope::DeferredOutputScope(OutputDeferral& deferral) : previous_(threadDeferral)
{
    threadDeferral = &deferral;
}

DeferredOutputScope::~DeferredOutputScope() { threadDeferral = previous_; }

void printOut(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    if (threadDeferral == nullptr) {
        std::vprintf(format, arguments);
        va_end(arguments);
        return;
    }
    // Formatting uses up a va_list, so the length is measured on a copy and the original is kept
    // for the second pass.
    std::va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);
    threadDeferral->add([text = std::move(text)] { std::fputs(text.c_str(), stdout); });
}

bool outputDeferred() { return threadDeferral != nullptr; }

void deferOutput(std::function<void()> step) { threadDeferral->add(std::move(step)); }
