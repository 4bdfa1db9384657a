"""Flags scans whose results stand out, each flag with its reason in words.

Cohort rules compare a scan with the successful scans of the same table: a value further than
DEVIATIONS robust standard deviations from the median stands out. A rule whose metric has fewer than
MINIMUM_COHORT values is not applied, since a handful of scans has no spread to compare with. Each
metric's spread is at least its floor, so that a cohort measured almost identically does not flag a
scan that differs by less than the measurement can resolve.
"""
import dataclasses

from report.robust_statistics import median, robust_sd

DEVIATIONS = 3.0
MINIMUM_COHORT = 5
# The AC-PC distance of adult heads lies well within this range.
ADULT_ACPC_RANGE_MM = (23.0, 32.0)
LOW_CONFIDENCE = 0.5


@dataclasses.dataclass(frozen=True)
class CohortRule:
    column: str
    words: str  # how the reason names the value
    unit: str
    decimals: int
    spread_floor: float
    low_side_only: bool  # only values below the cohort stand out (detection scores)


COHORT_RULES = (
    CohortRule("acpc_length_mm", "AC-PC length", " mm", 2, 0.5, False),
    CohortRule("plane_yaw_deg", "plane yaw", "°", 2, 1.0, False),
    CohortRule("plane_roll_deg", "plane roll", "°", 2, 1.0, False),
    CohortRule("rp_score", "RP detection score", "", 3, 0.0, True),
    CohortRule("ac_score", "AC detection score", "", 3, 0.0, True),
    CohortRule("pc_score", "PC detection score", "", 3, 0.0, True),
)

# The metrics some rule judges; the plots of the others mark values far outside their quartiles instead.
JUDGED_COLUMNS = tuple(rule.column for rule in COHORT_RULES) + ("confidence",)


@dataclasses.dataclass(frozen=True)
class CohortRange:
    """The values of one metric that do not stand out: low..high (low is -inf for one-sided rules)."""

    column: str
    count: int
    median: float
    spread: float  # robust SD, raised to the rule's floor
    low: float
    high: float


@dataclasses.dataclass(frozen=True)
class Flag:
    column: str  # the metric the flag is about, or "" for flags that are not about one value
    reason: str


def cohort_ranges(scans):
    """The range of each cohort rule's metric over the successful scans; rules without enough values are left out."""
    ranges = {}
    for rule in COHORT_RULES:
        values = [scan.numbers[rule.column] for scan in scans if not scan.failed]
        values = [value for value in values if value is not None]
        if len(values) < MINIMUM_COHORT:
            continue
        centre = median(values)
        spread = max(robust_sd(values), rule.spread_floor)
        low = centre - DEVIATIONS * spread
        high = float("inf") if rule.low_side_only else centre + DEVIATIONS * spread
        ranges[rule.column] = CohortRange(rule.column, len(values), centre, spread, low, high)
    return ranges


def flags_of_scan(scan, ranges):
    """Every rule the scan breaks, in a fixed order. A failed scan has no values to judge: it gets none."""
    if scan.failed:
        return []
    flags = []
    for rule in COHORT_RULES:
        value = scan.numbers[rule.column]
        cohort = ranges.get(rule.column)
        if value is None or cohort is None or cohort.low <= value <= cohort.high:
            continue
        flags.append(Flag(rule.column, _cohort_reason(rule, value, cohort)))
    length = scan.numbers["acpc_length_mm"]
    low, high = ADULT_ACPC_RANGE_MM
    if length is not None and not low <= length <= high:
        flags.append(
            Flag("acpc_length_mm", f"AC-PC length {length:.2f} mm: outside the adult {low:g} to {high:g} mm")
        )
    confidence = scan.numbers["confidence"]
    if confidence is not None and confidence < LOW_CONFIDENCE:
        flags.append(Flag("confidence", f"confidence {confidence:.2f}: below {LOW_CONFIDENCE:g}"))
    if scan.needs_review:
        flags.append(Flag("needs_review", "the estimation asks for a review"))
    for run_flag in scan.run_flags:
        flags.append(Flag("", f"the run noted: {run_flag}"))
    return flags


def _cohort_reason(rule, value, cohort):
    def shown(number):
        return f"{number:.{rule.decimals}f}{rule.unit}"

    if rule.low_side_only:
        return (
            f"{rule.words} {shown(value)}: below the cohort's {shown(cohort.low)}"
            f" (median {shown(cohort.median)} − {DEVIATIONS:g} robust SD)"
        )
    return (
        f"{rule.words} {shown(value)}: outside the cohort's {shown(cohort.low)} to {shown(cohort.high)}"
        f" (median {shown(cohort.median)} ± {DEVIATIONS:g} robust SD)"
    )
