#!/usr/bin/env python3
"""The result file's reading of the players' exit reports and its judgement of a match."""

import copy
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tools", "match"))

import result  # noqa: E402

REPORT = """Init connection with server => 127.0.0.1 : 56043 ...
Init info: team=Seagulls unum=7 side=2 mode=0
Cormorant (#7) termination ok.
Stamina = 6480.12, effort = 1.0000 and possible recovery = 1.0000.
All sends 2141, faults 0, stop time 109 and miss time for stat 51.
Sended  : kick=  22  dash=1473  turn= 417  catch=   0  say= 121 changes=   3
Accepted: kick=  20  dash=1470  turn= 415  catch=  -1  say= 121 changes=   0
MissTime: kick=   2  dash=   3  turn=   2  catch=   0  say=   0 changes=   0
SayComStat: tried = 121, sended = 121, expired = 0.
"""


class ExitReport(unittest.TestCase):
    def test_counts_of_a_report(self):
        got = result.read_exit_report(REPORT)
        self.assertEqual(got, {"unum": 7, "side": "r", "report": True,
                               "body_commands_sent": 1912, "body_commands_executed": 1905,
                               "missed_cycles": 5, "kicks_missed": 2,
                               "sense_body_out_of_sequence": 51})

    def test_a_player_that_died_before_its_report(self):
        got = result.read_exit_report(REPORT.split("Cormorant")[0])
        self.assertEqual((got["unum"], got["report"], got["missed_cycles"]), (7, False, None))
        self.assertIsNone(result.read_exit_report("Agent: unable init cfg.\n")["unum"])

    def test_process_status(self):
        cases = [("exit status 0", 0), ("exit status 255", 255), ("killed by SIGSEGV", -11),
                 ("killed by signal 77", -77), ("", None), (None, None)]
        for text, want in cases:
            with self.subTest(text=text):
                self.assertEqual(result.status_code(text), want)

    def test_team_from_its_folder(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "01-Albatross.stderr"), "w") as f:
                f.write(REPORT.replace("unum=7", "unum=1"))
            with open(os.path.join(d, "02-Petrel.stderr"), "w") as f:
                f.write("Error in agent(125): Agent: unable init cfg.\n")
            with open(os.path.join(d, "cpu.jsonl"), "w") as f:
                f.write('{"line": 1, "status": "exit status 0"}\n'
                        '{"line": 2, "status": "exit status 255"}\n')
            got = result.team_players(d, "r", "Terns", [(1, "Albatross", True),
                                                        (2, "Petrel", False),
                                                        (3, "Skua", False)], 3000)
        self.assertEqual([(p["name"], p["unum"], p["started"], p["exit_status"], p["cycles"])
                          for p in got],
                         [("Albatross", 1, True, 0, 3000), ("Petrel", None, False, 255, 3000),
                          ("Skua", None, False, None, 3000)])


def match(**changes):
    players = [{"team": "A", "name": f"P{i}", "line": i, "started": True, "exit_status": 0,
                "report": True, "missed_cycles": 0, "cycles": 1000} for i in (1, 2)]
    res = {"cycles_expected": 1000, "cycles_played": 1000, "final_mode": "time_over",
           "interrupted": False, "players": players}
    for key, value in changes.items():
        if key.startswith("p2_"):
            players[1][key[3:]] = value
        else:
            res[key] = value
    return res


class Judge(unittest.TestCase):
    def test_valid_and_the_reasons_it_is_not(self):
        cases = [  # changes, complete, reasons
            ({}, True, []),
            ({"p2_missed_cycles": 10}, True, []),                       # 1 % is allowed
            ({"p2_missed_cycles": 11}, True, ["A P2 (line 2) lost 11 of 1000 cycles"]),
            ({"p2_exit_status": -11}, True, ["A P2 (line 2) ended with status -11"]),
            ({"p2_started": False}, True, ["A P2 (line 2) did not start"]),
            ({"p2_report": False, "p2_missed_cycles": None}, True,
             ["A P2 (line 2) wrote no exit report"]),
            ({"cycles_played": 640, "final_mode": "play_on"}, False,
             ["the match ended at cycle 640 of 1000"]),
            ({"interrupted": True}, False, ["the match was stopped by a signal"]),
        ]
        for changes, complete, reasons in cases:
            with self.subTest(changes=changes):
                res = result.judge(copy.deepcopy(match(**changes)))
                self.assertEqual((res["complete"], res["invalid_reasons"]), (complete, reasons))
                self.assertEqual(res["valid"], not reasons)


if __name__ == "__main__":
    unittest.main(verbosity=2)
