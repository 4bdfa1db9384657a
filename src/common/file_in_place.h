#pragma once

#include <cstddef>
#include <string>

// What became of a write. A write that fails says why: the system's error number of the step that
// failed (creating, writing, closing or renaming the file), so that a full disk reads as "No space left
// on device" and not as a missing folder.
struct WriteOutcome {
    bool complete = false;
    bool created = false;  // the bytes were being written when the write failed (not at creation or rename)
    int error = 0;         // errno of the failed step, 0 when complete
};

// Writes all size bytes to path, creating or truncating it; the outcome of the file descriptor's
// writes and of its close (where some file systems report a full disk).
WriteOutcome writeWholeFile(const std::string& path, const void* bytes, std::size_t size);

// Writes size bytes under a temporary name in the file's own folder and renames them into place once
// complete, so a reader never sees a partial file and a failed write leaves any earlier file untouched.
// With announce set, prints "\nWriting <path> ...\n" once the temporary file could be created; otherwise
// prints nothing. On failure the temporary is removed.
WriteOutcome writeBytesInPlace(const std::string& path, const void* bytes, std::size_t size, bool announce = false);

// The reason to add after a file name in a failure message: ": <system text>" for a write that failed
// while its bytes were written (a full disk, an input/output error), empty when the file could not be
// created or could not take its name (a folder of that name), whose message stays the plain one.
std::string writeFailureReason(const WriteOutcome& outcome);

// The same as writeBytesInPlace for an output of the tool. Failure: "\nError: could not write to
// <path>, aborting ...\n" when the file cannot be created or renamed, "\nError: could not write to <path>:
// <reason>, aborting ...\n" when its bytes cannot be written; exit 1.
void writeFileInPlace(const std::string& path, const std::string& bytes, bool announce = false);
