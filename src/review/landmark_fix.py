"""Corrected landmarks from the viewer: checked before anything is written, then stored as the scan's fix file,
a 3D Slicer markups file in world RAS mm, the file the BIDS app's --fix and tessaloid-acpc -fix read."""
import copy
import json
import math

from tessaloid_cohort import files

LANDMARKS = ("AC", "PC", "RP")
# No landmark of a head lies this far from the origin of its AC-PC frame: a larger value is a fault, not a head.
LARGEST_COORDINATE_MM = 500.0


def landmarks_of_request(value):
    """{"AC": [x, y, z], "PC": ..., "RP": ...} as floats, from a request's JSON value; ValueError saying what is
    wrong with it otherwise."""
    if not isinstance(value, dict) or sorted(value) != sorted(LANDMARKS):
        raise ValueError("the landmarks must be an object of exactly AC, PC and RP")
    points = {}
    for name in LANDMARKS:
        point = value[name]
        if not (isinstance(point, list) and len(point) == 3
                and all(isinstance(c, (int, float)) and not isinstance(c, bool) for c in point)
                and all(math.isfinite(c) and abs(c) <= LARGEST_COORDINATE_MM for c in point)):
            raise ValueError(f"{name} must be three finite numbers within ±{LARGEST_COORDINATE_MM:g} mm")
        points[name] = [float(c) for c in point]
    if math.dist(points["AC"], points["PC"]) < 1.0:
        raise ValueError("the AC and the PC are less than 1 mm apart")
    return points


def signs_to_ras(path, system):
    """The signs that turn the positions of a markups point list into RAS, from its coordinateSystem (LPS when the
    list states none, as Slicer reads it), by the rule of the per-volume command's reader
    (src/cohort/given_landmarks.cpp): "RAS" or "LPS" in any case of ASCII letters; ValueError naming the file and
    the value otherwise."""
    name = system.upper() if isinstance(system, str) and system.isascii() else None
    if name == "RAS":
        return (1.0, 1.0, 1.0)
    if name == "LPS":
        return (-1.0, -1.0, 1.0)
    raise ValueError(f"no landmarks could be read from {path}: the coordinate system '{system}' is neither RAS "
                     "nor LPS")


def read_points(path):
    """The AC, PC and RP of a markups file in world RAS mm (an LPS list turned to RAS): {label: [x, y, z]}."""
    with open(path, encoding="utf-8") as stream:
        markups = json.load(stream)
    point_list = markups["markups"][0]
    sign = signs_to_ras(path, point_list.get("coordinateSystem", "LPS"))
    points = {}
    for point in point_list["controlPoints"]:
        label = point["label"].upper()
        if label in LANDMARKS:
            points[label] = [s * float(c) for s, c in zip(sign, point["position"])]
    missing = [name for name in LANDMARKS if name not in points]
    if missing:
        raise ValueError(f"{path} has no {' or '.join(missing)}")
    return points


def corrected_markups(template_path, points):
    """The scan's own markups file (written by the per-volume command, RAS) with its landmarks put at `points`."""
    with open(template_path, encoding="utf-8") as stream:
        markups = copy.deepcopy(json.load(stream))
    point_list = markups["markups"][0]
    if point_list.get("coordinateSystem") != "RAS":
        raise ValueError(f"{template_path} is not in RAS, as the per-volume command writes its markups")
    for point in point_list["controlPoints"]:
        label = point["label"].upper()
        if label in points:
            point["position"] = points[label]
    return markups


def write_fix(path, template_path, points):
    """Writes the fix to `path` (a real path in the fix folder) under a temporary name in its folder and renames it
    into place."""
    markups = corrected_markups(template_path, points)
    files.write_in_place(path, json.dumps(markups, indent=2) + "\n")
