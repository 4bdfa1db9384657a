"""The landmark table of the training heads and the reviewer's verdicts it carries.

Uncertainty of a refined landmark: the method's own error measured on the templates (each matched against
the other alone, the larger of the two; scripts/annotate_heads.py prints them), the 2 mm voxels' quantisation
(2 / sqrt(12) mm) and half the distance between the matches of the two templates on this head, added in
quadrature.
"""
import csv

import numpy

from .plane_frame import angle_between_normals_degrees

METHOD_ERROR_MM = {"AC": 1.1, "PC": 0.7}
QUANTISATION_MM = 2.0 / numpy.sqrt(12.0)
# The consensus's own doubt: Colin27's y carries about 1 mm from the shift between its grids; ICBM152's none.
CONSENSUS_UNCERTAINTY_MM = {"colin": 1.0, "icbm": 0.5}
TEMPLATE_ROWS = {"colin": ("Colin27", "mricron-data ch2.nii.gz"), "icbm": ("ICBM152_2009", "niivue 0.21.1 mni152.nii.gz")}
COLUMNS = ("head", "source", "AC_x", "AC_y", "AC_z", "PC_x", "PC_y", "PC_z", "plane_nx", "plane_ny", "plane_nz",
           "plane_offset", "AC_uncertainty_mm", "PC_uncertainty_mm", "AC_score", "PC_score", "AC_spread_mm",
           "PC_spread_mm", "AC_moved_mm", "PC_moved_mm", "plane_turned_deg", "method", "status", "reason")


def uncertainty(landmark, spread_mm):
    return float(numpy.sqrt(METHOD_ERROR_MM[landmark] ** 2 + QUANTISATION_MM ** 2 + (spread_mm / 2.0) ** 2))


def caption(refined, start, start_normal):
    moved = {name: numpy.linalg.norm(refined.landmarks[name] - start[name]) for name in ("AC", "PC")}
    distance = numpy.linalg.norm(refined.landmarks["AC"] - refined.landmarks["PC"])
    return (f"AC-PC {distance:.1f} mm; moved AC {moved['AC']:.1f}, PC {moved['PC']:.1f} mm; "
            f"score AC {refined.scores['AC']:.2f}, PC {refined.scores['PC']:.2f}; "
            f"spread AC {refined.spread['AC']:.1f}, PC {refined.spread['PC']:.1f} mm; "
            f"plane turned {angle_between_normals_degrees(refined.normal, start_normal):.1f} deg, "
            f"symmetry {refined.symmetry:.3f}")


def read_review(path):
    """{head: (verdict, reason)} from the reviewer's table (head, verdict accepted/rejected, reason)."""
    try:
        rows = [line.rstrip("\n").split("\t") for line in open(path) if line.strip() and not line.startswith("#")]
    except FileNotFoundError:
        return {}
    return {row[0]: (row[1], row[2] if len(row) > 2 else "") for row in rows}


def _numbers(values, digits):
    return [f"{float(value):.{digits}f}" for value in values]


def write_table(path, consensus, heads, refined_heads, review):
    rows = []
    for name, template in consensus.items():
        label, source = TEMPLATE_ROWS[name]
        doubt = CONSENSUS_UNCERTAINTY_MM[name]
        rows.append([label, source, *_numbers(template["AC"], 3), *_numbers(template["PC"], 3),
                     *_numbers(template["normal"], 5), f"{template['offset']:.3f}", f"{doubt:.1f}", f"{doubt:.1f}",
                     "", "", "", "", "", "", "", "multi-rater consensus; plane fitted through its 10 midline fiducials",
                     "accepted", "consensus"])
    for name, refined in refined_heads.items():
        head = heads[name]
        verdict, reason = review.get(name, ("unreviewed", "no verdict yet"))
        rows.append([name, f"IXI {head['file'].name}", *_numbers(refined.landmarks["AC"], 3),
                     *_numbers(refined.landmarks["PC"], 3), *_numbers(refined.normal, 5), f"{refined.offset:.3f}",
                     f"{uncertainty('AC', refined.spread['AC']):.1f}", f"{uncertainty('PC', refined.spread['PC']):.1f}",
                     f"{refined.scores['AC']:.3f}", f"{refined.scores['PC']:.3f}", f"{refined.spread['AC']:.1f}",
                     f"{refined.spread['PC']:.1f}",
                     f"{numpy.linalg.norm(refined.landmarks['AC'] - head['AC']):.1f}",
                     f"{numpy.linalg.norm(refined.landmarks['PC'] - head['PC']):.1f}",
                     f"{angle_between_normals_degrees(refined.normal, head['normal']):.1f}",
                     "start: registration of Colin27's consensus; plane: mirror symmetry; AC, PC: correlation with "
                     "both templates' neighbourhoods on the plane; checked on the QC sheet", verdict, reason])
    with open(path, "w", newline="") as table:
        table.write("# Training-head landmarks, world RAS mm of each file; plane = unit normal toward the right and n.p.\n")
        writer = csv.writer(table, delimiter="\t", lineterminator="\n")
        writer.writerow(COLUMNS)
        writer.writerows(rows)


def read_table(path):
    """Rows of the landmark table as dicts keyed by COLUMNS."""
    lines = [line for line in open(path) if not line.startswith("#")]
    return list(csv.DictReader(lines, delimiter="\t"))
