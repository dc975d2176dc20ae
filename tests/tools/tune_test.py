#!/usr/bin/env python3
"""scripts/tune: the team.conf rewriting (which lines and fields change, and how), the values it
refuses, a tiny grid of two variants on pitch whose leagues play the variant conf against the
unchanged one and whose table is written, and a stop sent to tune alone, which stops its league
too (both skipped without --agent/--pitch).

    tune_test.py [--agent build/src/agent --pitch build/tools/pitch/pitch]
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
TUNE = os.path.join(REPO, "scripts", "tune")
sys.path.insert(0, os.path.join(REPO, "tools", "league"))
PROGRAMS = []

from processes import processes_under  # noqa: E402
import tune  # noqa: E402

CONF = """[FormationsNames]
neutral = A
[FormationsDescriptions]
[A]
1  = ( G, C, ( -50.0, 0.0), ( -50.0, 0.0), ( -49.0, 0.0), ( -42.0, 0.0), 12, 20, 1.0, 1.0,  2.0, 1.0, N )
7  = ( M, C, ( -10.0, 6.0), ( -12.0, 6.0), ( -25.0, 6.0), (  18.0, 8.0), 12, 20, 1.0, 1.1, 25.0, 1.0, Y )
10 = ( F, C, (  -1.0, 0.0), ( -10.0, 2.0), (  -5.0, 5.0), (  38.0, 8.0), 12, 20, 1.2, 0.9, 30.0, 0.7, Y )
[B]
10 = ( F, C, (  -1.0, 0.0), ( -10.0, 2.0), (  -5.0, 5.0), (  38.0, 8.0), 12, 20, 1.2, 0.9, 30.0, 0.7, Y )
[EndFile]
"""


def fields(line):
    """The numbers after the positions of a formation line."""
    return [f.strip() for f in line.rsplit("),", 1)[1].rstrip(" )").split(",")]


class Rewrite(unittest.TestCase):
    def test_changes_only_the_column_of_the_roles_and_formations_asked(self):
        cases = [
            # column, value, roles, formations, {(section, number): expected field}
            ("shootable", "+5", "F", None, {("A", "10"): "35.0", ("B", "10"): "35.0"}),
            ("shootable", "*1.2", "MF", {"A"}, {("A", "7"): "30.0", ("A", "10"): "36.0"}),
            ("pressing", "1.25", "F", {"B"}, {("B", "10"): "1.25"}),
            ("active_radius", "-2", "GM", None, {("A", "1"): "10", ("A", "7"): "10"}),
            ("offside", "n", "MF", {"A"}, {("A", "7"): "N", ("A", "10"): "N"}),
        ]
        for column, value, roles, formations, want in cases:
            with self.subTest(column=column, value=value):
                text, changed = tune.rewrite(CONF, column, tune.parse_value(column, value),
                                             roles, formations)
                self.assertEqual(changed, len(want))
                k = tune.COLUMNS.index(column)
                section = None
                for old, new in zip(CONF.splitlines(), text.splitlines()):
                    if old.startswith("["):
                        section = old.strip("[]")
                    key = (section, old.split("=")[0].strip())
                    if key in want:
                        self.assertEqual(fields(new)[k], want[key], new)
                        others = [f for i, f in enumerate(fields(new)) if i != k]
                        self.assertEqual(others, [f for i, f in enumerate(fields(old)) if i != k])
                        self.assertEqual(len(new), len(old) + len(want[key]) -
                                         len(fields(old)[k]), new)
                    else:
                        self.assertEqual(new, old)  # every other line byte for byte

    def test_refuses_bad_values_and_confs_it_cannot_change(self):
        for column, value in (("shootable", "abc"), ("offside", "3"), ("pressing", "*x")):
            with self.subTest(value=value), self.assertRaises(tune.TuneError):
                tune.parse_value(column, value)
        with tempfile.TemporaryDirectory() as d:
            base = os.path.join(d, "base")
            os.makedirs(base)
            for f in ("team.conf", "server.conf"):
                with open(os.path.join(base, f), "w") as fh:
                    fh.write(CONF if f == "team.conf" else "")
            with self.assertRaises(tune.TuneError):  # no such role in B
                tune.make_variant(base, os.path.join(d, "v"), "shootable",
                                  ("set", 3.0), "S", {"B"})
        r = subprocess.run([sys.executable, TUNE, "--column", "shootable", "--values", "+1",
                            "--", "--opponent", "baseline"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)
        self.assertIn("--opponent is set by tune itself", r.stderr)


@unittest.skipUnless(PROGRAMS or "--agent" in sys.argv, "needs --agent and --pitch")
class Grid(unittest.TestCase):
    def test_each_value_plays_its_league_and_lands_in_the_table(self):
        with tempfile.TemporaryDirectory(prefix="tune-test-") as out:
            cmd = [sys.executable, TUNE, "--column", "shootable", "--roles", "F",
                   "--values", "+5,40", "--out", out, "--",
                   "--no-build", "--agent", PROGRAMS[0], "--pitch", PROGRAMS[1],
                   "--players", "1", "--halves", "1", "--half-cycles", "40", "--step-ms", "40",
                   "--matches", "1", "--jobs", "1", "--seed", "5", "--sprt", "0", "50"]
            r = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            with open(os.path.join(out, "tune.md")) as f:
                table = f.read()
            self.assertIn("# Tuning shootable (F)", table)
            rows = [l for l in table.splitlines() if l.startswith("| +5 ") or
                    l.startswith("| 40 ")]
            self.assertEqual(len(rows), 2, table)
            for row in rows:
                self.assertIn("| 1 (", row)
                self.assertIn("LLR", row)
            with open(os.path.join(out, "shootable-40", "conf", "team.conf")) as f:
                self.assertIn(" 0.9, 40.0, 0.7,", f.read())
            # the league played the variant against conf/ unchanged
            with open(os.path.join(out, "shootable-40", "league", "league.json")) as f:
                st = json.load(f)
            self.assertEqual(st["confs"]["opponent"], os.path.join(REPO, "conf"))

    def test_a_stop_sent_to_tune_alone_stops_its_league_too(self):
        with tempfile.TemporaryDirectory(prefix="tune-test-") as out:
            cmd = [sys.executable, TUNE, "--column", "pressing", "--values", "*1.5",
                   "--out", out, "--", "--no-build", "--agent", PROGRAMS[0], "--pitch",
                   PROGRAMS[1], "--players", "1", "--halves", "1", "--half-cycles", "2000",
                   "--step-ms", "40", "--matches", "2", "--jobs", "2", "--seed", "5"]
            p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                 start_new_session=True)
            matches = os.path.join(out, "pressing-x1.5", "league", "matches")
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not processes_under(matches):
                time.sleep(0.2)
            self.assertTrue(processes_under(matches), "no match started")
            time.sleep(1)
            os.kill(p.pid, signal.SIGTERM)  # tune alone, not its process group
            log, _ = p.communicate(timeout=60)
            self.assertEqual(p.returncode, 130, log)
            self.assertEqual(processes_under(out), [], log)
            self.assertIn("to go on", log)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--agent")
    ap.add_argument("--pitch")
    a, rest = ap.parse_known_args()
    if a.agent and a.pitch:
        PROGRAMS[:] = [a.agent, a.pitch]
    unittest.main(argv=[sys.argv[0]] + rest)
