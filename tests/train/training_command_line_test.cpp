/*
 * Turns lists of words into a TrainingSettings through the command-line reader and compares what
 * comes back. Accepted lines are judged by the fields of the returned settings, refused ones by
 * the exit status and full text of the thrown Failure. The tests that read options go through one
 * helper that lays the words out as a program's arguments. The usage text and the messages are
 * compared character for character, so rewording either means changing the expected strings here
 * too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "train/training_command_line.h"

namespace {

// Takes the words by value, so adding the program name leaves the caller's list as it was; the
// refusal test passes the words of a const table row. Only pointers are copied, which is enough
// because the words are string literals.
TrainingSettings settingsOf(std::vector<const char*> words)
{
    // The program name fills the place of argv[0]. Without it the first option would stand there
    // instead.
    words.insert(words.begin(), "tessaloid-train");
    // Unlike the argv of main, this array has no null pointer after its last word, so the count
    // alone marks its end.
    return readTrainingCommandLine(static_cast<int>(words.size()), words.data());
}

}  // namespace

TEST(TrainingCommandLine, FlagsChooseTheModelFormAndTheCheckedLandmarks)
{
    // The shortest training line, a list and a model file, leaves both mode flags off.
    const TrainingSettings plain = settingsOf({"-list", "l.tsv", "-o", "m.mdl"});
    EXPECT_FALSE(plain.oneView);
    EXPECT_FALSE(plain.checkOnly);
    // -oneview stands before -o and -mirror ends the line, so a flag that wrongly took the next
    // word as its value would swallow -o or run out of words.
    const TrainingSettings oneView = settingsOf({"-list", "l.tsv", "-oneview", "-o", "m.mdl", "-mirror"});
    EXPECT_TRUE(oneView.oneView);
    EXPECT_TRUE(oneView.augmentation.mirror);
    EXPECT_EQ(oneView.modelPath, "m.mdl");
    // Checking has its own pair of options: -check names the list and -m the model to read, in
    // place of -list and -o.
    const TrainingSettings check = settingsOf({"-check", "l.tsv", "-m", "m.mdl", "-refine"});
    EXPECT_TRUE(check.checkOnly);
    EXPECT_TRUE(check.refineCheck);
    EXPECT_FALSE(settingsOf({"-check", "l.tsv", "-m", "m.mdl"}).refineCheck);
}

// Every numeric option writes its own field and no other: each is given a value no field holds by
// default, and every field is then compared, so that two options whose fields were swapped (-acheight
// setting the PC's height) fail on both.
TEST(TrainingCommandLine, EachNumericOptionWritesItsOwnFieldAndNoOther)
{
    using Field = std::function<double(const TrainingSettings&)>;
    // Each row ties an option to a value and to a reader of the field it should set. The
    // fractions, such as 3.25 and 0.0625, are exact in binary, so the comparison holds whether a
    // field is a float or a double. The usage text asks for an even -nxhr, but 301 has to get
    // through the reader for this test to pass. A new numeric option needs a row here, or a stray
    // write to its field goes unnoticed.
    const struct {
        const char* option;
        const char* value;
        // Returning double lets whole-number and fractional fields share one table.
        Field field;
    } cases[] = {
        {"-nxhr", "301", [](const TrainingSettings& s) { return s.nxHR; }},
        {"-nzhr", "302", [](const TrainingSettings& s) { return s.nzHR; }},
        {"-dxhr", "3.5", [](const TrainingSettings& s) { return s.dxHR; }},
        {"-rpradius", "304", [](const TrainingSettings& s) { return s.rpRadius; }},
        {"-rpheight", "305", [](const TrainingSettings& s) { return s.rpHeight; }},
        {"-acradius", "306", [](const TrainingSettings& s) { return s.acRadius; }},
        {"-acheight", "307", [](const TrainingSettings& s) { return s.acHeight; }},
        {"-pcradius", "308", [](const TrainingSettings& s) { return s.pcRadius; }},
        {"-pcheight", "309", [](const TrainingSettings& s) { return s.pcHeight; }},
        {"-maxpitch", "31.5", [](const TrainingSettings& s) { return s.maxPitch; }},
        {"-pitchstep", "3.25", [](const TrainingSettings& s) { return s.pitchStep; }},
        {"-rpalong", "0.625", [](const TrainingSettings& s) { return s.referencePoint.along; }},
        {"-rpacross", "-2.5", [](const TrainingSettings& s) { return s.referencePoint.across; }},
        {"-copies", "313", [](const TrainingSettings& s) { return s.augmentation.copies; }},
        {"-seed", "314", [](const TrainingSettings& s) { return static_cast<double>(s.augmentation.seed); }},
        {"-moverot", "15.5", [](const TrainingSettings& s) { return s.augmentation.maxRotation; }},
        {"-moveshift", "16.5", [](const TrainingSettings& s) { return s.augmentation.maxShift; }},
        {"-bias", "0.375", [](const TrainingSettings& s) { return s.augmentation.bias; }},
        {"-gamma", "0.4375", [](const TrainingSettings& s) { return s.augmentation.gamma; }},
        {"-noise", "0.0625", [](const TrainingSettings& s) { return s.augmentation.noise; }},
    };
    // Untouched fields are compared with a default-constructed object, so changing a default needs
    // no edit here unless it equals the value in its row.
    const TrainingSettings defaults;
    for (const auto& given : cases) {
        SCOPED_TRACE(given.option);
        // The list and model file are there because a line without them is refused, whatever else
        // it holds.
        const TrainingSettings settings = settingsOf({"-list", "l.tsv", "-o", "m.mdl", given.option, given.value});
        // Both loops must bind by reference: the row under test is recognised by its address,
        // which a copy would not share.
        for (const auto& other : cases) {
            // With -acheight 307, for example, the acHeight row expects 307 and the pcHeight row
            // its default; a swap of the two would fail in both rows.
            const double expected = &other == &given ? std::stod(given.value) : other.field(defaults);
            EXPECT_EQ(other.field(settings), expected) << "the field of " << other.option;
        }
    }
}

// The defaults in brackets are plain text here and are not compared with TrainingSettings, so a
// changed default has to be followed up in the text by hand.
TEST(TrainingCommandLine, UsageTextAsPrinted)
{
    const std::string usage =
        "\n"
        "Usage: tessaloid-train [-v] -list <training list> -o <model file> [options]\n"
        "       tessaloid-train -check <annotated list> -m <model file> [-refine]\n"
        "\n"
        "Training list: one volume a line, tab-separated: ANALYZE volume (16-bit), orientation code,\n"
        "AC i j k, PC i j k (continuous voxel indices of the volume); '#' starts a comment line.\n"
        "\n"
        "-check <list> -m <model>: runs the model on annotated volumes (same list format) and prints the\n"
        "    AC and PC errors in mm\n"
        "-refine: with -check, checks the landmarks of the tool's -refine\n"
        "-v: Prints the landmarks of every training volume in the mid-sagittal frame\n"
        "-nxhr <n>: HR grid columns and rows, even; the LR grid has half as many (256)\n"
        "-nzhr <n>: slices of both grids (21)\n"
        "-dxhr <mm>: HR voxel size (1)\n"
        "-rpradius <n>, -rpheight <n>: RP template in LR voxels (12, 3)\n"
        "-acradius <n>, -acheight <n>: AC template in HR voxels (9, 7)\n"
        "-pcradius <n>, -pcheight <n>: PC template in HR voxels (9, 7)\n"
        "-maxpitch <deg>, -pitchstep <deg>: rotation steps from -maxpitch to +maxpitch (30, 5)\n"
        "-rpalong <f>, -rpacross <mm>: RP = AC + f (PC - AC) + mm along AC->PC turned by -90 degrees (0.5, 0)\n"
        "-copies <n>: moved and intensity-changed copies added per volume (0)\n"
        "-seed <n>: seed of the copies' random draws (1)\n"
        "-mirror: adds the left-right mirror image of every volume and copy\n"
        "-oneview: writes one view, the mean pattern of each landmark and rotation step (all that detection\n"
        "    uses, the same templates bit for bit), instead of every training view's patterns\n"
        "-moverot <deg>, -moveshift <mm>: largest rotation about each axis and shift along it (10, 10)\n"
        "-bias <f>, -gamma <f>, -noise <f>: bias field strength, log-gamma range, noise sd / robust maximum\n"
        "    (0.15, 0.15, 0.02)\n"
        "\n";
    EXPECT_EQ(trainingUsageText(), usage);
}

TEST(TrainingCommandLine, RefusesWhatItCannotUseSayingWhy)
{
    // The message is kept without the frame that is added when it is compared.
    struct Case {
        std::vector<const char*> words;
        std::string message;
    };
    // The rows cover unknown words, unusable values and missing parts. 2000000 is a whole number
    // yet gets the same message as "two", so the reader also limits the size. In "-seed -1" the
    // dash does not make -1 an option: it is taken as the value and then refused for its range.
    // The last row also lacks a model file, but the missing value is what must be reported.
    const std::vector<Case> refused = {
        {{"-list", "l.tsv", "-o", "m.mdl", "-oneview=1"}, "option -oneview=1 not recognized; -h shows the options."},
        {{"-list", "l.tsv", "-o", "m.mdl", "extra.tsv"}, "option extra.tsv not recognized; -h shows the options."},
        {{"-list", "l.tsv", "-o", "m.mdl", "-copies", "two"}, "option -copies needs a whole number, not \"two\"."},
        {{"-list", "l.tsv", "-o", "m.mdl", "-nxhr", "2000000"}, "option -nxhr needs a whole number, not \"2000000\"."},
        {{"-list", "l.tsv", "-o", "m.mdl", "-noise", "inf"}, "option -noise needs a number, not \"inf\"."},
        {{"-list", "l.tsv", "-o", "m.mdl", "-seed", "-1"}, "option -seed needs a number of 0 or more."},
        {{"-list", "l.tsv"},
         "tessaloid-train needs a training list (-list) and a model file to write (-o), or an annotated list "
         "(-check) and a model to check (-m)."},
        {{"-list", "l.tsv", "-o"}, "option -o requires a value."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        try {
            // The returned settings are dropped, since only the exception matters.
            settingsOf(c.words);
            // Reached only when nothing was thrown; without it a wrongly accepted line would pass
            // in silence. It does not end the test, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            // Command-line mistakes carry exitUsage, whereas the training list tests expect
            // exitFailure.
            EXPECT_EQ(failure.status(), exitUsage);
            EXPECT_EQ(std::string(failure.what()), "\nError: " + c.message + "\n\n");
        }
    }
}
