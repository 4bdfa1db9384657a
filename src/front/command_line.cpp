/*
 * Turns the pair tool's command line into a RunSettings, or leaves by throwing a Failure that
 * carries the text to print and the exit status. One table drives both parsing and help: each
 * row's handler stores its argument in the settings, and the help functions format the same rows.
 * After parsing, readCommandLine checks the required options in a fixed order, fills a missing
 * model from the default and a missing orientation code from the volume's header, and validates
 * both codes last. Help and version requests also travel as a Failure, with status 0.
 */
#include "front/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/default_model.h"
#include "common/failure.h"
#include "common/program_version.h"
#include "imageio/nifti_orientation.h"
#include "imageio/orientation.h"
#include "outputs/nifti_output_options.h"

namespace {

const std::string usageHead =
    "\n"
    "Usage: tessaloid [-v -mdl <model>] -trg <target volume> -sub <subject volume> -trgorient <code> "
    "-suborient <code> -o <output transformation filename>\n"
    "\n";

// For words the parser cannot accept: the whole usage text follows the message. A missing required
// option or an illegal orientation code is thrown without it, so those messages stay short.
[[noreturn]] void refuse(const std::string& message) { throw Failure(message + usageText(), exitUsage); }

// No check: text that is not a number reads as 0, which the run replaces by the default.
template <std::size_t landmark>
void takeRadius(const std::string& argument, RunSettings& settings)
{
    // The index is a template argument, so each radius option gets its own plain function with the
    // signature the table expects: -rrp fills radii[0], -rac radii[1] and -rpc radii[2].
    settings.radii[landmark] = std::strtod(argument.c_str(), nullptr);
}

using Option = CommandOption<RunSettings>;

// A new option is added as a row here: its word, its argument's placeholder (empty for a switch),
// the handler and, where wanted, a help text and section. -m and -mdl write the same setting. The
// help and version handlers throw, which ends parsing at once, so they work without the required
// options, whose checks come only after parsing.
const Option options[] = {
    {"-v", "", [](const std::string&, RunSettings& s) { s.verbose = 1; }, "Enables verbose mode"},
    {"-m", "<model>", [](const std::string& a, RunSettings& s) { s.model = a; },
     "User-specified template model (default = $VELHOME/T1acpc.mdl)"},
    {"-mdl", "<model>", [](const std::string& a, RunSettings& s) { s.model = a; }, "", HelpSection::none},
    {"-trg", "<target volume>", [](const std::string& a, RunSettings& s) { s.target = a; },
     "Target volume in ANALYZE format of type `short'"},
    {"-sub", "<subject volume>", [](const std::string& a, RunSettings& s) { s.subject = a; },
     "Subject volume in ANALYZE format of type `short'"},
    {"-trgorient", "<code>", [](const std::string& a, RunSettings& s) { s.targetOrientation = a; },
     "Orientation code of the target volume"},
    {"-suborient", "<code>", [](const std::string& a, RunSettings& s) { s.subjectOrientation = a; },
     "Orientation code of the subject volume"},
    {"-o", "<output transformation file>", [](const std::string& a, RunSettings& s) { s.output = a; },
     "Output file specifying the rigid subject-to-target transformation"},
    {"-rrp", "<mm>", takeRadius<0>},
    {"-rac", "<mm>", takeRadius<1>},
    {"-rpc", "<mm>", takeRadius<2>},
    {"-D", "", [](const std::string&, RunSettings& s) { s.diagnosticImages = true; }},
    {"-refine", "", [](const std::string&, RunSettings& s) { s.refine = true; }},
    {"-strict", "", [](const std::string&, RunSettings& s) { s.strict = true; }},
    {"-h", "", [](const std::string&, RunSettings&) { throw Failure(usageText(), exitSuccess); }},
    {"-help", "", [](const std::string&, RunSettings&) { throw Failure(usageText(), exitSuccess); }},
    {"--version", "",
     [](const std::string&, RunSettings& s) {
         // Uses the model stored by the time this handler runs; while that is still empty,
         // versionTextWithModel turns to the default model.
         throw Failure(versionTextWithModel("tessaloid", s.model), exitSuccess);
     }},
    {"-help-all", "",
     [](const std::string&, RunSettings&) { throw Failure(usageText() + extraOptionList(), exitSuccess); }},
    {"-landmarks", "FILE",
     [](const std::string& argument, RunSettings& settings) { settings.landmarksFile = argument; },
     "landmark report of both volumes (JSON)", HelpSection::furtherOptions},
    {"-qc", "FILE", [](const std::string& argument, RunSettings& settings) { settings.qcPicture = argument; },
     "QC picture of both volumes' landmarks (PNG)", HelpSection::furtherOptions},
    {"-markups", "FILE", [](const std::string& argument, RunSettings& settings) { settings.markupsFile = argument; },
     "the landmarks as 3D Slicer markups (.mrk.json)", HelpSection::furtherOptions},
    {"-oworld", "FILE",
     [](const std::string& argument, RunSettings& settings) { settings.nifti.worldMatrix = argument; },
     "subject -> target in world (scanner RAS) mm, four lines of four numbers", HelpSection::furtherOptions},
    {"-oitk", "FILE",
     [](const std::string& argument, RunSettings& settings) { settings.nifti.itkTransform = argument; },
     "the same as an ITK text transform (target LPS mm -> subject LPS mm)", HelpSection::furtherOptions},
    {"-oflirt", "FILE",
     [](const std::string& argument, RunSettings& settings) { settings.nifti.flirtMatrix = argument; },
     "the same as an FSL FLIRT matrix", HelpSection::furtherOptions},
    {"-trgacpc", "IMAGE",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.targetAcpcHeader = niftiImageName("-trgacpc", argument);
     },
     "the target's voxels with a header that puts them in AC-PC space", HelpSection::furtherOptions},
    {"-subacpc", "IMAGE",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.subjectAcpcHeader = niftiImageName("-subacpc", argument);
     },
     "the same for the subject", HelpSection::furtherOptions},
    {"-trgacpcres", "IMAGE",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.targetAcpcResampled = niftiImageName("-trgacpcres", argument);
     },
     "the target resliced onto the AC-PC grid", HelpSection::furtherOptions},
    {"-subacpcres", "IMAGE",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.subjectAcpcResampled = niftiImageName("-subacpcres", argument);
     },
     "the same for the subject", HelpSection::furtherOptions},
    {"-osubtrg", "IMAGE",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.subjectInTarget = niftiImageName("-osubtrg", argument);
     },
     "the subject resliced onto the target's grid and header", HelpSection::furtherOptions},
    {"-acpcorigin", "ac|mid",
     [](const std::string& argument, RunSettings& settings) { settings.nifti.origin = acpcOrigin(argument); },
     "origin of the aligned images: the AC (default) or the AC-PC midpoint", HelpSection::furtherOptions},
    {"-acpcgrid", "NxMM",
     [](const std::string& argument, RunSettings& settings) { readAcpcGrid(argument, settings.nifti); },
     "grid of the resampled AC-PC images: N^3 voxels of MM mm (default 256x1)", HelpSection::furtherOptions},
    {"-interp", "linear|nearest",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.interpolation = interpolationMethod(argument);
     },
     "interpolation of the resliced images (default linear)", HelpSection::furtherOptions},
};

// What the parser calls for an unknown word, a missing argument and an argument with an
// unacceptable value. Each ends in refuse, which throws, so control never comes back to the
// parser: the word -foo gives "Option -foo not recognized." and the usage, with status 2.
constexpr OptionRefusals refusals = {
    [](const std::string& word) { refuse("\nOption " + word + " not recognized.\n\n"); },
    [](const std::string& word) { refuse("\nOption " + word + " requires an argument.\n\n"); },
    [](const std::string& word, const std::string& argument, const std::string& expected) {
        refuse("\nOption " + word + " cannot take '" + argument + "': give " + expected + ".\n\n");
    },
};

// A required value: present, or the command line is refused with the message naming its option.
void requireOption(bool present, const char* message)
{
    // The messages already end in a newline; the one added here leaves a blank line after them.
    if (!present) {
        throw Failure(std::string(message) + "\n", exitUsage);
    }
}

void requireLegalOrientation(const std::string& code, const char* optionName)
{
    // By the rule in the message, PIL takes one letter from each pair, while PAL takes two from
    // P/A and none from I/S.
    if (!isOrientationCodeValid(code)) {
        throw Failure("\nIllegal orientation code '" + code + "' given with " + optionName +
                          ": use three letters, one from each pair P/A, I/S, L/R.\n\n",
                      exitUsage);
    }
}

// A NIfTI volume without a code on the command line takes the one its header's sform or qform gives;
// only its header is read. False when there is none (an ANALYZE pair, or a header without either).
bool orientationFromHeader(const std::string& volume, std::string& code)
{
    // The caller's code is written only when the header yields one; otherwise it stays as it was
    // and the result tells the caller to refuse.
    const std::optional<std::string> derived = orientationCodeFromNiftiHeader(volume);
    if (derived) {
        code = *derived;
    }
    return derived.has_value();
}

}  // namespace

// The span refers to the table above, which lives as long as the program, so callers may keep it.
std::span<const CommandOption<RunSettings>> pairToolOptions() { return options; }

const std::string& usageText()
{
    // Built once, on the first call, and kept for the rest of the program, so the returned
    // reference stays valid.
    static const std::string text = usageHead + optionHelpLines(pairToolOptions(), HelpSection::usage) + "\n";
    return text;
}

std::string extraOptionList()
{
    // Covers only the rows marked furtherOptions, which the plain usage text leaves out; -help-all
    // prints the two one after the other.
    return "Further options (images must be named .nii or .nii.gz):\n" +
           optionListLines(pairToolOptions(), HelpSection::furtherOptions, 26) + "\n";
}

RunSettings readCommandLine(int argc, const char* const argv[])
{
    RunSettings settings;
    // An argc of 1 means the program name alone: that is answered with the help and status 0, not
    // refused as a faulty command line.
    if (argc <= 1) {
        throw Failure(usageText(), exitSuccess);
    }

    // The handlers fill the settings during this call, while the result records which options
    // appeared. The checks below ask that record, because a setting's value alone does not show
    // whether its option was given.
    const OptionsGiven given = readCommandOptions(
        argc, argv, pairToolOptions(), refusals, [](const std::string&, RunSettings&) {}, settings);
    bool opt_trgorient = given.contains("-trgorient");
    bool opt_suborient = given.contains("-suborient");

    // Progress lines start only after parsing, when the verbose setting is known. From here each
    // value is checked and then printed, so a verbose run that is refused has already shown the
    // values accepted before the failing one.
    if (settings.verbose) {
        std::printf("\n----------------------tessaloid----------------------\n");
    }

    requireOption(given.contains("-trg"), "\nPlease specify the target volume using the -trg argument.\n");
    if (settings.verbose) {
        std::printf("Target volume: %s\n", settings.target.c_str());
    }

    requireOption(given.contains("-sub"), "\nPlease specify the subject volume using the -sub argument.\n");
    if (settings.verbose) {
        std::printf("Subject volume: %s\n", settings.subject.c_str());
    }

    // Looked up only when neither spelling was given, so a named model needs no VELHOME. The
    // lookup can itself throw a Failure, and it does so before a missing -o is noticed.
    if (!given.contains("-m") && !given.contains("-mdl")) {
        settings.model = defaultModelFile();
    }
    if (settings.verbose) {
        std::printf("Model: %s\n", settings.model.c_str());
    }

    requireOption(given.contains("-o"), "\nPlease specify an output filename using the -o argument.\n");
    if (settings.verbose) {
        std::printf("Output file: %s\n", settings.output.c_str());
    }

    // A code on the command line wins: the short circuit then skips the header altogether. The
    // lookup needs the volume's path, so it must stay after the -trg check.
    opt_trgorient = opt_trgorient || orientationFromHeader(settings.target, settings.targetOrientation);
    requireOption(opt_trgorient, "\nPlease specify orientation of the target volume using the -trgorient argument.\n");
    if (settings.verbose) {
        std::printf("Target volume orientation: %s\n", settings.targetOrientation.c_str());
    }

    // Decided separately from the target, so one volume may take its code from the command line
    // and the other from its header.
    opt_suborient = opt_suborient || orientationFromHeader(settings.subject, settings.subjectOrientation);
    requireOption(opt_suborient, "\nPlease specify orientation of the subject volume using the -suborient argument.\n");
    if (settings.verbose) {
        std::printf("Subject volume orientation: %s\n", settings.subjectOrientation.c_str());
    }

    // Refused here, before any file is read, rather than deep in the pipeline.
    requireLegalOrientation(settings.targetOrientation, "-trgorient");
    // Both codes are validated only once both are known, wherever they came from. An illegal
    // target code together with an undeterminable subject code is therefore refused for the
    // missing subject code first.
    requireLegalOrientation(settings.subjectOrientation, "-suborient");
    return settings;
}
