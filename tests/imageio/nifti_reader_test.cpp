/*
 * Writes small volumes with the NIfTI library, reads them back and checks voxels, scale, geometry,
 * world matrix and error text. Most tests build a NiftiFixture, store it through writeNiftiFixture
 * in a scratch folder and call readNiftiVolume, or readNiftiHeaderGeometry where just the header
 * matters. Variants the library would not write itself, such as several gzip members, swapped
 * bytes or cut files, are made by editing the bytes of a file it wrote. Failures are expected as a
 * Failure exception that carries the complete message and the exit status.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include <nifti1_io.h>
#include <zlib.h>

#include "analyze_fixture.h"
#include "common/failure.h"
#include "imageio/analyze.h"
#include "imageio/nifti_reader.h"
#include "nifti_fixture.h"

namespace {

// Makes a volume of a single row with one voxel per value. Complex types take two values per
// voxel, so for them nx comes out twice too large and the caller has to set it again.
NiftiFixture fixtureWithValues(int datatype, std::vector<double> values)
{
    NiftiFixture fixture;
    fixture.datatype = datatype;
    // The count must be taken before the values are moved into the fixture below.
    fixture.nx = static_cast<int>(values.size());
    fixture.ny = 1;
    fixture.nz = 1;
    fixture.values = std::move(values);
    return fixture;
}

struct TypeCase {
    const char* what;
    int datatype;
    std::vector<double> stored;
    std::vector<short> expected;
};

TEST(ReadNiftiVolume, EightAndSixteenBitIntegersAreExactAndWiderTypesScaleIntoSixteenBits)
{
    // A wider type is kept exactly as long as its values are whole and fit. With 65535 in the row
    // everything is scaled by 32767 / 65535: 32768 gives 16383.75, so 16384, and 3 gives 1.49998,
    // so 1. With 100000 as the largest magnitude, 50000 gives 16383.5, so 16384.
    const std::vector<TypeCase> cases = {
        {"unsigned 8-bit", DT_UINT8, {0, 1, 254, 255}, {0, 1, 254, 255}},
        {"signed 8-bit", DT_INT8, {-128, -1, 0, 127}, {-128, -1, 0, 127}},
        {"signed 16-bit", DT_INT16, {-32768, -1, 0, 32767}, {-32768, -1, 0, 32767}},
        {"unsigned 16-bit that fits", DT_UINT16, {0, 7, 32767, 100}, {0, 7, 32767, 100}},
        {"unsigned 16-bit beyond the range", DT_UINT16, {0, 65535, 32768, 3}, {0, 32767, 16384, 1}},
        {"signed 32-bit beyond the range", DT_INT32, {-100000, 0, 50000, 100000}, {-32767, 0, 16384, 32767}},
        {"float with fractions", DT_FLOAT32, {0.0, 0.25, 0.5, 1.0}, {0, 8192, 16384, 32767}},
        {"float with whole values", DT_FLOAT32, {0.0, 3.0, -4.0, 1000.0}, {0, 3, -4, 1000}},
        {"double with fractions", DT_FLOAT64, {0.0, 1.5, -3.0, 2.25}, {0, 16384, -32767, 24575}},
    };
    ScratchFolder folder;
    for (const TypeCase& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = folder.path("typed.nii");
        writeNiftiFixture(path, fixtureWithValues(row.datatype, row.stored));
        const NiftiVolume volume = readNiftiVolume(path);
        EXPECT_EQ(volume.voxels, row.expected);
    }
}

TEST(ReadNiftiVolume, AppliesSlopeAndInterceptBeforeTheSixteenBitRule)
{
    ScratchFolder folder;
    const std::string path = folder.path("scaled.nii");
    // The real values are 2 * stored + 10, that is 10, 12, 14 and 16: whole and in range, so they
    // are kept without further scaling.
    NiftiFixture whole = fixtureWithValues(DT_INT16, {0, 1, 2, 3});
    whole.sclSlope = 2.0f;
    whole.sclInter = 10.0f;
    writeNiftiFixture(path, whole);
    EXPECT_EQ(readNiftiVolume(path).voxels, (std::vector<short>{10, 12, 14, 16}));

    // The stored values are whole, but the real ones include 0.5, so the choice to scale must be
    // made after the slope is applied. Real 0.5 * 32767 / 2 = 8191.75 is stored as 8192.
    NiftiFixture halves = fixtureWithValues(DT_UINT8, {0, 1, 2, 4});
    halves.sclSlope = 0.5f;
    writeNiftiFixture(path, halves);
    const NiftiVolume volume = readNiftiVolume(path);
    // Real values 0, 0.5, 1, 2: scaled by 32767 / 2.
    EXPECT_EQ(volume.voxels, (std::vector<short>{0, 8192, 16384, 32767}));
    // The scale refers to the real values, whose largest is 2, not to the stored ones, whose
    // largest is 4.
    EXPECT_DOUBLE_EQ(volume.intensityScale, 32767.0 / 2);
}

// The same 16-bit volume as a .nii, as a .nii.gz of one member (decompressed in one pass) and of two
// members (read as a stream), and with a scaling that changes nothing (slope 1, intercept 0): the same
// voxels, scale 1.
TEST(ReadNiftiVolume, EveryFormOfTheSameVolumeReadsTheSame)
{
    ScratchFolder folder;
    NiftiFixture fixture;
    fixture.nx = 7, fixture.ny = 5, fixture.nz = 3;
    // 7 * 5 * 3 = 105 different values from -32000 to 104 * 611 - 32000 = 31544: all fit a short,
    // so every form must give them back exactly, and a voxel out of place would show.
    for (int v = 0; v < 105; v++) {
        fixture.values.push_back(v * 611 - 32000);
    }
    const std::vector<short> expected(fixture.values.begin(), fixture.values.end());
    writeNiftiFixture(folder.path("plain.nii"), fixture);
    writeNiftiFixture(folder.path("one_member.nii.gz"), fixture);
    const std::vector<unsigned char> bytes = readFileBytes(folder.path("plain.nii"));
    // Mode "wb" writes bytes 0 to 199 as the first gzip member and "ab" appends the rest as a
    // second one. The split falls inside the 348-byte header, so even the header cannot be read
    // from the first member alone.
    for (const auto& [mode, from, to] : {std::tuple{"wb", std::size_t{0}, std::size_t{200}},
                                         std::tuple{"ab", std::size_t{200}, bytes.size()}}) {
        gzFile member = gzopen(folder.path("two_members.nii.gz").c_str(), mode);
        ASSERT_NE(member, nullptr);
        ASSERT_EQ(gzwrite(member, bytes.data() + from, static_cast<unsigned>(to - from)), static_cast<int>(to - from));
        ASSERT_EQ(gzclose(member), Z_OK);
    }
    // The same file as another machine's byte order writes it: header and voxels swapped.
    std::vector<unsigned char> swapped = bytes;
    nifti_1_header header;
    std::memcpy(&header, swapped.data(), sizeof header);
    // The 1 marks the header as NIfTI-1 rather than ANALYZE, whose fields are laid out
    // differently.
    swap_nifti_header(&header, 1);
    std::memcpy(swapped.data(), &header, sizeof header);
    // The voxels are 105 values of two bytes from byte 352 on, after the 348-byte header and the
    // 4-byte extender, which is made of single bytes and needs no swap.
    nifti_swap_2bytes(105, swapped.data() + 352);
    // The ASSERT macros return from the function around them, so this lambda must return nothing,
    // and a failed one ends the lambda but not the test.
    const auto writeCompressed = [&](const std::string& name, const std::vector<unsigned char>& content) {
        gzFile file = gzopen(folder.path(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(gzwrite(file, content.data(), static_cast<unsigned>(content.size())),
                  static_cast<int>(content.size()));
        ASSERT_EQ(gzclose(file), Z_OK);
    };
    writeFileBytes(folder.path("swapped.nii"), swapped);
    writeCompressed("swapped.nii.gz", swapped);
    // Zero padding after the gzip member, which the one-pass decompression refuses and the stream passes
    // over (other bytes there are damage: gzip_integrity_test).
    std::vector<unsigned char> padded = readFileBytes(folder.path("one_member.nii.gz"));
    padded.insert(padded.end(), 8, 0);
    writeFileBytes(folder.path("zero_padded.nii.gz"), padded);
    fixture.sclSlope = 1.0f;
    writeNiftiFixture(folder.path("unit_slope.nii.gz"), fixture);
    for (const char* name : {"plain.nii", "one_member.nii.gz", "two_members.nii.gz", "unit_slope.nii.gz", "swapped.nii",
                             "swapped.nii.gz", "zero_padded.nii.gz"}) {
        SCOPED_TRACE(name);
        const NiftiVolume volume = readNiftiVolume(folder.path(name));
        EXPECT_EQ(volume.voxels, expected);
        EXPECT_EQ(volume.intensityScale, 1.0);
    }
}

TEST(ReadNiftiVolume, TakesTheFirstOfSeveralVolumesWithAWarning)
{
    ScratchFolder folder;
    const std::string path = folder.path("series.nii.gz");
    NiftiFixture fixture;
    fixture.nx = 2;
    fixture.ny = 2;
    fixture.nz = 1;
    fixture.nt = 3;
    // Volumes are stored one after another, four voxels each, so the first is 1 to 4. The later
    // ones hold larger and negative values that would show if they were mixed in.
    fixture.values = {1, 2, 3, 4, 100, 200, 300, 400, -1, -2, -3, -4};
    writeNiftiFixture(path, fixture);
    testing::internal::CaptureStdout();
    const NiftiVolume volume = readNiftiVolume(path);
    // Pushes out whatever is still buffered, so that a stray message would show in the captured
    // text.
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(volume.voxels, (std::vector<short>{1, 2, 3, 4}));
    // The geometry keeps the number of volumes in the file, although the voxels returned are those
    // of one volume.
    EXPECT_EQ(volume.header.geometry.nt, 3);
    // The warning is the caller's to print, when its turn comes.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(volume.warnings, "\nWarning: " + path + " holds 3 volumes; only the first is used.\n");
}

TEST(ReadNiftiVolume, GeometryTakesVoxelSizesAsLengths)
{
    ScratchFolder folder;
    const std::string path = folder.path("grid.nii");
    NiftiFixture fixture;
    fixture.nx = 4;
    fixture.ny = 3;
    fixture.nz = 2;
    fixture.dx = -0.9375f;  // a sign left by an ANALYZE-minded writer
    fixture.dy = 1.2f;
    fixture.dz = 3.3f;
    fixture.values.assign(24, 0.0);
    // Each voxel holds its own index, so a value read back tells where it was stored. The values
    // are whole and small, so the reader does not scale them.
    std::iota(fixture.values.begin(), fixture.values.end(), 0.0);
    writeNiftiFixture(path, fixture);
    const NiftiVolume volume = readNiftiVolume(path);
    const dim& grid = volume.header.geometry;
    EXPECT_EQ(grid.nx, 4);
    EXPECT_EQ(grid.ny, 3);
    EXPECT_EQ(grid.nz, 2);
    EXPECT_EQ(grid.nt, 1);
    EXPECT_FLOAT_EQ(grid.dx, 0.9375f);
    EXPECT_FLOAT_EQ(grid.dy, 1.2f);
    EXPECT_FLOAT_EQ(grid.dz, 3.3f);
    // Voxel (i, j, k) at k*nx*ny + j*nx + i, as stored.
    EXPECT_EQ(volume.voxels[1 * 12 + 2 * 4 + 3], 23);
}

struct PrecedenceCase {
    const char* what;
    int sformCode;
    int qformCode;
    int expected;  // 0 none, 1 the sform, 2 the qform
};

// Each row stores both matrices and varies just the two codes, so the codes alone decide which
// matrix comes back. The matrices differ clearly in rotation and shift, so one cannot pass for the
// other.
TEST(ReadNiftiHeaderGeometry, TheSformComesBeforeTheQformAndNeitherMeansNoWorld)
{
    const Matrix4 sform = {0, 0, 2, 5, -2, 0, 0, 6, 0, -2, 0, 7, 0, 0, 0, 1};
    const Matrix4 qform = turnedAboutZ(30.0f, 2.0f, 2.0f, 2.0f, -1.0f, -2.0f, -3.0f);
    const std::vector<PrecedenceCase> cases = {
        {"both", 2, 1, 1},
        {"sform only", 4, 0, 1},
        {"qform only", 0, 1, 2},
        {"neither", 0, 0, 0},
    };
    ScratchFolder folder;
    for (const PrecedenceCase& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = folder.path("world.nii");
        NiftiFixture fixture = fixtureWithValues(DT_INT16, {1, 2, 3});
        // A qform is stored as a rotation and a shift, its lengths coming from the voxel sizes, so
        // these must be the 2 mm that the matrix holds or it would not come back the same.
        fixture.dx = fixture.dy = fixture.dz = 2.0f;
        fixture.sformCode = row.sformCode;
        fixture.sform = sform;
        fixture.qformCode = row.qformCode;
        fixture.qform = qform;
        writeNiftiFixture(path, fixture);
        const NiftiHeaderGeometry header = readNiftiHeaderGeometry(path);
        // Stops the test when the optional is not as expected, so the dereference below is reached
        // only with a matrix present.
        ASSERT_EQ(header.voxelToWorld.has_value(), row.expected != 0);
        if (row.expected != 0) {
            const Matrix4& expected = row.expected == 1 ? sform : qform;
            for (int e = 0; e < 16; ++e) {
                // The qform is rebuilt from a quaternion kept in floats, so its elements come back
                // close but not identical.
                EXPECT_NEAR((*header.voxelToWorld)[e], expected[e], 1e-5) << "element " << e;
            }
        }
    }
}

TEST(ReadNiftiHeaderGeometry, ASingularSformGivesNoWorld)
{
    ScratchFolder folder;
    const std::string path = folder.path("flat.nii");
    NiftiFixture fixture = fixtureWithValues(DT_INT16, {1, 2, 3});
    fixture.sformCode = 1;
    // The k column is zero: moving along k goes nowhere in the world, so the matrix has no
    // inverse. The sform code is 1, which alone must not be enough. The qform code is 0, so no
    // second matrix is on offer.
    fixture.sform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    writeNiftiFixture(path, fixture);
    EXPECT_FALSE(readNiftiHeaderGeometry(path).voxelToWorld.has_value());
}

TEST(IsNiftiVolumeName, SingleFilesByNameAndPairsByTheirHeadersMagic)
{
    ScratchFolder folder;
    writeNiftiFixture(folder.path("pair.hdr"), fixtureWithValues(DT_INT16, {5, 6, 7}));
    const short voxels[3] = {5, 6, 7};
    write_analyze_image(folder.path("old.hdr"), voxels, 3, 1, 1, 1.0f, 1.0f, 1.0f, 0);

    // None of these three files exists. A name ending in .nii or .nii.gz is accepted without
    // opening anything, while .hdr is shared with ANALYZE and needs a header to look at.
    EXPECT_TRUE(isNiftiVolumeName(folder.path("absent.nii")));
    EXPECT_TRUE(isNiftiVolumeName(folder.path("absent.nii.gz")));
    EXPECT_FALSE(isNiftiVolumeName(folder.path("absent.hdr")));
    // Header name, image name and bare base name must all lead to the same pair.
    for (const std::string name : {"pair.hdr", "pair.img", "pair"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isNiftiVolumeName(folder.path(name)));
        EXPECT_EQ(readNiftiVolume(folder.path(name)).voxels, (std::vector<short>{5, 6, 7}));
    }
    // The same three kinds of name for an ANALYZE pair, whose header lacks the NIfTI magic.
    for (const std::string name : {"old.hdr", "old.img", "old"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isNiftiVolumeName(folder.path(name)));
    }
}

// Reads the file as it lies on disk: the 0 given to znzopen turns decompression off. A read of 0
// bytes ends the loop, and a short last block is appended at its own length.
std::string fileBytes(const std::string& path)
{
    std::string bytes;
    znzFile file = znzopen(path.c_str(), "rb", 0);
    char block[4096];
    for (std::size_t got; (got = znzread(block, 1, sizeof block, file)) > 0;) {
        bytes.append(block, got);
    }
    znzclose(file);
    return bytes;
}

// Written through the library's own stream, gzip-compressed for a name ending in .gz.
void writeBytes(const std::string& path, const std::string& bytes)
{
    znzFile file = znzopen(path.c_str(), "wb", path.ends_with(".gz") ? 1 : 0);
    znzwrite(bytes.data(), 1, bytes.size(), file);
    znzclose(file);
}

// Every case is a piece of one whole file, an edited copy of it or a made-up string, written under
// the case's name and read back. The complete message is compared, so a change of wording in the
// reader has to be made here too.
TEST(ReadNiftiVolume, AnUnreadableFileIsToldWithItsCauseAndTheLibraryStaysSilent)
{
    ScratchFolder folder;
    const std::string whole = folder.path("whole.nii");
    writeNiftiFixture(whole, fixtureWithValues(DT_INT16, std::vector<double>(1000, 7.0)));
    const std::string bytes = fileBytes(whole);
    const std::size_t voxelOffset = 352;
    // The cuts below count from these sizes: 1000 voxels of 2 bytes after 352 bytes of header and
    // extender. If the library laid the file out otherwise, the test would stop here rather than
    // fail with puzzling numbers.
    ASSERT_EQ(bytes.size(), voxelOffset + 2000);
    std::string noDimensions = bytes;
    // dim[0] is the two-byte number at offset 40. Clearing both bytes makes it 0 in either byte
    // order.
    noDimensions[40] = 0;
    noDimensions[41] = 0;
    // 1000 x 1000 x 500 voxels of 8 bytes announced by a file of 400 bytes: told from the file's length,
    // before the 4 GB are allocated.
    std::string hugeGrid = bytes.substr(0, 400);
    // Patches a two-byte field in this machine's byte order, which is the order the library wrote
    // the file in.
    const auto setShort = [&](std::size_t offset, std::int16_t value) { std::memcpy(&hugeGrid[offset], &value, 2); };
    // Offsets 42, 44 and 46 are dim[1] to dim[3], 70 is the data type and 72 the bits per voxel.
    // The header then announces 1000 * 1000 * 500 * 8 = 4000000000 bytes, more than a signed
    // 32-bit number holds, while 400 - 352 = 48 are there.
    setShort(42, 1000);
    setShort(44, 1000);
    setShort(46, 500);
    setShort(70, DT_FLOAT64);
    setShort(72, 64);
    // The byte counts in the messages are of voxel data after decompression: the .nii.gz case
    // holds 700 such bytes, whatever its size on disk.
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"truncated.nii", bytes.substr(0, voxelOffset + 500),
         "the file is truncated, it holds 500 of the 2000 bytes of voxel data its header announces"},
        {"truncated.nii.gz", bytes.substr(0, voxelOffset + 700),
         "the file is truncated, it holds 700 of the 2000 bytes of voxel data its header announces"},
        {"short.nii", "short", "it holds 5 bytes, fewer than the 348 of a NIfTI header"},
        {"foreign.nii", std::string(400, 'x'),
         "it is not a NIfTI-1 or ANALYZE 7.5 file (its header size field is not 348)"},
        {"flat.nii", noDimensions, "its header gives 0 dimensions (dim[0]), not 1 to 7"},
        {"huge.nii", hugeGrid,
         "the file is truncated, it holds 48 of the 4000000000 bytes of voxel data its header announces"},
    };
    // This setting belongs to no single read and stays in force until it is changed, so it is
    // switched back on after the loop for the tests that follow.
    showImageLibraryMessages(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path(c.name);
        writeBytes(path, c.bytes);
        testing::internal::CaptureStderr();
        try {
            readNiftiVolume(path);
            // ADD_FAILURE, unlike FAIL, does not leave the function: the capture is still ended
            // below, the other cases still run and the messages are still switched back on.
            ADD_FAILURE() << "no Failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "\nError: cannot read " + path + ": " + c.reason +
                                          ".\n\n\nError: I could not read the input image.\n\n");
            EXPECT_EQ(failure.status(), exitFailure);
        }
        // Also ends the capture, which must happen before the next turn starts another, since only
        // one may be active at a time.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    showImageLibraryMessages(true);
}

TEST(ReadNiftiVolume, RefusesAMissingFileAndAComplexVolume)
{
    ScratchFolder folder;
    const std::string missing = folder.path("missing.nii");
    try {
        readNiftiVolume(missing);
        FAIL() << "no Failure";
    } catch (const Failure& failure) {
        // A missing file is named without a cause, unlike the files above that exist but cannot be
        // understood.
        EXPECT_STREQ(
            failure.what(),
            ("\nError: cannot read " + missing + "\n\n\nError: I could not read the input image.\n\n").c_str());
        EXPECT_EQ(failure.status(), exitFailure);
    }

    const std::string complex = folder.path("complex.nii");
    NiftiFixture fixture = fixtureWithValues(DT_COMPLEX64, {1, 0, 2, 0, 3, 0});
    // Six numbers make three complex voxels, and the helper had set nx to 6.
    fixture.nx = 3;
    writeNiftiFixture(complex, fixture);
    try {
        readNiftiVolume(complex);
        FAIL() << "no Failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), ("\nError: " + complex +
                                      " holds NIfTI data type 32 (NIFTI_TYPE_COMPLEX64), which has no single real "
                                      "value per voxel; it cannot be processed.\n\n")
                                         .c_str());
        EXPECT_EQ(failure.status(), exitFailure);
    }
}

}  // namespace
