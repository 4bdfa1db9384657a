/*
 * Turns annotated volumes into a landmark model. trainModel refuses bad settings before it reads a
 * file, loads the listed volumes, hands them to trainOnVolumes and writes the result as its last
 * step. trainOnVolumes takes a volume as read and then as randomly moved copies, with mirror
 * images if asked for, and samples patterns for the three landmarks from each such view. The
 * ntrain count, the pattern order and the tail entries follow the same sequence of views, so a
 * change to the loops has to be matched in the product that gives ntrain.
 */
#include "train/train_model.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

#include "common/failure.h"
#include "imageio/analyze.h"
#include "landmarks/template_shape.h"
#include "linalg/grid_frames.h"
#include "train/pattern_sampling.h"
#include "train/tail_constants.h"
#include "train/training_list.h"

namespace {

// Ends with the usage status and not exitFailure, since what was asked for is at fault and not a
// file.
[[noreturn]] void refuseSettings(const std::string& why) { throw Failure("\nError: " + why + "\n\n", exitUsage); }

// The detectors search seven slices about the middle one and read the template's half-height beyond.
int slicesNeeded(int height) { return 7 + 2 * ((height - 1) / 2); }

// The image is read first because its geometry gives the voxel count for the conversion to short
// and the scale for turning the list's voxel indices into centred millimetres. A null result from
// the reader becomes a Failure that names the volume.
TrainingVolume loadTrainingVolume(const TrainingEntry& entry)
{
    TrainingVolume volume;
    int type = 0;
    const auto raw = read_analyze_image(entry.volumePath, volume.geometry, type, 0);
    if (!raw) {
        throw Failure("\nError: I could not read the training volume " + entry.volumePath + ".\n\n", exitFailure);
    }
    volume.voxels = voxelsAsShort(*raw, type, voxelCount(volume.geometry), entry.volumePath);
    volume.orientationCode = entry.orientationCode;
    volume.ac = centredMmOfVoxel(volume.geometry, entry.ac);
    volume.pc = centredMmOfVoxel(volume.geometry, entry.pc);
    return volume;
}

// Patterns lie end to end in one flat store with nothing between them, so the order of the calls
// is part of the model.
void appendPatterns(std::vector<float>& store, const std::vector<float>& patterns)
{
    store.insert(store.end(), patterns.begin(), patterns.end());
}

}  // namespace

// The first broken rule is the one reported. Later checks lean on earlier ones: nxHR is known to
// be even before it is halved for the LR grid, and heights are known not to be negative before
// slices are counted.
void checkTrainingSettings(const TrainingSettings& settings)
{
    if (settings.dxHR <= 0.0f || settings.dxHR > 10.0f) {
        refuseSettings("the HR voxel size must lie in (0, 10] mm.");
    }
    if (settings.nxHR < 8 || settings.nxHR > 1024 || settings.nxHR % 2 != 0) {
        refuseSettings("the HR grid size must be even and lie in 8 ... 1024.");
    }
    const int radii[3] = {settings.rpRadius, settings.acRadius, settings.pcRadius};
    const int heights[3] = {settings.rpHeight, settings.acHeight, settings.pcHeight};
    for (int landmark = 0; landmark < 3; landmark++) {
        if (radii[landmark] < 0 || heights[landmark] < 0 || heights[landmark] > 99) {
            refuseSettings("template radii and heights must not be negative, heights at most 99.");
        }
    }
    // A template reaches its radius to both sides of a centre voxel: the default radius of 12
    // takes 2 * 12 + 1 = 25 voxels, against 256 / 2 = 128 on the LR grid.
    if (2 * settings.rpRadius + 1 > settings.nxHR / 2) {
        refuseSettings("the RP template does not fit in the LR grid.");
    }
    if (2 * settings.acRadius + 1 > settings.nxHR || 2 * settings.pcRadius + 1 > settings.nxHR) {
        refuseSettings("the AC or PC template does not fit in the HR grid.");
    }
    // With the default heights, AC and PC need 7 + 2 * ((7 - 1) / 2) = 13 slices and the RP 2 *
    // ((3 - 1) / 2) + 1 = 3, so 13 is the least nzHR accepted. The RP term has no band of seven.
    // An even height counts like the odd one below it: 8 gives 13 as well.
    const int needed = std::max(
        {slicesNeeded(settings.acHeight), slicesNeeded(settings.pcHeight), 2 * ((settings.rpHeight - 1) / 2) + 1});
    if (settings.nzHR < needed || settings.nzHR > 999) {
        refuseSettings("the grids need at least " + std::to_string(needed) +
                       " slices: the search band of 7 plus the template's half-height on each side.");
    }
    // The negated comparisons refuse NaN too, which a plain test for <= 0 would let through. The
    // step is tested before the division, so the ratio is formed with a step above 0; the defaults
    // give 30 / 5 = 6, against a limit of 90.
    if (!(settings.pitchStep > 0.0) || !(settings.maxPitch >= 0.0) || settings.maxPitch > 90.0 ||
        settings.maxPitch / settings.pitchStep > 90.0) {
        refuseSettings("the rotation steps need a step above 0 and a range of 0 ... 90 degrees.");
    }
    // along = 1 with across = 0 gives RP = AC + (PC - AC) = PC. computeTailConstants divides by
    // the distance from RP to PC, which would then be zero.
    if (settings.referencePoint.along == 1.0 && settings.referencePoint.across == 0.0) {
        refuseSettings("the RP rule puts the RP on the PC, which leaves the RP->PC direction undefined.");
    }
    const AugmentationSettings& augmentation = settings.augmentation;
    if (augmentation.copies < 0 || augmentation.maxRotation < 0.0 || augmentation.maxShift < 0.0 ||
        augmentation.bias < 0.0 || augmentation.gamma < 0.0 || augmentation.noise < 0.0) {
        refuseSettings("augmentation counts and strengths must not be negative.");
    }
}

// nrot is the length of the same pitchSteps list that trainOnVolumes samples with, so header and
// patterns agree on the number of steps. nxHR has to be even, as checkTrainingSettings demands,
// for nxLR to be exactly half of it.
model_file_hdr modelHeader(const TrainingSettings& settings, int ntrain)
{
    model_file_hdr header;
    header.nxHR = settings.nxHR;
    header.nzHR = settings.nzHR;
    header.dxHR = settings.dxHR;
    header.nxLR = settings.nxHR / 2;
    header.ntrain = ntrain;
    header.RPradius = settings.rpRadius;
    header.RPheight = settings.rpHeight;
    header.RPsize = templateShapeSize(settings.rpRadius, settings.rpHeight);
    header.ACradius = settings.acRadius;
    header.ACheight = settings.acHeight;
    header.ACsize = templateShapeSize(settings.acRadius, settings.acHeight);
    header.PCradius = settings.pcRadius;
    header.PCheight = settings.pcHeight;
    header.PCsize = templateShapeSize(settings.pcRadius, settings.pcHeight);
    header.nrot = static_cast<int>(pitchSteps(settings.maxPitch, settings.pitchStep).size());
    return header;
}

TrainedModel trainOnVolumes(const std::vector<TrainingVolume>& volumes, const TrainingSettings& settings)
{
    // trainModel has made this check already, but this function can also be called on its own with
    // volumes in memory.
    checkTrainingSettings(settings);
    const int copies = settings.augmentation.copies;
    TrainedModel model;
    const int views = settings.augmentation.mirror ? 2 : 1;
    // Counts views, not volumes: 10 volumes with 2 copies and mirroring give 10 * (1 + 2) * 2 =
    // 60.
    model.header = modelHeader(settings, static_cast<int>(volumes.size()) * (1 + copies) * views);
    const std::vector<double> steps = pitchSteps(settings.maxPitch, settings.pitchStep);
    const TemplateOffsets rpOffsets = defineTemplate(settings.rpRadius, settings.rpHeight);
    const TemplateOffsets acOffsets = defineTemplate(settings.acRadius, settings.acHeight);
    const TemplateOffsets pcOffsets = defineTemplate(settings.pcRadius, settings.pcHeight);

    // One random sequence for the whole run, drawn in list order, so the same list and seed give the
    // same model.
    SeededRandom random(settings.augmentation.seed);
    std::vector<FramedLandmarks> framedVolumes;
    for (std::size_t v = 0; v < volumes.size(); v++) {
        // Copy 0 is the volume as read and takes no random numbers. Mirroring takes none either,
        // so switching it on leaves the random changes of the copies as they were.
        for (int copy = 0; copy <= copies; copy++) {
            TrainingVolume moved;
            if (copy > 0) {
                // The motion is drawn before the intensity changes; swapping the two would give
                // another model for the same seed.
                const Matrix4 motion =
                    randomRigidMotion(random, settings.augmentation.maxRotation, settings.augmentation.maxShift);
                moved = movedCopy(volumes[v], motion);
                changeIntensities(moved, settings.augmentation, random);
            }
            // Both arms are lvalues of one type but for const, so the reference binds to one of
            // them and no voxels are copied.
            const TrainingVolume& volume = copy > 0 ? moved : volumes[v];
            const FramedLandmarks framed = frameLandmarks(volume.voxels.data(), volume.geometry, volume.orientationCode,
                                                          volume.ac, volume.pc, settings.referencePoint);
            const double pitch = acpcPitch(framed.ac, framed.pc);
            // The mirror image keeps every landmark's in-plane place, so it enters the tail unchanged.
            for (const bool mirrored : {false, true}) {
                if (mirrored && !settings.augmentation.mirror) {
                    break;
                }
                const auto sample = [&](const Point3& at, Landmark which, const TemplateOffsets& offsets) {
                    return sampleLandmarkPatterns(volume.voxels.data(), volume.geometry, framed.Tmsp, at, pitch, steps,
                                                  model.header, which, offsets, mirrored);
                };
                appendPatterns(model.patterns.rp, sample(framed.rp, Landmark::RP, rpOffsets));
                appendPatterns(model.patterns.ac, sample(framed.ac, Landmark::AC, acOffsets));
                appendPatterns(model.patterns.pc, sample(framed.pc, Landmark::PC, pcOffsets));
                // Pushed once per view, so mirroring enters the same landmarks twice: the means
                // keep their weights and the number of entries still equals ntrain.
                framedVolumes.push_back(framed);
            }
            if (settings.verbose) {
                std::printf("volume %zu copy %d: AC (%.2f, %.2f, %.2f) PC (%.2f, %.2f, %.2f) mm, pitch %.2f deg\n",
                            v + 1, copy, framed.ac[0], framed.ac[1], framed.ac[2], framed.pc[0], framed.pc[1],
                            framed.pc[2], pitch * 180.0 / std::numbers::pi);
                std::fflush(stdout);
            }
        }
    }
    model.tail = computeTailConstants(framedVolumes);
    return model;
}

// The whole list is loaded before training starts, so an unreadable volume stops the job before
// the sampling, at the price of holding the volumes in memory together.
void trainModel(const TrainingSettings& settings)
{
    checkTrainingSettings(settings);
    const std::vector<TrainingEntry> entries = readTrainingList(settings.listPath);
    std::vector<TrainingVolume> volumes;
    for (const TrainingEntry& entry : entries) {
        volumes.push_back(loadTrainingVolume(entry));
    }
    const TrainedModel model = trainOnVolumes(volumes, settings);
    // Both forms share the tail. The message below counts model.header.ntrain in either case,
    // which for the one-view form is the number of views that went into the mean.
    if (settings.oneView) {
        const OneViewModel oneView = oneViewForm(model.header, model.patterns);
        writeModelFile(settings.modelPath, oneView.header, oneView.patterns, model.tail);
    } else {
        writeModelFile(settings.modelPath, model.header, model.patterns, model.tail);
    }
    if (settings.verbose) {
        std::printf("wrote %s: %d training volumes%s, %d rotation steps\n", settings.modelPath.c_str(),
                    model.header.ntrain, settings.oneView ? " stored as their mean" : "", model.header.nrot);
    }
}
