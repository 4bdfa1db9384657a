// Bad inputs that are only met after a whole volume has been processed, and a model whose grids pass
// every check but do not fit in memory. Each run is refused with its message and a non-zero status and
// leaves no output file.
#include <gtest/gtest.h>

#include "../support/sample_heads.h"
#include "bad_input_run.h"

namespace {

// The run's inputs with the Colin27 head (stored RAS) as the target and the default model.
std::vector<std::string> colinArguments(const BadInputRun& run)
{
    return {"-m",         TESSALOID_SOURCE_DIR "/models/T1acpc.mdl",
            "-trg",       sampleHead("colin"),
            "-sub",       run.subject(),
            "-trgorient", "RAS",
            "-suborient", "PIL",
            "-o",         run.output()};
}

}  // namespace

TEST(BadInputAfterTheTarget, SubjectsWithoutAHeadAreRefused)
{
    for (const VolumeContent content : {VolumeContent::blank, VolumeContent::constant}) {
        SCOPED_TRACE(content == VolumeContent::blank ? "blank" : "one value");
        BadInputRun run;
        CraftedVolume volume;
        volume.content = content;
        writeCraftedVolume(run.subject(), volume);
        run.expectRefused(colinArguments(run),
                          "\nError: no head found in the volume: it is blank or of constant intensity.\n\n", 1);
    }
}

TEST(BadInputAfterTheTarget, OutputThatCannotBeWrittenIsReportedAfterBothVolumes)
{
    struct Case {
        const char* what;
        const char* output;  // in the run's folder
    };
    const Case cases[] = {
        {"folder missing", "missing/subject_to_target.txt"},
        {"output is a folder", "taken"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        BadInputRun run;
        std::filesystem::create_directory(run.path("taken"));
        run.setOutput(run.path(row.output));
        std::vector<std::string> arguments = colinArguments(run);
        arguments[5] = sampleHead("colin");
        arguments[9] = "RAS";
        run.expectRefused(arguments, "\nError: could not write to @" + std::string(row.output) + ", aborting ...\n", 1);
        EXPECT_TRUE(std::filesystem::is_directory(run.path("taken")));
        EXPECT_TRUE(std::filesystem::is_empty(run.path("taken")));
    }
}

TEST(BadInputModelGrid, GridThatDoesNotFitInMemoryEndsTheRunWithAMessage)
{
    // 17000 x 17000 x 7 voxels pass the 32-bit count but need 4 GB for the HR image alone; the run is
    // given 1 GB of address space. (Release only: the sanitizers need far more address space.)
    BadInputRun run;
    std::vector<unsigned char> model = smallModelBytes();
    putInt32(model, 0, 17000);
    writeFileBytes(run.model(), model);
    std::vector<std::string> command = {"bash", "-c", "ulimit -v 1000000 && exec \"$0\" \"$@\"",
                                        TESSALOID_BINARY_DIR "/tessaloid"};
    for (const std::string& word : run.arguments()) {
        command.push_back(word);
    }
    const std::vector<std::string> before = run.entries();
    const ToolEnding ending = runProgram(command);
    EXPECT_EQ(ending.printed, "\nOut of memory: the volumes do not fit in the memory available.\n\n");
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(run.entries(), before);
}
