/*
 * Checks that writing a file in place either replaces it whole or leaves the folder as it was, and
 * that failures carry the right message. writeWholeFile and writeBytesInPlace report through a
 * WriteOutcome, which writeFailureReason turns into text, while writeFileInPlace throws a Failure.
 * Scratch folders are listed afterwards to catch temporaries left behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/scratch_folder.h"
#include "common/failure.h"
#include "common/file_in_place.h"

namespace {

// Gives an empty string for a file that cannot be opened too, so callers compare against text that
// is not empty.
std::string contentOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Returns a marker text when nothing is thrown, so an unexpected success shows up as a mismatch in
// the caller's comparison.
std::string failureText(const std::string& path, const std::string& bytes)
{
    try {
        writeFileInPlace(path, bytes);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.status(), exitFailure);
        return failure.what();
    }
    return "(no failure)";
}

}  // namespace

TEST(WriteWholeFile, AFullDeviceIsReportedWithItsReason)
{
    // Every write to /dev/full fails as a full disk does.
    const std::string bytes(10000, 'x');
    const WriteOutcome outcome = writeWholeFile("/dev/full", bytes.data(), bytes.size());
    EXPECT_FALSE(outcome.complete);
    // Opening the device succeeds and only the writing fails. That is why a reason is given here,
    // while a file that was never created gets none.
    EXPECT_TRUE(outcome.created);
    EXPECT_EQ(outcome.error, ENOSPC);
    EXPECT_EQ(writeFailureReason(outcome), ": No space left on device");
}

TEST(WriteFileInPlace, ReplacesTheFileWholeAndLeavesNothingElse)
{
    TemporaryFolder folder;
    const std::string path = folder.path("out.txt");
    writeFileInPlace(path, "earlier\n");
    writeFileInPlace(path, "now\n");
    EXPECT_EQ(contentOf(path), "now\n");
    // The listing would also show a temporary that had not been renamed or removed.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"out.txt"}));
}

TEST(WriteFileInPlace, AFileThatCannotBeCreatedKeepsThePlainMessage)
{
    TemporaryFolder folder;
    const std::string path = folder.path("absent/out.txt");
    // The parent folder does not exist, so creation itself fails with ENOENT and the reason stays
    // empty.
    const WriteOutcome outcome = writeBytesInPlace(path, "x", 1);
    EXPECT_FALSE(outcome.created);
    EXPECT_EQ(outcome.error, ENOENT);
    EXPECT_EQ(writeFailureReason(outcome), "");
    EXPECT_EQ(failureText(path, "x"), "\nError: could not write to " + path + ", aborting ...\n");
    EXPECT_TRUE(folder.entries().empty());
}

TEST(WriteFileInPlace, ANameHeldByAFolderKeepsThePlainMessageAndLeavesNoTemporary)
{
    // The name is taken by a folder that is not empty: the complete temporary cannot take its place.
    TemporaryFolder folder;
    const std::string path = folder.path("taken");
    std::filesystem::create_directory(path);
    std::ofstream(path + "/inside") << "kept";
    EXPECT_EQ(failureText(path, "bytes"), "\nError: could not write to " + path + ", aborting ...\n");
    // The failed replacement must clean up its temporary and leave the folder and its contents
    // untouched.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"taken"}));
    EXPECT_EQ(contentOf(path + "/inside"), "kept");
}
