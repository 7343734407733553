#!/usr/bin/python3
"""Make the three embedded "Vardosk NoMono" faces from Roboto Mono.

The faces keep Roboto Mono's outlines and 0.6 em figure cells but give space and
full stop (0.24 em) and comma, colon and semicolon (0.27 em) narrower advances, so
that numbers with a decimal point or a colon set tighter in the value boxes.

Usage:
    /usr/bin/python3 tools/make_fonts.py [--source DIR] [--out DIR]

DIR for --source is the unpacked npm package @expo-google-fonts/roboto-mono@0.4.2
(the folder holding 400Regular/, 500Medium/, 700Bold/ and LICENSE_FONT). Without
--source the package is fetched with `npm pack` into a temporary folder. The output
goes to resources/ next to this script unless --out is given. Running the script
twice on the same source gives byte-identical files.
"""

import argparse
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile

from fontTools.ttLib import TTFont

PACKAGE = "@expo-google-fonts/roboto-mono@0.4.2"
FAMILY = "Vardosk NoMono"
UNITS_PER_EM = 2048
CELL_ADVANCE = 1229
MAPPED_CHARACTERS = 876

# Narrowed advances, by character.
NARROW_ADVANCES = {" ": 492, ".": 492, ",": 553, ":": 553, ";": 553}

# (source file, output file, name IDs 1, 2, 4, typographic family/subfamily or None, weight class)
FACES = [
    ("400Regular/RobotoMono_400Regular.ttf", "VardoskNoMono-Regular.ttf",
     FAMILY, "Regular", FAMILY + " Regular", None, 400),
    ("500Medium/RobotoMono_500Medium.ttf", "VardoskNoMono-Medium.ttf",
     FAMILY + " Medium", "Regular", FAMILY + " Medium", (FAMILY, "Medium"), 500),
    ("700Bold/RobotoMono_700Bold.ttf", "VardoskNoMono-Bold.ttf",
     FAMILY, "Bold", FAMILY + " Bold", None, 700),
]


def fetch_package(work_dir: pathlib.Path) -> pathlib.Path:
    subprocess.run(["npm", "pack", "--silent", PACKAGE], cwd=work_dir, check=True,
                   stdout=subprocess.DEVNULL)
    archive = next(work_dir.glob("*.tgz"))
    package = work_dir / "package"
    # Take only the files used, by their known names, rather than unpacking the whole archive.
    with tarfile.open(archive) as tar:
        for member in [face[0] for face in FACES] + ["LICENSE_FONT"]:
            target = package / member
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(tar.extractfile("package/" + member).read())
    return package


def check_source(font: TTFont, path: pathlib.Path) -> None:
    """Refuse a source that differs from the one the advances were chosen for."""
    advances = {advance for advance, _ in font["hmtx"].metrics.values()}
    problems = []
    if font["head"].unitsPerEm != UNITS_PER_EM:
        problems.append(f"units per em {font['head'].unitsPerEm}")
    if advances != {CELL_ADVANCE}:
        problems.append(f"advances {sorted(advances)}")
    if len(font.getBestCmap()) != MAPPED_CHARACTERS:
        problems.append(f"{len(font.getBestCmap())} mapped characters")
    if "gvar" in font or "CFF " in font:
        problems.append("not a static TrueType face")
    if problems:
        sys.exit(f"{path}: unexpected source face ({', '.join(problems)})")


def narrow_punctuation(font: TTFont) -> None:
    """Give the punctuation glyphs their narrower advances and centre their outlines in them.

    Colon and semicolon are composites of period and comma, and other glyphs (ellipsis,
    some Cyrillic letters) reuse them as components too. Every glyph's shift is applied
    once, and every component reference to a shifted glyph is moved back by that shift,
    so only the five narrowed glyphs change position and nothing else.
    """
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    cmap = font.getBestCmap()

    shifts = {}
    for character, advance in NARROW_ADVANCES.items():
        name = cmap[ord(character)]
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        if glyph.numberOfContours == 0:
            shifts[name] = 0
        else:
            shifts[name] = round((advance - (glyph.xMax - glyph.xMin)) / 2) - glyph.xMin

    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.x -= shifts.get(component.glyphName, 0)
            for component in glyph.components:
                component.x += shifts.get(name, 0)
        elif name in shifts and glyph.numberOfContours > 0:
            glyph.coordinates.translate((shifts[name], 0))

    for character, advance in NARROW_ADVANCES.items():
        name = cmap[ord(character)]
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        left_side_bearing = glyph.xMin if glyph.numberOfContours != 0 else 0
        hmtx[name] = (advance, left_side_bearing)


def set_names(font: TTFont, family: str, subfamily: str, full_name: str, typographic) -> None:
    name_table = font["name"]
    platforms = {(record.platformID, record.platEncID, record.langID) for record in name_table.names}
    name_table.removeNames(nameID=16)
    name_table.removeNames(nameID=17)
    for platform in platforms:
        name_table.setName(family, 1, *platform)
        name_table.setName(subfamily, 2, *platform)
        name_table.setName(full_name, 4, *platform)
        if typographic is not None:
            name_table.setName(typographic[0], 16, *platform)
            name_table.setName(typographic[1], 17, *platform)


def make_face(source: pathlib.Path, target: pathlib.Path, family, subfamily, full_name, typographic,
              weight_class) -> None:
    # Keep the source's timestamps so that the output is reproducible.
    font = TTFont(source, recalcTimestamp=False)
    check_source(font, source)

    narrow_punctuation(font)
    set_names(font, family, subfamily, full_name, typographic)

    os2 = font["OS/2"]
    os2.usWeightClass = weight_class
    for field in vars(os2.panose):
        setattr(os2.panose, field, 0)
    os2.recalcAvgCharWidth(font)
    # No longer monospaced: text layout must not assume one advance for every glyph.
    font["post"].isFixedPitch = 0

    font.save(target)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", type=pathlib.Path, help="unpacked " + PACKAGE)
    parser.add_argument("--out", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent / "resources")
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory() as work_dir:
        source = arguments.source or fetch_package(pathlib.Path(work_dir))
        arguments.out.mkdir(parents=True, exist_ok=True)
        for source_file, target_file, *face in FACES:
            make_face(source / source_file, arguments.out / target_file, *face)
        shutil.copyfile(source / "LICENSE_FONT", arguments.out / "OFL.txt")


if __name__ == "__main__":
    main()
