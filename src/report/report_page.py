"""The report page: summary with distribution plots, the table of scans, the picture viewer and ratings."""
import html
import json
import pathlib

from report.distribution_plot import distribution_plot
from report.outlier_rules import JUDGED_COLUMNS
from report.robust_statistics import median, quantile, robust_sd

# Metrics of the summary: column, name, unit, decimals shown.
SUMMARY_METRICS = (
    ("acpc_length_mm", "AC-PC length", "mm", 2),
    ("plane_yaw_deg", "plane yaw", "°", 2),
    ("plane_roll_deg", "plane roll", "°", 2),
    ("rp_score", "RP detection score", "", 3),
    ("ac_score", "AC detection score", "", 3),
    ("pc_score", "PC detection score", "", 3),
    ("confidence", "confidence", "", 2),
    ("seconds_reading", "time reading", "s", 2),
    ("seconds_plane_search", "time of the plane search", "s", 2),
    ("seconds_detection", "time of the detection", "s", 2),
    ("seconds_writing", "time writing", "s", 2),
)
DECIMALS = {column: decimals for column, _, _, decimals in SUMMARY_METRICS}

# Columns of the table of scans: key, heading, sort type. The rating and note cells are filled by the script.
TABLE_COLUMNS = (
    ("order", "#", "number"),
    ("subject", "subject", "text"),
    ("session", "session", "text"),
    ("status", "status", "text"),
    ("corrected", "corrected", "text"),
    ("rating", "rating", "text"),
    ("flags", "flags", "number"),
    ("acpc_length_mm", "AC-PC mm", "number"),
    ("plane_yaw_deg", "yaw °", "number"),
    ("plane_roll_deg", "roll °", "number"),
    ("rp_score", "RP score", "number"),
    ("ac_score", "AC score", "number"),
    ("pc_score", "PC score", "number"),
    ("confidence", "confidence", "number"),
    ("needs_review", "needs review", "text"),
    ("seconds_reading", "read s", "number"),
    ("seconds_plane_search", "plane s", "number"),
    ("seconds_detection", "detect s", "number"),
    ("seconds_writing", "write s", "number"),
    ("note", "note", "text"),
    ("file", "file", "text"),
)

ASSETS = pathlib.Path(__file__).parent


def render_page(scans, flags, ranges, pictures, given_ratings, title, additions="", head_additions=""):
    """The whole page as text.

    `flags` holds each scan's list of Flag, `ranges` the cohort ranges, `pictures` each scan's picture
    as a URI (or None), `given_ratings` the ratings the page starts from ({file: {"rating",
    "note"}}), `title` the heading (the output folder's name), `additions` markup placed before the
    page's script (the review server's viewer), `head_additions` markup placed at the end of the head.
    """
    style = (ASSETS / "report_page.css").read_text(encoding="utf-8")
    script = (ASSETS / "report_page.js").read_text(encoding="utf-8")
    records = [
        {"subject": scan.subject, "session": scan.session, "file": scan.file, "name": scan.name} for scan in scans
    ]
    picture_map = {str(index): uri for index, uri in enumerate(pictures) if uri is not None}
    return "".join(
        [
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
            f"<title>AC-PC report: {html.escape(title)}</title>\n",
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n",
            f"<style>\n{style}</style>\n{head_additions}</head>\n<body>\n",
            f"<header><h1>AC-PC report: {html.escape(title)}</h1></header>\n",
            _summary(scans, flags, ranges),
            _scan_table(scans, flags),
            _viewer(),
            json_script("scan-records", records),
            json_script("scan-pictures", picture_map),
            json_script("given-ratings", given_ratings),
            additions,
            f"<script>\n{script}</script>\n</body>\n</html>\n",
        ]
    )


def json_script(identifier, value):
    # "<" as an escape cannot close the script element, whatever the file names hold.
    text = json.dumps(value, ensure_ascii=False).replace("<", "\\u003c")
    return f'<script type="application/json" id="{identifier}">{text}</script>\n'


def _count(identifier, label, value):
    return f'<div class="count"><span class="value" id="{identifier}">{value}</span> {label}</div>'


def _summary(scans, flags, ranges):
    failed = sum(scan.failed for scan in scans)
    flagged = sum(1 for scan_flags in flags if scan_flags)
    corrected = sum(scan.corrected for scan in scans)
    parts = [
        '<section id="summary">\n<h2>Summary</h2>\n<div class="counts">',
        _count("count-scans", "scans", len(scans)),
        _count("count-failed", "failed", failed),
        _count("count-flagged", "flagged", flagged),
        _count("count-corrected", "corrected", corrected),
        _count("count-rated", "rated", 0),
        "</div>\n",
        '<table id="metrics"><thead><tr><th>metric (successful scans)</th><th>scans</th><th>median</th>'
        "<th>robust SD</th><th>lowest</th><th>highest</th><th>cohort range</th></tr></thead><tbody>\n",
    ]
    plots = []
    for column, name, unit, decimals in SUMMARY_METRICS:
        points = [
            (index, scan.numbers[column], scan.name)
            for index, scan in enumerate(scans)
            if not scan.failed and scan.numbers[column] is not None
        ]
        heading = f"{html.escape(name)}" + (f" ({unit})" if unit else "")
        if not points:
            parts.append(
                f'<tr data-metric="{column}"><th>{heading}</th><td data-stat="count">0</td>'
                '<td colspan="5">n/a</td></tr>\n'
            )
            continue
        values = [value for _, value, _ in points]
        cohort = ranges.get(column)
        stats = (
            ("count", str(len(values))),
            ("median", f"{median(values):.{decimals}f}"),
            ("robust-sd", f"{robust_sd(values):.{decimals}f}"),
            ("lowest", f"{min(values):.{decimals}f}"),
            ("highest", f"{max(values):.{decimals}f}"),
            ("range", "" if cohort is None else _range_text(cohort, decimals)),
        )
        cells = "".join(f'<td data-stat="{stat}">{text}</td>' for stat, text in stats)
        parts.append(f'<tr data-metric="{column}"><th>{heading}</th>{cells}</tr>\n')
        outliers = _plot_outliers(column, points, flags)
        named = ", ".join(html.escape(scans[index].name) for index, _, _ in points if index in outliers)
        plots.append(
            f'<figure class="plot" data-metric="{column}"><figcaption>{heading}</figcaption>'
            f"{distribution_plot(column, points, outliers, decimals, cohort)}"
            f'<div class="outliers">{"outliers: " + named if named else "no outliers"}</div></figure>\n'
        )
    parts.append('</tbody></table>\n<div class="plots">\n')
    parts += plots
    parts.append("</div>\n</section>\n")
    return "".join(parts)


def _range_text(cohort, decimals):
    if cohort.high == float("inf"):
        return f"from {cohort.low:.{decimals}f}"
    return f"{cohort.low:.{decimals}f} to {cohort.high:.{decimals}f}"


def _plot_outliers(column, points, flags):
    """The scans the rules flag for this metric. For a metric that no rule judges (the stage times),
    the slow ones: beyond the third quartile by 1.5 interquartile ranges, the range taken as at least
    a quarter of the median so that a handful of equal times does not make every other time stand out."""
    if column in JUDGED_COLUMNS:
        return {index for index, _, _ in points if any(flag.column == column for flag in flags[index])}
    values = [value for _, value, _ in points]
    spread = max(quantile(values, 0.75) - quantile(values, 0.25), 0.25 * median(values))
    limit = quantile(values, 0.75) + 1.5 * spread
    return {index for index, value, _ in points if value > limit}


def _number_cell(scan, column):
    value = scan.numbers[column]
    if value is None:
        return '<td data-value="">n/a</td>'
    return f'<td data-value="{value!r}">{value:.{DECIMALS[column]}f}</td>'


def _text_cell(text, css_class=None):
    shown = "n/a" if text is None else text
    value = "" if text is None else text
    classes = "text " + css_class if css_class else "text"
    return f'<td data-value="{html.escape(value)}" class="{classes}">{html.escape(shown)}</td>'


def _yes_no(value):
    return None if value is None else ("yes" if value else "no")


def _scan_table(scans, flags):
    heads = "".join(
        f'<th data-column="{key}" data-type="{kind}" tabindex="0" title="sort by {html.escape(heading)}">'
        f"{html.escape(heading)}</th>"
        for key, heading, kind in TABLE_COLUMNS
    )
    parts = [
        '<section id="scans">\n<h2>Scans</h2>\n<div class="controls">\n',
        '<fieldset id="filters"><legend>show</legend>',
    ]
    for value, label in (
        ("all", "all"),
        ("failed", "failed"),
        ("flagged", "flagged"),
        ("corrected", "corrected"),
        ("rated", "rated"),
        ("unrated", "unrated"),
    ):
        checked = " checked" if value == "all" else ""
        parts.append(
            f'<label><input type="radio" name="filter" value="{value}" id="filter-{value}"{checked}> {label}</label>'
        )
    parts.append(
        "</fieldset>\n"
        '<input type="search" id="search" placeholder="subject, session or file">\n'
        '<button type="button" id="export">Export ratings (TSV)</button>\n'
        '<span id="shown-count"></span>\n'
        "</div>\n"
        '<p class="keys">Keys: <kbd>j</kbd>/<kbd>↓</kbd> next scan, <kbd>k</kbd>/<kbd>↑</kbd> previous, <kbd>Home</kbd>/<kbd>End</kbd> first/last,'
        " <kbd>p</kbd> pass, <kbd>f</kbd> fail, <kbd>u</kbd> unsure, <kbd>x</kbd> no rating, <kbd>n</kbd> note,"
        " <kbd>Enter</kbd> picture (of the first scan shown, when none is chosen), <kbd>Esc</kbd> close. Ratings stay in this browser until exported.</p>\n"
        f'<div class="table-frame"><table id="scan-table"><thead><tr>{heads}</tr></thead>\n<tbody>\n'
    )
    for index, (scan, scan_flags) in enumerate(zip(scans, flags)):
        classes = ["failed"] if scan.failed else []
        if scan_flags:
            classes.append("flagged")
        reasons = [scan.message or "the run failed"] if scan.failed else [flag.reason for flag in scan_flags]
        reason_list = "".join(f"<li>{html.escape(reason)}</li>" for reason in reasons)
        cells = {
            "order": f'<td data-value="{index + 1}">{index + 1}</td>',
            "subject": _text_cell(scan.subject),
            "session": _text_cell(scan.session),
            "status": _text_cell("failed" if scan.failed else "ok", "status"),
            "corrected": _text_cell(_yes_no(scan.corrected)),
            "rating": '<td data-value="" class="text rating"></td>',
            "flags": f'<td data-value="{len(scan_flags)}" class="text reasons"><ul>{reason_list}</ul></td>',
            "needs_review": _text_cell(_yes_no(scan.needs_review)),
            "note": '<td data-value="" class="text note"></td>',
            "file": _text_cell(scan.file, "file"),
        }
        row = "".join(cells[key] if key in cells else _number_cell(scan, key) for key, _, _ in TABLE_COLUMNS)
        parts.append(
            f'<tr data-index="{index}" data-failed="{_yes_no(scan.failed)}" data-flagged="{_yes_no(bool(scan_flags))}"'
            f' data-corrected="{_yes_no(scan.corrected)}" class="{" ".join(classes)}">{row}</tr>\n'
        )
    parts.append("</tbody></table></div>\n</section>\n")
    return "".join(parts)


def _viewer():
    return (
        '<div id="viewer" hidden>\n<div class="viewer-bar">'
        '<button type="button" id="viewer-previous" title="previous scan (k)">◀</button>'
        '<button type="button" id="viewer-next" title="next scan (j)">▶</button>'
        '<span id="viewer-title"></span> <span id="viewer-position"></span>'
        '<span class="rate">'
        '<button type="button" data-rating="pass" title="pass (p)">pass</button>'
        '<button type="button" data-rating="fail" title="fail (f)">fail</button>'
        '<button type="button" data-rating="unsure" title="unsure (u)">unsure</button>'
        '<input type="text" id="viewer-note" placeholder="note (n)"></span>'
        '<button type="button" id="viewer-close" title="close (Esc)">✕</button></div>\n'
        '<ul id="viewer-reasons"></ul>\n'
        '<div class="viewer-picture"><img id="viewer-picture" alt="QC picture">'
        '<p id="viewer-no-picture" hidden>No QC picture for this scan.</p></div>\n</div>\n'
    )
