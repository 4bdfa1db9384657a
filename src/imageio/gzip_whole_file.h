#pragma once

#include <optional>
#include <string>
#include <vector>

// The whole content of a gzip file of one member, decompressed in one pass by libdeflate, when its
// trailer's length (the content's length modulo 2^32) is `expected` bytes. Nothing when the file cannot
// be read, holds another length, more than one member or damaged data: the caller then reads it as a
// stream, which tells what is wrong with it.
std::optional<std::vector<char>> gunzipWholeFile(const std::string& path, std::size_t expected);
