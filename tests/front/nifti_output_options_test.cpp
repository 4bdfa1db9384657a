/*
 * Exercises the options that pairToolOptions() files under HelpSection::furtherOptions, without
 * going through a whole command line. The helpers filter that table and look a word up in the
 * result; the tests then call the option's take() directly and look at the RunSettings it changed
 * or the Failure it threw. The same filtered table gives the expected order for the printed option
 * list, so the table order is the reference for both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "front/command_line.h"

namespace {

// Holds pointers into what pairToolOptions() returns, so they are good only while that table
// lives. The table's order is kept, and the list test below depends on it.
std::vector<const CommandOption<RunSettings>*> extraOptions()
{
    std::vector<const CommandOption<RunSettings>*> listed;
    for (const CommandOption<RunSettings>& option : pairToolOptions()) {
        if (option.section == HelpSection::furtherOptions) {
            listed.push_back(&option);
        }
    }
    return listed;
}

// Gives null for a word outside this section, which is how the first test shows that -o and -v are
// not listed here.
const CommandOption<RunSettings>* findExtraOption(const std::string& name)
{
    for (const CommandOption<RunSettings>* option : extraOptions()) {
        if (option->word == name) {
            return option;
        }
    }
    return nullptr;
}

void readOption(const std::string& name, const std::string& argument, RunSettings& settings)
{
    // ASSERT_NE needs a function returning void, and on failure it leaves only this helper: the
    // test goes on with its next option and finds the setting unchanged.
    const CommandOption<RunSettings>* option = findExtraOption(name);
    ASSERT_NE(option, nullptr) << name;
    option->take(argument, settings);
}

TEST(ExtraOptions, TakeEachOptionIntoItsSetting)
{
    RunSettings run;
    // A reference, not a copy, so the expectations further down see what readOption stores in run.
    const NiftiOutputSettings& settings = run.nifti;
    // The defaults come first because the arguments below all differ from them: 192 against 256,
    // for example. An option that stored nothing could not pass.
    EXPECT_EQ(settings.origin, AcpcOrigin::anteriorCommissure);
    EXPECT_EQ(settings.gridSize, 256);
    EXPECT_EQ(settings.gridVoxel, 1.0f);
    EXPECT_EQ(settings.interpolation, interpolationTrilinear);

    const std::pair<const char*, const char*> words[] = {
        {"-oworld", "w.txt"},     {"-oitk", "i.txt"},           {"-oflirt", "f.mat"},      {"-trgacpc", "t.nii"},
        {"-subacpc", "s.nii.gz"}, {"-trgacpcres", "tr.nii.gz"}, {"-subacpcres", "sr.nii"}, {"-osubtrg", "st.nii.gz"},
        {"-acpcorigin", "mid"},   {"-acpcgrid", "192x1.25"},    {"-interp", "nearest"},    {"-landmarks", "l.json"},
        {"-qc", "q.png"},         {"-markups", "m.mrk.json"},
    };
    for (const auto& [name, argument] : words) {
        readOption(name, argument, run);
    }
    EXPECT_EQ(findExtraOption("-o"), nullptr);
    EXPECT_EQ(findExtraOption("-v"), nullptr);
    // Since the lookups above succeed for 14 different words, equal counts mean no option is left
    // over. A new option in this section needs a row in words.
    EXPECT_EQ(extraOptions().size(), std::size(words));

    EXPECT_EQ(settings.worldMatrix, "w.txt");
    EXPECT_EQ(settings.itkTransform, "i.txt");
    EXPECT_EQ(settings.flirtMatrix, "f.mat");
    EXPECT_EQ(settings.targetAcpcHeader, "t.nii");
    EXPECT_EQ(settings.subjectAcpcHeader, "s.nii.gz");
    EXPECT_EQ(settings.targetAcpcResampled, "tr.nii.gz");
    EXPECT_EQ(settings.subjectAcpcResampled, "sr.nii");
    EXPECT_EQ(settings.subjectInTarget, "st.nii.gz");
    EXPECT_EQ(settings.origin, AcpcOrigin::midpoint);
    EXPECT_EQ(settings.gridSize, 192);
    // 1.25 is exact in binary, so comparing the float parsed from "192x1.25" for equality is
    // sound.
    EXPECT_EQ(settings.gridVoxel, 1.25f);
    EXPECT_EQ(settings.interpolation, interpolationNearest);
    EXPECT_EQ(run.landmarksFile, "l.json");
    EXPECT_EQ(run.qcPicture, "q.png");
    EXPECT_EQ(run.markupsFile, "m.mrk.json");
}

TEST(ExtraOptions, TheListShowsEveryOptionInTheTableOrder)
{
    const std::string list = extraOptionList();
    EXPECT_TRUE(list.starts_with("Further options (images must be named .nii or .nii.gz):\n"));
    EXPECT_TRUE(list.ends_with("\n\n"));
    // Word and argument fill a column of 26 characters before the help.
    EXPECT_NE(list.find("\n-acpcgrid NxMM" + std::string(12, ' ') +
                        "grid of the resampled AC-PC images: N^3 voxels of MM mm (default 256x1)\n"),
              std::string::npos);
    std::size_t previous = 0;
    for (const CommandOption<RunSettings>* option : extraOptions()) {
        SCOPED_TRACE(option->word);
        // The space after the word matters: without it, the search for -trgacpc could also stop at
        // -trgacpcres.
        const std::size_t at = list.find(std::string(option->word).append(" ").append(option->argument).append(" "));
        // Must stop here: npos is the largest size_t, so it would pass the order check and then
        // spoil it for the options that follow.
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, previous);
        previous = at;
    }
}

struct RefusalCase {
    const char* option;
    const char* argument;
    const char* message;
};

TEST(ExtraOptions, RefuseValuesTheyCannotTakeWithExitTwo)
{
    // The -acpcgrid rows fail in different ways: no voxel size, zero voxels, a zero voxel size,
    // and text left over after a valid number. The whole message is compared, line breaks
    // included.
    const std::vector<RefusalCase> cases = {
        {"-acpcorigin", "pc", "\nOption -acpcorigin cannot take 'pc': give ac or mid.\n\n"},
        {"-interp", "cubic", "\nOption -interp cannot take 'cubic': give linear or nearest.\n\n"},
        {"-acpcgrid", "256",
         "\nOption -acpcgrid cannot take '256': give voxels per side and voxel size in mm as "
         "NxMM, for example 256x1.\n\n"},
        {"-acpcgrid", "0x1",
         "\nOption -acpcgrid cannot take '0x1': give voxels per side and voxel size in mm as "
         "NxMM, for example 256x1.\n\n"},
        {"-acpcgrid", "256x0",
         "\nOption -acpcgrid cannot take '256x0': give voxels per side and voxel size in mm "
         "as NxMM, for example 256x1.\n\n"},
        {"-acpcgrid", "256x1mm",
         "\nOption -acpcgrid cannot take '256x1mm': give voxels per side and voxel size in "
         "mm as NxMM, for example 256x1.\n\n"},
        {"-subacpc", "s.hdr",
         "\nOption -subacpc cannot take 's.hdr': give an image name ending in .nii or .nii.gz.\n\n"},
        {"-osubtrg", "st.nii.bz2",
         "\nOption -osubtrg cannot take 'st.nii.bz2': give an image name ending in .nii or .nii.gz.\n\n"},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.argument);
        // Fresh settings for each row, so nothing carries over from an earlier refusal.
        RunSettings settings;
        try {
            findExtraOption(row.option)->take(row.argument, settings);
            // Reached only when take() accepts the argument. An exception of another type is not
            // caught here and fails the test through GoogleTest.
            ADD_FAILURE() << "no Failure";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), row.message);
            EXPECT_EQ(failure.status(), exitUsage);
        }
    }
}

}  // namespace
