/*
 * Defines the two process-wide flags, both 0 until set.
 */
#include "common/run_flags.h"

int opt_v = 0;
int opt_D = 0;
