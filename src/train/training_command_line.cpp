/*
 * Turns the command line of tessaloid-train into a TrainingSettings. One table ties an option word
 * to its placeholder, the handler that stores its value and its help text; readCommandOptions
 * reads the arguments against that table and trainingUsageText builds the help from it, so both
 * work from one list. Refusals and requests for help or the version leave as a Failure and are
 * told apart by exit status. Ranges such as the grid sizes are not judged here but in
 * checkTrainingSettings.
 */
#include "train/training_command_line.h"

#include <cstdint>

#include "common/command_options.h"
#include "common/failure.h"
#include "common/program_version.h"

namespace {

[[noreturn]] void refuse(const std::string& why) { throw Failure("\nError: " + why + "\n\n", exitUsage); }

// Whole numbers of the templates and the copies stay within a million: a larger one is a typing slip.
int integerValue(const std::string& text)
{
    // The bounds also make the narrowing to int lossless.
    return static_cast<int>(wholeNumberArgument(text, -1000000, 1000000, "a whole number"));
}

double realValue(const std::string& text) { return finiteNumberArgument(text, "a number"); }

using Option = CommandOption<TrainingSettings>;
using S = TrainingSettings;

// An entry with an empty placeholder is a switch, and its handler ignores the text it is given.
// Paired options such as -rpradius and -rpheight share one help entry: the first carries the text
// and a joint heading, the second has no text of its own. The numbers in brackets repeat the
// defaults by hand, so a default changed in TrainingSettings has to be changed here too.
constexpr Option options[] = {
    {"-list", "<training list>", [](const std::string& a, S& s) { s.listPath = a; }},
    {"-o", "<model file>", [](const std::string& a, S& s) { s.modelPath = a; }},
    {"-check", "<list>",
     [](const std::string& a, S& s) {
         // -check fills the same listPath as -list, and -m the same modelPath as -o, so the test
         // after reading needs just two fields. checkOnly is what makes main check a model instead
         // of training one.
         s.listPath = a;
         s.checkOnly = true;
     },
     "runs the model on annotated volumes (same list format) and prints the\n    AC and PC errors in mm",
     HelpSection::usage, "-check <list> -m <model>"},
    {"-m", "<model>", [](const std::string& a, S& s) { s.modelPath = a; }},
    {"-refine", "", [](const std::string&, S& s) { s.refineCheck = true; },
     "with -check, checks the landmarks of the tool's -refine"},
    {"-v", "", [](const std::string&, S& s) { s.verbose = true; },
     "Prints the landmarks of every training volume in the mid-sagittal frame"},
    {"-nxhr", "<n>", [](const std::string& a, S& s) { s.nxHR = integerValue(a); },
     "HR grid columns and rows, even; the LR grid has half as many (256)"},
    {"-nzhr", "<n>", [](const std::string& a, S& s) { s.nzHR = integerValue(a); }, "slices of both grids (21)"},
    {"-dxhr", "<mm>", [](const std::string& a, S& s) { s.dxHR = static_cast<float>(realValue(a)); },
     "HR voxel size (1)"},
    {"-rpradius", "<n>", [](const std::string& a, S& s) { s.rpRadius = integerValue(a); },
     "RP template in LR voxels (12, 3)", HelpSection::usage, "-rpradius <n>, -rpheight <n>"},
    {"-rpheight", "<n>", [](const std::string& a, S& s) { s.rpHeight = integerValue(a); }},
    {"-acradius", "<n>", [](const std::string& a, S& s) { s.acRadius = integerValue(a); },
     "AC template in HR voxels (9, 7)", HelpSection::usage, "-acradius <n>, -acheight <n>"},
    {"-acheight", "<n>", [](const std::string& a, S& s) { s.acHeight = integerValue(a); }},
    {"-pcradius", "<n>", [](const std::string& a, S& s) { s.pcRadius = integerValue(a); },
     "PC template in HR voxels (9, 7)", HelpSection::usage, "-pcradius <n>, -pcheight <n>"},
    {"-pcheight", "<n>", [](const std::string& a, S& s) { s.pcHeight = integerValue(a); }},
    {"-maxpitch", "<deg>", [](const std::string& a, S& s) { s.maxPitch = realValue(a); },
     "rotation steps from -maxpitch to +maxpitch (30, 5)", HelpSection::usage, "-maxpitch <deg>, -pitchstep <deg>"},
    {"-pitchstep", "<deg>", [](const std::string& a, S& s) { s.pitchStep = realValue(a); }},
    {"-rpalong", "<f>", [](const std::string& a, S& s) { s.referencePoint.along = realValue(a); },
     "RP = AC + f (PC - AC) + mm along AC->PC turned by -90 degrees (0.5, 0)", HelpSection::usage,
     "-rpalong <f>, -rpacross <mm>"},
    {"-rpacross", "<mm>", [](const std::string& a, S& s) { s.referencePoint.across = realValue(a); }},
    {"-copies", "<n>", [](const std::string& a, S& s) { s.augmentation.copies = integerValue(a); },
     "moved and intensity-changed copies added per volume (0)"},
    {"-seed", "<n>",
     [](const std::string& a, S& s) {
         // integerValue has already held the seed to a million. The sign is tested before the
         // cast, because -1 would turn into 18446744073709551615 as an unsigned 64-bit number and
         // pass for a seed.
         const int seed = integerValue(a);
         if (seed < 0) {
             refuse("option -seed needs a number of 0 or more.");
         }
         s.augmentation.seed = static_cast<std::uint64_t>(seed);
     },
     "seed of the copies' random draws (1)"},
    {"-mirror", "", [](const std::string&, S& s) { s.augmentation.mirror = true; },
     "adds the left-right mirror image of every volume and copy"},
    {"-oneview", "", [](const std::string&, S& s) { s.oneView = true; },
     "writes one view, the mean pattern of each landmark and rotation step (all that detection\n"
     "    uses, the same templates bit for bit), instead of every training view's patterns"},
    {"-moverot", "<deg>", [](const std::string& a, S& s) { s.augmentation.maxRotation = realValue(a); },
     "largest rotation about each axis and shift along it (10, 10)", HelpSection::usage,
     "-moverot <deg>, -moveshift <mm>"},
    {"-moveshift", "<mm>", [](const std::string& a, S& s) { s.augmentation.maxShift = realValue(a); }},
    {"-bias", "<f>", [](const std::string& a, S& s) { s.augmentation.bias = realValue(a); },
     "bias field strength, log-gamma range, noise sd / robust maximum\n    (0.15, 0.15, 0.02)", HelpSection::usage,
     "-bias <f>, -gamma <f>, -noise <f>"},
    {"-gamma", "<f>", [](const std::string& a, S& s) { s.augmentation.gamma = realValue(a); }},
    {"-noise", "<f>", [](const std::string& a, S& s) { s.augmentation.noise = realValue(a); }},
    {"-h", "", [](const std::string&, S&) { throw Failure(trainingUsageText(), exitSuccess); }},
    {"-help", "", [](const std::string&, S&) { throw Failure(trainingUsageText(), exitSuccess); }},
    {"--version", "", [](const std::string&, S&) { throw Failure(versionText("tessaloid-train"), exitSuccess); }},
};

// Serves both the refusals table and the callback for stray words in readTrainingCommandLine, so
// the two give the same message.
void refuseUnknown(const std::string& word) { refuse("option " + word + " not recognized; -h shows the options."); }

// The callbacks are told apart by position: an unknown word, a word without its value, and a value
// of the wrong kind.
constexpr OptionRefusals refusals = {
    refuseUnknown,
    [](const std::string& word) { refuse("option " + word + " requires a value."); },
    [](const std::string& word, const std::string& argument, const std::string& expected) {
        // The expected text has to be a noun phrase to fit the sentence: -nxhr, 12a and "a whole
        // number" give: option -nxhr needs a whole number, not "12a".
        refuse("option " + word + " needs " + expected + ", not \"" + argument + "\".");
    },
};

// Just this head is written by hand; the option lines after it come from the table. The list
// format described here has to stay in step with parseTrainingList, which counts 1 + 1 + 3 + 3 = 8
// fields.
const std::string usageHead =
    "\n"
    "Usage: tessaloid-train [-v] -list <training list> -o <model file> [options]\n"
    "       tessaloid-train -check <annotated list> -m <model file> [-refine]\n"
    "\n"
    "Training list: one volume a line, tab-separated: ANALYZE volume (16-bit), orientation code,\n"
    "AC i j k, PC i j k (continuous voxel indices of the volume); '#' starts a comment line.\n"
    "\n";

}  // namespace

const std::string& trainingUsageText()
{
    // Built at the first call and kept until the program ends, which is what allows a reference to
    // be returned.
    static const std::string text = usageHead + optionHelpLines<TrainingSettings>(options, HelpSection::usage) + "\n";
    return text;
}

TrainingSettings readTrainingCommandLine(int argc, const char* const argv[])
{
    // A bare call is answered like -h, with the usage text and a success status.
    if (argc < 2) {
        throw Failure(trainingUsageText(), exitSuccess);
    }
    TrainingSettings settings;
    readCommandOptions<TrainingSettings>(
        argc, argv, options, refusals, [](const std::string& word, TrainingSettings&) { refuseUnknown(word); },
        settings);
    // Tested after the whole line has been read, since the two paths may come in either order. An
    // empty path does not tell which use was meant, so the message names both.
    if (settings.listPath.empty() || settings.modelPath.empty()) {
        refuse(
            "tessaloid-train needs a training list (-list) and a model file to write (-o), or an annotated "
            "list (-check) and a model to check (-m).");
    }
    return settings;
}
