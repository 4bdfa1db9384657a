// A run killed at any moment leaves the output path holding either what it held before (nothing, or
// the previous file untouched) or the new file complete, never a part of it: the output is written
// under a temporary name in the same folder and renamed into place when complete.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "../support/sample_heads.h"
#include "../support/scratch_folder.h"
#include "bad_input_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts the tool on the Colin27 head as target and subject with the default model, killing it with
// SIGKILL after `delay` unless it ended first; returns how long the run lasted.
Clock::duration runKilledAfter(const std::string& output, Clock::duration delay)
{
    const std::string colin = sampleHead("colin");
    const std::string model = TESSALOID_SOURCE_DIR "/models/T1acpc.mdl";
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(TESSALOID_BINARY_DIR "/tessaloid", "tessaloid", "-m", model.c_str(), "-trg", colin.c_str(), "-sub",
              colin.c_str(), "-trgorient", "RAS", "-suborient", "RAS", "-o", output.c_str(), nullptr);
        _exit(127);
    }
    int waitStatus = 0;
    while (waitpid(child, &waitStatus, WNOHANG) == 0) {
        if (Clock::now() - start >= delay) {
            kill(child, SIGKILL);
            waitpid(child, &waitStatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Clock::now() - start;
}

std::string fileOrNothing(const std::string& path)
{
    return std::filesystem::exists(path) ? readFileText(path) : std::string("(no file)");
}

}  // namespace

TEST(InterruptedRun, KilledAtAnyMomentLeavesTheOldOutputOrTheWholeNewOne)
{
    sampleHead("colin");  // made before any timing
    TemporaryFolder folder;
    const std::string output = folder.path("subject_to_target.txt");

    // A whole run gives the complete file, and its length sets the range of the kill times.
    const Clock::duration whole = runKilledAfter(output, std::chrono::hours(1));
    const std::string complete = fileOrNothing(output);
    ASSERT_EQ(std::count(complete.begin(), complete.end(), '\n'), 19) << complete;

    const std::random_device::result_type seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string previous = "# the output of an earlier run\n";
    constexpr int tries = 8;
    for (int attempt = 0; attempt < tries; attempt++) {
        // Spread over the whole run and a little past its end, each at a random point of its slot.
        const double slot = 1.1 / tries;
        const double fraction = slot * (attempt + std::uniform_real_distribution<double>(0.0, 1.0)(random));
        const auto delay = std::chrono::duration_cast<Clock::duration>(whole * fraction);
        const bool hadPrevious = attempt % 2 == 0;
        std::filesystem::remove(output);
        if (hadPrevious) {
            writeFileBytes(output, std::vector<unsigned char>(previous.begin(), previous.end()));
        }
        SCOPED_TRACE("killed after " + std::to_string(fraction) + " of a run, " +
                     (hadPrevious ? "over an earlier output" : "with no earlier output"));
        runKilledAfter(output, delay);

        const std::string found = fileOrNothing(output);
        EXPECT_TRUE(found == complete || found == (hadPrevious ? previous : std::string("(no file)"))) << found;
        // Besides the output, only a temporary file of the killed run may be left.
        for (const std::string& name : folder.entries()) {
            EXPECT_TRUE(name == "subject_to_target.txt" ||
                        std::regex_match(name, std::regex(R"(subject_to_target\.txt\.tmp\d+)")))
                << name;
        }
    }
}
