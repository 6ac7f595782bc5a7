#!/usr/bin/env python3
"""Draws the terminal's icon and caption-button images into this folder.

The images are committed; run this again only to change them:
    python3 platform/localpack/art/make_art.py
Nothing but the standard library is used (PNG written with zlib).
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png_bytes(w, h, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def canvas(w, h):
    return [[(0, 0, 0, 0) for _ in range(w)] for _ in range(h)]


def blend(px, colour, cover):
    """Paints colour with coverage 0..1 over px (straight alpha)."""
    if cover <= 0:
        return px
    r, g, b, a = px
    cr, cg, cb = colour
    sa = cover
    da = a / 255.0
    oa = sa + da * (1 - sa)
    if oa <= 0:
        return (0, 0, 0, 0)
    mix = lambda s, d: int(round((s * sa + d * da * (1 - sa)) / oa))
    return (mix(cr, r), mix(cg, g), mix(cb, b), int(round(oa * 255)))


def coverage(w, h, inside, samples=4):
    """Antialiased coverage of a shape given as inside(x, y) on pixel centres."""
    out = [[0.0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            n = 0
            for sy in range(samples):
                for sx in range(samples):
                    if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                        n += 1
            out[y][x] = n / (samples * samples)
    return out


def paint(img, colour, inside):
    h, w = len(img), len(img[0])
    cov = coverage(w, h, inside)
    for y in range(h):
        for x in range(w):
            img[y][x] = blend(img[y][x], colour, cov[y][x])


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def polyline(points, width):
    segs = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: any(s(x, y) for s in segs)


def app_icon(size):
    """A teal tile with a rising price line and a candle: the terminal's mark."""
    img = canvas(size, size)
    s = size / 32.0
    paint(img, (18, 112, 128), rounded_rect(1 * s, 1 * s, 31 * s, 31 * s, 6 * s))
    paint(img, (28, 150, 166), rounded_rect(3 * s, 3 * s, 29 * s, 16 * s, 4 * s))
    # candles
    paint(img, (236, 84, 72), lambda x, y: 8 * s <= x <= 12 * s and 14 * s <= y <= 24 * s)
    paint(img, (236, 84, 72), lambda x, y: 9.6 * s <= x <= 10.4 * s and 11 * s <= y <= 27 * s)
    paint(img, (92, 210, 120), lambda x, y: 19 * s <= x <= 23 * s and 9 * s <= y <= 17 * s)
    paint(img, (92, 210, 120), lambda x, y: 20.6 * s <= x <= 21.4 * s and 6 * s <= y <= 21 * s)
    # the rising line
    paint(img, (255, 255, 255), polyline([(4 * s, 26 * s), (12 * s, 19 * s), (18 * s, 22 * s), (28 * s, 8 * s)], 2.2 * s))
    return img


def caption_button(kind, state):
    """14 x 16 caption-button images; state 0 normal, 1 hover, 2 pressed."""
    w, h = 14, 16
    img = canvas(w, h)
    if state == 1:
        paint(img, (255, 255, 255), rounded_rect(0, 1, 14, 15, 3))
        img = [[(r, g, b, a * 60 // 255) for (r, g, b, a) in row] for row in img]
    elif state == 2:
        paint(img, (0, 0, 0), rounded_rect(0, 1, 14, 15, 3))
        img = [[(r, g, b, a * 70 // 255) for (r, g, b, a) in row] for row in img]
    fg = (240, 244, 248) if state != 2 else (210, 220, 230)
    dy = 0.5 if state == 2 else 0.0
    if kind == 0:
        # three bars: the settings of the terminal
        for yy in (4.5, 8.0, 11.5):
            paint(img, fg, segment(3, yy + dy, 11, yy + dy, 1.6))
    else:
        # a small window with a title band: the layout of the panes
        paint(img, fg, lambda x, y: 2.5 <= x <= 11.5 and 3.5 + dy <= y <= 12.5 + dy and
              not (3.8 <= x <= 10.2 and 6.2 + dy <= y <= 11.2 + dy))
        paint(img, fg, segment(7, 6.2 + dy, 7, 11.2 + dy, 1.1))
    return img


def ico_bytes(images):
    """An .ico file holding PNG images (each (size, png bytes))."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return head + entries + blobs


def main():
    icon = [(n, png_bytes(n, n, app_icon(n))) for n in (16, 32, 48)]
    with open(os.path.join(HERE, "zelvane.ico"), "wb") as f:
        f.write(ico_bytes(icon))
    names = ("normal", "hover", "pressed")
    for kind in (0, 1):
        for state in range(3):
            data = png_bytes(14, 16, caption_button(kind, state))
            with open(os.path.join(HERE, "caption%d_%s.png" % (kind + 1, names[state])), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
