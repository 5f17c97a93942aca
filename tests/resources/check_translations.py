#!/usr/bin/env python3
"""Fails when a tr() text of the sources has no finished English entry in the
catalogue: lupdate merges the sources into a copy of the catalogue, and every
entry of the copy must carry a translation."""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

root = sys.argv[1]
catalogue = os.path.join(root, "resources/translations/TevrokVialto_en.ts")
folders = [f for f in ("base", "ui", "app", "nfc", "modbus", "model", "link", "session", "library", "panels", "data",
                         "reports", "tools")
           if os.path.isdir(os.path.join(root, f))]

with tempfile.TemporaryDirectory() as tmp:
    merged = os.path.join(tmp, "merged.ts")
    shutil.copy(catalogue, merged)
    subprocess.run(["/usr/lib/qt5/bin/lupdate", "-silent", "-locations", "none", "-no-obsolete", "-I", ".",
                    *folders, "-ts", merged], cwd=root, check=True)
    missing = []
    for context in ET.parse(merged).getroot().iter("context"):
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation.get("type") == "unfinished" or not (translation.text or "").strip():
                missing.append("%s: %r" % (context.findtext("name"), message.findtext("source")))

if missing:
    print("Texts without an English entry:\n  " + "\n  ".join(missing))
    sys.exit(1)
print("every text has its English entry")
