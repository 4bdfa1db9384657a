/*
 * Builds the inputs of the landmark tests: headers, numbered patterns and small volumes, and the
 * bytes of whole model files. The bytes are made value by value through appendWord, without the
 * library's writer, so they can serve as an independent reference for it. For volumes, voxelIndex
 * fixes the storage order that unitPattern and copyNeighbourhood share. The functions keep no
 * state between calls, and they trust their arguments: sizes must match the header and
 * neighbourhoods must lie inside the grid.
 */
#include "model_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

// Lowest byte first on any machine: 21 becomes the bytes 21, 0, 0, 0. The cast keeps just the low
// 8 bits of the shifted word.
void appendWord(std::vector<unsigned char>& bytes, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<unsigned char>(word >> shift));
    }
}

// The conversion to unsigned keeps the two's complement bits, so negative values can be written
// for invalid headers: -3 becomes fd ff ff ff.
void appendInt(std::vector<unsigned char>& bytes, std::int32_t value)
{
    appendWord(bytes, static_cast<std::uint32_t>(value));
}

void appendFloat(std::vector<unsigned char>& bytes, float value)
{
    std::uint32_t word;
    // Takes the float's bits as they are, which also lets NaN and infinity reach the file.
    std::memcpy(&word, &value, 4);
    appendWord(bytes, word);
}

}  // namespace

// Must be called from a running test, since there is no current test otherwise. The suite and test
// names keep tests from overwriting each other's files; the same name within one test gives the
// same path again.
std::string temporaryModelPath(const std::string& name)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "tessaloid_" + test->test_suite_name() + "_" + test->name() + "_" + name;
}

model_file_hdr modelHeader(int nxHR, int nzHR, float dxHR, int nxLR, int ntrain, int nrot, Shape rp, Shape ac, Shape pc)
{
    model_file_hdr header;
    header.nxHR = nxHR;
    header.nzHR = nzHR;
    header.dxHR = dxHR;
    header.nxLR = nxLR;
    header.ntrain = ntrain;
    header.RPradius = rp.radius;
    header.RPheight = rp.height;
    // The three sizes are derived from the shapes, so the header agrees with itself; tests that
    // need a contradiction overwrite a field afterwards.
    header.RPsize = templateShapeSize(rp.radius, rp.height);
    header.ACradius = ac.radius;
    header.ACheight = ac.height;
    header.ACsize = templateShapeSize(ac.radius, ac.height);
    header.PCradius = pc.radius;
    header.PCheight = pc.height;
    header.PCsize = templateShapeSize(pc.radius, pc.height);
    header.nrot = nrot;
    return header;
}

std::vector<unsigned char> assembleHeaderBytes(const model_file_hdr& header)
{
    std::vector<unsigned char> bytes;
    appendInt(bytes, header.nxHR);
    appendInt(bytes, header.nzHR);
    appendFloat(bytes, header.dxHR);
    // Twelve integers follow the two integers and one float above, 15 words or 60 bytes. The order
    // is that of the file, with nrot last.
    for (const std::int32_t field :
         {header.nxLR, header.ntrain, header.RPradius, header.RPheight, header.RPsize, header.ACradius, header.ACheight,
          header.ACsize, header.PCradius, header.PCheight, header.PCsize, header.nrot}) {
        appendInt(bytes, field);
    }
    return bytes;
}

// The patterns are kept per landmark with all volumes in a row, while the file goes volume by
// volume; the start t * nrot * size picks each volume's block. Each list must hold ntrain * nrot *
// size values, and the counts must not be negative.
std::vector<unsigned char> assembleModelBytes(const model_file_hdr& header, const ModelPatterns& patterns,
                                              const model_file_tail& tail)
{
    std::vector<unsigned char> bytes = assembleHeaderBytes(header);
    const std::size_t nrot = static_cast<std::size_t>(header.nrot);
    for (std::size_t t = 0; t < static_cast<std::size_t>(header.ntrain); t++) {
        for (std::size_t m = 0; m < nrot * header.RPsize; m++) {
            appendFloat(bytes, patterns.rp[t * nrot * header.RPsize + m]);
        }
        for (std::size_t m = 0; m < nrot * header.ACsize; m++) {
            appendFloat(bytes, patterns.ac[t * nrot * header.ACsize + m]);
        }
        for (std::size_t m = 0; m < nrot * header.PCsize; m++) {
            appendFloat(bytes, patterns.pc[t * nrot * header.PCsize + m]);
        }
    }
    for (const float value :
         {tail.PCoffset[0], tail.PCoffset[1], tail.ACalong, tail.ACacross, tail.RPcenter[0], tail.RPcenter[1]}) {
        appendFloat(bytes, value);
    }
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    // The stream buffer iterators take each byte as it is, whitespace included. A file that cannot
    // be opened gives an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

ModelPatterns numberedPatterns(const model_file_hdr& header)
{
    const auto numbered = [&header](int landmark, int size) {
        std::vector<float> values;
        for (int t = 0; t < header.ntrain; t++) {
            for (int r = 0; r < header.nrot; r++) {
                for (int m = 0; m < size; m++) {
                    // AC, volume 1, rotation 2, offset 3 gives 21203. The digits stay separate
                    // while volumes and rotations are below 10 and offsets below 100, and such
                    // values are exact in float.
                    values.push_back(static_cast<float>(landmark * 10000 + t * 1000 + r * 100 + m));
                }
            }
        }
        return values;
    };
    return ModelPatterns{numbered(1, header.RPsize), numbered(2, header.ACsize), numbered(3, header.PCsize)};
}

std::size_t voxelIndex(const dim& grid, int i, int j, int k)
{
    // i runs fastest, then j, then k: on a 21 x 21 x 9 grid, voxel (1, 2, 3) is (3 * 21 + 2) * 21
    // + 1 = 1366. Nothing checks the range.
    return (static_cast<std::size_t>(k) * grid.ny + j) * grid.nx + i;
}

std::vector<float> unitPattern(const std::vector<short>& volume, const dim& grid, int i, int j, int k,
                               const TemplateOffsets& offsets)
{
    const std::size_t size = offsets.di.size();
    std::vector<double> values(size);
    double sum = 0.0;
    for (std::size_t m = 0; m < size; m++) {
        values[m] = volume[voxelIndex(grid, i + offsets.di[m], j + offsets.dj[m], k + offsets.dk[m])];
        sum += values[m];
    }
    double squares = 0.0;
    // A second pass, because the mean is known only once all values are summed. Values 1, 2, 3
    // become -1, 0, 1 with squares summing to 2, and end as about -0.707, 0, 0.707. The
    // neighbourhood must not be constant, or the length divided by is zero.
    for (double& value : values) {
        value -= sum / static_cast<double>(size);
        squares += value * value;
    }
    std::vector<float> pattern(size);
    for (std::size_t m = 0; m < size; m++) {
        pattern[m] = static_cast<float>(values[m] / std::sqrt(squares));
    }
    return pattern;
}

// One grid describes both volumes, so they must have the same dimensions, and the offsets must
// stay inside it around both centres.
void copyNeighbourhood(std::vector<short>& volume, const dim& grid, int i, int j, int k,
                       const std::vector<short>& source, int si, int sj, int sk, const TemplateOffsets& offsets)
{
    for (std::size_t m = 0; m < offsets.di.size(); m++) {
        volume[voxelIndex(grid, i + offsets.di[m], j + offsets.dj[m], k + offsets.dk[m])] =
            source[voxelIndex(grid, si + offsets.di[m], sj + offsets.dj[m], sk + offsets.dk[m])];
    }
}

std::vector<short> noiseVolume(const dim& grid, unsigned seed)
{
    std::vector<short> volume(voxelCount(grid));
    std::uint32_t state = seed;
    for (short& voxel : volume) {
        // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every platform for
        // a given seed.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest 8 are dropped
        // before the remainder is taken.
        voxel = static_cast<short>((state >> 8) % 1000);
    }
    return volume;
}
