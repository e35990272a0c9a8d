#!/usr/bin/env python3
"""Cuts a colour emoji font down to the given flags, for the language picker.

    flag_subset.py SOURCE.ttf OUTPUT.ttf US PT RU

A flag is a pair of regional indicator letters that the font's ligatures turn into one picture.
Every pair of the kept letters that the font knows would come along with them (PT and RU bring
PR, RS, TR, ...), so only the ligature glyphs of the flags asked for are kept.
"""
import sys

from fontTools import subset, ttLib


def regional(letter):
    return 0x1F1E6 + ord(letter) - ord("A")


def ligatures(font):
    """(first glyph, rest of the components) -> ligature glyph, from every ligature lookup."""
    found = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for table in lookup.SubTable:
            if lookup.LookupType == 7:  # an extension wraps the real subtable
                table = table.ExtSubTable
            for first, ligs in getattr(table, "ligatures", {}).items():
                for lig in ligs:
                    found[(first, tuple(lig.Component))] = lig.LigGlyph
    return found


def main(source, output, flags):
    font = ttLib.TTFont(source)
    cmap = font.getBestCmap()
    table = ligatures(font)
    glyphs = set()
    for flag in flags:
        first, second = (cmap[regional(c)] for c in flag.upper())
        picture = table.get((first, (second,)))
        if picture is None:
            sys.exit(f"{source} has no flag for {flag}")
        glyphs.update((first, second, picture))

    options = subset.Options()
    options.layout_closure = False
    options.name_IDs = ["*"]  # the family name the program registers it under
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=sorted(glyphs))
    subsetter.subset(font)
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
