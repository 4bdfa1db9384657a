#pragma once

#include <cstdint>
#include <string>

#include "landmarks/model_file.h"

// A model file is outside input: every reader checks it before using any value, and refuses a bad one
// with Failure("\nInvalid model file <path>: <what is wrong>.\n\n", exit 1).

// Throws the refusal for the model at path with the reason given.
[[noreturn]] void refuseModel(const std::string& path, const std::string& reason);

// Counts, sizes, voxel size, grids and template shapes of a header.
void validateModelHeader(const std::string& path, const model_file_hdr& header);

// Byte length of the pattern data of a validated header, or -1 when it exceeds what a file can hold.
std::int64_t modelPatternBytes(const model_file_hdr& header);

// A file of fileBytes bytes must hold the header, the pattern data and the tail (more is allowed).
void validateModelLength(const std::string& path, const model_file_hdr& header, std::int64_t fileBytes);

// Every tail value must be finite.
void validateModelTail(const std::string& path, const model_file_tail& tail);
