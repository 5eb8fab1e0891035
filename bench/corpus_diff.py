#!/usr/bin/env python3
"""Lists the metafiles of the corpus check by their difference from the
reference and saves pictures to look at, after `make corpus` has run.

Usage: corpus_diff.py CORPUS WORKDIR [KIND...]

WORKDIR is the corpus check's work folder (build/corpus/work), holding
`ours` and `reference`. For each file of KIND (EMF and WMF unless given) it
prints the RMSE after the 4x shrink, both sizes and the path, worst first,
and writes WORKDIR/diff/<rank>-<name>.png: ours, the reference and their
difference (dark where they differ) side by side, each scaled to 600
pixels on its longer side (enlarged at most 4x).
"""
import os
import shutil
import sys

import numpy
from PIL import Image, ImageChops, ImageOps

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus_check  # noqa: E402

SIDE = 600


def flat(image):
    return Image.fromarray((corpus_check.on_white(image) * 255).astype(numpy.uint8))


def side_by_side(ours, ref):
    scale = min(4.0, SIDE / max(ref.width, ref.height, 1))
    size = (max(1, round(ref.width * scale)), max(1, round(ref.height * scale)))
    resample = Image.Resampling.BOX if scale < 1 else Image.Resampling.NEAREST
    a = flat(ours).resize(size, resample)
    b = flat(ref).resize(size, resample)
    diff = ImageOps.invert(ImageChops.difference(a, b))
    out = Image.new("RGB", (size[0] * 3 + 8, size[1]), (255, 0, 255))
    for i, part in enumerate((a, b, diff)):
        out.paste(part, (i * (size[0] + 4), 0))
    return out


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    corpus, work = sys.argv[1:3]
    kinds = set(sys.argv[3:]) or {"EMF", "WMF"}
    refdir = os.path.join(work, "reference")
    outdir = os.path.join(work, "ours")
    diffdir = os.path.join(work, "diff")
    shutil.rmtree(diffdir, ignore_errors=True)
    os.makedirs(diffdir)
    rows = []
    for n, path in enumerate(corpus_check.corpus_files(corpus)):
        if corpus_check.kind_of(path) not in kinds:
            continue
        own = os.path.join(outdir, f"{n}.own.png")
        ref = os.path.join(refdir, corpus_check.key_of(path) + ".png")
        name = os.path.relpath(path, corpus)
        if not os.path.exists(ref):
            continue
        if not os.path.exists(own):
            rows.append((9.0, name, "refused", "", None, None))
            continue
        size_file = os.path.join(refdir, corpus_check.key_of(path) + ".size")
        ref_size = Image.open(ref).size
        if os.path.exists(size_file):
            with open(size_file) as f:
                ref_size = tuple(int(v) for v in f.read().split())
        ours_blank, ref_blank, agree, rmse, _ = corpus_check.compare(own, ref, ref_size)
        note = ("BLANK " if ours_blank and not ref_blank else "") + ("" if agree else "SIZE ")
        ours_size = Image.open(own).size
        rows.append((rmse, name, note, f"{ours_size[0]}x{ours_size[1]}/{ref_size[0]}x{ref_size[1]}",
                     own, ref))
    rows.sort(reverse=True)
    for rank, (rmse, name, note, sizes, own, ref) in enumerate(rows):
        print(f"{rank:4} {rmse:.4f} {sizes:22} {note:11} {name}")
        if own:
            picture = side_by_side(Image.open(own), Image.open(ref))
            picture.save(os.path.join(diffdir, f"{rank:03}-{name.replace('/', '_')}.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
