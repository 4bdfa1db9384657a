/*
 * Runs the built program as a child process and checks what its caller sees: the exit status and
 * the text on stdout. runTool starts it through a shell and collects both, and the tests compare
 * them with literal numbers, so the values behind the exit constants are fixed too.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "front/command_line.h"

namespace {

struct Ending {
    std::string printed;
    int status;
};

// Runs the built tool through the shell with the given environment prefix and arguments.
Ending runTool(const std::string& environment, const std::string& arguments)
{
    // Nothing is quoted, so the shell splits the arguments at blanks. The environment part goes to
    // env, either as NAME=value or as -u NAME to remove a variable.
    const std::string command = "env " + environment + " " TESSALOID_BINARY_DIR "/tessaloid " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {"", -1};
    }
    std::string printed;
    char buffer[4096];
    std::size_t count = 0;
    // Reads to the end of the output before pclose, so the child can finish writing.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        printed.append(buffer, count);
    }
    const int waitStatus = pclose(pipe);
    // A tool ended by a signal gives -1, which matches no expected status.
    return {printed, WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1};
}

}  // namespace

TEST(ExitStatus, EachWayTheCommandLineEnds)
{
    const std::string complete = "-trg t.hdr -sub s.hdr -o out.mrx -trgorient PIL -suborient RAS";
    struct Case {
        std::string environment;
        std::string arguments;
        int status;
        std::string printedStart;
    };
    const Case cases[] = {
        {"VELHOME=/opt", "", 0, "\nUsage: tessaloid [-v -mdl <model>]"},
        {"VELHOME=/opt", "-h", 0, "\nUsage: tessaloid [-v -mdl <model>]"},
        {"VELHOME=/opt", "-help", 0, "\nUsage: tessaloid [-v -mdl <model>]"},
        {"VELHOME=/opt", "-bogus", 2, "\nOption -bogus not recognized.\n\n\nUsage: tessaloid"},
        {"VELHOME=/opt", "-trg", 2, "\nOption -trg requires an argument.\n\n\nUsage: tessaloid"},
        {"VELHOME=/opt", "-v", 2,
         "\n----------------------tessaloid----------------------\n"
         "\nPlease specify the target volume using the -trg argument.\n\n"},
        {"VELHOME=/opt", "-trg t.hdr -sub s.hdr -o out.mrx -trgorient PIL -suborient RASL", 2,
         "\nIllegal orientation code 'RASL' given with -suborient"},
        {"-u VELHOME", complete, 1, "\nThe VELHOME environment variable is not defined"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.environment + " " + row.arguments);
        const Ending ending = runTool(row.environment, row.arguments);
        EXPECT_EQ(ending.status, row.status);
        // Only the beginning is compared; shorter output simply fails to match, because substr
        // stops at the end of the string.
        EXPECT_EQ(ending.printed.substr(0, row.printedStart.size()), row.printedStart);
    }
}

TEST(ExitStatus, UsageIsTheWholeOutput)
{
    const Ending ending = runTool("VELHOME=/opt", "-h");
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.printed, usageText());
}
