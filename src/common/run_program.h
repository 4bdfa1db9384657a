#pragma once

#include <functional>

// The shape of every program's main. The allocator is set to keep freed memory for reuse, then `body`
// runs and gives the exit status. A Failure it throws prints its text on standard output and gives its
// status; running out of memory prints `outOfMemory` and gives status 1. Standard output is flushed
// before the status is returned.
int runProgram(const std::function<int()>& body, const char* outOfMemory);
