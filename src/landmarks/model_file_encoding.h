/*
 * Converts between the 4 bytes of a model field and a host integer or float. Everything goes
 * through one pair of 32-bit functions built on shifts, so the byte order is settled there alone,
 * and the signed and float versions only reinterpret the bits.
 */
#pragma once

#include <cstdint>
#include <cstring>

// Every field of a model file is 4 bytes, little-endian, whatever the byte order of the host.

inline std::uint32_t decodeLittleEndian32(const unsigned char* bytes)
{
    // Each byte is widened to unsigned before its shift; left as a promoted int, a top byte of 128
    // or more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::int32_t decodeInt32(const unsigned char* bytes)
{
    return static_cast<std::int32_t>(decodeLittleEndian32(bytes));
}

inline float decodeFloat32(const unsigned char* bytes)
{
    const std::uint32_t bits = decodeLittleEndian32(bytes);
    float value;
    // Copying the bits avoids reading an integer through a float pointer; the bytes 00 00 80 3F
    // give 0x3F800000, which is 1.0f.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void encodeLittleEndian32(std::uint32_t bits, unsigned char* bytes)
{
    bytes[0] = static_cast<unsigned char>(bits);
    bytes[1] = static_cast<unsigned char>(bits >> 8);
    bytes[2] = static_cast<unsigned char>(bits >> 16);
    bytes[3] = static_cast<unsigned char>(bits >> 24);
}

inline void encodeInt32(std::int32_t value, unsigned char* bytes)
{
    encodeLittleEndian32(static_cast<std::uint32_t>(value), bytes);
}

inline void encodeFloat32(float value, unsigned char* bytes)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    encodeLittleEndian32(bits, bytes);
}

// Byte sizes of the two fixed sections.
inline constexpr int modelHeaderBytes = 60;
inline constexpr int modelTailBytes = 24;
