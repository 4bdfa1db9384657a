#pragma once

#include <chrono>

// Wall-clock seconds that one volume's reading and estimation spent in each of its stages, kept so that a user running
// many scans can see where the time goes. Nothing is printed from them.
struct StageSeconds {
    double reading = 0.0;      // the volume's file (measured by the reader's caller; the model is read once per run)
    double planeSearch = 0.0;  // the mid-sagittal plane (computeTmsp)
    double detection = 0.0;    // search grids, head mask, RP, PC and AC, levelling and the AC-PC transformation
    double writing = 0.0;      // the diagnostic slices kept for the "-D" images and the QC picture
};

// Seconds on the monotonic clock since construction or since the previous lap.
class StageClock {
public:
    double lap()
    {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        const std::chrono::duration<double> elapsed = now - last_;
        last_ = now;
        return elapsed.count();
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};
