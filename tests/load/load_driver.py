#!/usr/bin/env python3
"""Load driver for veltrano-server: CLIENTS simulated students on loopback, each signing
in, bootstrapping, authorising a lesson, then reporting progress and reading media ranges
until SECONDS have passed. Bounded: at most CLIENTS connections open at once, every request
has a time limit, and the driver ends at the deadline. Prints throughput, p50/p99 latency per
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


class Stats:
    def __init__(self):
        self.latency = {}
        self.errors = {}
        self.accepted_events = []

    def record(self, action, seconds):
        self.latency.setdefault(action, []).append(seconds)

    def error(self, action, kind):
        key = f"{action}: {kind}"
        self.errors[key] = self.errors.get(key, 0) + 1


async def exchange(args, tls, request: bytes):
    """One request on its own connection (the server closes after each); the whole answer."""
    reader, writer = await asyncio.open_connection(args.host, args.port, ssl=tls,
                                                   server_hostname="localhost")
    try:
        writer.write(request)
        await writer.drain()
        return await reader.read()  # until the server closes
    finally:
        writer.close()


def split_answer(raw: bytes):
    head, _, body = raw.partition(b"\r\n\r\n")
    status = int(head.split(b" ", 2)[1]) if head.startswith(b"HTTP/1.") else 0
    return status, body


async def call(args, tls, stats, action, fields):
    envelope = dict(fields, action=action)
    body = json.dumps(envelope).encode()
    request = (f"POST /backendCore HTTP/1.1\r\nHost: {args.host}\r\nContent-Type: application/json\r\n"
               f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode() + body
    start = time.monotonic()
    try:
        raw = await asyncio.wait_for(exchange(args, tls, request), REQUEST_LIMIT_S)
    except (OSError, asyncio.TimeoutError, ssl.SSLError) as failure:
        stats.error(action, type(failure).__name__)
        return None
    stats.record(action, time.monotonic() - start)
    status, answer_bytes = split_answer(raw)
    try:
        answer = json.loads(answer_bytes)
    except ValueError:
        stats.error(action, f"HTTP {status} without JSON")
        return None
    if not answer.get("success"):
        stats.error(action, str(answer.get("code", f"HTTP {status}")))
    return answer


async def read_range(args, tls, stats, url, size_hint):
    path = url.split(f":{args.port}", 1)[-1]
    first = random.randrange(0, max(1, size_hint - RANGE_BYTES))
    request = (f"GET {path} HTTP/1.1\r\nHost: {args.host}\r\nRange: bytes={first}-{first + RANGE_BYTES - 1}\r\n"
               "Connection: close\r\n\r\n").encode()
    start = time.monotonic()
    try:
        raw = await asyncio.wait_for(exchange(args, tls, request), REQUEST_LIMIT_S)
    except (OSError, asyncio.TimeoutError, ssl.SSLError) as failure:
        stats.error("mediaRange", type(failure).__name__)
        return
    stats.record("mediaRange", time.monotonic() - start)
    status, _ = split_answer(raw)
    if status not in (206, 416):
        stats.error("mediaRange", f"HTTP {status}")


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


async def client(index, args, tls, stats, deadline):
    phone, password = f"{LOAD_PHONE_PREFIX}{index:08d}", LOAD_PASSWORD
    device = f"DV{index:016d}"
    await asyncio.sleep(random.uniform(0, args.arrival))  # students arrive over a while
    session = None
    while session is None and time.monotonic() < deadline:
        answer = await call(args, tls, stats, "loginAppAccount",
                            {"phone": phone, "password": password, "deviceId": device,
                             "deviceName": "load", "platform": "linux", "appVersion": args.app_version})
        if answer and answer.get("success"):
            session = answer.get("sessionToken") or answer.get("data", {}).get("sessionToken")
        else:
            await asyncio.sleep(random.uniform(2, 5))  # busy: try again a little later
    if session is None:
        return
    base = {"sessionToken": session, "deviceId": device, "phone": phone, "appVersion": args.app_version}
    courses = await call(args, tls, stats, "listMyCourses", base)
    play = None
    entitled = list(dict.fromkeys(lesson_ids(courses or {})))
    # Lessons with media on this server first: their range reads are answered with data.
    for lesson in sorted(entitled, key=lambda lesson: lesson not in args.media_lessons):
        answer = await call(args, tls, stats, "authPlayback", dict(base, lessonId=lesson))
        if answer and answer.get("success") and answer.get("source", {}).get("mp4Url"):
            play = (lesson, answer["playSessionId"], answer["source"]["mp4Url"])
            break
    if play is None:
        stats.error("client", "no playable lesson")
        return
    lesson, play_session, media_url = play
    position = 0
    while time.monotonic() < deadline:
        position = (position + 1000) % REPORTED_DURATION_MS
        event = str(uuid.uuid4())
        answer = await call(args, tls, stats, "recordPlaybackProgressV2",
                            dict(base, eventId=event, lessonId=lesson, playSessionId=play_session,
                                 positionMs=position, durationMs=REPORTED_DURATION_MS, watchDeltaMs=1000,
                                 occurredAtMs=int(time.time() * 1000)))
        if answer and answer.get("success"):
            stats.accepted_events.append((phone, event))
        await read_range(args, tls, stats, media_url, args.media_bytes)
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
    args = parser.parse_args()
    if args.host not in ("127.0.0.1", "::1", "localhost"):
        sys.exit("load: loopback only")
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
    print(f"  progress reports accepted: {len(stats.accepted_events)}")
    with open(args.events_out, "w") as out:
        for phone, event in stats.accepted_events:
            out.write(f"{phone}\t{event}\n")


if __name__ == "__main__":
    asyncio.run(main())
