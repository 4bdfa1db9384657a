#pragma once

#include <functional>

// Where a program's messages go: its refusals, warnings, failures and -v progress.
enum class Messages {
    // The pair tool's specified output: everything on standard output.
    onStandardOutput,
    // The convention of command-line tools, for the commands that write their results to files:
    // standard output carries the help alone, everything else goes to standard error.
    onStandardError,
};

// The shape of every program's main. The allocator is set to keep freed memory for reuse, then `body`
// runs and gives the exit status. A Failure it throws prints its text and gives its status; running out
// of memory prints `outOfMemory` and gives status 1. With Messages::onStandardError, standard output is
// pointed at standard error before `body` runs (so that the progress printed by the code below goes
// there too) and only a Failure of status 0, the help, is printed on the original standard output.
// Both streams are flushed before the status is returned.
int runProgram(const std::function<int()>& body, const char* outOfMemory,
               Messages messages = Messages::onStandardOutput);
