#!/usr/bin/env python3
"""Writes the built-in nozzle test page: one A4 page with a solid block and a nozzle-check
pattern for each of cyan, magenta, yellow and black, in DeviceCMYK so that each ink prints alone.

The PDF is written by hand (no third-party modules) and is the same byte for byte on every run.
Usage: make-nozzle-page.py [output file]; by default resources/Inkjet Printer Nozzle Test Page.pdf.
"""
import pathlib
import sys

PAGE_W, PAGE_H = 595, 842  # A4 in points
MARGIN = 50
INKS = [("Cyan", "1 0 0 0"), ("Magenta", "0 1 0 0"), ("Yellow", "0 0 1 0"), ("Black", "0 0 0 1")]


def text(x, y, size, font, string, ink="0 0 0 1"):
    escaped = string.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    return f"BT {ink} k /{font} {size} Tf {x} {y} Td ({escaped}) Tj ET"


def staircase(x, y, ink):
    """Short horizontal strokes stepping up in eight rows, as nozzle checks print them: a missing
    or broken step shows a clogged nozzle."""
    ops = [f"{ink} K 0.5 w"]
    for column in range(12):
        for row in range(8):
            left = x + column * 10 + row * 1.2
            top = y + row * 3
            ops.append(f"{left:.1f} {top:.1f} m {left + 8:.1f} {top:.1f} l S")
    return ops


def hairlines(x, y, ink):
    """Fine vertical lines one point apart; gaps or bends show misfiring nozzles."""
    ops = [f"{ink} K 0.3 w"]
    for i in range(60):
        left = x + i * 2
        ops.append(f"{left:.1f} {y} m {left:.1f} {y + 40} l S")
    return ops


def content():
    ops = [
        text(MARGIN, PAGE_H - 70, 22, "F2", "Inkjet Printer Nozzle Test Page"),
        text(MARGIN, PAGE_H - 92, 10, "F1",
             "Every block should be solid and every line pattern whole. Gaps, streaks or missing"),
        text(MARGIN, PAGE_H - 106, 10, "F1",
             "steps in a colour mean its nozzles are clogged: run the printer's head cleaning."),
    ]
    row_height = 160
    for index, (name, ink) in enumerate(INKS):
        top = PAGE_H - 150 - index * row_height
        ops.append(text(MARGIN, top - 14, 13, "F2", name))
        ops.append(f"{ink} k {MARGIN} {top - 130} 120 100 re f")
        ops.extend(staircase(MARGIN + 150, top - 60, ink))
        ops.extend(hairlines(MARGIN + 150, top - 130, ink))
        ops.append(f"{ink} k {MARGIN + 310} {top - 130} 135 100 re f")
        ops.append("1 g " + " ".join(
            f"{MARGIN + 318 + i * 13} {top - 122} 6 84 re" for i in range(10)) + " f")
    ops.append(text(MARGIN, 40, 8, "F1", "Tavelin nozzle test page, A4"))
    return "\n".join(ops).encode("ascii")


def build_pdf():
    stream = content()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {PAGE_W} {PAGE_H}] "
        f"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>".encode("ascii"),
        b"<< /Length " + str(len(stream)).encode("ascii") + b" >>\nstream\n" + stream +
        b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        b"<< /Title (Inkjet Printer Nozzle Test Page) /Producer (Tavelin) >>",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n".encode("ascii") + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode("ascii")
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode("ascii")
    out += (f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R /Info {len(objects)} 0 R >>\n"
            f"startxref\n{xref}\n%%EOF\n").encode("ascii")
    return bytes(out)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else (
        root / "resources" / "Inkjet Printer Nozzle Test Page.pdf")
    target.write_bytes(build_pdf())


if __name__ == "__main__":
    main()
