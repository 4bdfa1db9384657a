#include "resample/histogram.h"

#include <cmath>
#include <cstddef>

void minmax(const short* data, int n, short& min, short& max)
{
    short smallest = data[0];
    short largest = data[0];
    for (int i = 0; i < n; i++) {
        const short value = data[i];
        if (value < smallest) {
            smallest = value;
        } else if (value > largest) {
            largest = value;
        }
    }
    min = smallest;
    max = largest;
}

void setLowHigh(const short* data, int n, int& low, int& high)
{
    short min = 0;
    short max = 0;
    minmax(data, n, min, max);
    const int binCount = max - min + 1;
    std::vector<int> counts(static_cast<std::size_t>(binCount), 0);
    for (int i = 0; i < n; i++) {
        counts[static_cast<std::size_t>(data[i] - min)]++;
    }

    // At most this many voxels may be dropped at each end; 2*limit < n keeps low <= high.
    const int limit = static_cast<int>(n * 0.0005);

    int bin = 0;
    long long sum = 0;
    for (bin = 0; bin < binCount; bin++) {
        sum += counts[static_cast<std::size_t>(bin)];
        if (sum > limit) {
            break;
        }
    }
    low = min + bin;

    sum = 0;
    for (bin = 0; bin < binCount; bin++) {
        sum += counts[static_cast<std::size_t>(binCount - 1 - bin)];
        if (sum > limit) {
            break;
        }
    }
    high = max - bin;
}

std::vector<double> findHistogram(const short* data, int n, int nbins, int low, int high, int& binwidth)
{
    std::vector<double> histogram(static_cast<std::size_t>(nbins > 0 ? nbins : 0), 0.0);

    // Rounding the width up puts the clamped top value high into bin (high - low)/width <= nbins - 1.
    // A single bin has to hold the whole range.
    int width = nbins > 1 ? static_cast<int>(std::ceil(static_cast<double>(high - low) / (nbins - 1))) : high - low + 1;
    if (width <= 0) {
        width = 1;
    }
    binwidth = width;

    // Each voxel adds 1.0 to its bin; every partial sum is a whole number well below 2^53 and so exact
    // in any order. Count each intensity first, then bin the intensities met: one division for each
    // distinct value instead of one for each voxel, and the same sums.
    std::vector<long long> counts(65536, 0);
    for (int i = 0; i < n; i++) {
        counts[static_cast<std::size_t>(data[i] + 32768)]++;
    }
    for (int value = -32768; value <= 32767; value++) {
        const long long count = counts[static_cast<std::size_t>(value + 32768)];
        if (count == 0) {
            continue;
        }
        int offset = 0;
        if (value <= low) {
            offset = 0;
        } else if (value < high) {
            offset = value - low;
        } else {
            offset = high - low;
        }
        const int bin = offset / width;
        if (bin >= 0 && bin < nbins) {
            histogram[static_cast<std::size_t>(bin)] += static_cast<double>(count);
        }
    }
    return histogram;
}

int otsu(double* histogram, int nbins)
{
    double total = 0.0;
    for (int i = 0; i < nbins; i++) {
        total += histogram[i];
    }
    if (!(total > 0.0)) {
        return -1;
    }

    double meanTotal = 0.0;
    for (int i = 0; i < nbins; i++) {
        histogram[i] = histogram[i] / total;
        meanTotal += i * histogram[i];
    }

    // Running sums over bins 0..t add the same terms in the same order as summing afresh for each t.
    double best = 0.0;
    int result = -1;
    double weight = 0.0;
    double mean = 0.0;
    for (int t = 0; t < nbins; t++) {
        weight += histogram[t];
        mean += t * histogram[t];
        double separation = 0.0;
        if (weight != 0.0 && weight != 1.0) {
            const double difference = meanTotal * weight - mean;
            separation = difference * difference / (weight * (1.0 - weight));
        }
        // Greater or equal: of equal separations the later bin wins.
        if (separation >= best) {
            best = separation;
            result = t;
        }
    }
    return result;
}
