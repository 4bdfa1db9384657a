// Inputs that are not regular files and outputs that cannot be written: the tool names the file,
// ends with a non-zero status, never waits for ever, and leaves no file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "bad_input_run.h"

namespace {

const std::string couldNotRead = "\nError: I could not read the input image.\n\n";

}  // namespace

TEST(BadInputPaths, VolumeFilesThatAreFoldersOrFifosAreNotRead)
{
    struct Case {
        const char* file;  // the file of the target's pair replaced
        bool fifo;         // by a FIFO, else by a folder
    };
    const Case cases[] = {{".hdr", false}, {".img", false}, {".hdr", true}, {".img", true}};
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.file) + (row.fifo ? " FIFO" : " folder"));
        BadInputRun run;
        const std::string replaced = run.target() + row.file;
        std::filesystem::remove(replaced);
        if (row.fifo) {
            ASSERT_EQ(mkfifo(replaced.c_str(), 0600), 0);
        } else {
            std::filesystem::create_directory(replaced);
        }
        run.expectRefused("\nError: cannot read @target" + std::string(row.file) + "\n\n" + couldNotRead, 1);
    }
}

TEST(BadInputPaths, OrientationCodeNamingAnAxisTwiceIsRefusedBeforeAnyFileIsRead)
{
    const char* const codes[] = {"PAS", "PIS", "LRS", "IIL", "SPI", "RLA", "PPP"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        BadInputRun run;
        std::vector<std::string> arguments = run.arguments();
        arguments[9] = code;  // the subject's code
        run.expectRefused(arguments,
                          "\nIllegal orientation code '" + std::string(code) +
                              "' given with -suborient: use three letters, one from each pair P/A, I/S, L/R.\n\n",
                          2);
    }
}
