/*
 * Tests creating, decoding and reading ANALYZE headers, apart from any image data. The input comes
 * from the fixture as raw bytes and reaches setDimensions through asHeader with its byte order
 * untouched, so swapping is left to the code under test. Created headers go the other way and are
 * compared with the fixture's expected bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analyze_fixture.h"
#include "common/failure.h"
#include "imageio/analyze.h"

namespace {

// The vector must hold at least sizeof(dsr) bytes. Copying avoids reading a byte buffer through a
// dsr pointer, which alignment and aliasing rules forbid.
dsr asHeader(const std::vector<unsigned char>& bytes)
{
    dsr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

}  // namespace

TEST(CreateAnalyzeHdr, SetsEveryByteAsTheWriterStoresIt)
{
    dsr header;
    std::memset(&header, 0xAB, sizeof header);  // stale bytes must not survive
    create_analyze_hdr(header, 2, 3, 1, 4, 0.5f, 1.25f, 3.0f);
    // The last two arguments, glmax and glmin, are 0 because create_analyze_hdr is given no voxels
    // to take a range from.
    const std::vector<unsigned char> expected = expectedWrittenHeader(2, 3, 1, 0.5f, 1.25f, 3.0f, 0, 0);
    const auto* actual = reinterpret_cast<const unsigned char*>(&header);
    // Comparing byte by byte, instead of with one memcmp, lets the trace name the offset that
    // differs.
    for (std::size_t offset = 0; offset < expected.size(); ++offset) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(actual[offset], expected[offset]);
    }
}

TEST(CreateAnalyzeHdr, StoresTheTypeCodeAndItsBitsPerVoxel)
{
    struct Case {
        int type;
        int bitpix;
    };
    // For 64, 0 and 1 the code itself is still stored, but bitpix becomes 0.
    const Case cases[] = {{2, 8}, {4, 16}, {8, 32}, {16, 32}, {64, 0}, {0, 0}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        dsr header;
        create_analyze_hdr(header, 1, 1, 1, c.type, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(header.dime.datatype, c.type);
        EXPECT_EQ(header.dime.bitpix, c.bitpix);
    }
}

TEST(SetDimensions, DecodesTheSameGeometryFromEitherByteOrder)
{
    // A missed swap cannot go unnoticed here: 181 is 0x00B5, which reversed is 0xB500, or -19200
    // as a short.
    const HeaderFields fields{181, 217, 3, 0.9375f, 1.2f, 3.5f, 16};
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const dsr header = asHeader(headerBytes(fields, bigEndian));
        // On a little-endian host the big-endian header is the opposite one, so the two flags
        // coincide.
        EXPECT_EQ(isHeaderInOppositeByteOrder(header), bigEndian);
        int nx = 0, ny = 0, nz = 0;
        float dx = 0, dy = 0, dz = 0;
        short type = 0;
        setDimensions(header, nx, ny, nz, dx, dy, dz, type, 0);
        EXPECT_EQ(nx, 181);
        EXPECT_EQ(ny, 217);
        EXPECT_EQ(nz, 3);
        EXPECT_EQ(dx, 0.9375f);
        EXPECT_EQ(dy, 1.2f);
        EXPECT_EQ(dz, 3.5f);
        EXPECT_EQ(type, 16);
    }
}

TEST(SetDimensions, WidensNegativeSizesWithTheirSign)
{
    // Widening without the sign would turn -1 into 65535 and -300 into 65236. The bytes of -1 are
    // the same in either order, so -300 is the value that also shows a wrong swap.
    const dsr header = asHeader(headerBytes({-1, 2, -300, 1.0f, 1.0f, 1.0f, 4}, true));
    int nx = 0, ny = 0, nz = 0;
    float dx = 0, dy = 0, dz = 0;
    short type = 0;
    setDimensions(header, nx, ny, nz, dx, dy, dz, type, 0);
    EXPECT_EQ(nx, -1);
    EXPECT_EQ(ny, 2);
    EXPECT_EQ(nz, -300);
}

TEST(SetDimensions, PrintsTheGeometryWhenVerbose)
{
    const dsr header = asHeader(headerBytes({2, 3, 1, 0.5f, 1.25f, 3.0f, 4}, false));
    int nx = 0, ny = 0, nz = 0;
    float dx = 0, dy = 0, dz = 0;
    short type = 0;
    testing::internal::CaptureStdout();
    setDimensions(header, nx, ny, nz, dx, dy, dz, type, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\tMatrix size = 2 x 3 x 1 (voxels)\n\tVoxel size = 0.500000 x 1.250000 x 3.000000 (mm3)"
              "\n\tData type = 4\n");
    // GetCapturedStdout ended the first capture, so a second one is needed to show that a last
    // argument of 0 prints nothing.
    testing::internal::CaptureStdout();
    setDimensions(header, nx, ny, nz, dx, dy, dz, type, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ReadAnalyzeHdr, ReadsTheFirst348BytesOfALongerFile)
{
    ScratchFolder folder;
    std::vector<unsigned char> bytes = headerBytes({7, 8, 9, 1.0f, 2.0f, 3.0f, 2}, false);
    bytes.push_back(0x55);
    writeFileBytes(folder.path("a.hdr"), bytes);
    dsr header;
    read_analyze_hdr(header, folder.path("a.hdr"));
    // Compares sizeof header bytes only, which leaves the added 0x55 out.
    EXPECT_EQ(std::memcmp(&header, bytes.data(), sizeof header), 0);
}

TEST(ReadAnalyzeHdr, MissingOrShortFileFailsWithItsMessageAndStatus1)
{
    ScratchFolder folder;
    std::vector<unsigned char> shortHeader = headerBytes({7, 8, 9, 1.0f, 2.0f, 3.0f, 2}, false);
    // 347 bytes, one too few: the closest case to a complete header that must still be refused.
    shortHeader.pop_back();
    writeFileBytes(folder.path("short.hdr"), shortHeader);
    writeFileBytes(folder.path("empty.hdr"), {});
    struct Case {
        std::string path;
        std::string message;
    };
    // The message tells the causes apart: a file that cannot be opened, and one that opens but
    // ends too early, even at length zero.
    const Case cases[] = {
        {folder.path("absent.hdr"), "error: cannot open file " + folder.path("absent.hdr") + " !\n"},
        {folder.path("short.hdr"), "error: reading from file " + folder.path("short.hdr") + " !\n"},
        {folder.path("empty.hdr"), "error: reading from file " + folder.path("empty.hdr") + " !\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dsr header;
        try {
            read_analyze_hdr(header, c.path);
            ADD_FAILURE() << "no Failure thrown";
        } catch (const Failure& failure) {
            // With a std::string on one side, EXPECT_EQ compares the text and not the pointer that
            // what() returns.
            EXPECT_EQ(failure.what(), c.message);
            EXPECT_EQ(failure.status(), exitFailure);
        }
    }
}
