"""Landmarks for the training heads: mid-sagittal plane by mirror symmetry, AC and PC by matching the annotated
neighbourhoods of the two template heads, and a QC sheet per head for the person who reviews them."""
