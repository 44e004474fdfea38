"""The API's contract against the real game's checker, on the database of the run."""

import hashlib

import pytest

from conftest import corridor


def publish(client, text):
    return client.post("/api/levels", content=text.encode("ascii"))


def is_sentence(response):
    """An error is one plain sentence in JSON: no traceback, no line breaks, no server paths."""
    error = response.json()["error"]
    return error.endswith(".") and "\n" not in error and "Traceback" not in error and "/tmp" not in error


def listed(client, **query):
    return client.get("/api/levels", params=query).json()


def test_a_winning_proof_is_listed_with_its_figures(client):
    answer = publish(client, corridor(3, title="First room", author="Ann"))
    assert answer.status_code == 201
    body = answer.json()
    assert body["proof_steps"] == 86 and len(body["token"]) >= 32
    page = listed(client)
    assert page["total"] == 1
    level = page["levels"][0]
    assert {k: level[k] for k in ("id", "title", "author", "width", "height", "proof_steps", "plays",
                                  "clears", "best_steps")} == {
        "id": body["id"], "title": "First room", "author": "Ann", "width": 7, "height": 3,
        "proof_steps": 86, "plays": 0, "clears": 0, "best_steps": None}
    assert level["created"].endswith("Z")
    fetched = client.get(f"/api/levels/{body['id']}")
    assert fetched.status_code == 200 and fetched.text == corridor(3, title="First room", author="Ann")


def test_the_same_level_twice_gives_the_first_id_whatever_its_proof_or_title(client):
    first = publish(client, corridor(3)).json()["id"]
    for again in (corridor(3), corridor(3, idle=20), corridor(3, title="Renamed").replace("\n", "\r\n")):
        answer = publish(client, again)
        assert answer.status_code == 200 and answer.json() == {"id": first}
    assert listed(client)["total"] == 1


@pytest.mark.parametrize("text, status, words", [
    (corridor(3, proof=False), 422, "carries no proof"),
    (corridor(3).replace("76 R", "3 R"), 422, "does not win: it ran out of steps after 50"),
    (corridor(3).replace("47 -", "47 Q"), 422, "cannot be played: line 6: 'Q' is not a key"),
    (corridor(3) + "\x01", 422, "0x01, which is not text"),
    ("seven three\n# # #\n", 422, "not a width and a height"),
    ("300 300\n# proof seed 1234\n10 R\n", 413, "300 x 300 cells"),
    ("100 200\n# proof seed 1234\n10 R\n", 413, "at most 256 a side and 16384 cells"),
    ("5 1\n" + "# " * 600 + "\n# proof seed 1234\n10 R\n", 422, "more than 1024 characters"),
])
def test_a_level_that_is_not_proven_is_refused_in_one_sentence(client, text, status, words):
    answer = publish(client, text)
    assert answer.status_code == status, answer.text
    assert words in answer.json()["error"] and is_sentence(answer)
    assert listed(client)["total"] == 0


def test_bodies_over_the_cap_are_refused_whether_sized_or_streamed(make_client):
    client = make_client(body_bytes=4096)
    big = corridor(3) + "# " + "x" * 5000 + "\n"
    assert publish(client, big).status_code == 413
    chunks = (big[i:i + 1000].encode() for i in range(0, len(big), 1000))  # no Content-Length
    answer = client.post("/api/levels", content=chunks)
    assert answer.status_code == 413 and is_sentence(answer)
    runs = client.post("/api/levels/1/runs", content=b"{" + b" " * 5000 + b"}")
    assert runs.status_code == 413


def test_titles_and_authors_are_clipped_cleaned_and_stored_as_given(client):
    hostile = "Robert'); DROP TABLE levels; --"
    publish(client, corridor(3, title="\t" + "Long " * 40, author=hostile))
    level = listed(client)["levels"][0]
    assert level["title"] == ("Long " * 12).strip() and len(level["title"]) <= 60
    assert level["author"] == hostile[:40]
    levelfile = __import__("umbra_levels.levelfile", fromlist=["parse"])
    for lines, named in ((["# titles are here", "#Title The Long Hall"], ("The Long Hall", "")),
                         (["# title:", "# TITLE: Second", "# author Bo", "# author: Cy"], ("Second", "Bo")),
                         (["# proof seed 1234", "# title: after the proof"], ("", ""))):
        level = levelfile.parse(("7 3\n\n\n\n" + "\n".join(lines) + "\n").encode(), 256, 16384)
        assert (level.title, level.author) == named, lines
    clean = levelfile.clean_text
    assert clean("a\x00b\u202ec\x1b[2Jd\ne", 60) == "abc[2Jd e"


def test_runs_count_plays_clears_and_the_verified_best_time(client):
    level = publish(client, corridor(3)).json()["id"]
    cases = [  # replay, claimed won, claimed steps, then the level's plays, clears, best
        ("60 -\n80 R\n", True, None, (1, 1, 99)),
        ("47 -\n80 R\n", True, 86, (2, 2, 86)),
        ("70 -\n80 R\n", True, None, (3, 3, 86)),
        ("47 -\n10 R\n", False, 57, (4, 3, 86)),
        ("10 L\n", False, None, (5, 3, 86)),
    ]
    for replay, won, steps, figures in cases:
        claim = {"replay": replay, "won": won} | ({"steps": steps} if steps else {})
        answer = client.post(f"/api/levels/{level}/runs", json=claim)
        assert answer.status_code == 200, (replay, answer.text)
        body = answer.json()
        assert body["won"] == won and (body["plays"], body["clears"], body["best_steps"]) == figures
    row = listed(client)["levels"][0]
    assert (row["plays"], row["clears"], row["best_steps"]) == (5, 3, 86)


@pytest.mark.parametrize("claim, words", [
    ({"replay": "47 -\n10 R\n", "won": True}, "does not replay as claimed: it ran out of steps"),
    ({"replay": "47 -\n80 R\n", "won": False}, "does not replay as claimed: it reaches the exit"),
    ({"replay": "47 -\n80 R\n", "won": True, "steps": 85}, "does not replay as claimed"),
    ({"replay": "47 -\n3 Q\n", "won": True}, "cannot be played: line 2: 'Q' is not a key"),
    ({"replay": "216001 R\n", "won": True}, "cannot be played"),
    ({"replay": "47 -\n80 R\n", "won": "yes"}, "A run is"),
    ({"replay": "47 -\n80 R\n", "won": True, "steps": True}, "A run is"),
    ({"won": True}, "A run is"),
    ({"replay": "47 \u00e9\n", "won": True}, "not text"),
    ([1, 2], "A run is"),
])
def test_a_run_that_does_not_replay_as_claimed_is_refused_and_not_counted(client, claim, words):
    level = publish(client, corridor(3)).json()["id"]
    answer = client.post(f"/api/levels/{level}/runs", json=claim)
    assert answer.status_code == 422 and words in answer.json()["error"] and is_sentence(answer)
    row = listed(client)["levels"][0]
    assert (row["plays"], row["clears"], row["best_steps"]) == (0, 0, None)


def test_runs_and_files_of_levels_that_do_not_exist(client):
    for path in ("/api/levels/999", "/api/levels/abc", "/api/levels/-1", "/api/levels/" + "9" * 40):
        assert client.get(path).status_code == 404
    assert client.post("/api/levels/999/runs", json={"replay": "1 R", "won": False}).status_code == 404
    for body in (b"not json", b"[" * 200000, b"\xff\xfe"):
        answer = client.post("/api/levels/1/runs", content=body)
        assert answer.status_code == 422 and is_sentence(answer)
    assert client.get("/nowhere").json() == {"error": "There is nothing at this address."}


def test_the_list_sorts_and_pages(client):
    ids = [publish(client, corridor(n)).json()["id"] for n in (3, 4, 5)]
    win = "47 -\n120 R\n"
    for level, plays, clears in ((ids[0], 3, 0), (ids[1], 1, 1), (ids[2], 2, 2)):
        for i in range(plays):
            won = i < clears
            client.post(f"/api/levels/{level}/runs", json={"replay": win if won else "5 L\n", "won": won})
    order = {sort: [lv["id"] for lv in listed(client, sort=sort)["levels"]]
             for sort in ("new", "plays", "clears")}
    assert order == {"new": ids[::-1], "plays": [ids[0], ids[2], ids[1]],
                     "clears": [ids[2], ids[1], ids[0]]}
    page = listed(client, sort="new", offset=1, limit=1)
    assert [lv["id"] for lv in page["levels"]] == [ids[1]] and page["total"] == 3
    assert listed(client, offset=10)["levels"] == []


@pytest.mark.parametrize("query", [
    {"sort": "old"}, {"sort": "id; DROP TABLE levels"}, {"limit": 0}, {"limit": 101},
    {"limit": "ten"}, {"offset": -1}, {"offset": "1e3"},
])
def test_list_parameters_out_of_range_are_refused_in_one_sentence(client, query):
    answer = client.get("/api/levels", params=query)
    assert answer.status_code == 422 and is_sentence(answer)
    assert list(query)[0] in answer.json()["error"]


def test_only_the_authors_token_takes_a_level_down_and_only_its_hash_is_kept(client):
    published = publish(client, corridor(3)).json()
    level, token = published["id"], published["token"]
    kept = client.app.state.store.token_hash(level)
    assert kept == hashlib.sha256(token.encode()).hexdigest() and token not in kept
    path = f"/api/levels/{level}"
    for headers, status in (({}, 401), ({"Authorization": "Basic abc"}, 401),
                            ({"Authorization": "Bearer " + token[:-1] + "x"}, 403),
                            ({"Authorization": "Bearer " + kept}, 403)):
        answer = client.delete(path, headers=headers)
        assert answer.status_code == status and is_sentence(answer)
    assert client.delete(path, headers={"Authorization": "Bearer " + token}).status_code == 204
    assert client.get(path).status_code == 404
    assert client.delete(path, headers={"Authorization": "Bearer " + token}).status_code == 404
    assert listed(client)["total"] == 0


def test_publishing_and_runs_are_rate_limited_per_address(make_client):
    client = make_client(publish=(2, 3600), runs=(3, 3600))
    assert [publish(client, corridor(n)).status_code for n in (3, 4)] == [201, 201]
    over = publish(client, corridor(5))
    assert over.status_code == 429 and is_sentence(over) and int(over.headers["retry-after"]) > 0
    level = listed(client)["levels"][0]["id"]
    codes = [client.post(f"/api/levels/{level}/runs", json={"replay": "5 L\n", "won": False}).status_code
             for _ in range(4)]
    assert codes == [200, 200, 200, 429]
    assert listed(client)["levels"][0]["plays"] == 3


def test_the_servers_own_failures_reach_the_client_as_one_sentence(client):
    def broken(*args):
        raise RuntimeError("secret: connection to /var/lib/db refused")

    client.app.state.store.page = broken
    answer = client.get("/api/levels")
    assert answer.status_code == 500 and is_sentence(answer) and "secret" not in answer.text


def test_a_client_that_asks_for_text_gets_the_same_answers_as_lines(client):
    text = {"Accept": "text/plain"}
    answer = client.post("/api/levels", content=corridor(3, title="Two  words", author="").encode(),
                         headers=text)
    assert answer.status_code == 201 and answer.text.startswith("id ")
    level = int(answer.text.split("\n")[0].split()[1])
    client.post(f"/api/levels/{level}/runs", json={"replay": "47 -\n80 R\n", "won": True})
    lines = client.get("/api/levels", headers=text).text.splitlines()
    created = listed(client)["levels"][0]["created"]
    assert lines == ["total 1", "offset 0", "limit 20",
                     f"level\t{level}\tTwo words\t\t7\t3\t86\t1\t1\t86\t{created}"]
    run = client.post(f"/api/levels/{level}/runs", json={"replay": "5 L\n", "won": False}, headers=text)
    assert run.text.splitlines()[:2] == ["won false", "steps 5"]
    refused = client.get("/api/levels?sort=old", headers=text)
    assert refused.status_code == 422 and refused.text.startswith("error The parameter sort ")


def test_the_page_is_served_beside_the_api_and_nothing_else_of_its_folder(make_client, tmp_path):
    web = tmp_path / "web"
    (web / "sub").mkdir(parents=True)
    for name in ("index.html", "game.js", "game.wasm", "CMakeCache.txt", ".hidden.js", "sub/inner.js"):
        (web / name).write_text(name)
    (web / "link.js").symlink_to(web / "game.js")
    client = make_client(web=str(web))
    page = client.get("/")
    assert page.text == "index.html" and "umbra_levels_api=1" in page.headers["set-cookie"]
    assert client.get("/game.wasm").headers["content-type"] == "application/wasm"
    for path in ("/CMakeCache.txt", "/.hidden.js", "/sub/inner.js", "/sub%2finner.js", "/link.js",
                 "/..%2fweb%2fgame.js", "/nothing.js"):
        answer = client.get(path)
        assert answer.status_code == 404 and is_sentence(answer), path
    assert client.get("/api/levels").json()["total"] == 0
