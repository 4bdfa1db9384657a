/*
 * Checks the text of a transformation file and how it reaches the disk. Text tests compare the
 * formatted string with literal lines; write tests work in a scratch folder and look at the file,
 * the folder's entries and the console output. Failures go through one helper that expects a
 * thrown Failure with a fixed message and status 1, after which the tests check what is left in
 * the folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../support/scratch_folder.h"
#include "common/failure.h"
#include "outputs/transformation_file.h"

namespace {

// Reads in binary so that line ends are compared as written; a file that cannot be opened gives an
// empty string.
std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed before the next statement reads or
// replaces it.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Target: a turn of 90 degrees about z and a shift; subject: a shift; result: inverse(target)*subject.
RunTransformations knownTransformations()
{
    RunTransformations transformations;
    transformations.target = {0, -1, 0, 12.5f, 1, 0, 0, -3.25f, 0, 0, 1, 0.1234567f, 0, 0, 0, 1};
    transformations.subject = {1, 0, 0, -7, 0, 1, 0, 2, 0, 0, 1, 1000.0004f, 0, 0, 0, 1};
    // The x and y shifts follow from the two above: (-7 - 12.5, 2 + 3.25) = (-19.5, 5.25), turned
    // back by 90 degrees, is (5.25, 19.5).
    transformations.subjectToTarget = {0, 1, 0, 5.25f, -1, 0, 0, 19.5f, 0, 0, 1, 999.876f, 0, 0, 0, 1};
    return transformations;
}

void expectWriteFailure(const std::string& path)
{
    try {
        writeTransformationFile(path, "# tessaloid output\n", 0);
        // Without this a write that succeeds would pass silently; it records the failure and lets
        // the calling test go on.
        ADD_FAILURE() << "no Failure for " << path;
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "\nError: could not write to " + path + ", aborting ...\n");
        EXPECT_EQ(failure.status(), 1);
    }
}

}  // namespace

TEST(TransformationFileText, NineteenLinesWithCommentedVolumeBlocksAndTheResultLast)
{
    // Only the last four rows lack a leading #, so a reader that skips comment lines finds just
    // the result. Each row ends with a tab before the newline. Floats near 1000 lie about 0.00006
    // apart, which is why 1000.0004 prints as 1000.000427 and 999.876 as 999.875977.
    const std::string expected =
        "# tessaloid output\n"
        "\n"
        "# trg.hdr to ACPC transformation:\n"
        "# 0.000000\t-1.000000\t0.000000\t12.500000\t\n"
        "# 1.000000\t0.000000\t0.000000\t-3.250000\t\n"
        "# 0.000000\t0.000000\t1.000000\t0.123457\t\n"
        "# 0.000000\t0.000000\t0.000000\t1.000000\t\n"
        "\n"
        "# dir/sub to ACPC transformation:\n"
        "# 1.000000\t0.000000\t0.000000\t-7.000000\t\n"
        "# 0.000000\t1.000000\t0.000000\t2.000000\t\n"
        "# 0.000000\t0.000000\t1.000000\t1000.000427\t\n"
        "# 0.000000\t0.000000\t0.000000\t1.000000\t\n"
        "\n"
        "# dir/sub to trg.hdr transformation:\n"
        "0.000000\t1.000000\t0.000000\t5.250000\t\n"
        "-1.000000\t0.000000\t0.000000\t19.500000\t\n"
        "0.000000\t0.000000\t1.000000\t999.875977\t\n"
        "0.000000\t0.000000\t0.000000\t1.000000\t\n";
    EXPECT_EQ(transformationFileText("trg.hdr", "dir/sub", knownTransformations()), expected);
}

TEST(TransformationFileText, PrintsEachElementAsTheDoubleOfItsFloat)
{
    // Elements are widened to double before printing: 5e-7 and 2.5e-6 as floats lie just below the
    // half unit and round down, 123456.789 shows its float value, 16777217 is not a float at all.
    RunTransformations transformations;
    // Negative zero must keep its sign in the text. 123456.789f is exactly 123456.7890625, a tie
    // at six decimals that goes to the even digit, 2.
    transformations.subjectToTarget = {-0.0f, 1e-7f, -1e-6f, 123456.789f, 0.0000005f, 2.5e-6f, -2.5e-6f, 16777217.0f,
                                       0,     0,     0,      0,           0,          0,       0,        1};
    const std::string text = transformationFileText("t", "s", transformations);
    // 25 is the length of the title line with its newline, so the comparison starts at the first
    // matrix row.
    const std::string result = text.substr(text.find("# s to t transformation:\n") + 25);
    EXPECT_EQ(result,
              "-0.000000\t0.000000\t-0.000001\t123456.789062\t\n"
              "0.000000\t0.000002\t-0.000002\t16777216.000000\t\n"
              "0.000000\t0.000000\t0.000000\t0.000000\t\n"
              "0.000000\t0.000000\t0.000000\t1.000000\t\n");
}

TEST(WriteTransformationFile, ReplacesAnEarlierFileAndLeavesNoTemporary)
{
    TemporaryFolder folder;
    const std::string path = folder.path("out.txt");
    writeText(path, "an earlier, longer result that must disappear completely\n");
    const std::string text = transformationFileText("t", "s", knownTransformations());
    writeTransformationFile(path, text, 0);
    EXPECT_EQ(fileText(path), text);
    // The folder must hold exactly this name, so a leftover temporary under any name would fail
    // here.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.txt"});
}

TEST(WriteTransformationFile, AnnouncesTheFileWhenVerboseOnceItCanBeCreated)
{
    TemporaryFolder folder;
    const std::string path = folder.path("out.txt");
    testing::internal::CaptureStdout();
    writeTransformationFile(path, "x\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nWriting " + path + " ...\n");

    // No announcement for a file that cannot be created: only the error.
    testing::internal::CaptureStdout();
    expectWriteFailure(folder.path("missing/out.txt"));
    // With verbose 0 a successful write prints nothing either.
    writeTransformationFile(path, "x\n", 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(WriteTransformationFile, AFolderThatDoesNotExistFailsWithExitOneAndLeavesNothing)
{
    TemporaryFolder folder;
    expectWriteFailure(folder.path("missing/out.txt"));
    // The missing parent folder must not be created along the way.
    EXPECT_TRUE(folder.entries().empty());
}

TEST(WriteTransformationFile, AFailedWriteLeavesAnEarlierFileUntouched)
{
    TemporaryFolder folder;
    // A name of the longest length a folder entry may have: the file exists, but no temporary name
    // beside it can be made, so the write fails before the earlier file could be replaced.
    const std::string path = folder.path(std::string(255, 'r'));
    writeText(path, "earlier result\n");
    expectWriteFailure(path);
    EXPECT_EQ(fileText(path), "earlier result\n");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{std::string(255, 'r')});
}

TEST(WriteTransformationFile, AnOutputNameHeldByAFolderFailsAndRemovesTheTemporary)
{
    TemporaryFolder folder;
    const std::string path = folder.path("taken");
    std::filesystem::create_directory(path);
    // The folder is given content so that the test can show it was neither replaced nor emptied.
    writeText(path + "/inside", "kept\n");
    expectWriteFailure(path);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken"});
    EXPECT_EQ(fileText(path + "/inside"), "kept\n");
}
