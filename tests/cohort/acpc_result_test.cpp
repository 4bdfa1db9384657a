/*
 * Tests the AC-PC result file and the composition of two results. The result tests write text with
 * acpcResultText, or spoil such text by hand, and read it back through a temporary file with
 * readAcpcResult. They hold the format to three promises: numbers come back bit for bit, the
 * layout stays fixed byte by byte, and a malformed file is refused with a message that names it.
 * The composition tests cover a target without an inverse, the names and direction in the output,
 * and the help words.
 */
#include "cohort/acpc_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "cohort/result_composition.h"
#include "common/failure.h"

namespace {

// The unnamed stream is destroyed at the end of its statement, so the file is flushed and closed
// before the path is returned. Binary mode keeps line ends as written. A file of the same name is
// overwritten, which lets the malformed cases share one name.
std::string writeTemporary(const std::string& name, const std::string& text)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Compares the bytes because == takes -0.0f and 0.0f for equal and would miss a lost sign.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values whose shortest decimal forms lose bits at fewer than nine digits, a negative zero (which
// "%f" prints with its sign), the smallest subnormal and the largest float.
AcpcResult awkwardResult()
{
    AcpcResult result{"sub dir/volume one.nii.gz", "LPI", "models/T1acpc.mdl", {}, 74.123456789012345};
    // 16777217 is 2^24 + 1, which a float cannot hold, so the stored value is 16777216.
    // 0.99999994f is the float just below 1. The last four values keep the bottom row of an affine
    // matrix.
    const float values[16] = {0.1f,
                              -0.0f,
                              1.0f / 3.0f,
                              16777217.0f,
                              std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::min(),
                              0.99999994f,
                              2.7182817f,
                              -123.456789f,
                              1e-7f,
                              -8.64660358f,
                              0.0f,
                              0.0f,
                              0.0f,
                              1.0f};
    std::memcpy(result.acpc.data(), values, sizeof values);
    return result;
}

TEST(AcpcResult, EveryElementReadsBackBitForBit)
{
    const AcpcResult written = awkwardResult();
    const AcpcResult read = readAcpcResult(writeTemporary("acpc_result_round_trip.txt", acpcResultText(written)));
    EXPECT_EQ(read.volume, written.volume);
    EXPECT_EQ(read.orientationCode, "LPI");
    EXPECT_EQ(read.model, "models/T1acpc.mdl");
    // Exact equality on a double: the distance has to be written with enough digits to come back
    // unchanged, not just close.
    EXPECT_EQ(read.acpcDistanceMm, written.acpcDistanceMm);
    for (std::size_t n = 0; n < 16; n++) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(sameBits(read.acpc[n], written.acpc[n])) << read.acpc[n] << " vs " << written.acpc[n];
    }
}

TEST(AcpcResult, TextIsTheDocumentedLayout)
{
    // Pins the text byte for byte, so a change of layout shows up here even if reader and writer
    // change together. 0.1f appears as 0.100000001, its nine significant digits, while 0.5 gets no
    // padding. Confidence and review state are not set, so their lines show the defaults.
    AcpcResult result{"colin.hdr", "RAS", "m.mdl", {}, 27.5};
    result.acpc = {0.5f, -0.0f, 0.1f, 8.64660358f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(acpcResultText(result),
              "# tessaloid AC-PC result\n"
              "volume\tcolin.hdr\n"
              "orientation\tRAS\n"
              "model\tm.mdl\n"
              "acpcDistanceMm\t27.5\n"
              "acpc\t0.5\t-0\t0.100000001\t8.64660358\n"
              "acpc\t0\t1\t0\t0\n"
              "acpc\t0\t0\t1\t0\n"
              "acpc\t0\t0\t0\t1\n"
              "confidence\t1.000\n"
              "needsReview\tno\n");
}

TEST(AcpcResult, AResultThatNeedsReviewSaysWhyAndReadsBack)
{
    AcpcResult written = awkwardResult();
    written.confidence = 0.0;
    written.needsReview = true;
    // The reasons hold a dash outside ASCII, a semicolon and spaces, so reading back also shows
    // that the rest of the line is kept whole.
    written.reviewReasons = "AC-PC distance 10.7 mm is outside 22.6\u201332 mm; PC score 6874 is low";
    const std::string text = acpcResultText(written);
    EXPECT_EQ(text.substr(text.find("confidence")),
              "confidence\t0.000\nneedsReview\tyes\nreviewReasons\t" + written.reviewReasons + "\n");
    const AcpcResult read = readAcpcResult(writeTemporary("acpc_result_review.txt", text));
    EXPECT_EQ(read.confidence, 0.0);
    EXPECT_TRUE(read.needsReview);
    EXPECT_EQ(read.reviewReasons, written.reviewReasons);
}

TEST(AcpcResult, NameWithLineBreakIsRefusedBeforeWriting)
{
    AcpcResult result = awkwardResult();
    // The format holds one item a line, so a line break inside a name would split its record. The
    // writer has to refuse it, as a reader could not tell the pieces apart.
    result.volume = "two\nlines.nii";
    EXPECT_THROW(acpcResultText(result), Failure);
}

TEST(AcpcResult, MalformedFilesAreRefusedNamingTheFile)
{
    const std::string good = acpcResultText(awkwardResult());
    // The tab in the search text keeps it from matching the acpcDistanceMm line, so rows starts at
    // the first matrix row and runs to the end of the text.
    const std::string rows = good.substr(good.find("acpc\t"));
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    };
    // Each text breaks one rule, and expected is a piece of the message for that rule, so a file
    // refused for another reason fails the test. "three rows" cuts the text before its last matrix
    // row. 1e39 is a valid double but lies above the largest float, about 3.4e38.
    const Case cases[] = {
        {"other title", "# something else\n" + good.substr(good.find('\n') + 1), "its first line"},
        {"empty", "", "its first line"},
        {"no volume", "# tessaloid AC-PC result\norientation\tRAS\n" + rows, "volume or orientation"},
        {"three rows", good.substr(0, good.rfind("acpc\t")), "3 acpc lines"},
        {"five rows", good + "acpc\t0\t0\t0\t1\n", "more than four acpc lines"},
        {"three elements", "# tessaloid AC-PC result\nvolume\tv\norientation\tRAS\nacpc\t1\t2\t3\n", "fewer than four"},
        {"five elements", "# tessaloid AC-PC result\nvolume\tv\norientation\tRAS\nacpc\t1\t2\t3\t4\t5\n",
         "more than four elements"},
        {"word", "# tessaloid AC-PC result\nvolume\tv\norientation\tRAS\nacpc\t1\tx\t3\t4\n", "'x' is not"},
        {"trailing text", "# tessaloid AC-PC result\nvolume\tv\norientation\tRAS\nacpc\t1\t2mm\t3\t4\n",
         "'2mm' is not"},
        {"not finite", "# tessaloid AC-PC result\nvolume\tv\norientation\tRAS\nacpc\t1\tnan\t3\t4\n", "'nan' is not"},
        {"overflow", "# tessaloid AC-PC result\nvolume\tv\norientation\tRAS\nacpc\t1\t1e39\t3\t4\n", "'1e39' is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeTemporary("acpc_result_malformed.txt", c.text);
        // A plain EXPECT_THROW could not look at the message. ADD_FAILURE catches the case where
        // the reader accepts the file and nothing is thrown.
        try {
            readAcpcResult(path);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), exitFailure);
            EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
            EXPECT_NE(std::string(failure.what()).find(c.expected), std::string::npos) << failure.what();
        }
    }
}

TEST(AcpcResult, MissingFileIsNamed)
{
    try {
        readAcpcResult("/nonexistent/folder/x_acpc.txt");
        ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "\nError: could not read the AC-PC result file /nonexistent/folder/x_acpc.txt.\n\n");
    }
}

TEST(ResultComposition, SingularTargetWritesNothing)
{
    AcpcResult target = awkwardResult();
    // An all-zero matrix has no inverse, so there is no transformation into the target's space to
    // write.
    target.acpc = {};
    EXPECT_THROW(composedTransformationText(target, awkwardResult()), Failure);
}

TEST(ResultComposition, NamesComeFromTheResults)
{
    AcpcResult target{"trg.hdr", "RAS", "m", {}, 0};
    AcpcResult subject{"sub.nii.gz", "LPI", "m", {}, 0};
    target.acpc = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The target is the identity, so the result has to be the subject's own matrix with its shift
    // of +2.5. Composing in the opposite direction would print -2.5.
    subject.acpc = {1, 0, 0, 2.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::string text = composedTransformationText(target, subject);
    EXPECT_NE(text.find("\n# sub.nii.gz to trg.hdr transformation:\n1.000000\t0.000000\t0.000000\t2.500000\t\n"),
              std::string::npos)
        << text;
}

TEST(ResultComposition, EveryHelpWordPrintsTheUsage)
{
    for (const char* word : {"-h", "-help", "--help"}) {
        SCOPED_TRACE(word);
        const char* const words[] = {"tessaloid-compose", word};
        try {
            // The count of 2 covers the program name and the help word. The usage text arrives as
            // a Failure with a success status, so returning normally counts as an error.
            runComposition(2, words);
            ADD_FAILURE() << "no usage";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), exitSuccess);
            EXPECT_NE(std::string(failure.what()).find("Usage: tessaloid-compose"), std::string::npos)
                << failure.what();
        }
    }
}

}  // namespace
