"""Fixtures: the server on the database the run names (UMBRA_TEST_DATABASE, a postgresql:// URL) or
on a fresh SQLite file, with the real game's checker (UMBRA_GAME, else build/game), and the levels
the cases publish."""

import os
import sys
from pathlib import Path

import pytest
from fastapi.testclient import TestClient

SERVER = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SERVER))

from umbra_levels import checker  # noqa: E402
from umbra_levels.app import Config, Limits, create_app  # noqa: E402

GAME = os.environ.get("UMBRA_GAME", str(SERVER.parent / "build" / "game"))


def corridor(length, idle=47, title=None, author=None, proof=True):
    """A room of one row of `length` floor cells between the start and the exit, and a proof that
    waits `idle` steps, then walks right until long past the exit."""
    width = length + 4
    lines = [f"{width} 3", "# " * width, "# S1" + ". " * length + "E # ", "m " * width]
    if title is not None:
        lines.append(f"# title: {title}")
    if author is not None:
        lines.append(f"# author: {author}")
    if proof:
        lines += ["# proof seed 1234", f"{idle} -", f"{40 + 12 * length} R"]
    return "\n".join(lines) + "\n"


@pytest.fixture
def database(tmp_path):
    return os.environ.get("UMBRA_TEST_DATABASE") or str(tmp_path / "levels.sqlite3")


@pytest.fixture
def make_client(database):
    """make_client(publish=(2, 60), game=..., budget=...): a client of a server on an empty database."""
    made = []

    def make(game=GAME, budget=None, web="", **limits):
        config = Config(database=database, game=game, web=web, limits=Limits(**limits),
                        budget=budget or checker.Budget(parallel=4))
        app = create_app(config)
        app.state.store.clear()
        client = TestClient(app, raise_server_exceptions=False)
        made.append(app.state.store)
        return client

    yield make
    for store in made:
        store.close()


@pytest.fixture
def client(make_client):
    return make_client()
