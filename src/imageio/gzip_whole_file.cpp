#include "imageio/gzip_whole_file.h"

#include <cstdint>
#include <fstream>
#include <memory>

#include <libdeflate.h>

namespace {

struct DecompressorRelease {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// The gzip trailer's last four bytes: the content's length modulo 2^32, little-endian.
std::uint32_t trailerLength(const std::vector<char>& file)
{
    const auto byte = [&](std::size_t back) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(file[file.size() - back]));
    };
    return byte(4) | byte(3) << 8 | byte(2) << 16 | byte(1) << 24;
}

}  // namespace

std::optional<std::vector<char>> gunzipWholeFile(const std::string& path, std::size_t expected)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    if (size < 18) {  // shorter than a gzip header and trailer
        return std::nullopt;
    }
    std::vector<char> file(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(file.data(), size) || trailerLength(file) != static_cast<std::uint32_t>(expected)) {
        return std::nullopt;
    }
    const std::unique_ptr<libdeflate_decompressor, DecompressorRelease> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) {
        return std::nullopt;
    }
    std::vector<char> content(expected);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const libdeflate_result result = libdeflate_gzip_decompress_ex(decompressor.get(), file.data(), file.size(),
                                                                   content.data(), content.size(), &consumed, &produced);
    if (result != LIBDEFLATE_SUCCESS || consumed != file.size() || produced != expected) {
        return std::nullopt;
    }
    return content;
}
