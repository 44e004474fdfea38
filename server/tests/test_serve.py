"""The server as `make serve-levels` starts it: a real uvicorn process on a local port, its start-up
errors in one line, and the client address the rate limit counts, behind a proxy or not."""

import http.client
import socket
import subprocess
import sys
import time

import pytest

from conftest import GAME, SERVER, corridor


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve(database, *options):
    port = free_port()
    proc = subprocess.Popen([sys.executable, "-m", "umbra_levels", "--database", database, "--game", GAME,
                             "--port", str(port), *options], cwd=SERVER, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc, port
        except OSError:
            if proc.poll() is not None:
                pytest.fail("the server stopped: " + proc.stdout.read())
            time.sleep(0.05)
    proc.kill()
    pytest.fail("the server did not listen")


@pytest.fixture
def server(database):
    started = []

    def start(*options):
        proc, port = serve(database, *options)
        started.append(proc)
        return port

    yield start
    for proc in started:
        proc.terminate()
        proc.wait(10)


def post(port, path, body, headers=()):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    conn.request("POST", path, body=body, headers=dict(headers))
    answer = conn.getresponse()
    status, text = answer.status, answer.read().decode()
    conn.close()
    return status, text


def test_the_served_api_publishes_and_lists(server, database):
    from umbra_levels.store import Store
    Store(database).clear()
    port = server()
    status, text = post(port, "/api/levels", corridor(3).encode())
    assert status == 201 and '"token"' in text
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    conn.request("GET", "/api/levels?sort=plays")
    answer = conn.getresponse()
    assert answer.status == 200 and b'"total":1' in answer.read()
    assert answer.getheader("server") is None  # nothing that names the software to a scanner


def test_forwarded_addresses_count_only_from_a_trusted_proxy(server, database):
    from umbra_levels.store import Store
    Store(database).clear()
    trusting = server("--publish-limit", "1/3600", "--trust-proxy", "127.0.0.1")
    plain = server("--publish-limit", "1/3600")
    body = b"not a level"
    for client in ("192.0.2.1", "192.0.2.2"):  # two clients behind the proxy: each has its own count
        assert post(trusting, "/api/levels", body, {"X-Forwarded-For": client})[0] == 422
    assert post(trusting, "/api/levels", body, {"X-Forwarded-For": "192.0.2.1"})[0] == 429
    # Without a trusted proxy the header is the client's own word: ignored, the peer's address counts.
    assert post(plain, "/api/levels", body, {"X-Forwarded-For": "192.0.2.3"})[0] == 422
    assert post(plain, "/api/levels", body, {"X-Forwarded-For": "192.0.2.4"})[0] == 429


@pytest.mark.parametrize("options, words", [
    (["--game", "/nonexistent/game"], "is not the game's binary"),
    (["--database", "/nonexistent/folder/levels.sqlite3"], "cannot open the database"),
    (["--publish-limit", "many"], "is not COUNT/SECONDS"),
])
def test_a_server_that_cannot_start_says_why_in_one_line(options, words):
    run = subprocess.run([sys.executable, "-m", "umbra_levels", "--game", GAME, "--port", str(free_port()),
                          *options], cwd=SERVER, capture_output=True, text=True, timeout=60)
    assert run.returncode != 0 and "Traceback" not in run.stderr
    assert words in run.stderr.strip().splitlines()[-1]
