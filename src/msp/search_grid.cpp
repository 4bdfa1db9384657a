#include "msp/search_grid.h"

#include <cmath>

namespace {

// Samples and spacing along an axis of n samples `spacing` apart, resampled at about `target` mm.
void resampledAxis(int n, float spacing, float target, int& samples, float& newSpacing)
{
    const float extent = (n - 1) * spacing;
    samples = static_cast<int>(std::floor(extent / target + 1.5));
    newSpacing = samples == 1 ? spacing : extent / (samples - 1);
}

}  // namespace

dim planeSearchGrid(const dim& volume, int columns)
{
    dim grid;
    grid.nx = columns;
    grid.dx = (volume.nx - 1) * volume.dx / (columns - 1);
    resampledAxis(volume.ny, volume.dy, grid.dx, grid.ny, grid.dy);
    resampledAxis(volume.nz, volume.dz, grid.dx, grid.nz, grid.dz);
    return grid;
}
