#pragma once

#include <cstdint>
#include <random>

// A random sequence that gives the same numbers on every platform and standard library: the engine
// is fully specified by the language, and the two draws below are our own arithmetic (the library's
// distributions are not specified exactly and differ between implementations).
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}

    // Uniform on [low, high).
    double uniform(double low, double high);

    // Standard normal, by the Box-Muller transform of two uniform draws.
    double normal();

private:
    std::mt19937_64 engine_;
};
