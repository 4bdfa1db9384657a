/*
 * Counts and lists the voxel offsets of a disc repeated over a symmetric run of slices. The
 * allocating overload sizes its three lists from the count and then has the other overload fill
 * them. Count and fill must therefore agree on the disc test and the half height, or the fill
 * would run past the lists.
 */
#include <cmath>

#include "landmarks/template_shape.h"

namespace {

// Half height: the slices run from -halfHeight to +halfHeight (quotient truncated toward zero).
int halfHeightOf(int height) { return (height - 1) / 2; }

}  // namespace

std::int64_t templateShapeCount(int radius, int height)
{
    // Height 0 is let through and yields one slice, because (0 - 1) / 2 truncates to 0.
    if (radius < 0 || height < 0) {
        return 0;
    }
    const std::int64_t radiusSquared = static_cast<std::int64_t>(radius) * radius;
    std::int64_t pairs = 0;
    for (std::int64_t a = -radius; a <= radius; a++) {
        // Largest b with b*b <= radius^2 - a^2, corrected for the rounding of sqrt.
        const std::int64_t room = radiusSquared - a * a;
        std::int64_t b = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
        while (b * b > room) {
            b--;
        }
        while ((b + 1) * (b + 1) <= room) {
            b++;
        }
        // Row a holds b, -b and everything between. Radius 2 gives rows of 1, 3, 5, 3 and 1, so 13
        // pairs.
        pairs += 2 * b + 1;
    }
    return pairs * (2 * static_cast<std::int64_t>(halfHeightOf(height)) + 1);
}

int templateShapeSize(int radius, int height) { return static_cast<int>(templateShapeCount(radius, height)); }

void defineTemplate(int radius, int height, short* di, short* dj, short* dk)
{
    // An even height loses a slice: 4 gives half height 1 and so three slices. A negative radius
    // or height leaves the loops empty, matching the count of 0.
    const int halfHeight = halfHeightOf(height);
    int n = 0;
    for (int a = -radius; a <= radius; a++) {
        for (int b = -radius; b <= radius; b++) {
            for (int c = -halfHeight; c <= halfHeight; c++) {
                if (a * a + b * b <= radius * radius) {
                    di[n] = static_cast<short>(a);
                    dj[n] = static_cast<short>(b);
                    dk[n] = static_cast<short>(c);
                    n++;
                }
            }
        }
    }
}

TemplateOffsets defineTemplate(int radius, int height)
{
    const std::size_t size = static_cast<std::size_t>(templateShapeSize(radius, height));
    TemplateOffsets offsets;
    offsets.di.assign(size, 0);
    offsets.dj.assign(size, 0);
    offsets.dk.assign(size, 0);
    defineTemplate(radius, height, offsets.di.data(), offsets.dj.data(), offsets.dk.data());
    return offsets;
}
