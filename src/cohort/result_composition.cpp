/*
 * Composes two stored AC-PC results into one transformation file. Command-line words are read
 * through the option table into CompositionSettings; then runComposition loads the target and
 * subject results, has composedTransformationText combine them, and writes the text. Help, version
 * and refusals all leave by throwing Failure, which carries both the text to print and the exit
 * status, so code after the command line has been read can rely on three non-empty names.
 */
#include "cohort/result_composition.h"

#include "common/command_options.h"
#include "common/failure.h"
#include "common/program_version.h"
#include "outputs/transformation_file.h"

namespace {

const std::string usage =
    "\n"
    "Usage: tessaloid-compose [-v] -trg <target result> -sub <subject result> -o <output transformation filename>\n"
    "\n"
    "Composes two results of tessaloid-acpc into the rigid subject-to-target transformation file.\n"
    "\n";

struct CompositionSettings {
    std::string target;
    std::string subject;
    std::string output;
    bool verbose = false;
};

// Serves unknown options and stray words alike, since this command takes no positional argument.
[[noreturn]] void refuseArgument(const std::string& word)
{
    throw Failure("\nArgument " + word + " not recognized.\n" + usage, exitUsage);
}

// Entries run in command-line order, and a help or version entry throws at once, so words after it
// are never looked at. An argument is taken whatever it looks like: in "-trg -sub a.txt" the
// target becomes "-sub", and a.txt is then refused as a stray word.
constexpr CommandOption<CompositionSettings> options[] = {
    {"-trg", "<target result>", [](const std::string& a, CompositionSettings& s) { s.target = a; }},
    {"-sub", "<subject result>", [](const std::string& a, CompositionSettings& s) { s.subject = a; }},
    {"-o", "<output transformation filename>", [](const std::string& a, CompositionSettings& s) { s.output = a; }},
    {"-v", "", [](const std::string&, CompositionSettings& s) { s.verbose = true; }},
    {"-h", "", [](const std::string&, CompositionSettings&) { throw Failure(usage, exitSuccess); }},
    {"-help", "", [](const std::string&, CompositionSettings&) { throw Failure(usage, exitSuccess); }},
    {"--help", "", [](const std::string&, CompositionSettings&) { throw Failure(usage, exitSuccess); }},
    {"--version", "",
     [](const std::string&, CompositionSettings&) { throw Failure(versionText("tessaloid-compose"), exitSuccess); }},
};

constexpr OptionRefusals refusals = {
    refuseArgument,
    [](const std::string& word) { throw Failure("\nOption " + word + " requires an argument.\n" + usage, exitUsage); },
    // No option of this command takes a value it could refuse.
    [](const std::string& word, const std::string&, const std::string&) { refuseArgument(word); },
};

CompositionSettings readCompositionCommandLine(int argc, const char* const argv[])
{
    if (argc <= 1) {
        throw Failure(usage, exitSuccess);
    }
    CompositionSettings settings;
    readCommandOptions<CompositionSettings>(
        argc, argv, options, refusals, [](const std::string& word, CompositionSettings&) { refuseArgument(word); },
        settings);
    // Testing for emptiness catches an omitted option and one given an empty argument, such as -o
    // "".
    if (settings.target.empty() || settings.subject.empty() || settings.output.empty()) {
        throw Failure(
            "\nPlease give the target result (-trg), the subject result (-sub) and the output (-o).\n" + usage,
            exitUsage);
    }
    return settings;
}

}  // namespace

std::string composedTransformationText(const AcpcResult& target, const AcpcResult& subject)
{
    // Target comes before subject in both calls; swapping them in one would make the names
    // disagree with the matrices.
    return transformationFileText(target.volume, subject.volume, composedTransformations(target.acpc, subject.acpc));
}

int runComposition(int argc, const char* const argv[])
{
    const CompositionSettings settings = readCompositionCommandLine(argc, argv);
    const AcpcResult target = readAcpcResult(settings.target);
    const AcpcResult subject = readAcpcResult(settings.subject);
    writeTransformationFile(settings.output, composedTransformationText(target, subject), settings.verbose ? 1 : 0);
    return exitSuccess;
}
