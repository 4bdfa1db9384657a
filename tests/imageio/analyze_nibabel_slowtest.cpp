// Interoperability with an independent ANALYZE reader and writer: nibabel, driven through
// nibabel_analyze.py in this folder (Debian package python3-nibabel).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyze_fixture.h"
#include "imageio/analyze.h"

namespace {

// Adjacent string literals are joined at compile time, so TESSALOID_SOURCE_DIR has to be defined
// as a quoted string.
const std::string script = TESSALOID_SOURCE_DIR "/tests/imageio/nibabel_analyze.py";

// Debian's own Python first: a python3 found earlier on the PATH may lack the Debian packages.
std::string pythonWithNibabel()
{
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        // The status is 0 only if the interpreter started and the import worked. Output is
        // discarded, since a failing candidate is an expected outcome.
        if (std::system((std::string(candidate) + " -c 'import nibabel' >/dev/null 2>&1").c_str()) == 0) {
            return candidate;
        }
    }
    // Empty means that no candidate can import nibabel; SetUp turns that into a failure.
    return "";
}

// What nibabel makes of an image pair.
struct NibabelView {
    // The members stand in the order of the report's five lines, which describe() reads one after
    // another. A change here or there must be matched in the Python script.
    std::string kind;
    std::vector<int> shape;
    std::vector<float> zooms;
    std::string dtype;
    std::vector<double> values;
};

template <class Value>
std::vector<Value> parseLine(const std::string& line)
{
    // Splits at white space and sends each word through strtod, so integer and float lists share
    // one path. An empty line gives an empty vector, and a word that does not start with a number
    // becomes 0.
    std::istringstream words(line);
    std::vector<Value> values;
    for (std::string word; words >> word;) {
        values.push_back(static_cast<Value>(std::strtod(word.c_str(), nullptr)));
    }
    return values;
}

// The grid of every image of these tests: sizes and voxel sizes that no default would give.
constexpr int nx = 3, ny = 4, nz = 2;
// 0.9375 is exact in binary, but 1.2 and 3.3 are not, so a loss of precision on the way through
// text or file would show.
constexpr float dx = 0.9375f, dy = 1.2f, dz = 3.3f;
constexpr int voxelTotal = nx * ny * nz;

class NibabelInterop : public testing::Test {
protected:
    void SetUp() override
    {
        python_ = pythonWithNibabel();
        // A fatal failure in SetUp keeps the test body from running, so no command is built with
        // an empty interpreter name.
        ASSERT_FALSE(python_.empty()) << "no python3 can import nibabel: apt-get install -y python3-nibabel";
    }

    NibabelView describe(const std::string& header)
    {
        const std::string report = folder_.path("report.txt");
        // The single quotes keep a path with spaces together as one shell argument.
        const std::string command = python_ + " '" + script + "' describe '" + header + "' '" + report + "'";
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a failed command the caller still gets a view, and its own checks run on that.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream lines(report);
        NibabelView view;
        std::string line;
        std::getline(lines, view.kind);
        std::getline(lines, line);
        view.shape = parseLine<int>(line);
        std::getline(lines, line);
        view.zooms = parseLine<float>(line);
        std::getline(lines, view.dtype);
        std::getline(lines, line);
        view.values = parseLine<double>(line);
        return view;
    }

    template <class Value>
    void writeWithNibabel(const std::string& stem, const char* dtype, char endian, const std::vector<Value>& values)
    {
        std::ostringstream command;
        // The byte order must be quoted: a bare < or > would be taken by the shell as a
        // redirection.
        command << python_ << " '" << script << "' write '" << stem << "' " << dtype << " '" << endian << "' " << nx
                << ' ' << ny << ' ' << nz;
        char number[32];
        for (float size : {dx, dy, dz}) {
            // Nine significant digits are enough to bring any float back to exactly the same
            // value. The longest result, such as " -1.23456789e-30", has 16 characters and fits
            // the buffer.
            std::snprintf(number, sizeof number, " %.9g", size);
            command << number;
        }
        for (Value value : values) {
            // The cast makes an unsigned char print as a number, and the nine digits hold 8-bit
            // and 16-bit values exactly.
            std::snprintf(number, sizeof number, " %.9g", static_cast<double>(value));
            command << number;
        }
        ASSERT_EQ(std::system(command.str().c_str()), 0) << command.str();
    }

    // Reads a nibabel-written pair with our reader and checks the geometry, type and host-order values.
    template <class Value>
    void expectReadBack(const char* dtype, int type, const std::vector<Value>& values)
    {
        for (char endian : {'<', '>'}) {
            SCOPED_TRACE(std::string(dtype) + " " + endian);
            // Type and byte order are both part of the name, as in float32-little and float32-big,
            // so no image pair overwrites another in the shared folder.
            const std::string stem = folder_.path(std::string(dtype) + (endian == '<' ? "-little" : "-big"));
            writeWithNibabel(stem, dtype, endian, values);
            // nibabel really wrote the byte order asked for: sizeof_hdr 348 is 5C 01 00 00 or 00 00 01 5C.
            const std::vector<unsigned char> header = readFileBytes(stem + ".hdr");
            // readFileBytes gives an empty vector for a missing file, so the size has to be
            // checked before index 0 or 3 is used.
            ASSERT_GE(header.size(), 4u);
            EXPECT_EQ(header[endian == '<' ? 0 : 3], 0x5C);

            dim geometry;
            int storedType = 0;
            const auto raw = read_analyze_image(stem, geometry, storedType, 0);
            // Must hold before *raw is read further down.
            ASSERT_TRUE(raw.has_value());
            EXPECT_EQ(storedType, type);
            EXPECT_EQ(geometry.nx, nx);
            EXPECT_EQ(geometry.ny, ny);
            EXPECT_EQ(geometry.nz, nz);
            EXPECT_EQ(geometry.dx, dx);
            EXPECT_EQ(geometry.dy, dy);
            EXPECT_EQ(geometry.dz, dz);
            std::vector<unsigned char> expected(values.size() * sizeof(Value));
            // A plain memory copy is in host order by nature, so the file stored in the other
            // order matches only if the reader swapped its voxels.
            std::memcpy(expected.data(), values.data(), expected.size());
            EXPECT_EQ(*raw, expected);
        }
    }

    std::string python_;
    ScratchFolder folder_;
};

}  // namespace

TEST_F(NibabelInterop, OurImageLoadsAsA4DAnalyzeImageWithItsGridAndValues)
{
    std::vector<short> voxels(voxelTotal);
    for (int v = 0; v < voxelTotal; ++v) {
        // Runs from -30000 to 23 * 2600 - 30000 = 29800, which stays within a short; the next two
        // lines add both ends of the range.
        voxels[v] = static_cast<short>(v * 2600 - 30000);
    }
    voxels[5] = -32768;
    voxels[6] = 32767;
    write_analyze_image(folder_.path("ours"), voxels.data(), nx, ny, nz, dx, dy, dz, 0);

    const NibabelView view = describe(folder_.path("ours.hdr"));
    EXPECT_EQ(view.kind, "analyze");
    // The fourth size of 1 comes from the writer's header, which stores four dimensions.
    EXPECT_EQ(view.shape, (std::vector<int>{nx, ny, nz, 1}));
    // Only the first three are compared, as a four-dimensional image may report a fourth zoom.
    ASSERT_GE(view.zooms.size(), 3u);
    EXPECT_EQ(view.zooms[0], dx);
    EXPECT_EQ(view.zooms[1], dy);
    EXPECT_EQ(view.zooms[2], dz);
    EXPECT_EQ(view.dtype, "int16");
    ASSERT_EQ(view.values.size(), voxels.size());
    for (int v = 0; v < voxelTotal; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(view.values[v], voxels[v]);
    }
}

TEST_F(NibabelInterop, ReadsNibabelImagesOfEveryTypeInBothByteOrders)
{
    std::vector<unsigned char> bytes(voxelTotal);
    std::vector<std::int16_t> shorts(voxelTotal);
    std::vector<float> floats(voxelTotal);
    for (int v = 0; v < voxelTotal; ++v) {
        // Wraps past 255, for example at v = 7: 259 + 11 = 270 becomes 14. The 24 values are all
        // different, so voxels in the wrong order would be noticed.
        bytes[v] = static_cast<unsigned char>((v * 37 + 11) % 256);
        shorts[v] = static_cast<std::int16_t>(v * 2600 - 30000);
        floats[v] = (static_cast<float>(v) - 11.5f) * 0.3f;
    }
    bytes[0] = 255;
    shorts[0] = -32768;
    shorts[1] = 32767;
    // A value this small is written with an exponent, so it also tests that form on the command
    // line.
    floats[0] = 1.0e-30f;
    // The element type of each vector must have the size of the named type, since expectReadBack
    // compares raw bytes.
    expectReadBack("uint8", analyzeTypeUnsigned8, bytes);
    expectReadBack("int16", analyzeTypeSigned16, shorts);
    expectReadBack("float32", analyzeTypeFloat32, floats);
}
