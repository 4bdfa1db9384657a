#include "common/default_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "../support/scratch_folder.h"
#include "common/failure.h"

namespace {

const char* const velhomeNotSet =
    "\nThe VELHOME environment variable is not defined: set it or name the model with -m.\n\n";

TEST(DefaultModelFile, VelhomeThenTheInstallBesideTheExecutableThenNone)
{
    // An install whose model is missing still names its path, so that reading it says which file is not
    // there; a build folder, with no share/tessaloid above it, has no default, nor has a prefix such as
    // /usr whose share folder holds other programs' files only.
    const TemporaryFolder folder;
    std::filesystem::create_directories(folder.path("prefix/share/tessaloid"));
    std::filesystem::create_directories(folder.path("prefix/bin"));
    std::filesystem::create_directories(folder.path("clone/build"));
    std::filesystem::create_directories(folder.path("usr/share/other"));
    const std::string installed = folder.path("prefix/bin/tessaloid-acpc");
    const std::string built = folder.path("clone/build/tessaloid-acpc");

    struct Case {
        const char* what;
        const char* velhome;
        std::string executable;
        std::optional<std::string> model;
    };
    const Case cases[] = {
        {"VELHOME wins over an install", "/opt/models", installed, "/opt/models/T1acpc.mdl"},
        {"VELHOME in the build tree", "/opt/models", built, "/opt/models/T1acpc.mdl"},
        {"VELHOME with no executable known", "/opt/models", "", "/opt/models/T1acpc.mdl"},
        {"installed", nullptr, installed, folder.path("prefix/share/tessaloid/models/T1acpc.mdl")},
        {"build tree", nullptr, built, std::nullopt},
        {"a prefix without share/tessaloid", nullptr, folder.path("usr/bin/tessaloid-acpc"), std::nullopt},
        {"no executable known", nullptr, "", std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        if (row.model) {
            EXPECT_EQ(defaultModelFile(row.velhome, row.executable), *row.model);
            continue;
        }
        try {
            defaultModelFile(row.velhome, row.executable);
            ADD_FAILURE() << "no Failure";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), velhomeNotSet);
            EXPECT_EQ(failure.status(), exitFailure);
        }
    }
}

}  // namespace
