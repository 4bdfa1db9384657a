#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/failure.h"
#include "train/training_command_line.h"

namespace {

TrainingSettings settingsOf(std::vector<const char*> words)
{
    words.insert(words.begin(), "tessaloid-train");
    return readTrainingCommandLine(static_cast<int>(words.size()), words.data());
}

}  // namespace

TEST(TrainingCommandLine, FlagsChooseTheModelFormAndTheCheckedLandmarks)
{
    const TrainingSettings plain = settingsOf({"-list", "l.tsv", "-o", "m.mdl"});
    EXPECT_FALSE(plain.oneView);
    EXPECT_FALSE(plain.checkOnly);
    const TrainingSettings oneView = settingsOf({"-list", "l.tsv", "-oneview", "-o", "m.mdl", "-mirror"});
    EXPECT_TRUE(oneView.oneView);
    EXPECT_TRUE(oneView.augmentation.mirror);
    EXPECT_EQ(oneView.modelPath, "m.mdl");
    const TrainingSettings check = settingsOf({"-check", "l.tsv", "-m", "m.mdl", "-refine"});
    EXPECT_TRUE(check.checkOnly);
    EXPECT_TRUE(check.refineCheck);
    EXPECT_FALSE(settingsOf({"-check", "l.tsv", "-m", "m.mdl"}).refineCheck);
}

TEST(TrainingCommandLine, RefusesWhatItCannotUse)
{
    const std::vector<std::vector<const char*>> refused = {
        {"-list", "l.tsv", "-o", "m.mdl", "-oneview=1"},
        {"-list", "l.tsv", "-o", "m.mdl", "-copies", "two"},
        {"-list", "l.tsv"},
        {"-list", "l.tsv", "-o"},
    };
    for (const auto& words : refused) {
        try {
            settingsOf(words);
            ADD_FAILURE() << "accepted " << words.back();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), exitUsage);
        }
    }
}
