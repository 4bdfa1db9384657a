/*
 * Hands the command line to runComposition inside runProgram, whose result becomes the exit
 * status.
 */
#include "cohort/result_composition.h"
#include "common/run_program.h"

int main(int argc, char** argv)
{
    return runProgram([&] { return runComposition(argc, argv); },
                      "\nOut of memory: the two results do not fit in the memory available.\n\n",
                      Messages::onStandardError);
}
