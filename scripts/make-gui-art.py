#!/usr/bin/env python3
"""Draws the sample GUI art (skins, icons, cursors) as PNG files under <data>/Gui/Art/.

    scripts/make-gui-art.py [data folder]     (default: data/ beside this script's folder)

Standard library only. Every picture is flat colours with one-unit bevels and no text, drawn at
four times its size in GUI units (the "@4x" art scale), so every side is a multiple of 4. The
output depends on nothing but this file: two runs give the same bytes. A stamp holding this
file's digest makes a run with nothing to do return at once.
"""

import hashlib
import os
import struct
import sys
import zlib

SCALE = 4  # image pixels per GUI unit
UNIT = SCALE  # a one-unit line or bevel

# Flat palette (red, green, blue, alpha).
CLEAR = (0, 0, 0, 0)
STONE = (86, 80, 74, 255)
STONE_LIGHT = (140, 132, 120, 255)
STONE_DARK = (44, 40, 36, 255)
PANEL = (58, 54, 50, 255)
PANEL_LIGHT = (84, 78, 72, 255)
GLOW = (176, 150, 92, 255)
GLOW_LIGHT = (232, 208, 140, 255)
ACTIVE = (64, 96, 138, 255)
ACTIVE_LIGHT = (112, 150, 196, 255)
GOLD = (200, 160, 60, 255)
GOLD_DARK = (120, 90, 30, 255)
TRACK = (40, 38, 36, 255)
MARK = (226, 220, 200, 255)
BLUE = (70, 120, 200, 255)
GREEN = (80, 160, 90, 255)
RED = (190, 60, 50, 255)
WHITE = (250, 250, 250, 255)
BLACK = (16, 16, 16, 255)


def lighter(color, amount=48):
    return tuple(min(255, c + amount) for c in color[:3]) + (color[3],)


def darker(color, amount=40):
    return tuple(max(0, c - amount) for c in color[:3]) + (color[3],)


class Canvas:
    """An RGBA picture of whole GUI units (w x h units, each SCALE x SCALE pixels)."""

    def __init__(self, units_w, units_h, color=CLEAR):
        self.w = units_w * SCALE
        self.h = units_h * SCALE
        self.pixels = bytearray(bytes(color) * (self.w * self.h))

    def fill(self, x0, y0, x1, y1, color):
        """Fills the pixel rectangle [x0, x1) x [y0, y1), clipped."""
        x0, x1 = max(0, x0), min(self.w, x1)
        y0, y1 = max(0, y0), min(self.h, y1)
        if x0 >= x1 or y0 >= y1:
            return
        run = bytes(color) * (x1 - x0)
        for y in range(y0, y1):
            start = (y * self.w + x0) * 4
            self.pixels[start:start + len(run)] = run

    def plot(self, x, y, color):
        if 0 <= x < self.w and 0 <= y < self.h:
            start = (y * self.w + x) * 4
            self.pixels[start:start + 4] = bytes(color)

    def shape(self, inside, color, box=None):
        """Colours every pixel whose centre, in GUI units, satisfies inside(u, v)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            v = (y + 0.5) / SCALE
            for x in range(max(0, x0), min(self.w, x1)):
                if inside((x + 0.5) / SCALE, v):
                    self.plot(x, y, color)

    def bevel(self, x0, y0, x1, y1, light, dark, sides="LTRB"):
        """A one-unit raised edge: light on the top and left, dark on the bottom and right."""
        if "T" in sides:
            self.fill(x0, y0, x1, y0 + UNIT, light)
        if "L" in sides:
            self.fill(x0, y0, x0 + UNIT, y1, light)
        if "B" in sides:
            self.fill(x0, y1 - UNIT, x1, y1, dark)
        if "R" in sides:
            self.fill(x1 - UNIT, y0, x1, y1, dark)

    def reduced(self):
        """The same picture at one pixel per unit (the centre pixel of each unit), for art whose
        name carries no "@4x" and is therefore drawn one pixel per unit."""
        small = Canvas(0, 0)
        small.w, small.h = self.w // SCALE, self.h // SCALE
        small.pixels = bytearray()
        for y in range(small.h):
            for x in range(small.w):
                start = ((y * SCALE + SCALE // 2) * self.w + x * SCALE + SCALE // 2) * 4
                small.pixels += self.pixels[start:start + 4]
        return small

    def png(self):
        rows = b"".join(b"\x00" + bytes(self.pixels[y * self.w * 4:(y + 1) * self.w * 4]) for y in range(self.h))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                chunk(b"IEND", b""))


# --- pieces -----------------------------------------------------------------------------------


def face(w, h, sides="LTRB", pressed=False, glow=False, base=STONE):
    """A flat, bevelled face; pressed swaps the bevel, glow brightens it."""
    c = Canvas(w, h)
    if glow:
        base, light, dark = GLOW, GLOW_LIGHT, darker(GLOW, 60)
    else:
        light, dark = lighter(base), darker(base)
    if pressed:
        base = darker(base, 16)
        light, dark = dark, light
    c.fill(0, 0, c.w, c.h, base)
    c.bevel(0, 0, c.w, c.h, light, dark, sides)
    return c


def three_part(w, h, part, pressed=False, glow=False, base=STONE):
    sides = {"L": "LTB", "M": "TB", "R": "TBR"}[part]
    return face(w, h, sides, pressed, glow, base)


def arrow(c, direction, color, inset=4.0):
    """A filled triangle pointing up, down, left or right, inset from the unit edges."""
    w, h = c.w / SCALE, c.h / SCALE
    cx, cy = w / 2, h / 2
    half = min(w, h) / 2 - inset

    def inside(u, v):
        du, dv = u - cx, v - cy
        # t runs from the base (-half) to the tip (+half); the width shrinks toward the tip.
        t, across = {"up": (-dv, du), "down": (dv, du), "left": (-du, dv), "right": (du, dv)}[direction]
        return abs(t) <= half and abs(across) <= (half - t) * 0.5

    c.shape(inside, color)


def disc(c, cx, cy, r, color):
    c.shape(lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r, color)


def ring(c, cx, cy, r, width, color):
    c.shape(lambda u, v: (r - width) ** 2 <= (u - cx) ** 2 + (v - cy) ** 2 <= r * r, color)


def cross(c, color, inset=3.0, width=1.5):
    w, h = c.w / SCALE, c.h / SCALE

    def inside(u, v):
        if not (inset <= u <= w - inset and inset <= v <= h - inset):
            return False
        return abs((u - inset) - (v - inset) * (w - 2 * inset) / (h - 2 * inset)) <= width or \
            abs((w - inset - u) - (v - inset) * (w - 2 * inset) / (h - 2 * inset)) <= width

    c.shape(inside, color)


def box_button(w, h, checked, glow, round_box):
    c = Canvas(w, h)
    edge = GLOW_LIGHT if glow else STONE_LIGHT
    if round_box:
        disc(c, w / 2, h / 2, w / 2 - 0.5, TRACK)
        ring(c, w / 2, h / 2, w / 2 - 0.5, 1.0, edge)
        if checked:
            disc(c, w / 2, h / 2, w / 2 - 4.5, MARK)
    else:
        c.fill(0, 0, c.w, c.h, TRACK)
        c.bevel(0, 0, c.w, c.h, edge, edge)
        if checked:
            c.fill(4 * SCALE, 4 * SCALE, c.w - 4 * SCALE, c.h - 4 * SCALE, MARK)
    return c


def scroll_button(direction, glow=False, to_end=False):
    c = face(16, 16, glow=glow)
    arrow(c, direction, MARK, inset=4.5 if to_end else 4.0)
    if to_end:
        c.fill(4 * SCALE, 12 * SCALE, 12 * SCALE, 13 * SCALE, MARK)
    return c


def track(w, h, sides):
    c = Canvas(w, h, TRACK)
    c.bevel(0, 0, c.w, c.h, darker(TRACK, 20), lighter(TRACK, 20), sides)
    return c


def ball(w, h, glow):
    c = Canvas(w, h)
    color, edge = (GLOW, GLOW_LIGHT) if glow else (STONE_LIGHT, MARK)
    r = min(w, h) / 2 - 1
    disc(c, w / 2, h / 2, r, color)
    ring(c, w / 2, h / 2, r, 1.0, edge)
    return c


def slider(w, h, glow):
    c = face(w, h, glow=glow, base=STONE_LIGHT)
    c.fill((w // 2 - 1) * SCALE, 6 * SCALE, (w // 2 + 1) * SCALE, (h - 6) * SCALE, STONE_DARK)
    return c


def plate(w, h, part, decorative=False, decal=None):
    c = Canvas(w, h, PANEL)
    accent = GOLD if decorative else PANEL_LIGHT
    sides = {"L": "LTB", "M": "TB", "R": "TBR"}[part]
    c.bevel(0, 0, c.w, c.h, accent, darker(PANEL, 24), sides)
    if decal == "Circle":
        disc(c, w / 2, h / 2, w / 2 - 2, STONE_LIGHT)
    elif decal == "Shield":
        c.shape(lambda u, v: 4 <= u <= w - 4 and 3 <= v <= h - 3 and abs(u - w / 2) <= (h - 3 - v) * 0.6 + 1,
                STONE_LIGHT)
    elif decal == "Stat":
        c.fill(4 * SCALE, 4 * SCALE, (w - 4) * SCALE, (h - 4) * SCALE, STONE_LIGHT)
    return c


def frame_piece(w, h, sides, decorative=False):
    c = Canvas(w, h, STONE_DARK)
    light = GOLD if decorative else STONE_LIGHT
    c.fill(UNIT, UNIT, c.w - UNIT, c.h - UNIT, STONE)
    c.bevel(0, 0, c.w, c.h, light, BLACK, sides)
    return c


def background():
    c = Canvas(64, 64, PANEL)
    for i in range(0, 64, 16):
        for j in range(0, 64, 16):
            if (i // 16 + j // 16) % 2 == 0:
                c.fill(i * SCALE, j * SCALE, (i + 16) * SCALE, (j + 16) * SCALE, darker(PANEL, 6))
    return c


def window_button(kind, glow):
    c = face(16, 16, glow=glow)
    if kind == "Close":
        cross(c, MARK, inset=4.0, width=1.0)
    elif kind == "Maximize":
        c.fill(4 * SCALE, 4 * SCALE, 12 * SCALE, 12 * SCALE, MARK)
        c.fill(5 * SCALE, 6 * SCALE, 11 * SCALE, 11 * SCALE, STONE_DARK)
    else:
        c.shape(lambda u, v: u + v >= 20 and u <= 13 and v <= 13, MARK)
    return c


def divider(w, h, horizontal, piece):
    c = Canvas(w, h)
    mid = (h if horizontal else w) // 2
    if horizontal:
        c.fill(0, (mid - 1) * SCALE, c.w, (mid + 1) * SCALE, STONE_LIGHT)
    else:
        c.fill((mid - 1) * SCALE, 0, (mid + 1) * SCALE, c.h, STONE_LIGHT)
    if piece == "ornament":
        disc(c, w / 2, h / 2, min(w, h) / 2 - 1, GOLD)
    elif piece in ("start", "end"):
        disc(c, w / 2, h / 2, 2.5, GOLD_DARK)
    return c


def exp_bar(w, h, filled, piece):
    body = GREEN if filled else TRACK
    c = Canvas(w, h, body)
    sides = {"L": "LTB", "R": "TBR", "M": "TB", "": "TB"}[piece]
    c.bevel(0, 0, c.w, c.h, lighter(body, 30), darker(body, 30), sides)
    if piece == "M":
        c.fill(7 * SCALE, 4 * SCALE, 9 * SCALE, (h - 4) * SCALE, GOLD)
    return c


def mini_button(pressed, glow):
    c = face(24, 24, pressed=pressed, glow=glow)
    cross(c, MARK, inset=7.0, width=1.0)
    return c


def icon_border(decorative):
    c = Canvas(36, 36)
    edge = GOLD if decorative else STONE_LIGHT
    c.fill(0, 0, c.w, 2 * SCALE, edge)
    c.fill(0, c.h - 2 * SCALE, c.w, c.h, darker(edge))
    c.fill(0, 0, 2 * SCALE, c.h, edge)
    c.fill(c.w - 2 * SCALE, 0, c.w, c.h, darker(edge))
    return c


def guild_rank(c, rank):
    # A shield in the rank's colour; higher ranks (larger numbers) carry more gold bands.
    colours = {1: STONE_LIGHT, 2: GREEN, 5: BLUE, 6: ACTIVE_LIGHT, 7: RED, 8: GLOW_LIGHT, 10: GOLD, 11: GOLD}
    c.shape(lambda u, v: 3 <= u <= 13 and 2 <= v <= 14 - max(0.0, abs(u - 8) - 1) * 0.9, STONE_DARK)
    c.shape(lambda u, v: 4 <= u <= 12 and 3 <= v <= 13 - max(0.0, abs(u - 8) - 1) * 0.9, colours[rank])
    for band in range(rank // 3):
        c.fill(5 * SCALE, (4 + 2 * band) * SCALE, 11 * SCALE, (5 + 2 * band) * SCALE, GOLD_DARK)


def icon(name, size=None):
    if size is None:
        size = 32 if name.startswith("stat-") or name == "mail-compose" else 16
    c = Canvas(size, size)
    scale = size / 32.0
    if name.startswith("guild-rank-"):
        guild_rank(c, int(name[len("guild-rank-"):]))
    elif name == "peace":
        ring(c, 8, 8, 6, 1.5, GREEN)
        c.shape(lambda u, v: abs(u - 8) <= 0.8 and 2.5 <= v <= 13.5, GREEN)
        c.shape(lambda u, v: v >= 8 and abs(abs(u - 8) - (v - 8)) <= 0.8 and v <= 12.5, GREEN)
    elif name.startswith("arrow-"):
        arrow(c, name[len("arrow-"):], BLUE, inset=2.0)
    elif name == "cut":
        ring(c, 5, 12, 2.5, 1.0, RED)
        ring(c, 11, 12, 2.5, 1.0, RED)
        c.shape(lambda u, v: v <= 10 and (abs(u - (5 + (10 - v) * 0.5)) <= 0.8 or abs(u - (11 - (10 - v) * 0.5)) <= 0.8),
                STONE_DARK)
    elif name == "copy":
        c.fill(2 * SCALE, 2 * SCALE, 10 * SCALE, 11 * SCALE, STONE_DARK)
        c.fill(3 * SCALE, 3 * SCALE, 9 * SCALE, 10 * SCALE, WHITE)
        c.fill(6 * SCALE, 5 * SCALE, 14 * SCALE, 14 * SCALE, STONE_DARK)
        c.fill(7 * SCALE, 6 * SCALE, 13 * SCALE, 13 * SCALE, WHITE)
    elif name == "paste":
        c.fill(3 * SCALE, 2 * SCALE, 13 * SCALE, 15 * SCALE, GOLD_DARK)
        c.fill(4 * SCALE, 4 * SCALE, 12 * SCALE, 14 * SCALE, WHITE)
        c.fill(6 * SCALE, 1 * SCALE, 10 * SCALE, 3 * SCALE, STONE_DARK)
    elif name == "close-no-2":
        cross(c, RED, inset=3.0, width=1.2)
    elif name in ("mail-compose", "mail-open"):
        c.fill(2 * SCALE, 4 * SCALE, (c.w // SCALE - 2) * SCALE, (c.h // SCALE - 4) * SCALE, STONE_DARK)
        c.fill(3 * SCALE, 5 * SCALE, (c.w // SCALE - 3) * SCALE, (c.h // SCALE - 5) * SCALE, WHITE)
        c.shape(lambda u, v: abs(v - 5 - u * 0.45) <= 0.9 or abs(v - 5 - (c.w / SCALE - u) * 0.45) <= 0.9, STONE_DARK)
        if name == "mail-compose":
            c.shape(lambda u, v: abs((u + v) - 40) <= 1.4 and 16 <= u <= 28, GOLD)
    elif name == "mail-unopened":
        # A sealed envelope: the flap closed over the front and a red seal at its point.
        c.fill(2 * SCALE, 4 * SCALE, 14 * SCALE, 12 * SCALE, STONE_DARK)
        c.fill(3 * SCALE, 5 * SCALE, 13 * SCALE, 11 * SCALE, GOLD)
        c.shape(lambda u, v: 5 <= v <= 9 - abs(u - 8) * 0.55 and 3 <= u <= 13, WHITE)
        disc(c, 8, 8.5, 1.6, RED)
    elif name == "mail-package":
        c.fill(2 * SCALE, 3 * SCALE, 14 * SCALE, 14 * SCALE, GOLD_DARK)
        c.fill(3 * SCALE, 4 * SCALE, 13 * SCALE, 13 * SCALE, GOLD)
        c.fill(7 * SCALE, 3 * SCALE, 9 * SCALE, 14 * SCALE, RED)
    elif name in ("thumbs-up", "thumbs-down"):
        # A fist with its thumb pointing up (green) or down (red).
        up = name == "thumbs-up"
        c.fill(4 * SCALE, 7 * SCALE if up else 3 * SCALE, 12 * SCALE, 13 * SCALE if up else 9 * SCALE,
               GREEN if up else RED)
        c.fill(6 * SCALE, 2 * SCALE if up else 9 * SCALE, 9 * SCALE, 7 * SCALE if up else 14 * SCALE,
               GREEN if up else RED)
    elif name in ("buy", "sell"):
        # A gold coin with a green plus (buy) or a red minus (sell).
        ring(c, 7, 8, 5.5, 5.5, GOLD)
        ring(c, 7, 8, 5.5, 0.8, GOLD_DARK)
        mark = GREEN if name == "buy" else RED
        c.fill(10 * SCALE, 11 * SCALE, 16 * SCALE, 13 * SCALE, mark)
        if name == "buy":
            c.fill(12 * SCALE, 9 * SCALE, 14 * SCALE, 15 * SCALE, mark)
    elif name == "stat-attack-speed":
        c.shape(lambda u, v: abs(u - v) <= 1.6 and 4 <= u <= 22, STONE_LIGHT)
        c.shape(lambda u, v: (abs(v - 24) <= 1.0 or abs(v - 18) <= 1.0) and 22 <= u <= 30, GOLD)
    elif name == "stat-damage":
        # Drawn on a 32-unit grid and scaled for the mini size.
        k = 1.0 / scale
        c.shape(lambda u, v: abs(u - v) <= 1.6 / k and 4 / k <= u <= 26 / k, STONE_LIGHT)
        c.shape(lambda u, v: abs((u + v) - 44 / k) <= 1.5 / k and 18 / k <= u <= 26 / k, GOLD)
        c.shape(lambda u, v: abs(u - v) <= 1.2 / k and 24 / k <= u <= 29 / k, GOLD_DARK)
    return c


# The sample game data's spells and skills (Data/Spells, Data/Skills): a bevelled square in the
# school's colour with a disc of the action's own.
ACTION_ICONS = (
    ("Arcane Bolt", BLUE, WHITE), ("Blink", BLUE, GOLD), ("Drain Life", STONE_DARK, RED),
    ("Fireball", RED, GOLD), ("Frost Nova", RED, WHITE), ("Lightning", RED, BLUE),
    ("Raise Dead", STONE_DARK, WHITE), ("Wither", STONE_DARK, GREEN),
    ("Elementalism", RED, STONE_DARK), ("Necromancy", STONE_DARK, STONE_LIGHT),
    ("Thaumaturgy", GREEN, GOLD), ("Wizardry", BLUE, STONE_DARK),
)


def action_icon(color, mark):
    c = Canvas(32, 32, color)
    c.bevel(0, 0, c.w, c.h, lighter(color), darker(color))
    disc(c, 16, 16, 9, mark)
    return c


def social_icon(name):
    """The 16-unit mini icons of the social windows and of the conversation options."""
    c = Canvas(16, 16)
    u0 = SCALE
    if name in ("gm-crown", "m-crown"):
        metal = GOLD if name == "gm-crown" else STONE_LIGHT
        c.fill(3 * u0, 9 * u0, 13 * u0, 13 * u0, metal)
        for tip in (3.5, 8.0, 12.5):
            c.shape(lambda u, v, tip=tip: 3 <= v <= 9 and abs(u - tip) <= (v - 3) * 0.35 + 0.6, metal)
        c.fill(4 * u0, 12 * u0, 12 * u0, 13 * u0, darker(metal))
        if name == "gm-crown":
            disc(c, 8, 11, 1.0, RED)
    elif name == "citizen-star":
        c.shape(lambda u, v: abs(u - 8) + abs(v - 8) * 0.45 <= 2.2 or abs(v - 8) + abs(u - 8) * 0.45 <= 2.2 or
                (abs(u - 8) <= 5.5 and abs(v - 8) <= 5.5 and abs(abs(u - 8) - abs(v - 8)) <= 0.8 and
                 abs(u - 8) <= 3.2), BLUE)
    elif name.startswith("player-kick"):
        ring(c, 8, 8, 6, 1.6, RED)
        c.shape(lambda u, v: abs((u - 8) - (v - 8)) <= 1.1 and abs(u - 8) <= 4.5, RED)
    elif name == "party":
        for cx, color in ((4.5, GREEN), (11.5, GREEN), (8.0, BLUE)):
            disc(c, cx, 6 if cx == 8.0 else 7, 2.0, color)
            c.fill(int((cx - 2.5) * u0), 10 * u0 if cx == 8.0 else 11 * u0, int((cx + 2.5) * u0), 15 * u0, color)
    elif name in ("mail", "mail-compose"):
        c.fill(2 * u0, 4 * u0, 14 * u0, 12 * u0, STONE_DARK)
        c.fill(3 * u0, 5 * u0, 13 * u0, 11 * u0, WHITE)
        c.shape(lambda u, v: 5 <= v <= 9 and (abs(v - 5 - (u - 3) * 0.55) <= 0.7 or abs(v - 5 - (13 - u) * 0.55) <= 0.7),
                STONE_DARK)
        if name == "mail-compose":
            c.shape(lambda u, v: abs((u + v) - 22) <= 1.0 and 9 <= u <= 15, GOLD)
    elif name == "chat-bubble":
        c.fill(2 * u0, 3 * u0, 14 * u0, 10 * u0, WHITE)
        c.shape(lambda u, v: 10 <= v <= 13 and 4 <= u <= 4 + (13 - v), WHITE)
        for dot in (5, 8, 11):
            disc(c, dot, 6.5, 0.8, STONE_DARK)
    elif name == "trade":
        c.shape(lambda u, v: 4 <= v <= 6 and 2 <= u <= 11 or (abs(v - 5) <= 14 - u and 11 <= u <= 14), GOLD)
        c.shape(lambda u, v: 10 <= v <= 12 and 5 <= u <= 14 or (abs(v - 11) <= u - 2 and 2 <= u <= 5), GREEN)
    elif name == "spells":
        c.shape(lambda u, v: abs(u - 8) * abs(v - 8) <= 2.0 and abs(u - 8) <= 6 and abs(v - 8) <= 6, ACTIVE_LIGHT)
        disc(c, 8, 8, 1.6, WHITE)
    elif name in ("bank", "buy", "sell"):
        disc(c, 8, 8, 6, GOLD)
        ring(c, 8, 8, 6, 1.0, GOLD_DARK)
        if name != "bank":
            c.fill(5 * u0, 7 * u0, 11 * u0, 9 * u0, WHITE)
            if name == "buy":
                c.fill(7 * u0, 5 * u0, 9 * u0, 11 * u0, WHITE)
    elif name == "map":
        c.fill(2 * u0, 3 * u0, 14 * u0, 13 * u0, GOLD_DARK)
        c.fill(3 * u0, 4 * u0, 13 * u0, 12 * u0, GLOW_LIGHT)
        c.shape(lambda u, v: abs(v - 8 - 2 * ((u // 3) % 2)) <= 0.6 and 4 <= u <= 12, RED)
    elif name == "quest-log":
        c.fill(3 * u0, 2 * u0, 13 * u0, 14 * u0, RED)
        c.fill(5 * u0, 3 * u0, 12 * u0, 13 * u0, WHITE)
        for line in (5, 7, 9):
            c.fill(6 * u0, line * u0, 11 * u0, line * u0 + u0 // 2, STONE_DARK)
    elif name == "religion":
        c.fill(7 * u0, 2 * u0, 9 * u0, 14 * u0, GOLD)
        c.fill(4 * u0, 5 * u0, 12 * u0, 7 * u0, GOLD)
    elif name == "menu-help":
        disc(c, 8, 8, 6, BLUE)
        ring(c, 8, 7, 2.6, 1.2, WHITE)
        c.fill(4 * u0, 6 * u0, 8 * u0, 8 * u0, BLUE)
        c.fill(7 * u0 + u0 // 2, 9 * u0, 8 * u0 + u0 // 2, 10 * u0, WHITE)
        disc(c, 8, 12, 0.8, WHITE)
    elif name == "statistics":
        for x0, top, color in ((3, 9, BLUE), (7, 5, GREEN), (11, 2, RED)):
            c.fill(x0 * u0, top * u0, (x0 + 3) * u0, 14 * u0, color)
    elif name == "skills":
        c.shape(lambda u, v: abs((u + v) - 16) <= 1.0 and 3 <= u <= 11, GOLD_DARK)
        c.fill(9 * u0, 2 * u0, 14 * u0, 6 * u0, STONE_LIGHT)
    elif name == "key":
        ring(c, 5, 8, 3, 1.3, GOLD)
        c.fill(8 * u0, 7 * u0, 15 * u0, 9 * u0, GOLD)
        c.fill(12 * u0, 9 * u0, 13 * u0, 11 * u0, GOLD)
        c.fill(14 * u0, 9 * u0, 15 * u0, 11 * u0, GOLD)
    else:
        return icon(name)
    return c


def cursor_arrow():
    c = Canvas(16, 16)
    c.shape(lambda u, v: u <= v * 0.62 and v <= 14 and u >= 0 and not (v > 11 and u > (14 - v) * 2), BLACK)
    c.shape(lambda u, v: 1 <= u <= v * 0.62 - 0.6 and v <= 12.5 and not (v > 10.5 and u > (13 - v) * 2), WHITE)
    return c


def cursor_wait():
    frames = 4
    c = Canvas(16 * frames, 16)
    for f in range(frames):
        ox = 16 * f
        ring(c, ox + 8, 8, 7, 2.5, STONE_DARK)

        def lit(u, v, ox=ox, f=f):
            du, dv = u - ox - 8, v - 8
            if not (4.5 ** 2 <= du * du + dv * dv <= 7 ** 2):
                return False
            quadrant = (0 if du >= 0 and dv < 0 else 1 if du >= 0 else 2 if dv >= 0 else 3)
            return quadrant == f

        c.shape(lit, GLOW_LIGHT, box=(ox * SCALE, 0, (ox + 16) * SCALE, c.h))
    return c


def cursor_text():
    c = Canvas(8, 16)
    c.fill(1 * SCALE, 0, 7 * SCALE, 2 * SCALE, BLACK)
    c.fill(1 * SCALE, 14 * SCALE, 7 * SCALE, 16 * SCALE, BLACK)
    c.fill(3 * SCALE, 0, 5 * SCALE, 16 * SCALE, BLACK)
    c.fill(2 * SCALE, 1 * SCALE, 6 * SCALE, int(1.5 * SCALE), WHITE)
    return c


def cursor_drag():
    frames = 4
    c = Canvas(24 * frames, 24)
    for f in range(frames):
        ox = 24 * f * SCALE
        inset = (6 - f) * SCALE
        c.fill(ox + inset, inset, ox + 24 * SCALE - inset, 24 * SCALE - inset, BLACK)
        c.fill(ox + inset + UNIT, inset + UNIT, ox + 24 * SCALE - inset - UNIT, 24 * SCALE - inset - UNIT, GOLD)
    return c


def cursor_ping():
    c = Canvas(16, 16)
    ring(c, 8, 8, 7, 1.5, BLACK)
    ring(c, 8, 8, 5.5, 1.5, GOLD)
    disc(c, 8, 8, 2, GOLD)
    return c


# --- the table of files ---------------------------------------------------------------------

SKIN = "Gui/Art/Skin/"


def art():
    files = {}

    def add(path, canvas):
        assert canvas.w % 4 == 0 and canvas.h % 4 == 0, path
        files[path] = canvas

    add(SKIN + "Background@4x.png", background())

    # Window frame: eight pieces of 20 units.
    for name, sides in (("U", "T"), ("D", "B"), ("L", "L"), ("R", "R"), ("UL", "LT"), ("DL", "LB"),
                        ("UR", "TR"), ("DR", "RB")):
        add(SKIN + "Border-" + name + "@4x.png", frame_piece(20, 20, sides))
    for size, w, h in (("Large", 32, 28), ("Small", 24, 20)):
        add(SKIN + "Topbar-" + size + "-L@4x.png", three_part(w, h, "L", base=STONE_DARK))
        add(SKIN + "Topbar-" + size + "-R@4x.png", three_part(w, h, "R", base=STONE_DARK))
    add(SKIN + "Topbar-Middle@4x.png", three_part(20, 28, "M", base=STONE_DARK))
    add(SKIN + "Titlebar-L@4x.png", plate(20, 24, "L", decorative=True))
    add(SKIN + "Titlebar-R@4x.png", plate(20, 24, "R", decorative=True))
    for kind in ("Close", "Maximize", "Resize"):
        add(SKIN + kind + "@4x.png", window_button(kind, False))
        add(SKIN + kind + " (glow)@4x.png", window_button(kind, True))

    # Scroll bars: parts of 16 units; the slider thumb is 28 high.
    for bar, back, fore in (("HScroll", "L", "left"), ("HScroll", "R", "right"), ("VScroll", "U", "up"),
                            ("VScroll", "D", "down")):
        add(SKIN + bar + "-" + back + "@4x.png", scroll_button(fore))
        add(SKIN + bar + "-" + back + " (glow)@4x.png", scroll_button(fore, glow=True))
    for name, sides in (("HScroll-L-Back", "LTB"), ("HScroll-M-Back", "TB"), ("HScroll-R-Back", "TBR"),
                        ("VScroll-U-Back", "LTR"), ("VScroll-M-Back", "LR"), ("VScroll-D-Back", "LBR")):
        add(SKIN + name + "@4x.png", track(16, 16, sides))
    add(SKIN + "VScroll-D (to the end)@4x.png", scroll_button("down", to_end=True))
    add(SKIN + "VScroll-D (to the end glow)@4x.png", scroll_button("down", glow=True, to_end=True))
    add(SKIN + "Scroll Ball@4x.png", ball(16, 16, False))
    add(SKIN + "Scroll Ball (glow)@4x.png", ball(16, 16, True))
    add(SKIN + "Scroll Slider@4x.png", slider(16, 28, False))
    add(SKIN + "Scroll Slider (glow)@4x.png", slider(16, 28, True))

    # Skinned buttons: 30 high with 20-unit caps and a 32-unit middle; tab buttons 28 high.
    for pressed in ("", "-Pressed"):
        for glow in ("", "-Glow"):
            for part, width in (("L", 20), ("M", 32), ("R", 20)):
                add(SKIN + "Button" + pressed + glow + "-" + part + "@4x.png",
                    three_part(width, 30, part, pressed=bool(pressed), glow=bool(glow)))
    for state in ("", "-Glow", "-Active"):
        for part, width in (("L", 20), ("M", 32), ("R", 20)):
            add(SKIN + "TabButton" + state + "-" + part + "@4x.png",
                three_part(width, 28, part, glow=state == "-Glow", base=ACTIVE if state == "-Active" else STONE))

    # Check and radio boxes.
    for kind, round_box in (("CheckBox", False), ("RadioBox", True)):
        for suffix, checked, glow in (("", False, False), (" (checked)", True, False), (" (glow)", False, True),
                                      (" (checked glow)", True, True)):
            add(SKIN + kind + suffix + "@4x.png", box_button(16, 16, checked, glow, round_box))

    # Text plates: 24 high, 28 with a decal.
    add(SKIN + "Text-L@4x.png", plate(20, 24, "L"))
    add(SKIN + "Text-L-Decorative@4x.png", plate(20, 24, "L", decorative=True))
    for decal in ("Circle", "Shield", "Stat"):
        add(SKIN + "Text-L-" + decal + "@4x.png", plate(28, 28, "L", decal=decal))
    add(SKIN + "Text-M@4x.png", plate(20, 24, "M"))
    add(SKIN + "Text-R@4x.png", plate(20, 24, "R"))
    add(SKIN + "Text-R-Decorative@4x.png", plate(20, 24, "R", decorative=True))

    # Borders: the icon frame of 36 units, and the panel frame pieces. The decorative panel pieces
    # are named without "@4x", as the border control spells them, so they are drawn at one pixel
    # per unit to come out as large as the plain ones.
    add(SKIN + "Borders/IconBorder@4x.png", icon_border(False))
    add(SKIN + "Borders/IconBorder-Decorative@4x.png", icon_border(True))
    plain = (("UL", "LT"), ("TOP", "T"), ("UR", "TR"), ("RGT", "R"), ("DR", "RB"), ("BOT", "B"), ("DL", "LB"),
             ("LFT", "L"))
    for name, sides in plain:
        add(SKIN + "Borders/IBorder-" + name + "@4x.png", frame_piece(8, 8, sides))
    for name, sides in (("UL", "LT"), ("U", "T"), ("UR", "TR"), ("R", "R"), ("DR", "RB"), ("D", "B"),
                        ("DL", "LB"), ("L", "L")):
        add(SKIN + "Borders/IBorder-" + name + "-Decorative.png", frame_piece(8, 8, sides, decorative=True).reduced())

    # Dividers: 12 across the line.
    for prefix, horizontal, start, end in (("HDiv", True, "-L", "-R"), ("VDiv", False, "-T", "-B")):
        for suffix, piece, length in ((start, "start", 8), (end, "end", 8), ("-M", "ornament", 24), ("", "fill", 8)):
            w, h = (length, 12) if horizontal else (12, length)
            add(SKIN + "Dividers/" + prefix + suffix + "@4x.png", divider(w, h, horizontal, piece))

    # Experience bars: 32 high; "Empty" is the empty set, "Experience" a filled set.
    for name, filled in (("Empty", False), ("Experience", True)):
        for piece, width in (("-L", 8), ("-R", 8), ("-M", 16), ("", 8)):
            add(SKIN + "ExpBars/" + name + piece + "@4x.png", exp_bar(width, 32, filled, piece.lstrip("-")))

    # Toolbar bars: flat tiles that the lower toolbar stretches by tiling; each vital has a paler
    # regeneration tile, and the track lies behind them.
    for name, color in (("Track", TRACK), ("Health", RED), ("Mana", BLUE), ("Energy", GOLD),
                        ("Experience", GREEN)):
        add(SKIN + "Bars/" + name + "@4x.png", Canvas(4, 4, color))
        if name in ("Health", "Mana", "Energy"):
            add(SKIN + "Bars/" + name + " Regen@4x.png", Canvas(4, 4, lighter(color, 70)))

    # Mini buttons: 24 units, one sample type.
    for suffix, pressed, glow in (("", False, False), ("-Pressed", True, False), ("-Glow", False, True),
                                  ("-Pressed-Glow", True, True)):
        add(SKIN + "MiniButtons/Close" + suffix + "@4x.png", mini_button(pressed, glow))

    # Icons ("icons:" and "minicons:").
    for name in ("buy", "mail-compose", "sell", "stat-attack-speed", "stat-damage", "thumbs-down", "thumbs-up"):
        add("Gui/Art/Icons/Small/" + name + "@4x.png", icon(name))
    for name in ("arrow-up", "arrow-down", "arrow-left", "arrow-right", "buy", "close-no-2", "copy", "cut", "mail-open",
                 "mail-package", "mail-unopened", "paste", "sell"):
        add("Gui/Art/Icons/Mini/" + name + "@4x.png", icon(name))
    for name in ("guild-rank-01", "guild-rank-02", "guild-rank-05", "guild-rank-06", "guild-rank-07", "guild-rank-08",
                 "guild-rank-10", "guild-rank-11", "peace", "stat-damage"):
        add("Gui/Art/Icons/Mini/" + name + "@4x.png", icon(name, 16))
    for name, color, mark in ACTION_ICONS:
        add("Gui/Art/Icons/Actions/" + name + "@4x.png", action_icon(color, mark))
    # The social windows' icons and the conversation options' (the arrows and the close mark are
    # above).
    for name in ("bank", "chat-bubble", "citizen-star", "gm-crown", "key", "m-crown", "mail",
                 "mail-compose", "map", "menu-help", "party", "player-kick-block-mute", "player-kick-mute-block",
                 "quest-log", "religion", "skills", "spells", "statistics", "thumbs-down", "thumbs-up",
                 "trade"):
        add("Gui/Art/Icons/Mini/" + name + "@4x.png", social_icon(name))
    # The map editor's window icon.
    add("Gui/Art/Icons/Small/map@4x.png", social_icon("map"))

    # Cursors named by "Gui/Cursors.xml".
    add("Gui/Art/Cursors/Default@4x.png", cursor_arrow())
    add("Gui/Art/Cursors/Wait@4x.png", cursor_wait())
    add("Gui/Art/Cursors/Text@4x.png", cursor_text())
    add("Gui/Art/Cursors/Drag and Drop@4x.png", cursor_drag())
    add("Gui/Art/Cursors/Ping@4x.png", cursor_ping())
    return files


def write_if_changed(path, data):
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # A name of its own per process: two builds may make the same data at once.
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)
    return True


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    with open(os.path.abspath(__file__), "rb") as source:
        digest = hashlib.sha256(source.read()).hexdigest()
    # The stamp holds the digest of this script and the files it made.
    stamp = os.path.join(data, "Gui", "Art", ".stamp")
    try:
        with open(stamp) as existing:
            lines = existing.read().splitlines()
        if lines and lines[0] == digest and all(os.path.isfile(os.path.join(data, p)) for p in lines[1:]):
            return 0
    except FileNotFoundError:
        pass
    files = art()
    written = sum(write_if_changed(os.path.join(data, path), canvas.png()) for path, canvas in sorted(files.items()))
    write_if_changed(stamp, "\n".join([digest] + sorted(files)).encode() + b"\n")
    print("GUI art: %d files, %d written" % (len(files), written))
    return 0


if __name__ == "__main__":
    sys.exit(main())
