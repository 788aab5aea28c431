#!/usr/bin/env python3
"""Draws Ombra's icon: a drive seen from the front, 64 x 64 pixels at 32 bits
per pixel, written as a .ico file to the path given."""
import struct
import sys

SIZE = 64
SAMPLES = 4  # per axis, for smooth edges


def rounded_rect(x, y, left, top, right, bottom, radius):
    """True when (x, y) lies inside the rounded rectangle."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r ** 2


# Shapes painted in order, each (test, (blue, green, red)).
SHAPES = [
    (lambda x, y: rounded_rect(x, y, 4, 14, 60, 50, 7), (0x4A, 0x3B, 0x2E)),
    (lambda x, y: rounded_rect(x, y, 8, 18, 56, 34, 4), (0xB8, 0xA4, 0x8E)),
    (lambda x, y: 10 <= x <= 40 and 40 <= y <= 43, (0x8C, 0x7A, 0x66)),
    (lambda x, y: circle(x, y, 50, 41.5, 3.5), (0x50, 0xD0, 0x40)),
]


def pixel(px, py):
    """Coverage-weighted colour of one pixel as (b, g, r, a)."""
    total = [0.0, 0.0, 0.0]
    covered = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            colour = None
            for test, shape_colour in SHAPES:
                if test(x, y):
                    colour = shape_colour
            if colour is not None:
                covered += 1
                for i in range(3):
                    total[i] += colour[i]
    if covered == 0:
        return (0, 0, 0, 0)
    alpha = round(255 * covered / SAMPLES ** 2)
    return tuple(round(c / covered) for c in total) + (alpha,)


def icon_bytes():
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    # A DIB is stored bottom-up; the AND mask is all zero because the alpha
    # channel carries the transparency.
    colour = b"".join(struct.pack("<4B", *p) for row in reversed(rows) for p in row)
    mask = bytes(SIZE * SIZE // 8)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image),
                        6 + 16)
    return directory + entry + image


def main():
    with open(sys.argv[1], "wb") as out:
        out.write(icon_bytes())


if __name__ == "__main__":
    main()
