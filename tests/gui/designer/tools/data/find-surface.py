#!/usr/bin/env python3
# Prints "x y" of a point in the design surface's grey area (#E1E1E1) of a screenshot: the
# first point, scanning down, whose 40 x 40 pixel square around it is all that grey.
import subprocess
import sys

GREY = bytes((0xE1, 0xE1, 0xE1))

ppm = subprocess.run(["convert", sys.argv[1], "-depth", "8", "ppm:-"], check=True,
                     capture_output=True).stdout
parts = ppm.split(maxsplit=4)
width, height, data = int(parts[1]), int(parts[2]), parts[4]


def grey(x, y):
    i = (y * width + x) * 3
    return data[i:i + 3] == GREY


def square(x, y):
    return all(grey(x + dx, y + dy) for dx in range(-20, 21, 5) for dy in range(-20, 21, 5))


for y in range(30, height - 30, 10):
    for x in range(30, width - 30, 10):
        if grey(x, y) and square(x, y):
            print(x, y)
            sys.exit(0)
sys.exit(1)
