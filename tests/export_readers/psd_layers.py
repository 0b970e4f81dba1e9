#!/usr/bin/python3
"""Reads every layer of a 16-bit PSD file with psd-tools and writes it out
as raw samples, then reads the same layers with ImageMagick and compares.

  psd_layers.py FILE.psd FOLDER

Writes FOLDER/layer_K.raw for K = 1.. (psd-tools' pixels: little-endian
16-bit red, green, blue, alpha a pixel, rows top to bottom) and prints
key=value lines: the document's size, depth and layer count, the layer
names, and the largest difference between ImageMagick's reading of any
layer and psd-tools' (in 16-bit units).
"""
import os
import subprocess
import sys

import numpy as np
from psd_tools import PSDImage


def magick_layer(path, frame, height, width):
    """ImageMagick's RGBA of frame `frame` (0 the merged image, 1.. the layers)."""
    out = subprocess.run(
        ["convert", "%s[%d]" % (path, frame), "-depth", "16", "-endian", "MSB", "rgba:-"],
        check=True, capture_output=True).stdout
    return np.frombuffer(out, dtype=">u2").astype(np.int64).reshape(height, width, 4)


def main():
    psd_path, folder = sys.argv[1:3]
    psd = PSDImage.open(psd_path)
    height, width = psd.height, psd.width
    layers = list(psd)
    print("width=%d" % width)
    print("height=%d" % height)
    print("depth=%d" % psd.depth)
    print("layer_count=%d" % len(layers))
    print("layer_names=%s" % ",".join(layer.name for layer in layers))
    worst = 0
    for k, layer in enumerate(layers, start=1):
        pixels = layer.numpy()
        if pixels.shape[2] == 3:
            pixels = np.dstack([pixels, np.ones(pixels.shape[:2])])
        samples = np.round(pixels.astype(np.float64) * 65535.0).astype(np.int64)
        samples.astype("<u2").tofile(os.path.join(folder, "layer_%d.raw" % k))
        seen = magick_layer(psd_path, k, height, width)
        difference = np.abs(seen - samples)
        # Where a pixel is transparent its colour is nobody's business.
        difference[samples[:, :, 3] == 0, :3] = 0
        worst = max(worst, int(np.max(difference)))
    print("magick_max_diff=%d" % worst)


if __name__ == "__main__":
    main()
