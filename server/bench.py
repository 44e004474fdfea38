"""The level server under load: publishes 1 000 levels, then lists them while 50 clients post runs.

    python3 server/bench.py [--database URL] [--seconds 30] [--clients 50] [--listers 4]

Starts its own server on a free local port (on a fresh SQLite file unless --database or
UMBRA_TEST_DATABASE names a PostgreSQL one, which is emptied first), with rate limits out of the
way, and prints the requests a second and the latencies (median and 99th percentile) of each kind
of request. Every request goes to 127.0.0.1 and the run stops by itself.
"""

import argparse
import http.client
import json
import os
import random
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SERVER = Path(__file__).resolve().parent
sys.path.insert(0, str(SERVER))

from umbra_levels.store import Store  # noqa: E402

RUN = "47 -\n140 R\n"  # wins every level below at step 139


def level(number):
    """Level `number` (0 to 1023): a corridor of 8 cells, its top wall spelling the number in bits."""
    top = "".join("m " if number >> j & 1 else "# " for j in range(12))
    return "\n".join(["12 3", top, "# S1" + ". " * 8 + "E # ", "m " * 12,
                      f"# title: Bench room {number}", "# author: bench",
                      "# proof seed 1234", RUN]) + "\n"


class Client:
    def __init__(self, port):
        self.conn = http.client.HTTPConnection("127.0.0.1", port, timeout=120)

    def request(self, method, path, body=None):
        start = time.perf_counter()
        self.conn.request(method, path, body=body, headers={"Content-Type": "application/json"})
        answer = self.conn.getresponse()
        data = answer.read()
        return answer.status, data, time.perf_counter() - start


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else float("nan")


def report(name, latencies, seconds, failures):
    print(f"{name:8} {len(latencies):6} requests  {len(latencies) / seconds:8.1f} /s   "
          f"median {statistics.median(latencies) * 1000:7.1f} ms   "
          f"p99 {percentile(latencies, 0.99) * 1000:7.1f} ms   {failures} failed", flush=True)


def start_server(database, game, checkers):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    proc = subprocess.Popen([sys.executable, "-m", "umbra_levels", "--database", database, "--game", game,
                             "--port", str(port), "--publish-limit", "1000000/60",
                             "--run-limit", "1000000/60", "--checkers", str(checkers)],
                            cwd=SERVER, stdout=subprocess.DEVNULL)
    for _ in range(400):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc, port
        except OSError:
            time.sleep(0.05)
    proc.kill()
    sys.exit("bench: the server did not start")


def publish_all(port, count, workers):
    latencies, failures, ids, lock = [], [0], [], threading.Lock()
    numbers = iter(range(count))

    def work():
        client = Client(port)
        for number in numbers:
            status, data, took = client.request("POST", "/api/levels", level(number).encode())
            with lock:
                latencies.append(took)
                if status == 201:
                    ids.append(json.loads(data)["id"])
                else:
                    failures[0] += 1

    start = time.perf_counter()
    threads = [threading.Thread(target=work) for _ in range(workers)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    report("publish", latencies, time.perf_counter() - start, failures[0])
    return ids


def load(port, ids, seconds, clients, listers):
    stop = time.perf_counter() + seconds
    found = {"runs": [], "list": []}
    failures = {"runs": 0, "list": 0}
    lock = threading.Lock()
    run = json.dumps({"replay": RUN, "won": True, "steps": 139}).encode()

    def runner(seed):
        rng, client = random.Random(seed), Client(port)
        while time.perf_counter() < stop:
            status, _, took = client.request("POST", f"/api/levels/{rng.choice(ids)}/runs", run)
            with lock:
                found["runs"].append(took)
                failures["runs"] += status != 200

    def lister(seed):
        rng, client = random.Random(seed), Client(port)
        while time.perf_counter() < stop:
            sort = rng.choice(("new", "plays", "clears"))
            path = f"/api/levels?sort={sort}&offset={rng.randrange(0, len(ids), 20)}&limit=20"
            status, data, took = client.request("GET", path)
            with lock:
                found["list"].append(took)
                failures["list"] += status != 200 or len(json.loads(data)["levels"]) == 0

    start = time.perf_counter()
    threads = [threading.Thread(target=runner, args=(i,)) for i in range(clients)]
    threads += [threading.Thread(target=lister, args=(1000 + i,)) for i in range(listers)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    took = time.perf_counter() - start
    report("list", found["list"], took, failures["list"])
    report("runs", found["runs"], took, failures["runs"])
    print(f"all      {len(found['list']) + len(found['runs']):6} requests  "
          f"{(len(found['list']) + len(found['runs'])) / took:8.1f} /s", flush=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--database", default=os.environ.get("UMBRA_TEST_DATABASE"))
    p.add_argument("--game", default=os.environ.get("UMBRA_GAME", str(SERVER.parent / "build" / "game")))
    p.add_argument("--levels", type=int, default=1000)
    p.add_argument("--seconds", type=float, default=30)
    p.add_argument("--clients", type=int, default=50)
    p.add_argument("--listers", type=int, default=4)
    p.add_argument("--checkers", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    a = p.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        database = a.database or os.path.join(folder, "bench.sqlite3")
        store = Store(database)
        store.clear()
        store.close()
        kind = "PostgreSQL" if database.startswith("postgres") else "SQLite"
        print(f"bench: {kind}, {a.levels} levels, {a.clients} clients posting runs and {a.listers} "
              f"listing for {a.seconds:.0f} s, {a.checkers} checkers", flush=True)
        proc, port = start_server(database, a.game, a.checkers)
        try:
            ids = publish_all(port, min(a.levels, 1024), a.clients)
            load(port, ids, a.seconds, a.clients, a.listers)
        finally:
            proc.terminate()
            proc.wait(30)


if __name__ == "__main__":
    main()
