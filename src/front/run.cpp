#include "front/run.h"

#include <cstdio>

#include "common/failure.h"

int run(RunSettings&)
{
    throw Failure("\nThe AC-PC estimation is not available in this build.\n", exitFailure);
}
