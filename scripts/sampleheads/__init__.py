"""Sample heads with a known answer: the open Colin27 and ICBM152 heads and rigidly moved copies of them."""
