#include <cstdio>

#include "cohort/result_composition.h"
#include "common/failure.h"

int main(int argc, char** argv)
{
    int status = exitSuccess;
    try {
        status = runComposition(argc, argv);
    } catch (const Failure& failure) {
        std::fputs(failure.what(), stdout);
        status = failure.status();
    }
    std::fflush(stdout);
    return status;
}
