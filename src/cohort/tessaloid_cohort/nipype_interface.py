"""nipype interface of the per-volume command, for pipelines built with nipype.

    from tessaloid_cohort.nipype_interface import AcpcEstimation
    estimate = AcpcEstimation(in_file="sub-01_T1w.nii.gz", model="models/T1acpc.mdl")
    result = estimate.run()   # result.outputs.result_file, .resampled_image, .itk_transform, ...

tessaloid-acpc must be on the PATH (or give command="/path/to/tessaloid-acpc"). The outputs are written in
the node's working folder under out_prefix.
"""
import os

from nipype.interfaces.base import CommandLine, CommandLineInputSpec, File, TraitedSpec, traits

from . import schema

# Output name -> the per-volume command's suffix, each written when all_outputs is set (the result always; the
# header-only image when header_only_image_wanted is set too).
OUTPUT_SUFFIXES = {
    "result_file": schema.RESULT_SUFFIX,
    "landmarks_file": schema.LANDMARKS_SUFFIX,
    "markups_file": schema.MARKUPS_SUFFIX,
    "qc_picture": schema.QC_SUFFIX,
    "header_only_image": schema.ACPC_HEADER_IMAGE_SUFFIX,
    "resampled_image": schema.ACPC_RESAMPLED_IMAGE_SUFFIX,
    "itk_transform": schema.ITK_TRANSFORM_SUFFIX,
    "flirt_matrix": schema.FLIRT_MATRIX_SUFFIX,
}


class AcpcEstimationInputSpec(CommandLineInputSpec):
    in_file = File(exists=True, mandatory=True, argstr="%s", position=0, desc="T1-weighted volume (NIfTI or ANALYZE)")
    out_prefix = traits.Str("volume", usedefault=True, argstr="-o %s", desc="prefix of the output files")
    model = File(exists=True, mandatory=True, argstr="-m %s", desc="landmark model")
    orientation = traits.Str(argstr="-orient %s", desc="orientation code (needed for ANALYZE volumes only)")
    all_outputs = traits.Bool(True, usedefault=True,
                              argstr=" ".join(schema.output_options(header_only_image=False)),
                              desc="write the reports, the resampled image and the transforms beside the result")
    header_only_image_wanted = traits.Bool(False, usedefault=True, argstr="-acpcimage",
                                           desc="also write the header-only image (the volume's voxels with an "
                                                "AC-PC header)")
    acpc_grid = traits.Str(argstr="-acpcgrid %s",
                           desc=f"grid of the resampled image, NxMM (default {schema.DEFAULT_GRID})")
    acpc_origin = traits.Enum(*schema.ORIGINS, argstr="-acpcorigin %s", desc="origin of the aligned images")
    compression_level = traits.Range(1, 12, argstr="-gzlevel %d",
                                     desc="gzip level of the .nii.gz images, 1 (fastest, default) to 12 (smallest)")
    fix_file = File(exists=True, argstr="-fix %s", desc="corrected AC and PC (Slicer .mrk.json or .fcsv)")


class AcpcEstimationOutputSpec(TraitedSpec):
    result_file = File(exists=True, desc="the volume's AC-PC result, for tessaloid-compose")
    landmarks_file = File(desc="landmark report (JSON)")
    markups_file = File(desc="AC, PC and RP as 3D Slicer markups")
    qc_picture = File(desc="QC picture (PNG)")
    header_only_image = File(desc="the volume's voxels with an AC-PC header")
    resampled_image = File(desc="the volume resampled into AC-PC space")
    itk_transform = File(desc="volume -> AC-PC as an ITK transform")
    flirt_matrix = File(desc="volume -> resampled image as an FSL FLIRT matrix")


class AcpcEstimation(CommandLine):
    """One volume's AC-PC transformation by tessaloid-acpc."""

    _cmd = "tessaloid-acpc"
    input_spec = AcpcEstimationInputSpec
    output_spec = AcpcEstimationOutputSpec

    def _list_outputs(self):
        prefix = os.path.abspath(self.inputs.out_prefix)
        outputs = self.output_spec().get()
        for name, suffix in OUTPUT_SUFFIXES.items():
            if name == "header_only_image":
                wanted = self.inputs.header_only_image_wanted
            else:
                wanted = name == "result_file" or self.inputs.all_outputs
            if wanted:
                outputs[name] = prefix + suffix
        return outputs
