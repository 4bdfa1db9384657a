#include "train/training_command_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "common/failure.h"

namespace {

[[noreturn]] void refuse(const std::string& why) { throw Failure("\nError: " + why + "\n\n", exitUsage); }

int integerValue(std::string_view option, const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || value < -1000000 || value > 1000000) {
        refuse("option " + std::string(option) + " needs a whole number, not \"" + text + "\".");
    }
    return static_cast<int>(value);
}

double realValue(std::string_view option, const char* text)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (*text == '\0' || *end != '\0' || !std::isfinite(value)) {
        refuse("option " + std::string(option) + " needs a number, not \"" + text + "\".");
    }
    return value;
}

// Each option with a value: its word and what it sets.
struct ValueOption {
    const char* name;
    std::function<void(TrainingSettings&, std::string_view, const char*)> set;
};

template <typename Field>
ValueOption integerOption(const char* name, Field TrainingSettings::*field)
{
    return {name, [field](TrainingSettings& s, std::string_view o, const char* t) { s.*field = integerValue(o, t); }};
}

ValueOption realOption(const char* name, double TrainingSettings::*field)
{
    return {name, [field](TrainingSettings& s, std::string_view o, const char* t) { s.*field = realValue(o, t); }};
}

const std::vector<ValueOption>& valueOptions()
{
    static const std::vector<ValueOption> table = {
        {"-list", [](TrainingSettings& s, std::string_view, const char* t) { s.listPath = t; }},
        {"-o", [](TrainingSettings& s, std::string_view, const char* t) { s.modelPath = t; }},
        {"-check",
         [](TrainingSettings& s, std::string_view, const char* t) {
             s.listPath = t;
             s.checkOnly = true;
         }},
        {"-m", [](TrainingSettings& s, std::string_view, const char* t) { s.modelPath = t; }},
        integerOption("-nxhr", &TrainingSettings::nxHR),
        integerOption("-nzhr", &TrainingSettings::nzHR),
        {"-dxhr",
         [](TrainingSettings& s, std::string_view o, const char* t) { s.dxHR = static_cast<float>(realValue(o, t)); }},
        integerOption("-rpradius", &TrainingSettings::rpRadius),
        integerOption("-rpheight", &TrainingSettings::rpHeight),
        integerOption("-acradius", &TrainingSettings::acRadius),
        integerOption("-acheight", &TrainingSettings::acHeight),
        integerOption("-pcradius", &TrainingSettings::pcRadius),
        integerOption("-pcheight", &TrainingSettings::pcHeight),
        realOption("-maxpitch", &TrainingSettings::maxPitch),
        realOption("-pitchstep", &TrainingSettings::pitchStep),
        {"-rpalong",
         [](TrainingSettings& s, std::string_view o, const char* t) { s.referencePoint.along = realValue(o, t); }},
        {"-rpacross",
         [](TrainingSettings& s, std::string_view o, const char* t) { s.referencePoint.across = realValue(o, t); }},
        {"-copies",
         [](TrainingSettings& s, std::string_view o, const char* t) { s.augmentation.copies = integerValue(o, t); }},
        {"-seed",
         [](TrainingSettings& s, std::string_view o, const char* t) {
             const int seed = integerValue(o, t);
             if (seed < 0) {
                 refuse("option -seed needs a number of 0 or more.");
             }
             s.augmentation.seed = static_cast<std::uint64_t>(seed);
         }},
        {"-moverot",
         [](TrainingSettings& s, std::string_view o, const char* t) { s.augmentation.maxRotation = realValue(o, t); }},
        {"-moveshift",
         [](TrainingSettings& s, std::string_view o, const char* t) { s.augmentation.maxShift = realValue(o, t); }},
        {"-bias",
         [](TrainingSettings& s, std::string_view o, const char* t) { s.augmentation.bias = realValue(o, t); }},
        {"-gamma",
         [](TrainingSettings& s, std::string_view o, const char* t) { s.augmentation.gamma = realValue(o, t); }},
        {"-noise",
         [](TrainingSettings& s, std::string_view o, const char* t) { s.augmentation.noise = realValue(o, t); }},
    };
    return table;
}

}  // namespace

const std::string& trainingUsageText()
{
    static const std::string text =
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
    return text;
}

TrainingSettings readTrainingCommandLine(int argc, const char* const argv[])
{
    if (argc < 2) {
        throw Failure(trainingUsageText(), exitSuccess);
    }
    TrainingSettings settings;
    for (int index = 1; index < argc; index++) {
        const std::string_view word = argv[index];
        if (word == "-h" || word == "-help") {
            throw Failure(trainingUsageText(), exitSuccess);
        }
        if (word == "-v") {
            settings.verbose = true;
            continue;
        }
        if (word == "-mirror") {
            settings.augmentation.mirror = true;
            continue;
        }
        if (word == "-refine") {
            settings.refineCheck = true;
            continue;
        }
        if (word == "-oneview") {
            settings.oneView = true;
            continue;
        }
        const auto& table = valueOptions();
        const auto option =
            std::find_if(table.begin(), table.end(), [&](const ValueOption& entry) { return word == entry.name; });
        if (option == table.end()) {
            refuse("option " + std::string(word) + " not recognized; -h shows the options.");
        }
        if (index + 1 >= argc) {
            refuse("option " + std::string(word) + " requires a value.");
        }
        option->set(settings, word, argv[++index]);
    }
    if (settings.listPath.empty() || settings.modelPath.empty()) {
        refuse(
            "tessaloid-train needs a training list (-list) and a model file to write (-o), or an annotated "
            "list (-check) and a model to check (-m).");
    }
    return settings;
}
