/*
 * Parses full command lines with readCommandLine and checks that -landmarks, -qc and -markups each
 * set their own file name and leave the others empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "front/command_line.h"

TEST(ReportOptions, EachOptionNamesItsFile)
{
    struct Case {
        std::vector<const char*> extra;
        std::string landmarks;
        std::string qc;
        std::string markups;
    };
    // The last row gives -qc twice: d.png replaces a.png, so the later value wins.
    const Case cases[] = {
        {{}, "", "", ""},
        {{"-landmarks", "run.json"}, "run.json", "", ""},
        {{"-qc", "run.png"}, "", "run.png", ""},
        {{"-markups", "run.mrk.json"}, "", "", "run.mrk.json"},
        {{"-qc", "a.png", "-landmarks", "b.json", "-markups", "c.mrk.json", "-qc", "d.png"},
         "b.json",
         "d.png",
         "c.mrk.json"},
    };
    for (const Case& row : cases) {
        // Rebuilt for each row, since the row's extra words are appended to it: 13 words for the
        // first row, 13 + 8 = 21 for the last.
        std::vector<const char*> argv = {"tessaloid", "-trg",    "t.hdr",      "-sub", "s.hdr",      "-m", "m.mdl",
                                         "-o",        "out.txt", "-trgorient", "PIL",  "-suborient", "RAS"};
        argv.insert(argv.end(), row.extra.begin(), row.extra.end());
        SCOPED_TRACE(argv.size());
        const RunSettings settings = readCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(settings.landmarksFile, row.landmarks);
        EXPECT_EQ(settings.qcPicture, row.qc);
        EXPECT_EQ(settings.markupsFile, row.markups);
    }
}
