#!/usr/bin/python3
"""Writes the seed inputs of the fuzz harnesses into their corpus folders beside this script.

Each seed is a small valid input, named valid_* (the replay checks that the reader accepts it), or one
a reader must refuse in a known way, from which libFuzzer mutates; crashing inputs found later are added
to the same folders by hand as regression cases.
Run again after changing a seed: python3 tests/fuzz/make_seed_corpus.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(harness, name, data):
    folder = os.path.join(HERE, harness + "_corpus")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def analyze_header(order, nx, ny, nz, type_code, dx=1.0, dy=1.0, dz=1.0):
    """348 bytes: sizeof_hdr, dim, datatype, bitpix and pixdim set, everything else zero."""
    header = bytearray(348)
    struct.pack_into(order + "i", header, 0, 348)
    struct.pack_into(order + "8h", header, 40, 4, nx, ny, nz, 1, 0, 0, 0)
    bits = {2: 8, 4: 16, 8: 32, 16: 32}.get(type_code, 0)
    struct.pack_into(order + "hh", header, 70, type_code, bits)
    struct.pack_into(order + "8f", header, 76, 0.0, dx, dy, dz, 0.0, 0.0, 0.0, 0.0)
    return bytes(header)


def analyze_seeds():
    # The harness splits an input into the first 348 bytes (.hdr) and the rest (.img).
    ramp16 = lambda order, n: struct.pack(order + "%dh" % n, *[(v * 37) % 2000 - 100 for v in range(n)])
    write("analyze_reader_fuzz", "valid_int16_little", analyze_header("<", 4, 3, 2, 4) + ramp16("<", 24))
    write("analyze_reader_fuzz", "valid_int16_big", analyze_header(">", 4, 3, 2, 4, 0.5, 1.0, 2.0) + ramp16(">", 24))
    write("analyze_reader_fuzz", "valid_uint8", analyze_header("<", 3, 3, 3, 2) + bytes(range(27)))
    write("analyze_reader_fuzz", "valid_float32_big",
          analyze_header(">", 2, 2, 2, 16) + struct.pack(">8f", *[v * 0.5 for v in range(8)]))
    write("analyze_reader_fuzz", "int32_refused", analyze_header("<", 2, 2, 1, 8) + bytes(16))
    write("analyze_reader_fuzz", "image_short", analyze_header("<", 4, 4, 4, 4) + bytes(10))
    write("analyze_reader_fuzz", "header_short", analyze_header("<", 4, 4, 4, 4)[:100])


def template_size(radius, height):
    pairs = sum(1 for a in range(-radius, radius + 1) for b in range(-radius, radius + 1)
                if a * a + b * b <= radius * radius)
    return pairs * (2 * ((height - 1) // 2) + 1)


def model(ntrain=1, nrot=2, shapes=((1, 1), (1, 3), (0, 1)), grid=(8, 7, 1.0, 4), tail=(1, 2, 3, 4, 5, 6)):
    sizes = [template_size(r, h) for r, h in shapes]
    nx, nz, dx, nx_lr = grid
    fields = [nx, nz, dx, nx_lr, ntrain]
    for (radius, height), size in zip(shapes, sizes):
        fields += [radius, height, size]
    fields.append(nrot)
    data = struct.pack("<iifii" + "i" * 10, *fields)
    value = 0.0
    for _ in range(ntrain):
        for size in sizes:
            for _ in range(nrot * size):
                data += struct.pack("<f", value)
                value += 0.25
    return data + struct.pack("<6f", *tail)


def model_seeds():
    write("model_reader_fuzz", "valid_small_model", model())
    write("model_reader_fuzz", "valid_two_volumes_one_rotation", model(ntrain=2, nrot=1, shapes=((2, 1), (1, 1), (1, 2))))
    write("model_reader_fuzz", "valid_bytes_after_tail", model() + b"\x7f" * 12)
    write("model_reader_fuzz", "header_only", model()[:60])


def training_list_seeds():
    write("training_list_fuzz", "valid_two_volumes",
          b"# volume\tcode\tAC i\tAC j\tAC k\tPC i\tPC j\tPC k\n"
          b"heads/a.hdr\tPIL\t90.5\t100\t64\t117.25\t102\t64\n"
          b"\n"
          b"/data/b\tras\t1e2\t-3\t0\t4\t5\t6.0\n")
    write("training_list_fuzz", "wrong_field_count", b"a.hdr\tPIL\t1\t2\t3\n")
    write("training_list_fuzz", "not_a_number", b"a.hdr\tLPS\t1\tx\t3\t4\t5\t6\r\n")


def nifti_seeds():
    import nibabel
    import numpy

    def single_file(array, **header_values):
        image = nibabel.Nifti1Image(array, numpy.diag([1.0, 1.5, 2.0, 1.0]))
        for key, value in header_values.items():
            image.header[key] = value
        return image.to_bytes()

    ramp = numpy.arange(24).reshape(4, 3, 2)
    write("nifti_reader_fuzz", "valid_int16", single_file((ramp * 40 - 100).astype(numpy.int16)))
    write("nifti_reader_fuzz", "valid_float32_scaled", single_file(ramp.astype(numpy.float32) / 7, scl_slope=2.0, scl_inter=-1.0))
    write("nifti_reader_fuzz", "valid_uint8_two_volumes", single_file(numpy.arange(48, dtype=numpy.uint8).reshape(4, 3, 2, 2)))
    write("nifti_reader_fuzz", "valid_float64_big_endian", single_file((ramp * 0.5).astype(">f8")))
    write("nifti_reader_fuzz", "complex_refused", single_file(ramp.astype(numpy.complex64)))
    write("nifti_reader_fuzz", "header_only", single_file(ramp.astype(numpy.int16))[:348])


if __name__ == "__main__":
    analyze_seeds()
    nifti_seeds()
    model_seeds()
    training_list_seeds()
