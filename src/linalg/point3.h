#pragma once

#include <array>

// A point or vector (x, y, z) in millimetres, in double; each declaration that holds one says which
// frame it is in.
using Point3 = std::array<double, 3>;
