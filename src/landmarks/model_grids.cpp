/*
 * Derives the two search grids and the template sizes from a model header, copying the fields
 * without checking them.
 */
#include "landmarks/model_file.h"

dim hrGrid(const model_file_hdr& header)
{
    dim grid;
    grid.nx = header.nxHR;
    grid.ny = header.nxHR;
    grid.nz = header.nzHR;
    grid.dx = header.dxHR;
    grid.dy = header.dxHR;
    grid.dz = header.dxHR;
    return grid;
}

dim lrGrid(const model_file_hdr& header)
{
    // Twice the in-plane voxel size of the HR grid, the same slices.
    dim grid;
    // nxLR is a header field of its own and is not derived from nxHR. With dxHR 0.5 mm the voxels
    // here are 1 x 1 x 0.5 mm.
    grid.nx = header.nxLR;
    grid.ny = header.nxLR;
    grid.nz = header.nzHR;
    grid.dx = 2.0f * header.dxHR;
    grid.dy = 2.0f * header.dxHR;
    grid.dz = header.dxHR;
    return grid;
}

int templateSizeOf(const model_file_hdr& header, Landmark landmark)
{
    switch (landmark) {
    case Landmark::RP:
        return header.RPsize;
    case Landmark::AC:
        return header.ACsize;
    case Landmark::PC:
        return header.PCsize;
    }
    // Reached only for a value that is none of the three enumerators.
    return 0;
}
