#!/usr/bin/env python3
"""Writes src/kitx/ui/resource/DefaultImages.cpp: the framework's default
dialog and wizard images as GIF files stored in the program.

The pictures are drawn here from simple shapes; run this script again after
changing them. The GIF writer keeps every LZW code at its first width by
sending a clear code before the code table would grow, which keeps the writer
short at the cost of some bytes.
"""
import math
import os

PALETTE = [
    (255, 255, 255),  # 0 white
    (0, 0, 0),        # 1 black
    (32, 96, 192),    # 2 blue
    (240, 200, 32),   # 3 yellow
    (200, 32, 32),    # 4 red
    (40, 150, 70),    # 5 green
    (128, 128, 128),  # 6 gray
    (192, 192, 192),  # 7 light gray
    (224, 232, 248),  # 8 pale blue
    (160, 184, 224),  # 9 mid blue
    (96, 128, 184),   # 10 dark mid blue
    (248, 248, 240),  # 11 paper
    (64, 64, 64),     # 12 dark gray
    (255, 0, 255),    # 13 transparent key
    (250, 230, 160),  # 14 pale yellow
    (20, 40, 90),     # 15 navy
]
TRANSPARENT = 13


def lzw(indices, min_code_size):
    clear = 1 << min_code_size
    eoi = clear + 1
    width = min_code_size + 1
    # Each literal after the first adds a table entry; clear before the table
    # reaches the next code width.
    run = (1 << width) - eoi - 2
    codes = []
    for i, v in enumerate(indices):
        if i % run == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(eoi)
    out = bytearray()
    acc = 0
    bits = 0
    for c in codes:
        acc |= c << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(width, height, pixels, transparent):
    out = bytearray(b"GIF89a")
    out += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    out += bytes([0xF3, 0, 0])  # global table of 16 colours
    for r, g, b in PALETTE:
        out += bytes([r, g, b])
    if transparent:
        out += bytes([0x21, 0xF9, 4, 0x01, 0, 0, TRANSPARENT, 0])
    out += bytes([0x2C, 0, 0, 0, 0]) + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\x00"
    data = lzw(pixels, 4)
    out.append(4)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00\x3B"
    return bytes(out)


def canvas(w, h, fill):
    return [[fill] * w for _ in range(h)]


def flat(rows):
    return [p for row in rows for p in row]


def disc(rows, cx, cy, r, colour):
    for y, row in enumerate(rows):
        for x in range(len(row)):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                row[x] = colour


def rect(rows, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            rows[y][x] = colour


def icon_info():
    rows = canvas(16, 16, TRANSPARENT)
    disc(rows, 7.5, 7.5, 7.2, 2)
    rect(rows, 7, 3, 9, 5, 0)
    rect(rows, 7, 6, 9, 13, 0)
    return rows


def icon_warning():
    rows = canvas(16, 16, TRANSPARENT)
    for y in range(1, 15):
        half = (y - 1) * 0.55
        for x in range(16):
            if abs(x - 7.5) <= half + 0.5:
                rows[y][x] = 3
    rect(rows, 7, 5, 9, 11, 1)
    rect(rows, 7, 12, 9, 14, 1)
    return rows


def icon_error():
    rows = canvas(16, 16, TRANSPARENT)
    disc(rows, 7.5, 7.5, 7.2, 4)
    for i in range(4, 12):
        rows[i][i] = rows[i][i - 1 if i > 4 else i] = 0
        rows[i][15 - i] = rows[i][min(15, 16 - i)] = 0
    return rows


def icon_help():
    rows = canvas(16, 16, TRANSPARENT)
    disc(rows, 7.5, 7.5, 7.2, 5)
    rect(rows, 5, 3, 11, 5, 0)
    rect(rows, 9, 5, 11, 8, 0)
    rect(rows, 7, 7, 9, 10, 0)
    rect(rows, 7, 11, 9, 13, 0)
    return rows


def popup_menu(colour):
    rows = canvas(16, 16, TRANSPARENT)
    for i in range(4):
        rect(rows, 4 + i, 6 + i, 12 - i, 7 + i, colour)
    return rows


def banner():
    rows = canvas(75, 66, 0)
    for y in range(66):
        for x in range(75):
            t = (x + y) / (75 + 66)
            rows[y][x] = 8 if t < 0.35 else 9 if t < 0.7 else 10
    rect(rows, 22, 10, 52, 56, 11)  # a page
    for y in range(16, 50, 6):
        rect(rows, 27, y, 47, y + 2, 6)
    rect(rows, 22, 10, 52, 11, 15)
    rect(rows, 22, 55, 52, 56, 15)
    rect(rows, 22, 10, 23, 56, 15)
    rect(rows, 51, 10, 52, 56, 15)
    return rows


def pref_title():
    rows = canvas(140, 20, 0)
    for x in range(140):
        colour = 8 if x < 50 else 9 if x < 100 else 10
        for y in range(20):
            rows[y][x] = colour
    for k in range(3):
        disc(rows, 112 + k * 9, 10, 3, 15)
    return rows


IMAGES = [
    ("kitx.ui.wizard.images.page.gif", banner, False),
    ("kitx.ui.dialogs.images.message_info.gif", icon_info, True),
    ("kitx.ui.dialogs.images.message_warning.gif", icon_warning, True),
    ("kitx.ui.dialogs.images.message_error.gif", icon_error, True),
    ("kitx.ui.dialogs.images.help.gif", icon_help, True),
    ("kitx.ui.dialogs.images.title_banner.gif", banner, False),
    ("kitx.ui.preference.images.pref_dialog_title.gif", pref_title, False),
    ("kitx.ui.dialogs.images.popup_menu.gif", lambda: popup_menu(12), True),
    ("kitx.ui.dialogs.images.popup_menu_disabled.gif", lambda: popup_menu(7), True),
]


def cpp_name(file_name):
    base = file_name.split(".")[-2]
    return "k" + "".join(part.capitalize() for part in base.split("_")) + "Gif"


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    lines = [
        "// Generated by tools/default-images/make_default_images.py; do not edit.",
        "// clang-format off",
        "// The framework's default dialog and wizard images, as GIF files.",
        '#include "kitx/ui/resource/DefaultImages.h"',
        "",
        "namespace kitx::ui::resource {",
        "",
        "namespace {",
    ]
    entries = []
    arrays = {}  # file bytes -> array name: identical files share one array
    for name, draw, transparent in IMAGES:
        rows = draw()
        data = gif(len(rows[0]), len(rows), flat(rows), transparent)
        var = cpp_name(name)
        if data not in arrays:
            arrays[data] = var
            lines.append("const uint8_t %s[] = {" % var)
            for i in range(0, len(data), 16):
                lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
            lines.append("};")
        entries.append((name, var, arrays[data]))
    lines.append("}  // namespace")
    lines.append("")
    for name, var, array in entries:
        fn = var[1].lower() + var[2:-3] + "Gif"
        lines.append("EmbeddedFile DefaultImages::%s() { return {%s, \"%s\"}; }" % (fn, array, name))
    lines.append("")
    lines.append("}  // namespace kitx::ui::resource")
    path = os.path.join(root, "src", "kitx", "ui", "resource", "DefaultImages.cpp")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
