"""The HTTP API: publish a proven level, list and fetch levels, post a run, take a level down.
Everything a client sends is capped and checked before it costs a process, and every answer that is
not a level's file is JSON; an error is {"error": "One plain sentence."}, never a stack trace.
"""

import hashlib
import hmac
import ipaddress
import json
import os
import re
import secrets
import stat
import time
from dataclasses import dataclass, field

from fastapi import FastAPI, Query, Request
from fastapi.exceptions import RequestValidationError
from fastapi.responses import FileResponse, JSONResponse, PlainTextResponse, Response
from starlette.concurrency import run_in_threadpool
from starlette.exceptions import HTTPException as StarletteHTTPException

from . import checker, levelfile
from .store import FIELD_NAMES, SORTS, Store


@dataclass
class Limits:
    body_bytes: int = 256 * 1024
    max_side: int = 256
    max_cells: int = 16384
    title_chars: int = 60
    author_chars: int = 40
    page_max: int = 100
    publish: tuple = (20, 3600)   # requests an address may make in a window of so many seconds
    runs: tuple = (240, 3600)


# The browser build's own files, served beside the API with --web so that its page finds the API on
# its own server: regular files at the top of the folder with these suffixes, nothing else.
PAGE_TYPES = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
              ".data": "application/octet-stream", ".pack": "application/octet-stream",
              ".css": "text/css", ".png": "image/png", ".ico": "image/x-icon", ".svg": "image/svg+xml",
              ".json": "application/json", ".webmanifest": "application/manifest+json",
              ".gz": "application/gzip"}


@dataclass
class Config:
    database: str = "levels.sqlite3"
    game: str = "build/game"
    web: str = ""  # the browser build's folder to serve at /, or none
    limits: Limits = field(default_factory=Limits)
    budget: checker.Budget = field(default_factory=checker.Budget)


class Refusal(Exception):
    """An answer other than success: the status and the one sentence the client reads."""

    def __init__(self, status, sentence, headers=None):
        super().__init__(sentence)
        self.status, self.sentence, self.headers = status, sentence, headers


def _text(data):
    """The answer as lines for a client without a JSON reader (the game): "key value" lines, and a
    listed level as one line of tab-separated fields in the order of FIELDS, "-" for none."""
    def word(value):
        return "-" if value is None else str(value).lower() if isinstance(value, bool) else str(value)

    lines = [f"{k} {word(v)}" for k, v in data.items() if k != "levels"]
    for level in data.get("levels", ()):
        lines.append("\t".join(["level"] + [word(level[k]) for k in FIELD_NAMES]))
    return "\n".join(lines) + "\n"


def reply(request, data, status=200, headers=None):
    """JSON, or the same as text lines when the client asks for text/plain."""
    accept = request.headers.get("accept", "")
    if "text/plain" in accept and "application/json" not in accept:
        return PlainTextResponse(_text(data), status_code=status, headers=headers)
    return JSONResponse(data, status_code=status, headers=headers)


def _error(request, status, sentence, headers=None):
    return reply(request, {"error": sentence}, status, headers)


def _hash_token(token):
    return hashlib.sha256(token.encode("utf-8", "replace")).hexdigest()


def client_key(request):
    """The address the rate limit counts: the client's, an IPv6 client's /64 network (one host
    holds a whole /64 and could walk through it)."""
    host = request.client.host if request.client else "unknown"
    try:
        address = ipaddress.ip_address(host)
    except ValueError:
        return host
    if address.version == 6 and address.ipv4_mapped:
        return str(address.ipv4_mapped)
    if address.version == 6:
        return str(ipaddress.ip_network(f"{address}/64", strict=False))
    return str(address)


def _level_id(text):
    if not text.isascii() or not text.isdigit() or len(text) > 18:
        raise Refusal(404, "No level has that id.")
    return int(text)


def create_app(config):
    app = FastAPI(title="Umbra levels", docs_url=None, redoc_url=None, openapi_url=None)
    limits = config.limits
    store = Store(config.database)
    check = checker.Checker(config.game, config.budget)
    app.state.store, app.state.checker = store, check

    @app.on_event("shutdown")
    def close():
        store.close()

    # ---- errors: one sentence each ----

    @app.exception_handler(Refusal)
    async def refused(request, exc):
        return _error(request, exc.status, exc.sentence, exc.headers)

    @app.exception_handler(StarletteHTTPException)
    async def http_error(request, exc):
        sentences = {404: "There is nothing at this address.", 405: "That method is not allowed here."}
        return _error(request, exc.status_code, sentences.get(exc.status_code, "The request was refused."))

    @app.exception_handler(RequestValidationError)
    async def bad_query(request, exc):
        where = exc.errors()[0]["loc"][-1] if exc.errors() else "request"
        sentence = f"The parameter {where} is not one this server takes; see docs/server.md."
        return _error(request, 422, sentence)

    @app.exception_handler(Exception)
    async def failed(request, exc):  # uvicorn logs the traceback; the client reads one sentence
        return _error(request, 500, "The server failed on this request; try again later.")

    # ---- what every write goes through ----

    async def read_body(request):
        declared = request.headers.get("content-length", "")
        if declared.isdigit() and int(declared) > limits.body_bytes:
            raise Refusal(413, f"The body is larger than {limits.body_bytes} bytes.")
        body = bytearray()
        async for chunk in request.stream():
            body += chunk
            if len(body) > limits.body_bytes:
                raise Refusal(413, f"The body is larger than {limits.body_bytes} bytes.")
        return bytes(body)

    async def rate(request, kind, limit):
        count, window = limit
        if not await run_in_threadpool(store.hit, client_key(request), kind, window, count):
            wait = window - int(time.time()) % window
            raise Refusal(429, f"Too many requests from this address; try again in {wait} seconds.",
                          {"Retry-After": str(wait)})

    def parse(body):
        try:
            return levelfile.parse(body, limits.max_side, limits.max_cells, limits.title_chars,
                                   limits.author_chars)
        except levelfile.LevelError as err:
            raise Refusal(413 if err.too_large else 422, str(err))

    def unplayable(outcome, what, first_line=1):
        if outcome.kind == checker.HEAVY:
            return Refusal(422, f"The {what} is too heavy to check within this server's budget.")
        # The checker names the file it was given; the client knows its own lines.
        reason = re.sub(r"^level\.txt:(\d+):",
                        lambda m: f"line {int(m[1]) - first_line + 1}:", outcome.reason)
        return Refusal(422, f"The {what} cannot be played: {reason}.")

    # ---- the routes ----

    @app.post("/api/levels")
    async def publish(request: Request):
        body = await read_body(request)
        await rate(request, "publish", limits.publish)
        level = parse(body)
        if not level.has_proof:
            raise Refusal(422, "The file carries no proof; win the level in the editor's test-play first.")
        known = await run_in_threadpool(store.find, level.digest)
        if known is not None:
            return reply(request, {"id": known})
        outcome = await check.check(body.decode("ascii"))
        if outcome.kind == checker.LOST:
            raise Refusal(422, f"The proof does not win: it {outcome.reason}.")
        if outcome.kind != checker.WON:
            raise unplayable(outcome, "proof")
        token = secrets.token_urlsafe(32)
        level_id, new = await run_in_threadpool(
            store.add, level.digest, body.decode("ascii"), level.title, level.author, level.width,
            level.height, outcome.steps, _hash_token(token))
        if not new:
            return reply(request, {"id": level_id})
        return reply(request, {"id": level_id, "token": token, "proof_steps": outcome.steps}, 201)

    @app.get("/api/levels")
    def listing(request: Request, sort: str = Query("new", regex="^(" + "|".join(SORTS) + ")$"),
                offset: int = Query(0, ge=0, le=10**9),
                limit: int = Query(20, ge=1, le=limits.page_max)):
        levels, total = store.page(sort, offset, limit)
        return reply(request, {"levels": levels, "total": total, "offset": offset, "limit": limit})

    @app.get("/api/levels/{level_id}")
    def level_file(level_id: str):
        body = store.body(_level_id(level_id))
        if body is None:
            raise Refusal(404, "No level has that id.")
        return PlainTextResponse(body, headers={"X-Content-Type-Options": "nosniff"})

    @app.post("/api/levels/{level_id}/runs")
    async def run(level_id: str, request: Request):
        ident = _level_id(level_id)
        body = await read_body(request)
        await rate(request, "runs", limits.runs)
        try:
            claim = json.loads(body)
        except (ValueError, RecursionError):  # RecursionError: arrays nested past Python's stack
            raise Refusal(422, "The body is not JSON; send {\"replay\": ..., \"won\": ...}.")
        if not isinstance(claim, dict) or not isinstance(claim.get("replay"), str) \
                or not isinstance(claim.get("won"), bool) \
                or not isinstance(claim.get("steps", 0), int) or isinstance(claim.get("steps"), bool):
            raise Refusal(422, "A run is {\"replay\": text, \"won\": true or false, \"steps\": a number}.")
        stored = await run_in_threadpool(store.body, ident)
        if stored is None:
            raise Refusal(404, "No level has that id.")
        if not claim["replay"].isascii():
            raise Refusal(422, "The replay holds characters that are not text.")
        level = levelfile.parse(stored.encode("ascii"), 1 << 30, 1 << 30)
        outcome = await check.check(levelfile.with_replay(level, claim["replay"]))
        if outcome.kind not in (checker.WON, checker.LOST):
            raise unplayable(outcome, "replay", level.height + 3)
        won = outcome.kind == checker.WON
        if won != claim["won"] or claim.get("steps", outcome.steps) != outcome.steps:
            raise Refusal(422, f"The run does not replay as claimed: it {outcome.reason}.")
        figures = await run_in_threadpool(store.count_run, ident, won, outcome.steps)
        if figures is None:
            raise Refusal(404, "No level has that id.")
        return reply(request, {"won": won, "steps": outcome.steps, **figures})

    @app.delete("/api/levels/{level_id}", status_code=204)
    def take_down(level_id: str, request: Request):
        ident = _level_id(level_id)
        scheme, _, token = request.headers.get("authorization", "").partition(" ")
        if scheme.lower() != "bearer" or not token.strip():
            raise Refusal(401, "Give the level's token as \"Authorization: Bearer TOKEN\".",
                          {"WWW-Authenticate": "Bearer"})
        stored = store.token_hash(ident)
        if stored is None:
            raise Refusal(404, "No level has that id.")
        offered = _hash_token(token.strip())
        if not hmac.compare_digest(stored, offered) or not store.remove(ident, offered):
            raise Refusal(403, "That token does not take this level down.")
        return Response(status_code=204)

    if config.web:
        @app.get("/")
        @app.get("/{name}")
        def page_file(name: str = "index.html"):
            path = os.path.join(config.web, name)
            kind = PAGE_TYPES.get(os.path.splitext(name)[1])
            try:
                plain = stat.S_ISREG(os.lstat(path).st_mode)
            except OSError:
                plain = False
            if not kind or name.startswith(".") or "/" in name or "\\" in name or not plain:
                raise Refusal(404, "There is nothing at this address.")
            # The page looks for this to know that its own server offers the API, asking nothing.
            return FileResponse(path, media_type=kind,
                                headers={"Set-Cookie": "umbra_levels_api=1; Path=/; SameSite=Strict"})

    return app
