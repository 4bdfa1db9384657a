/*
 * Decompresses gzip data held in memory or read from a file. zlib inflates only a prefix, while
 * libdeflate takes a whole buffer in one pass. The whole-content path compares the trailer's
 * length with the caller's before it allocates the output, and reports each of its failures as an
 * empty optional, so a caller cannot tell them apart.
 */
#include "imageio/gzip_whole_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>

#include <libdeflate.h>
#include <zlib.h>

namespace {

struct DecompressorRelease {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// A file's bytes, read in one pass; nothing when it cannot be read.
std::optional<std::vector<char>> wholeFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return std::nullopt;
    }
    // The stream was opened at its end, so the position is the file's size; tellg gives -1 when it
    // fails.
    const std::streamoff size = in.tellg();
    if (size < 0) {
        return std::nullopt;
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::uint32_t gzipTrailerLength(const char* lastFourBytes)
{
    // Through unsigned char first: where char is signed, a byte of 0x80 or more would otherwise
    // set all the higher bits too. Bytes 0x10, 0x01, 0, 0 give 16 + 256 = 272.
    const auto byte = [&](int at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(lastFourBytes[at])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

std::vector<char> gunzipFirstBytes(const std::vector<char>& compressed, std::size_t count)
{
    std::vector<char> content(count);
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {  // 16: a gzip wrapper, not a zlib one
        return {};
    }
    // A gzip file's counts fit zlib's 32 bits for any header this is asked for.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(compressed.size(), UINT32_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(content.data());
    stream.avail_out = static_cast<uInt>(count);
    // Z_OK means more may follow. The end of the member, damaged data or exhausted input ends the
    // loop, and what was inflated until then is kept.
    while (stream.avail_out > 0 && inflate(&stream, Z_NO_FLUSH) == Z_OK) {
    }
    // avail_out is the part left unfilled: 348 asked with 48 left keeps 300.
    content.resize(count - stream.avail_out);
    inflateEnd(&stream);
    return content;
}

std::optional<std::vector<char>> gunzipWhole(const std::vector<char>& compressed, std::size_t expected)
{
    // The size is tested first, so that the subtraction of 4 cannot wrap round on a tiny buffer.
    if (compressed.size() < 18 ||
        gzipTrailerLength(compressed.data() + compressed.size() - 4) != static_cast<std::uint32_t>(expected)) {
        return std::nullopt;  // shorter than a gzip header and trailer, or another length
    }
    const std::unique_ptr<libdeflate_decompressor, DecompressorRelease> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) {
        return std::nullopt;
    }
    std::vector<char> content(expected);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const libdeflate_result result = libdeflate_gzip_decompress_ex(decompressor.get(), compressed.data(),
                                                                   compressed.size(), content.data(), content.size(),
                                                                   &consumed, &produced);
    // libdeflate stops after the first member, so consumed falls short when anything follows it.
    if (result != LIBDEFLATE_SUCCESS || consumed != compressed.size() || produced != expected) {
        return std::nullopt;
    }
    return content;
}

std::optional<std::vector<char>> gunzipWholeFile(const std::string& path, std::size_t expected)
{
    const std::optional<std::vector<char>> compressed = wholeFileBytes(path);
    return compressed ? gunzipWhole(*compressed, expected) : std::nullopt;
}
