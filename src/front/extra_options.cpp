/*
 * Keeps one table of further options, each entry pairing an option word with its argument, its
 * help line and a small function that stores the argument in the run settings. Lookup by word and
 * the printed option list both walk this table, so one new entry serves both. Plain file names are
 * stored as given, while image names, origin, grid and interpolation pass through helper functions
 * first. The table is built at program start and is not changed afterwards.
 */
#include "front/extra_options.h"

#include "front/nifti_output_options.h"

namespace {

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// ExtraOption. Entry order is the order of the printed list.
const std::vector<ExtraOption> table = {
    {"-landmarks", "FILE", "landmark report of both volumes (JSON)",
     [](const std::string& argument, RunSettings& settings) { settings.landmarksFile = argument; }},
    {"-qc", "FILE", "QC picture of both volumes' landmarks (PNG)",
     [](const std::string& argument, RunSettings& settings) { settings.qcPicture = argument; }},
    {"-markups", "FILE", "the landmarks as 3D Slicer markups (.mrk.json)",
     [](const std::string& argument, RunSettings& settings) { settings.markupsFile = argument; }},
    {"-oworld", "FILE", "subject -> target in world (scanner RAS) mm, four lines of four numbers",
     [](const std::string& argument, RunSettings& settings) { settings.nifti.worldMatrix = argument; }},
    {"-oitk", "FILE", "the same as an ITK text transform (target LPS mm -> subject LPS mm)",
     [](const std::string& argument, RunSettings& settings) { settings.nifti.itkTransform = argument; }},
    {"-oflirt", "FILE", "the same as an FSL FLIRT matrix",
     [](const std::string& argument, RunSettings& settings) { settings.nifti.flirtMatrix = argument; }},
    {"-trgacpc", "IMAGE", "the target's voxels with a header that puts them in AC-PC space",
     [](const std::string& argument, RunSettings& settings) {
         // The option word goes along so that a refusal can name it. The assignment happens only
         // once the helper has returned, so a refused name leaves the setting as it was.
         settings.nifti.targetAcpcHeader = niftiImageName("-trgacpc", argument);
     }},
    {"-subacpc", "IMAGE", "the same for the subject",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.subjectAcpcHeader = niftiImageName("-subacpc", argument);
     }},
    {"-trgacpcres", "IMAGE", "the target resliced onto the AC-PC grid",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.targetAcpcResampled = niftiImageName("-trgacpcres", argument);
     }},
    {"-subacpcres", "IMAGE", "the same for the subject",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.subjectAcpcResampled = niftiImageName("-subacpcres", argument);
     }},
    {"-osubtrg", "IMAGE", "the subject resliced onto the target's grid and header",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.subjectInTarget = niftiImageName("-osubtrg", argument);
     }},
    {"-acpcorigin", "ac|mid", "origin of the aligned images: the AC (default) or the AC-PC midpoint",
     [](const std::string& argument, RunSettings& settings) { settings.nifti.origin = acpcOrigin(argument); }},
    {"-acpcgrid", "NxMM", "grid of the resampled AC-PC images: N^3 voxels of MM mm (default 256x1)",
     [](const std::string& argument, RunSettings& settings) { readAcpcGrid(argument, settings.nifti); }},
    {"-interp", "linear|nearest", "interpolation of the resliced images (default linear)",
     [](const std::string& argument, RunSettings& settings) {
         settings.nifti.interpolation = interpolationMethod(argument);
     }},
};

}  // namespace

const std::vector<ExtraOption>& extraOptions() { return table; }

const ExtraOption* findExtraOption(std::string_view name)
{
    // Whole words are compared by content, so "-trgacpc" does not match the entry "-trgacpcres".
    // The pointer returned refers into the table and stays valid while the program runs.
    for (const ExtraOption& option : table) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

std::string extraOptionList()
{
    constexpr std::size_t column = 26;
    std::string text = "Further options (images must be named .nii or .nii.gz):\n";
    for (const ExtraOption& option : table) {
        std::string words = std::string(option.name) + " " + option.argument;
        // Taking at least size + 1 means the resize never cuts text and leaves a space before the
        // help. "-interp linear|nearest" has 22 characters and is padded to 26; a 26-character
        // entry would grow to 27 and push its help one column right.
        words.resize(std::max(column, words.size() + 1), ' ');
        text += words + option.help + "\n";
    }
    return text + "\n";
}
