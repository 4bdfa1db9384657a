// The NIfTI library answers a failed allocation of the voxels as it answers an unreadable file. The
// reader and the copying writer must tell the two apart, so that a run short of memory ends with the
// out-of-memory message rather than blaming the file. Each case runs in a child process under an
// address-space limit a little above what it already uses (not under the address sanitizer, which
// reserves far more address space than any such limit).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "../support/scratch_folder.h"
#include "common/failure.h"
#include "imageio/nifti_reader.h"
#include "imageio/nifti_writer.h"
#include "linalg/matrix.h"

namespace {

enum Ending { completed = 10, outOfMemory = 11, refused = 12, other = 13 };

// The address space this process has mapped, in bytes.
std::size_t mappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Runs step in a child whose address space may grow by headroom bytes; how it ended.
int endingUnderLimit(const std::function<void()>& step, std::size_t headroom)
{
    const pid_t child = fork();
    if (child == 0) {
        const rlim_t limit = mappedBytes() + headroom;
        const rlimit both{limit, limit};
        setrlimit(RLIMIT_AS, &both);
        int ending = other;
        try {
            step();
            ending = completed;
        } catch (const std::bad_alloc&) {
            ending = outOfMemory;
        } catch (const Failure&) {
            ending = refused;
        }
        _exit(ending);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(NiftiMemory, VoxelsThatDoNotFitInMemoryAreOutOfMemoryNotAnUnreadableFile)
{
    TemporaryFolder folder;
    // 64 MiB of voxels, far above the headroom the children get.
    const dim grid{256, 256, 512, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const std::string input = folder.path("big.nii");
    // Made before any limit, so that only the library's own copy of them has no room.
    const std::vector<short> voxels(voxelCount(grid), 7);
    writeNiftiVolume(input, voxels, grid, identity4(), niftiWorldScanner, 1.0, 0, 0);
    const std::size_t headroom = 16u << 20;
    const std::string copy = folder.path("copy.nii");
    struct Case {
        const char* what;
        std::function<void()> step;
    };
    const std::vector<Case> cases = {
        {"reading the volume", [&] { readNiftiVolume(input); }},
        {"copying it under a new world", [&] { writeNiftiCopyWithNewWorld(input, copy, identity4(), 2, 0, 0); }},
        {"writing a new image", [&] { writeNiftiVolume(copy, voxels, grid, identity4(), niftiWorldScanner, 1.0, 0, 0); }},
        {"compressing a new image in one pass",
         [&] { writeNiftiVolume(copy + ".gz", voxels, grid, identity4(), niftiWorldScanner, 1.0, 6, 0); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endingUnderLimit(c.step, headroom), outOfMemory) << c.what;
    }
    // With room enough the same steps complete: the limit, not the file, was at fault.
    EXPECT_EQ(endingUnderLimit(cases[0].step, std::size_t{1} << 30), completed);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"big.nii"}));
}
