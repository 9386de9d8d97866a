#!/usr/bin/python3
"""Generates the C++ table of the compiled-in web pages from the front-end build's output.

Lists the folder as it is now (the build gives scripts and styles hashed names, so there is no
fixed list), compresses every file with Brotli, and writes a C++ source defining the functions of
src/assets/asset_table.h: the entries sorted by key, and the SHA-256 hashes of the scripts.
Uses Debian's python3-brotli (run it with /usr/bin/python3).
Usage: make-asset-table.py <ui/dist folder> <output .cpp>
"""
import base64
import hashlib
import os
import pathlib
import sys

import brotli

# Quality 11 takes ~25 s on the PDF engine's WebAssembly for 15% less; 9 takes ~3 s.
QUALITY = 9
WINDOW_BITS = 24
LITERAL_LINE = 96  # source characters per line of a string literal


def list_assets(root):
    """(key, path) for every file below root, keyed "/" + its path with "/" separators."""
    found = []
    for folder, _dirs, files in os.walk(root):
        for name in files:
            path = pathlib.Path(folder) / name
            found.append(("/" + path.relative_to(root).as_posix(), path))
    return sorted(found, key=lambda item: item[0].encode())


def cpp_string(data):
    """Adjacent C++ string literals spelling exactly `data`. Octal escapes always take three
    digits, so a following digit is never read as part of them."""
    lines, line = [], []
    width = 0
    for byte in data:
        if 0x20 <= byte < 0x7F and byte not in b'"\\?':
            piece = chr(byte)
        else:
            piece = f"\\{byte:03o}"
        line.append(piece)
        width += len(piece)
        if width >= LITERAL_LINE:
            lines.append('"' + "".join(line) + '"')
            line, width = [], 0
    if line or not lines:
        lines.append('"' + "".join(line) + '"')
    return "\n    ".join(lines)


def cpp_text(text):
    return cpp_string(text.encode())


def script_hash(data):
    return "'sha256-" + base64.b64encode(hashlib.sha256(data).digest()).decode() + "'"


def generate(root):
    assets = list_assets(root)
    keys = [key for key, _ in assets]
    if "/index.html" not in keys:
        sys.exit(f"{root} has no index.html: build the front end first (scripts/build-ui.sh)")

    out = [
        "// Generated at build time by scripts/make-asset-table.py from the front end's build.",
        '#include "assets/asset_table.h"',
        "",
        "#include <array>",
        "",
        "namespace tavelin::asset_table {",
        "namespace {",
        "",
    ]
    hashes = []
    for index, (key, path) in enumerate(assets):
        data = path.read_bytes()
        packed = brotli.compress(data, quality=QUALITY, lgwin=WINDOW_BITS)
        out.append(f"// {key}: {len(data)} bytes")
        out.append(f"constexpr char kData{index}[] =\n    {cpp_string(packed)};")
        if key.endswith(".js"):
            hashes.append(script_hash(data))

    out.append("")
    out.append(f"constexpr std::array<StoredAsset, {len(assets)}> kAssets = {{{{")
    for index, (key, _) in enumerate(assets):
        out.append(f"    {{{cpp_text(key)}, {{kData{index}, sizeof kData{index} - 1}}}},")
    out.append("}};")
    out.append("")
    out.append(f"constexpr std::array<std::string_view, {len(hashes)}> kScriptHashes = {{{{")
    out.extend(f"    {cpp_text(h)}," for h in hashes)
    out.append("}};")
    out += [
        "",
        "}  // namespace",
        "",
        "std::span<const StoredAsset> stored_assets() { return kAssets; }",
        "",
        "std::span<const std::string_view> script_hashes() { return kScriptHashes; }",
        "",
        "}  // namespace tavelin::asset_table",
        "",
    ]
    return "\n".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-asset-table.py <ui/dist folder> <output .cpp>")
    root, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    source = generate(root)
    # Written under another name first, so a failed run never leaves half a table behind.
    partial = target.with_name(target.name + ".partial")
    partial.write_text(source)
    partial.replace(target)


if __name__ == "__main__":
    main()
