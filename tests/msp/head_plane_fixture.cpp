#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "head_plane.h"
#include "imageio/input_volume.h"
#include "msp/mid_sagittal_plane.h"

MeasuredPlane planeOfTmsp(const Matrix4& Tmsp)
{
    // Tmsp is rigid: its third row is the unit normal of z = 0 pulled back, and -T[11] its offset.
    return {{Tmsp[8], Tmsp[9], Tmsp[10]}, -Tmsp[11]};
}

MeasuredPlane planeOfHead(const std::string& stem, const std::string& code)
{
    const InputVolume volume = readInputVolume(stem, code);
    Matrix4 Tmsp{};
    computeTmsp(code, volume.voxels.data(), volume.grid, Tmsp.data());
    return planeOfTmsp(Tmsp);
}

MeasuredPlane carriedPlane(const MeasuredPlane& plane, const Matrix4& S)
{
    // S = [R t] is orthogonal: a destination point p is S q for the source point q = R^T (p - t), so
    // n.q = d becomes (R n).p = d + (R n).t.
    MeasuredPlane carried{};
    carried.offset = plane.offset;
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) {
            carried.normal[row] += S[row * 4 + column] * plane.normal[column];
        }
        carried.offset += carried.normal[row] * S[row * 4 + 3];
    }
    return carried;
}

PlaneDifference compare(const MeasuredPlane& found, const MeasuredPlane& reference)
{
    // The angle between the planes, and the distance from the reference plane's point nearest the
    // grid centre to the found plane; either normal may point either way.
    double cosine = 0.0;
    for (int n = 0; n < 3; n++) {
        cosine += found.normal[n] * reference.normal[n];
    }
    const double degrees = std::acos(std::min(1.0, std::fabs(cosine))) * 180.0 / 3.14159265358979323846;
    return {degrees, std::fabs(cosine * reference.offset - found.offset)};
}

Matrix4 subjectToTarget(const std::string& stem)
{
    std::ifstream file(stem + ".json");
    std::stringstream text;
    text << file.rdbuf();
    const std::string json = text.str();
    const std::string key = "\"subject_to_target\":";
    std::size_t position = json.find(key);
    if (position == std::string::npos) {
        throw std::runtime_error("no subject_to_target in " + stem + ".json");
    }
    position += key.size();
    Matrix4 S{};
    for (float& element : S) {
        position = json.find_first_of("-0123456789", position);
        char* end = nullptr;
        element = std::strtof(json.c_str() + position, &end);
        position = static_cast<std::size_t>(end - json.c_str());
    }
    return S;
}
