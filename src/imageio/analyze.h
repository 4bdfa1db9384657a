#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/dim.h"

// The ANALYZE 7.5 header: 348 bytes, packed, all fields in the byte order of the file.
#pragma pack(push, 1)
struct header_key {
    std::int32_t sizeof_hdr;
    char data_type[10];
    char db_name[18];
    std::int32_t extents;
    std::int16_t session_error;
    char regular;
    char hkey_un0;
};
struct image_dimension {
    std::int16_t dim[8];
    char vox_units[4];
    char cal_units[8];
    std::int16_t unused1;
    std::int16_t datatype;
    std::int16_t bitpix;
    std::int16_t dim_un0;
    float pixdim[8];
    float vox_offset;
    float funused1;
    float funused2;
    float funused3;
    float cal_max;
    float cal_min;
    float compressed;
    float verified;
    std::int32_t glmax;
    std::int32_t glmin;
};
struct data_history {
    char descrip[80];
    char aux_file[24];
    char orient;
    char originator[10];
    char generated[10];
    char scannum[10];
    char patient_id[10];
    char exp_date[10];
    char exp_time[10];
    char hist_un0[3];
    std::int32_t views;
    std::int32_t vols_added;
    std::int32_t start_field;
    std::int32_t field_skip;
    std::int32_t omax;
    std::int32_t omin;
    std::int32_t smax;
    std::int32_t smin;
};
struct dsr {
    header_key hk;
    image_dimension dime;
    data_history hist;
};
#pragma pack(pop)
static_assert(sizeof(dsr) == 348, "the ANALYZE header is 348 bytes");

// ANALYZE voxel type codes handled by the reader.
inline constexpr int analyzeTypeUnsigned8 = 2;
inline constexpr int analyzeTypeSigned16 = 4;
inline constexpr int analyzeTypeFloat32 = 16;

// Reads an ANALYZE pair. Fills nx, ny, nz, dx, dy, dz of geometry (nt, dt untouched) and the type
// code; returns the nx*ny*nz voxels in the stored type, in host byte order, as raw bytes. Returns
// nothing when the image cannot be read, after the message the format's rules print; with refusal
// given, that message is appended there instead, for a caller that reports it in its own time. A
// header that cannot be opened or is short throws Failure (exit 1); so do impossible dimensions or
// voxel sizes.
std::optional<std::vector<unsigned char>> read_analyze_image(const std::string& name, dim& geometry, int& type,
                                                             int verbose, std::string* refusal = nullptr);

// Writes 16-bit voxels as an ANALYZE pair (image file first, then header), each through a temporary
// file renamed into place once both are complete. Throws Failure (exit 1) naming the file on failure.
void write_analyze_image(const std::string& name, const short* voxels, int nx, int ny, int nz, float dx, float dy,
                         float dz, int verbose);

// Derives the header (.hdr) and image (.img) names from a name given as a.hdr, a.img or a.
void get_analyze_file_names(const std::string& name, std::string& headerName, std::string& imageName);

// 1 if the file exists and is readable, else 0.
int check_F_R_permission(const std::string& path);

// Reads exactly 348 bytes; throws Failure with the format's messages when it cannot.
void read_analyze_hdr(dsr& header, const std::string& path);

// Decodes the geometry and type code of a header (converting byte order on its own copy).
void setDimensions(dsr header, int& nx, int& ny, int& nz, float& dx, float& dy, float& dz, short& type, int verbose);

// The first byteCount bytes of a file, or nothing if it cannot be opened or is shorter.
std::optional<std::vector<unsigned char>> read_image(const std::string& path, std::size_t byteCount);

// Fills a fresh header as the writer stores it.
void create_analyze_hdr(dsr& header, int nx, int ny, int nz, int type, float dx, float dy, float dz);

// Reverses the order of n bytes in place.
void swapByteOrder(char* bytes, int n);

// Exchanges the two bytes of each consecutive pair in place (a trailing odd byte stays).
void swapN(char* bytes, int byteCount);

// True when the header's sizeof_hdr does not read as 348 in the host's byte order: the file was
// written in the opposite order. No other test is made.
bool isHeaderInOppositeByteOrder(const dsr& header);

// Refuse, with a Failure (exit 1) naming the file, a matrix size the header cannot hold or whose voxel
// count does not fit 32 bits (each size 1..32767, product at most 2^31 - 1), and voxel sizes that
// are zero, negative or not finite.
void checkMatrixSize(int nx, int ny, int nz, const std::string& file);
void checkVoxelSize(float dx, float dy, float dz, const std::string& file);

// The reader's raw bytes as count 16-bit voxels: type 4 as stored, type 2 widened without loss.
// raw must hold count voxels of the type. Any other type throws Failure (exit 1) naming the file and
// the type code.
std::vector<short> voxelsAsShort(const std::vector<unsigned char>& raw, int type, std::size_t count,
                                 const std::string& file);
