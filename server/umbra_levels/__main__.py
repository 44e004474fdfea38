"""python3 -m umbra_levels [options]: serves the level API with uvicorn (see docs/server.md)."""

import argparse
import logging
import os
import sys

import uvicorn

from . import checker
from .app import Config, Limits, create_app


def _rate(text):
    count, _, seconds = text.partition("/")
    if not (count.isdigit() and seconds.isdigit() and int(count) > 0 and int(seconds) > 0):
        raise argparse.ArgumentTypeError(f"{text!r} is not COUNT/SECONDS, e.g. 20/3600")
    return int(count), int(seconds)


def main(argv=None):
    limits, budget = Limits(), checker.Budget()
    p = argparse.ArgumentParser(prog="umbra_levels", description="The Umbra level server.")
    p.add_argument("--database", default=os.environ.get("UMBRA_LEVELS_DATABASE", "levels.sqlite3"),
                   help="an SQLite file, or a postgresql:// URL (default levels.sqlite3, or "
                        "$UMBRA_LEVELS_DATABASE)")
    p.add_argument("--game", default="build/game", help="the game binary whose --verify checks proofs")
    p.add_argument("--web", default="", metavar="DIR",
                   help="also serve the browser build in DIR (make web) at /, so its page finds the API")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=8034)
    p.add_argument("--trust-proxy", default="", metavar="ADDRS",
                   help="comma-separated addresses of proxies whose X-Forwarded-For names the client")
    p.add_argument("--body-limit", type=int, default=limits.body_bytes, metavar="BYTES")
    p.add_argument("--max-side", type=int, default=limits.max_side, metavar="CELLS")
    p.add_argument("--max-cells", type=int, default=limits.max_cells, metavar="CELLS")
    p.add_argument("--publish-limit", type=_rate, default=limits.publish, metavar="COUNT/SECONDS")
    p.add_argument("--run-limit", type=_rate, default=limits.runs, metavar="COUNT/SECONDS")
    p.add_argument("--check-cpu", type=int, default=budget.cpu_seconds, metavar="SECONDS")
    p.add_argument("--check-memory", type=int, default=budget.memory_bytes >> 20, metavar="MB",
                   help="0 for no limit, only for a game built with AddressSanitizer")
    p.add_argument("--check-wall", type=float, default=budget.wall_seconds, metavar="SECONDS")
    p.add_argument("--checkers", type=int, default=budget.parallel, metavar="N",
                   help="checks that may run at once; the others wait")
    a = p.parse_args(argv)
    if not os.access(a.game, os.X_OK):
        print(f"umbra_levels: {a.game} is not the game's binary; build it first (make).", file=sys.stderr)
        return 1
    if a.web and not os.path.isfile(os.path.join(a.web, "index.html")):
        print(f"umbra_levels: {a.web} holds no index.html; build the page first (make web).", file=sys.stderr)
        return 1
    limits = Limits(body_bytes=a.body_limit, max_side=a.max_side, max_cells=a.max_cells,
                    publish=a.publish_limit, runs=a.run_limit)
    budget = checker.Budget(cpu_seconds=a.check_cpu, memory_bytes=a.check_memory << 20,
                            wall_seconds=a.check_wall, parallel=max(1, a.checkers))
    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(name)s: %(message)s")
    try:
        app = create_app(Config(database=a.database, game=a.game, web=a.web, limits=limits,
                                budget=budget))
    except Exception as err:  # the database cannot be opened: one line, not a traceback
        print(f"umbra_levels: cannot open the database {a.database}: {err}", file=sys.stderr)
        return 1
    shown = a.database.split("@")[-1] if "://" in a.database else a.database  # never the password
    print(f"umbra_levels: serving http://{a.host}:{a.port}/api/levels from {shown}", flush=True)
    trusted = [x.strip() for x in a.trust_proxy.split(",") if x.strip()]
    uvicorn.run(app, host=a.host, port=a.port, proxy_headers=bool(trusted),
                forwarded_allow_ips=",".join(trusted) or None, server_header=False,
                timeout_keep_alive=5, log_level="warning")
    return 0


if __name__ == "__main__":
    sys.exit(main())
