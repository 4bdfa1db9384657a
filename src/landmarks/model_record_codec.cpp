/*
 * Maps the header and tail structs to their places in the file's bytes and back. The header's
 * integers go through one table that both directions share, so reading and writing cannot disagree
 * on their offsets; the tail spells its offsets out twice, and those two lists must be kept in
 * step. Nothing is validated here.
 */
#include "landmarks/model_record_codec.h"

#include <cstdint>

#include "landmarks/model_file_encoding.h"

namespace {

// The integer fields of the header with their byte offsets; dxHR, the one real, lies at offset 8.
constexpr int dxHRoffset = 8;
// Pairs a byte offset with a pointer to member, so the file layout does not depend on how the
// compiler lays out the struct. Offsets 8 to 11 are left out because they hold a float. The last
// entry, at 56, ends at byte 60, the header's full size.
constexpr struct {
    int offset;
    std::int32_t model_file_hdr::*field;
} headerIntegers[] = {
    {0, &model_file_hdr::nxHR},    {4, &model_file_hdr::nzHR},      {12, &model_file_hdr::nxLR},
    {16, &model_file_hdr::ntrain}, {20, &model_file_hdr::RPradius}, {24, &model_file_hdr::RPheight},
    {28, &model_file_hdr::RPsize}, {32, &model_file_hdr::ACradius}, {36, &model_file_hdr::ACheight},
    {40, &model_file_hdr::ACsize}, {44, &model_file_hdr::PCradius}, {48, &model_file_hdr::PCheight},
    {52, &model_file_hdr::PCsize}, {56, &model_file_hdr::nrot},
};

}  // namespace

// The caller supplies at least modelHeaderBytes readable bytes; the values come back as stored and
// still need validateModelHeader.
model_file_hdr decodeModelHeader(const unsigned char* bytes)
{
    model_file_hdr header;
    for (const auto& entry : headerIntegers) {
        // The member pointer picks the field to fill: the entry with offset 16 stores bytes 16 to
        // 19 in ntrain.
        header.*entry.field = decodeInt32(bytes + entry.offset);
    }
    header.dxHR = decodeFloat32(bytes + dxHRoffset);
    return header;
}

void encodeModelHeader(const model_file_hdr& header, unsigned char* bytes)
{
    for (const auto& entry : headerIntegers) {
        encodeInt32(header.*entry.field, bytes + entry.offset);
    }
    encodeFloat32(header.dxHR, bytes + dxHRoffset);
}

model_file_tail decodeModelTail(const unsigned char* bytes)
{
    model_file_tail tail;
    tail.PCoffset[0] = decodeFloat32(bytes);
    tail.PCoffset[1] = decodeFloat32(bytes + 4);
    tail.ACalong = decodeFloat32(bytes + 8);
    tail.ACacross = decodeFloat32(bytes + 12);
    tail.RPcenter[0] = decodeFloat32(bytes + 16);
    tail.RPcenter[1] = decodeFloat32(bytes + 20);
    return tail;
}

// Fills 24 bytes that the caller has already allocated, with the same offsets as decodeModelTail.
void encodeModelTail(const model_file_tail& tail, unsigned char* bytes)
{
    encodeFloat32(tail.PCoffset[0], bytes);
    encodeFloat32(tail.PCoffset[1], bytes + 4);
    encodeFloat32(tail.ACalong, bytes + 8);
    encodeFloat32(tail.ACacross, bytes + 12);
    encodeFloat32(tail.RPcenter[0], bytes + 16);
    encodeFloat32(tail.RPcenter[1], bytes + 20);
}
