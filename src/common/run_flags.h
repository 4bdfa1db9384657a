#pragma once

// Process-wide flags set once by the command line and only ever changed from 0 to 1:
// opt_v asks for progress lines on standard output, opt_D for the diagnostic images.
extern int opt_v;
extern int opt_D;
