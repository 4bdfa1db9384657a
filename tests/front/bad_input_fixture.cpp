/*
 * Crafts volume and model files as byte vectors and runs a program in a child process, returning
 * what it printed and how it ended. A volume goes from its description through craftedHeader and
 * craftedImage, which place multi-byte values with putValue, and the two parts are then written as
 * a pair or joined into a single NIfTI-1 file. The model bytes are returned unwritten, so that a
 * test can damage a field before writeFileBytes stores them. No state is kept between calls.
 */
#include "bad_input_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Copies the value out, reverses its bytes if the wanted order is not the host's, and copies them
// into place; memcpy lets offset be unaligned. The vector is not grown, so it must already hold
// offset + sizeof(Value) bytes. For example, the 32-bit 348 (0x15C) becomes 5C 01 00 00 in
// little-endian and 00 00 01 5C in big-endian order.
template <class Value>
void putValue(std::vector<unsigned char>& bytes, std::size_t offset, Value value, bool bigEndian)
{
    unsigned char stored[sizeof(Value)];
    std::memcpy(stored, &value, sizeof(Value));
    if (bigEndian != (std::endian::native == std::endian::big)) {
        std::reverse(std::begin(stored), std::end(stored));
    }
    std::memcpy(bytes.data() + offset, stored, sizeof(Value));
}

int bytesPerVoxel(int type)
{
    switch (type) {
    case 2:
        return 1;
    case 4:
        return 2;
    // Any other code counts as 4 bytes, matching the float branch of craftedImage, so a type such
    // as 8 or 1024 still gets an image.
    default:
        return 4;
    }
}

// Intensity of voxel (i, j, k) of a volume of the given content.
double voxelValue(const CraftedVolume& volume, int i, int j, int k)
{
    if (volume.content == VolumeContent::blank) {
        return 0.0;
    }
    if (volume.content == VolumeContent::constant) {
        return 700.0;
    }
    const auto centred = [&](int index, int axis) {
        // Scaled so that 1 lies at 80% of the half extent: for size 20, index 0 gives (0.5 - 10) /
        // 8 = -1.1875, outside the head, and index 10 gives 0.0625.
        const double half = 0.5 * volume.size[axis];
        return (index + 0.5 - half) / (0.8 * half);
    };
    const double r =
        std::sqrt(centred(i, 0) * centred(i, 0) + centred(j, 1) * centred(j, 1) + centred(k, 2) * centred(k, 2));
    if (r > 1.0) {
        return 20.0 + (i * 7 + j * 3 + k) % 11;
    }
    // The core runs from 400 to 440 and the shell falls from 860 at r = 0.4 to 800 at r = 1, so
    // both stay well above the background of 20 to 30.
    return r < 0.4 ? 400.0 + 10.0 * ((i + j + k) % 5) : 900.0 - 100.0 * r;
}

}  // namespace

ToolEnding runTessaloid(const std::vector<std::string>& arguments, int timeLimitSeconds)
{
    std::vector<std::string> command = {TESSALOID_BINARY_DIR "/tessaloid"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command, timeLimitSeconds);
}

ToolEnding runProgram(const std::vector<std::string>& command, int timeLimitSeconds)
{
    // timeout(1) ends the program with SIGKILL when its time is up; the program's own exit status passes through.
    std::vector<std::string> words = {"timeout", "-s", "KILL", std::to_string(timeLimitSeconds)};
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until execvp has
    // run.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int output[2];
    if (pipe(output) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        std::freopen("/dev/null", "r", stdin);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails; _exit skips the exit handlers and buffered output that
        // fork copied from the parent.
        _exit(127);
    }
    // While the parent holds a write end, read would never report the end of the output.
    close(output[1]);
    std::string printed;
    char buffer[4096];
    ssize_t count = 0;
    // The pipe is drained before waitpid, because a child that fills it would block and never
    // exit.
    while ((count = read(output[0], buffer, sizeof buffer)) > 0) {
        printed.append(buffer, static_cast<std::size_t>(count));
    }
    close(output[0]);
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);
    const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    // timeout(1) reports a tool it had to kill as 137.
    return {printed, status == 137 ? -1 : status};
}

namespace {

// The 348 bytes of an ANALYZE header, which NIfTI-1 extends in the same layout.
std::vector<unsigned char> craftedHeader(const CraftedVolume& volume)
{
    std::vector<unsigned char> header(348, 0);
    const bool big = volume.bigEndian;
    // A reader can tell the byte order from this length: 348 stored big-endian reads as 1543569408
    // in little-endian.
    putValue<std::int32_t>(header, 0, 348, big);
    const std::int16_t dims[8] = {4, volume.size[0], volume.size[1], volume.size[2], 1, 0, 0, 0};
    for (int d = 0; d < 8; d++) {
        putValue<std::int16_t>(header, 40 + 2 * d, dims[d], big);
    }
    putValue<std::int16_t>(header, 70, volume.type, big);
    putValue<std::int16_t>(header, 72, static_cast<std::int16_t>(8 * bytesPerVoxel(volume.type)), big);
    for (int d = 0; d < 3; d++) {
        putValue<float>(header, 80 + 4 * d, volume.spacing[d], big);
    }
    return header;
}

// The voxels of a crafted volume in its type and byte order.
std::vector<unsigned char> craftedImage(const CraftedVolume& volume)
{
    const bool big = volume.bigEndian;
    // Voxels only for a geometry that can be filled; any other keeps the requested or an empty image.
    const bool fillable = volume.size[0] > 0 && volume.size[1] > 0 && volume.size[2] > 0 &&
                          static_cast<long>(volume.size[0]) * volume.size[1] * volume.size[2] <= 1 << 24;
    // Zero or negative sizes and counts above 2^24 give 0 here, so without imageBytes the image is
    // empty.
    const std::size_t count = fillable ? static_cast<std::size_t>(volume.size[0]) * volume.size[1] * volume.size[2] : 0;
    const std::size_t voxelBytes = static_cast<std::size_t>(bytesPerVoxel(volume.type));
    std::vector<unsigned char> image(volume.imageBytes.value_or(count * voxelBytes), 0);
    for (int k = 0; k < volume.size[2] && fillable; k++) {
        for (int j = 0; j < volume.size[1]; j++) {
            for (int i = 0; i < volume.size[0]; i++) {
                const std::size_t offset =
                    voxelBytes * ((static_cast<std::size_t>(k) * volume.size[1] + j) * volume.size[0] + i);
                // With a shortened image, voxels that do not fit whole are skipped: at 15999 bytes
                // the last 2-byte voxel, at 15998, stays 0.
                if (offset + voxelBytes > image.size()) {
                    continue;
                }
                const double value = voxelValue(volume, i, j, k);
                if (volume.type == 2) {
                    // Divided by 4 to fit a byte: the brightest value, 860, becomes 215.
                    image[offset] = static_cast<unsigned char>(value / 4.0);
                } else if (volume.type == 4) {
                    putValue<std::int16_t>(image, offset, static_cast<std::int16_t>(value), big);
                } else {
                    putValue<float>(image, offset, static_cast<float>(value), big);
                }
            }
        }
    }
    return image;
}

}  // namespace

void writeCraftedVolume(const std::string& stem, const CraftedVolume& volume)
{
    std::vector<unsigned char> header = craftedHeader(volume);
    // min keeps a headerBytes above 348 from lengthening the header.
    header.resize(std::min(header.size(), volume.headerBytes));
    writeFileBytes(stem + ".hdr", header);
    writeFileBytes(stem + ".img", craftedImage(volume));
}

void writeCraftedNifti(const std::string& path, const CraftedVolume& volume)
{
    std::vector<unsigned char> file = craftedHeader(volume);
    putValue<std::int16_t>(file, 40, 3, volume.bigEndian);  // dim[0]: three dimensions
    putValue<float>(file, 76, 1.0f, volume.bigEndian);      // pixdim[0]: qfac
    putValue<float>(file, 108, 352.0f, volume.bigEndian);   // vox_offset
    std::memcpy(file.data() + 344, "n+1", 4);               // magic of a single file
    file.resize(352, 0);                                    // no extension
    // The default of 348 keeps all 352 bytes; a smaller value cuts the header, and the image then
    // follows the cut directly.
    if (volume.headerBytes < 348) {
        file.resize(volume.headerBytes);
    }
    const std::vector<unsigned char> image = craftedImage(volume);
    file.insert(file.end(), image.begin(), image.end());
    writeFileBytes(path, file);
}

void putInt32(std::vector<unsigned char>& bytes, std::size_t offset, std::int32_t value)
{
    putValue<std::int32_t>(bytes, offset, value, false);
}

void putFloat32(std::vector<unsigned char>& bytes, std::size_t offset, float value)
{
    putValue<float>(bytes, offset, value, false);
}

std::vector<unsigned char> smallModelBytes()
{
    // Radius and height of the RP, AC and PC templates, and the offsets each shape holds.
    constexpr int rpSize = 13;  // radius 2, height 1: 13 pairs, one slice
    constexpr int acSize = 15;  // radius 1, height 3: 5 pairs, three slices
    constexpr int pcSize = 15;
    constexpr int ntrain = 2;
    constexpr int nrot = 3;
    std::vector<unsigned char> bytes(modelHeaderLength);
    // The third entry is a placeholder, since dxHR is a float: putFloat32 overwrites it after the
    // loop.
    const std::int32_t header[15] = {32, 7, 0, 16, ntrain, 2, 1, rpSize, 1, 3, acSize, 1, 3, pcSize, nrot};
    for (int field = 0; field < 15; field++) {
        putInt32(bytes, 4 * static_cast<std::size_t>(field), header[field]);
    }
    putFloat32(bytes, 8, 1.0f);  // dxHR
    // Patterns of unit length and zero mean, varied by training volume, rotation step and offset.
    for (int t = 0; t < ntrain; t++) {
        for (const int size : {rpSize, acSize, pcSize}) {
            for (int r = 0; r < nrot; r++) {
                for (int m = 0; m < size; m++) {
                    const float value = static_cast<float>(std::sin(0.9 * m + 0.3 * r + 0.1 * t)) / 3.0f;
                    // Grown first, because putFloat32 writes into existing bytes.
                    bytes.resize(bytes.size() + 4);
                    putFloat32(bytes, bytes.size() - 4, value);
                }
            }
        }
    }
    const float tail[6] = {4.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f};  // PCoffset, ACalong, ACacross, RPcenter
    for (const float value : tail) {
        bytes.resize(bytes.size() + 4);
        putFloat32(bytes, bytes.size() - 4, value);
    }
    return bytes;
}

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the stream's fail state, so it is reported here too.
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string readFileText(const std::string& path)
{
    // A file that cannot be opened yields an empty string, not an exception.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
