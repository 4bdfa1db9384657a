// Support for the libFuzzer harnesses: the readers under test take file paths, so each fuzz input is
// written to files in a folder of this process's own (parallel fuzzing jobs must not share files).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The folder, made on first use and kept for the life of the process; libFuzzer runs millions of
// inputs, so files are overwritten in place rather than made and removed per input.
inline const std::filesystem::path& fuzzScratchFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("tessaloid-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

// Writes size bytes of data to the named file of the scratch folder and returns its path.
inline std::string writeFuzzFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = (fuzzScratchFolder() / name).string();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// The readers print their refusals on standard output; a campaign would drown in them. libFuzzer
// reports on standard error, which stays.
inline void silenceStandardOutput()
{
    static const bool silenced = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)silenced;
}

// A refusal is the expected end of a bad input, but a reader that refused everything would pass a
// replay of its corpus all the same. So the corpus's valid seeds (named valid_*) are replayed once more
// with TESSALOID_FUZZ_MUST_ACCEPT set, and then a refusal is a defect.
inline void refusalOfABadInput()
{
    static const bool mustAccept = std::getenv("TESSALOID_FUZZ_MUST_ACCEPT") != nullptr;
    if (mustAccept) {
        __builtin_trap();
    }
}
