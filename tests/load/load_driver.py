#!/usr/bin/env python3
"""Load driver for veltrano-server: CLIENTS simulated students on loopback, each signing
in, bootstrapping, authorising a lesson, then reporting progress and reading media ranges
until SECONDS have passed, over one kept-alive connection each. Bounded: at most CLIENTS
connections open at once, every request has a time limit, and the driver ends at the
deadline. Prints throughput, p50/p99 latency per
action and the errors, and writes the accepted progress event ids for the exactly-once check.
"""
import argparse
import asyncio
import json
import random
import ssl
import statistics
import sys
import time
import uuid

# scripts/load gives every client an account of its own: a copy of this demo student (all
# four courses, no class) under the phone LOAD_PHONE_PREFIX + the client's number.
LOAD_PHONE_PREFIX = "137"
LOAD_PASSWORD = "welcome2027"
# Shorter than every demo lesson, so that the reported positions stay plausible.
REPORTED_DURATION_MS = 60_000
REQUEST_LIMIT_S = 30
RANGE_BYTES = 64 * 1024
# A paid local capture every so many reports, at most a few per client (each lesson allows
# only a few per account).
REPORTS_PER_CAPTURE = 20
CAPTURES_PER_CLIENT = 3


class Stats:
    def __init__(self):
        self.latency = {}
        self.errors = {}
        self.retried = {}
        self.accepted_events = []
        self.charged_captures = []

    def record(self, action, seconds):
        self.latency.setdefault(action, []).append(seconds)

    def error(self, action, kind):
        key = f"{action}: {kind}"
        self.errors[key] = self.errors.get(key, 0) + 1

    def retry(self, action):
        self.retried[action] = self.retried.get(action, 0) + 1


class ConnectionCut(Exception):
    """The connection ended before any byte of the answer arrived."""


class Connection:
    """One client's connection to the server, kept open from one request to the next as a
    browser or player keeps it (unless --connection-per-request): reopened when the server
    closed it, and a request whose connection was cut before any answer came is sent once
    more on a new one (every action the driver sends is safe to repeat: progress reports
    carry their event id, captures their request id)."""

    def __init__(self, args, tls, source):
        self.args, self.tls, self.source = args, tls, source
        self.reader = self.writer = None

    def close(self):
        if self.writer is not None:
            self.writer.close()
        self.reader = self.writer = None

    async def exchange(self, stats, action, request: bytes):
        """The answer's status and body; raises on failure."""
        try:
            return await self.send(request)
        except (ConnectionCut, ConnectionError, ssl.SSLError):
            stats.retry(action)
            return await self.send(request)

    async def send(self, request: bytes):
        if self.writer is None:
            self.reader, self.writer = await asyncio.open_connection(
                self.args.host, self.args.port, ssl=self.tls, server_hostname="localhost",
                local_addr=(self.source, 0))
        try:
            self.writer.write(request)
            await self.writer.drain()
            try:
                head = await self.reader.readuntil(b"\r\n\r\n")
            except asyncio.IncompleteReadError as cut:
                if cut.partial:
                    raise
                raise ConnectionCut() from None
            status, headers = parse_head(head)
            body = await self.reader.readexactly(int(headers.get("content-length", "0")))
        except BaseException:
            self.close()
            raise
        if self.args.connection_per_request or headers.get("connection", "").lower() == "close":
            self.close()
        return status, body


def parse_head(head: bytes):
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ", 2)[1]) if lines[0].startswith("HTTP/1.") else 0
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        if name:
            headers[name.strip().lower()] = value.strip()
    return status, headers


async def timed(connection, stats, action, request: bytes):
    """Sends the request within the time limit; its status and body, None on failure."""
    start = time.monotonic()
    try:
        status, body = await asyncio.wait_for(connection.exchange(stats, action, request),
                                              REQUEST_LIMIT_S)
    except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError, ConnectionCut,
            ssl.SSLError, ValueError) as failure:
        connection.close()
        stats.error(action, type(failure).__name__)
        return None
    stats.record(action, time.monotonic() - start)
    return status, body


async def call(args, connection, stats, action, fields):
    envelope = dict(fields, action=action)
    body = json.dumps(envelope).encode()
    closing = "Connection: close\r\n" if args.connection_per_request else ""
    request = (f"POST /backendCore HTTP/1.1\r\nHost: {args.host}\r\nContent-Type: application/json\r\n"
               f"Content-Length: {len(body)}\r\n{closing}\r\n").encode() + body
    answered = await timed(connection, stats, action, request)
    if answered is None:
        return None
    status, answer_bytes = answered
    try:
        answer = json.loads(answer_bytes)
    except ValueError:
        stats.error(action, f"HTTP {status} without JSON")
        return None
    if not answer.get("success"):
        stats.error(action, str(answer.get("code", f"HTTP {status}")))
    return answer


async def read_range(args, connection, stats, url, size_hint):
    path = url.split(f":{args.port}", 1)[-1]
    first = random.randrange(0, max(1, size_hint - RANGE_BYTES))
    closing = "Connection: close\r\n" if args.connection_per_request else ""
    request = (f"GET {path} HTTP/1.1\r\nHost: {args.host}\r\nRange: bytes={first}-{first + RANGE_BYTES - 1}\r\n"
               f"{closing}\r\n").encode()
    answered = await timed(connection, stats, "mediaRange", request)
    if answered is not None and answered[0] not in (206, 416):
        stats.error("mediaRange", f"HTTP {answered[0]}")


def lesson_ids(value):
    """Every lesson id in a course list answer (lessons carry "id", other places "lessonId")."""
    if isinstance(value, dict):
        for key, item in value.items():
            if key in ("id", "lessonId") and isinstance(item, str) and "-L" in item:
                yield item
            else:
                yield from lesson_ids(item)
    elif isinstance(value, list):
        for item in value:
            yield from lesson_ids(item)


def client_address(index):
    """A loopback address of the client's own, as every student connects from an address of
    their own: the server's sign-in budgets are per address."""
    return f"127.1.{index // 250}.{index % 250 + 1}"


async def client(index, args, tls, stats, deadline):
    connection = Connection(args, tls, client_address(index))
    try:
        await study(index, args, connection, stats, deadline)
    finally:
        connection.close()


async def study(index, args, connection, stats, deadline):
    phone, password = f"{LOAD_PHONE_PREFIX}{index:08d}", LOAD_PASSWORD
    device = f"DV{index:016d}"
    await asyncio.sleep(random.uniform(0, args.arrival))  # students arrive over a while
    session = None
    while session is None and time.monotonic() < deadline:
        answer = await call(args, connection, stats, "loginAppAccount",
                            {"phone": phone, "password": password, "deviceId": device,
                             "deviceName": "load", "platform": "linux", "appVersion": args.app_version})
        if answer and answer.get("success"):
            session = answer.get("sessionToken") or answer.get("data", {}).get("sessionToken")
        else:
            await asyncio.sleep(random.uniform(2, 5))  # busy: try again a little later
    if session is None:
        return
    base = {"sessionToken": session, "deviceId": device, "phone": phone, "appVersion": args.app_version}
    courses = await call(args, connection, stats, "listMyCourses", base)
    play = None
    entitled = list(dict.fromkeys(lesson_ids(courses or {})))
    # Lessons with media on this server first: their range reads are answered with data.
    for lesson in sorted(entitled, key=lambda lesson: lesson not in args.media_lessons):
        answer = await call(args, connection, stats, "authPlayback", dict(base, lessonId=lesson))
        if answer and answer.get("success") and answer.get("source", {}).get("mp4Url"):
            play = (lesson, answer["playSessionId"], answer["source"]["mp4Url"])
            break
    if play is None:
        stats.error("client", "no playable lesson")
        return
    lesson, play_session, media_url = play
    position = 0
    reports = 0
    captures = 0
    while time.monotonic() < deadline:
        position = (position + 1000) % REPORTED_DURATION_MS
        event = str(uuid.uuid4())
        answer = await call(args, connection, stats, "recordPlaybackProgressV2",
                            dict(base, eventId=event, lessonId=lesson, playSessionId=play_session,
                                 positionMs=position, durationMs=REPORTED_DURATION_MS, watchDeltaMs=1000,
                                 occurredAtMs=int(time.time() * 1000)))
        if answer and answer.get("success"):
            stats.accepted_events.append((phone, event))
        reports += 1
        if reports % REPORTS_PER_CAPTURE == 0 and captures < CAPTURES_PER_CLIENT:
            captures += 1
            request = f"c_{uuid.uuid4().hex}"
            answer = await call(args, connection, stats, "createLessonCapture",
                                dict(base, lessonId=lesson, captureRequestId=request, positionMs=position,
                                     localCapture=True))
            if answer and answer.get("success"):
                stats.charged_captures.append((phone, request))
        await read_range(args, connection, stats, media_url, args.media_bytes)
        await asyncio.sleep(args.think)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--ca", required=True)
    parser.add_argument("--clients", type=int, required=True)
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--think", type=float, default=1.0, help="pause between two reports")
    parser.add_argument("--arrival", type=float, default=30.0, help="seconds over which clients arrive")
    parser.add_argument("--media-bytes", type=int, default=1_000_000)
    parser.add_argument("--app-version", default="1.1.15")
    parser.add_argument("--media-lessons", type=lambda text: text.split(","), default=[])
    parser.add_argument("--events-out", required=True)
    parser.add_argument("--captures-out", required=True)
    parser.add_argument("--connection-per-request", action="store_true",
                        help="open a connection for every request, as the desktop client does")
    args = parser.parse_args()
    if args.host != "127.0.0.1":
        sys.exit("load: 127.0.0.1 only")
    if args.clients > 250 * 250:
        sys.exit("load: at most 62,500 clients")
    tls = ssl.create_default_context(cafile=args.ca)
    stats = Stats()
    started = time.monotonic()
    deadline = started + args.seconds
    await asyncio.gather(*(client(i, args, tls, stats, deadline) for i in range(args.clients)))
    elapsed = time.monotonic() - started

    total = sum(len(v) for v in stats.latency.values())
    print(f"load: {args.clients} clients, {elapsed:.0f} s, {total} answered requests, "
          f"{total / elapsed:.1f} requests/s")
    for action, values in sorted(stats.latency.items()):
        print(f"  {action:26s} n={len(values):7d}  p50={percentile(values, 0.5) * 1000:8.1f} ms"
              f"  p99={percentile(values, 0.99) * 1000:8.1f} ms  max={max(values) * 1000:8.1f} ms")
    errors = sum(stats.errors.values())
    print(f"  errors: {errors}" + "".join(f"\n    {k}: {n}" for k, n in sorted(stats.errors.items())))
    retried = sum(stats.retried.values())
    print(f"  sent again on a new connection after a cut: {retried}"
          + "".join(f"\n    {k}: {n}" for k, n in sorted(stats.retried.items())))
    print(f"  progress reports accepted: {len(stats.accepted_events)}")
    with open(args.events_out, "w") as out:
        for phone, event in stats.accepted_events:
            out.write(f"{phone}\t{event}\n")
    with open(args.captures_out, "w") as out:
        for phone, request in stats.charged_captures:
            out.write(f"{phone}\t{request}\n")


if __name__ == "__main__":
    asyncio.run(main())
