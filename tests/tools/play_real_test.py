#!/usr/bin/env python3
"""The play command on the real simulation server: a full team each (the server's auto mode
kicks off), two players each over two halves (the launcher kicks off), and a match stopped by
Ctrl-C. Skipped (status 77) when no rcssserver is found.

    play_real_test.py --agent build/src/agent
"""

import argparse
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
sys.path.insert(0, os.path.join(REPO, "tools", "match"))
import rcss  # noqa: E402

AGENT = []


class PlayOnRealServer(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="play-real-test-")
        self.out = os.path.join(self.tmp.name, "match")

    def tearDown(self):
        self.tmp.cleanup()

    def play(self, *extra):
        cmd = [sys.executable, PLAY, "--no-build", "--server", "rcssserver", "--agent", AGENT[0],
               "--out", self.out, "--step-ms", "40", *extra]
        return subprocess.run(cmd, capture_output=True, text=True, timeout=240)

    def check(self, r, players, cycles):
        log = os.path.join(self.out, "rcssserver.log")
        if r.returncode != 0 and os.path.exists(log):
            with open(log) as f:
                self.fail(r.stdout + r.stderr + f.read()[-3000:])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        score = re.search(r"^  (Seagulls (\d+) - (\d+) Seagulls2)   \(cycle (\d+)\)$", r.stdout,
                          re.M)
        self.assertTrue(score, r.stdout)
        self.assertEqual(int(score.group(4)), cycles)
        for name in ("game.rcg", "game.rcl", "replay.html", "report.txt", "result.json"):
            self.assertTrue(os.path.exists(os.path.join(self.out, name)), name)
        with open(os.path.join(self.out, "game.rcg")) as f:
            self.assertEqual(f.readline().strip(), "ULG6")
        with open(os.path.join(self.out, "report.txt")) as f:
            self.assertEqual(f.readline().split("   ")[0], score.group(1))
        with open(os.path.join(self.out, "result.json")) as f:
            res = json.load(f)
        self.assertEqual((res["server"], res["seed_applies"], res["stats_source"]),
                         ("rcssserver", False, "game log"))
        self.assertEqual((res["cycles_played"], res["complete"], res["final_mode"]),
                         (cycles, True, "time_over"))
        self.assertEqual(res["score"], [int(score.group(2)), int(score.group(3))])
        self.assertEqual([(p["side"], p["unum"], p["exit_status"]) for p in res["players"]],
                         [(s, u, 0) for s in "lr" for u in range(1, players + 1)])
        self.assertTrue(all(p["report"] for p in res["players"]))
        return res

    def test_full_teams_one_half(self):
        r = self.play("--halves", "1", "--half-cycles", "150", "--seed", "3")
        res = self.check(r, 11, 150)
        self.assertGreater(res["stats"]["left"]["play_on_player_cycles"], 0)

    def test_two_players_each_two_halves(self):
        r = self.play("--players", "2", "--halves", "2", "--half-cycles", "100")
        res = self.check(r, 2, 200)
        with open(os.path.join(self.out, "game.rcg")) as f:
            modes = re.findall(r"^\(playmode \d+ (\w+)\)", f.read(), re.M)
        self.assertEqual([m for m in modes if m.startswith("kick_off")][:2],
                         ["kick_off_l", "kick_off_r"])
        self.assertEqual(res["stats"]["right"]["set_plays"]["kick_off"], 1)


    def test_interrupted_match_closes_the_server_and_its_logs(self):
        p = subprocess.Popen([sys.executable, PLAY, "--no-build", "--server", "rcssserver",
                              "--agent", AGENT[0], "--out", self.out, "--step-ms", "40",
                              "--players", "2"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
        tail = rcss.GameLogTail(os.path.join(self.out, "game.rcg"))
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and p.poll() is None:
            rec = tail.poll()
            if rec and rec["cycle"] >= 30:
                break
            time.sleep(0.1)
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 130, out + err)
        with open(os.path.join(self.out, "result.json")) as f:
            res = json.load(f)
        self.assertEqual((res["complete"], res["interrupted"]), (False, True))
        self.assertGreaterEqual(res["cycles_played"], 30)
        self.assertIn("Server Killed", open_text(os.path.join(self.out, "rcssserver.log")))
        self.assertTrue(os.path.exists(os.path.join(self.out, "replay.html")))


def open_text(path):
    with open(path) as f:
        return f.read()


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--agent", required=True)
    a, rest = ap.parse_known_args()
    AGENT[:] = [os.path.abspath(a.agent)]
    try:
        rcss.find_rcssserver()
    except rcss.Missing as e:
        print(f"SKIPPED: the real-server tests need rcssserver: {e}", flush=True)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
