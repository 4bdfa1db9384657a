// Damaged models given to the tool: the model is the first file read, so each is refused with its
// message and a non-zero status before any volume is read or output file written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <limits>

#include "bad_input_run.h"

namespace {

// Byte offsets of the header fields, in file order.
enum HeaderField : std::size_t {
    // Each field takes 4 bytes, so the offset is 4 times its position: nrot, the fifteenth, is at
    // 56 and ends at modelHeaderLength. Being unscoped, the values convert to std::size_t where
    // putInt32 and putFloat32 expect an offset.
    nxHR = 0,
    nzHR = 4,
    dxHR = 8,
    nxLR = 12,
    ntrain = 16,
    RPradius = 20,
    RPheight = 24,
    RPsize = 28,
    ACradius = 32,
    ACheight = 36,
    ACsize = 40,
    PCradius = 44,
    PCheight = 48,
    PCsize = 52,
    nrot = 56,
};

// The small model's length: 60 + 4 * ntrain 2 * nrot 3 * sizes (13 + 15 + 15) + 24.
constexpr std::size_t smallModelLength = 1116;

// The "@" is replaced by the run's folder in BadInputRun::withFolder, so the expected text does
// not depend on where that folder lies.
std::string invalidModel(const std::string& reason) { return "\nInvalid model file @small.mdl: " + reason + ".\n\n"; }

}  // namespace

// Changes one 32-bit field of the valid small model per row and expects the reason given in the
// message. The field named can differ from the one changed: raising ACradius to 2 makes ACsize
// wrong, since a radius of 2 covers 13 offset pairs and 13 * 3 slices = 39, not 15.
TEST(BadInputModel, EachValidatedHeaderFieldBrokenInTurn)
{
    struct Case {
        HeaderField field;
        std::int32_t value;
        std::string reason;
    };
    // The announced length is 84 + 4 * ntrain * nrot * 43: ntrain 3 gives 84 + 1548 = 1632, and
    // the largest nrot gives 84 + 344 * 2147483647 = 738734374652, which needs 64-bit arithmetic.
    // For the grids, 20000 * 20000 * 7 = 2800000000 passes the 32-bit limit.
    const Case cases[] = {
        {nxHR, 0, "nxHR is 0 but must be positive"},
        {nxHR, -32, "nxHR is -32 but must be positive"},
        {nzHR, 0, "nzHR is 0 but must be positive"},
        {nzHR, 6, "nzHR is 6 but the search band needs at least 7 slices"},
        {nxLR, -1, "nxLR is -1 but must be positive"},
        {ntrain, 0, "ntrain is 0 but must be positive"},
        {ntrain, std::numeric_limits<std::int32_t>::min(), "ntrain is -2147483648 but must be positive"},
        {nrot, 0, "nrot is 0 but must be positive"},
        {RPradius, -1, "RPradius is -1 but must not be negative"},
        {RPheight, 32768, "RPheight is 32768 but template offsets must not exceed 32767"},
        {RPsize, 12, "RPsize is 12 but a template of radius 2 and height 1 has 13 voxels"},
        {ACradius, 2, "ACsize is 15 but a template of radius 2 and height 3 has 39 voxels"},
        {ACheight, -3, "ACheight is -3 but must not be negative"},
        {ACsize, 0, "ACsize is 0 but must be positive"},
        {PCradius, 40000, "PCradius is 40000 but template offsets must not exceed 32767"},
        {PCheight, 5, "PCsize is 15 but a template of radius 1 and height 5 has 25 voxels"},
        {PCsize, -15, "PCsize is -15 but must be positive"},
        // Grids whose voxel count does not fit a 32-bit count cannot be allocated or indexed.
        {nxHR, 20000, "the HR grid of 20000 x 20000 x 7 voxels has more than 2147483647 voxels"},
        {nxLR, 46341, "the LR grid of 46341 x 46341 x 7 voxels has more than 2147483647 voxels"},
        {nxHR, std::numeric_limits<std::int32_t>::max(),
         "the HR grid of 2147483647 x 2147483647 x 7 voxels has more than 2147483647 voxels"},
        {nzHR, std::numeric_limits<std::int32_t>::max(),
         "the HR grid of 32 x 32 x 2147483647 voxels has more than 2147483647 voxels"},
        // Counts that announce more data than the file holds, or than any file can hold.
        {ntrain, 3, "the file is 1116 bytes long but its header announces 1632 bytes"},
        {nrot, std::numeric_limits<std::int32_t>::max(),
         "the file is 1116 bytes long but its header announces 738734374652 bytes"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.reason);
        BadInputRun run;
        std::vector<unsigned char> bytes = smallModelBytes();
        putInt32(bytes, row.field, row.value);
        writeFileBytes(run.model(), bytes);
        run.expectRefused(invalidModel(row.reason), 1);
    }
}

// NaN gets rows of its own because it fails every ordered comparison: a check written as value <=
// 0 would let it through. Zero is refused for dxHR but not in the tail, where the small model
// itself holds zeros.
TEST(BadInputModel, VoxelSizeAndTailValuesMustBeFinite)
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        std::size_t offset;
        float value;
        std::string reason;
    };
    // The tail starts at 1116 - 24 = 1092 and holds six floats, so the rows step by 4 up to tail +
    // 20, the last value.
    const std::size_t tail = smallModelLength - modelTailLength;
    const Case cases[] = {
        {dxHR, 0.0f, "dxHR is 0 but must be a finite positive number"},
        {dxHR, -1.0f, "dxHR is -1 but must be a finite positive number"},
        {dxHR, notANumber, "dxHR is nan but must be a finite positive number"},
        {dxHR, infinity, "dxHR is inf but must be a finite positive number"},
        {tail + 0, notANumber, "PCoffset x is nan but must be finite"},
        {tail + 4, -infinity, "PCoffset y is -inf but must be finite"},
        {tail + 8, notANumber, "ACalong is nan but must be finite"},
        {tail + 12, infinity, "ACacross is inf but must be finite"},
        {tail + 16, notANumber, "RPcenter x is nan but must be finite"},
        {tail + 20, infinity, "RPcenter y is inf but must be finite"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.reason);
        BadInputRun run;
        std::vector<unsigned char> bytes = smallModelBytes();
        putFloat32(bytes, row.offset, row.value);
        writeFileBytes(run.model(), bytes);
        run.expectRefused(invalidModel(row.reason), 1);
    }
}

// Below 84 bytes (60 of header and 24 of tail) the message gives that minimum; from 84 on the
// length announced by the header is compared instead. The rows at 83 and 84 sit on either side of
// that change.
TEST(BadInputModel, TruncatedAndOverlongModels)
{
    // The expected texts spell out 1116 and 558, so a change in the fixture's size must stop the
    // test here rather than fail in the rows.
    ASSERT_EQ(smallModelBytes().size(), smallModelLength);
    struct Case {
        std::size_t length;
        std::string reason;
    };
    const Case cases[] = {
        {0, "the file is 0 bytes long but a model needs at least 84 bytes"},
        {59, "the file is 59 bytes long but a model needs at least 84 bytes"},
        {83, "the file is 83 bytes long but a model needs at least 84 bytes"},
        {84, "the file is 84 bytes long but its header announces 1116 bytes"},
        {smallModelLength / 2, "the file is 558 bytes long but its header announces 1116 bytes"},
        {smallModelLength - 1, "the file is 1115 bytes long but its header announces 1116 bytes"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.reason);
        BadInputRun run;
        std::vector<unsigned char> bytes = smallModelBytes();
        bytes.resize(row.length);
        writeFileBytes(run.model(), bytes);
        run.expectRefused(invalidModel(row.reason), 1);
    }
}

TEST(BadInputModel, ModelThatIsNotARegularFileIsNotOpened)
{
    // One run serves all three cases, as a refusal must leave the folder unchanged. The directory
    // and the FIFO are made before their calls, because expectRefused lists the entries first.
    BadInputRun run;
    std::vector<std::string> arguments = run.arguments();
    // Index 1 is the value after -m in BadInputRun::arguments().
    arguments[1] = run.path("missing.mdl");
    run.expectRefused(arguments, "\nI cannot open the model file: @missing.mdl.\n\n", 1);

    std::filesystem::create_directory(run.path("folder.mdl"));
    arguments[1] = run.path("folder.mdl");
    run.expectRefused(arguments, "\nI cannot open the model file: @folder.mdl.\n\n", 1);

    // Opening a FIFO would wait for a writer for ever.
    ASSERT_EQ(mkfifo(run.path("fifo.mdl").c_str(), 0600), 0);
    // If the tool did block, the 120-second limit would end it with status -1, and the expected 1
    // would not match.
    arguments[1] = run.path("fifo.mdl");
    run.expectRefused(arguments, "\nI cannot open the model file: @fifo.mdl.\n\n", 1);
}
