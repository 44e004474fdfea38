#!/usr/bin/env python3
"""The browser build's files beside the program, written by the build (web/Web.cmake):

  web/pack.py data DATA_DIR OUT       the data folder in one gzip'd package (read by web/pre.js)
  web/pack.py site BUILD_WEB_DIR      the program gzip'd (read by web/pre.js), the offline copy's
                                      service worker and the app manifest, keyed by the build's
                                      contents, and a pre-compressed .gz of each text file, which
                                      web/serve.py sends with Content-Encoding
  web/pack.py zip BUILD_WEB_DIR OUT   one archive of the site for any static host (no .gz files)"""

import gzip
import hashlib
import json
import os
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
# What the page loads, in the order it needs it; the icons only where the build has them.
# The program goes as game.wasm.gz, which the page unpacks itself (web/pre.js): a third of its size
# from any server.
SITE = ["index.html", "status.js", "touch.js", "game.js", "game.wasm.gz", "game.pack", "manifest.webmanifest"]
ICONS = ["icon-128.png", "icon-256.png"]
COMPRESSED = (".html", ".js", ".webmanifest")


def pack_data(data_dir, out):
    body = bytearray()
    names = []
    for folder, _, files in os.walk(data_dir):
        names += [os.path.relpath(os.path.join(folder, f), data_dir).replace(os.sep, "/") for f in files]
    for name in sorted(names):
        path = os.path.join(data_dir, name)
        raw = name.encode()
        content = open(path, "rb").read()
        body += struct.pack("<I", len(raw)) + raw + struct.pack("<I", len(content)) + content
    # mtime 0: the same data gives the same package, so the build's key changes only with the data.
    with open(out, "wb") as f:
        f.write(gzip.compress(bytes(body), compresslevel=9, mtime=0))


def site_files(build):
    return [f for f in SITE + ICONS + ["sw.js"] if os.path.exists(os.path.join(build, f))]


def gzip_file(path):
    with open(path + ".gz", "wb") as f:
        f.write(gzip.compress(open(path, "rb").read(), compresslevel=9, mtime=0))


def write_site(build):
    gzip_file(os.path.join(build, "game.wasm"))
    icons = [f for f in ICONS if os.path.exists(os.path.join(build, f))]
    manifest = {
        "name": "Umbra", "short_name": "Umbra", "start_url": "./index.html", "scope": "./",
        "display": "fullscreen", "orientation": "any", "background_color": "#000000",
        "theme_color": "#000000",
        "description": "A small top-down puzzle and action game.",
        "icons": [{"src": f, "sizes": "%sx%s" % ((f[5:-4],) * 2), "type": "image/png"} for f in icons],
    }
    with open(os.path.join(build, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, indent=1)
    files = [f for f in SITE + icons if os.path.exists(os.path.join(build, f))]
    key = hashlib.sha256()
    for name in files:
        key.update(name.encode() + b"\0" + open(os.path.join(build, name), "rb").read())
    sw = open(os.path.join(HERE, "sw.js")).read()
    sizes = {name: os.path.getsize(os.path.join(build, name)) for name in files}
    sw = sw.replace("@BUILD@", key.hexdigest()[:16]).replace("/*@FILES@*/ {}", json.dumps(sizes))
    with open(os.path.join(build, "sw.js"), "w") as f:
        f.write(sw)
    for name in files + ["sw.js"]:
        if name.endswith(COMPRESSED):
            gzip_file(os.path.join(build, name))


def write_zip(build, out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in site_files(build):
            z.write(os.path.join(build, name), name)


def main(argv):
    if len(argv) == 4 and argv[1] == "data":
        pack_data(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "site":
        write_site(argv[2])
    elif len(argv) == 4 and argv[1] == "zip":
        write_zip(argv[2], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
