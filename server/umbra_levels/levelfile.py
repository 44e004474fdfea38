"""The level file as the server reads it: enough to size, name and deduplicate a level and to put a
run's replay after its rows. The game's own checker has the last word on everything else; this
reader only refuses early what the checker would refuse anyway, so no process is spent on it.

The format is the game's (docs/levels.md, "A level that carries its proof"): a header "W H", H rows,
then comment lines and "# proof seed N" with the replay. A level's title and author are comment
lines between the rows and the proof, "# title: ..." and "# author: ..." (docs/formats.md, Levels:
any case, the colon optional, the first with text counts).
"""

import hashlib
import re
import unicodedata
from dataclasses import dataclass

PROOF_SEED = 1234
ROW_LIMIT = 1024  # the characters of a row of 512 cells, the game's widest
_HEADER = re.compile(r"\s*(\d{1,7})\s+(\d{1,7})\s*")
_MARKER = re.compile(r"\s*#\s*proof\s+seed\s+(\d{1,10})\s*")
_NAMED = re.compile(r"\s*#\s*(title|author)(?=[\s:]|$)\s*:?\s*(.*)", re.IGNORECASE)  # not "# titles"


class LevelError(ValueError):
    """A file that is not a level the server takes; the message is one sentence for the client."""

    def __init__(self, sentence, too_large=False):
        super().__init__(sentence)
        self.too_large = too_large


@dataclass
class Level:
    width: int
    height: int
    rows: list          # the header's rows as the game's builder reads them (CR dropped)
    title: str
    author: str
    has_proof: bool
    digest: str         # the same rows give the same digest, whatever the proof or the title


def clean_text(text, limit):
    """One line of at most `limit` characters with no control or format characters."""
    kept = "".join(" " if c in "\t\n\r" else c for c in text
                   if c in "\t\n\r" or unicodedata.category(c)[0] != "C")
    return " ".join(kept.split())[:limit].strip()


def _lines(text):
    return [line.replace("\r", "") for line in text.split("\n")]


def parse(body, max_side, max_cells, title_limit=60, author_limit=40):
    """Reads a published file's bytes into a Level; LevelError says why it is not one."""
    try:
        text = body.decode("ascii")
    except UnicodeDecodeError as err:
        raise LevelError(f"The file holds the byte 0x{body[err.start]:02x}, which is not text.")
    for number, line in enumerate(_lines(text), 1):
        bad = next((c for c in line if not (c == "\t" or " " <= c <= "~")), None)
        if bad is not None:
            raise LevelError(f"Line {number} holds the byte 0x{ord(bad):02x}, which is not text.")
    lines = _lines(text)
    header = _HEADER.fullmatch(lines[0])
    if not header or int(header[1]) < 1 or int(header[2]) < 1:
        raise LevelError("The first line is not a width and a height.")
    width, height = int(header[1]), int(header[2])
    if width > max_side or height > max_side or width * height > max_cells:
        raise LevelError(f"The level is {width} x {height} cells; this server takes at most "
                         f"{max_side} a side and {max_cells} cells in all.", too_large=True)
    rows = lines[1:1 + height]
    for number, row in enumerate(rows, 2):
        if len(row) > ROW_LIMIT:
            raise LevelError(f"Line {number} holds more than {ROW_LIMIT} characters, which no row does.")
    rows += [""] * (height - len(rows))
    title = author = ""
    has_proof = False
    for line in lines[1 + height:]:
        if _MARKER.fullmatch(line):
            has_proof = True
            break
        named = _NAMED.fullmatch(line)
        if named and named[1].lower() == "title" and not title:
            title = clean_text(named[2], title_limit)
        elif named and named[1].lower() == "author" and not author:
            author = clean_text(named[2], author_limit)
    digest = hashlib.sha256("\n".join([f"{width} {height}"] + rows).encode()).hexdigest()
    return Level(width, height, rows, title, author, has_proof, digest)


def with_replay(level, replay):
    """The level's rows followed by `replay` as their proof: the file the checker plays a run from."""
    return "\n".join([f"{level.width} {level.height}"] + level.rows) + \
        f"\n# proof seed {PROOF_SEED}\n" + replay.rstrip("\n") + "\n"
