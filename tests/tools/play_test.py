#!/usr/bin/env python3
"""The play command end to end on short fast matches with the real player and pitch: two copies
of our team, two different programs and configurations, a practice team, an interrupted match,
paths relative to the caller, and what is refused or missing.

    play_test.py --agent build/src/agent --pitch build/tools/pitch/pitch
"""

import argparse
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
PLAY = os.path.join(REPO, "scripts", "play")
PROGRAMS = []


def page_data(path):
    with open(path) as f:
        page = f.read()
    m = re.search(r'<script id="match-data" type="application/json">(.*?)</script>', page, re.S)
    return json.loads(m.group(1))


def result(path):
    with open(path) as f:
        return json.load(f)


def timing_free(res):
    """The reasons a match is not valid, but for commands a busy machine made late."""
    return [r for r in res["invalid_reasons"] if not re.search(r" lost \d+ of \d+ cycles$", r)]


def truth(path):
    with open(path) as f:
        return [json.loads(l) for l in f if l.strip()]


FAKE_SERVER = """#!{python}
import signal, socket, sys
signal.signal(signal.SIGINT, lambda *_: sys.exit(0))
port = int([a.split("=")[1] for a in sys.argv if a.startswith("server::port=")][0])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("", port))
players = 0
while True:
    data, addr = s.recvfrom(65536)
    if data.startswith(b"(init "):
        players += 1
        s.sendto(("(init l %d before_kick_off)" % players).encode() + b"\\0", addr)
    elif data.startswith(b"(dispstart)"):
        s.sendto(b"(show 1 )\\0", addr)  # the clock seems to start, then no step comes
    else:
        s.sendto(b"(error unknown_command)\\0", addr)
"""


class Play(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="play-test-")
        self.out = os.path.join(self.tmp.name, "match")

    def tearDown(self):
        self.tmp.cleanup()

    def command(self, *extra):
        return [sys.executable, PLAY, "--no-build", "--agent", PROGRAMS[0], "--pitch", PROGRAMS[1],
                "--out", self.out, "--seed", "7", *extra]

    def play(self, *extra):
        return subprocess.run(self.command(*extra), capture_output=True, text=True, timeout=240)

    def diagnosis(self, r):
        """What play printed, with pitch's output and the players' logs that did not end well."""
        parts = [r.stdout, r.stderr]
        for path in sorted(glob.glob(os.path.join(self.out, "*.log"))) + sorted(
                glob.glob(os.path.join(self.out, "*", "*.stderr"))):
            with open(path, errors="replace") as f:
                text = f.read()
            if "termination ok" not in text:
                parts.append(f"--- {path}\n{text[-3000:]}")
        return "\n".join(parts)

    def test_two_copies_of_our_team(self):
        r = self.play("--step-ms", "20", "--halves", "1", "--half-cycles", "150")
        self.assertEqual(r.returncode, 0, self.diagnosis(r))
        score = re.search(r"^  (Seagulls (\d+) - (\d+) Seagulls2)   \(cycle 150\)$", r.stdout, re.M)
        self.assertTrue(score, r.stdout)
        for name in ("game.rcg", "replay.html", "report.txt", "report.svg"):
            self.assertIn(os.path.join(self.out, name), r.stdout)
        records = truth(os.path.join(self.out, "truth.jsonl"))
        self.assertEqual(records[-1]["mode"], "time_over")
        full = max(records, key=lambda rec: len(rec["players"]))
        self.assertEqual([(p["side"], p["unum"], p["goalie"]) for p in full["players"]],
                         [(s, u, u == 1) for s in "lr" for u in range(1, 12)])
        match = page_data(os.path.join(self.out, "replay.html"))
        self.assertEqual(match["names"], ["Seagulls", "Seagulls2"])
        self.assertGreaterEqual(len(match["frames"]), 150)
        with open(os.path.join(self.out, "report.txt")) as f:
            self.assertEqual(f.readline().split("   ")[0], score.group(1))
        for side in ("left", "right"):
            errs = sorted(glob.glob(os.path.join(self.out, side, "*.stderr")))
            self.assertEqual(len(errs), 11)
            for path in errs:
                with open(path) as f:
                    text = f.read()
                self.assertIn("Init info:", text)
                self.assertIn("termination ok", text, f"{path}:\n{text[-2000:]}")  # exit report
        res = result(os.path.join(self.out, "result.json"))
        self.assertEqual((res["server"], res["seed"], res["seed_applies"]), ("pitch", 7, True))
        self.assertTrue(res["complete"])
        self.assertEqual(timing_free(res), [])
        self.assertEqual(res["score"], [int(score.group(2)), int(score.group(3))])
        self.assertEqual((res["cycles_played"], res["exit_status"]), (150, 0))
        self.assertEqual([(p["side"], p["unum"], p["exit_status"], p["cycles"]) for p in
                          res["players"]], [(s, u, 0, 150) for s in "lr" for u in range(1, 12)])
        self.assertTrue(all(p["missed_cycles"] is not None and p["report"]
                            for p in res["players"]))
        self.assertEqual(res["stats"]["left"]["goals"], res["score"][0])
        self.assertEqual(res["right"]["opponent_kind"], "copy")

    def test_each_side_its_own_program_and_configuration(self):
        # the right side: a wrapper that notes each start, and a configuration of its own
        conf = os.path.join(self.tmp.name, "right-conf")
        shutil.copytree(os.path.join(REPO, "conf"), conf)
        with open(os.path.join(conf, "team.conf"), "a") as f:
            f.write("# the right side's copy\n")
        marks = os.path.join(self.tmp.name, "marks")
        os.makedirs(marks)
        wrapper = os.path.join(self.tmp.name, "right-agent")
        with open(wrapper, "w") as f:
            f.write(f"#!/bin/sh\ntouch {marks}/$$\nexec {PROGRAMS[0]} \"$@\"\n")
        os.chmod(wrapper, 0o755)
        r = self.play("--players", "2", "--step-ms", "10", "--halves", "1", "--half-cycles",
                      "60", "--right-agent", wrapper, "--right-conf", conf, "--no-replay",
                      "--quiet")
        self.assertEqual(r.returncode, 0, self.diagnosis(r))
        self.assertEqual(r.stdout, "")
        self.assertEqual(len(os.listdir(marks)), 2)
        for side, mine in (("left", False), ("right", True)):
            with open(os.path.join(self.out, side, "01-Albatross", "team.conf")) as f:
                self.assertEqual("the right side's copy" in f.read(), mine, side)
        res = result(os.path.join(self.out, "result.json"))
        self.assertEqual((res["right"]["agent"], res["right"]["conf"]), (wrapper, conf))
        self.assertEqual(res["left"]["agent"], PROGRAMS[0])
        self.assertIsNone(res["files"]["replay"])
        self.assertFalse(os.path.exists(os.path.join(self.out, "replay.html")))

    def test_paths_are_the_callers(self):
        # the players run in directories of their own: relative paths are the caller's
        cwd = os.path.join(self.tmp.name, "here")
        os.makedirs(cwd)
        for name, prog in (("agent", PROGRAMS[0]), ("pitch", PROGRAMS[1])):
            os.symlink(prog, os.path.join(cwd, name))
        shutil.copytree(os.path.join(REPO, "conf"), os.path.join(cwd, "myconf"))
        r = subprocess.run([sys.executable, PLAY, "--no-build", "--agent", "agent", "--pitch",
                            "pitch", "--conf", "myconf", "--out", "m", "--result", "r.json",
                            "--players", "1", "--step-ms", "10", "--halves", "1",
                            "--half-cycles", "40", "--quiet"],
                           cwd=cwd, capture_output=True, text=True, timeout=120)
        self.out = os.path.join(cwd, "m")
        self.assertEqual(r.returncode, 0, self.diagnosis(r))
        res = result(os.path.join(cwd, "r.json"))
        self.assertEqual(timing_free(res), [])
        self.assertEqual(res["left"]["conf"], os.path.join(cwd, "myconf"))
        self.assertTrue(os.path.exists(os.path.join(cwd, "m", "report.txt")))

    def test_refused_and_missing(self):
        no_server = dict(os.environ, RCSSSERVER="/nonexistent/rcssserver")
        cases = [  # extra options, environment, exit status, the one line on stderr
            (["--server", "rcssserver", "--opponent", "chasers"], None, 2,
             "the practice team 'chasers' exists only on pitch"),
            (["--server", "rcssserver", "--half-cycles", "150", "--step-ms", "50"], None, 2,
             "on rcssserver a half lasts whole seconds"),
            (["--server", "rcssserver"], no_server, 1,
             "$RCSSSERVER=/nonexistent/rcssserver: no such program (build the server with "
             "scripts/install-rcssserver)"),
            (["--rcssserver-option", "server::use_offside=false"], None, 2,
             "--rcssserver-option is for --server rcssserver"),
        ]
        for extra, env, status, text in cases:
            with self.subTest(extra=extra):
                r = subprocess.run(self.command(*extra), capture_output=True, text=True,
                                   timeout=60, env=env)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(text, r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)

    def test_a_server_that_stops_stepping_ends_the_match(self):
        # a stand-in rcssserver that lets players in and answers the rest, but never steps
        fake = os.path.join(self.tmp.name, "rcssserver")
        with open(fake, "w") as f:
            f.write(FAKE_SERVER.format(python=sys.executable))
        os.chmod(fake, 0o755)
        r = self.play("--server", "rcssserver", "--rcssserver", fake, "--players", "1",
                      "--step-ms", "10", "--halves", "1", "--half-cycles", "100")
        self.assertEqual(r.returncode, 1, self.diagnosis(r))
        self.assertIn("the server made no step for 12 s", r.stderr)
        res = result(os.path.join(self.out, "result.json"))
        self.assertEqual((res["complete"], res["interrupted"]), (False, False))
        self.assertIn("the server stopped stepping at cycle 0", res["failures"])
        self.assertIn("the match ended at cycle 0 of 100", res["invalid_reasons"])

    def test_practice_team(self):
        r = self.play("--opponent", "chasers", "--players", "3", "--step-ms", "10",
                      "--halves", "1", "--half-cycles", "100", "--labels")
        self.assertEqual(r.returncode, 0, self.diagnosis(r))
        self.assertRegex(r.stdout, r"Seagulls \d+ - \d+ Chasers   \(cycle 100\)")
        self.assertFalse(os.path.exists(os.path.join(self.out, "right")))
        self.assertEqual(len(glob.glob(os.path.join(self.out, "left", "*.stderr"))), 3)
        # Each player's labels, complete to the match's end (written out as it exits), and on
        # the replay page.
        files = sorted(glob.glob(os.path.join(self.out, "labels", "*.labels")))
        self.assertEqual([os.path.basename(f) for f in files],
                         ["Seagulls-01-Albatross.labels", "Seagulls-02-Petrel.labels",
                          "Seagulls-03-Skua.labels"])
        for path in files:
            with open(path) as f:
                lines = f.read().splitlines()
            self.assertRegex(lines[0], r"^labels\t1\tSeagulls\tl\t[123]\t")
            self.assertRegex(lines[-1], r"^\d+\t\d+\t[a-z_ 2]+\t[a-z_]+\t[a-z ]*$")
            # less than a block: all of it was written at the exit
            self.assertLess(os.path.getsize(path), 4096)
        match = page_data(os.path.join(self.out, "replay.html"))
        self.assertEqual(sorted(match["labels"]["players"]), ["0:1", "0:2", "0:3"])

    def test_interrupted_match_still_leaves_replay_and_report(self):
        p = subprocess.Popen(self.command("--step-ms", "20", "--players", "2"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # into the match: the game log has its first steps
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and p.poll() is None:
            try:
                if any(r["cycle"] >= 30 for r in truth(os.path.join(self.out, "truth.jsonl"))):
                    break
            except (OSError, ValueError):
                pass
            time.sleep(0.1)
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 130, out + err)
        self.assertIn("stopping the match", err)
        self.assertIn(os.path.join(self.out, "replay.html"), out)
        self.assertIn(os.path.join(self.out, "report.txt"), out)
        res = result(os.path.join(self.out, "result.json"))
        self.assertEqual((res["complete"], res["valid"], res["interrupted"]), (False, False, True))
        self.assertIn("the match was stopped by a signal", res["invalid_reasons"])
        self.assertEqual(res["exit_status"], 130)
        self.assertGreaterEqual(res["cycles_played"], 30)

    def test_missing_program(self):
        r = subprocess.run([sys.executable, PLAY, "--no-build", "--agent", "/nonexistent/agent",
                            "--pitch", PROGRAMS[1], "--out", self.out], capture_output=True,
                           text=True, timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertIn("/nonexistent/agent is not built", r.stderr)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--agent", required=True)
    ap.add_argument("--pitch", required=True)
    a, rest = ap.parse_known_args()
    PROGRAMS[:] = [os.path.abspath(a.agent), os.path.abspath(a.pitch)]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
