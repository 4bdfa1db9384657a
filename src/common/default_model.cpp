#include "common/default_model.h"

#include <cstdlib>

#include "common/failure.h"

std::string defaultModelFile()
{
    const char* modelFolder = std::getenv("VELHOME");
    if (modelFolder == nullptr) {
        throw Failure("\nThe VELHOME environment variable is not defined: set it or name the model with -m.\n\n",
                      exitFailure);
    }
    return std::string(modelFolder) + "/T1acpc.mdl";
}
