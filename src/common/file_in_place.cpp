#include "common/file_in_place.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/failure.h"

WriteOutcome writeWholeFile(const std::string& path, const void* bytes, std::size_t size)
{
    WriteOutcome outcome;
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        outcome.error = errno;
        return outcome;
    }
    outcome.created = true;
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = size;
    while (left > 0) {
        const ssize_t written = write(descriptor, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            outcome.error = errno;
            break;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    // Some file systems (network ones) only report a full disk when the file is closed.
    if (close(descriptor) != 0 && outcome.error == 0) {
        outcome.error = errno;
    }
    outcome.complete = outcome.error == 0;
    return outcome;
}

WriteOutcome writeBytesInPlace(const std::string& path, const void* bytes, std::size_t size, bool announce)
{
    // Same folder as the file, so that the rename never crosses file systems.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    WriteOutcome outcome = writeWholeFile(temporary, bytes, size);
    // Announced as soon as the file exists, so the line comes before any message of a failed write.
    if (announce && outcome.created) {
        std::printf("\nWriting %s ...\n", path.c_str());
    }
    // A name that cannot be taken (a folder holds it) is a file that cannot be opened: no reason told.
    if (outcome.complete && std::rename(temporary.c_str(), path.c_str()) != 0) {
        outcome = WriteOutcome{false, false, errno};
    }
    if (!outcome.complete) {
        std::remove(temporary.c_str());
    }
    return outcome;
}

std::string writeFailureReason(const WriteOutcome& outcome)
{
    if (!outcome.created || outcome.error == 0) {
        return "";
    }
    return std::string(": ") + std::strerror(outcome.error);
}

void writeFileInPlace(const std::string& path, const std::string& bytes, bool announce)
{
    const WriteOutcome outcome = writeBytesInPlace(path, bytes.data(), bytes.size(), announce);
    if (!outcome.complete) {
        throw Failure("\nError: could not write to " + path + writeFailureReason(outcome) + ", aborting ...\n",
                      exitFailure);
    }
}
