// Crafted inputs for the bad-input tests, which run the built tool as a user would and check what it
// prints, its exit status and the files it leaves. Every file is built byte by byte here, not with
// the library's own writers, so that a field can be given any value a damaged file may hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a run of the tool printed on standard output, and how it ended: the exit status, or -1 when
// it was ended by a signal (a crash, or the time limit of runTessaloid).
struct ToolEnding {
    std::string printed;
    int status;
};

// Runs the command (a program found on the PATH and its arguments, no shell), standard input empty,
// and ends it after timeLimitSeconds so that a tool stuck on a bad input fails the test instead of
// hanging it.
ToolEnding runProgram(const std::vector<std::string>& command, int timeLimitSeconds = 120);

// The same for TESSALOID_BINARY_DIR/tessaloid with the arguments.
ToolEnding runTessaloid(const std::vector<std::string>& arguments, int timeLimitSeconds = 120);

// What the voxels of a crafted volume hold.
enum class VolumeContent {
    head,      // a bright ellipsoidal head with a darker core on a dark background
    blank,     // every voxel 0
    constant,  // every voxel 700
};

// An ANALYZE pair as a damaged or foreign file may hold it.
struct CraftedVolume {
    std::array<std::int16_t, 3> size{20, 20, 20};    // dim[1..3]
    std::array<float, 3> spacing{1.0f, 1.0f, 1.0f};  // pixdim[1..3], mm
    std::int16_t type = 4;                           // datatype
    bool bigEndian = false;
    std::size_t headerBytes = 348;          // fewer truncate the header
    std::optional<std::size_t> imageBytes;  // default: exactly what the geometry and type need
    VolumeContent content = VolumeContent::head;
};

// Writes stem.hdr and stem.img.
void writeCraftedVolume(const std::string& stem, const CraftedVolume& volume);

// Writes the same volume as a single NIfTI-1 file (magic "n+1", voxels from byte 352).
void writeCraftedNifti(const std::string& path, const CraftedVolume& volume);

// A small valid model (a 32 x 32 x 7 HR grid of 1 mm, 16 x 16 LR, two training volumes, three rotation
// steps, small templates) as the bytes of its file: little-endian header of 15 fields, patterns, tail.
std::vector<unsigned char> smallModelBytes();

// Byte offsets of the small model's fields and its length.
inline constexpr std::size_t modelHeaderLength = 60;
inline constexpr std::size_t modelTailLength = 24;

// Stores a little-endian 4-byte value at offset.
void putInt32(std::vector<unsigned char>& bytes, std::size_t offset, std::int32_t value);
void putFloat32(std::vector<unsigned char>& bytes, std::size_t offset, float value);

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::string readFileText(const std::string& path);
