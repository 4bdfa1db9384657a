#include "imageio/gzip_integrity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include <zlib.h>

namespace {

// zlib's words for a trailer that does not match, in the reader's.
std::string inflateErrorText(const char* message)
{
    const std::string text = message != nullptr ? message : "invalid deflate data";
    if (text == "incorrect data check") {
        return "a CRC that does not match its content";
    }
    if (text == "incorrect length check") {
        return "a length trailer that does not match its content";
    }
    return "invalid deflate data (" + text + ")";
}

struct InflateStream {
    z_stream stream{};
    bool open = false;
    InflateStream() { open = inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK; }  // 16: a gzip wrapper
    ~InflateStream()
    {
        if (open) {
            inflateEnd(&stream);
        }
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

bool beginsGzipMember(const unsigned char* bytes, std::size_t held)
{
    return held >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

}  // namespace

std::optional<std::string> gzipDamage(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string("the file cannot be opened (") + std::strerror(errno) + ")";
    }
    InflateStream inflater;
    if (!inflater.open) {
        return std::string("the decompressor could not be started");
    }
    z_stream& stream = inflater.stream;
    unsigned char magic[2] = {};
    if (!in.read(reinterpret_cast<char*>(magic), 2) || !beginsGzipMember(magic, 2)) {
        return std::nullopt;  // not compressed at all, though named so: zlib's reader takes it as it is
    }
    in.seekg(0);
    std::vector<unsigned char> input(std::size_t{1} << 20);
    std::vector<unsigned char> output(std::size_t{1} << 20);
    enum class At { member, endOfMember, trailingBytes } at = At::member;
    std::uintmax_t trailing = 0;
    for (;;) {
        if (stream.avail_in < 2) {
            // Refilled with at least two bytes where the file has them, so that a new member's magic
            // is never split between two reads.
            if (stream.avail_in == 1) {
                input[0] = *stream.next_in;
            }
            in.read(reinterpret_cast<char*>(input.data() + stream.avail_in),
                    static_cast<std::streamsize>(input.size() - stream.avail_in));
            if (in.bad()) {
                return std::string("the file could not be read to its end");
            }
            stream.next_in = input.data();
            stream.avail_in += static_cast<uInt>(in.gcount());
            if (stream.avail_in == 0) {
                break;
            }
        }
        if (at == At::endOfMember) {
            if (!beginsGzipMember(stream.next_in, stream.avail_in)) {
                at = At::trailingBytes;
            } else {
                inflateReset(&stream);
                at = At::member;
            }
        }
        if (at == At::trailingBytes) {
            // Zero bytes after the last member are padding, which gzip itself passes over in silence; from the
            // first other byte on, every byte is counted.
            const unsigned char* begin = stream.next_in;
            const unsigned char* end = begin + stream.avail_in;
            const unsigned char* from =
                trailing > 0 ? begin : std::find_if(begin, end, [](unsigned char b) { return b != 0; });
            trailing += static_cast<std::uintmax_t>(end - from);
            stream.avail_in = 0;
            continue;
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            at = At::endOfMember;
        } else if (status == Z_BUF_ERROR && in.eof()) {
            break;  // the member wants bytes the file does not have
        } else if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            return "it holds " + inflateErrorText(stream.msg);
        }
    }
    if (trailing > 0) {
        return trailing == 1 ? "1 byte that is neither a gzip member nor padding follows its last member"
                             : std::to_string(trailing) +
                                   " bytes that are neither gzip members nor padding follow its last member";
    }
    if (at == At::member) {
        return std::string("the file ends before its compressed data does");
    }
    return std::nullopt;
}
