"""A strip plot over a box plot of one metric, as inline SVG, with the outliers marked and named."""
import html

from report.robust_statistics import median, quantile

WIDTH = 400
HEIGHT = 72
MARGIN = 12
MIDDLE = 30
NAMED_AT_MOST = 4


def distribution_plot(metric, points, outliers, decimals, cohort=None):
    """SVG text for `points`, a list of (scan index, value, scan name); `outliers` holds scan indexes.

    Every scan is a dot (its index in data-scan) over the box of the quartiles, the median line and
    whiskers reaching the furthest values within 1.5 interquartile ranges; a shaded band shows the
    cohort range of an outlier rule when there is one. Outliers are red and the first NAMED_AT_MOST of
    them carry their name.
    """
    values = [value for _, value, _ in points]
    lowest, highest = min(values), max(values)
    if highest == lowest:
        lowest, highest = lowest - 1, highest + 1
    pad = (highest - lowest) * 0.04
    lowest, highest = lowest - pad, highest + pad

    def x_of(value):
        return MARGIN + (value - lowest) / (highest - lowest) * (WIDTH - 2 * MARGIN)

    first, centre, third = quantile(values, 0.25), median(values), quantile(values, 0.75)
    spread = third - first
    inside = [value for value in values if first - 1.5 * spread <= value <= third + 1.5 * spread]
    band = []
    if cohort is not None:
        left = x_of(max(cohort.low, lowest))
        right = x_of(min(cohort.high, highest))
        if right > left:
            band.append(f'<rect class="band" x="{left:.1f}" y="{MIDDLE - 16}" width="{right - left:.1f}" height="32"/>')
    parts = [
        f'<svg class="distribution" data-metric="{metric}" width="{WIDTH}" height="{HEIGHT}"'
        f' viewBox="0 0 {WIDTH} {HEIGHT}" role="img" aria-label="distribution of {metric}">',
        *band,
        f'<line class="whisker" x1="{x_of(min(inside)):.1f}" x2="{x_of(max(inside)):.1f}" y1="{MIDDLE}" y2="{MIDDLE}"/>',
        f'<rect class="box" x="{x_of(first):.1f}" y="{MIDDLE - 12}" width="{max(x_of(third) - x_of(first), 1):.1f}" height="24"/>',
        f'<line class="median" x1="{x_of(centre):.1f}" x2="{x_of(centre):.1f}" y1="{MIDDLE - 12}" y2="{MIDDLE + 12}"/>',
    ]
    named = 0
    for index, value, name in points:
        # A fixed jitter per scan keeps dots of equal values apart and the page the same on every write.
        y = MIDDLE + (index * 7) % 17 - 8
        outlier = index in outliers
        label = f"{html.escape(name)}: {value:.{decimals}f}"
        parts.append(
            f'<circle class="{"dot outlier" if outlier else "dot"}" data-scan="{index}" cx="{x_of(value):.1f}"'
            f' cy="{y}" r="{4 if outlier else 3}"><title>{label}</title></circle>'
        )
        if outlier and named < NAMED_AT_MOST:
            anchor = "end" if x_of(value) > WIDTH / 2 else "start"
            shift = -6 if anchor == "end" else 6
            # Names take turns above and below the dots.
            text_y = 9 if named % 2 == 0 else HEIGHT - 17
            parts.append(
                f'<text class="name" x="{x_of(value) + shift:.1f}" y="{text_y}"'
                f' text-anchor="{anchor}">{html.escape(name)}</text>'
            )
            named += 1
    axis_y = HEIGHT - 4
    parts.append(f'<text class="axis" x="{MARGIN}" y="{axis_y}">{min(values):.{decimals}f}</text>')
    parts.append(
        f'<text class="axis" x="{WIDTH - MARGIN}" y="{axis_y}" text-anchor="end">{max(values):.{decimals}f}</text>'
    )
    parts.append("</svg>")
    return "".join(parts)
