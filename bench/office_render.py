#!/usr/bin/python3
"""LibreOffice's rendering of metafiles at their own size, for the corpus check.

Usage: office_render.py OUTDIR FILE...

For each FILE it writes OUTDIR/<key>.png, where <key> is given with the file
as KEY=PATH, drawn by LibreOffice (headless, through UNO) at the picture's own
size as LibreOffice sees it (its size in hundredths of a millimetre at 96
pixels per inch), at most 3000 pixels on the longer side; and OUTDIR/<key>.size
holding that own size as "width height". A file LibreOffice cannot open gets
OUTDIR/<key>.png.none. A LibreOffice that dies on a file is started afresh.
"""
import os
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue

PORT = 2311
LONGEST = 3000


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class Office:
    def __init__(self, profile):
        self.profile = profile
        self.process = None
        self.ctx = None

    def start(self):
        self.process = subprocess.Popen(
            ["soffice", "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
             "--headless", "--invisible", "--norestore", "--nologo",
             f"--accept=socket,host=127.0.0.1,port={PORT};urp;"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(240):
            try:
                self.ctx = resolver.resolve(
                    f"uno:socket,host=127.0.0.1,port={PORT};urp;StarOffice.ComponentContext")
                return
            except Exception:  # not listening yet
                time.sleep(0.25)
        raise RuntimeError("LibreOffice did not start")

    def stop(self):
        if self.process:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.process = None
        self.ctx = None

    def render(self, path, png):
        smgr = self.ctx.ServiceManager
        desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                           (prop("Hidden", True),))
        if doc is None:
            return None
        try:
            page = doc.DrawPages.getByIndex(0)
            if page.getCount() == 0:
                return None
            shape = page.getByIndex(0)
            size = shape.Graphic.getPropertyValue("Size100thMM")
            own = (round(size.Width / 2540 * 96), round(size.Height / 2540 * 96))
            if own[0] <= 0 or own[1] <= 0:
                return None
            scale = min(1.0, LONGEST / max(own))
            drawn = (max(1, round(own[0] * scale)), max(1, round(own[1] * scale)))
            export = smgr.createInstanceWithContext("com.sun.star.drawing.GraphicExportFilter",
                                                    self.ctx)
            export.setSourceDocument(shape)
            data = uno.Any("[]com.sun.star.beans.PropertyValue",
                           (prop("PixelWidth", drawn[0]), prop("PixelHeight", drawn[1])))
            uno.invoke(export, "filter", ((prop("URL", uno.systemPathToFileUrl(png)),
                                           prop("MediaType", "image/png"),
                                           prop("FilterData", data)),))
            return own
        finally:
            doc.close(True)


def main():
    outdir = sys.argv[1]
    jobs = [arg.split("=", 1) for arg in sys.argv[2:]]
    with tempfile.TemporaryDirectory() as profile:
        office = Office(profile)
        office.start()
        for key, path in jobs:
            png = os.path.join(outdir, key + ".png")
            own = None
            try:
                own = office.render(os.path.abspath(path), png)
            except Exception:  # a file LibreOffice cannot take, or LibreOffice gone
                office.stop()
                office.start()
            if own and os.path.exists(png):
                with open(os.path.join(outdir, key + ".size"), "w") as f:
                    f.write(f"{own[0]} {own[1]}\n")
            else:
                open(png + ".none", "w").close()
        office.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
