/*
 * Checks the model file format from both sides: the bytes a write leaves on disk are compared with
 * bytes put together independently by the fixture, and models read back are compared with the
 * header, tail and patterns that went in. Many tests start from one small valid example, store it
 * at a path of their own and load it through readLandmarkModel, which hands back mean templates
 * rather than the stored patterns. Refusals are provoked by breaking part of the example and are
 * judged by the whole error message. No state passes between tests; each builds its header,
 * patterns and tail anew.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/failure.h"
#include "landmarks/model_file.h"
#include "model_fixture.h"

namespace {

// The layout example: ntrain 2, nrot 3 and sizes 5 (r 1, h 1), 7 (r 0, h 7) and 9 (r 0, h 9).
model_file_hdr exampleHeader() { return modelHeader(21, 9, 1.5f, 11, 2, 3, {1, 1}, {0, 7}, {0, 9}); }

// The six values differ from one another and are exact in binary, so they can be compared without
// a tolerance and two exchanged fields show up.
model_file_tail exampleTail()
{
    model_file_tail tail;
    tail.PCoffset[0] = -12.5f;
    tail.PCoffset[1] = 3.25f;
    tail.ACalong = 27.75f;
    tail.ACacross = -1.125f;
    tail.RPcenter[0] = 4.5f;
    tail.RPcenter[1] = -20.0f;
    return tail;
}

// Builds the word from its lowest byte up, so the result does not depend on the byte order of the
// machine running the test. The four bytes from offset on must exist, as the indexing is
// unchecked.
float floatAt(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    const std::uint32_t word =
        static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
        static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
    float value;
    // Copying the bits keeps the stored float; converting the word would take its number instead,
    // turning the bits of 1.0f into 1065353216.0f.
    std::memcpy(&value, &word, 4);
    return value;
}

// Compared field by field rather than as raw memory, so a failure names the field. dxHR is
// compared exactly because the file holds the float's own four bytes.
void expectHeadersEqual(const model_file_hdr& read, const model_file_hdr& written)
{
    EXPECT_EQ(read.nxHR, written.nxHR);
    EXPECT_EQ(read.nzHR, written.nzHR);
    EXPECT_EQ(read.dxHR, written.dxHR);
    EXPECT_EQ(read.nxLR, written.nxLR);
    EXPECT_EQ(read.ntrain, written.ntrain);
    EXPECT_EQ(read.RPradius, written.RPradius);
    EXPECT_EQ(read.RPheight, written.RPheight);
    EXPECT_EQ(read.RPsize, written.RPsize);
    EXPECT_EQ(read.ACradius, written.ACradius);
    EXPECT_EQ(read.ACheight, written.ACheight);
    EXPECT_EQ(read.ACsize, written.ACsize);
    EXPECT_EQ(read.PCradius, written.PCradius);
    EXPECT_EQ(read.PCheight, written.PCheight);
    EXPECT_EQ(read.PCsize, written.PCsize);
    EXPECT_EQ(read.nrot, written.nrot);
}

// Exact equality fits only finite tails: a NaN would differ even from itself.
void expectTailsEqual(const model_file_tail& read, const model_file_tail& written)
{
    EXPECT_EQ(read.PCoffset[0], written.PCoffset[0]);
    EXPECT_EQ(read.PCoffset[1], written.PCoffset[1]);
    EXPECT_EQ(read.ACalong, written.ACalong);
    EXPECT_EQ(read.ACacross, written.ACacross);
    EXPECT_EQ(read.RPcenter[0], written.RPcenter[0]);
    EXPECT_EQ(read.RPcenter[1], written.RPcenter[1]);
}

// The message the reader of the detectors gives instead of the pipeline's: only the opening differs.
void expectRefused(const std::function<void()>& read, const std::string& message)
{
    // Runs the whole call inside the try, so the failure line after it is reached only when
    // nothing was thrown. An exception that is not a Failure passes through and fails the test by
    // itself.
    try {
        read();
        ADD_FAILURE() << "no Failure thrown";
    } catch (const Failure& failure) {
        // The full text is compared, with its leading and trailing newlines, so rewording a
        // message means changing the expectations here too.
        EXPECT_EQ(std::string(failure.what()), message);
        EXPECT_EQ(failure.status(), 1);
    }
}

// Files in the model's folder whose names extend the model's name: what a write left beside it.
std::vector<std::string> temporariesBeside(const std::string& path)
{
    const std::filesystem::path model(path);
    std::vector<std::string> found;
    std::error_code error;
    // With the error_code form a folder that does not exist gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(model.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        // The added dot keeps the model itself and unrelated longer names out: beside example.mdl,
        // example.mdl.x is counted but example.mdl and example.mdlx are not.
        if (name.size() > model.filename().string().size() && name.starts_with(model.filename().string() + ".")) {
            found.push_back(name);
        }
    }
    return found;
}

}  // namespace

// The expected size follows from the example: 60 bytes of header, 2 volumes x 3 rotations x (5 + 7
// + 9) values x 4 bytes = 504, and 24 bytes of tail, 588 in all.
TEST(ModelFileWriter, WritesTheInterleavedLayoutByteForByte)
{
    const model_file_hdr header = exampleHeader();
    const ModelPatterns patterns = numberedPatterns(header);
    const std::string path = temporaryModelPath("example.mdl");
    writeModelFile(path, header, patterns, exampleTail());

    const std::vector<unsigned char> bytes = readBytes(path);
    // Stops the test on a wrong size, because the fixed offsets read below would otherwise run
    // past the end.
    ASSERT_EQ(bytes.size(), 588u);
    EXPECT_EQ(bytes, assembleModelBytes(header, patterns, exampleTail()));
    // nxHR = 21 little-endian at offset 0.
    EXPECT_EQ(bytes[0], 21);
    // The individual values below are a second check with literal offsets: they would still catch
    // a mistake in the layout that the writer and assembleModelBytes had in common.
    EXPECT_EQ(bytes[1], 0);
    // The AC block of the second training volume starts at byte 372 with its rotation 0, offset 0.
    EXPECT_EQ(floatAt(bytes, 372), 21000.0f);
    // Its last value before the tail is PC, t 1, rotation 2, offset 8; the tail starts at 564.
    EXPECT_EQ(floatAt(bytes, 560), 31208.0f);
    EXPECT_EQ(floatAt(bytes, 564), -12.5f);
    // A completed write must leave the model alone in its folder, with no partial file next to it.
    EXPECT_TRUE(temporariesBeside(path).empty());
}

TEST(ModelFileReader, ReadsBackWhatTheWriterWroteFieldForField)
{
    const std::string path = temporaryModelPath("example.mdl");
    writeModelFile(path, exampleHeader(), numberedPatterns(exampleHeader()), exampleTail());
    const LandmarkModel model = readLandmarkModel(path);
    EXPECT_EQ(model.path, path);
    expectHeadersEqual(model.header, exampleHeader());
    expectTailsEqual(model.tail, exampleTail());
    // The template offsets are the shapes the example's header names (radius, height).
    const struct {
        Landmark landmark;
        int radius;
        int height;
    } shapes[] = {{Landmark::RP, 1, 1}, {Landmark::AC, 0, 7}, {Landmark::PC, 0, 9}};
    // The expected offsets come from literal shapes and not from the loaded header, so a reader
    // that mixed up two landmarks' shapes would not agree with itself here.
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.height);
        const TemplateOffsets& offsets = templateOffsetsOf(model, shape.landmark);
        const TemplateOffsets expected = defineTemplate(shape.radius, shape.height);
        EXPECT_EQ(offsets.di, expected.di);
        EXPECT_EQ(offsets.dj, expected.dj);
        EXPECT_EQ(offsets.dk, expected.dk);
    }
}

// Works one landmark at a time, using the code that numberedPatterns gives it as the leading digit
// of the expected value.
TEST(ModelFileReader, MeanTemplatesAverageEachLandmarksOwnBlocks)
{
    // Every value of the 588-byte example names its landmark, volume, rotation and offset, so a block
    // read from the wrong place shows in the mean: the mean over t = 0, 1 is L*10000 + 500 + r*100 + m.
    const std::string path = temporaryModelPath("example.mdl");
    writeModelFile(path, exampleHeader(), numberedPatterns(exampleHeader()), exampleTail());
    const struct {
        Landmark landmark;
        int code;
        int size;
    } rows[] = {{Landmark::RP, 1, 5}, {Landmark::AC, 2, 7}, {Landmark::PC, 3, 9}};
    const LandmarkModel model = readLandmarkModel(path);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const std::vector<float>& means = meanTemplatesOf(model, row.landmark);
        // The volumes are averaged away but the rotations are kept, so there are nrot * size
        // means: 15 for RP, 21 for AC and 27 for PC. The assertion guards the indexing below.
        ASSERT_EQ(means.size(), static_cast<std::size_t>(3 * row.size));
        for (int r = 0; r < 3; r++) {
            for (int m = 0; m < row.size; m++) {
                // For AC, rotation 2, offset 3, the two volumes hold 20203 and 21203; their mean
                // is 20703, found at index 2 * 7 + 3 = 17.
                EXPECT_EQ(means[static_cast<std::size_t>(r * row.size + m)],
                          static_cast<float>(row.code * 10000 + 500 + r * 100 + m));
            }
        }
    }
}

// With ntrain 1 the mean is a sum of one value divided by 1, so the templates must equal the
// patterns exactly, in the same order of rotation and offset.
TEST(ModelFileReader, SingleTrainingVolumeMeansAreTheStoredPatterns)
{
    // The three shapes give 15, 13 and 5 voxels, all different, so a block read with another
    // landmark's size cannot match.
    model_file_hdr written = modelHeader(15, 7, 1.0f, 8, 1, 2, {1, 3}, {2, 1}, {1, 1});
    ModelPatterns patterns = numberedPatterns(written);
    patterns.ac[3] = 0.1f;  // not a whole number: the quotient by 1 keeps it exactly
    const std::string path = temporaryModelPath("single.mdl");
    writeModelFile(path, written, patterns, exampleTail());
    const LandmarkModel model = readLandmarkModel(path);
    EXPECT_EQ(model.rpTemplates, patterns.rp);
    EXPECT_EQ(model.acTemplates, patterns.ac);
    EXPECT_EQ(model.pcTemplates, patterns.pc);
}

TEST(ModelFileReader, MeanTemplatesAreSummedInDoublePrecision)
{
    // 2^24 + 1 + 1 is 16777218 in double, but 16777216 when summed in float.
    model_file_hdr written = modelHeader(15, 7, 1.0f, 8, 3, 1, {0, 1}, {0, 1}, {0, 1});
    // One rotation and one voxel per landmark, so the three values in each list are the three
    // volumes' contributions to a single mean.
    const ModelPatterns patterns{{16777216.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 1.0f}};
    const std::string path = temporaryModelPath("double.mdl");
    writeModelFile(path, written, patterns, exampleTail());
    const LandmarkModel model = readLandmarkModel(path);
    // 16777218 / 3 is exactly 5592406, while the float sum 16777216 would give 5592405.5. The AC
    // and PC quotients are not exact, so they also pin down that the division is done in double
    // and rounded to float once.
    EXPECT_EQ(model.rpTemplates, std::vector<float>{5592406.0f});
    EXPECT_EQ(model.acTemplates, std::vector<float>{static_cast<float>(5.0 / 3.0)});
    EXPECT_EQ(model.pcTemplates, std::vector<float>{static_cast<float>(1.0 / 3.0)});
}

// The one-view form stores the mean over the views; read back, it must give the same templates as the
// full store to the bit. The values are chosen so that any other way of averaging (float sums, another
// order of views, a division in float) gives other floats.
TEST(ModelOneViewForm, ReadsBackAsTheFullStoresMeanTemplatesBitForBit)
{
    // Three views are needed for the order of summation to matter, and two rotation steps show
    // that each step is averaged on its own.
    const model_file_hdr full = modelHeader(15, 7, 1.0f, 8, 3, 2, {0, 1}, {0, 1}, {0, 1});
    // Per landmark: 3 views x 2 rotation steps of one value, view-major as the file stores them.
    const ModelPatterns patterns{{16777216.0f, 0.1f, 1.0f, 0.2f, 1.0f, 0.3f},
                                 {1e8f, 1.0f, 1.0f, 3.0f, -1e8f, 7.0f},
                                 {0.7f, -0.3f, 0.1f, 0.11f, 0.2f, 1e-7f}};
    const std::string fullPath = temporaryModelPath("full.mdl");
    writeModelFile(fullPath, full, patterns, exampleTail());
    // Only the header and patterns are reduced; the tail does not depend on the views and is
    // passed unchanged to both writes.
    const OneViewModel oneView = oneViewForm(full, patterns);
    const std::string oneViewPath = temporaryModelPath("oneview.mdl");
    writeModelFile(oneViewPath, oneView.header, oneView.patterns, exampleTail());

    EXPECT_EQ(oneView.header.ntrain, 1);
    model_file_hdr sameButOneView = full;
    sameButOneView.ntrain = 1;
    // Comparing the assembled bytes covers all fifteen header fields at once and shows that
    // nothing but ntrain was altered.
    EXPECT_EQ(assembleHeaderBytes(oneView.header), assembleHeaderBytes(sameButOneView));
    const LandmarkModel fromFull = readLandmarkModel(fullPath);
    const LandmarkModel fromOneView = readLandmarkModel(oneViewPath);
    for (const Landmark landmark : {Landmark::RP, Landmark::AC, Landmark::PC}) {
        const std::vector<float>& expected = meanTemplatesOf(fromFull, landmark);
        const std::vector<float>& found = meanTemplatesOf(fromOneView, landmark);
        ASSERT_EQ(found.size(), expected.size());
        // Compares the bits rather than the values, so that even 0.0 and -0.0, which == treats as
        // equal, count as different.
        EXPECT_EQ(std::memcmp(found.data(), expected.data(), 4 * found.size()), 0);
    }
    // Step 0 sums 1e8 + 1 - 1e8 = 1 in double; in float the 1 is lost beside 1e8 and the mean
    // would be 0. Step 1 sums 1 + 3 + 7 = 11.
    EXPECT_EQ(fromOneView.acTemplates,
              (std::vector<float>{static_cast<float>(1.0 / 3.0), static_cast<float>(11.0 / 3.0)}));
    expectTailsEqual(fromOneView.tail, fromFull.tail);
    // Header, one view of 2 rotation steps per landmark, tail.
    EXPECT_EQ(readBytes(oneViewPath).size(), std::size_t{60 + 3 * 2 * 4 + 24});
}

// The reader must find the tail by counting from the header, not back from the end of the file:
// with 7 bytes added, the last 24 bytes start at 571 instead of 564.
TEST(ModelFileReader, BytesAfterTheTailChangeNothing)
{
    const std::string path = temporaryModelPath("trailing.mdl");
    std::vector<unsigned char> bytes =
        assembleModelBytes(exampleHeader(), numberedPatterns(exampleHeader()), exampleTail());
    // The first four added bytes form a NaN when read as a little-endian float, so taking them for
    // model data would show.
    bytes.insert(bytes.end(), {0xff, 0xff, 0xff, 0x7f, 1, 2, 3});
    writeBytes(path, bytes);
    const LandmarkModel model = readLandmarkModel(path);
    expectTailsEqual(model.tail, exampleTail());
    EXPECT_EQ(model.pcTemplates.back(), 30708.0f);  // PC, mean over t, rotation 2, offset 8
}

TEST(ModelFileReader, UnopenableFileIsNamed)
{
    // The path is built but no file is written to it, so opening it has to fail.
    const std::string path = temporaryModelPath("missing.mdl");
    expectRefused([&] { readLandmarkModel(path); }, "\nI cannot open the model file: " + path + ".\n\n");
}

// Each row starts again from the valid example, so the reason in the message can come only from
// what that row changes.
TEST(ModelFileReader, RefusesInvalidModelsNamingTheFileAndTheField)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Bytes = std::vector<unsigned char>;
    // Each row breaks one thing of the valid example, in its header, its tail or its bytes.
    const struct {
        const char* name;
        // Changes the structures before they are turned into bytes; left null in rows that damage
        // the bytes directly.
        std::function<void(model_file_hdr&, model_file_tail&)> breakModel;
        // Changes the finished bytes, for faults of length that no header or tail value can
        // express.
        std::function<void(Bytes&)> breakBytes;
        // The middle of the expected message; the loop adds the file name before it and the full
        // stop after it.
        const char* reason;
    } rows[] = {
        {"nxHR zero", [](auto& h, auto&) { h.nxHR = 0; }, nullptr, "nxHR is 0 but must be positive"},
        {"nzHR negative", [](auto& h, auto&) { h.nzHR = -3; }, nullptr, "nzHR is -3 but must be positive"},
        {"nxLR zero", [](auto& h, auto&) { h.nxLR = 0; }, nullptr, "nxLR is 0 but must be positive"},
        {"ntrain zero", [](auto& h, auto&) { h.ntrain = 0; }, nullptr, "ntrain is 0 but must be positive"},
        {"nrot negative", [](auto& h, auto&) { h.nrot = -1; }, nullptr, "nrot is -1 but must be positive"},
        {"dxHR zero", [](auto& h, auto&) { h.dxHR = 0.0f; }, nullptr, "dxHR is 0 but must be a finite positive number"},
        {"dxHR negative", [](auto& h, auto&) { h.dxHR = -1.5f; }, nullptr,
         "dxHR is -1.5 but must be a finite positive number"},
        {"dxHR nan", [nan](auto& h, auto&) { h.dxHR = nan; }, nullptr,
         "dxHR is nan but must be a finite positive number"},
        {"dxHR inf", [inf](auto& h, auto&) { h.dxHR = inf; }, nullptr,
         "dxHR is inf but must be a finite positive number"},
        {"search band", [](auto& h, auto&) { h.nzHR = 6; }, nullptr,
         "nzHR is 6 but the search band needs at least 7 slices"},
        {"HR grid too large",
         [](auto& h, auto&) {
             // The in-plane product, 400 million, still fits in 32 bits; only the slices take it
             // to 4 billion, past the limit.
             h.nxHR = 20000;
             h.nzHR = 10;
         },
         nullptr, "the HR grid of 20000 x 20000 x 10 voxels has more than 2147483647 voxels"},
        {"LR grid too large",
         [](auto& h, auto&) {
             // 46341 is the smallest side whose square, 2147488281, exceeds 2147483647. The HR
             // side is cut to 5 so that the HR grid stays small and the LR grid is the one
             // refused.
             h.nxLR = 46341;
             h.nzHR = 7;
             h.nxHR = 5;
         },
         nullptr, "the LR grid of 46341 x 46341 x 7 voxels has more than 2147483647 voxels"},
        {"RPradius negative", [](auto& h, auto&) { h.RPradius = -1; }, nullptr,
         "RPradius is -1 but must not be negative"},
        {"PCheight negative", [](auto& h, auto&) { h.PCheight = -2; }, nullptr,
         "PCheight is -2 but must not be negative"},
        {"ACradius beyond 16 bits", [](auto& h, auto&) { h.ACradius = 40000; }, nullptr,
         "ACradius is 40000 but template offsets must not exceed 32767"},
        {"RPsize zero", [](auto& h, auto&) { h.RPsize = 0; }, nullptr, "RPsize is 0 but must be positive"},
        {"ACsize against its shape",
         [](auto& h, auto&) {
             // A slice of radius 2 has 13 voxels, and 3 slices make 39. A size of 12 would also
             // announce 708 bytes, more than the 588 present, so the shape has to be checked
             // before the file length.
             h.ACradius = 2;
             h.ACheight = 3;
             h.ACsize = 12;
         },
         nullptr, "ACsize is 12 but a template of radius 2 and height 3 has 39 voxels"},
        {"PCsize against its shape", [](auto& h, auto&) { h.PCsize = 8; }, nullptr,
         "PCsize is 8 but a template of radius 0 and height 9 has 9 voxels"},
        {"one byte short", nullptr, [](Bytes& b) { b.pop_back(); },
         "the file is 587 bytes long but its header announces 588 bytes"},
        {"header only", nullptr, [](Bytes& b) { b.resize(60); },
         "the file is 60 bytes long but a model needs at least 84 bytes"},
        {"more data than a file holds",
         [](auto& h, auto&) {
             // The product of the two counts is about 4.6e18; multiplied by 21 values of 4 bytes
             // it no longer fits in 64 bits, so the size must be refused without relying on a
             // wrapped product.
             h.ntrain = 2147483647;
             h.nrot = 2147483647;
         },
         nullptr, "ntrain 2147483647 and nrot 2147483647 announce more pattern data than a file can hold"},
        {"tail nan", [nan](auto&, auto& t) { t.ACalong = nan; }, nullptr, "ACalong is nan but must be finite"},
        {"tail inf", [inf](auto&, auto& t) { t.RPcenter[1] = -inf; }, nullptr, "RPcenter y is -inf but must be finite"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model_file_hdr header = exampleHeader();
        model_file_tail tail = exampleTail();
        Bytes bytes = assembleModelBytes(header, numberedPatterns(header), tail);
        if (row.breakModel) {
            // Only the header and the tail change; the pattern data stay those of the valid example.
            row.breakModel(header, tail);
            // Assembled with the valid header, because a broken one could ask for negative or
            // enormous pattern blocks. Only the last 24 bytes of this copy are used.
            const Bytes broken = assembleModelBytes(exampleHeader(), numberedPatterns(exampleHeader()), tail);
            const Bytes brokenHeader = assembleHeaderBytes(header);
            // Overwrites the first 60 bytes in place, so the file keeps its 588 bytes whatever the
            // new header announces.
            std::copy(brokenHeader.begin(), brokenHeader.end(), bytes.begin());
            std::copy(broken.end() - 24, broken.end(), bytes.end() - 24);
        }
        // An empty std::function tests as false, so a row with nullptr skips this step.
        if (row.breakBytes) {
            row.breakBytes(bytes);
        }
        const std::string path = temporaryModelPath("invalid.mdl");
        writeBytes(path, bytes);
        const std::string message = "\nInvalid model file " + path + ": " + row.reason + ".\n\n";
        expectRefused([&] { readLandmarkModel(path); }, message);
    }
}

// The example needs 2 * 3 * 7 = 42 AC values. One too few must be refused before a file appears
// under the model's name.
TEST(ModelFileWriter, RefusesPatternsThatDoNotFitTheHeader)
{
    const std::string path = temporaryModelPath("mismatch.mdl");
    ModelPatterns patterns = numberedPatterns(exampleHeader());
    patterns.ac.pop_back();
    expectRefused(
        [&] { writeModelFile(path, exampleHeader(), patterns, exampleTail()); },
        "\nInvalid model file " + path + ": the AC patterns hold 41 values but ntrain * nrot * ACsize is 42.\n\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ModelFileWriter, RefusesAnInvalidHeader)
{
    const std::string path = temporaryModelPath("invalid_header.mdl");
    model_file_hdr header = exampleHeader();
    // Set before numberedPatterns is called below, so the patterns agree with the size of 6 and
    // only the mismatch with the shape is left to refuse.
    header.RPsize = 6;
    expectRefused(
        [&] { writeModelFile(path, header, numberedPatterns(header), exampleTail()); },
        "\nInvalid model file " + path + ": RPsize is 6 but a template of radius 1 and height 1 has 5 voxels.\n\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ModelFileWriter, UnwritableFolderLeavesNothingBehind)
{
    // The slash makes the last part a file in a folder that is never created, so the write cannot
    // succeed.
    const std::string path = temporaryModelPath("no_such_folder/model.mdl");
    expectRefused([&] { writeModelFile(path, exampleHeader(), numberedPatterns(exampleHeader()), exampleTail()); },
                  "\nCould not write the model file " + path + ".\n\n");
    EXPECT_TRUE(temporariesBeside(path).empty());
}

// The in-plane size of 11 is the header's own nxLR. Both grids share the 9 slices and their 1.5 mm
// spacing, so a slice index means the same in either.
TEST(ModelGrids, LRGridDoublesTheInPlaneVoxelSizeOnly)
{
    const model_file_hdr header = exampleHeader();
    const dim hr = hrGrid(header);
    const dim lr = lrGrid(header);
    EXPECT_EQ(hr.nx, 21);
    EXPECT_EQ(hr.ny, 21);
    EXPECT_EQ(hr.nz, 9);
    EXPECT_EQ(hr.dx, 1.5f);
    EXPECT_EQ(hr.dy, 1.5f);
    EXPECT_EQ(hr.dz, 1.5f);
    EXPECT_EQ(lr.nx, 11);
    EXPECT_EQ(lr.ny, 11);
    EXPECT_EQ(lr.nz, 9);
    EXPECT_EQ(lr.dx, 3.0f);
    EXPECT_EQ(lr.dy, 3.0f);
    EXPECT_EQ(lr.dz, 1.5f);
    EXPECT_EQ(templateSizeOf(header, Landmark::RP), 5);
    EXPECT_EQ(templateSizeOf(header, Landmark::AC), 7);
    EXPECT_EQ(templateSizeOf(header, Landmark::PC), 9);
}
