/*
 * Length, normalisation, dot product and mean removal for float vectors, with sums accumulated in
 * double and results returned as float.
 */
#include "linalg/vector.h"

#include <cmath>

float vectorNorm(const float* v, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        sum += static_cast<double>(v[i]) * static_cast<double>(v[i]);
    }
    return static_cast<float>(std::sqrt(sum));
}

void normalizeVector(float* v, int n)
{
    const float norm = vectorNorm(v, n);
    // A zero vector has no direction and is left as it is, since dividing would give NaN.
    if (norm == 0.0f) {
        return;
    }
    for (int i = 0; i < n; i++) {
        v[i] = v[i] / norm;
    }
}

float dot(const float* a, const float* b, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        sum += static_cast<double>(a[i]) * static_cast<double>(b[i]);
    }
    return static_cast<float>(sum);
}

float removeVectorMean(float* v, int n)
{
    if (n <= 0) {
        return 0.0f;
    }
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        sum += v[i];
    }
    const double mean = sum / n;
    for (int i = 0; i < n; i++) {
        // Subtracts the mean before it is rounded to float; 1, 2, 6 becomes -2, -1, 3 and the call
        // returns 3.
        v[i] = static_cast<float>(v[i] - mean);
    }
    return static_cast<float>(mean);
}
