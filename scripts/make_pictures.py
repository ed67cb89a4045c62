#!/usr/bin/env python3
"""Draws every picture of the program as SVG and renders it to PNG with rsvg-convert.

Run from anywhere: python3 scripts/make_pictures.py. It writes images/ and compare/images/ again,
the same files each time (rsvg-convert from librsvg2-bin, text in DejaVu Sans). Nothing is taken
from anywhere: every shape is drawn here.
"""

import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT = "DejaVu Sans"

# The program's colours.
TEAL_DARK = "#17506a"
TEAL = "#1f6f8b"
TEAL_LIGHT = "#3a9bb8"
INK = "#2b3a48"
COPY = "#2e9e3e"
DELETE = "#d0312d"
FOLDER_FILL, FOLDER_LINE = "#f2c94c", "#9a7400"
PLAIN_FILL, PLAIN_LINE = "#dbe7f3", "#3a5a78"
NEWER_FILL, NEWER_LINE = "#8fd46b", "#2f6b1f"
OLDER_FILL, OLDER_LINE = "#e6e6e6", "#858585"
CONFLICT_FILL, CONFLICT_LINE = "#f7b955", "#8a5a00"
NEW_FILL = "#ffffff"


def svg(width, height, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}"><defs>{defs}</defs>{body}</svg>')


def gradient(name, top, bottom, horizontal=False):
    x2, y2 = ("1", "0") if horizontal else ("0", "1")
    return (f'<linearGradient id="{name}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            '</linearGradient>')


def text(x, y, size, words, fill="#ffffff", weight="bold", anchor="start"):
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'fill="{fill}" text-anchor="{anchor}">{words}</text>')


# Small glyphs, drawn into a box whose top-left corner is (x, y).

def page(x, y, fill, line, w=11, h=14):
    fold = 4
    return (f'<path d="M{x + .5} {y + .5} h{w - fold} l{fold} {fold} v{h - fold} h{-w} z" '
            f'fill="{fill}" stroke="{line}" stroke-width="1"/>'
            f'<path d="M{x + w - fold + .5} {y + .5} v{fold} h{fold}" fill="none" stroke="{line}" '
            'stroke-width="1"/>')


def folder(x, y, w=14, h=11):
    return (f'<path d="M{x + .5} {y + 2.5} h5 l1.5 -2 h{w - 6.5} v{h - .5} h{-w} z" '
            f'fill="{FOLDER_FILL}" stroke="{FOLDER_LINE}" stroke-width="1"/>'
            f'<path d="M{x + .5} {y + 4.5} h{w}" stroke="{FOLDER_LINE}" stroke-width="1"/>')


def empty_slot(x, y, w=12, h=14):
    return (f'<rect x="{x + .5}" y="{y + .5}" width="{w - 1}" height="{h - 1}" rx="1.5" fill="none" '
            'stroke="#a0a0a0" stroke-width="1" stroke-dasharray="2 1.5"/>')


def cross(cx, cy, r, color=DELETE, width=2):
    return (f'<path d="M{cx - r} {cy - r} L{cx + r} {cy + r} M{cx + r} {cy - r} L{cx - r} {cy + r}" '
            f'stroke="{color}" stroke-width="{width}" stroke-linecap="round"/>')


def deleted_slot(x, y):
    return empty_slot(x, y) + cross(x + 6, y + 7, 3.5)


def arrow(x1, x2, y, color, width=2):
    head = 4 if x2 > x1 else -4
    return (f'<path d="M{x1} {y} H{x2 - head * .5}" stroke="{color}" stroke-width="{width}"/>'
            f'<path d="M{x2} {y} l{-head} -3.5 v7 z" fill="{color}"/>')


def equal_sign(cx, cy, color=PLAIN_LINE):
    return (f'<path d="M{cx - 4} {cy - 2} h8 M{cx - 4} {cy + 2} h8" stroke="{color}" '
            'stroke-width="1.5"/>')


def unequal_sign(cx, cy):
    return equal_sign(cx, cy, CONFLICT_LINE) + (
        f'<path d="M{cx + 2.5} {cy - 5} L{cx - 2.5} {cy + 5}" stroke="{CONFLICT_LINE}" stroke-width="1.5"/>')


# The compare images, 80 x 16: the left entry, a middle mark, the right entry.

LEFT_X, RIGHT_X = 9, 59


def side(kind, x):
    """One side of a compare row: a drawn entry or a marker of its absence."""
    if kind == "folder":
        return folder(x - 1, 2)
    if kind == "none":
        return empty_slot(x, 1)
    if kind == "deleted":
        return deleted_slot(x, 1)
    fill, line = {"new": (NEW_FILL, PLAIN_LINE), "plain": (PLAIN_FILL, PLAIN_LINE),
                  "newer": (NEWER_FILL, NEWER_LINE), "older": (OLDER_FILL, OLDER_LINE),
                  "conflict": (CONFLICT_FILL, CONFLICT_LINE)}[kind]
    body = page(x, 1, fill, line)
    if kind == "newer":
        body += f'<circle cx="{x + 5.5}" cy="{10}" r="2" fill="{NEWER_LINE}"/>'
    return body


def doomed(x):
    """The badge of an entry that the synchronisation deletes."""
    return f'<circle cx="{x + 11}" cy="11.5" r="4" fill="#ffffff"/>' + cross(x + 11, 11.5, 2.2, width=1.6)


def compare_image(left, right, middle):
    body = side(left, LEFT_X) + side(right, RIGHT_X)
    if middle == "copy_ltr":
        body += arrow(30, 50, 8, COPY)
    elif middle == "copy_rtl":
        body += arrow(50, 30, 8, COPY)
    elif middle == "delete_ltr":
        body += arrow(30, 50, 8, DELETE) + doomed(RIGHT_X)
    elif middle == "delete_rtl":
        body += arrow(50, 30, 8, DELETE) + doomed(LEFT_X)
    elif middle == "equal":
        body += equal_sign(40, 8)
    elif middle == "conflict":
        body += unequal_sign(40, 8)
    return svg(80, 16, body)


def compare_images():
    rows = {
        "folder_l": ("folder", "none", ""),
        "folder_l_ltr": ("folder", "none", "copy_ltr"),
        "folder_l_rtl": ("folder", "none", "delete_rtl"),
        "folder_r": ("none", "folder", ""),
        "folder_r_ltr": ("none", "folder", "delete_ltr"),
        "folder_r_rtl": ("none", "folder", "copy_rtl"),
        "folders": ("folder", "folder", "equal"),
        "equal_files": ("plain", "plain", "equal"),
        "newer_left": ("newer", "older", ""),
        "newer_left_ltr": ("newer", "older", "copy_ltr"),
        "newer_left_rtl": ("newer", "older", "copy_rtl"),
        "newer_right": ("older", "newer", ""),
        "newer_right_ltr": ("older", "newer", "copy_ltr"),
        "newer_right_rtl": ("older", "newer", "copy_rtl"),
        "single_left": ("new", "none", ""),
        "single_left_ltr": ("new", "none", "copy_ltr"),
        "single_left_rtl": ("new", "none", "delete_rtl"),
        "single_right": ("none", "new", ""),
        "single_right_ltr": ("none", "new", "delete_ltr"),
        "single_right_rtl": ("none", "new", "copy_rtl"),
        "orphan_left": ("new", "deleted", ""),
        "orphan_left_ltr": ("new", "deleted", "copy_ltr"),
        "orphan_left_rtl": ("new", "deleted", "delete_rtl"),
        "orphan_right": ("deleted", "new", ""),
        "orphan_right_ltr": ("deleted", "new", "delete_ltr"),
        "orphan_right_rtl": ("deleted", "new", "copy_rtl"),
        "conflict": ("conflict", "conflict", "conflict"),
        "conflict_ltr": ("conflict", "conflict", "copy_ltr"),
        "conflict_rtl": ("conflict", "conflict", "copy_rtl"),
    }
    return {f"compare/images/main_compare_{name}.png": compare_image(*row) for name, row in rows.items()}


# The product's mark: two arrows chasing each other round a "Z".

def ring_arrows(cx, cy, r, color, width):
    def point(angle):
        return cx + r * math.cos(math.radians(angle)), cy + r * math.sin(math.radians(angle))

    body = ""
    for start in (200, 20):
        x1, y1 = point(start)
        x2, y2 = point(start + 130)
        body += (f'<path d="M{x1:.2f} {y1:.2f} A{r} {r} 0 0 1 {x2:.2f} {y2:.2f}" fill="none" '
                 f'stroke="{color}" stroke-width="{width}" stroke-linecap="round"/>')
        tip = math.radians(start + 130)
        tx, ty = point(start + 145)
        side_x, side_y = math.cos(tip) * width * 1.3, math.sin(tip) * width * 1.3
        body += (f'<path d="M{tx:.2f} {ty:.2f} L{x2 + side_x:.2f} {y2 + side_y:.2f} '
                 f'L{x2 - side_x:.2f} {y2 - side_y:.2f} z" fill="{color}"/>')
    return body


def mark(cx, cy, size, color="#ffffff"):
    s = size / 64
    z = (f'<path d="M{cx - 11 * s:.2f} {cy - 11 * s:.2f} h{22 * s:.2f} l{-18 * s:.2f} {22 * s:.2f} '
         f'h{18 * s:.2f}" fill="none" stroke="{color}" stroke-width="{5 * s:.2f}" stroke-linejoin="round" '
         'stroke-linecap="round"/>')
    return ring_arrows(cx, cy, 22 * s, color, 4 * s) + z


def logo(size, top=TEAL_LIGHT, bottom=TEAL_DARK, name="logo"):
    r = size * .18
    return svg(size, size,
               f'<rect x="1" y="1" width="{size - 2}" height="{size - 2}" rx="{r}" fill="url(#{name})"/>'
               + mark(size / 2, size / 2, size),
               gradient(name, top, bottom))


def zarn_document():
    return svg(16, 16, page(2, 0, "#ffffff", TEAL_DARK, 12, 15)
               + f'<rect x="4" y="6" width="8" height="8" rx="1.5" fill="{TEAL}"/>' + mark(8, 10, 9))


# The main page's big buttons, 64 x 64.

def gear(cx, cy, r_out, r_in, teeth, color):
    points = []
    for i in range(teeth * 4):
        angle = 2 * math.pi * i / (teeth * 4)
        r = r_out if i % 4 in (1, 2) else r_in
        points.append(f"{cx + r * math.cos(angle):.2f},{cy + r * math.sin(angle):.2f}")
    return f'<polygon points="{" ".join(points)}" fill="{color}" stroke="{INK}" stroke-width="1.5"/>'


def button_sync():
    return svg(64, 64, '<circle cx="32" cy="32" r="29" fill="url(#g)"/>' + ring_arrows(32, 32, 18, "#ffffff", 5),
               gradient("g", "#5cc36a", "#23803a"))


def button_compare():
    body = (page(6, 10, PLAIN_FILL, PLAIN_LINE, 22, 30) + page(36, 10, NEWER_FILL, NEWER_LINE, 22, 30)
            + '<circle cx="38" cy="40" r="11" fill="#ffffff" fill-opacity=".6" stroke="#2b3a48" stroke-width="3"/>'
            + '<path d="M46 48 L57 59" stroke="#2b3a48" stroke-width="5" stroke-linecap="round"/>')
    for y in (18, 23, 28):
        body += f'<path d="M10 {y} h14 M40 {y} h14" stroke="{PLAIN_LINE}" stroke-width="1.5"/>'
    return svg(64, 64, body)


def button_preferences():
    return svg(64, 64, gear(32, 32, 28, 21, 10, "#aab7c4")
               + '<circle cx="32" cy="32" r="9" fill="#ffffff" stroke="#2b3a48" stroke-width="1.5"/>')


# Project commands, 16 x 16: the project page with a badge.

def project(badge):
    body = page(1, 0, "#ffffff", TEAL_DARK, 11, 14) + f'<path d="M3.5 6 h6 M3.5 8.5 h6 M3.5 11 h4" stroke="{TEAL}"/>'
    return svg(16, 16, body + badge)


def plus(cx, cy, r, color, width=2.2):
    return (f'<path d="M{cx - r} {cy} H{cx + r} M{cx} {cy - r} V{cy + r}" stroke="{color}" '
            f'stroke-width="{width}" stroke-linecap="round"/>')


def badge_circle(color):
    return f'<circle cx="11.5" cy="11.5" r="4.5" fill="{color}"/>'


PROJECT_CREATE = project(badge_circle(COPY) + plus(11.5, 11.5, 2.5, "#ffffff", 1.6))
PROJECT_MODIFY = project('<path d="M8 15 l1 -3.5 l5.5 -5.5 l2.5 2.5 l-5.5 5.5 z" fill="#f2a93b" stroke="#7a4a00"/>')
PROJECT_COPY = svg(16, 16, page(4, 2, "#ffffff", TEAL_DARK, 11, 14) + page(1, 0, "#ffffff", TEAL_DARK, 11, 14)
                   + f'<path d="M3.5 6 h6 M3.5 8.5 h6" stroke="{TEAL}"/>')
PROJECT_REMOVE = project(badge_circle(DELETE) + cross(11.5, 11.5, 2, "#ffffff", 1.6))


# Progress steps and real-time state, 16 x 16.

def step_arrow(color):
    return svg(16, 16, f'<path d="M2 5 h6 v-4 l7 7 l-7 7 v-4 h-6 z" fill="{color}" stroke="#00000040"/>')


def tick(color, width=2.6):
    return f'<path d="M3 8.5 l3.2 3.5 l7 -8" fill="none" stroke="{color}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>'


def zidaded(enabled):
    color = COPY if enabled else "#9a9a9a"
    body = f'<circle cx="8" cy="8" r="7.5" fill="{color}"/>' + ring_arrows(8, 8, 4.6, "#ffffff", 1.6)
    if not enabled:
        body += f'<path d="M3 13 L13 3" stroke="{DELETE}" stroke-width="2"/>'
    return svg(16, 16, body)


# General small icons, 16 x 16 unless said.

def simple(body):
    return svg(16, 16, body)


def arrow_icon(angle):
    return simple(f'<g transform="rotate({angle} 8 8)"><path d="M1 8 l6 -6 v4 h8 v4 h-8 v4 z" fill="{TEAL}" '
                  f'stroke="{TEAL_DARK}" stroke-linejoin="round"/></g>')


def computer(multi, direction):
    def screen(x, y, scale):
        w, h = 36 * scale, 26 * scale
        return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="2" fill="#d9e1e8" stroke="{INK}" stroke-width="1.5"/>'
                f'<rect x="{x + 3 * scale}" y="{y + 3 * scale}" width="{w - 6 * scale}" height="{h - 6 * scale}" fill="url(#s)"/>'
                f'<path d="M{x + w / 2 - 5 * scale} {y + h + 6 * scale} h{10 * scale} l-2 {-6 * scale} h{-6 * scale} z" fill="#9aa8b5"/>')

    if multi:
        body = screen(14, 2, .8) + screen(4, 12, .8)
    else:
        body = screen(6, 6, 1)
    label = "L" if direction == "left" else "R"
    body += (f'<circle cx="{40}" cy="{38}" r="8" fill="{COPY if direction == "left" else TEAL}" stroke="#ffffff" stroke-width="1.5"/>'
             + text(40, 42.5, 11, label, anchor="middle"))
    return svg(48, 48, body, gradient("s", TEAL_LIGHT, TEAL_DARK))


def power():
    return simple('<path d="M4.8 4.2 A5.5 5.5 0 1 0 11.2 4.2" fill="none" stroke="#c0392b" stroke-width="2.2" stroke-linecap="round"/>'
                  '<path d="M8 1.5 V8" stroke="#c0392b" stroke-width="2.2" stroke-linecap="round"/>')


def question(size):
    s = size / 16
    return svg(size, size, f'<circle cx="{8 * s}" cy="{8 * s}" r="{7.3 * s}" fill="url(#q)" stroke="{TEAL_DARK}" stroke-width="{s * .8}"/>'
               + text(8 * s, 12.3 * s, 12 * s, "?", anchor="middle"), gradient("q", TEAL_LIGHT, TEAL))


def exchange():
    return simple(arrow(2, 14, 5, TEAL, 1.8) + arrow(14, 2, 11, COPY, 1.8))


def general_sync():
    return simple(f'<circle cx="8" cy="8" r="7.5" fill="{COPY}"/>' + ring_arrows(8, 8, 4.6, "#ffffff", 1.6))


# Tall strips and banners.

def left_image():
    width, height = 110, 180
    body = (f'<rect width="{width}" height="{height}" fill="url(#h)"/>'
            f'<rect width="{width}" height="{height}" fill="url(#v)"/>'
            + mark(55, 52, 64) + text(55, 112, 22, "Zarn", anchor="middle")
            + text(55, 130, 10, "Zarnwell", fill="#d6eef5", weight="normal", anchor="middle"))
    defs = (gradient("h", TEAL_DARK, TEAL, horizontal=True)
            + '<linearGradient id="v" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff" stop-opacity=".18"/>'
              '<stop offset=".8" stop-color="#ffffff" stop-opacity="0"/></linearGradient>')
    return svg(width, height, body, defs)


def left_fill():
    return svg(110, 40, '<rect width="110" height="40" fill="url(#h)"/>', gradient("h", TEAL_DARK, TEAL, horizontal=True))


def banner_left(title):
    return svg(240, 56, '<rect width="240" height="56" fill="url(#b)"/>' + mark(28, 28, 44)
               + text(58, 27, 18, "Zarn") + text(58, 44, 11, title, fill="#d6eef5", weight="normal"),
               gradient("b", TEAL, TEAL_DARK))


def banner_center():
    return svg(40, 56, '<rect width="40" height="56" fill="url(#b)"/>', gradient("b", TEAL, TEAL_DARK))


def banner_right():
    body = '<rect width="120" height="56" fill="url(#b)"/>'
    body += '<g opacity=".25">' + ring_arrows(92, 28, 20, "#ffffff", 4) + ring_arrows(92, 28, 9, "#ffffff", 2.5) + '</g>'
    return svg(120, 56, body, gradient("b", TEAL, TEAL_DARK))


def updates_banner():
    body = ('<rect width="240" height="56" fill="url(#b)"/>'
            '<circle cx="28" cy="28" r="20" fill="#ffffff" fill-opacity=".15"/>'
            '<path d="M24 12 h8 v14 h7 l-11 12 l-11 -12 h7 z" fill="#ffffff"/>'
            '<path d="M15 42 h26" stroke="#ffffff" stroke-width="3" stroke-linecap="round"/>'
            + text(58, 27, 18, "Zarn") + text(58, 44, 11, "Check for updates", fill="#d6eef5", weight="normal"))
    return svg(240, 56, body, gradient("b", TEAL, TEAL_DARK, horizontal=True))


def about_picture():
    body = ('<rect width="140" height="200" rx="8" fill="url(#a)"/>' + mark(70, 70, 90)
            + text(70, 148, 26, "Zarn", anchor="middle")
            + text(70, 168, 12, "Zarnwell", fill="#d6eef5", weight="normal", anchor="middle")
            + text(70, 186, 9, "folders kept in step", fill="#bfe3ee", weight="normal", anchor="middle"))
    return svg(140, 200, body, gradient("a", TEAL_LIGHT, TEAL_DARK))


def general_images():
    images = {
        "main_button_sync": button_sync(),
        "main_button_compare": button_compare(),
        "main_button_preferences": button_preferences(),
        "main_button_project_create": PROJECT_CREATE,
        "main_button_project_modify": PROJECT_MODIFY,
        "main_button_project_copy": PROJECT_COPY,
        "main_button_project_remove": PROJECT_REMOVE,
        "main_progress_arrow": step_arrow(TEAL_LIGHT),
        "main_progress_arrow_gray": step_arrow("#c4c4c4"),
        "main_progress_green_tick": simple(tick(COPY)),
        "main_zidaded_enabled": zidaded(True),
        "main_zidaded_disabled": zidaded(False),
        "zarn": logo(64),
        "zarn_document": zarn_document(),
        "zarn_tray": logo(32),
        "zarn_tray_disabled": logo(32, "#b8b8b8", "#6f6f6f", "grey"),
        "general_add": simple(plus(8, 8, 6, COPY, 3)),
        "general_subtract": simple(f'<path d="M2 8 H14" stroke="{DELETE}" stroke-width="3" stroke-linecap="round"/>'),
        "general_remove": simple(cross(8, 8, 5.5, DELETE, 3)),
        "general_copy": PROJECT_COPY,
        "general_folder": simple(folder(1, 2, 14, 12)),
        "general_ok": simple(tick(COPY)),
        "general_stop": simple(f'<circle cx="8" cy="8" r="7" fill="{DELETE}"/><path d="M4 8 H12" stroke="#ffffff" stroke-width="2.5"/>'),
        "general_pause": simple(f'<rect x="3" y="2" width="4" height="12" rx="1" fill="{TEAL}"/><rect x="9" y="2" width="4" height="12" rx="1" fill="{TEAL}"/>'),
        "general_play": simple(f'<path d="M4 2 L14 8 L4 14 z" fill="{COPY}" stroke="#1f6b2a" stroke-linejoin="round"/>'),
        "general_power_standby": power(),
        "general_question": question(32),
        "general_arrow_left": arrow_icon(0),
        "general_arrow_up": arrow_icon(90),
        "general_arrow_down": arrow_icon(-90),
        "general_sync": general_sync(),
        "general_computer_left": computer(False, "left"),
        "general_computer_right": computer(False, "right"),
        "general_computer_left_multi": computer(True, "left"),
        "general_computer_right_multi": computer(True, "right"),
        "dialog_wizard_exchange": exchange(),
        "dialog_main_leftimage": left_image(),
        "dialog_main_leftimage_fill": left_fill(),
        "dialog_wizard_banner_left": banner_left("Project Wizard"),
        "dialog_wizard_banner_center": banner_center(),
        "dialog_wizard_banner_right": banner_right(),
        "dialog_templates_banner_left": banner_left("Sync Templates"),
        "dialog_templates_banner_center": banner_center(),
        "dialog_templates_banner_right": banner_right(),
        "dialog_quicksync_banner_left": banner_left("Quicksync"),
        "dialog_quicksync_banner_center": banner_center(),
        "dialog_quicksync_banner_right": banner_right(),
        "dialog_updates": updates_banner(),
        "dialog_about": about_picture(),
    }
    return {f"images/{name}.png": picture for name, picture in images.items()}


def main():
    pictures = {**compare_images(), **general_images()}
    with tempfile.TemporaryDirectory() as scratch:
        for relative, picture in sorted(pictures.items()):
            source = os.path.join(scratch, "picture.svg")
            with open(source, "w", encoding="utf-8") as out:
                out.write(picture)
            target = os.path.join(ROOT, relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            subprocess.run(["rsvg-convert", "--format=png", "--output", target, source], check=True)
    print(f"{len(pictures)} pictures written", file=sys.stderr)


if __name__ == "__main__":
    main()
