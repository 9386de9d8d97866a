#!/usr/bin/python3
"""Reduces the project's icon (ui/public/icon.png) to the program's icons: the 32 x 32 default
window icon as raw RGBA pixels in C++ source, and the bundle's icon files in icons/.

Uses Debian's python3-pil (run it with /usr/bin/python3). The output is the same on every run.
Usage: make-icons.py [output root]; by default the repository root, so that the committed files
are rewritten in place.
"""
import pathlib
import sys

from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "ui" / "public" / "icon.png"
PIXELS_FILE = pathlib.Path("src/config/default_icon_pixels.cpp")
ICO_SIZES = [(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (128, 128), (256, 256)]


def reduce(picture, side):
    # Premultiplied alpha while resampling, so transparent corners do not darken the border.
    return picture.convert("RGBa").resize((side, side), Image.LANCZOS).convert("RGBA")


def pixels_source(icon):
    data = icon.tobytes()
    assert len(data) == 32 * 32 * 4
    rows = []
    for start in range(0, len(data), 16):
        rows.append("    " + ", ".join(f"0x{b:02x}" for b in data[start:start + 16]) + ",")
    body = "\n".join(rows)
    return (
        "// Made by scripts/make-icons.py from ui/public/icon.png; run it again rather than edit.\n"
        '#include "config/default_icon.h"\n'
        "\n"
        "namespace tavelin {\n"
        "\n"
        "const std::array<std::uint8_t, kDefaultIconBytes> kDefaultIconPixels = {\n"
        f"{body}\n"
        "};\n"
        "\n"
        "}  // namespace tavelin\n"
    )


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT
    picture = Image.open(SOURCE)
    picture.load()
    (out / PIXELS_FILE).parent.mkdir(parents=True, exist_ok=True)
    (out / PIXELS_FILE).write_text(pixels_source(reduce(picture, 32)))

    icons = out / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    reduce(picture, 32).save(icons / "32x32.png", optimize=True)
    reduce(picture, 128).save(icons / "128x128.png", optimize=True)
    reduce(picture, 256).save(icons / "128x128@2x.png", optimize=True)
    reduce(picture, 256).save(icons / "icon.ico", sizes=ICO_SIZES)
    reduce(picture, 1024).save(icons / "icon.icns")


if __name__ == "__main__":
    main()
