"""Median, quantiles and the MAD-based standard deviation that the summary and the outlier rules share."""
import math

# The MAD of a normal distribution times this is its standard deviation.
MAD_TO_SD = 1.4826


def median(values):
    """The middle value, or the mean of the two middle values of an even count."""
    ordered = sorted(values)
    if not ordered:
        raise ValueError("median of no values")
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2


def quantile(values, fraction):
    """The quantile with linear interpolation between the order statistics at fraction * (count - 1)."""
    ordered = sorted(values)
    if not ordered:
        raise ValueError("quantile of no values")
    position = fraction * (len(ordered) - 1)
    below = math.floor(position)
    above = min(below + 1, len(ordered) - 1)
    return ordered[below] + (ordered[above] - ordered[below]) * (position - below)


def robust_sd(values):
    """1.4826 times the median absolute deviation from the median."""
    centre = median(values)
    return MAD_TO_SD * median([abs(value - centre) for value in values])
