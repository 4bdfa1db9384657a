/*
 * Builds the Failure that msp and searchDirectionFan throw, without throwing it.
 */
#include "msp/blank_volume.h"

Failure blankVolumeFailure()
{
    return Failure("\nError: no head found in the volume: it is blank or of constant intensity.\n\n", exitFailure);
}
