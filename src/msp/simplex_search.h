#pragma once

#include <array>
#include <vector>

#include "common/dim.h"
#include "msp/plane_vector.h"
#include "msp/reflection_sources.h"

// The state of one plane refinement by downhill simplex. The objective at a plane vector is minus
// the reflection cross-correlation of gimage about that plane.
struct SimplexSearch {
    std::vector<short> gimage;            // working copy of the volume, shifted along its third axis
    dim gdim;                             // geometry of gimage
    ReflectionSources sources;            // gimage's non-zero voxels, once prepareSimplexSearch has run
    std::array<PlaneVector, 4> vertex{};  // the simplex, plane vectors in gimage's centred millimetres
    std::array<float, 4> value{};         // the objective at each vertex
    PlaneVector vertexSum{};              // component-wise sum of the four vertices
    PlaneVector VertexNew{};              // trial vertex of the last move
    int rounds = 0;                       // moves made by the last dsm call
};

// The vertices that one round of the search moves and compares: the highest value (ihi), the next
// highest (inhi) and the lowest (ilo); among equal lowest values the lowest index.
struct SimplexRanking {
    int ihi;
    int inhi;
    int ilo;
};
SimplexRanking rankVertices(const std::array<float, 4>& value);

// Gathers the non-zero voxels of gimage (set gimage and gdim first) for planeObjective; a search
// that skips it gets the same values, computed from gimage each time.
void prepareSimplexSearch(SimplexSearch& search);

// Minus the reflection cross-correlation of the search's working copy about plane vector v.
float planeObjective(const SimplexSearch& search, const PlaneVector& v);

// Runs the simplex search (at most 4999 moves, relative tolerance 1e-6 between the highest and
// lowest values) and returns the index of the best vertex.
int dsm(SimplexSearch& search);

// Tries vertex h moved to (1 - f)*centroid of the others + f*vertex h; keeps the move if it lowers
// the vertex's value. Returns the objective at the trial point.
float reflectVertex(SimplexSearch& search, int h, float f);
