#!/usr/bin/env python3
"""A team started by scripts/start-team on pitch, and pitch killed mid-match: every player
notices the silence, writes "Server gone" and its exit report, ends with the server-gone status,
and the launcher ends with its own status for it.

    server_gone_test.py --agent build/src/agent --pitch build/tools/pitch/pitch
"""

import argparse
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
START_TEAM = os.path.join(REPO, "scripts", "start-team")
PROGRAMS = []
SILENCE_MS = 1000


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def last_cycle(path):
    try:
        with open(path) as f:
            lines = [l for l in f if l.endswith("\n")]
        return json.loads(lines[-1])["cycle"] if lines else -1
    except (OSError, ValueError, KeyError):
        return -1


class ServerGone(unittest.TestCase):
    def test_killed_server_ends_the_whole_team(self):
        with tempfile.TemporaryDirectory(prefix="server-gone-test-") as tmp:
            port = free_udp_port()
            truth = os.path.join(tmp, "truth.jsonl")
            pitch = subprocess.Popen(
                [PROGRAMS[1], "--port", str(port), "--coach-port", "0", "--step-ms", "20",
                 "--halves", "1", "--half-cycles", "3000", "--team-size", "3",
                 "--opponent", "chasers", "--kickoff-wait", "30", "--truth", truth, "--quiet"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                time.sleep(0.3)
                team = subprocess.Popen(
                    [sys.executable, START_TEAM, "--agent", PROGRAMS[0], "--players", "3",
                     "--port", str(port), "--step-ms", "20", "--server-silence-ms", str(SILENCE_MS),
                     "--work", os.path.join(tmp, "team"),
                     "--cpu-table", os.path.join(tmp, "cpu.jsonl")],
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                deadline = time.monotonic() + 60
                while last_cycle(truth) < 60 and time.monotonic() < deadline and team.poll() is None:
                    time.sleep(0.05)
                self.assertGreaterEqual(last_cycle(truth), 60, "the match did not get going")
                pitch.kill()
                pitch.wait()
                # The timeout only keeps a fault from hanging the test.
                out, err = team.communicate(timeout=60)
            finally:
                if pitch.poll() is None:
                    pitch.kill()
                    pitch.wait()
            self.assertEqual(team.returncode, 3, out + err)
            self.assertIn("server gone: 3 of 3 players", err)
            self.assertNotIn("abnormally", err)
            with open(os.path.join(tmp, "cpu.jsonl")) as f:
                statuses = [json.loads(l)["status"] for l in f]
            self.assertEqual(statuses, ["exit status 69"] * 3)
            logs = sorted(n for n in os.listdir(os.path.join(tmp, "team")) if n.endswith(".stderr"))
            self.assertEqual(len(logs), 3)
            for name in logs:
                with open(os.path.join(tmp, "team", name)) as f:
                    text = f.read()
                gone = text.find(f"Server gone: no message for {SILENCE_MS} ms.\n")
                report = text.find("termination ok.")
                self.assertGreaterEqual(gone, 0, name + "\n" + text)
                self.assertGreater(report, gone, name + ": the line comes before the report")
                self.assertIn("See   :", text[report:], name)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--agent", required=True)
    ap.add_argument("--pitch", required=True)
    a, rest = ap.parse_known_args()
    PROGRAMS[:] = [os.path.abspath(a.agent), os.path.abspath(a.pitch)]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
