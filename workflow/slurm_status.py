#!/usr/bin/python3
"""Snakemake's --cluster-status for Slurm without accounting: prints running, success or failed for a job id.

Reads the job's state with "scontrol show job", which knows a finished job for MinJobAge seconds (300 by
default, far longer than Snakemake waits between checks), so no slurmdbd is needed.
"""
import subprocess
import sys

RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED", "RESIZING", "SIGNALING",
           "STAGE_OUT", "STOPPED", "REQUEUE_HOLD", "REQUEUE_FED", "RESV_DEL_HOLD"}


def job_state(job_id):
    completed = subprocess.run(["scontrol", "show", "job", "-o", job_id], capture_output=True, text=True)
    if completed.returncode != 0:
        return None
    for word in completed.stdout.split():
        if word.startswith("JobState="):
            return word.split("=", 1)[1]
    return None


def status_word(state):
    if state in RUNNING:
        return "running"
    if state == "COMPLETED":
        return "success"
    return "failed"  # FAILED, CANCELLED, TIMEOUT, NODE_FAIL, OUT_OF_MEMORY, ... or a job Slurm no longer knows


if __name__ == "__main__":
    # Snakemake passes the id that sbatch --parsable printed: "ID" or "ID;CLUSTER".
    print(status_word(job_state(sys.argv[1].split(";")[0])))
