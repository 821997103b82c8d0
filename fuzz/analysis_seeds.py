#!/usr/bin/env python3
"""Seeds for the analysis fuzzer: every golden script, cut short at three places, and with a
character deleted or doubled at three places, so that the corpus starts full of broken scripts.

Usage: analysis_seeds.py OUT_DIR
"""
import pathlib
import sys

root = pathlib.Path(__file__).resolve().parent.parent / "tests" / "scripts"
out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for script in sorted(root.rglob("*.norv")):
    text = script.read_bytes()
    if len(text) > 4096:
        continue
    name = f"{script.parent.name}-{script.stem}"
    variants = {"whole": text}
    for i, fraction in enumerate((0.25, 0.5, 0.75)):
        at = int(len(text) * fraction)
        variants[f"cut{i}"] = text[:at]
        variants[f"drop{i}"] = text[:at] + text[at + 1:]
        variants[f"double{i}"] = text[:at + 1] + text[at:]
    for suffix, variant in variants.items():
        (out / f"{name}-{suffix}.norv").write_bytes(variant)
