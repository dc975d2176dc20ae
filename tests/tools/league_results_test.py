#!/usr/bin/env python3
"""A league without playing: the validity rules on hand-made play output (a player that died,
missed its start or lost too many cycles, a match cut short), the record seen from our side,
the results file cut by a stop, merging, the build cache of a revision (on a tiny git
repository of its own), and the runner's jobs and stops on stand-in matches that sleep."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "league"))

import local_runner  # noqa: E402
import match_result  # noqa: E402
import results  # noqa: E402
import teams  # noqa: E402

NAMES = ["Albatross", "Petrel"]
OK_REPORT = ("Init info: team=T unum={unum} side={side} mode=0\n{name} (#{unum}) termination ok.\n"
             "MissTime: kick=   0  dash=   {miss}  turn=   0  catch=  -1  say=   0 changes=   0\n")


def truth_line(cycle, mode, score, kick=None):
    players = []
    for side in "lr":
        for unum in (1, 2):
            p = {"side": side, "unum": unum, "goalie": unum == 1, "x": -10 if side == "l" else 10,
                 "y": unum, "stamina": 8000, "cmds": []}
            if kick == (side, unum):
                p["kick"] = True
            players.append(p)
    return json.dumps({"cycle": cycle, "mode": mode, "score": score, "players": players,
                       "ball": {"x": 0, "y": 0, "vx": 0, "vy": 0}, "referee": []})


def make_play_dir(d, cycles=100, last_mode="time_over", score=(2, 1), change=None):
    """A play output directory of a 2-a-side match; CHANGE(side, unum) may alter a player:
    returns None to leave it, or a dict with 'report' (stderr text), 'status' (cpu table text)
    or 'absent'."""
    os.makedirs(d)
    with open(os.path.join(d, "truth.jsonl"), "w") as f:
        f.write(truth_line(0, "before_kick_off", [0, 0]) + "\n")
        f.write(truth_line(1, "play_on", [0, 0], kick=("l", 2)) + "\n")
        f.write(truth_line(2, "play_on", [0, 0], kick=("l", 1)) + "\n")   # a pass, l2 to l1
        f.write(truth_line(cycles, last_mode, list(score)) + "\n")
    for side, tag in (("1", "left"), ("2", "right")):
        os.makedirs(os.path.join(d, tag))
        cpu = []
        for unum, name in enumerate(NAMES, start=1):
            c = (change and change(tag, unum)) or {}
            if c.get("absent"):
                continue
            with open(os.path.join(d, tag, f"{unum:02d}-{name}.stderr"), "w") as f:
                f.write(c.get("report", OK_REPORT.format(unum=unum, side=side, name=name, miss=0)))
            cpu.append(json.dumps({"name": name, "user": 0.1, "sys": 0.1,
                                   "status": c.get("status", "exit status 0")}))
        with open(os.path.join(d, tag, "cpu.jsonl"), "w") as f:
            f.write("\n".join(cpu) + "\n")


EXPECT = {"halves": 1, "half_cycles": 100, "players": 2, "sides": ("l", "r")}
PLAN = {"index": 3, "seed": 99, "server": "pitch", "step_ms": 10, "halves": 1, "half_cycles": 100,
        "players": 2, "ours": {"label": "a"}, "theirs": {"label": "b"}}


class Validity(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="league-results-")

    def tearDown(self):
        self.tmp.cleanup()

    def test_what_makes_a_match_invalid(self):
        def report(miss=0, init=True, ok=True):
            text = OK_REPORT.format(unum=2, side=2, name="Petrel", miss=miss)
            if not init:
                text = text.split("\n", 1)[1]
            if not ok:
                text = text.replace("termination ok", "")
            return text

        cases = [  # name, play status, make_play_dir keywords, expected reasons (substrings)
            ("clean", 0, {}, []),
            ("one missed cycle is 1 %: allowed", 0,
             {"change": lambda t, u: {"report": report(miss=1)} if (t, u) == ("right", 2) else None},
             []),
            ("two are too many", 0,
             {"change": lambda t, u: {"report": report(miss=2)} if (t, u) == ("right", 2) else None},
             ["1 player(s) missed more than 1 % of their cycles (most: right Petrel, 2 of 100)"]),
            ("missed its start", 1,
             {"change": lambda t, u: {"report": report(init=False)} if (t, u) == ("right", 2)
              else None},
             ["right Petrel missed its start", "scripts/play ended with status 1"]),
            ("killed", 1,
             {"change": lambda t, u: {"report": report(ok=False), "status": "killed by SIGSEGV"}
              if (t, u) == ("right", 2) else None},
             ["right Petrel died (exit status -1)"]),
            ("never ran", 1,
             {"change": lambda t, u: {"absent": True} if t == "left" else None},
             ["left: 2 of 2 players never ran"]),
            ("cut short", 130, {"cycles": 60, "last_mode": "play_on"},
             ["played 60 of 100 cycles", "scripts/play ended with status 130"]),
        ]
        for n, (name, status, kw, reasons) in enumerate(cases):
            with self.subTest(name):
                d = os.path.join(self.tmp.name, str(n))
                make_play_dir(d, **kw)
                res = match_result.read(d, status, EXPECT)
                rec = match_result.league_record(res, PLAN, "l")
                self.assertEqual(rec["valid"], not reasons, rec["invalid_reasons"])
                for r in reasons:
                    self.assertTrue(any(r in got for got in rec["invalid_reasons"]),
                                    (r, rec["invalid_reasons"]))

    def test_record_from_our_side_and_result_json_first(self):
        d = os.path.join(self.tmp.name, "m")
        make_play_dir(d, score=(2, 1))
        res = match_result.read(d, 0, EXPECT)
        self.assertEqual(res["score"], [2, 1])
        self.assertEqual(res["stats"]["l"]["passes"], 1)
        self.assertEqual(res["stats"]["l"]["kicks"], 2)
        left = match_result.league_record(res, PLAN, "l")
        right = match_result.league_record(res, PLAN, "r")
        self.assertEqual((left["score"], right["score"]), ([2, 1], [1, 2]))
        self.assertEqual(left["stats"]["ours"]["passes"], 1)
        self.assertEqual(right["stats"]["theirs"]["passes"], 1)
        self.assertEqual({p["ours"] for p in right["players"] if p["side"] == "r"}, {True})
        # a play that writes result.json is taken at its word, but not when it failed
        with open(os.path.join(d, "result.json"), "w") as f:
            json.dump({"server": "rcssserver", "score": [0, 3], "players": [], "valid": True}, f)
        self.assertEqual(match_result.read(d, 0, EXPECT)["score"], [0, 3])
        self.assertEqual(match_result.read(d, 0, EXPECT)["server"], "rcssserver")
        self.assertFalse(match_result.read(d, 1, EXPECT)["valid"])


def rec(index, league="k1", ours="A", score=(1, 0), run=1):
    return {"index": index, "league": league, "score": list(score), "valid": True,
            "id": f"{league}-{index}-{run}",
            "ours": {"label": ours}, "theirs": {"label": "B"},
            "ours_id": {"choice": ours}, "theirs_id": {"choice": "B"}}


class ResultsFile(unittest.TestCase):
    def test_cut_line_skipped_and_merge(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "results.jsonl")
            for i in range(3):
                results.append(path, rec(i))
            with open(path, "a") as f:
                f.write('{"index": 3, "score": [1')  # a stop in the middle of a write
            warnings = []
            got = results.load(path, warnings.append)
            self.assertEqual([r["index"] for r in got], [0, 1, 2])
            self.assertEqual(len(warnings), 1)
            self.assertEqual(results.load(os.path.join(tmp, "none.jsonl")), [])
        warnings = []
        # a line in two files is one match; match 1 played again by a second run of league
        # k1 is another
        merged = results.merge([[rec(0), rec(1)],
                                [rec(1), rec(0, league="k2"), rec(2), rec(1, run=2)]],
                               warnings.append)
        self.assertEqual([(r["league"], r["index"]) for r in merged],
                         [("k1", 0), ("k1", 1), ("k2", 0), ("k1", 2), ("k1", 1)])
        self.assertEqual(len(warnings), 1)
        with self.assertRaises(results.ResultsError):
            results.merge([[rec(0)], [rec(5, ours="C")]])


class Names(unittest.TestCase):
    def test_two_names_of_one_length_neither_the_start_of_the_other(self):
        cases = [  # team.conf names, names on the server
            (("Seagulls", "Seagulls"), ("SeagullsA", "SeagullsB")),
            (("Seagulls", "Seagulls2"), ("SeagullsA", "SeagullsB")),   # a say one byte longer
            (("Gulls", "Terns"), ("Gulls", "Terns")),
            (("Gulls", "Cormorants"), ("GullsA", "GullsB")),
            (("ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"), ("ABCDEFGHIJKLMNA", "ABCDEFGHIJKLMNB")),
        ]
        for (a, b), want in cases:
            with self.subTest(a=a, b=b):
                got = teams.distinct_names({"name": a}, {"name": b})
                self.assertEqual(got, want)
                self.assertTrue(all(len(n) <= 15 for n in got))


class RevisionBuild(unittest.TestCase):
    def test_built_once_then_reused(self):
        with tempfile.TemporaryDirectory() as tmp:
            repo = os.path.join(tmp, "repo")
            os.makedirs(os.path.join(repo, "src"))
            os.makedirs(os.path.join(repo, "conf"))
            files = {
                "CMakeLists.txt": "cmake_minimum_required(VERSION 3.16)\nproject(t C)\n"
                                  "add_subdirectory(src)\n",
                "src/CMakeLists.txt": "add_executable(agent main.c)\n"
                                      "add_executable(other main.c)\n",
                "src/main.c": "int main(void) { return 0; }\n",
                "conf/team.conf": "[Server]\n127.0.0.1\n\n[Team]\nTiny\n",
                "conf/server.conf": "simulator_step 100\n",
            }
            for name, text in files.items():
                with open(os.path.join(repo, name), "w") as f:
                    f.write(text)
            def g(*a):
                subprocess.run(["git", "-C", repo, *a], check=True, capture_output=True)
            g("init", "-q")
            g("add", ".")
            g("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "tiny")
            cache = os.path.join(tmp, "cache")
            said = []
            team = teams.resolve("HEAD", None, repo, cache, "/none", said.append)
            self.assertEqual(team["kind"], "revision")
            self.assertEqual(team["name"], "Tiny")
            self.assertTrue(os.access(team["agent"], os.X_OK))
            self.assertEqual(team["conf"], os.path.join(cache, "builds", team["sha"], "src",
                                                        "conf"))
            # only the agent target was built, and the build tree is gone
            home = os.path.join(cache, "builds", team["sha"])
            self.assertFalse(os.path.exists(os.path.join(home, "build")))
            self.assertEqual(len(said), 1)
            again = teams.resolve("HEAD", None, repo, cache, "/none", said.append)
            self.assertEqual(len(said), 1)  # no second build
            self.assertEqual(teams.identity(again), teams.identity(team))
            with self.assertRaises(teams.TeamError):
                teams.resolve("no-such-rev", None, repo, cache, "/none")
            with self.assertRaises(teams.TeamError):
                teams.resolve("chasers", os.path.join(repo, "conf"), repo, cache, "/none")


class Runner(unittest.TestCase):
    def run_league(self, sleeps, jobs, stop_after=None, signal_after=None):
        """Runs stand-in matches sleeping SLEEPS[i] seconds; returns (outcome, reported indices,
        most running at once, directories made)."""
        with tempfile.TemporaryDirectory() as tmp:
            reported, most = [], [0]

            def on_done(i, status, wall, cpu):
                self.assertEqual(status, 0)
                reported.append(i)
                return stop_after is not None and len(reported) >= stop_after

            def on_tick(running):
                most[0] = max(most[0], running)

            outcome = local_runner.run(
                list(range(len(sleeps))), jobs,
                lambda i: [sys.executable, "-c", f"import time; time.sleep({sleeps[i]})"],
                lambda i: os.path.join(tmp, str(i)), on_done, on_tick,
                lambda: signal_after is not None and len(reported) >= signal_after)
            return outcome, reported, most[0], sorted(int(d) for d in os.listdir(tmp))

    def test_jobs_verdict_and_signal(self):
        # gaps of seconds, not tenths: a loaded two-core machine starts a Python in 0.3 s
        outcome, reported, most, made = self.run_league([2.0, 0.1, 0.2, 0.1, 0.1], jobs=2)
        self.assertEqual(outcome, "done")
        self.assertEqual(sorted(reported), [0, 1, 2, 3, 4])
        self.assertEqual(reported[0], 1)   # in the order they ended
        self.assertEqual(most, 2)
        # the verdict after two matches: match 3 took the place of 0; the long ones still
        # running are ended and not reported, match 4 never starts
        outcome, reported, _, made = self.run_league([0.1, 2.0, 60, 60, 0.1], jobs=3,
                                                     stop_after=2)
        self.assertEqual((outcome, reported, made), ("stopped", [0, 1], [0, 1, 2, 3]))
        outcome, reported, _, made = self.run_league([0.1, 60, 60, 0.1], jobs=3, signal_after=1)
        self.assertEqual((outcome, reported, made), ("interrupted", [0], [0, 1, 2]))

    def test_backs_off_when_players_miss_cycles(self):
        import league
        lost = {"invalid_reasons": ["2 player(s) missed more than 1 % of their cycles (most: x)"]}
        died = {"invalid_reasons": ["left Petrel died (exit status -1)"]}
        ok = {"invalid_reasons": []}
        cases = [  # ended matches, matches at once after each
            ([ok, lost, ok, lost, lost, ok, lost], [3, 3, 3, 2, 2, 2, 1]),
            ([died, died, died], [3, 3, 3]),                       # not the machine's fault
            ([lost] + [ok] * 9 + [lost], [3] * 11),                # ten apart: no back-off
            ([lost] * 8, [3, 2, 2, 1, 1, 1, 1, 1]),                # never below one
            # ten clean in a row after a back-off: one more, but never past the start
            ([lost, lost] + [ok] * 20, [3, 2] + [2] * 9 + [3] + [3] * 10),
        ]
        for seq, want in cases:
            with self.subTest(want=want):
                state = {"jobs": 3, "start_jobs": 3, "recent": []}
                got = []
                for rec in seq:
                    league.back_off(state, rec)
                    got.append(state["jobs"])
                self.assertEqual(got, want)


if __name__ == "__main__":
    unittest.main(verbosity=2)
