/*
 * Puts a result's confidence into words and into the exit status. The reasons are joined into the
 * confidence line, and the status check prints that same line for volumes needing review.
 */
#include "outputs/review_status.h"

#include <cstdio>

#include "common/failure.h"

std::string joinedReasons(const Confidence& confidence)
{
    std::string text;
    for (const std::string& reason : confidence.reasons) {
        // The separator goes in only once text holds something, so two reasons A and B give "A; B"
        // and none gives an empty string.
        text += (text.empty() ? "" : "; ") + reason;
    }
    return text;
}

std::string confidenceLine(const std::string& volumeName, const Confidence& confidence)
{
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", confidence.value);
    std::string line = "Confidence of " + volumeName + ": " + value;
    if (confidence.needsReview) {
        line += ", needs review: " + joinedReasons(confidence);
    }
    return line + "\n";
}

int statusAfterReview(bool strict, const std::vector<JudgedVolume>& volumes, bool linesPrinted)
{
    int status = exitSuccess;
    for (const JudgedVolume& volume : volumes) {
        if (strict && volume.confidence->needsReview) {
            if (!linesPrinted) {
                std::fputs(confidenceLine(volume.name, *volume.confidence).c_str(), stderr);
            }
            // The loop goes on after the first hit so that every volume needing review gets its
            // line; a later good volume does not reset the status.
            status = exitNeedsReview;
        }
    }
    return status;
}
