#pragma once

#include <string>

// Writes the bytes under a temporary name in the file's own folder and renames them into place once
// complete, so a reader never sees a partial file and a failed write leaves any earlier file untouched.
// With announce set, prints "\nWriting <path> ...\n" once the temporary file could be created; otherwise
// prints nothing. Failure: "\nError: could not write to <path>, aborting ...\n", exit 1.
void writeFileInPlace(const std::string& path, const std::string& bytes, bool announce = false);
