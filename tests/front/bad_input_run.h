// One run of the tool on inputs laid out in a fresh folder: a valid small model, a target and a subject
// volume crafted as a test asks, and an output path. The test breaks one input, runs, and checks that the
// tool refused it with the expected text and a non-zero status and left no file behind.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/scratch_folder.h"
#include "bad_input_fixture.h"

class BadInputRun {
public:
    BadInputRun()
    {
        writeFileBytes(model(), smallModelBytes());
        writeCraftedVolume(target(), CraftedVolume{});
        writeCraftedVolume(subject(), CraftedVolume{});
    }

    std::string model() const { return folder_.path("small.mdl"); }
    std::string target() const { return folder_.path("target"); }
    std::string subject() const { return folder_.path("subject"); }
    std::string output() const { return output_; }
    void setOutput(const std::string& path) { output_ = path; }
    std::string path(const std::string& name) const { return folder_.path(name); }
    std::vector<std::string> entries() const { return folder_.entries(); }

    std::vector<std::string> arguments() const
    {
        return {"-m",         model(), "-trg",       target(), "-sub", subject(),
                "-trgorient", "PIL",   "-suborient", "PIL",    "-o",   output_};
    }

    // Runs with the given arguments and expects exactly `printed` (every "@" in it standing for the
    // folder, so that rows can name files), a non-zero status, and the folder's files as they were.
    void expectRefused(const std::vector<std::string>& arguments, const std::string& printed, int status) const
    {
        const std::vector<std::string> before = folder_.entries();
        const ToolEnding ending = runTessaloid(arguments);
        EXPECT_EQ(ending.printed, withFolder(printed));
        EXPECT_EQ(ending.status, status);
        EXPECT_NE(ending.status, 0);
        EXPECT_EQ(folder_.entries(), before) << "a refused run must leave no output or temporary file";
    }
    void expectRefused(const std::string& printed, int status) const { expectRefused(arguments(), printed, status); }

    std::string withFolder(const std::string& text) const
    {
        const std::string folder = folder_.path("");
        std::string result;
        for (const char c : text) {
            result += c == '@' ? folder : std::string(1, c);
        }
        return result;
    }

private:
    TemporaryFolder folder_;
    std::string output_ = folder_.path("subject_to_target.txt");
};
