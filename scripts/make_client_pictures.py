#!/usr/bin/env python3
"""Draws the monitoring client's pictures that are made here, not by hand.

Device symbols: every symbol name the device catalogue can ask for that has
no drawn symbol yet gets one in the house style of data/devico (a white
shape with a coloured outline and its name inside: a circle for the
two-digit names, a rounded square for the three-digit ones). Drawn symbols
are never overwritten. The symbol resource file lists them all.

Event-area and preview icons: small PNG pictures drawn pixel by pixel
(hide: a chevron up, view: a chevron down, close: a cross).

Run from the repository root: python3 scripts/make_client_pictures.py
"""
import os
import struct
import zlib

TWO_DIGIT = [f"{n:02d}" for n in list(range(0, 52)) + [53, 54, 55, 56, 60, 69] + list(range(71, 80))]
THREE_DIGIT = [f"{n:03d}" for n in range(0, 115)]
SYMBOL_DIR = "data/devico"
QRC = "monitor/resources/deviconpng.qrc"
IMAGE_DIR = "monitor/resources/images"

CIRCLE = ('<circle cx="16" cy="16" r="14" fill="#ffffff" stroke="{colour}" stroke-width="2.5"/>')
SQUARE = ('<rect x="2" y="2" width="28" height="28" rx="3" fill="#ffffff" stroke="{colour}" stroke-width="2.5"/>')


def symbol(name):
    shape, colour = (CIRCLE, "#d01010") if len(name) == 2 else (SQUARE, "#1050c0")
    size = 13 if len(name) == 2 else 10.5
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
        f'  {shape.format(colour=colour)}\n'
        f'  <text x="16" y="{16 + size * 0.36:.1f}" font-family="DejaVu Sans, Arial, sans-serif" '
        f'font-size="{size}" font-weight="bold" text-anchor="middle" fill="{colour}">{name}</text>\n'
        '</svg>\n'
    )


def write_symbols():
    for name in TWO_DIGIT + THREE_DIGIT:
        path = os.path.join(SYMBOL_DIR, name + ".svg")
        if not os.path.exists(path):
            with open(path, "w", encoding="utf-8") as out:
                out.write(symbol(name))
    names = sorted(f for f in os.listdir(SYMBOL_DIR) if f.endswith(".svg"))
    lines = ["<RCC>", '    <qresource prefix="/deviconpng">']
    lines += [f'        <file alias="{n}">../../data/devico/{n}</file>' for n in names]
    lines += ["    </qresource>", "</RCC>", ""]
    with open(QRC, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


def png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                  + chunk(b"IEND", b""))


INK = (60, 60, 60, 255)
CLEAR = (0, 0, 0, 0)


def chevron(up):
    def pixel(x, y):
        # A chevron 16 wide, 8 high, two pixels thick, in a 16x12 picture.
        top = 2
        row = y - top
        if not 0 <= row < 8:
            return CLEAR
        tip = row if up else 7 - row
        for stroke in (tip, tip + 1):
            if x in (7 - stroke, 8 + stroke):
                return INK
        return CLEAR
    return pixel


def cross(x, y):
    margin = 3
    if margin <= x < 16 - margin and margin <= y < 16 - margin:
        if abs(x - y) <= 0 or abs(x + y - 15) <= 0 or abs(x - y) == 1 or abs(x + y - 15) == 1:
            return (180, 30, 30, 255)
    return CLEAR


def write_icons():
    png(os.path.join(IMAGE_DIR, "hide.png"), 16, 12, chevron(True))
    png(os.path.join(IMAGE_DIR, "view.png"), 16, 12, chevron(False))
    png(os.path.join(IMAGE_DIR, "close.png"), 16, 16, cross)


if __name__ == "__main__":
    write_symbols()
    write_icons()
