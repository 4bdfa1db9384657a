#include "front/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/failure.h"
#include "front/extra_options.h"
#include "imageio/nifti_orientation.h"
#include "imageio/orientation.h"

namespace commandline {

// The options of the usage text, and the flags beyond it (-refine, -strict), which the table of extra options
// cannot hold: every entry there takes one argument.
const option options[] = {
    {"-v", 0, 'v'},         {"-trg", 1, 't'},       {"-sub", 1, 's'},    {"-m", 1, 'm'},
    {"-mdl", 1, 'm'},  // the spelling the usage text advertises
    {"-trgorient", 1, 'T'}, {"-suborient", 1, 'S'}, {"-o", 1, 'o'},      {"-rrp", 1, '0'},
    {"-rac", 1, '1'},       {"-rpc", 1, '2'},       {"-D", 0, 'D'},      {"-h", 0, 'h'},
    {"-help", 0, 'h'},      {"-help-all", 0, 'H'},  {"-refine", 0, 'R'}, {"-strict", 0, 'X'},
    {nullptr, 0, 0},
};

int optind = 0;
const char* optarg = nullptr;
std::string optmessage;

int getoption(int argc, const char* const argv[], const option* table)
{
    for (int i = optind; i < argc; i++) {
        if (argv[i][0] != '-') {
            continue;
        }
        optind = i + 1;
        const option* entry = table;
        while (entry->val != 0 && std::strcmp(entry->name, argv[i]) != 0) {
            entry++;
        }
        if (entry->val == 0) {
            optmessage = std::string("\nOption ") + argv[i] + " not recognized.\n\n";
            return '?';
        }
        if (entry->has_arg) {
            if (optind >= argc) {
                optmessage = std::string("\nOption ") + entry->name + " requires an argument.\n\n";
                return '?';
            }
            optarg = argv[optind];
            optind++;
        }
        return entry->val;
    }
    return -1;
}

}  // namespace commandline

const std::string& usageText()
{
    static const std::string text =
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
    return text;
}

namespace {

// Codes of the extra options in the scanner's table: extraOptionCode + their index in extraOptions().
constexpr int extraOptionCode = 1000;

// The table the command line is scanned with: the options above, then every extra option.
std::vector<commandline::option> scannerTable()
{
    std::vector<commandline::option> table;
    for (const commandline::option* entry = commandline::options; entry->val != 0; entry++) {
        table.push_back(*entry);
    }
    const std::vector<ExtraOption>& extras = extraOptions();
    for (std::size_t index = 0; index < extras.size(); index++) {
        table.push_back({extras[index].name, 1, extraOptionCode + static_cast<int>(index)});
    }
    table.push_back({nullptr, 0, 0});
    return table;
}

// A required value: present, or the command line is refused with the message naming its option.
void requireOption(bool present, const char* message)
{
    if (!present) {
        throw Failure(std::string(message) + "\n", exitUsage);
    }
}

void requireLegalOrientation(const std::string& code, const char* optionName)
{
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
    const std::optional<std::string> derived = orientationCodeFromNiftiHeader(volume);
    if (derived) {
        code = *derived;
    }
    return derived.has_value();
}

}  // namespace

RunSettings readCommandLine(int argc, const char* const argv[])
{
    RunSettings settings;
    if (argc <= 1) {
        throw Failure(usageText(), exitSuccess);
    }

    bool opt_trg = false;
    bool opt_sub = false;
    bool opt_m = false;
    bool opt_o = false;
    bool opt_trgorient = false;
    bool opt_suborient = false;

    const std::vector<commandline::option> table = scannerTable();
    commandline::optind = 0;
    int opt = 0;
    while ((opt = commandline::getoption(argc, argv, table.data())) != -1) {
        switch (opt) {
        case 'v':
            settings.verbose = 1;
            break;
        case 'D':
            settings.diagnosticImages = true;
            break;
        case 't':
            settings.target = commandline::optarg;
            opt_trg = true;
            break;
        case 's':
            settings.subject = commandline::optarg;
            opt_sub = true;
            break;
        case 'm':
            settings.model = commandline::optarg;
            opt_m = true;
            break;
        case 'o':
            settings.output = commandline::optarg;
            opt_o = true;
            break;
        case 'T':
            settings.targetOrientation = commandline::optarg;
            opt_trgorient = true;
            break;
        case 'S':
            settings.subjectOrientation = commandline::optarg;
            opt_suborient = true;
            break;
        case '0':
        case '1':
        case '2':
            // No check: text that is not a number reads as 0, which the pipeline replaces by the default.
            settings.radii[static_cast<std::size_t>(opt - '0')] = std::strtod(commandline::optarg, nullptr);
            break;
        case 'R':
            settings.refine = true;
            break;
        case 'X':
            settings.strict = true;
            break;
        case 'h':
            throw Failure(usageText(), exitSuccess);
        case 'H':
            throw Failure(usageText() + extraOptionList(), exitSuccess);
        default:
            if (opt >= extraOptionCode) {
                extraOptions()[static_cast<std::size_t>(opt - extraOptionCode)].read(commandline::optarg, settings);
                break;
            }
            throw Failure(commandline::optmessage + usageText(), exitUsage);
        }
    }

    if (settings.verbose) {
        std::printf("\n----------------------tessaloid----------------------\n");
    }

    requireOption(opt_trg, "\nPlease specify the target volume using the -trg argument.\n");
    if (settings.verbose) {
        std::printf("Target volume: %s\n", settings.target.c_str());
    }

    requireOption(opt_sub, "\nPlease specify the subject volume using the -sub argument.\n");
    if (settings.verbose) {
        std::printf("Subject volume: %s\n", settings.subject.c_str());
    }

    if (!opt_m) {
        const char* modelFolder = std::getenv("VELHOME");
        if (modelFolder == nullptr) {
            throw Failure("\nThe VELHOME environment variable is not defined: set it or name the model with -m.\n\n",
                          exitFailure);
        }
        settings.model = std::string(modelFolder) + "/T1acpc.mdl";
    }
    if (settings.verbose) {
        std::printf("Model: %s\n", settings.model.c_str());
    }

    requireOption(opt_o, "\nPlease specify an output filename using the -o argument.\n");
    if (settings.verbose) {
        std::printf("Output file: %s\n", settings.output.c_str());
    }

    opt_trgorient = opt_trgorient || orientationFromHeader(settings.target, settings.targetOrientation);
    requireOption(opt_trgorient, "\nPlease specify orientation of the target volume using the -trgorient argument.\n");
    if (settings.verbose) {
        std::printf("Target volume orientation: %s\n", settings.targetOrientation.c_str());
    }

    opt_suborient = opt_suborient || orientationFromHeader(settings.subject, settings.subjectOrientation);
    requireOption(opt_suborient, "\nPlease specify orientation of the subject volume using the -suborient argument.\n");
    if (settings.verbose) {
        std::printf("Subject volume orientation: %s\n", settings.subjectOrientation.c_str());
    }

    // Refused here, before any file is read, rather than deep in the pipeline.
    requireLegalOrientation(settings.targetOrientation, "-trgorient");
    requireLegalOrientation(settings.subjectOrientation, "-suborient");
    return settings;
}
