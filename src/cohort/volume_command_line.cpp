#include "cohort/volume_command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/failure.h"
#include "imageio/nifti_orientation.h"
#include "imageio/orientation.h"

namespace {

enum Option {
    optionVerbose = 1,
    optionOutput,
    optionModel,
    optionOrientation,
    optionRadiusRp,
    optionRadiusAc,
    optionRadiusPc,
    optionLandmarks,
    optionMarkups,
    optionQc,
    optionAcpcImage,
    optionAcpcResampled,
    optionItk,
    optionFlirt,
    optionAll,
    optionFix,
    optionRefine,
    optionLevelled,
    optionStrict,
    optionOrigin,
    optionGrid,
    optionInterpolation,
    optionCompressionLevel,
    optionHelp,
};

struct OptionWord {
    const char* word;
    bool takesArgument;
    int code;
};

constexpr OptionWord optionWords[] = {
    {"-v", false, optionVerbose},
    {"-o", true, optionOutput},
    {"-m", true, optionModel},
    {"-orient", true, optionOrientation},
    {"-rrp", true, optionRadiusRp},
    {"-rac", true, optionRadiusAc},
    {"-rpc", true, optionRadiusPc},
    {"-landmarks", false, optionLandmarks},
    {"-markups", false, optionMarkups},
    {"-qc", false, optionQc},
    {"-acpcimage", false, optionAcpcImage},
    {"-acpcres", false, optionAcpcResampled},
    {"-oitk", false, optionItk},
    {"-oflirt", false, optionFlirt},
    {"-all", false, optionAll},
    {"-fix", true, optionFix},
    {"-refine", false, optionRefine},
    {"-levelled", false, optionLevelled},
    {"-strict", false, optionStrict},
    {"-acpcorigin", true, optionOrigin},
    {"-acpcgrid", true, optionGrid},
    {"-interp", true, optionInterpolation},
    {"-gzlevel", true, optionCompressionLevel},
    {"-h", false, optionHelp},
    {"-help", false, optionHelp},
};

const OptionWord* findOption(const char* word)
{
    for (const OptionWord& option : optionWords) {
        if (std::strcmp(option.word, word) == 0) {
            return &option;
        }
    }
    return nullptr;
}

[[noreturn]] void refuse(const std::string& message)
{
    throw Failure("\n" + message + "\n" + volumeUsageText(), exitUsage);
}

// The whole text must be a level libdeflate knows: a level that does not parse must not become another.
int compressionLevel(const std::string& text)
{
    char* end = nullptr;
    const long level = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || level < 1 || level > 12) {
        refuse("-gzlevel takes a whole number from 1 (fastest) to 12 (smallest), not '" + text + "'.");
    }
    return static_cast<int>(level);
}

void takeOption(int code, const std::string& argument, VolumeSettings& settings)
{
    switch (code) {
    case optionVerbose:
        settings.verbose = 1;
        break;
    case optionOutput:
        settings.prefix = argument;
        break;
    case optionModel:
        settings.model = argument;
        break;
    case optionOrientation:
        settings.orientationCode = argument;
        break;
    case optionRadiusRp:
    case optionRadiusAc:
    case optionRadiusPc:
        // As in the pair tool: text that is not a number reads as 0, which the run replaces by the default.
        settings.radii[static_cast<std::size_t>(code - optionRadiusRp)] = std::strtod(argument.c_str(), nullptr);
        break;
    case optionLandmarks:
        settings.landmarks = true;
        break;
    case optionMarkups:
        settings.markups = true;
        break;
    case optionQc:
        settings.qcPicture = true;
        break;
    case optionAcpcImage:
        settings.acpcHeaderImage = true;
        break;
    case optionAcpcResampled:
        settings.acpcResampledImage = true;
        break;
    case optionItk:
        settings.itkTransform = true;
        break;
    case optionFlirt:
        settings.flirtMatrix = true;
        break;
    case optionAll:
        settings.landmarks = settings.markups = settings.qcPicture = true;
        settings.acpcHeaderImage = settings.acpcResampledImage = true;
        settings.itkTransform = settings.flirtMatrix = true;
        break;
    case optionFix:
        settings.fixFile = argument;
        break;
    case optionRefine:
        settings.refine = true;
        break;
    case optionLevelled:
        settings.refine = false;
        break;
    case optionStrict:
        settings.strict = true;
        break;
    case optionHelp:
        throw Failure(volumeUsageText(), exitSuccess);
    case optionOrigin:
        settings.images.origin = acpcOrigin(argument);
        break;
    case optionGrid:
        readAcpcGrid(argument, settings.images);
        break;
    case optionInterpolation:
        settings.images.interpolation = interpolationMethod(argument);
        break;
    case optionCompressionLevel:
        settings.images.deflateLevel = compressionLevel(argument);
        break;
    }
}

}  // namespace

const std::string& volumeUsageText()
{
    static const std::string text =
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
        "-refine: AC and PC on the symmetry plane to sub-voxel precision, as the pair tool's -refine (default)\n"
        "-levelled: AC and PC on whole voxels and the plane levelled through them, as the pair tool without\n"
        "    -refine\n"
        "-strict: exit status 3, after writing every output, when the result needs review\n"
        "-acpcorigin ac|mid, -acpcgrid NxMM, -interp linear|nearest: as for the pair tool\n"
        "-gzlevel <level>: compression of the .nii.gz images, 1 (fastest, default) to 12 (smallest)\n"
        "\n";
    return text;
}

VolumeSettings readVolumeCommandLine(int argc, const char* const argv[])
{
    if (argc <= 1) {
        throw Failure(volumeUsageText(), exitSuccess);
    }
    VolumeSettings settings;
    bool modelGiven = false;
    for (int i = 1; i < argc; i++) {
        const std::string word = argv[i];
        if (word.empty() || word[0] != '-') {
            if (!settings.volume.empty()) {
                refuse("More than one volume given: '" + settings.volume + "' and '" + word + "'.");
            }
            settings.volume = word;
            continue;
        }
        const OptionWord* option = findOption(argv[i]);
        if (option == nullptr) {
            refuse("Option " + word + " not recognized.");
        }
        std::string argument;
        if (option->takesArgument) {
            if (i + 1 >= argc) {
                refuse("Option " + word + " requires an argument.");
            }
            argument = argv[++i];
        }
        modelGiven = modelGiven || option->code == optionModel;
        takeOption(option->code, argument, settings);
    }

    if (settings.volume.empty()) {
        refuse("Please name the volume.");
    }
    if (settings.prefix.empty()) {
        refuse("Please specify an output prefix using the -o argument.");
    }
    if (!modelGiven) {
        const char* modelFolder = std::getenv("VELHOME");
        if (modelFolder == nullptr) {
            throw Failure("\nThe VELHOME environment variable is not defined: set it or name the model with -m.\n\n",
                          exitFailure);
        }
        settings.model = std::string(modelFolder) + "/T1acpc.mdl";
    }
    if (settings.orientationCode.empty()) {
        const std::optional<std::string> derived = orientationCodeFromNiftiHeader(settings.volume);
        if (!derived) {
            refuse("Please specify the orientation of " + settings.volume + " using the -orient argument.");
        }
        settings.orientationCode = *derived;
    }
    if (!isOrientationCodeValid(settings.orientationCode)) {
        throw Failure("\nIllegal orientation code '" + settings.orientationCode +
                          "' given with -orient: use three letters, one from each pair P/A, I/S, L/R.\n\n",
                      exitUsage);
    }
    if (settings.verbose) {
        std::printf("\n----------------------tessaloid-acpc----------------------\n");
        std::printf("Volume: %s\nModel: %s\nVolume orientation: %s\nOutput prefix: %s\n", settings.volume.c_str(),
                    settings.model.c_str(), settings.orientationCode.c_str(), settings.prefix.c_str());
    }
    return settings;
}
