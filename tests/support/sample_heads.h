// Sample heads for tests: the open Colin27 and ICBM152 heads and rigidly moved copies with a known answer,
// made on first use by scripts/sample_heads.py under TESSALOID_BINARY_DIR/sample-data/ and reused afterwards.
// Each head is a stem STEM with STEM.hdr/STEM.img (int16 ANALYZE 7.5) and STEM.json (its truth record: the
// orientation code, the AC and PC as voxel indices and, for moved copies, subject_to_target with the unmoved head
// as target; the transform convention is quoted in the record).
//
// Include from a test file as "../support/sample_heads.h". Test programs get TESSALOID_SOURCE_DIR and
// TESSALOID_BINARY_DIR as compile definitions.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// Runs the sample-head script with ARGUMENTS followed by the stem unless STEM.hdr already exists, and returns the
// stem. The script writes every file under a temporary name and renames the header into place last, so a present
// header means a complete set, and two test processes making the same head at once both end with complete files.
inline std::string makeSampleHead(const std::string& name, const std::string& arguments)
{
    const std::filesystem::path folder = std::filesystem::path(TESSALOID_BINARY_DIR) / "sample-data";
    const std::string stem = (folder / name).string();
    if (std::filesystem::exists(stem + ".hdr")) {
        return stem;
    }
    std::filesystem::create_directories(folder);
    const std::string command =
        "python3 '" + std::string(TESSALOID_SOURCE_DIR) + "/scripts/sample_heads.py' " + arguments + " '" + stem + "'";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(stem + ".hdr")) {
        throw std::runtime_error("could not make the sample head " + name + " with: " + command);
    }
    return stem;
}

// A head of the script's catalogue: "colin", "icbm" or one of its named moved copies
// (python3 scripts/sample_heads.py catalogue lists them).
inline std::string sampleHead(const std::string& name) { return makeSampleHead(name, "named " + name); }

// A moved copy described by the script's move options, for example
// sampleMovedHead("colin-tilt-LPI", "--source colin --seed 3 --rotate 0 8 0 --code LPI").
// The name is the cache key: give each distinct set of options its own name.
inline std::string sampleMovedHead(const std::string& name, const std::string& moveOptions)
{
    return makeSampleHead(name, "move " + moveOptions);
}
