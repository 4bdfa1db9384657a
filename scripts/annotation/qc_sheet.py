"""The QC sheet of one head: the mid-sagittal plane whole and zoomed on the third ventricle, the axial plane
through the AC-PC line and coronal planes through the AC and the PC, with the start (x) and refined (+)
landmarks drawn."""
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as pyplot  # noqa: E402  (the backend is chosen first)
import numpy  # noqa: E402

from .plane_frame import to_frame, to_world  # noqa: E402

COLOURS = {"AC": "#ff3030", "PC": "#30a0ff"}


def _section(volume, frame_to_world, across_axis, across_value, first_range, second_range, step):
    """Image of the frame plane where axis `across_axis` = across_value; rows run along the second axis (upward)."""
    axes = [axis for axis in range(3) if axis != across_axis]
    first = numpy.arange(first_range[0], first_range[1] + step / 2, step)
    second = numpy.arange(second_range[1], second_range[0] - step / 2, -step)
    grid = numpy.zeros((len(second), len(first), 3))
    grid[..., across_axis] = across_value
    grid[..., axes[0]] = first[None, :]
    grid[..., axes[1]] = second[:, None]
    return volume.sample(to_world(frame_to_world, grid)), (first_range[0], first_range[1], second_range[0],
                                                            second_range[1])


def _draw(axis, image, extent, title, marks):
    low, high = numpy.percentile(image, [1.0, 99.5])
    axis.imshow(image, cmap="gray", vmin=low, vmax=max(high, low + 1e-6), extent=extent, interpolation="bilinear")
    for name, (first, second, started) in marks.items():
        axis.plot(first, second, "+", color=COLOURS[name], markersize=14, markeredgewidth=1.2)
        if started is not None:
            axis.plot(started[0], started[1], "x", color=COLOURS[name], markersize=7, markeredgewidth=0.8, alpha=0.8)
    axis.set_xlim(extent[0], extent[1])
    axis.set_ylim(extent[2], extent[3])
    axis.set_title(title, fontsize=8)
    axis.tick_params(labelsize=6)


def write_qc_sheet(path, head_name, volume, refined, start, caption):
    frame = refined.frame_to_world
    found = {name: to_frame(frame, point) for name, point in refined.landmarks.items()}
    began = {name: to_frame(frame, point) for name, point in start.items()}
    figure, axes = pyplot.subplots(1, 5, figsize=(17, 3.9), gridspec_kw={"width_ratios": [1.4, 1.5, 1.0, 0.8, 0.8]})

    image, extent = _section(volume, frame, 0, 0.0, (-85, 85), (-60, 80), 1.0)
    _draw(axes[0], image, extent, "mid-sagittal plane (anterior right)",
          {name: (p[1], p[2], None) for name, p in found.items()})
    image, extent = _section(volume, frame, 0, 0.0, (-30, 30), (-20, 20), 0.25)
    _draw(axes[1], image, extent, "mid-sagittal, zoomed: + refined, x start (start laid on the plane)",
          {name: (found[name][1], found[name][2], (began[name][1], began[name][2])) for name in found})
    image, extent = _section(volume, frame, 2, 0.0, (-20, 20), (-30, 30), 0.25)
    _draw(axes[2], image, extent, "axial through AC-PC (right right)",
          {name: (p[0], p[1], (began[name][0], began[name][1])) for name, p in found.items()})
    for axis, name in ((axes[3], "AC"), (axes[4], "PC")):
        image, extent = _section(volume, frame, 1, found[name][1], (-15, 15), (-15, 15), 0.25)
        _draw(axis, image, extent, f"coronal through the {name}", {name: (found[name][0], found[name][2], None)})
    figure.suptitle(f"{head_name}   {caption}", fontsize=9)
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    pyplot.close(figure)


def write_contact_sheet(path, entries, columns=6):
    """Mosaic of the zoomed mid-sagittal panel of every head, titled with the reviewer's verdict:
    entries are (name, verdict, volume, refined)."""
    rows = (len(entries) + columns - 1) // columns
    figure, axes = pyplot.subplots(rows, columns, figsize=(columns * 2.7, rows * 2.1))
    for axis in numpy.ravel(axes):
        axis.axis("off")
    for axis, (name, verdict, volume, refined) in zip(numpy.ravel(axes), entries):
        found = {landmark: to_frame(refined.frame_to_world, point) for landmark, point in refined.landmarks.items()}
        image, extent = _section(volume, refined.frame_to_world, 0, 0.0, (-30, 30), (-20, 20), 0.25)
        _draw(axis, image, extent, f"{name}: {verdict}", {n: (p[1], p[2], None) for n, p in found.items()})
        axis.set_xticks([])
        axis.set_yticks([])
    figure.tight_layout()
    figure.savefig(path, dpi=60)
    pyplot.close(figure)
