/*
 * Turns the per-volume command line into a complete VolumeSettings. The option table drives both
 * the scan and the usage text, so an entry added there shows up in both. After the scan,
 * readVolumeCommandLine checks the required names, then fills in what was left out: the model from
 * the default location and the orientation code from the volume's header. Every early exit,
 * whether help, version or refusal, is a thrown Failure carrying its text and status.
 */
#include "cohort/volume_command_line.h"

#include <cstdio>
#include <optional>

#include "common/command_options.h"
#include "common/default_model.h"
#include "common/failure.h"
#include "common/program_version.h"
#include "imageio/nifti_orientation.h"
#include "imageio/orientation.h"

namespace {

// Holds just the opening lines; volumeUsageText appends the help lines generated from the table.
const std::string usageHead =
    "\nUsage: tessaloid-acpc <volume> -o <output prefix> [-v -m <model> -orient <code>] [outputs]\n\n";

// Puts the message ahead of the full usage text and never returns, as OptionRefusals demands of
// its functions.
[[noreturn]] void refuse(const std::string& message)
{
    throw Failure("\n" + message + "\n" + volumeUsageText(), exitUsage);
}

// A radius in millimetres: any number, which the run then validates.
template <std::size_t landmark>
void takeRadius(const std::string& argument, VolumeSettings& settings)
{
    // The index is fixed at compile time by the table entry: 0 is RP, 1 is AC, 2 is PC, the order
    // of SearchRadii. A negative number passes here, because only its being finite is checked.
    settings.radii[landmark] = finiteNumberArgument(argument, "a radius in millimetres");
}

// The whole text must be a level libdeflate knows: a level that does not parse must not become another.
void takeCompressionLevel(const std::string& argument, VolumeSettings& settings)
{
    // The range check makes the narrowing from long to int lossless.
    settings.images.deflateLevel =
        static_cast<int>(wholeNumberArgument(argument, 1, 12, "a whole number from 1 (fastest) to 12 (smallest)"));
}

using Option = CommandOption<VolumeSettings>;

// Options apply left to right, so of -refine and -levelled the later one wins, and a repeated
// option keeps its last value. An entry without help text, such as -rac or -acpcgrid, gets no
// usage line of its own; the label on a neighbouring entry, -rrp or -acpcorigin, names it instead.
constexpr Option options[] = {
    {"-v", "", [](const std::string&, VolumeSettings& s) { s.verbose = 1; }, "Enables verbose mode"},
    {"-m", "<model>", [](const std::string& a, VolumeSettings& s) { s.model = a; },
     "Template model (default = $VELHOME/T1acpc.mdl)"},
    {"-orient", "<code>", [](const std::string& a, VolumeSettings& s) { s.orientationCode = a; },
     "Orientation code of the volume (default: from the NIfTI header)"},
    {"-o", "<prefix>", [](const std::string& a, VolumeSettings& s) { s.prefix = a; },
     "Writes <prefix>_acpc.txt, the volume's AC-PC result"},
    {"-rrp", "<mm>", takeRadius<0>, "Search radii of RP, AC and PC", HelpSection::usage, "-rrp, -rac, -rpc <mm>"},
    {"-rac", "<mm>", takeRadius<1>},
    {"-rpc", "<mm>", takeRadius<2>},
    {"-landmarks", "", [](const std::string&, VolumeSettings& s) { s.landmarks = true; },
     "<prefix>_landmarks.json, the landmark report"},
    {"-markups", "", [](const std::string&, VolumeSettings& s) { s.markups = true; },
     "<prefix>_markups.mrk.json, the landmarks as 3D Slicer markups"},
    {"-qc", "", [](const std::string&, VolumeSettings& s) { s.qcPicture = true; }, "<prefix>_qc.png, the QC picture"},
    {"-acpcimage", "", [](const std::string&, VolumeSettings& s) { s.acpcHeaderImage = true; },
     "<prefix>_acpc.nii.gz, the volume's voxels with an AC-PC header"},
    {"-acpcres", "", [](const std::string&, VolumeSettings& s) { s.acpcResampledImage = true; },
     "<prefix>_acpcres.nii.gz, the volume resampled into AC-PC space"},
    {"-oitk", "", [](const std::string&, VolumeSettings& s) { s.itkTransform = true; },
     "<prefix>_itk.txt, volume -> AC-PC as an ITK transform"},
    {"-oflirt", "", [](const std::string&, VolumeSettings& s) { s.flirtMatrix = true; },
     "<prefix>_flirt.mat, volume -> resampled AC-PC image as an FSL FLIRT matrix"},
    {"-all", "",
     [](const std::string&, VolumeSettings& s) {
         // A new output switch has to be added to these assignments as well, or -all will leave it
         // out.
         s.landmarks = s.markups = s.qcPicture = true;
         s.acpcHeaderImage = s.acpcResampledImage = true;
         s.itkTransform = s.flirtMatrix = true;
     },
     "every output above"},
    {"-fix", "<file>", [](const std::string& a, VolumeSettings& s) { s.fixFile = a; },
     "AC and PC (and RP) from corrected 3D Slicer markups (.mrk.json or .fcsv), not detected"},
    {"-refine", "", [](const std::string&, VolumeSettings& s) { s.refine = true; },
     "AC and PC on the symmetry plane at the centres of the commissures, as the pair tool's\n    -refine (default)"},
    {"-levelled", "", [](const std::string&, VolumeSettings& s) { s.refine = false; },
     "AC and PC on whole voxels and the plane levelled through them, as the pair tool without\n    -refine"},
    {"-strict", "", [](const std::string&, VolumeSettings& s) { s.strict = true; },
     "exit status 3, after writing every output, when the result needs review"},
    {"-acpcorigin", "ac|mid", [](const std::string& a, VolumeSettings& s) { s.images.origin = acpcOrigin(a); },
     "as for the pair tool", HelpSection::usage, "-acpcorigin ac|mid, -acpcgrid NxMM, -interp linear|nearest"},
    {"-acpcgrid", "NxMM", [](const std::string& a, VolumeSettings& s) { readAcpcGrid(a, s.images); }},
    {"-interp", "linear|nearest",
     [](const std::string& a, VolumeSettings& s) { s.images.interpolation = interpolationMethod(a); }},
    {"-gzlevel", "<level>", takeCompressionLevel,
     "compression of the .nii.gz images, 1 (fastest, default) to 12 (smallest)"},
    {"-h", "", [](const std::string&, VolumeSettings&) { throw Failure(volumeUsageText(), exitSuccess); }},
    {"-help", "", [](const std::string&, VolumeSettings&) { throw Failure(volumeUsageText(), exitSuccess); }},
    {"--help", "", [](const std::string&, VolumeSettings&) { throw Failure(volumeUsageText(), exitSuccess); }},
    {"--version", "",
     [](const std::string&, VolumeSettings& s) {
         // Sees the model as set so far: "-m my.mdl --version" passes my.mdl, while "--version -m
         // my.mdl" throws before -m is read and passes an empty name.
         throw Failure(versionTextWithModel("tessaloid-acpc", s.model), exitSuccess);
     }},
};

constexpr OptionRefusals refusals = {
    [](const std::string& word) { refuse("Option " + word + " not recognized."); },
    [](const std::string& word) { refuse("Option " + word + " requires an argument."); },
    [](const std::string& word, const std::string& argument, const std::string& expected) {
        // Reached when an entry throws UnusableArgument. For example, "-gzlevel 13" gives
        // "-gzlevel takes a whole number from 1 (fastest) to 12 (smallest), not '13'."
        refuse(word + " takes " + expected + ", not '" + argument + "'.");
    },
};

// The one word that is not an option or an option's argument names the volume.
void takeVolume(const std::string& word, VolumeSettings& settings)
{
    // A non-empty name means an earlier word already claimed the place. Refusing the second keeps
    // a mistyped command from silently running on the wrong volume.
    if (!settings.volume.empty()) {
        refuse("More than one volume given: '" + settings.volume + "' and '" + word + "'.");
    }
    settings.volume = word;
}

}  // namespace

const std::string& volumeUsageText()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid for callers.
    static const std::string text = usageHead + optionHelpLines<VolumeSettings>(options, HelpSection::usage) + "\n";
    return text;
}

VolumeSettings readVolumeCommandLine(int argc, const char* const argv[])
{
    // A bare command is treated as a request for help, hence the success status.
    if (argc <= 1) {
        throw Failure(volumeUsageText(), exitSuccess);
    }
    VolumeSettings settings;
    const OptionsGiven given = readCommandOptions<VolumeSettings>(argc, argv, options, refusals, takeVolume, settings);

    // The two required names are checked before the model and the header are looked up, so a
    // command line missing one is refused without touching any file.
    if (settings.volume.empty()) {
        refuse("Please name the volume.");
    }
    if (settings.prefix.empty()) {
        refuse("Please specify an output prefix using the -o argument.");
    }
    // Asks whether -m was given, not whether the model is empty: -m "" is kept as it stands and
    // does not fall back to the default. The default is looked up only here because
    // defaultModelFile can throw, which must not stop a run that names its own model.
    if (!given.contains("-m")) {
        settings.model = defaultModelFile();
    }
    // Here emptiness decides, so -orient "" counts as not given and the header is consulted. A
    // header that yields no code ends in a refusal, since no orientation is assumed.
    if (settings.orientationCode.empty()) {
        const std::optional<std::string> derived = orientationCodeFromNiftiHeader(settings.volume);
        if (!derived) {
            refuse("Please specify the orientation of " + settings.volume + " using the -orient argument.");
        }
        settings.orientationCode = *derived;
    }
    // Runs after the fallback so that whichever source supplied the code, it has passed this check
    // before the settings are returned.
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
