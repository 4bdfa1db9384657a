"""Independent ANALYZE 7.5 reader and writer for the imageio interoperability tests, through nibabel.

  nibabel_analyze.py describe IMAGE.hdr REPORT
      writes to REPORT, one item a line: "analyze" when nibabel opens the pair as an ANALYZE image
      (not as NIfTI), the shape, the voxel sizes, the data type name and the voxel values as nibabel
      delivers them, with i varying fastest.
  nibabel_analyze.py write STEM DTYPE ENDIAN NX NY NZ DX DY DZ VALUE...
      writes STEM.hdr and STEM.img with nibabel (ENDIAN '<' or '>'; DTYPE uint8, int16 or float32).
"""
import sys

import nibabel
import numpy


def describe(header_name, report_name):
    image = nibabel.load(header_name)
    values = numpy.asarray(image.dataobj)
    with open(report_name, "w") as report:
        is_analyze = isinstance(image, nibabel.AnalyzeImage) and not isinstance(image, nibabel.Nifti1Pair)
        report.write(("analyze" if is_analyze else type(image).__name__) + "\n")
        report.write(" ".join(str(size) for size in image.shape) + "\n")
        report.write(" ".join("%.9g" % size for size in image.header.get_zooms()) + "\n")
        report.write(image.get_data_dtype().name + "\n")
        report.write(" ".join(repr(value.item()) for value in values.flatten(order="F")) + "\n")


def write(stem, dtype, endian, nx, ny, nz, dx, dy, dz, values):
    data = numpy.array(values, dtype=dtype).reshape((int(nx), int(ny), int(nz)), order="F")
    header = nibabel.AnalyzeHeader(endianness=endian)
    header.set_data_dtype(dtype)
    header.set_data_shape(data.shape)
    header.set_zooms((float(dx), float(dy), float(dz)))
    image = nibabel.AnalyzeImage(data, None, header)
    image.to_filename(stem + ".hdr")


if __name__ == "__main__":
    if sys.argv[1] == "describe":
        describe(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "write":
        write(*sys.argv[2:11], values=[float(value) for value in sys.argv[11:]])
    else:
        sys.exit("unknown command " + sys.argv[1])
