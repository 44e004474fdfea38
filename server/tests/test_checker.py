"""The checker's budget: stand-in games that spin, sleep, fork or eat memory are stopped and reported
as too heavy; the real game's lines are read as the outcomes they say."""

import asyncio
import signal
import time

import pytest

from conftest import GAME, corridor
from umbra_levels import checker


def stand_in(tmp_path, script):
    path = tmp_path / "game"
    path.write_text("#!/bin/sh\n" + script + "\n")
    path.chmod(0o755)
    return str(path)


def check(game, text="", **budget):
    return asyncio.run(checker.Checker(game, checker.Budget(**budget)).check(text))


@pytest.mark.parametrize("status, line, kind, steps", [
    (0, "level.txt PASS (reaches the exit at step 86 (1.4 s))", checker.WON, 86),
    (0, "level.txt PASS (reaches the end point at step 9 (0.1 s))", checker.WON, 9),
    (1, "level.txt FAIL (died at step 412)", checker.LOST, 412),
    (1, "level.txt FAIL (ran out of steps after 529)", checker.LOST, 529),
    (1, "level.txt FAIL (level.txt:9: 'Q' is not a key (want U D L R Z X J C or -))", checker.INVALID, 0),
    (1, "level.txt FAIL (no proof after the level's rows)", checker.INVALID, 0),
    (0, "level.txt FAIL (died at step 3)", checker.HEAVY, 0),   # a status that contradicts its line
    (1, "", checker.HEAVY, 0),                                  # e.g. Python's MemoryError exit
    (3, "level.txt TOO HEAVY (too heavy to check: past step 4882 in a room of 64 x 64 cells)",
     checker.HEAVY, 0),
    (-signal.SIGXCPU, "", checker.HEAVY, 0),
    (-signal.SIGSEGV, "", checker.HEAVY, 0),
])
def test_the_checkers_line_and_status_give_the_outcome(status, line, kind, steps):
    outcome = checker.read_line(status, line.encode() + b"\n")
    assert (outcome.kind, outcome.steps) == (kind, steps)


def test_the_real_games_verdicts(tmp_path):
    assert check(GAME, corridor(3)).kind == checker.WON
    lost = check(GAME, corridor(3).replace("76 R", "5 L"))
    assert (lost.kind, lost.steps) == (checker.LOST, 52)


def test_a_checker_that_spins_is_stopped_at_its_cpu_budget(tmp_path):
    outcome = check(stand_in(tmp_path, "while :; do :; done"), cpu_seconds=1, wall_seconds=60)
    assert (outcome.kind, outcome.reason) == (checker.HEAVY, "ran past its CPU-time budget")


def test_a_checker_that_waits_is_killed_at_the_wall_budget_with_what_it_started(tmp_path):
    pids = tmp_path / "pids"
    game = stand_in(tmp_path, f"sleep 300 & echo $! > {pids}; sleep 300")
    outcome = check(game, wall_seconds=0.5)
    assert (outcome.kind, outcome.reason) == (checker.HEAVY, "ran past its wall-clock budget")
    child = int(pids.read_text())
    for _ in range(100):  # the killed child may stay a zombie until its new parent reaps it
        try:
            with open(f"/proc/{child}/stat") as f:
                if f.read().split(") ")[1].startswith("Z"):
                    break
        except FileNotFoundError:
            break
        time.sleep(0.05)
    else:
        pytest.fail(f"the checker's child {child} outlived it")


def test_a_checker_that_wants_more_memory_than_its_budget_does_not_pass(tmp_path):
    eat = ("exec /usr/bin/python3 -c 'x = bytearray(600 << 20); "
           "print(\"level.txt PASS (reaches the exit at step 1 (0.0 s))\")'")
    assert check(stand_in(tmp_path, eat), memory_bytes=256 << 20).kind == checker.HEAVY
    assert check(stand_in(tmp_path, eat), memory_bytes=2 << 30).kind == checker.WON
    assert check(stand_in(tmp_path, eat), memory_bytes=0).kind == checker.WON  # no limit asked


def test_too_heavy_to_check_reaches_the_publisher_as_one_sentence(make_client, tmp_path):
    client = make_client(game=stand_in(tmp_path, "sleep 300"), budget=checker.Budget(wall_seconds=0.5))
    answer = client.post("/api/levels", content=corridor(3).encode())
    assert answer.status_code == 422
    assert answer.json() == {"error": "The proof is too heavy to check within this server's budget."}
    assert client.get("/api/levels").json()["total"] == 0


def test_a_proof_past_the_games_own_step_budget_is_too_heavy_to_check(make_client):
    rows = ["# " * 64] + ["# " + ". " * 62 + "# " for _ in range(62)] + ["m " * 64]
    rows[1] = "# S1" + ". " * 61 + "# "
    heavy = "64 64\n" + "\n".join(rows) + "\n# proof seed 1234\n216000 R\n"
    answer = make_client().post("/api/levels", content=heavy.encode())
    assert answer.json() == {"error": "The proof is too heavy to check within this server's budget."}
