#!/usr/bin/env python3
"""Compares the preview's renderings of real files with reference renderers.

Usage: corpus_check.py RENDER_TOOL CORPUS WORKDIR

RENDER_TOOL is build/corpus/corpus_render (the preview's readers and painter).
Every file of CORPUS whose extension is one the preview reads is rendered by it
at the picture's own size and fitted into 1000 x 700, and by a reference:
LibreOffice headless for EMF, WMF and RTF (metafiles drawn through UNO at
their own size by bench/office_render.py, rich text converted to text),
ImageMagick for BMP, JPEG and ICO. References are kept in WORKDIR/reference so
that a second run (after a change) reuses them.

Per format it prints: files; drawn; refused; blank where the reference is not;
size agreement with the reference (within 1 px); median and 90th percentile of
the RMSE (0..1, RGB on white) after shrinking both pictures 4x (and, on a line
of its own, the same with ours moved by the best whole pixel); the preview's
total time. For rich text: files whose visible characters equal the
reference's, in order, and the characters missing or added over all files.
"""
import difflib
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

# References of large frames are large pictures, not attacks.
Image.MAX_IMAGE_PIXELS = None

PICTURES = {".emf": "EMF", ".wmf": "WMF", ".bmp": "BMP", ".jpg": "JPEG", ".jpeg": "JPEG",
            ".ico": "ICO"}
TEXTS = {".rtf": "RTF"}
OFFICE = {"EMF", "WMF", "RTF"}
ORDER = ["EMF", "WMF", "BMP", "JPEG", "ICO", "RTF"]


def corpus_files(root):
    found = []
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            ext = os.path.splitext(name)[1].lower()
            if ext in PICTURES or ext in TEXTS:
                # The bitmap suite's own reference pictures are PNG: not read.
                found.append(os.path.join(folder, name))
    return sorted(found)


def kind_of(path):
    ext = os.path.splitext(path)[1].lower()
    return PICTURES.get(ext) or TEXTS.get(ext)


def key_of(path):
    return hashlib.sha1(os.path.abspath(path).encode()).hexdigest()[:16]


def office_references(files, refdir):
    """LibreOffice's renders: metafiles through UNO at their own size
    (bench/office_render.py), rich text converted to text."""
    pictures = []
    texts = []
    for path in files:
        kind = kind_of(path)
        suffix = ".txt" if kind == "RTF" else ".png"
        target = os.path.join(refdir, key_of(path) + suffix)
        if os.path.exists(target) or os.path.exists(target + ".none"):
            continue
        (texts if kind == "RTF" else pictures).append(path)
    renderer = os.path.join(os.path.dirname(os.path.abspath(__file__)), "office_render.py")
    for start in range(0, len(pictures), 20):
        chunk = pictures[start:start + 20]
        try:
            subprocess.run(["/usr/bin/python3", renderer, refdir] +
                           [f"{key_of(p)}={p}" for p in chunk],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900,
                           check=False)
        except subprocess.TimeoutExpired:
            pass
        for path in chunk:
            target = os.path.join(refdir, key_of(path) + ".png")
            if not os.path.exists(target):
                open(target + ".none", "w").close()
    if not texts:
        return
    with tempfile.TemporaryDirectory() as tmp:
        links = []
        for path in texts:
            link = os.path.join(tmp, key_of(path) + ".rtf")
            os.symlink(os.path.abspath(path), link)
            links.append(link)
        out = os.path.join(tmp, "out")
        profile = "file://" + os.path.join(tmp, "profile")
        try:
            subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                            "--convert-to", "txt:Text (encoded):UTF8", "--outdir", out] + links,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900,
                           check=False)
        except subprocess.TimeoutExpired:
            pass
        for path in texts:
            made = os.path.join(out, key_of(path) + ".txt")
            target = os.path.join(refdir, key_of(path) + ".txt")
            if os.path.exists(made):
                shutil.move(made, target)
            else:
                open(target + ".none", "w").close()


def magick_references(files, refdir):
    for path in files:
        target = os.path.join(refdir, key_of(path) + ".png")
        if os.path.exists(target) or os.path.exists(target + ".none"):
            continue
        source = path + ("[0]" if path.lower().endswith(".ico") else "")
        done = subprocess.run(["convert", source, "-background", "white", "-flatten",
                               "PNG24:" + target],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120,
                              check=False)
        if done.returncode != 0 or not os.path.exists(target):
            open(target + ".none", "w").close()


def on_white(image):
    image = image.convert("RGBA")
    back = Image.new("RGBA", image.size, (255, 255, 255, 255))
    back.alpha_composite(image)
    return numpy.asarray(back.convert("RGB"), dtype=numpy.float64) / 255.0


def blank(pixels):
    return float(pixels.max() - pixels.min()) < 1.0 / 255.0


def shrunk(image, size):
    return image.resize(size, Image.Resampling.BOX)


def compare(own_png, ref_png, ref_size):
    """(blank ours, blank reference, sizes agree, RMSE after a 4x shrink).
    `ref_size` is the reference's own size (its PNG may be drawn smaller).
    Blankness is judged on the shrunk pictures: a line of one pixel still
    leaves a quarter of its ink there."""
    ours = Image.open(own_png)
    ref = Image.open(ref_png)
    agree = abs(ours.width - ref_size[0]) <= 1 and abs(ours.height - ref_size[1]) <= 1
    size = (max(1, ref.width // 4), max(1, ref.height // 4))
    ours.draft("RGBA", size)
    a = on_white(shrunk(ours.convert("RGBA"), size))
    b = on_white(shrunk(ref.convert("RGBA"), size))
    rmse = float(numpy.sqrt(numpy.mean((a - b) ** 2)))
    return blank(a), blank(b), agree, rmse, shifted_rmse(ours, ref, size, b) if agree else rmse


def shifted_rmse(ours, ref, size, ref_shrunk):
    """The smallest RMSE after the 4x shrink with ours moved by at most one
    whole pixel across and down. It tells a picture drawn on another pixel
    grid (LibreOffice fills a rectangle from 10 to 30 on columns 9-28,
    Windows on 10-28) from one drawn differently; the table's median and p90
    stay the plain comparison."""
    if ours.size != ref.size:
        return float(numpy.sqrt(numpy.mean((on_white(shrunk(ours.convert("RGBA"), size)) -
                                            ref_shrunk) ** 2)))
    best = None
    source = ours.convert("RGBA")
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            moved = Image.new("RGBA", source.size, (255, 255, 255, 0))
            moved.paste(source, (dx, dy))
            a = on_white(shrunk(moved, size))
            value = float(numpy.sqrt(numpy.mean((a - ref_shrunk) ** 2)))
            best = value if best is None else min(best, value)
    return best


def visible(text):
    return [c for c in text if not c.isspace() and c not in "\ufeff\u200b"]


def percentile(values, q):
    if not values:
        return float("nan")
    ordered = sorted(values)
    at = min(len(ordered) - 1, max(0, int(round(q * (len(ordered) - 1)))))
    return ordered[at]


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    tool, corpus, work = sys.argv[1:]
    refdir = os.path.join(work, "reference")
    outdir = os.path.join(work, "ours")
    os.makedirs(refdir, exist_ok=True)
    shutil.rmtree(outdir, ignore_errors=True)
    os.makedirs(outdir)
    files = corpus_files(corpus)
    office_references([f for f in files if kind_of(f) in OFFICE], refdir)
    magick_references([f for f in files if kind_of(f) not in OFFICE], refdir)

    lines = subprocess.run([tool, outdir] + files, capture_output=True, text=True,
                           check=True).stdout.splitlines()
    results = {}
    for line in lines:
        n, status, width, height, ms, *detail = line.split("\t")
        results[int(n)] = (status, int(width), int(height), float(ms))

    table = {k: {"files": 0, "drawn": 0, "refused": 0, "blank": 0, "sized": 0, "compared": 0,
                 "rmse": [], "shifted": [], "ms": 0.0, "equal": 0, "missing": 0, "added": 0, "worst": []}
             for k in ORDER}
    for n, path in enumerate(files):
        kind = kind_of(path)
        row = table[kind]
        row["files"] += 1
        status, _, _, ms = results.get(n, ("refused", 0, 0, 0.0))
        row["ms"] += ms
        row["drawn" if status == "drawn" else "refused"] += 1
        if kind == "RTF":
            ref = os.path.join(refdir, key_of(path) + ".txt")
            if status != "drawn" or not os.path.exists(ref):
                continue
            with open(ref, encoding="utf-8", errors="replace") as f:
                theirs = visible(f.read())
            with open(os.path.join(outdir, f"{n}.txt"), encoding="utf-8", errors="replace") as f:
                ours = visible(f.read())
            row["compared"] += 1
            if ours == theirs:
                row["equal"] += 1
                continue
            matcher = difflib.SequenceMatcher(None, theirs, ours, autojunk=False)
            same = sum(block.size for block in matcher.get_matching_blocks())
            row["missing"] += len(theirs) - same
            row["added"] += len(ours) - same
            row["worst"].append((len(theirs) - same, os.path.relpath(path, corpus)))
            continue
        ref = os.path.join(refdir, key_of(path) + ".png")
        if status != "drawn" or not os.path.exists(ref):
            continue
        ref_size = Image.open(ref).size
        size_file = os.path.join(refdir, key_of(path) + ".size")
        if os.path.exists(size_file):
            with open(size_file) as f:
                ref_size = tuple(int(v) for v in f.read().split())
        ours_blank, ref_blank, agree, rmse, shifted = compare(
            os.path.join(outdir, f"{n}.own.png"), ref, ref_size)
        row["compared"] += 1
        row["blank"] += ours_blank and not ref_blank
        row["sized"] += agree
        row["rmse"].append(rmse)
        row["shifted"].append(shifted)
        row["worst"].append((rmse, os.path.relpath(path, corpus)))

    print("format  files  drawn  refused  compared  blank*  size=  median  p90     time(ms)")
    for kind in ORDER:
        row = table[kind]
        if row["files"] == 0:
            continue
        if kind == "RTF":
            print(f"{kind:6} {row['files']:6} {row['drawn']:6} {row['refused']:8} "
                  f"{row['compared']:9}  equal text {row['equal']}, characters missing "
                  f"{row['missing']}, added {row['added']}   {row['ms']:9.1f}")
            continue
        print(f"{kind:6} {row['files']:6} {row['drawn']:6} {row['refused']:8} "
              f"{row['compared']:9} {row['blank']:7} {row['sized']:5}  "
              f"{statistics.median(row['rmse']) if row['rmse'] else float('nan'):.4f}  "
              f"{percentile(row['rmse'], 0.9):.4f}  {row['ms']:9.1f}")
    print("(blank*: blank where the reference is not; size=: within 1 px of the reference)")
    for kind in ("EMF", "WMF"):
        row = table[kind]
        if row["shifted"]:
            print(f"{kind}: with ours moved by the best whole pixel (at most 1 across and down): "
                  f"median {statistics.median(row['shifted']):.4f}, "
                  f"p90 {percentile(row['shifted'], 0.9):.4f}")
    if os.environ.get("CORPUS_WORST"):
        for kind in ORDER:
            worst = sorted(table[kind]["worst"], reverse=True)[:int(os.environ["CORPUS_WORST"])]
            for score, name in worst:
                print(f"  worst {kind}: {score:.4f} {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
