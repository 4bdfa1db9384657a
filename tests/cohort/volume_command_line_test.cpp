#include "cohort/volume_command_line.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/failure.h"

namespace {

VolumeSettings read(std::vector<const char*> words)
{
    words.insert(words.begin(), "tessaloid-acpc");
    return readVolumeCommandLine(static_cast<int>(words.size()), words.data());
}

TEST(VolumeCommandLine, OutputsAndSettingsAreTaken)
{
    const VolumeSettings settings = read({"-m", "m.mdl", "head.hdr", "-orient", "LPI", "-o", "out/head", "-rac", "20",
                                          "-qc", "-oflirt", "-acpcorigin", "mid", "-acpcgrid", "128x2"});
    EXPECT_EQ(settings.volume, "head.hdr");
    EXPECT_EQ(settings.model, "m.mdl");
    EXPECT_EQ(settings.orientationCode, "LPI");
    EXPECT_EQ(settings.prefix, "out/head");
    EXPECT_EQ(settings.radii, (std::array<double, 3>{50.0, 20.0, 15.0}));
    EXPECT_TRUE(settings.qcPicture && settings.flirtMatrix);
    EXPECT_FALSE(settings.landmarks || settings.markups || settings.acpcHeaderImage || settings.acpcResampledImage ||
                 settings.itkTransform);
    EXPECT_EQ(settings.images.origin, AcpcOrigin::midpoint);
    EXPECT_EQ(settings.images.gridSize, 128);
    EXPECT_EQ(settings.images.gridVoxel, 2.0f);
}

TEST(VolumeCommandLine, ImagesAreCompressedAtTheFastestLevelUnlessAnotherIsGiven)
{
    const std::vector<const char*> words = {"head.hdr", "-orient", "RAS", "-m", "m.mdl", "-o", "p"};
    EXPECT_EQ(read(words).images.deflateLevel, 1);
    for (const auto& [given, level] : std::vector<std::pair<const char*, int>>{{"1", 1}, {"6", 6}, {"12", 12}}) {
        std::vector<const char*> withLevel = words;
        withLevel.insert(withLevel.end(), {"-gzlevel", given});
        EXPECT_EQ(read(withLevel).images.deflateLevel, level);
    }
}

TEST(VolumeCommandLine, AllAsksForEveryOutput)
{
    const VolumeSettings settings = read({"head.hdr", "-orient", "RAS", "-m", "m.mdl", "-o", "p", "-all"});
    EXPECT_TRUE(settings.landmarks && settings.markups && settings.qcPicture && settings.acpcHeaderImage &&
                settings.acpcResampledImage && settings.itkTransform && settings.flirtMatrix);
}

TEST(VolumeCommandLine, RefinedLandmarksUnlessLevelledAreAskedFor)
{
    const std::vector<std::pair<std::vector<const char*>, bool>> cases = {{{}, true},
                                                                          {{"-refine"}, true},
                                                                          {{"-levelled"}, false},
                                                                          {{"-levelled", "-refine"}, true},
                                                                          {{"-refine", "-levelled"}, false}};
    for (const auto& [flags, refine] : cases) {
        std::vector<const char*> words = {"head.hdr", "-orient", "RAS", "-m", "m.mdl", "-o", "p"};
        words.insert(words.end(), flags.begin(), flags.end());
        EXPECT_EQ(read(words).refine, refine) << flags.size() << " flags";
    }
}

TEST(VolumeCommandLine, StrictOnlyWhenAskedFor)
{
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
    const Case cases[] = {
        {{"-m", "m", "-o", "p", "-orient", "RAS"}, exitUsage, "Please name the volume."},
        {{"a.hdr", "-m", "m", "-orient", "RAS"}, exitUsage, "Please specify an output prefix"},
        {{"a.hdr", "b.hdr", "-m", "m", "-o", "p", "-orient", "RAS"}, exitUsage, "More than one volume given"},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-trg", "x"}, exitUsage, "Option -trg not recognized."},
        {{"a.hdr", "-m", "m", "-orient", "RAS", "-o"}, exitUsage, "Option -o requires an argument."},
        {{"a.hdr", "-m", "m", "-o", "p"}, exitUsage, "Please specify the orientation of a.hdr"},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAR"}, exitUsage, "Illegal orientation code 'RAR'"},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-interp", "cubic"}, exitUsage, "-interp"},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", "0"}, exitUsage, "-gzlevel takes a whole number from 1 (fastest) to 12 (smallest), not '0'."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", "13"}, exitUsage, "not '13'."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", "fast"}, exitUsage, "not 'fast'."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", "6x"}, exitUsage, "not '6x'."},
        {{"a.hdr", "-m", "m", "-o", "p", "-orient", "RAS", "-gzlevel", ""}, exitUsage, "not ''."},
        {{"-h"}, exitSuccess, "Usage: tessaloid-acpc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        try {
            read(c.words);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), c.status);
            EXPECT_NE(std::string(failure.what()).find(c.expected), std::string::npos) << failure.what();
        }
    }
}

}  // namespace
