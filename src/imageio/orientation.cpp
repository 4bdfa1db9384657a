#include <array>
#include <cctype>

#include "imageio/orientation.h"

namespace {

// The PIL axis (row) a direction letter names, and the sign of the voxel axis along it.
struct PilAxis {
    int row;
    float sign;
};

// False for any character that is not one of the six direction letters.
bool pilAxisOf(char letter, PilAxis& axis)
{
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'P':
        axis = {0, 1.0f};
        return true;
    case 'A':
        axis = {0, -1.0f};
        return true;
    case 'I':
        axis = {1, 1.0f};
        return true;
    case 'S':
        axis = {1, -1.0f};
        return true;
    case 'L':
        axis = {2, 1.0f};
        return true;
    case 'R':
        axis = {2, -1.0f};
        return true;
    default:
        return false;
    }
}

// Fills T with the signed permutation of the code; transposed puts each entry at (column, row).
void fillPermutation(const std::string& code, float* T, bool transposed)
{
    for (int entry = 0; entry < 16; ++entry) {
        T[entry] = 0.0f;
    }
    T[15] = 1.0f;
    // Only the first three characters count; missing ones leave their column (or row) zero.
    for (int axis = 0; axis < 3 && axis < static_cast<int>(code.size()); ++axis) {
        PilAxis pil{};
        if (pilAxisOf(code[axis], pil)) {
            T[transposed ? axis * 4 + pil.row : pil.row * 4 + axis] = pil.sign;
        }
    }
}

// Every ordering of the pairs P/A, I/S, L/R with every choice within them, in the order tested.
constexpr std::array<const char*, 48> legalCodes = {
    "PIL", "PIR", "PSL", "PSR", "PLI", "PLS", "PRI", "PRS", "AIL", "AIR", "ASL", "ASR", "ALI", "ALS", "ARI", "ARS",
    "IPL", "IPR", "IAL", "IAR", "ILP", "ILA", "IRP", "IRA", "SPL", "SPR", "SAL", "SAR", "SLP", "SLA", "SRP", "SRA",
    "LPI", "LPS", "LAI", "LAS", "LIP", "LIA", "LSP", "LSA", "RPI", "RPS", "RAI", "RAS", "RIP", "RIA", "RSP", "RSA",
};

}  // namespace

void PILtransform(const std::string& code, float* T) { fillPermutation(code, T, false); }

void inversePILtransform(const std::string& code, float* T) { fillPermutation(code, T, true); }

int isOrientationCodeValid(const std::string& code)
{
    if (code.size() != 3) {
        return 0;
    }
    std::string upper = code;
    for (char& letter : upper) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
    for (const char* legal : legalCodes) {
        if (upper == legal) {
            return 1;
        }
    }
    return 0;
}
