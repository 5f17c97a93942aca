#!/usr/bin/env python3
"""Sets the English text of catalogue entries: set-translation.py CONTEXT SOURCE ENGLISH [...]
(triples may repeat). Run tools/update-translations.sh first so that the entries exist."""
import sys
import xml.etree.ElementTree as ET

CATALOGUE = "resources/translations/TevrokVialto_en.ts"


def main(args):
    if len(args) % 3 != 0 or not args:
        sys.exit(__doc__)
    tree = ET.parse(CATALOGUE)
    wanted = {(args[i], args[i + 1]): args[i + 2] for i in range(0, len(args), 3)}
    for context in tree.getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            key = (name, message.findtext("source"))
            if key in wanted:
                translation = message.find("translation")
                translation.text = wanted.pop(key)
                translation.attrib.pop("type", None)
    if wanted:
        sys.exit("not in the catalogue: %s" % list(wanted))
    ET.indent(tree, "    ")
    with open(CATALOGUE, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        out.write(ET.tostring(tree.getroot(), encoding="unicode"))
        out.write("\n")


main(sys.argv[1:])
