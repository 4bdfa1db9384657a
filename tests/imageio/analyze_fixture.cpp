/*
 * Gives the ANALYZE tests their scratch folders, whole-file reading and writing, and headers built
 * byte by byte. The header builders place values by offset with putValue and do not use the dsr
 * record, so a wrong member layout shows up as a difference instead of being copied into the
 * expected bytes. headerBytes serves as reader input in either byte order, while
 * expectedWrittenHeader is what the writer's output is compared with.
 */
#include "analyze_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaloid-imageio-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable string; afterwards
    // pattern holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder from " + pattern);
    }
    folder_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // With an error_code, remove_all reports file system errors there instead of throwing, and an
    // exception leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> ScratchFolder::fileNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so sorting is what makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> readFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, just like an empty file, so callers
    // should check the size before indexing.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, for example in a folder that does not exist, because writing to
    // an unopened stream sets its error state.
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::vector<unsigned char> headerBytes(const HeaderFields& fields, bool bigEndian)
{
    std::vector<unsigned char> bytes(348, 0);
    putValue<std::int32_t>(bytes, 0, 348, bigEndian);
    putValue<std::int16_t>(bytes, 40, 3, bigEndian);
    putValue<std::int16_t>(bytes, 42, fields.nx, bigEndian);
    putValue<std::int16_t>(bytes, 44, fields.ny, bigEndian);
    putValue<std::int16_t>(bytes, 46, fields.nz, bigEndian);
    putValue<std::int16_t>(bytes, 70, fields.type, bigEndian);
    // Bits per voxel follow from the type: 2 gives 8 and 4 gives 16. Any other code gets 32, which
    // suits type 16 (float).
    putValue<std::int16_t>(bytes, 72,
                           static_cast<std::int16_t>(fields.type == 2   ? 8
                                                     : fields.type == 4 ? 16
                                                                        : 32),
                           bigEndian);
    putValue<float>(bytes, 80, fields.dx, bigEndian);
    putValue<float>(bytes, 84, fields.dy, bigEndian);
    putValue<float>(bytes, 88, fields.dz, bigEndian);
    return bytes;
}

std::vector<unsigned char> expectedWrittenHeader(short nx, short ny, short nz, float dx, float dy, float dz, int glmax,
                                                 int glmin)
{
    // Passed as putValue's bigEndian argument, this always matches the machine, so no bytes are
    // swapped.
    const bool host = std::endian::native == std::endian::big;
    std::vector<unsigned char> bytes(348, 0);
    putValue<std::int32_t>(bytes, 0, 348, host);     // sizeof_hdr
    putValue<std::int32_t>(bytes, 32, 16384, host);  // extents
    bytes[38] = 'r';                                 // regular
    bytes[39] = '0';                                 // hkey_un0
    // Four dimensions with a fourth size of 1: a single volume. The eight values fill offsets 40
    // to 55, right up to vox_units at 56.
    const std::int16_t dims[8] = {4, nx, ny, nz, 1, 0, 0, 0};
    for (int d = 0; d < 8; ++d) {
        putValue<std::int16_t>(bytes, 40 + 2 * d, dims[d], host);
    }
    bytes[56] = 'm';  // vox_units "mm"
    bytes[57] = 'm';
    putValue<std::int16_t>(bytes, 70, 4, host);   // datatype
    putValue<std::int16_t>(bytes, 72, 16, host);  // bitpix
    putValue<float>(bytes, 80, dx, host);         // pixdim[1..3]
    putValue<float>(bytes, 84, dy, host);
    putValue<float>(bytes, 88, dz, host);
    putValue<float>(bytes, 112, 1.0f, host);  // funused1
    putValue<std::int32_t>(bytes, 140, glmax, host);
    putValue<std::int32_t>(bytes, 144, glmin, host);
    bytes[228] = 'n';  // aux_file "none"
    bytes[229] = 'o';
    bytes[230] = 'n';
    bytes[231] = 'e';
    return bytes;
}
