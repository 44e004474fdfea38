"""The game's own checker, `game --verify FILE`, run as a separate process under a budget: CPU time
and address space through prlimit, a wall-clock timeout that kills its whole process group, and
the game's own step budget. Its one line of output is documented in docs/levels.md; this module
turns it into an outcome and never lets the file's path or the process's noise reach a client.
"""

import asyncio
import os
import re
import signal
import tempfile
from dataclasses import dataclass

WON, LOST, INVALID, HEAVY = "won", "lost", "invalid", "heavy"
_NAME = "level.txt"  # the checker's lines name the file; this name is all a client may see of it
_WON = re.compile(r"reaches the (exit|end point) at step (\d+)")
_LOST = re.compile(r"(died at step|ran out of steps after) (\d+)")


@dataclass
class Budget:
    cpu_seconds: int = 20
    memory_bytes: int = 1 << 30
    wall_seconds: float = 30.0
    parallel: int = max(1, (os.cpu_count() or 2) // 2)


@dataclass
class Outcome:
    kind: str       # WON, LOST, INVALID or HEAVY
    steps: int      # the step the run ended at (WON, LOST), else 0
    reason: str     # the checker's reason, for a sentence to the client


def read_line(returncode, output):
    """The outcome of a finished checker from its exit status and what it printed."""
    line = output.decode("ascii", "replace").strip().splitlines()
    line = line[-1] if line else ""
    reason = line[line.find("(") + 1:line.rfind(")")] if "(" in line else ""
    if returncode == 0 and " PASS " in line and (won := _WON.search(reason)):
        return Outcome(WON, int(won[2]), reason)
    if returncode == 1 and " FAIL " in line:
        lost = _LOST.fullmatch(reason)
        if lost:
            return Outcome(LOST, int(lost[2]), reason)
        return Outcome(INVALID, 0, reason or "the checker gave no reason")
    # Any other status is the checker's budget or a limit of ours: too heavy to check.
    if returncode in (-signal.SIGXCPU, -signal.SIGKILL):
        return Outcome(HEAVY, 0, "ran past its CPU-time budget")
    return Outcome(HEAVY, 0, reason or f"stopped with status {returncode}")


class Checker:
    def __init__(self, game, budget=None):
        self.game = os.path.abspath(game)
        self.budget = budget or Budget()
        self._slots = None

    def _command(self):
        b = self.budget
        # No address-space limit only when asked (memory_bytes 0): a checker built with
        # AddressSanitizer maps terabytes of shadow it never touches.
        memory = [f"--as={b.memory_bytes}"] if b.memory_bytes > 0 else []
        return ["prlimit", f"--cpu={b.cpu_seconds}", *memory, "--core=0", f"--fsize={1 << 20}", "--",
                self.game, "--verify", _NAME]

    async def check(self, text):
        """Plays the file's proof; at most `parallel` checks run at once, the rest wait their turn."""
        if self._slots is None:
            self._slots = asyncio.Semaphore(self.budget.parallel)
        async with self._slots:
            with tempfile.TemporaryDirectory(prefix="umbra-check-") as folder:
                with open(os.path.join(folder, _NAME), "w", encoding="ascii") as f:
                    f.write(text)
                return await self._run(folder)

    async def _run(self, folder):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder,
               "SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "LP_NUM_THREADS": "1"}
        proc = await asyncio.create_subprocess_exec(
            *self._command(), cwd=folder, env=env, stdin=asyncio.subprocess.DEVNULL,
            stdout=asyncio.subprocess.PIPE, stderr=asyncio.subprocess.DEVNULL, process_group=0)
        timed_out = False
        try:
            output, _ = await asyncio.wait_for(proc.communicate(), self.budget.wall_seconds)
        except asyncio.TimeoutError:
            output, timed_out = b"", True
        finally:
            # The whole group: a checker that forked leaves nothing running behind it.
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            await proc.wait()
        if timed_out:
            return Outcome(HEAVY, 0, "ran past its wall-clock budget")
        return read_line(proc.returncode, output[-4096:])
