#pragma once

#include <functional>
#include <string>
#include <vector>

// The subject's estimation runs in a second thread beside the target's, yet everything it prints on
// standard output and every file it writes must come out as if it had run after the target's, as the
// run has always done it. A thread inside a DeferredOutputScope therefore queues that output, in its
// order, and the thread that owns the queue replays it once the target's turn is over.
class OutputDeferral {
public:
    // Runs every queued step in order on the calling thread, then empties the queue. A step that
    // throws (a file that cannot be written) ends the replay there, as it would have ended the run.
    void replay();

    void add(std::function<void()> step) { steps_.push_back(std::move(step)); }

private:
    std::vector<std::function<void()>> steps_;
};

// While one lives, the calling thread's printOut text and deferOutput steps go to the deferral.
class DeferredOutputScope {
public:
    explicit DeferredOutputScope(OutputDeferral& deferral);
    ~DeferredOutputScope();
    DeferredOutputScope(const DeferredOutputScope&) = delete;
    DeferredOutputScope& operator=(const DeferredOutputScope&) = delete;

private:
    OutputDeferral* previous_;
};

// printf to standard output, or the same text queued when the calling thread defers its output.
void printOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether the calling thread defers its output.
bool outputDeferred();

// Queues a step that writes files (and may print) on the calling thread's deferral, which must exist
// (outputDeferred()); the step must own copies of everything it reads.
void deferOutput(std::function<void()> step);
