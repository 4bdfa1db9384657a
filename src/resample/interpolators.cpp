/*
 * Wraps the inline trilinear and nearest-neighbour samplers in ordinary functions, so both forms
 * give the same value for the same arguments.
 */
#include "resample/interpolators.h"

#include "resample/reslice.h"

short linearInterpolator(float x, float y, float z, const short* volume, int nx, int ny, int nz, int sliceSize)
{
    return sampleTrilinear(x, y, z, volume, nx, ny, nz, sliceSize);
}

short nearestNeighbor(float x, float y, float z, const short* volume, int nx, int ny, int nz, int sliceSize)
{
    return sampleNearest(x, y, z, volume, nx, ny, nz, sliceSize);
}
