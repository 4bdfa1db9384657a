/*
 * Feeds training list text to the parser and compares the entries it returns, or the message and
 * status of the Failure it throws. Most cases pass the text directly with a made-up path, which
 * appears in messages and gives relative volume names their folder. Only the last test goes
 * through the function that opens a file.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"
#include "train/training_list.h"

namespace {

// The message a refused list gives, or "" when it is accepted.
std::string refusal(const std::string& text)
{
    // The status is checked here, so every refused row checks it along with its message.
    try {
        parseTrainingList(text, "/data/train.tsv");
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.status(), exitFailure);
        return failure.what();
    }
    return "";
}

}  // namespace

TEST(TrainingList, ReadsVolumesSkippingCommentsAndBlankLines)
{
    // Lower-case code, an indented comment and a carriage return before the last newline all have
    // to be accepted.
    const std::string text =
        "# volume\tcode\tAC\tPC\n"
        "\n"
        "colin.hdr\tras\t90.79\t129.3\t66.8\t90.89\t101.5\t69.0\n"
        "   # an indented comment\n"
        "/abs/icbm.hdr\tRAS\t102\t153.5\t90.5\t102.75\t116\t94.5\r\n";
    const auto entries = parseTrainingList(text, "/data/train.tsv");
    // Stops the test on a wrong count, before the entries are indexed.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].volumePath, "/data/colin.hdr");  // relative to the list's folder
    EXPECT_EQ(entries[0].orientationCode, "RAS");         // upper-cased as the tool takes it
    // Exact equality needs the numbers read at full double precision; 90.79 passed through a float
    // would differ.
    EXPECT_EQ(entries[0].ac, (std::array<double, 3>{90.79, 129.3, 66.8}));
    EXPECT_EQ(entries[0].pc, (std::array<double, 3>{90.89, 101.5, 69.0}));
    EXPECT_EQ(entries[0].line, 3);
    EXPECT_EQ(entries[1].volumePath, "/abs/icbm.hdr");
    EXPECT_EQ(entries[1].pc, (std::array<double, 3>{102.75, 116.0, 94.5}));
    EXPECT_EQ(entries[1].line, 5);
}

TEST(TrainingList, RefusesBadLinesNamingTheLine)
{
    const std::string good = "a.hdr\tRAS\t1\t2\t3\t4\t5\t6\n";
    const struct {
        std::string text;
        std::string expected;
    } rows[] = {
        {good + "b.hdr\tRAS\t1\t2\t3\t4\t5\n",
         "\nError: training list /data/train.tsv, line 2: expected 8 tab-separated fields (volume, orientation "
         "code, AC i j k, PC i j k), found 7.\n\n"},
        {"# c\n" + good + "b.hdr RAS 1 2 3 4 5 6\n",
         "\nError: training list /data/train.tsv, line 3: expected 8 tab-separated fields (volume, orientation "
         "code, AC i j k, PC i j k), found 1.\n\n"},
        {"b.hdr\tRAX\t1\t2\t3\t4\t5\t6\n",
         "\nError: training list /data/train.tsv, line 1: \"RAX\" is not an orientation code.\n\n"},
        {"b.hdr\tRRS\t1\t2\t3\t4\t5\t6\n",
         "\nError: training list /data/train.tsv, line 1: \"RRS\" is not an orientation code.\n\n"},
        {good + good + "b.hdr\tRAS\t1\t2x\t3\t4\t5\t6\n",
         "\nError: training list /data/train.tsv, line 3: AC j is not a number: \"2x\".\n\n"},
        {"b.hdr\tRAS\t1\t2\t3\t4\t5\tnan\n",
         "\nError: training list /data/train.tsv, line 1: PC k is not a number: \"nan\".\n\n"},
        {"b.hdr\tRAS\t1\t2\t3\t\t5\t6\n",
         "\nError: training list /data/train.tsv, line 1: PC i is not a number: \"\".\n\n"},
        {"\tRAS\t1\t2\t3\t4\t5\t6\n", "\nError: training list /data/train.tsv, line 1: the volume path is empty.\n\n"},
        {"b.hdr\tRAS\t1\t2\t3\t1\t2\t3\n",
         "\nError: training list /data/train.tsv, line 1: the AC and the PC are the same point.\n\n"},
        {"# only comments\n\n", "\nError: training list /data/train.tsv names no volume.\n\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(refusal(row.text), row.expected);
    }
}

TEST(TrainingList, UnreadableFileIsRefused)
{
    // The folder must not exist, so that opening the file fails.
    try {
        readTrainingList("/nonexistent/list.tsv");
        FAIL() << "expected a Failure";
    } catch (const Failure& failure) {
        // Compares the characters, not the pointers, of the message.
        EXPECT_STREQ(failure.what(), "\nError: I cannot read the training list /nonexistent/list.tsv.\n\n");
        EXPECT_EQ(failure.status(), exitFailure);
    }
}
