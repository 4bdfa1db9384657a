/*
 * Checks how the words of a tessaloid-acpc command line become a VolumeSettings, and what is
 * thrown when they cannot. The tests pass their words to read, which puts the program name in
 * front and calls readVolumeCommandLine; they then compare fields or catch a Failure. Refusals,
 * help and version requests all leave through that exception and are told apart by its status.
 * Lines meant to be accepted give a volume, an orientation, a model and a prefix, so the option
 * under test is what varies.
 */
#include "cohort/volume_command_line.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/failure.h"

namespace {

// Takes the words by value, so putting the program name at the front leaves the caller's list
// alone and lets tests reuse one list. No null pointer ends the array, as it would in main's argv:
// the count alone marks the end.
VolumeSettings read(std::vector<const char*> words)
{
    words.insert(words.begin(), "tessaloid-acpc");
    return readVolumeCommandLine(static_cast<int>(words.size()), words.data());
}

TEST(VolumeCommandLine, UsageTextAsPrinted)
{
    // Compared as a whole, blank first and last lines included, so a change of wording, default or
    // option in the usage text has to be made here too.
    const std::string usage =
        "\n"
        "Usage: tessaloid-acpc <volume> -o <output prefix> [-v -m <model> -orient <code>] [outputs]\n"
        "\n"
        "-v: Enables verbose mode\n"
        "-m <model>: Template model (default = $VELHOME/T1acpc.mdl)\n"
        "-orient <code>: Orientation code of the volume (default: from the NIfTI header)\n"
        "-o <prefix>: Writes <prefix>_acpc.txt, the volume's AC-PC result\n"
        "-rrp, -rac, -rpc <mm>: Search radii of RP, AC and PC\n"
        "-landmarks: <prefix>_landmarks.json, the landmark report\n"
        "-markups: <prefix>_markups.mrk.json, the landmarks as 3D Slicer markups\n"
        "-qc: <prefix>_qc.png, the QC picture\n"
        "-acpcimage: <prefix>_acpc.nii.gz, the volume's voxels with an AC-PC header\n"
        "-acpcres: <prefix>_acpcres.nii.gz, the volume resampled into AC-PC space\n"
        "-oitk: <prefix>_itk.txt, volume -> AC-PC as an ITK transform\n"
        "-oflirt: <prefix>_flirt.mat, volume -> resampled AC-PC image as an FSL FLIRT matrix\n"
        "-all: every output above\n"
        "-fix <file>: AC and PC (and RP) from corrected 3D Slicer markups (.mrk.json or .fcsv), not detected\n"
        "-refine: AC and PC on the symmetry plane at the centres of the commissures, as the pair tool's\n"
        "    -refine (default)\n"
        "-levelled: AC and PC on whole voxels and the plane levelled through them, as the pair tool without\n"
        "    -refine\n"
        "-strict: exit status 3, after writing every output, when the result needs review\n"
        "-acpcorigin ac|mid, -acpcgrid NxMM, -interp linear|nearest: as for the pair tool\n"
        "-gzlevel <level>: compression of the .nii.gz images, 1 (fastest, default) to 12 (smallest)\n"
        "\n";
    EXPECT_EQ(volumeUsageText(), usage);
}

TEST(VolumeCommandLine, OutputsAndSettingsAreTaken)
{
    // The volume stands between options and is still found, since it is the one word that is
    // neither an option nor an option's argument.
    const VolumeSettings settings = read({"-m", "m.mdl", "head.hdr", "-orient", "LPI", "-o", "out/head", "-rac", "20",
                                          "-qc", "-oflirt", "-acpcorigin", "mid", "-acpcgrid", "128x2"});
    EXPECT_EQ(settings.volume, "head.hdr");
    EXPECT_EQ(settings.model, "m.mdl");
    EXPECT_EQ(settings.orientationCode, "LPI");
    EXPECT_EQ(settings.prefix, "out/head");
    // The radii are held in the order RP, AC, PC. Only -rac 20 is given, so the middle value
    // changes while 50 and 15 are the defaults of the other two.
    EXPECT_EQ(settings.radii, (std::array<double, 3>{50.0, 20.0, 15.0}));
    EXPECT_TRUE(settings.qcPicture && settings.flirtMatrix);
    // Outputs that were not named must stay off; a check of the requested ones alone would miss an
    // option that switches on too much.
    EXPECT_FALSE(settings.landmarks || settings.markups || settings.acpcHeaderImage || settings.acpcResampledImage ||
                 settings.itkTransform);
    EXPECT_EQ(settings.images.origin, AcpcOrigin::midpoint);
    // "128x2" is split at the x: 128 is the grid size and 2 the voxel size in millimetres. The
    // float comparison is exact because 2 has an exact binary form.
    EXPECT_EQ(settings.images.gridSize, 128);
    EXPECT_EQ(settings.images.gridVoxel, 2.0f);
}

TEST(VolumeCommandLine, ImagesAreCompressedAtTheFastestLevelUnlessAnotherIsGiven)
{
    const std::vector<const char*> words = {"head.hdr", "-orient", "RAS", "-m", "m.mdl", "-o", "p"};
    EXPECT_EQ(read(words).images.deflateLevel, 1);
    // Covers both ends of the accepted range, 1 and 12, and a level between them; 0 and 13, just
    // outside, are among the refused lines further down.
    for (const auto& [given, level] : std::vector<std::pair<const char*, int>>{{"1", 1}, {"6", 6}, {"12", 12}}) {
        // A fresh copy for each level, so one row's -gzlevel does not remain on the next row's
        // line.
        std::vector<const char*> withLevel = words;
        withLevel.insert(withLevel.end(), {"-gzlevel", given});
        EXPECT_EQ(read(withLevel).images.deflateLevel, level);
    }
}

TEST(VolumeCommandLine, AllAsksForEveryOutput)
{
    const VolumeSettings settings = read({"head.hdr", "-orient", "RAS", "-m", "m.mdl", "-o", "p", "-all"});
    // Names the seven output flags one by one, so an output added later needs its flag added here
    // for -all to be checked against it.
    EXPECT_TRUE(settings.landmarks && settings.markups && settings.qcPicture && settings.acpcHeaderImage &&
                settings.acpcResampledImage && settings.itkTransform && settings.flirtMatrix);
}

TEST(VolumeCommandLine, RefinedLandmarksUnlessLevelledAreAskedFor)
{
    // With both flags on the line the last one wins: "-levelled -refine" refines, "-refine
    // -levelled" does not. With neither, refinement is on.
    const std::vector<std::pair<std::vector<const char*>, bool>> cases = {{{}, true},
                                                                          {{"-refine"}, true},
                                                                          {{"-levelled"}, false},
                                                                          {{"-levelled", "-refine"}, true},
                                                                          {{"-refine", "-levelled"}, false}};
    for (const auto& [flags, refine] : cases) {
        std::vector<const char*> words = {"head.hdr", "-orient", "RAS", "-m", "m.mdl", "-o", "p"};
        words.insert(words.end(), flags.begin(), flags.end());
        // The flag count in the message helps to tell the rows apart, as they carry no names.
        EXPECT_EQ(read(words).refine, refine) << flags.size() << " flags";
    }
}

TEST(VolumeCommandLine, StrictOnlyWhenAskedFor)
{
    // The two lines differ by -strict alone, so the flag is shown to be off by default and on only
    // through that word.
    EXPECT_FALSE(read({"head.hdr", "-orient", "RAS", "-m", "m.mdl", "-o", "p"}).strict);
    EXPECT_TRUE(read({"head.hdr", "-orient", "RAS", "-m", "m.mdl", "-o", "p", "-strict"}).strict);
}

TEST(VolumeCommandLine, RefusedCommandLinesSayWhy)
{
    struct Case {
        std::vector<const char*> words;
        int status;
        const char* expected;
    };
    // The refused lines are otherwise complete, so the expected message can come only from the
    // fault under test. Numbers must fill the whole word: "6x" and "40mm" are refused although
    // they start with digits, and "nan" is refused although C's number parsing accepts it. "RAR"
    // is illegal because it names the right-left axis twice. Help and version requests end with
    // exitSuccess and need neither volume nor prefix; --version still reports the model named by
    // -m, even one that cannot be read.
    const Case cases[] = {
        {{"-m", "m", "-o", "p", "-orient", "RAS"}, exitUsage, "Please name the volume."},
        {{"a.hdr", "-m", "m", "-orient", "RAS"}, exitUsage, "Please specify an output prefix"},
        {{"a.hdr", "b.hdr", "-m", "m", "-o", "p", "-orient", "RAS"}, exitUsage, "More than one volume given"},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-trg", "x"}, exitUsage, "Option -trg not recognized."},
        {{"a.hdr", "-m", "m", "-orient", "RAS", "-o"}, exitUsage, "Option -o requires an argument."},
        {{"a.hdr", "-m", "m", "-o", "p"}, exitUsage, "Please specify the orientation of a.hdr"},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAR"}, exitUsage, "Illegal orientation code 'RAR'"},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-interp", "cubic"}, exitUsage, "-interp"},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", "0"},
         exitUsage,
         "-gzlevel takes a whole number from 1 (fastest) to 12 (smallest), not '0'."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", "13"}, exitUsage, "not '13'."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", "fast"}, exitUsage, "not 'fast'."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", "6x"}, exitUsage, "not '6x'."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", ""}, exitUsage, "not ''."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-rac", "abc"},
         exitUsage,
         "\n-rac takes a radius in millimetres, not 'abc'.\n\nUsage: tessaloid-acpc"},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-rrp", "40mm"},
         exitUsage,
         "-rrp takes a radius in millimetres, not '40mm'."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-rpc", "nan"},
         exitUsage,
         "-rpc takes a radius in millimetres, not 'nan'."},
        {{"-h"}, exitSuccess, "Usage: tessaloid-acpc"},
        {{"--help"}, exitSuccess, "Usage: tessaloid-acpc"},
        {{"-m", "/nonexistent/named.mdl", "--version"},
         exitSuccess,
         "\nmodel /nonexistent/named.mdl (cannot be read)\n"},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the expected text identifies the failing one.
        SCOPED_TRACE(c.expected);
        try {
            read(c.words);
            // Help and version rows must throw as well: a normal return means that the program
            // would go on to process a volume.
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), c.status);
            // Looks for a part of the message, since some texts are followed by the usage text;
            // the -rac row spells out that join, blank line included.
            EXPECT_NE(std::string(failure.what()).find(c.expected), std::string::npos) << failure.what();
        }
    }
}

}  // namespace
