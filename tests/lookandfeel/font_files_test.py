"""Checks the committed Vardosk NoMono font files: names, weights, advances and flags.

Usage: /usr/bin/python3 font_files_test.py RESOURCES_DIR
"""

import pathlib
import sys
import unittest

from fontTools.ttLib import TTFont

RESOURCES = pathlib.Path(sys.argv.pop(1)) if len(sys.argv) > 1 else pathlib.Path("resources")

# file: (name IDs 1, 2, 4, 6, 16, 17 (None where absent), weight class)
FACES = {
    "VardoskNoMono-Regular.ttf": (("Vardosk NoMono", "Regular", "Vardosk NoMono Regular", "RobotoMono-Regular",
                                   None, None), 400),
    "VardoskNoMono-Medium.ttf": (("Vardosk NoMono Medium", "Regular", "Vardosk NoMono Medium",
                                  "RobotoMono-Medium", "Vardosk NoMono", "Medium"), 500),
    "VardoskNoMono-Bold.ttf": (("Vardosk NoMono", "Bold", "Vardosk NoMono Bold", "RobotoMono-Bold", None, None),
                               700),
}
NAME_IDS = (1, 2, 4, 6, 16, 17)
# Horizontal bounds, as in Roboto Mono, of glyphs that reuse the narrowed glyphs as components:
# ellipsis (period) and U+04C5 (comma). They must not move with their components.
UNCHANGED_BOUNDS = {
    "VardoskNoMono-Regular.ttf": {0x2026: (265, 1318), 0x04C5: (47, 1252)},
    "VardoskNoMono-Medium.ttf": {0x2026: (170, 1297), 0x04C5: (42, 1295)},
    "VardoskNoMono-Bold.ttf": {0x2026: (101, 1281), 0x04C5: (39, 1327)},
}
NARROW_ADVANCES = {" ": 492, ".": 492, ",": 553, ":": 553, ";": 553}
CELL_ADVANCE = 1229


class FontFiles(unittest.TestCase):
    def test_faces(self):
        self.assertTrue((RESOURCES / "OFL.txt").read_text().find("SIL OPEN FONT LICENSE Version 1.1") >= 0)
        for file_name, (names, weight_class) in FACES.items():
            with self.subTest(face=file_name):
                font = TTFont(RESOURCES / file_name)
                for name_id, expected in zip(NAME_IDS, names):
                    records = [record for record in font["name"].names if record.nameID == name_id]
                    if expected is None:
                        self.assertEqual(records, [], f"name ID {name_id}")
                    else:
                        self.assertTrue(records, f"name ID {name_id}")
                        for record in records:
                            self.assertEqual(record.toUnicode(), expected, f"name ID {name_id}")

                self.assertEqual(font["OS/2"].usWeightClass, weight_class)
                self.assertEqual(set(vars(font["OS/2"].panose).values()), {0})
                self.assertEqual(font["post"].isFixedPitch, 0)
                self.assertEqual(font["head"].unitsPerEm, 2048)
                self.assertEqual(len(font.getBestCmap()), 876)

    def test_advances_and_outlines(self):
        for file_name in FACES:
            with self.subTest(face=file_name):
                font = TTFont(RESOURCES / file_name)
                cmap = font.getBestCmap()
                glyf = font["glyf"]
                narrow = {cmap[ord(character)]: advance for character, advance in NARROW_ADVANCES.items()}
                for glyph_name, (advance, left_side_bearing) in font["hmtx"].metrics.items():
                    self.assertEqual(advance, narrow.get(glyph_name, CELL_ADVANCE), glyph_name)
                    if glyph_name in narrow:
                        glyph = glyf[glyph_name]
                        glyph.recalcBounds(glyf)
                        if glyph.numberOfContours != 0:
                            # Inside the narrowed cell, with a side bearing on each side.
                            self.assertGreater(glyph.xMin, 0, glyph_name)
                            self.assertLess(glyph.xMax, advance, glyph_name)
                            self.assertEqual(left_side_bearing, glyph.xMin, glyph_name)
                for code_point, bounds in UNCHANGED_BOUNDS[file_name].items():
                    glyph = glyf[cmap[code_point]]
                    glyph.recalcBounds(glyf)
                    self.assertEqual((glyph.xMin, glyph.xMax), bounds, f"U+{code_point:04X}")


if __name__ == "__main__":
    unittest.main()
