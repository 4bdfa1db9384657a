"""A folder of per-volume results (tessaloid-acpc VOLUME -o FOLDER/NAME -all) as the review server sees it: one
scan per NAME_landmarks.json, its table row made as the group table's from the landmark report, its fix saved as
FIX_DIR/NAME_markups.mrk.json for tessaloid-acpc -fix. Such a folder does not say how its volumes were run, so the
server saves fixes for it and does not apply them."""
import json
import os

from report.group_table import scan_of_row
from tessaloid_cohort import group_table, schema

from review import served_paths
from review.request_faults import Conflict

# What the viewer reads of a volume: name -> the per-volume command's suffix.
VIEWED = {"image": schema.ACPC_HEADER_IMAGE_SUFFIX, "itk": schema.ITK_TRANSFORM_SUFFIX,
          "markups": schema.MARKUPS_SUFFIX, "result": schema.RESULT_SUFFIX, "figure": schema.QC_SUFFIX}
STAGES = {"seconds_reading": "reading", "seconds_plane_search": "planeSearch", "seconds_detection": "detection",
          "seconds_writing": "writing"}


def result_names(folder):
    return sorted(name[:-len(schema.LANDMARKS_SUFFIX)] for name in os.listdir(folder)
                  if name.endswith(schema.LANDMARKS_SUFFIX))


class VolumeResults:
    can_apply = False

    def __init__(self, output_dir, fix_dir):
        self.output_dir = output_dir
        self.fix_dir = fix_dir
        self.names = result_names(output_dir)
        if not self.names:
            raise ValueError(f"{output_dir} holds neither {schema.GROUP_TABLE_NAME} nor per-volume results "
                             f"(*{schema.LANDMARKS_SUFFIX})")

    def table(self):
        """The report's scans, one per result, named by the result's NAME (its subject and file)."""
        return [scan_of_row(self.output_dir, line, self._row(name)) for line, name in enumerate(self.names, start=2)]

    def _row(self, name):
        row = dict.fromkeys(schema.GROUP_TABLE_COLUMNS, schema.MISSING)
        row.update(subject=name, file=name, status="ok", corrected="no", flags="", message="")
        missing = self._missing(name)
        if missing:
            row.update(status="failed", message=f"{name} has no {', '.join(missing)}: run tessaloid-acpc with -all")
            return row
        try:
            with open(os.path.join(self.output_dir, name + schema.LANDMARKS_SUFFIX), encoding="utf-8") as stream:
                volume = json.load(stream)["volumes"][0]
            values = group_table.measurements_of_volume(volume)
            values.update({column: f"{volume['stageSeconds'][stage]:.3f}" for column, stage in STAGES.items()})
        except (OSError, ValueError, KeyError, IndexError, TypeError) as error:
            row.update(status="failed", message=f"{name + schema.LANDMARKS_SUFFIX} cannot be read: {error!r}")
            return row
        row.update(values, figure=name + VIEWED["figure"], landmarks=name + schema.LANDMARKS_SUFFIX)
        return row

    def _missing(self, name):
        return [name + suffix for suffix in VIEWED.values() if not os.path.isfile(os.path.join(self.output_dir, name + suffix))]

    def paths(self, index):
        return {what: self.names[index] + suffix for what, suffix in VIEWED.items()}

    def why_nothing_to_view(self, index):
        missing = self._missing(self.names[index])
        return f"{self.names[index]} has no {', '.join(missing)}: run tessaloid-acpc with -all" if missing else None

    def fix_path(self, index):
        return served_paths.inside(self.fix_dir, [self.names[index] + VIEWED["markups"]])

    def existing_fix(self, index):
        path = os.path.join(self.fix_dir, self.names[index] + VIEWED["markups"])
        return path if os.path.isfile(path) else None

    def apply(self, index):
        raise Conflict(f"per-volume results are applied by running tessaloid-acpc again: VOLUME -o "
                       f"{os.path.join(self.output_dir, self.names[index])} -all -fix {self.existing_fix(index) or 'FIX'}")
