"""The review server: the report of an output folder with a landmark viewer, saving fixes and applying them."""
