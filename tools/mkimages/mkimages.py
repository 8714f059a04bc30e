#!/usr/bin/env python3
"""Writes the catalog application's pictures into src/ql/images/: the images
of the image registry, the menu icons and the program's window icon.

Every picture is drawn here from a few simple shapes in a 16-unit design
space, scaled to the picture's size and smoothed by sampling each pixel on a
4 x 4 grid. PNG files are 8-bit RGBA; GIF files take the colours a picture
uses (reduced to a colour cube when there are more than 255) and one
transparent index; the icon file holds 16- and 32-pixel 32-bit entries.
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "default-images"))
from make_default_images import lzw  # noqa: E402  (the project's GIF code writer)

SAMPLES = 4  # sub-samples per pixel and axis


# --- shapes: each is (contains(x, y), bounding box) in design units -------

def rect(x0, y0, x1, y1):
    return (lambda x, y: x0 <= x < x1 and y0 <= y < y1), (x0, y0, x1, y1)


def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside, (x0, y0, x1, y1)


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return (lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1), (cx - rx, cy - ry, cx + rx, cy + ry)


def ring(cx, cy, outer, inner):
    return (lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer), \
        (cx - outer, cy - outer, cx + outer, cy + outer)


def poly(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside, (min(xs), min(ys), max(xs), max(ys))


def line(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9
    h = width / 2

    def inside(x, y):
        t = min(1, max(0, ((x - x0) * dx + (y - y0) * dy) / length2))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= h * h
    return inside, (min(x0, x1) - h, min(y0, y1) - h, max(x0, x1) + h, max(y0, y1) + h)


def minus(a, b):
    return (lambda x, y: a[0](x, y) and not b[0](x, y)), a[1]


def star(cx, cy, outer, inner, points=5, turn=-90):
    pts = []
    for k in range(points * 2):
        r = outer if k % 2 == 0 else inner
        a = math.radians(turn + k * 180 / points)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


def gear(cx, cy, outer, inner, teeth):
    pts = []
    for k in range(teeth * 4):
        r = outer if k % 4 in (1, 2) else inner
        a = 2 * math.pi * k / (teeth * 4)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


# --- canvas ---------------------------------------------------------------

def colour(text, alpha=255):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.scale_x, self.scale_y = width / 16, height / 16
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]  # premultiplied

    def fill(self, shape, paint):
        inside, (bx0, by0, bx1, by1) = shape
        r, g, b, a = paint
        a /= 255
        px0 = max(0, int(math.floor(bx0 * self.scale_x)))
        py0 = max(0, int(math.floor(by0 * self.scale_y)))
        px1 = min(self.width, int(math.ceil(bx1 * self.scale_x)) + 1)
        py1 = min(self.height, int(math.ceil(by1 * self.scale_y)) + 1)
        for py in range(py0, py1):
            row = self.pixels[py]
            for px in range(px0, px1):
                hits = 0
                for sy in range(SAMPLES):
                    y = (py + (sy + 0.5) / SAMPLES) / self.scale_y
                    for sx in range(SAMPLES):
                        if inside((px + (sx + 0.5) / SAMPLES) / self.scale_x, y):
                            hits += 1
                if hits:
                    cover = a * hits / (SAMPLES * SAMPLES)
                    dr, dg, db, da = row[px]
                    k = 1 - cover
                    row[px] = (r * cover + dr * k, g * cover + dg * k, b * cover + db * k, cover + da * k)
        return self

    def rgba(self):
        out = []
        for row in self.pixels:
            line_ = []
            for r, g, b, a in row:
                if a <= 0:
                    line_.append((0, 0, 0, 0))
                else:
                    line_.append((round(r / a), round(g / a), round(b / a), round(a * 255)))
            out.append(line_)
        return out


# --- file writers ---------------------------------------------------------

def png(canvas):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = bytearray()
    for row in canvas.rgba():
        raw.append(0)  # no filter
        for p in row:
            raw += bytes(p)
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + \
        chunk(b"IEND", b"")


def gif(canvas):
    rows = canvas.rgba()
    # GIF transparency is all or nothing: pixels at least half covered are kept.
    solid = [[p[:3] if p[3] >= 128 else None for p in row] for row in rows]
    used = sorted({p for row in solid for p in row if p is not None})
    if len(used) > 255:
        def cube(p):
            return tuple(min(255, round(v / 51) * 51) for v in p)
        solid = [[cube(p) if p is not None else None for p in row] for row in solid]
        used = sorted({p for row in solid for p in row if p is not None})
    palette = used + [(255, 0, 255)]  # the last entry is the transparent one
    bits = max(2, (len(palette) - 1).bit_length())
    palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    transparent = len(used)
    index = {p: i for i, p in enumerate(used)}
    pixels = [index[p] if p is not None else transparent for row in solid for p in row]
    w, h = canvas.width, canvas.height
    out = bytearray(b"GIF89a") + struct.pack("<HH", w, h) + bytes([0xF0 | (bits - 1), 0, 0])
    for p in palette:
        out += bytes(p)
    out += bytes([0x21, 0xF9, 4, 0x01, 0, 0, transparent, 0])
    out += bytes([0x2C]) + struct.pack("<HHHH", 0, 0, w, h) + b"\x00"
    data = lzw(pixels, bits)
    out.append(bits)
    for i in range(0, len(data), 255):
        part = data[i:i + 255]
        out.append(len(part))
        out += part
    out += b"\x00\x3B"
    return bytes(out)


def ico(canvases):
    entries = []
    for c in canvases:
        w, h = c.width, c.height
        colour_rows = bytearray()
        mask_rows = bytearray()
        mask_stride = (w + 31) // 32 * 4
        for row in reversed(c.rgba()):  # rows run bottom-up
            for r, g, b, a in row:
                colour_rows += bytes((b, g, r, a))
            mask = bytearray(mask_stride)
            for x, p in enumerate(row):
                if p[3] == 0:
                    mask[x // 8] |= 0x80 >> (x % 8)
            mask_rows += mask
        # The header's height counts the colour rows and the mask rows.
        header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(colour_rows) + len(mask_rows), 0, 0, 0, 0)
        entries.append((w, h, header + colour_rows + mask_rows))
    out = bytearray(struct.pack("<HHH", 0, 1, len(entries)))
    offset = 6 + 16 * len(entries)
    for w, h, data in entries:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, _, data in entries:
        out += data
    return bytes(out)


# --- pictures (16-unit design space) ------------------------------------------

def app_logo(c):
    # A teal box with a shelf of three coloured spines: the catalog.
    c.fill(rrect(0.5, 0.5, 15.5, 15.5, 3), colour("1f7a8c"))
    c.fill(rrect(1.5, 1.5, 14.5, 8, 2.2), colour("2a9db3"))
    c.fill(rect(3, 4, 5.2, 12), colour("f4d35e"))
    c.fill(rect(6, 3, 8.2, 12), colour("ee6c4d"))
    c.fill(poly([(9.2, 4.6), (11.2, 4.0), (13.2, 11.4), (11.2, 12)]), colour("e0fbfc"))
    c.fill(rect(2.2, 12, 13.8, 13.4), colour("0b3c49"))


def arrow_down(c, body):
    c.fill(rect(5.5, 1, 10.5, 8), body)
    c.fill(poly([(1.5, 7.5), (14.5, 7.5), (8, 14.5)]), body)


def download13(c):
    arrow_down(c, colour("2e9e44"))


def buy13(c):
    c.fill(ellipse(8, 8, 7.5), colour("b8860b"))
    c.fill(ellipse(8, 8, 6), colour("f2c230"))
    c.fill(rect(7, 3.5, 9, 12.5), colour("8a6408"))
    c.fill(rect(5, 5.5, 11, 7), colour("8a6408"))
    c.fill(rect(5, 9, 11, 10.5), colour("8a6408"))


def house(c, roof, wall, door):
    c.fill(poly([(8, 0.8), (15.5, 8), (0.5, 8)]), roof)
    c.fill(rect(2.5, 7.5, 13.5, 15), wall)
    c.fill(rect(6.5, 9.5, 9.5, 15), door)


def home13(c):
    house(c, colour("c0392b"), colour("f5e6c8"), colour("6d4c41"))


def folder(c):
    c.fill(rrect(0.5, 2, 7, 6, 1), colour("c79a1e"))
    c.fill(rrect(0.5, 3.5, 15.5, 14.5, 1), colour("e0b030"))
    c.fill(rrect(0.5, 6, 15.5, 14.5, 1), colour("f6cd55"))


def download150(c):
    c.fill(ellipse(8, 8, 7.8), colour("1d5f9e"))
    c.fill(ellipse(8, 7.6, 7.1), colour("3a86c8"))
    c.fill(rect(6.4, 2.4, 9.6, 8), colour("ffffff"))
    c.fill(poly([(3.6, 7.6), (12.4, 7.6), (8, 12)]), colour("ffffff"))
    c.fill(rect(4, 12.6, 12, 13.6), colour("ffffff"))


def film(c):
    c.fill(rrect(0.5, 2, 15.5, 14, 1), colour("2b2b2b"))
    for x in (1.5, 4.5, 7.5, 10.5, 13):
        c.fill(rect(x, 2.8, x + 1.5, 4.2), colour("e8e8e8"))
        c.fill(rect(x, 11.8, x + 1.5, 13.2), colour("e8e8e8"))
    c.fill(rect(2, 5, 14, 11), colour("4f8fd6"))
    c.fill(poly([(6.5, 6), (6.5, 10), (10.5, 8)]), colour("ffffff"))


def note(c):
    ink = colour("6a3fa0")
    c.fill(ellipse(4, 12.5, 2.6, 2), ink)
    c.fill(ellipse(12, 11, 2.6, 2), ink)
    c.fill(rect(5.4, 3, 6.8, 12.5), ink)
    c.fill(rect(13.4, 1.5, 14.8, 11), ink)
    c.fill(poly([(5.4, 3), (14.8, 1.5), (14.8, 4.2), (5.4, 5.7)]), ink)


def palette(c):
    c.fill(minus(ellipse(8, 8, 7.5, 6.5), ellipse(11.5, 11, 1.6)), colour("d9b27c"))
    for x, y, k in ((4.5, 6, "e53935"), (7.5, 4.2, "fdd835"), (11, 5.2, "43a047"), (4.8, 9.8, "1e88e5")):
        c.fill(ellipse(x, y, 1.4), colour(k))


def certificate(c):
    c.fill(rect(1.5, 1, 14.5, 12), colour("fafafa"))
    c.fill(minus(rect(1.5, 1, 14.5, 12), rect(2.5, 2, 13.5, 11)), colour("8d8d8d"))
    for y in (3.5, 5.5):
        c.fill(rect(4, y, 12, y + 0.8), colour("9e9e9e"))
    c.fill(poly([(9, 10), (8, 15.5), (10, 14.5), (11, 15.5), (11.5, 10)]), colour("c62828"))
    c.fill(ellipse(10.3, 9.5, 2.6), colour("e53935"))
    c.fill(ellipse(10.3, 9.5, 1.3), colour("ffcdd2"))


def monitor(c, screen):
    c.fill(rrect(0.5, 1.5, 15.5, 12, 1), colour("455a64"))
    c.fill(rect(1.8, 2.8, 14.2, 10.7), screen)
    c.fill(poly([(6, 12), (10, 12), (11, 14.5), (5, 14.5)]), colour("607d8b"))


def screensaver(c):
    monitor(c, colour("1a237e"))
    c.fill(minus(ellipse(6.5, 6.7, 2.8), ellipse(7.8, 5.8, 2.5)), colour("fff59d"))
    for x, y in ((10.5, 4.5), (12.5, 8), (9.5, 9)):
        c.fill(ellipse(x, y, 0.6), colour("ffffff"))


def floppy(c):
    c.fill(poly([(1, 1), (13, 1), (15, 3), (15, 15), (1, 15)]), colour("1565c0"))
    c.fill(rect(4, 1, 11.5, 5.5), colour("cfd8dc"))
    c.fill(rect(8.8, 1.8, 10.5, 4.8), colour("37474f"))
    c.fill(rect(3, 8.5, 13, 15), colour("fafafa"))
    for y in (10, 12):
        c.fill(rect(4.3, y, 11.7, y + 0.7), colour("90a4ae"))


def globe(c):
    c.fill(ellipse(8, 8, 7.5), colour("1e88e5"))
    c.fill(poly([(3, 4), (7, 3), (8, 6), (6, 8), (6.5, 11), (4.5, 12), (2.5, 8)]), colour("66bb6a"))
    c.fill(poly([(10, 5), (13.5, 6), (14, 9), (11.5, 12), (10, 9)]), colour("66bb6a"))
    c.fill(ring(8, 8, 7.5, 6.8), colour("0d47a1"))
    c.fill(minus(ellipse(8, 8, 3.2, 7.5), ellipse(8, 8, 2.6, 7)), colour("bbdefb"))
    c.fill(rect(0.5, 7.6, 15.5, 8.3), colour("bbdefb"))


def cog(c):
    c.fill(minus(gear(8, 8, 7.6, 5.6, 8), ellipse(8, 8, 2.4)), colour("607d8b"))
    c.fill(ring(8, 8, 4.6, 3.4), colour("90a4ae"))


def gamepad(c):
    c.fill(rrect(0.5, 4, 15.5, 12.5, 3.5), colour("424242"))
    c.fill(rect(2.8, 7.6, 6.8, 9), colour("e0e0e0"))
    c.fill(rect(4.1, 6.3, 5.5, 10.3), colour("e0e0e0"))
    c.fill(ellipse(10.5, 9.3, 1.1), colour("e53935"))
    c.fill(ellipse(12.6, 7.2, 1.1), colour("43a047"))


def workgroup(c):
    for x0, y0 in ((0.5, 1), (7.5, 5.5)):
        c.fill(rrect(x0, y0, x0 + 8, y0 + 6, 0.8), colour("546e7a"))
        c.fill(rect(x0 + 1, y0 + 1, x0 + 7, y0 + 5), colour("81d4fa"))
        c.fill(rect(x0 + 2.5, y0 + 6, x0 + 5.5, y0 + 7.5), colour("78909c"))
    c.fill(line(3, 9, 3, 14, 1), colour("fb8c00"))
    c.fill(line(3, 14, 11.5, 14, 1), colour("fb8c00"))


def office(c):
    c.fill(poly([(2, 0.5), (10.5, 0.5), (14, 4), (14, 15.5), (2, 15.5)]), colour("fafafa"))
    c.fill(poly([(10.5, 0.5), (14, 4), (10.5, 4)]), colour("b0bec5"))
    c.fill(rect(2, 0.5, 10.5, 3.5), colour("2e7d32"))
    for y in (6, 8, 10, 12):
        c.fill(rect(4, y, 12, y + 0.9), colour("78909c"))
    c.fill(minus(poly([(2, 0.5), (10.5, 0.5), (14, 4), (14, 15.5), (2, 15.5)]),
                 poly([(2.8, 1.3), (10.2, 1.3), (13.2, 4.3), (13.2, 14.7), (2.8, 14.7)])), colour("90a4ae"))


def card(c):
    c.fill(poly([(3, 0.5), (11, 0.5), (13.5, 3), (13.5, 15.5), (3, 15.5)]), colour("37474f"))
    c.fill(rect(4.5, 7, 12, 13.5), colour("eceff1"))
    c.fill(rect(5.5, 8.2, 11, 9.2), colour("ef6c00"))
    for x in (4.2, 6.2, 8.2, 10.2):
        c.fill(rect(x, 1.5, x + 1.2, 4.5), colour("ffca28"))


def glasses(c):
    c.fill(ellipse(8, 8, 7.5), colour("fdd835"))
    c.fill(ring(8, 8, 7.5, 6.9), colour("c49000"))
    for x in (5, 11):
        c.fill(ellipse(x, 6.8, 2.3, 1.9), colour("263238"))
        c.fill(ellipse(x - 0.6, 6.2, 0.7, 0.5), colour("90a4ae"))
    c.fill(rect(7, 6.2, 9, 7), colour("263238"))
    c.fill(minus(ellipse(8, 10, 3.6, 2.6), ellipse(8, 9.2, 3.6, 2.6)), colour("6d4c00"))


def start(c):
    c.fill(ellipse(8, 8, 7.5), colour("e64a19"))
    c.fill(star(8, 8.4, 6, 2.5), colour("fff3e0"))


def executable(c):
    c.fill(rrect(0.5, 1.5, 15.5, 14.5, 1), colour("546e7a"))
    c.fill(rect(1.5, 4.5, 14.5, 13.5), colour("eceff1"))
    for x, k in ((11, "ef5350"), (13, "ffee58")):
        c.fill(ellipse(x, 3, 0.8), colour(k))
    c.fill(minus(gear(8, 9, 3.8, 2.8, 6), ellipse(8, 9, 1.2)), colour("1e88e5"))


def exit_(c):
    c.fill(rect(1.5, 1, 9.5, 15), colour("8d6e63"))
    c.fill(rect(2.8, 2.3, 8.2, 13.7), colour("3e2723"))
    c.fill(rect(7, 5.5, 13, 10.5), colour("e53935"))
    c.fill(poly([(12, 3.5), (15.5, 8), (12, 12.5)]), colour("e53935"))


def home16(c):
    house(c, colour("1565c0"), colour("e3f2fd"), colour("1565c0"))


def about(c):
    c.fill(ellipse(8, 8, 7.5), colour("1976d2"))
    c.fill(ellipse(8, 4.3, 1.3), colour("ffffff"))
    c.fill(rect(6.9, 6.6, 9.1, 12.5), colour("ffffff"))
    c.fill(rect(6, 11.6, 10, 12.8), colour("ffffff"))


def lumisto(c):
    # A lamp: a bulb with rays.
    for k in range(8):
        a = math.radians(k * 45)
        c.fill(line(8 + 5.2 * math.cos(a), 7 + 5.2 * math.sin(a), 8 + 7 * math.cos(a), 7 + 7 * math.sin(a), 1.1),
               colour("ffb300"))
    c.fill(ellipse(8, 7, 4.2), colour("ffe082"))
    c.fill(rect(6.2, 10.5, 9.8, 14.5), colour("78909c"))


def tessivo(c):
    # A woven square: strands over and under.
    c.fill(rrect(0.5, 0.5, 15.5, 15.5, 2), colour("ede7f6"))
    for i, y in enumerate((2, 6.5, 11)):
        c.fill(rect(1.5, y, 14.5, y + 3), colour("7e57c2"))
    for i, x in enumerate((2, 6.5, 11)):
        for j, y in enumerate((2, 6.5, 11)):
            if (i + j) % 2 == 0:
                c.fill(rect(x, y - 0.5, x + 3, y + 3.5), colour("26a69a"))
        c.fill(rect(x, 1.5, x + 3, 2), colour("26a69a"))


def draw(picture, width, height=None):
    c = Canvas(width, height or width)
    picture(c)
    return c


# The registered images in registration order, then the menu icons.
PICTURES = [
    ("soft32.ico", lambda: ico([draw(app_logo, 16), draw(app_logo, 32)])),
    ("soft16.png", lambda: png(draw(app_logo, 16))),
    ("soft32.png", lambda: png(draw(app_logo, 32))),
    ("download13.gif", lambda: gif(draw(download13, 13))),
    ("buy13.gif", lambda: gif(draw(buy13, 13))),
    ("home13.png", lambda: png(draw(home13, 13))),
    ("folder16.gif", lambda: gif(draw(folder, 16))),
    ("download150.gif", lambda: gif(draw(download150, 150))),
    ("video-x-generic.png", lambda: png(draw(film, 16))),
    ("audio-x-generic.png", lambda: png(draw(note, 16))),
    ("applications-graphics.png", lambda: png(draw(palette, 16))),
    ("application-certificate.png", lambda: png(draw(certificate, 16))),
    ("screensaver16.png", lambda: png(draw(screensaver, 16))),
    ("document-save.png", lambda: png(draw(floppy, 16))),
    ("internet-web-browser.png", lambda: png(draw(globe, 16))),
    ("applications-system.png", lambda: png(draw(cog, 16))),
    ("applications-games.png", lambda: png(draw(gamepad, 16))),
    ("network-workgroup.png", lambda: png(draw(workgroup, 16))),
    ("applications-office.png", lambda: png(draw(office, 16))),
    ("media-flash.png", lambda: png(draw(card, 16))),
    ("face-glasses.png", lambda: png(draw(glasses, 16))),
    ("start-here.png", lambda: png(draw(start, 16))),
    ("application-x-executable.png", lambda: png(draw(executable, 16))),
    ("exit16.png", lambda: png(draw(exit_, 16))),
    ("home16.png", lambda: png(draw(home16, 16))),
    ("about16.png", lambda: png(draw(about, 16))),
    ("lumisto16.png", lambda: png(draw(lumisto, 16))),
    ("tessivo16.png", lambda: png(draw(tessivo, 16))),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out_dir = os.path.join(root, "src", "ql", "images")
    os.makedirs(out_dir, exist_ok=True)
    only = set(sys.argv[1:])
    for name, make in PICTURES:
        if only and name not in only:
            continue
        data = make()
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print("%-30s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
