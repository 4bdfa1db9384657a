#pragma once

#include <stdexcept>
#include <string>

// The one error type of the system. Deep code that meets a fatal condition throws it with the exact
// text the tool must print (newlines included) and the exit status; main prints the text on standard
// output and returns the status. Nothing below main calls exit.
class Failure : public std::runtime_error {
public:
    Failure(const std::string& message, int status) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Exit statuses of the tool.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;      // a run that could not complete
inline constexpr int exitUsage = 2;        // a command line the tool cannot accept
inline constexpr int exitNeedsReview = 3;  // with -strict: complete, but a result needs review
