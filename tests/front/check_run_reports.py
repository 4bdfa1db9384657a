"""Checks the files of one whole run made with -landmarks, -qc and -markups.

Arguments: the schema, the transformation file, the landmark report, the QC picture, the markups file and
the truth records (JSON of scripts/sample_heads.py) of the target and the subject.
"""
import json
import math
import sys

import jsonschema
from PIL import Image

schema_path, transformation_path, report_path, picture_path, markups_path, *truth_paths = sys.argv[1:]
report = json.load(open(report_path))
jsonschema.validate(report, json.load(open(schema_path)))

# The two commented per-volume blocks of the transformation file, as printed.
lines = open(transformation_path).read().splitlines()
blocks = []
for at, line in enumerate(lines):
    if line.endswith("to ACPC transformation:"):
        blocks.append([[float(number) for number in lines[at + 1 + row][2:].split()] for row in range(4)])
assert len(blocks) == 2, blocks

for volume, block, truth_path in zip(report["volumes"], blocks, truth_paths):
    length = volume["acpcDistanceMm"]
    for name, expected_x in (("AC", -length / 2), ("PC", length / 2)):
        centred = volume["landmarks"][name]["centredMm"]
        for row, expected in zip(range(3), (expected_x, 0.0, 0.0)):
            mapped = sum(block[row][c] * centred[c] for c in range(3)) + block[row][3]
            # Each printed element is within half a unit of its sixth decimal.
            tolerance = 0.5e-6 * (1 + sum(abs(c) for c in centred)) + 2e-5
            assert abs(mapped - expected) <= tolerance, (volume["role"], name, row, mapped, expected)
    truth = json.load(open(truth_path))["landmarks_voxel"]
    for name in ("AC", "PC"):
        found = volume["landmarks"][name]["voxel"]
        size = volume["grid"]["voxelSizeMm"]
        error = sum(((f - t) * s) ** 2 for f, t, s in zip(found, truth[name], size)) ** 0.5
        assert error < 3.0, (volume["role"], name, found, truth[name])
    assert all(seconds >= 0 for seconds in volume["stageSeconds"].values())

# The picture: two rows of two 256-pixel views and a zoomed view of the AC and PC, with 8-pixel margins
# and 22-pixel text bands; in the axial views the AC and PC crosses sit on the middle column, L/2 pixels
# before and after the middle row. The zoomed view has 8 pixels per mm and reaches 8 mm beyond the AC and
# PC and 15 mm across the AC-PC line, an odd number of pixels each way; its AC and PC crosses, open in the
# middle, sit on its middle row, 4 L pixels either side of its middle column.
picture = Image.open(picture_path)
assert picture.format == "PNG" and picture.mode == "RGB", picture.mode
n = report["model"]["header"]["nxHR"]
dx = report["model"]["header"]["dxHR"]
zoom_widths = [2 * math.ceil(8 * (volume["acpcDistanceMm"] / 2 + 8)) + 1 for volume in report["volumes"]]
zoom_height = 2 * 8 * 15 + 1
row_height = max(n, zoom_height)
assert picture.size == (8 + 2 * (n + 8) + max(zoom_widths) + 8, 8 + 2 * (22 + row_height + 8)), picture.size
for row, volume in enumerate(report["volumes"]):
    left = 8 + (n + 8)
    top = 8 + row * (22 + row_height + 8) + 22
    half = volume["acpcDistanceMm"] / (2 * dx)
    middle = (n - 1) / 2
    for colour, j in (((255, 64, 64), int(middle - half + 0.5)), ((64, 255, 64), int(middle + half + 0.5))):
        assert picture.getpixel((left + int(middle + 0.5), top + j)) == colour, (row, j)
    zoom_left = 8 + 2 * (n + 8)
    zoom_middle = (zoom_widths[row] - 1) // 2
    for colour, sign in (((255, 64, 64), -1), ((64, 255, 64), 1)):
        # The cross's pixels in the zoomed view: its middle is the landmark, within a pixel of 4 L.
        marked = [(x, y) for x in range(zoom_widths[row]) for y in range(zoom_height)
                  if picture.getpixel((zoom_left + x, top + y)) == colour]
        assert len(marked) == 4 * (8 - 2), (row, colour, len(marked))
        centre_x = sum(x for x, _ in marked) / len(marked)
        centre_y = sum(y for _, y in marked) / len(marked)
        expected_x = zoom_middle + sign * 4 * volume["acpcDistanceMm"]
        assert abs(centre_x - expected_x) <= 0.5 + 1e-6 and centre_y == (zoom_height - 1) // 2, (row, centre_x, centre_y)

markups = json.load(open(markups_path))
assert [[point["label"] for point in markup["controlPoints"]] for markup in markups["markups"]] == [["AC", "PC", "RP"]] * 2
print("run reports checked")
