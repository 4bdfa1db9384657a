#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/sample_heads.h"
#include "../support/scratch_folder.h"
#include "landmarks/acpc_estimation.h"
#include "train/model_check.h"
#include "train/train_model.h"

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The Colin27 head turned, shifted, stored as PIL and with noise: a volume no model was trained on.
TrainingEntry movedColin()
{
    const std::string stem = sampleMovedHead("train-check-colin",
                                             "--source colin --seed 21 --rotate 12 -5 4 --shift 3 -2 4 --code PIL "
                                             "--noise 0.02 --bias 0.1");
    std::ifstream truth(stem + ".json");
    const std::string text((std::istreambuf_iterator<char>(truth)), std::istreambuf_iterator<char>());
    // The truth record lists "AC": [i, j, k] and "PC": [i, j, k] under landmarks_voxel.
    const auto point = [&](const std::string& name) {
        const std::size_t at = text.find('[', text.find("\"" + name + "\"", text.find("landmarks_voxel")));
        std::array<double, 3> voxel{};
        std::sscanf(text.c_str() + at, "[%lf, %lf, %lf]", &voxel[0], &voxel[1], &voxel[2]);
        return voxel;
    };
    TrainingEntry entry;
    entry.volumePath = stem + ".hdr";
    entry.orientationCode = "PIL";
    entry.ac = point("AC");
    entry.pc = point("PC");
    return entry;
}

}  // namespace

TEST(DefaultModel, FindsTheLandmarksOfAMovedHead)
{
    const std::vector<LandmarkCheck> checks =
        checkModel({movedColin()}, std::string(TESSALOID_SOURCE_DIR) + "/models/T1acpc.mdl");
    EXPECT_LT(checks[0].acError, 1.5);
    EXPECT_LT(checks[0].pcError, 1.5);
    EXPECT_LT(checks[0].acpcAngle, 3.0);
}

// A small model trained on one head with one augmented copy: the tool's estimation reads and uses
// it, and training again from the same list and seed gives the same bytes.
TEST(Trainer, BuildsAModelTheToolUsesAndRebuildsItByteForByte)
{
    TemporaryFolder folder;
    const std::string colin = sampleHead("colin");
    std::ofstream(folder.path("list.tsv")) << "# Colin27 with the landmarks of the head data README\n"
                                           << colin << ".hdr\tRAS\t90.79\t129.3\t66.8\t90.89\t101.5\t69.0\n";
    TrainingSettings settings;
    settings.listPath = folder.path("list.tsv");
    settings.modelPath = folder.path("first.mdl");
    settings.augmentation.copies = 1;
    trainModel(settings);
    settings.modelPath = folder.path("second.mdl");
    trainModel(settings);
    EXPECT_EQ(fileBytes(folder.path("first.mdl")), fileBytes(folder.path("second.mdl")));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"first.mdl", "list.tsv", "second.mdl"}));

    const std::vector<LandmarkCheck> checks = checkModel({movedColin()}, folder.path("first.mdl"));
    EXPECT_LT(checks[0].acError, 1.5);
    EXPECT_LT(checks[0].pcError, 1.5);
}

// A model trained with -oneview holds one view, the mean of the training views, and detects exactly as
// the full model does: the same landmarks, scores and transformation to the bit, plain and refined.
TEST(Trainer, OneViewModelFindsExactlyWhatTheFullModelFinds)
{
    TemporaryFolder folder;
    const std::string colin = sampleHead("colin");
    std::ofstream(folder.path("list.tsv")) << colin << ".hdr\tRAS\t90.79\t129.3\t66.8\t90.89\t101.5\t69.0\n";
    TrainingSettings settings;
    settings.listPath = folder.path("list.tsv");
    settings.modelPath = folder.path("full.mdl");
    settings.augmentation.copies = 2;
    settings.augmentation.mirror = true;
    trainModel(settings);
    settings.modelPath = folder.path("oneview.mdl");
    settings.oneView = true;
    trainModel(settings);
    const LandmarkModel full = readLandmarkModel(folder.path("full.mdl"));
    const LandmarkModel oneView = readLandmarkModel(folder.path("oneview.mdl"));
    EXPECT_EQ(full.header.ntrain, 6);
    EXPECT_EQ(oneView.header.ntrain, 1);
    EXPECT_EQ(fileBytes(folder.path("oneview.mdl")).size(),
              60 + (fileBytes(folder.path("full.mdl")).size() - 60 - 24) / 6 + 24);

    const TrainingEntry moved = movedColin();
    const InputVolume volume = readInputVolume(moved.volumePath, moved.orientationCode);
    for (const bool refine : {false, true}) {
        SCOPED_TRACE(refine ? "refined" : "levelled");
        const VolumeEstimate byFull = estimateAcpc(volume, full, defaultSearchRadii, {refine});
        const VolumeEstimate byOneView = estimateAcpc(volume, oneView, defaultSearchRadii, {refine});
        EXPECT_EQ(byOneView.chosen, byFull.chosen);
        for (std::size_t c = 0; c < byFull.candidates.size(); c++) {
            EXPECT_EQ(std::memcmp(&byOneView.candidates[c], &byFull.candidates[c], sizeof(LandmarkCandidate)), 0);
        }
        EXPECT_EQ(std::memcmp(&byOneView.acpc, &byFull.acpc, sizeof(Matrix4)), 0);
        EXPECT_EQ(std::memcmp(&byOneView.tmspLevelled, &byFull.tmspLevelled, sizeof(Matrix4)), 0);
    }
}
