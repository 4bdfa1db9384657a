"""The viewer's frame (AC-PC RAS mm) to the scan's world RAS mm, worked out from an ITK transform file by ITK's own
definition rather than by the server's code, so the review tests check the server against it."""
import numpy


def viewer_to_scan(itk_text):
    """(matrix, shift) of viewer RAS -> scan RAS, from the text of an ITK affine transform file: ITK maps
    y = A(x - c) + t + c in LPS, and RAS is LPS with the first two axes turned over."""
    fields = dict(line.strip().split(": ", 1) for line in itk_text.splitlines() if ": " in line)
    parameters = numpy.array(fields["Parameters"].split(), float)
    centre = numpy.array(fields["FixedParameters"].split(), float)
    matrix, translation = parameters[:9].reshape(3, 3), parameters[9:]
    flip = numpy.diag([-1.0, -1.0, 1.0])
    return flip @ matrix @ flip, flip @ (translation + centre - matrix @ centre)
