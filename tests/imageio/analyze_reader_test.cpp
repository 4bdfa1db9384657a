/*
 * Builds small .hdr/.img pairs in a ScratchFolder and checks what read_analyze_image makes of
 * them. The fixture functions headerBytes and imageBytes lay the data out in a chosen byte order,
 * writePair stores both files, and the tests compare the returned bytes, the geometry, the type
 * code and the printed text. Refusals take two routes: an absent file, an unsupported type or a
 * short image gives an empty optional, while impossible matrix or voxel sizes throw a Failure,
 * whose text failureText hands back for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "analyze_fixture.h"
#include "common/failure.h"
#include "imageio/analyze.h"

namespace {

// The extensions are appended to the stem as it stands, so a stem "a.HDR" yields a.HDR.hdr and
// a.HDR.img. An empty image vector is allowed and serves the tests where the header alone must
// cause the refusal.
void writePair(const ScratchFolder& folder, const std::string& stem, const std::vector<unsigned char>& header,
               const std::vector<unsigned char>& image)
{
    writeFileBytes(folder.path(stem + ".hdr"), header);
    writeFileBytes(folder.path(stem + ".img"), image);
}

// Copies the in-memory form of the values, so the result has the byte order of the machine running
// the test. That is the order the reader must return whatever the order of the file.
template <class Value>
std::vector<unsigned char> hostBytes(const std::vector<Value>& values)
{
    std::vector<unsigned char> bytes(values.size() * sizeof(Value));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Writes a 3 x 2 x 1 image of the six values in the given byte order and reads it back.
template <class Value>
void expectReadBack(short type, const std::vector<Value>& values, bool bigEndian)
{
    SCOPED_TRACE(std::to_string(type) + (bigEndian ? " big-endian" : " little-endian"));
    ScratchFolder folder;
    // The grid holds 3 * 2 * 1 = 6 voxels, so callers must pass exactly six values. The three
    // sizes differ from each other, which exposes exchanged axes, and 0.75, 1.5 and 4 are exact in
    // binary.
    writePair(folder, "a", headerBytes({3, 2, 1, 0.75f, 1.5f, 4.0f, type}, bigEndian), imageBytes(values, bigEndian));
    dim geometry;
    int storedType = 0;
    const auto voxels = read_analyze_image(folder.path("a.hdr"), geometry, storedType, 0);
    // Stops here on an empty result, since the last check dereferences it.
    ASSERT_TRUE(voxels.has_value());
    EXPECT_EQ(storedType, type);
    EXPECT_EQ(geometry.nx, 3);
    EXPECT_EQ(geometry.ny, 2);
    EXPECT_EQ(geometry.nz, 1);
    EXPECT_EQ(geometry.dx, 0.75f);
    EXPECT_EQ(geometry.dy, 1.5f);
    EXPECT_EQ(geometry.dz, 4.0f);
    EXPECT_EQ(*voxels, hostBytes(values));
}

// When nothing is thrown, the fixed sentence at the end differs from the messages the callers
// expect, so their comparison fails and shows why. The exit status is checked here once for all
// callers.
std::string failureText(const std::string& name)
{
    dim geometry;
    int type = 0;
    try {
        read_analyze_image(name, geometry, type, 0);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.status(), exitFailure);
        return failure.what();
    }
    return "no Failure thrown";
}

}  // namespace

TEST(ReadAnalyzeImage, ReadsEveryTypeInEitherByteOrderToHostOrder)
{
    // Values whose bytes differ, so that a missed or doubled swap shows.
    const std::vector<unsigned char> bytes8{0, 1, 127, 128, 254, 255};
    // With a missed swap -32768, stored as 80 00, would come back as 00 80, that is 128, and 258
    // (01 02) as 513 (02 01).
    const std::vector<std::int16_t> shorts{-32768, -2, 0, 1, 258, 32767};
    const std::vector<float> floats{-1.5f, 0.0f, 1.0e-30f, 3.25f, 65504.0f, -123456.789f};
    for (bool bigEndian : {false, true}) {
        expectReadBack(analyzeTypeUnsigned8, bytes8, bigEndian);
        expectReadBack(analyzeTypeSigned16, shorts, bigEndian);
        expectReadBack(analyzeTypeFloat32, floats, bigEndian);
    }
}

TEST(ReadAnalyzeImage, BigEndianHeaderStartsWithThe348Bytes00_00_01_5C)
{
    // Checks the fixture rather than the reader: 348 is 1 * 256 + 92, hence 01 5C at the end. The
    // big-endian tests mean something only if headerBytes really puts the high byte first.
    const std::vector<unsigned char> header = headerBytes({3, 2, 1, 1.0f, 1.0f, 1.0f, 4}, true);
    EXPECT_EQ(header[0], 0x00);
    EXPECT_EQ(header[1], 0x00);
    EXPECT_EQ(header[2], 0x01);
    EXPECT_EQ(header[3], 0x5C);
}

TEST(ReadAnalyzeImage, AcceptsTheHeaderNameTheImageNameOrTheStem)
{
    ScratchFolder folder;
    writePair(folder, "a", headerBytes({2, 1, 1, 1.0f, 1.0f, 1.0f, 2}, false), {10, 20});
    // An upper-case extension is part of the stem: brain.HDR names brain.HDR.hdr and brain.HDR.img.
    writePair(folder, "a.HDR", headerBytes({1, 1, 1, 1.0f, 1.0f, 1.0f, 2}, false), {99});
    struct Case {
        std::string name;
        std::vector<unsigned char> voxels;
    };
    // The last row expects the single voxel 99, so a reader that treated .HDR like .hdr would
    // return 10, 20 from the other pair and fail.
    const Case cases[] = {{"a.hdr", {10, 20}}, {"a.img", {10, 20}}, {"a", {10, 20}}, {"a.HDR", {99}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dim geometry;
        int type = 0;
        const auto voxels = read_analyze_image(folder.path(c.name), geometry, type, 0);
        ASSERT_TRUE(voxels.has_value());
        EXPECT_EQ(*voxels, c.voxels);
    }
}

TEST(ReadAnalyzeImage, MissingFileIsReportedByNameHeaderFirstWithoutReadingTheHeader)
{
    ScratchFolder folder;
    // A header too short to read: the reader must stop at the missing image before touching it.
    writeFileBytes(folder.path("only-header.hdr"), {1, 2, 3});
    writeFileBytes(folder.path("only-image.img"), {1, 2, 3});
    struct Case {
        std::string name;
        std::string message;
    };
    // The rows lack the image, the header and both files in turn. With both absent the header is
    // the one named.
    const Case cases[] = {
        {"only-header", "\nError: cannot read " + folder.path("only-header.img") + "\n\n"},
        {"only-image.img", "\nError: cannot read " + folder.path("only-image.hdr") + "\n\n"},
        {"neither.hdr", "\nError: cannot read " + folder.path("neither.hdr") + "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dim geometry;
        // A marker value: finding -7 again afterwards shows that the reader gave up before storing
        // a type from any header.
        int type = -7;
        testing::internal::CaptureStdout();
        // Verbose is on, yet the captured text must equal the error alone, so the "Reading:"
        // listing may not start until both files are known to be there.
        const auto voxels = read_analyze_image(folder.path(c.name), geometry, type, 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_FALSE(voxels.has_value());
        EXPECT_EQ(type, -7);
    }
}

TEST(ReadAnalyzeImage, UnsupportedTypeIsRefusedWithItsCodeStillStored)
{
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        ScratchFolder folder;
        // Two 32-bit values fill the 2 x 1 x 1 grid exactly, leaving the type code as the only
        // ground for refusal.
        const std::vector<std::int32_t> values{1, 2};
        writePair(folder, "signed32", headerBytes({2, 1, 1, 1.0f, 1.0f, 1.0f, 8}, bigEndian),
                  imageBytes(values, bigEndian));
        dim geometry;
        int type = 0;
        testing::internal::CaptureStdout();
        const auto voxels = read_analyze_image(folder.path("signed32"), geometry, type, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "\nSorry, but this program cannot handle this data type! Aborting ...\n\n");
        EXPECT_FALSE(voxels.has_value());
        // The code has to be in host order even though the image is refused: 8 read from the wrong
        // byte order would be 0x0800, or 2048.
        EXPECT_EQ(type, 8);
    }
}

TEST(ReadAnalyzeImage, IgnoresExtraImageBytesButRefusesSilentlyAShortImage)
{
    ScratchFolder folder;
    // Four 16-bit voxels need 8 bytes. The "long" image has 10, of which the last two must be
    // dropped, and the "short" one has 6.
    const std::vector<unsigned char> header = headerBytes({2, 2, 1, 1.0f, 1.0f, 1.0f, 4}, false);
    writePair(folder, "long", header, hostBytes(std::vector<std::int16_t>{1, -2, 3, -4, 5}));
    writePair(folder, "short", header, hostBytes(std::vector<std::int16_t>{1, -2, 3}));
    dim geometry;
    int type = 0;
    // One capture spans both reads, so the empty text proves that neither the surplus nor the
    // shortage is reported.
    testing::internal::CaptureStdout();
    const auto longVoxels = read_analyze_image(folder.path("long"), geometry, type, 0);
    const auto shortVoxels = read_analyze_image(folder.path("short"), geometry, type, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(longVoxels.has_value());
    EXPECT_EQ(*longVoxels, hostBytes(std::vector<std::int16_t>{1, -2, 3, -4}));
    EXPECT_FALSE(shortVoxels.has_value());
}

TEST(ReadAnalyzeImage, LeavesTheFourthDimensionOfTheCallersGeometry)
{
    ScratchFolder folder;
    writePair(folder, "a", headerBytes({1, 1, 1, 2.0f, 2.0f, 2.0f, 2}, false), {5});
    dim geometry;
    // Values set before the call must survive it: the reader fills the three spatial sizes only,
    // and a caller may keep its own nt and dt in the same structure.
    geometry.nt = 17;
    geometry.dt = 2.5f;
    int type = 0;
    ASSERT_TRUE(read_analyze_image(folder.path("a"), geometry, type, 0).has_value());
    EXPECT_EQ(geometry.nt, 17);
    EXPECT_EQ(geometry.dt, 2.5f);
}

TEST(ReadAnalyzeImage, PrintsTheFileNamesAndGeometryWhenVerbose)
{
    ScratchFolder folder;
    // A big-endian header makes the printed sizes depend on the swap having been done first. The
    // pair is opened by its image name, but the listing still starts with the header.
    writePair(folder, "a", headerBytes({2, 3, 1, 0.5f, 1.25f, 3.0f, 2}, true), {1, 2, 3, 4, 5, 6});
    dim geometry;
    int type = 0;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(read_analyze_image(folder.path("a.img"), geometry, type, 1).has_value());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nReading:\n\t" + folder.path("a.hdr") + "\n\t" + folder.path("a.img") +
                  "\n\tMatrix size = 2 x 3 x 1 (voxels)\n\tVoxel size = 0.500000 x 1.250000 x 3.000000 (mm3)"
                  "\n\tData type = 2\n");
}

TEST(ReadAnalyzeImage, RefusesImpossibleMatrixSizesNamingTheHeader)
{
    struct Case {
        short nx, ny, nz;
        std::string sizes;
    };
    // The first three rows put one axis out of range each. In the last, every size is allowed and
    // only the product is too large; computed in a signed 32-bit int it would wrap to a negative
    // number, so the product needs a wider type.
    const Case cases[] = {
        {0, 2, 2, "0 x 2 x 2"},
        {2, -3, 2, "2 x -3 x 2"},
        {2, 2, -32768, "2 x 2 x -32768"},
        {32767, 32767, 3, "32767 x 32767 x 3"},  // 3 221 028 867 voxels: more than a 32-bit count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizes);
        ScratchFolder folder;
        // The image file is empty but present: without it the reader would report a missing file
        // instead, and with no voxels in it the refusal must come from the header alone.
        writePair(folder, "a", headerBytes({c.nx, c.ny, c.nz, 1.0f, 1.0f, 1.0f, 4}, true), {});
        EXPECT_EQ(failureText(folder.path("a")),
                  "\nError: the matrix size " + c.sizes + " of " + folder.path("a.hdr") +
                      " is impossible: each size must be from 1 to 32767 and their product at most 2147483647.\n\n");
    }
}

TEST(ReadAnalyzeImage, RefusesZeroNegativeOrNonFiniteVoxelSizesNamingTheHeader)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float dx, dy, dz;
        std::string sizes;
    };
    // Negative zero equals zero, so it is refused as not positive though its sign is printed. NaN
    // compares false with everything, so a test such as "size <= 0" would let it pass; infinity is
    // positive and needs the finiteness check.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, "0 x 1 x 1"},   {1.0f, -0.5f, 1.0f, "1 x -0.5 x 1"},
        {1.0f, 1.0f, -0.0f, "1 x 1 x -0"}, {infinity, 1.0f, 1.0f, "inf x 1 x 1"},
        {1.0f, nan, 1.0f, "1 x nan x 1"},  {1.0f, 1.0f, -infinity, "1 x 1 x -inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizes);
        ScratchFolder folder;
        // One voxel and one byte of data make the rest of the pair valid, so only the voxel size
        // can be at fault.
        writePair(folder, "a", headerBytes({1, 1, 1, c.dx, c.dy, c.dz, 2}, false), {7});
        EXPECT_EQ(failureText(folder.path("a")), "\nError: the voxel size " + c.sizes + " (mm) of " +
                                                     folder.path("a.hdr") +
                                                     " is impossible: each size must be positive and finite.\n\n");
    }
}
