#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The content's length modulo 2^32 that a gzip file's trailer (its last four bytes) states.
std::uint32_t gzipTrailerLength(const char* lastFourBytes);

// The first `count` bytes of the content of a gzip file held in memory (fewer when the content is
// shorter or damaged before them), decompressed without going further.
std::vector<char> gunzipFirstBytes(const std::vector<char>& compressed, std::size_t count);

// The whole content of a gzip file of one member held in memory, decompressed in one pass by
// libdeflate, when its trailer's length (the content's length modulo 2^32) is `expected` bytes.
// Nothing when it holds another length, more than one member or damaged data: the caller then reads
// it as a stream, which tells what is wrong with it.
std::optional<std::vector<char>> gunzipWhole(const std::vector<char>& compressed, std::size_t expected);

// The same for a file: nothing also when it cannot be read.
std::optional<std::vector<char>> gunzipWholeFile(const std::string& path, std::size_t expected);
