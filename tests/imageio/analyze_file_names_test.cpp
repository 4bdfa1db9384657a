/*
 * Checks how one name becomes the .hdr and .img pair, and how file presence is reported. The name
 * tests work on text alone, with none of the named files created; only the permission test writes
 * to a scratch folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "analyze_fixture.h"
#include "imageio/analyze.h"

TEST(GetAnalyzeFileNames, DerivesThePairFromAnyOfItsNames)
{
    struct Case {
        std::string name;
        std::string header;
        std::string image;
    };
    const Case cases[] = {
        {"a.hdr", "a.hdr", "a.img"},
        {"a.img", "a.hdr", "a.img"},
        {"a", "a.hdr", "a.img"},
        {"dir.v2/brain", "dir.v2/brain.hdr", "dir.v2/brain.img"},
        // Only the exact lower-case extensions are recognised.
        {"a.HDR", "a.HDR.hdr", "a.HDR.img"},
        {"a.Img", "a.Img.hdr", "a.Img.img"},
        // A bare extension is a complete name of four characters.
        {".hdr", ".hdr", ".img"},
        {"hdr", "hdr.hdr", "hdr.img"},
        {"a.nii", "a.nii.hdr", "a.nii.img"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Non-empty start values show that the results replace what the strings held instead of
        // being appended to it.
        std::string header = "stale";
        std::string image = "stale";
        get_analyze_file_names(c.name, header, image);
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(image, c.image);
    }
}

TEST(GetAnalyzeFileNames, KeepsNamesLongerThan1024Bytes)
{
    // 5 + 2000 characters, well past 1024, so a cut at that length would show in both results.
    const std::string stem = "/tmp/" + std::string(2000, 'x');
    std::string header;
    std::string image;
    get_analyze_file_names(stem + ".img", header, image);
    EXPECT_EQ(header, stem + ".hdr");
    EXPECT_EQ(image, stem + ".img");
}

TEST(CheckFRPermission, IsOneOnlyForAnExistingFile)
{
    ScratchFolder folder;
    writeFileBytes(folder.path("present.hdr"), {1, 2, 3});
    EXPECT_EQ(check_F_R_permission(folder.path("present.hdr")), 1);
    EXPECT_EQ(check_F_R_permission(folder.path("absent.hdr")), 0);
    // A missing folder gives the same 0 as a missing file, with no exception.
    EXPECT_EQ(check_F_R_permission(folder.path("no-folder/present.hdr")), 0);
}
