#!/usr/bin/env python3
"""The play command end to end on short fast matches with the real player and pitch: two copies
of our team, a practice team, an interrupted match, and a missing program.

    play_test.py --agent build/src/agent --pitch build/tools/pitch/pitch
"""

import argparse
import glob
import json
import os
import re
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


def truth(path):
    with open(path) as f:
        return [json.loads(l) for l in f if l.strip()]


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
        for path in [os.path.join(self.out, "pitch.log")] + sorted(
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

    def test_practice_team(self):
        r = self.play("--opponent", "chasers", "--players", "3", "--step-ms", "10",
                      "--halves", "1", "--half-cycles", "100")
        self.assertEqual(r.returncode, 0, self.diagnosis(r))
        self.assertRegex(r.stdout, r"Seagulls \d+ - \d+ Chasers   \(cycle 100\)")
        self.assertFalse(os.path.exists(os.path.join(self.out, "right")))
        self.assertEqual(len(glob.glob(os.path.join(self.out, "left", "*.stderr"))), 3)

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
    PROGRAMS[:] = [a.agent, a.pitch]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
