#!/usr/bin/env python3
"""scripts/league --slurm on a one-node Slurm cluster the test starts and stops itself: the
matches go out as a job array, each task writes its result, the league collects them into the
same results file and report as a local league; run again with more matches it submits only
the missing ones. Exits 77 (skipped, loudly) when Slurm, munge or root is missing.

    league_slurm_test.py --agent build/src/agent --pitch build/tools/pitch/pitch
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
LEAGUE = os.path.join(REPO, "scripts", "league")
sys.path.insert(0, HERE)

import slurm_cluster  # noqa: E402

SKIP = 77
PROGRAMS = []


def assert_played(test, rec, cycles):
    """Played to its end; valid, unless a busy machine made a player miss a cycle (over 1 % of
    a tiny match's few)."""
    test.assertEqual(rec["cycles_played"], cycles)
    test.assertTrue(rec["valid"] or all("of their cycles" in r for r in rec["invalid_reasons"]),
                    rec["invalid_reasons"])


def lines(path):
    with open(path) as f:
        return [json.loads(l) for l in f if l.strip()]


class SlurmLeague(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="league-slurm-")
        os.chmod(cls.tmp.name, 0o755)  # munged wants its socket's directories open to all
        cls.cluster = slurm_cluster.Cluster(os.path.join(cls.tmp.name, "cluster"))
        try:
            cls.cluster.start()
        except Exception:
            cls.cluster.stop()
            cls.tmp.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.cluster.stop()
        cls.tmp.cleanup()

    def league(self, out, *extra):
        cmd = [sys.executable, LEAGUE, "--slurm", "--no-build", "--agent", PROGRAMS[0],
               "--pitch", PROGRAMS[1], "--out", out, "--players", "1", "--halves", "1",
               "--half-cycles", "60", "--step-ms", "10", "--seed", "5", *extra]
        return subprocess.run(cmd, capture_output=True, text=True, timeout=240,
                              env=self.cluster.env)

    def test_array_collects_and_resumes(self):
        out = os.path.join(self.tmp.name, "league")
        r = self.league(out, "--matches", "3", "--partition", "league")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr + self.cluster.logs())
        self.assertIn("submitted job array", r.stderr)
        self.assertIn("3 matches", r.stderr)
        recs = lines(os.path.join(out, "results.jsonl"))
        self.assertEqual(sorted(x["index"] for x in recs), [0, 1, 2])
        jobs = {x["slurm"]["job"] for x in recs}
        self.assertEqual(len(jobs), 1)
        for x in recs:
            assert_played(self, x, 60)
            self.assertEqual(x["ours_side"], "l" if x["index"] % 2 == 0 else "r")
        self.assertRegex(r.stdout, r"3 matches: \d valid")
        self.assertTrue(os.path.exists(os.path.join(out, "league.html")))

        r = self.league(out, "--matches", "4")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr + self.cluster.logs())
        self.assertIn("submitted job array", r.stderr)
        self.assertIn("1 matches", r.stderr)
        recs = lines(os.path.join(out, "results.jsonl"))
        self.assertEqual(sorted(x["index"] for x in recs), [0, 1, 2, 3])
        self.assertNotIn(recs[3]["slurm"]["job"], jobs)
        self.assertRegex(r.stdout, r"4 matches: \d valid")


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--agent", required=True)
    ap.add_argument("--pitch", required=True)
    a, rest = ap.parse_known_args()
    PROGRAMS[:] = [a.agent, a.pitch]
    lack = slurm_cluster.missing()
    if lack:
        print(f"SKIPPED: the Slurm league test needs {', '.join(lack)} (apt-get install "
              f"slurmctld slurmd slurm-client munge, as root); --slurm was NOT tested")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
