#!/usr/bin/env python3
"""The kill campaign: the real program, two windows writing, killed at a random moment, again
and again over one store. Run by scripts/kill-campaign under an X server.

Each round starts the program with a fresh environment over the store the earlier rounds left
(two windows restored on test/campaign.html), waits until both pages have listed their stores and
begun writing, kills the program with SIGKILL after a random delay and checks the disk:
  - every record file is whole (the exact text its page wrote) and every blob file is whole (the
    exact bytes of one finished sequence, never a mix or a part);
  - every record a window was answered "ok" for holds that operation's value or the effect of a
    later operation of the same window on that key (for a key both windows write, of either);
  - at the next start: the lists "all" gives hold only whole records; hidden temporary files of
    the killed run, once older than the store's limit (aged here by their times), are gone, while
    a fresh one (as a running instance would have) is left.
Prints one line per round and a summary; exits 1 on any violation.
"""

import argparse
import base64
import http.server
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

TEMPORARY_PREFIX = ".vxtmp-"
# Older than the store's limit for leftovers (five minutes).
AGED_SECONDS = 10 * 60
WINDOWS = ("A", "B")
START_SECONDS = 180


# What page `w` does as operation `n` of `round_` (test/campaign.html builds the same).
def kind_for(n):
    return "blob" if n % 5 == 4 else "del" if n % 7 == 6 else "put"


def key_for(w, n):
    return f"shared-{n % 4}" if n % 3 == 0 else f"{w}-{n % 6}"


def record_for(w, round_, n):
    pad = "x" * ((n * 7919) % 2048)
    return json.dumps({"w": w, "round": round_, "n": n, "key": key_for(w, n), "pad": pad},
                      separators=(",", ":"))


def blob_for(w, round_, n):
    data = f"{w}|{round_}|{n}|" + "y" * ((n * 104729) % 24576)
    b64 = base64.b64encode(data.encode()).decode()
    return '{"k":"' + key_for(w, n) + '","b64":"' + b64 + '"}'


class Reports:
    """A loopback endpoint that keeps the lines the pages of the current round send, by window.

    Each line names its window and round. A batch the killed program had sent can still be in a
    handler thread when the next round begins; its lines belong to the earlier round and are only
    counted, never taken as the new round's answers.
    """

    def __init__(self):
        self.lock = threading.Lock()
        self.lines = {w: [] for w in WINDOWS}
        self.round = None
        self.late = 0
        reports = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length).decode("utf-8", "replace")
                with reports.lock:
                    for line in body.split("\n"):
                        window, _, rest = line.partition(" ")
                        round_, _, text = rest.partition(" ")
                        if round_ == str(reports.round):
                            reports.lines.setdefault(window, []).append(text)
                        else:
                            reports.late += 1
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    # Starts taking the lines of `round_`; those kept so far are dropped.
    def begin(self, round_):
        with self.lock:
            self.round = round_
            self.lines = {w: [] for w in WINDOWS}

    def take(self):
        with self.lock:
            taken = self.lines
            self.lines = {w: [] for w in WINDOWS}
        return taken

    def peek(self, window):
        with self.lock:
            return list(self.lines.get(window, []))


class Campaign:
    def __init__(self, program, www, test_www, root):
        self.root = root
        self.problems = []
        for folder in ("bin", "home", "data", "config", "state", "cache", "run", "tmp"):
            (root / folder).mkdir(parents=True, exist_ok=True)
        (root / "run").chmod(0o700)
        # The program finds its pages beside itself: bin/../share/vxoffice/www.
        os.link(program, root / "bin" / "vxoffice") if same_device(program, root) else shutil.copy2(
            program, root / "bin" / "vxoffice")
        pages = root / "share" / "vxoffice" / "www"
        shutil.copytree(www, pages)
        shutil.copytree(test_www, pages, dirs_exist_ok=True)
        # The start page is the campaign's, as the crash tests have it.
        shutil.copyfile(pages / "test" / "campaign.html", pages / "index.html")
        self.store = root / "data" / "VXOffice"
        self.reports = Reports()
        self.process = None
        # The last state seen on disk by key, carried from round to round.
        self.records = {}
        self.blobs = {}
        self.totals = {"acknowledged": 0, "leftovers": 0, "removed": 0, "rounds": 0}

    def environment(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") and k not in ("HOME", "TMPDIR", "DBUS_SESSION_BUS_ADDRESS")}
        env.update({
            "HOME": str(self.root / "home"), "XDG_DATA_HOME": str(self.root / "data"),
            "XDG_CONFIG_HOME": str(self.root / "config"), "XDG_STATE_HOME": str(self.root / "state"),
            "XDG_CACHE_HOME": str(self.root / "cache"), "XDG_RUNTIME_DIR": str(self.root / "run"),
            "TMPDIR": str(self.root / "tmp"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + str(self.root / "run" / "no-bus"),
            "GTK_A11Y": "none",
        })
        return env

    def restore_windows(self, round_):
        scenes = [{"role": "application",
                   "activity": {"type": "com.corbanix.vxoffice.window",
                                "userInfo": {"path": f"index.html?report={self.reports.port}"
                                                     f"&w={w}&round={round_}"}}}
                  for w in WINDOWS]
        state = self.root / "state" / "vxoffice"
        state.mkdir(parents=True, exist_ok=True)
        (state / "scenes.json").write_text(json.dumps({"scenes": scenes}))

    def problem(self, round_, text):
        self.problems.append(f"round {round_}: {text}")
        print(f"  PROBLEM round {round_}: {text}", flush=True)

    # Files with the temporary name in every store folder.
    def temporary_files(self):
        if not self.store.exists():
            return []
        return [p for p in self.store.rglob(TEMPORARY_PREFIX + "*") if p.is_file()]

    def run_round(self, round_, rng):
        # What the killed run left: aged past the limit, so this start must remove them; and a
        # fresh one in the shared store, as a running instance's write would be, which must stay.
        leftovers = self.temporary_files()
        old = time.time() - AGED_SECONDS
        for path in leftovers:
            os.utime(path, (old, old))
        fresh = None
        if (self.store / "kv").is_dir():
            fresh = self.store / "kv" / f"{TEMPORARY_PREFIX}running{round_:08d}"
            fresh.write_text("{")
        self.totals["leftovers"] += len(leftovers)

        self.restore_windows(round_)
        self.reports.begin(round_)
        log = open(self.root / "output.log", "ab")
        self.process = subprocess.Popen([str(self.root / "bin" / "vxoffice")], env=self.environment(),
                                        stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()
        def pages_started():
            return all("start" in self.reports.peek(w) for w in WINDOWS)

        # Generous: on a machine busy with builds, two windows' first pages took over 90 s.
        self.wait_for(lambda: pages_started() or self.process.poll() is not None, START_SECONDS)
        if not pages_started():
            if self.process.poll() is not None:
                self.problem(round_, f"the program ended before its pages started "
                                     f"({self.process.returncode}), see {self.root / 'output.log'}")
            else:
                self.problem(round_, f"the pages did not start within {START_SECONDS} s")
            self.kill()
            return
        # Both pages have listed their stores: their stores' queues ran the removal before that.
        for path in leftovers:
            if path.exists():
                self.problem(round_, f"an old temporary file stayed: {path.relative_to(self.store)}")
        self.totals["removed"] += sum(1 for p in leftovers if not p.exists())
        if fresh is not None:
            if not fresh.exists():
                self.problem(round_, "a fresh temporary file was removed")
            fresh.unlink(missing_ok=True)

        # A random moment: soon after the start, or well into the writing.
        time.sleep(rng.choice([rng.uniform(0, 0.3), rng.uniform(0.3, 3.0)]))
        status = self.kill()
        if status != -signal.SIGKILL:
            self.problem(round_, f"the program ended before the kill ({status})")
        lines = self.reports.take()
        self.check(round_, lines)
        self.totals["rounds"] += 1

    def kill(self):
        if self.process is None:
            return None
        self.process.send_signal(signal.SIGKILL)
        status = self.process.wait()
        self.process = None
        return status

    @staticmethod
    def wait_for(done, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if done():
                return True
            time.sleep(0.05)
        return done()

    def check(self, round_, lines):
        acknowledged = {w: [] for w in WINDOWS}
        for w in WINDOWS:
            for line in lines.get(w, []):
                if line.startswith("ok "):
                    acknowledged[w].append(int(line[3:]))
                elif line.startswith("fail "):
                    self.problem(round_, f"window {w}: {line}")
                elif line.startswith("all "):
                    self.check_list(round_, line)
        self.totals["acknowledged"] += sum(len(v) for v in acknowledged.values())

        # The last operation answered "ok" by each window on each record key and blob key.
        last = {}
        for w in WINDOWS:
            for n in acknowledged[w]:
                place = ("blob" if kind_for(n) == "blob" else "record", key_for(w, n))
                last[(place, w)] = max(last.get((place, w), -1), n)

        books = self.store / "sheets" / "books"
        src = self.store / "sheets" / "src"
        keys = {f"shared-{i}" for i in range(4)} | {f"{w}-{i}" for w in WINDOWS for i in range(6)}
        for key in sorted(keys):
            self.check_place(round_, ("record", key), books / f"{key}.json", last, self.records)
            self.check_place(round_, ("blob", key), src / f"{key}.json", last, self.blobs)
        for folder in (books, src):
            for path in folder.glob("*.json"):
                if path.stem not in keys:
                    self.problem(round_, f"an unknown record {path.name}")

    # The state of one key: absent, or whole text of one operation; never older than what its
    # writers were answered "ok" for.
    def check_place(self, round_, place, path, last, carried):
        kind, key = place
        text = path.read_text() if path.exists() else None
        origin = None  # (w, round, n) of the operation whose effect is on disk
        if text is not None:
            try:
                value = json.loads(text)
                if kind == "record":
                    origin = (value["w"], value["round"], value["n"])
                    expected = record_for(*origin)
                else:
                    header = base64.b64decode(value["b64"]).decode().split("|")
                    origin = (header[0], int(header[1]), int(header[2]))
                    expected = blob_for(*origin)
            except (ValueError, KeyError, IndexError, TypeError, UnicodeDecodeError):
                self.problem(round_, f"{kind} {key} is torn: {text[:120]!r}")
                return
            if text != expected or key_for(origin[0], origin[2]) != key:
                self.problem(round_, f"{kind} {key} holds bytes no operation wrote: {text[:120]!r}")
                return
        writers = [w for w in WINDOWS if key.startswith("shared-") or key.startswith(w + "-")]
        acked = {w: last[(place, w)] for w in writers if (place, w) in last}
        if acked:
            if text is None:
                # A delete of the same window at or after its last "ok" (blobs are never deleted).
                ok = kind == "record" and any(
                    any(kind_for(n) == "del" and key_for(w, n) == key for n in range(acked[w], acked[w] + 200))
                    for w in acked)
            else:
                w, r, n = origin
                ok = r == round_ and (w not in acked or n >= acked[w])
                # A window's own key is written by that window only.
                ok = ok and (w in acked or len(writers) > 1)
            if not ok:
                self.problem(round_, f"{kind} {key} lost what was answered ok: on disk "
                                     f"{origin or 'nothing'}, answered {acked}")
        carried[key] = origin

    def check_list(self, round_, line):
        _, store, text = line.split(" ", 2)
        try:
            items = json.loads(text)
        except ValueError:
            self.problem(round_, f'"all" of {store} is not JSON: {text[:120]!r}')
            return
        for item in items:
            if store == "books":
                whole = isinstance(item, dict) and json.dumps(item, separators=(",", ":")) == \
                    record_for(item.get("w"), item.get("round"), item.get("n"))
            elif store == "src":
                try:
                    w, r, n = base64.b64decode(item["b64"]).decode().split("|")[:3]
                    whole = json.dumps(item, separators=(",", ":")) == blob_for(w, int(r), int(n))
                except (ValueError, KeyError, TypeError):
                    whole = False
            else:
                whole = False
            if not whole:
                self.problem(round_, f'"all" of {store} lists what is no whole record: {str(item)[:120]}')


def same_device(program, root):
    return os.stat(program).st_dev == os.stat(root).st_dev


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rounds", type=int, nargs="?", default=3)
    parser.add_argument("--program", required=True, type=Path)
    parser.add_argument("--www", required=True, type=Path)
    parser.add_argument("--test-www", required=True, type=Path)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", action="store_true", help="keep the sandbox folder")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    root = Path(tempfile.mkdtemp(prefix="vx-kill-campaign-"))
    campaign = Campaign(args.program.resolve(), args.www, args.test_www, root)
    print(f"kill campaign: {args.rounds} rounds, seed {seed}, sandbox {root}", flush=True)
    began = time.time()
    try:
        for round_ in range(1, args.rounds + 1):
            before = len(campaign.problems)
            campaign.run_round(round_, rng)
            t = campaign.totals
            print(f"round {round_}: {'ok' if len(campaign.problems) == before else 'PROBLEMS'}; "
                  f"answered ok so far {t['acknowledged']}, leftovers {t['leftovers']}, "
                  f"removed {t['removed']}", flush=True)
    finally:
        campaign.kill()
        t = campaign.totals
        print(f"summary: {t['rounds']} rounds in {time.time() - began:.0f} s, "
              f"{t['acknowledged']} operations answered ok, {t['leftovers']} temporary files left "
              f"by kills, {t['removed']} removed at the next start, {campaign.reports.late} lines of "
              f"an earlier round arrived late, {len(campaign.problems)} problems", flush=True)
        for text in campaign.problems[:50]:
            print("  " + text)
        if not args.keep and not campaign.problems:
            shutil.rmtree(root, ignore_errors=True)
    sys.exit(1 if campaign.problems else 0)


if __name__ == "__main__":
    main()
