/*
 * Tests gzipDamage together with readNiftiVolume on variants of one real compressed scan. Small
 * helpers take the scan's bytes and flip, cut, extend, unpack or recompress them, and each variant
 * is written to a scratch file. Damaged variants must yield a reason, and the reader must refuse
 * them quoting that same reason. Sound variants must yield none and give the voxels of the
 * original scan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "analyze_fixture.h"
#include "common/failure.h"
#include "imageio/gzip_integrity.h"
#include "imageio/nifti_reader.h"

namespace {

const std::string realScan = TESSALOID_SOURCE_DIR "/data/ixi/IXI015-HH-1258_T1.nii.gz";

using Bytes = std::vector<unsigned char>;

// Takes its bytes by value, as the next two helpers do, so the caller's scan stays intact for the
// other rows. XOR with 0xff inverts all eight bits, so the byte is certain to change.
Bytes flippedAt(Bytes bytes, std::size_t at)
{
    bytes[at] ^= 0xff;
    return bytes;
}

Bytes cutTo(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Copies by iterator, so zero bytes inside the string are appended too.
Bytes withTrailing(Bytes bytes, const std::string& trailing)
{
    bytes.insert(bytes.end(), trailing.begin(), trailing.end());
    return bytes;
}

// The content as one gzip member, compressed by zlib.
Bytes gzipMember(const unsigned char* content, std::size_t size)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib wrapper.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // A single deflate call must finish the stream, so the buffer has to hold the worst case from
    // the start; it is cut to the bytes really produced afterwards.
    Bytes member(deflateBound(&stream, static_cast<uLong>(size)) + 32);
    stream.next_in = const_cast<unsigned char*>(content);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = member.data();
    stream.avail_out = static_cast<uInt>(member.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    member.resize(stream.total_out);
    deflateEnd(&stream);
    return member;
}

// The scan's content as it is, uncompressed.
Bytes uncompressed(const std::string& scan)
{
    gzFile in = gzopen(scan.c_str(), "rb");
    // Room for 64 MiB, read in one call: a scan with more content than that would be cut off here.
    Bytes content(1 << 26);
    const int size = gzread(in, content.data(), static_cast<unsigned>(content.size()));
    gzclose(in);
    EXPECT_GT(size, 0);
    // gzread returns -1 on failure. The clamp turns this into empty content, where a direct cast
    // to size_t would ask for an enormous vector.
    content.resize(static_cast<std::size_t>(std::max(size, 0)));
    return content;
}

// The scan's content split in two gzip members, as concatenated .gz files are: a sound file.
Bytes inTwoMembers(const std::string& scan)
{
    const Bytes content = uncompressed(scan);
    const std::size_t half = content.size() / 2;
    Bytes twoMembers = gzipMember(content.data(), half);
    // The second member takes size minus half rather than half, so the last byte of an odd-sized
    // content is kept.
    const Bytes second = gzipMember(content.data() + half, content.size() - half);
    twoMembers.insert(twoMembers.end(), second.begin(), second.end());
    return twoMembers;
}

struct DamageCase {
    const char* what;
    Bytes bytes;
    // The exact reason, or empty where only the damage itself is certain: what a flipped byte in the
    // middle of the deflate data breaks first depends on the data around it.
    std::string reason;
};

TEST(GzipIntegrity, EveryKindOfDamageToARealScanIsRefusedWithItsReason)
{
    const Bytes scan = readFileBytes(realScan);
    const std::size_t n = scan.size();
    // A gzip member ends with eight bytes, four of CRC and then four of length. Offset n - 8
    // therefore hits the CRC and n - 4 the length, while a cut to n - 3 leaves five trailer bytes.
    // In the row with three zeros and an x, the zeros pass as padding and one byte is counted;
    // "x\0\0y" needs its explicit length 4, or the string would end at the first zero.
    const std::vector<DamageCase> cases = {
        {"a byte flipped in the header's block", flippedAt(scan, 40), ""},
        {"a byte flipped at a third", flippedAt(scan, n / 3), ""},
        {"a byte flipped in the middle", flippedAt(scan, n / 2), ""},
        {"a byte flipped at two thirds", flippedAt(scan, 2 * n / 3), ""},
        {"a flipped CRC", flippedAt(scan, n - 8), "it holds a CRC that does not match its content"},
        {"a wrong length trailer", flippedAt(scan, n - 4), "it holds a length trailer that does not match its content"},
        {"cut inside the deflate stream", cutTo(scan, n / 2), "the file ends before its compressed data does"},
        {"cut inside the trailer", cutTo(scan, n - 3), "the file ends before its compressed data does"},
        {"trailing garbage", withTrailing(scan, "garbage!"),
         "8 bytes that are neither gzip members nor padding follow its last member"},
        {"one byte after zero padding", withTrailing(scan, std::string(3, '\0') + "x"),
         "1 byte that is neither a gzip member nor padding follows its last member"},
        // From the first byte that is not padding on, zeros count too.
        {"garbage with zeros in it", withTrailing(scan, std::string("x\0\0y", 4)),
         "4 bytes that are neither gzip members nor padding follow its last member"},
    };
    ScratchFolder folder;
    for (const DamageCase& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = folder.path("damaged.nii.gz");
        writeFileBytes(path, row.bytes);
        const std::optional<std::string> damage = gzipDamage(path);
        ASSERT_TRUE(damage.has_value());
        // Rows without a reason still require some damage to be reported, and its text is checked
        // against the reader's message below.
        if (!row.reason.empty()) {
            EXPECT_EQ(*damage, row.reason);
        }
        try {
            readNiftiVolume(path);
            ADD_FAILURE() << "a damaged file was read";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), exitFailure);
            EXPECT_EQ(std::string(failure.what()), "\nError: cannot read " + path +
                                                       ": its compressed data is damaged: " + *damage +
                                                       ".\n\n\nError: I could not read the input image.\n\n");
        }
    }
}

TEST(GzipIntegrity, SoundFormsOfARealScanGiveItsVoxels)
{
    const Bytes scan = readFileBytes(realScan);
    // The reference comes from the untouched file, so each repackaged form is compared with the
    // same voxels.
    const std::vector<short> voxels = readNiftiVolume(realScan).voxels;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"one member (read whole)", scan},
        {"two members (read as a stream)", inTwoMembers(realScan)},
        {"zero padding after the member", withTrailing(scan, std::string(512, '\0'))},
        {"not compressed at all, under a .gz name", uncompressed(realScan)},
    };
    ScratchFolder folder;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = folder.path("sound.nii.gz");
        writeFileBytes(path, row.bytes);
        // Both checks are needed: a sound form could be read correctly and yet be reported as
        // damaged, or the reverse.
        EXPECT_EQ(gzipDamage(path), std::nullopt);
        EXPECT_EQ(readNiftiVolume(path).voxels, voxels);
    }
}

}  // namespace
