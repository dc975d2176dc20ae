#!/usr/bin/env python3
"""scripts/league end to end with the real player and pitch, on tiny fast matches: a league
with a conf/ variant, its results, summary and page; the resume that plays only what is
missing; a resume with other settings refused; a league on the real server (skipped without
one); and Ctrl-C in the middle of matches, which leaves no process behind, then a resume that
finishes the league.

    league_test.py --agent build/src/agent --pitch build/tools/pitch/pitch
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
LEAGUE = os.path.join(REPO, "scripts", "league")
sys.path.insert(0, os.path.join(REPO, "tools", "league"))
PROGRAMS = []

import league  # noqa: E402
from processes import processes_under  # noqa: E402


def assert_played(test, rec, cycles):
    """Played to its end; valid, unless a busy machine made a player miss a cycle (over 1 % of
    a tiny match's few)."""
    test.assertEqual(rec["cycles_played"], cycles)
    test.assertTrue(rec["valid"] or all("of their cycles" in r for r in rec["invalid_reasons"]),
                    rec["invalid_reasons"])


def lines(path):
    with open(path) as f:
        return [json.loads(l) for l in f if l.strip()]


class League(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="league-test-")
        self.out = os.path.join(self.tmp.name, "league")

    def tearDown(self):
        self.tmp.cleanup()

    def command(self, *extra, cycles=60):
        return [sys.executable, LEAGUE, "--no-build", "--agent", PROGRAMS[0], "--pitch",
                PROGRAMS[1], "--out", self.out, "--players", "1", "--halves", "1",
                "--half-cycles", str(cycles), "--step-ms", "40", "--seed", "3", *extra]

    def league(self, *extra, **kw):
        return subprocess.run(self.command(*extra, **kw), capture_output=True, text=True,
                              timeout=240)

    def test_variant_league_resumes_and_keeps_its_settings(self):
        variant = os.path.join(self.tmp.name, "variant")
        shutil.copytree(os.path.join(REPO, "conf"), variant)
        with open(os.path.join(variant, "team.conf")) as f:
            text = f.read().replace("neutral = 433", "neutral = 442")
        with open(os.path.join(variant, "team.conf"), "w") as f:
            f.write(text)
        r = self.league("--conf", variant, "--matches", "3", "--jobs", "3", "--sprt", "0", "50")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        recs = lines(os.path.join(self.out, "results.jsonl"))
        self.assertEqual(sorted(x["index"] for x in recs), [0, 1, 2])
        for x in recs:
            assert_played(self, x, 60)
            self.assertEqual(x["ours_side"], "l" if x["index"] % 2 == 0 else "r")
            self.assertEqual(x["seed"], league.match_seed(3, x["index"]))
            self.assertEqual(len(x["players"]), 2)
            self.assertTrue(os.path.exists(os.path.join(self.out, x["replay"])))
            # our team's program was started with the variant, the opponent with conf/
            d = os.path.join(self.out, x["dir"], "left" if x["ours_side"] == "l" else "right")
            with open(os.path.join(d, "01-Albatross", "team.conf")) as f:
                self.assertIn("neutral = 442", f.read())
        self.assertNotEqual(recs[0]["ours"]["conf_hash"], recs[0]["theirs"]["conf_hash"])
        self.assertEqual(len({x["seed"] for x in recs}), 3)
        self.assertIn("wins / draws / losses", r.stdout)
        self.assertIn("SPRT  H0: Elo 0  v  H1: Elo 50", r.stdout)
        self.assertTrue(os.path.exists(os.path.join(self.out, "league.html")))

        # the league plays its own copies of the programs and conf/: an edit of the variant
        # now changes nothing for the resume
        with open(os.path.join(self.out, "league.json")) as f:
            st = json.load(f)
        programs = os.path.join(self.out, "programs")
        for team in ("ours", "theirs"):
            self.assertTrue(st[team]["agent"].startswith(programs), st[team]["agent"])
            self.assertTrue(st[team]["conf"].startswith(programs), st[team]["conf"])
        self.assertTrue(st["pitch"].startswith(programs))
        self.assertTrue(st["play"].startswith(programs))
        self.assertTrue(os.path.exists(os.path.join(os.path.dirname(os.path.dirname(st["play"])),
                                                    "tools", "match", "result.py")))
        with open(os.path.join(variant, "team.conf"), "w") as f:
            f.write(text.replace("neutral = 442", "neutral = 433"))

        with open(os.path.join(self.out, "results.jsonl"), "rb") as f:
            before = f.read()
        r = self.league("--matches", "5")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("5 matches (3 already played)", r.stdout)
        self.assertIn("SPRT  H0: Elo 0  v  H1: Elo 50", r.stdout)  # the league's own test
        with open(os.path.join(league.match_dir(self.out, 4), "left", "01-Albatross",
                               "team.conf")) as f:
            self.assertIn("neutral = 442", f.read())
        with open(os.path.join(self.out, "results.jsonl"), "rb") as f:
            after = f.read()
        self.assertTrue(after.startswith(before))
        self.assertEqual(sorted(x["index"] for x in lines(os.path.join(self.out, "results.jsonl"))),
                         [0, 1, 2, 3, 4])
        self.assertRegex(r.stdout, r"5 matches: \d valid")

        r = self.league("--matches", "5", cycles=80)
        self.assertEqual(r.returncode, 2)
        self.assertIn("holds a league with half-cycles 60, not 80", r.stderr)
        r = self.league("--opponent", "statues")
        self.assertEqual(r.returncode, 2)

    def test_lean_matches_and_a_full_disk_stop(self):
        r = self.league("--matches", "1", "--jobs", "1", "--lean")
        self.assertEqual(r.returncode, 0, r.stderr)
        rec = lines(os.path.join(self.out, "results.jsonl"))[0]
        d = os.path.join(self.out, rec["dir"])
        self.assertNotIn("replay", rec)
        self.assertFalse(os.path.exists(os.path.join(d, "replay.html")))
        self.assertTrue(os.path.exists(os.path.join(d, "result.json")))
        # No disk has this much free: the league stops before a match starts, its results kept.
        r = self.league("--matches", "3", "--jobs", "1", "--min-free", "1e12")
        self.assertEqual(r.returncode, 130, r.stderr)
        self.assertIn("MB free under", r.stderr + r.stdout)
        self.assertEqual(len(lines(os.path.join(self.out, "results.jsonl"))), 1)

    def test_on_the_real_server(self):
        sys.path.insert(0, os.path.join(REPO, "tools", "match"))
        import rcss
        try:
            server = rcss.find_rcssserver()
        except rcss.Missing as e:
            self.skipTest(f"no real server: {e}")
        r = self.league("--server", "rcssserver", "--rcssserver", server, "--matches", "2",
                        "--jobs", "2", cycles=100)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        recs = lines(os.path.join(self.out, "results.jsonl"))
        self.assertEqual(sorted(x["index"] for x in recs), [0, 1])
        for x in recs:
            self.assertEqual(x["server"], "rcssserver")
            assert_played(self, x, 100)
            self.assertTrue(os.path.exists(os.path.join(self.out, x["replay"])))
        self.out += "-2"
        r = self.league("--server", "rcssserver", "--matches", "2", cycles=130)
        self.assertEqual(r.returncode, 2)
        self.assertIn("a half lasts whole seconds", r.stderr)  # 130 x 40 ms

    def test_ctrl_c_ends_every_match_and_a_resume_finishes(self):
        p = subprocess.Popen(self.command("--matches", "3", "--jobs", "3", cycles=200),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # into the matches: each truth record has its first cycles
        deadline = time.monotonic() + 60
        started = 0
        while time.monotonic() < deadline and started < 3:
            started = 0
            for i in range(3):
                path = os.path.join(league.match_dir(self.out, i), "truth.jsonl")
                try:
                    with open(path) as f:
                        started += any('"cycle":20,' in l for l in f)
                except OSError:
                    pass
            time.sleep(0.1)
        self.assertEqual(started, 3)
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=90)
        self.assertEqual(p.returncode, 130, out + err)
        self.assertIn("stopped; 0 of 3 matches played", err)
        self.assertEqual(processes_under(self.out), [])
        self.assertFalse(os.path.exists(os.path.join(self.out, "results.jsonl")))

        r = self.league("--matches", "3", "--jobs", "3", cycles=200)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        recs = lines(os.path.join(self.out, "results.jsonl"))
        self.assertEqual(sorted(x["index"] for x in recs), [0, 1, 2])
        for x in recs:
            assert_played(self, x, 200)


class Runner(unittest.TestCase):
    def test_matches_start_one_gap_apart(self):
        import local_runner
        started = []
        with tempfile.TemporaryDirectory() as tmp:
            def command_of(i):
                started.append(time.monotonic())
                return ["true"]
            outcome = local_runner.run(range(4), 4, command_of, lambda i: os.path.join(tmp, str(i)),
                                       lambda *a: False, lambda n: None, lambda: False, 0.2)
        self.assertEqual(outcome, "done")
        self.assertEqual(len(started), 4)
        gaps = [b - a for a, b in zip(started, started[1:])]
        self.assertTrue(all(g >= 0.19 for g in gaps), gaps)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--agent", required=True)
    ap.add_argument("--pitch", required=True)
    a, rest = ap.parse_known_args()
    PROGRAMS[:] = [a.agent, a.pitch]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
