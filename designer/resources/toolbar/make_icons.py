#!/usr/bin/env python3
"""Draws the designer's tool-bar icons as SVG files beside this script.

One style for all: a 24 x 24 grid, dark blue outlines 1.6 wide with round
ends, light blue fills, red for removing and green for adding.  Run it again
after changing a drawing; the SVG files are kept in the repository.
"""
import os

INK = "#24508a"
FILL = "#d6e6fa"
PAPER = "#ffffff"
RED = "#c8352b"
GREEN = "#2e8b3a"

def stroke(colour=INK, width=1.6):
    return f'stroke="{colour}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"'

def rect(x, y, w, h, fill=FILL, colour=INK, r=1):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{fill}" {stroke(colour)}/>'

def line(x1, y1, x2, y2, colour=INK, width=1.6, dash=None):
    extra = f' stroke-dasharray="{dash}"' if dash else ""
    return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" {stroke(colour, width)}{extra}/>'

def path(d, fill="none", colour=INK, width=1.6):
    return f'<path d="{d}" fill="{fill}" {stroke(colour, width)}/>'

def circle(cx, cy, r, fill=FILL, colour=INK):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" {stroke(colour)}/>'

# Small badges drawn in a corner of a base picture.
def plus_badge(cx=18, cy=18):
    return circle(cx, cy, 4.5, PAPER, GREEN) + line(cx - 2.2, cy, cx + 2.2, cy, GREEN) + line(cx, cy - 2.2, cx, cy + 2.2, GREEN)

def cross_badge(cx=18, cy=18):
    return circle(cx, cy, 4.5, PAPER, RED) + line(cx - 1.8, cy - 1.8, cx + 1.8, cy + 1.8, RED) + line(cx - 1.8, cy + 1.8, cx + 1.8, cy - 1.8, RED)

def document():
    return path("M5 2.5h9l5 5v14h-14z", PAPER) + path("M14 2.5v5h5")

def folder_shape(fill=FILL):
    return path("M2.5 6.5v13h19v-11h-9l-2-2.5h-6.5z", fill)

def plan():
    # A floor plan: a sheet with walls drawn on it.
    return rect(3, 3, 17, 17, PAPER) + path("M3 11h7v9M10 3v5M14 11h6M14 11v4")

def floppy():
    return path("M3.5 3.5h13l4 4v13h-17z", FILL) + rect(7, 3.5, 8, 5, PAPER) + rect(6.5, 13, 11, 7.5, PAPER, r=0.5)

def magnifier():
    return circle(10, 10, 6, PAPER) + line(14.5, 14.5, 20.5, 20.5, INK, 2.4)

def arrow_pair_h(y):
    return line(4, y, 20, y) + path(f"M7 {y - 2.5}l-3 2.5 3 2.5M17 {y - 2.5}l3 2.5-3 2.5")

def arrow_pair_v(x):
    return line(x, 4, x, 20) + path(f"M{x - 2.5} 7l2.5-3 2.5 3M{x - 2.5} 17l2.5 3 2.5-3")

ICONS = {
    "align_top": line(3, 3.5, 21, 3.5) + rect(5, 6, 5, 14) + rect(13, 6, 6, 8),
    "align_left": line(3.5, 3, 3.5, 21) + rect(6, 5, 14, 5) + rect(6, 13, 8, 6),
    "align_bottom": line(3, 20.5, 21, 20.5) + rect(5, 4, 5, 14) + rect(13, 10, 6, 8),
    "align_right": line(20.5, 3, 20.5, 21) + rect(4, 5, 14, 5) + rect(10, 13, 8, 6),
    "align_middle_v": rect(4, 4, 16, 5) + rect(7, 14, 10, 6) + line(12, 2, 12, 22, RED, 1.4, "2 2"),
    "align_middle_h": rect(4, 4, 5, 16) + rect(14, 7, 6, 10) + line(2, 12, 22, 12, RED, 1.4, "2 2"),
    "equal_width": rect(5, 3, 14, 6) + rect(5, 12, 14, 4) + arrow_pair_h(20),
    "equal_height": rect(3, 5, 6, 14) + rect(12, 5, 4, 14) + arrow_pair_v(20),
    "equal_size": rect(3, 3, 9, 9) + rect(12, 12, 9, 9) + path("M15 9l3-3M15 6h3v3M9 15l-3 3M9 18H6v-3"),
    "project_new": document() + plus_badge(),
    "project_open": path("M2.5 6.5v13h16v-11h-7l-2-2.5h-7z", FILL) + path("M5 19.5l3-8h14l-3.5 8z", PAPER),
    "project_save": floppy(),
    "project_save_as": floppy() + circle(18, 18, 4.5, PAPER, GREEN) + path("M16 18h4M18.5 16.5l1.5 1.5-1.5 1.5", colour=GREEN),
    "project_publish": rect(3, 14, 18, 6.5) + line(6, 17.3, 9, 17.3) + line(12, 3, 12, 12, GREEN, 2) + path("M8 7l4-4 4 4", colour=GREEN, width=2),
    "project_close": document() + cross_badge(),
    "project_merge": rect(2.5, 3, 8, 10, PAPER) + rect(13.5, 3, 8, 10, PAPER) + path("M6.5 13v2.5c0 2 2 3 5.5 3s5.5-1 5.5-3V13M12 18.5v3") ,
    "zone_new": plan() + plus_badge(),
    "zone_delete": plan() + cross_badge(),
    "zone_print": rect(6, 3, 12, 6, PAPER) + rect(2.5, 9, 19, 8, FILL, r=1.5) + rect(6, 14, 12, 7, PAPER) + line(8.5, 17, 15.5, 17) + circle(18, 11.5, 0.6, INK),
    "device_find": magnifier(),
    "undo": path("M8 5L4 9l4 4") + path("M4 9h10a6 6 0 0 1 0 12h-5"),
    "redo": path("M16 5l4 4-4 4") + path("M20 9H10a6 6 0 0 0 0 12h5"),
    "hand": path("M8 12V5.5a1.5 1.5 0 0 1 3 0V11M11 10V4a1.5 1.5 0 0 1 3 0v7M14 10.5V5.5a1.5 1.5 0 0 1 3 0V14c0 4-2.5 7-6.5 7-3 0-4.5-1.5-6-4l-2-3.5a1.5 1.5 0 0 1 2.5-1.5L8 14", FILL),
    "zoom_in": magnifier() + line(7, 10, 13, 10) + line(10, 7, 10, 13),
    "zoom_out": magnifier() + line(7, 10, 13, 10),
    "real_size": rect(3, 3, 18, 18, PAPER) + path("M7 9l2-1.5V16M15 9l2-1.5V16") + circle(12, 10, 0.6, INK) + circle(12, 14, 0.6, INK),
    "insert_text": rect(3, 3, 18, 18, PAPER) + path("M7 7.5h10M12 7.5v10M10 17.5h4", width=2),
    "device_delete": circle(10, 10, 6.5) + circle(10, 10, 2.2, PAPER) + cross_badge(),
    "about": circle(12, 12, 9, FILL) + line(12, 11, 12, 17, INK, 2) + circle(12, 7.5, 0.7, INK),
    "insert_line": line(4, 20, 20, 4, INK, 2) + circle(4, 20, 1.8, PAPER) + circle(20, 4, 1.8, PAPER),
    "folder_new": folder_shape() + plus_badge(),
    "symbol_size": rect(2.5, 12, 7, 7) + rect(11.5, 4, 10, 15),
    "project_manage": path("M3 11.5L12 3.5l9 8") + path("M5.5 9.5v11h13v-11", FILL) + rect(10, 14, 4, 6.5, PAPER, r=0.5),
}


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, body in ICONS.items():
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as out:
            out.write('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
                      + body + "</svg>\n")


if __name__ == "__main__":
    main()
