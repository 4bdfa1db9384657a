/*
 * Checks how readCommandLine turns an argument vector into a RunSettings or a thrown Failure, with
 * printed text compared character for character. The read helper builds the vector, captures
 * stdout and folds settings, text and status into one Outcome, so the tests compare plain values.
 * Many cases start from complete(), a line with the required options, and append, drop or repeat
 * words to isolate one rule. Together they pin the order of work: words are scanned left to right,
 * then missing options are looked for in a fixed sequence, then orientation codes are judged. The
 * last test skips readCommandLine and drives the pairToolOptions() table directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/failure.h"
#include "front/command_line.h"

namespace {

// Spelled out here instead of being taken from usageText(), so a change of wording in the tool
// shows up as a failure. The leading newline is what leaves a blank line between an error message
// and the usage when the two are joined.
const std::string usage =
    "\n"
    "Usage: tessaloid [-v -mdl <model>] -trg <target volume> -sub <subject volume> -trgorient <code> "
    "-suborient <code> -o <output transformation filename>\n"
    "\n"
    "-v: Enables verbose mode\n"
    "-m <model>: User-specified template model (default = $VELHOME/T1acpc.mdl)\n"
    "-trg <target volume>: Target volume in ANALYZE format of type `short'\n"
    "-sub <subject volume>: Subject volume in ANALYZE format of type `short'\n"
    "-trgorient <code>: Orientation code of the target volume\n"
    "-suborient <code>: Orientation code of the subject volume\n"
    "-o <output transformation file>: Output file specifying the rigid subject-to-target transformation\n"
    "\n";

// Unlike the message for an unknown word, a missing required option is reported without the usage
// text after it.
const std::string missingTarget = "\nPlease specify the target volume using the -trg argument.\n\n";

// What the tool prints and the status it ends with, as main would: the verbose lines, then the text of
// the Failure that stopped the command line. status is -1 when the command line was accepted.
struct Outcome {
    std::string printed;
    int status = -1;
    // Meaningful only while status is -1: when readCommandLine throws, the assignment never
    // happens and this keeps its default values.
    RunSettings settings;
};

// VELHOME belongs to the whole process, so it is set before each test and removed after it. A test
// that unsets it therefore does not disturb the next one.
class CommandLine : public testing::Test {
protected:
    // The final 1 overwrites a value inherited from the developer's environment; without it the
    // expected path /opt/models/T1acpc.mdl would depend on the machine.
    void SetUp() override { setenv("VELHOME", "/opt/models", 1); }
    void TearDown() override { unsetenv("VELHOME"); }

    // Takes the words without the program name, which is put in front here. The argv entries point
    // into the strings of words, so that vector must stay unchanged until the call returns.
    static Outcome read(const std::vector<std::string>& words)
    {
        std::vector<const char*> argv = {"tessaloid"};
        for (const std::string& word : words) {
            argv.push_back(word.c_str());
        }
        // The closing null mirrors what main receives and is left out of the count: two words make
        // four entries and an argument count of 3.
        argv.push_back(nullptr);
        Outcome outcome;
        // Only one stdout capture can be open at a time, so both the normal path and the Failure
        // path below must close it before the next call of read.
        testing::internal::CaptureStdout();
        try {
            outcome.settings = readCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
            outcome.printed = testing::internal::GetCapturedStdout();
        } catch (const Failure& failure) {
            // Text printed before the throw goes first, which lets a test expect the verbose
            // banner followed by the error message.
            outcome.printed = testing::internal::GetCapturedStdout() + failure.what();
            outcome.status = failure.status();
        }
        return outcome;
    }

    // Options stand at even positions, each followed by its argument;
    // FirstMissingRequiredOptionIsReported steps through the list by two and relies on this. No
    // model is named, so acceptance depends on VELHOME being set.
    static std::vector<std::string> complete()
    {
        return {"-trg", "t.hdr", "-sub", "s.hdr", "-o", "out.mrx", "-trgorient", "PIL", "-suborient", "RAS"};
    }
};

}  // namespace

// Ties the literal to usageText(), which the exit status tests use as their expected output.
TEST_F(CommandLine, UsageTextAsPrinted) { EXPECT_EQ(usageText(), usage); }

TEST_F(CommandLine, NothingOrHelpPrintsUsageWithSuccess)
{
    // Help ends the scan at once. The row with -trg and -h reports no missing option, and the last
    // row neither prints the -v banner nor objects to the final -trg lacking an argument.
    const std::vector<std::string> cases[] = {
        {},
        {"-h"},
        {"-help"},
        {"-trg", "t.hdr", "-h"},
        {"-h", "-bogus"},  // words after -h are not examined
        {"-v", "-help", "-trg"},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        const Outcome outcome = read(words);
        EXPECT_EQ(outcome.printed, usage);
        // Help also leaves through a Failure, one carrying exitSuccess, so its status differs from
        // the -1 of an accepted line.
        EXPECT_EQ(outcome.status, exitSuccess);
    }
}

TEST_F(CommandLine, HelpAllPrintsUsageThenTheExtraOptionsWithSuccess)
{
    // Wherever it stands, and before any check of the other options.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"-help-all"}, std::vector<std::string>{"-trg", "t.hdr", "-help-all", "-bogus"}}) {
        SCOPED_TRACE(testing::PrintToString(words));
        const Outcome outcome = read(words);
        // The list is taken from the code under test, so this fixes that it follows the usage
        // text, not how it is worded.
        EXPECT_EQ(outcome.printed, usage + extraOptionList());
        EXPECT_EQ(outcome.status, exitSuccess);
    }
}

TEST_F(CommandLine, ExtraOptionsAreScannedAndRefusedLikeTheOthers)
{
    std::vector<std::string> words = complete();
    // From "64x2" the number before the x must arrive in gridSize, checked below as 64; the 2 is
    // not checked here.
    words.insert(words.end(), {"-oworld", "w.txt", "-qc", "q.png", "-acpcgrid", "64x2"});
    const Outcome accepted = read(words);
    EXPECT_EQ(accepted.status, -1);
    EXPECT_EQ(accepted.settings.nifti.worldMatrix, "w.txt");
    EXPECT_EQ(accepted.settings.qcPicture, "q.png");
    EXPECT_EQ(accepted.settings.nifti.gridSize, 64);

    const Outcome missing = read({"-trg", "t.hdr", "-oitk"});
    EXPECT_EQ(missing.printed, "\nOption -oitk requires an argument.\n\n" + usage);
    EXPECT_EQ(missing.status, exitUsage);
    // The line also lacks -sub, -o and both codes, yet the bad value is what gets reported, so
    // values of this kind are refused before the search for missing options. No usage follows, in
    // contrast to the missing argument above.
    const Outcome refused = read({"-interp", "cubic", "-trg", "t.hdr"});
    EXPECT_EQ(refused.printed, "\nOption -interp cannot take 'cubic': give linear or nearest.\n\n");
    EXPECT_EQ(refused.status, exitUsage);
}

TEST_F(CommandLine, RefusedOptionWordsPrintMessageAndUsage)
{
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    // The first bad word decides: -bogus before -h is an error, while the help test has the
    // reverse order succeed. Matching is exact, so -TRG and --trg are unknown, and a lone dash
    // counts as an option and not as a bare word.
    const Case cases[] = {
        {{"-o"}, "\nOption -o requires an argument.\n\n"},
        {{"-trg", "t.hdr", "-rac"}, "\nOption -rac requires an argument.\n\n"},
        {{"-bogus", "-h"}, "\nOption -bogus not recognized.\n\n"},
        {{"-TRG", "t.hdr"}, "\nOption -TRG not recognized.\n\n"},
        {{"-"}, "\nOption - not recognized.\n\n"},
        {{"--trg", "t.hdr"}, "\nOption --trg not recognized.\n\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::PrintToString(row.words));
        const Outcome outcome = read(row.words);
        EXPECT_EQ(outcome.printed, row.message + usage);
        EXPECT_EQ(outcome.status, exitUsage);
    }
}

TEST_F(CommandLine, FirstMissingRequiredOptionIsReported)
{
    struct Case {
        std::vector<std::string> dropped;
        std::string message;
    };
    // The rows with several options dropped show that the tool's own order counts, not the order
    // of the list: with -trgorient and -o both gone, -o is named, and -sub comes before either
    // orientation.
    const Case cases[] = {
        {{"-trg"}, missingTarget},
        {{"-sub"}, "\nPlease specify the subject volume using the -sub argument.\n\n"},
        {{"-o"}, "\nPlease specify an output filename using the -o argument.\n\n"},
        {{"-trgorient"}, "\nPlease specify orientation of the target volume using the -trgorient argument.\n\n"},
        {{"-suborient"}, "\nPlease specify orientation of the subject volume using the -suborient argument.\n\n"},
        {{"-trgorient", "-o"}, "\nPlease specify an output filename using the -o argument.\n\n"},
        {{"-suborient", "-sub", "-trgorient"}, "\nPlease specify the subject volume using the -sub argument.\n\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::PrintToString(row.dropped));
        std::vector<std::string> words;
        const std::vector<std::string> all = complete();
        // Copies the pairs that are not dropped. An option and its argument leave together,
        // because an argument left alone would be passed over as a bare word; dropping -sub turns
        // ten words into eight.
        for (std::size_t i = 0; i < all.size(); i += 2) {
            if (std::find(row.dropped.begin(), row.dropped.end(), all[i]) == row.dropped.end()) {
                words.push_back(all[i]);
                words.push_back(all[i + 1]);
            }
        }
        const Outcome outcome = read(words);
        EXPECT_EQ(outcome.printed, row.message);
        EXPECT_EQ(outcome.status, exitUsage);
    }
}

// The banner appears before the required options are checked, while the list of settings does not
// appear, because the failure comes first.
TEST_F(CommandLine, VerboseOnlyPrintsBannerThenMissingTarget)
{
    const Outcome outcome = read({"-v"});
    EXPECT_EQ(outcome.printed, "\n----------------------tessaloid----------------------\n" + missingTarget);
    EXPECT_EQ(outcome.status, exitUsage);
}

TEST_F(CommandLine, BareFileNameIsPassedOver)
{
    // The word is neither refused nor taken as the target, so the line fails just as an absent
    // -trg does.
    const Outcome outcome = read({"t.hdr"});
    EXPECT_EQ(outcome.printed, missingTarget);
    EXPECT_EQ(outcome.status, exitUsage);
}

TEST_F(CommandLine, VerboseAcceptedCommandLinePrintsEverySetting)
{
    std::vector<std::string> words = complete();
    words.insert(words.begin(), "-v");
    const Outcome outcome = read(words);
    EXPECT_EQ(outcome.status, -1);
    // Paths and codes appear as typed, and the model as the path already formed from VELHOME.
    // Radii are not listed.
    EXPECT_EQ(outcome.printed,
              "\n----------------------tessaloid----------------------\n"
              "Target volume: t.hdr\n"
              "Subject volume: s.hdr\n"
              "Model: /opt/models/T1acpc.mdl\n"
              "Output file: out.mrx\n"
              "Target volume orientation: PIL\n"
              "Subject volume orientation: RAS\n");
    EXPECT_EQ(outcome.settings.verbose, 1);
    EXPECT_FALSE(outcome.settings.diagnosticImages);
}

TEST_F(CommandLine, QuietAcceptedCommandLinePrintsNothingAndFillsSettings)
{
    std::vector<std::string> words = complete();
    words.push_back("-D");
    const Outcome outcome = read(words);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.printed, "");
    EXPECT_EQ(outcome.settings.verbose, 0);
    EXPECT_TRUE(outcome.settings.diagnosticImages);
    EXPECT_EQ(outcome.settings.target, "t.hdr");
    EXPECT_EQ(outcome.settings.subject, "s.hdr");
    EXPECT_EQ(outcome.settings.output, "out.mrx");
    EXPECT_EQ(outcome.settings.targetOrientation, "PIL");
    EXPECT_EQ(outcome.settings.subjectOrientation, "RAS");
    EXPECT_EQ(outcome.settings.model, "/opt/models/T1acpc.mdl");
    // The defaults, in the order -rrp, -rac, -rpc; RadiusTextReadAsStrtodDoes uses the same three
    // numbers as its starting point.
    EXPECT_EQ(outcome.settings.radii, (std::array<double, 3>{50.0, 15.0, 15.0}));
    EXPECT_FALSE(outcome.settings.refine);
    EXPECT_FALSE(outcome.settings.strict);
}

TEST_F(CommandLine, RefineAndStrictAreSilentFlagsAnywhereOnTheLine)
{
    for (const char* flag : {"-refine", "-strict"}) {
        for (const bool first : {true, false}) {
            SCOPED_TRACE(std::string(flag) + (first ? " first" : " last"));
            std::vector<std::string> words = complete();
            // Both ends of the line are tried because a flag must not take the next word: if it
            // did, a flag in front would swallow -trg and the target would be missing.
            words.insert(first ? words.begin() : words.end(), flag);
            const Outcome outcome = read(words);
            EXPECT_EQ(outcome.status, -1);
            EXPECT_EQ(outcome.printed, "");
            // Each flag must set its own field and leave the other false, so a mix-up of the two
            // fails here.
            EXPECT_EQ(outcome.settings.refine, std::string(flag) == "-refine");
            EXPECT_EQ(outcome.settings.strict, std::string(flag) == "-strict");
            EXPECT_EQ(outcome.settings.output, "out.mrx");
        }
    }
}

TEST_F(CommandLine, ModelNamedByEitherSpellingOrFormedFromVelhome)
{
    struct Case {
        std::vector<std::string> words;
        std::string model;
    };
    // Both spellings write the same setting, so the later one wins whichever is used. A named
    // model is kept as given and not joined to VELHOME; only the row without one yields
    // /opt/models plus /T1acpc.mdl.
    const Case cases[] = {
        {{"-m", "mine.mdl"}, "mine.mdl"},
        {{"-mdl", "mine.mdl"}, "mine.mdl"},
        {{"-m", "first.mdl", "-mdl", "second.mdl"}, "second.mdl"},
        {{}, "/opt/models/T1acpc.mdl"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::PrintToString(row.words));
        std::vector<std::string> words = complete();
        words.insert(words.end(), row.words.begin(), row.words.end());
        const Outcome outcome = read(words);
        EXPECT_EQ(outcome.status, -1);
        EXPECT_EQ(outcome.settings.model, row.model);
    }
}

TEST_F(CommandLine, UnsetVelhomeWithoutModelFailsAfterSubjectCheck)
{
    unsetenv("VELHOME");
    const std::string velhomeMessage =
        "\nThe VELHOME environment variable is not defined: set it or name the model with -m.\n\n";

    Outcome outcome = read(complete());
    EXPECT_EQ(outcome.printed, velhomeMessage);
    // An undefined variable ends with exitFailure, whereas mistakes in the words end with
    // exitUsage.
    EXPECT_EQ(outcome.status, exitFailure);

    // The subject is checked before the model is named; the output file after.
    outcome = read({"-trg", "t.hdr"});
    EXPECT_EQ(outcome.printed, "\nPlease specify the subject volume using the -sub argument.\n\n");
    // The output option is absent here too, so getting the VELHOME message shows that the model is
    // settled before -o is checked.
    outcome = read({"-trg", "t.hdr", "-sub", "s.hdr"});
    EXPECT_EQ(outcome.printed, velhomeMessage);

    // With a model named, the unset variable no longer matters and the line is accepted.
    std::vector<std::string> words = complete();
    words.insert(words.end(), {"-m", "mine.mdl"});
    outcome = read(words);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.settings.model, "mine.mdl");
}

TEST_F(CommandLine, ArgumentIsNextWordEvenWhenItLooksLikeAnOption)
{
    // -sub becomes the target; s.hdr is then a bare word and is passed over.
    const Outcome outcome = read({"-trg", "-sub", "s.hdr"});
    EXPECT_EQ(outcome.printed, "\nPlease specify the subject volume using the -sub argument.\n\n");

    std::vector<std::string> words = complete();
    // The second -o replaces out.mrx and takes -v as its file name, so verbose mode must stay off.
    words.insert(words.end(), {"-o", "-v"});
    const Outcome accepted = read(words);
    EXPECT_EQ(accepted.status, -1);
    EXPECT_EQ(accepted.settings.output, "-v");
    EXPECT_EQ(accepted.settings.verbose, 0);
}

TEST_F(CommandLine, RepeatedOptionOverwrites)
{
    std::vector<std::string> words = complete();
    // The later value replaces the earlier one without complaint: -rrp 20 then 30 leaves 30 in the
    // first radius. Other tests use this to override a single word of complete().
    words.insert(words.end(), {"-trg", "second.hdr", "-trgorient", "ASR", "-rrp", "20", "-rrp", "30"});
    const Outcome outcome = read(words);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.settings.target, "second.hdr");
    EXPECT_EQ(outcome.settings.targetOrientation, "ASR");
    EXPECT_EQ(outcome.settings.radii[0], 30.0);
}

TEST_F(CommandLine, RadiusTextReadAsStrtodDoes)
{
    struct Case {
        std::string option;
        std::string text;
        // Position of the option's value in RunSettings::radii.
        std::size_t index;
        double radius;
    };
    // Text that does not start with a number gives 0 and is not refused. Otherwise reading stops
    // at the first character that does not fit, so "12mm" gives 12; leading blanks, exponents, a
    // minus sign and hexadecimal are taken as well, with 0x10 giving 16.
    const Case cases[] = {
        {"-rrp", "abc", 0, 0.0},     {"-rrp", "", 0, 0.0},      {"-rac", "100", 1, 100.0},
        {"-rac", "100.5", 1, 100.5}, {"-rpc", "12mm", 2, 12.0}, {"-rpc", "  7.25", 2, 7.25},
        {"-rpc", "1e1", 2, 10.0},    {"-rrp", "-3", 0, -3.0},   {"-rac", "0x10", 1, 16.0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.option + " '" + row.text + "'");
        std::vector<std::string> words = complete();
        words.insert(words.end(), {row.option, row.text});
        const Outcome outcome = read(words);
        ASSERT_EQ(outcome.status, -1);
        // Comparing the whole array shows that the other two radii keep their defaults: -rac 100
        // must give 50, 100, 15.
        std::array<double, 3> expected = {50.0, 15.0, 15.0};
        expected[row.index] = row.radius;
        EXPECT_EQ(outcome.settings.radii, expected);
    }
}

TEST_F(CommandLine, IllegalOrientationCodesAreRefused)
{
    struct Case {
        std::string option;
        std::string code;
    };
    // Each row breaks the rule in its own way: XYZ uses foreign letters, PILL, PI and the empty
    // code have the wrong length, PPL takes P/A twice without I/S, LRA takes L/R twice without
    // I/S, and the blank in "RAS " counts as a fourth character.
    const Case cases[] = {
        {"-trgorient", "XYZ"}, {"-trgorient", "PILL"}, {"-trgorient", "PI"},  {"-trgorient", ""},
        {"-trgorient", "PPL"}, {"-suborient", "RAS "}, {"-suborient", "LRA"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.option + " '" + row.code + "'");
        std::vector<std::string> words = complete();
        // The appended code replaces the legal one already in complete(), so only the last value
        // is judged.
        words.insert(words.end(), {row.option, row.code});
        const Outcome outcome = read(words);
        EXPECT_EQ(outcome.printed, "\nIllegal orientation code '" + row.code + "' given with " + row.option +
                                       ": use three letters, one from each pair P/A, I/S, L/R.\n\n");
        EXPECT_EQ(outcome.status, exitUsage);
    }
}

// If codes were judged while the words are scanned, the first line would end on XYZ and not on the
// absent -suborient.
TEST_F(CommandLine, OrientationCheckedOnlyAfterEveryOptionIsPresent)
{
    // Both codes illegal and the subject's missing: the missing option is reported.
    Outcome outcome = read({"-trg", "t", "-sub", "s", "-o", "o", "-trgorient", "XYZ"});
    EXPECT_EQ(outcome.printed, "\nPlease specify orientation of the subject volume using the -suborient argument.\n\n");

    // Both illegal: the target's is reported first.
    outcome = read({"-trg", "t", "-sub", "s", "-o", "o", "-trgorient", "XYZ", "-suborient", "ABC"});
    EXPECT_EQ(outcome.printed,
              "\nIllegal orientation code 'XYZ' given with -trgorient: use three letters, one "
              "from each pair P/A, I/S, L/R.\n\n");
}

TEST_F(CommandLine, LowerCaseCodeIsLegalAndPassedOnUnchanged)
{
    std::vector<std::string> words = complete();
    words.insert(words.end(), {"-suborient", "las"});
    const Outcome outcome = read(words);
    EXPECT_EQ(outcome.status, -1);
    // The letters are not turned into capitals, so code that uses the settings has to accept
    // either case.
    EXPECT_EQ(outcome.settings.subjectOrientation, "las");
}

TEST(PairToolOptions, EveryWordTakesItsArgumentOrNoneAndSetsItsSetting)
{
    struct Case {
        const char* word;
        bool takesArgument;
        // Null for flags and radii; for those rows only the presence of an argument is checked,
        // and that take() accepts the call.
        std::string RunSettings::*field;  // where the argument lands, for options with a file or code
    };
    const Case cases[] = {
        {"-v", false, nullptr},
        {"-trg", true, &RunSettings::target},
        {"-sub", true, &RunSettings::subject},
        {"-m", true, &RunSettings::model},
        {"-mdl", true, &RunSettings::model},
        {"-trgorient", true, &RunSettings::targetOrientation},
        {"-suborient", true, &RunSettings::subjectOrientation},
        {"-o", true, &RunSettings::output},
        {"-rrp", true, nullptr},
        {"-rac", true, nullptr},
        {"-rpc", true, nullptr},
        {"-D", false, nullptr},
        {"-refine", false, nullptr},
        {"-strict", false, nullptr},
    };
    const auto options = pairToolOptions();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.word);
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const CommandOption<RunSettings>& entry) { return entry.word == row.word; });
        // Must stop the test on failure, since the iterator is dereferenced right after.
        ASSERT_NE(option, options.end());
        // An empty argument text in the table is what marks an option as a flag.
        EXPECT_EQ(!option->argument.empty(), row.takesArgument);
        // Fresh for each row, so that -m and -mdl, which share a field, cannot pass on each
        // other's result.
        RunSettings settings;
        option->take("value", settings);
        if (row.field != nullptr) {
            EXPECT_EQ(settings.*(row.field), "value");
        }
    }
}
