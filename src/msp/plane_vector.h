#pragma once

#include <array>

// A plane vector (a, b, c): the plane a*x + b*y + c*z = 1 in some grid's centred millimetres (the
// declaration that holds one says which grid).
using PlaneVector = std::array<float, 3>;
