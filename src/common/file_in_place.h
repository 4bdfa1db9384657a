#pragma once

#include <cstddef>
#include <string>

// Writes size bytes under a temporary name in the file's own folder and renames them into place once
// complete, so a reader never sees a partial file and a failed write leaves any earlier file untouched.
// With announce set, prints "\nWriting <path> ...\n" once the temporary file could be created; otherwise
// prints nothing. Returns false, with the temporary removed, when the file could not be written.
bool writeBytesInPlace(const std::string& path, const void* bytes, std::size_t size, bool announce = false);

// The same for an output of the tool. Failure: "\nError: could not write to <path>, aborting ...\n", exit 1.
void writeFileInPlace(const std::string& path, const std::string& bytes, bool announce = false);
