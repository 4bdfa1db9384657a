"""The cohort path: every T1w scan of a BIDS dataset through the per-volume command, as BIDS derivatives."""
