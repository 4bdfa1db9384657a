#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// A fresh folder under the system's temporary directory, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> fileNames() const;

private:
    std::string folder_;
};

std::vector<unsigned char> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// Stores value at offset in the given byte order, independently of any record layout.
template <class Value>
void putValue(std::vector<unsigned char>& bytes, std::size_t offset, Value value, bool bigEndian)
{
    unsigned char stored[sizeof(Value)];
    std::memcpy(stored, &value, sizeof(Value));
    if (bigEndian != (std::endian::native == std::endian::big)) {
        for (std::size_t low = 0, high = sizeof(Value) - 1; low < high; ++low, --high) {
            std::swap(stored[low], stored[high]);
        }
    }
    std::memcpy(bytes.data() + offset, stored, sizeof(Value));
}

// The fields a reader takes from a header, as a third-party writer would store them.
struct HeaderFields {
    short nx, ny, nz;
    float dx, dy, dz;
    short type;
};

// A 348-byte header with sizeof_hdr, dim (dim[0] = 3), datatype, bitpix and pixdim set at their
// offsets in the given byte order; all other bytes zero.
std::vector<unsigned char> headerBytes(const HeaderFields& fields, bool bigEndian);

// Every byte of the header the writer must store for a 16-bit image, in the host's byte order.
std::vector<unsigned char> expectedWrittenHeader(short nx, short ny, short nz, float dx, float dy, float dz, int glmax,
                                                 int glmin);

// Values in the given byte order, as the raw bytes of an image file.
template <class Value>
std::vector<unsigned char> imageBytes(const std::vector<Value>& values, bool bigEndian)
{
    std::vector<unsigned char> bytes(values.size() * sizeof(Value));
    for (std::size_t v = 0; v < values.size(); ++v) {
        putValue(bytes, v * sizeof(Value), values[v], bigEndian);
    }
    return bytes;
}
