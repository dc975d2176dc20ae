#!/usr/bin/env python3
"""The goal analysis on made-up scenes: the origin and the manner of each kind of goal, the ends
of attacks without a shot, set plays that wait or end in a fault, kicks at a ball out of reach,
the territory figures, the behaviour labels, and the command line over a directory of
matches."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "tools", "analysis"))

import classify  # noqa: E402
import events  # noqa: E402
import faults  # noqa: E402
import goals  # noqa: E402
import labels  # noqa: E402
import rcg  # noqa: E402
from match_builder import MatchBuilder  # noqa: E402

GOALS = os.path.join(REPO, "tools", "analysis", "goals.py")


def facts_of(builder, label_text=None):
    match = rcg.read_game_log(builder.text().splitlines())
    index = None
    if label_text:
        players = {}
        for team, side, unum, _n, lbs in labels.read_label_lines(label_text.splitlines()):
            players.setdefault((side, unum), []).extend(lbs)
        index = labels.LabelIndex(players, [f.t for f in match.frames])
    return classify.MatchFacts(match, index)


# Scenes, each ending in one goal of Beta (the right side) against Alpha.

def lost_at_kick_off(b):
    b.mode("kick_off_l").wait(3)
    b.mode("play_on").kick("l", 10, to=(-5, 5), cycles=4)
    b.kick("r", 10, to=(-20, 3), cycles=6)
    b.kick("r", 10, to=(-38, 2), cycles=6)
    b.kick("r", 10, to=(-53, 1), cycles=4)
    b.goal("r")


def free_kick_fault(b):
    b.set_ball(-30, 10).mode("free_kick_l").wait(2)
    b.mode("play_on").kick("l", 4, to=(-29.5, 10), cycles=2)
    b.mode("free_kick_fault_l", stopped=True).kick("l", 4, to=(-29, 10), cycles=1).wait(30)
    b.set_ball(-29, 10).mode("free_kick_r").wait(3)
    b.mode("play_on").kick("r", 6, to=(-40, 4), cycles=5)
    b.kick("r", 6, to=(-53, 0), cycles=5)
    b.goal("r")


def goalie_out(b):
    b.place("l", 1, -38, 2)
    b.set_ball(-10, 0).mode("play_on").wait(2)
    b.kick("l", 7, to=(-5, 5), cycles=5)   # labelled "pass"
    b.kick("r", 8, to=(-25, 2), cycles=5)
    b.kick("r", 8, to=(-53, 0), cycles=8)
    b.goal("r")


def through_ball(b):
    b.set_ball(-10, 0).mode("play_on").wait(2)
    b.kick("l", 8, to=(-15, 0), cycles=3)  # a dribble, no label
    b.kick("r", 7, to=(-20, 0), cycles=3, how="tackle")
    b.place("r", 9, -39.5, 5)
    b.kick("r", 7, to=(-40, 5), cycles=8)
    b.kick("r", 9, to=(-53, -2), cycles=5)
    b.goal("r")


def own_goal(b):
    b.set_ball(-40, 5).mode("play_on").wait(2)
    b.kick("l", 3, to=(-53, 2), cycles=6)
    b.goal("r")


def rebound(b):
    b.set_ball(-30, 0).mode("play_on").wait(2)
    b.kick("l", 7, to=(-25, 0), cycles=3)
    b.kick("r", 9, to=(-40, 0), cycles=4)
    b.kick("r", 9, to=(-51, 0), cycles=4)    # the shot, off the goalie
    b.place("l", 4, -44, 8)
    b.kick("l", 1, to=(-46, 10), cycles=4)
    b.kick("r", 11, to=(-53, 1), cycles=4)
    b.goal("r")


def unmarked(b):
    b.set_ball(-10, 0).mode("play_on").wait(2)
    b.kick("l", 8, to=(-14, 2), cycles=6)   # a slow kick ahead, taken 6 cycles later
    b.place("r", 9, -30, 10)
    b.kick("r", 7, to=(-30, 10), cycles=6)
    b.kick("r", 9, to=(-53, 2), cycles=6)   # at once, from 24 m, nobody within 4 m
    b.goal("r")


def missed_catch(b):
    b.set_ball(-30, 0).mode("play_on").wait(2)
    b.kick("l", 7, to=(-25, 0), cycles=3)
    b.kick("r", 9, to=(-49, 0), cycles=6)
    b.place("l", 1, -48, 0.3).wait(1)       # the ball has gone past him: behind his back
    b.kick("l", 1, to=(-53, 0), cycles=2, how="catch_fail")
    b.goal("r")


def counter_after_catch(b):
    b.set_ball(30, 0).mode("play_on").wait(2)
    b.kick("l", 9, to=(48, 0), cycles=6)    # our shot
    b.mode("free_kick_r")                   # the catch shows in the free kick's first frame
    b.kick("r", 1, to=(48, 0), cycles=1, how="catch").wait(5)
    b.mode("play_on").kick("r", 1, to=(10, 0), cycles=10)
    b.kick("r", 9, to=(-30, 0), cycles=10)
    b.kick("r", 9, to=(-53, 0), cycles=8)
    b.goal("r")


def their_corner(b):
    b.set_ball(-51.5, 33).mode("corner_kick_r").wait(4)
    b.place("r", 9, -44, 3)
    b.mode("play_on").kick("r", 7, to=(-44, 3), cycles=8)
    b.kick("r", 9, to=(-53, 0), cycles=4)
    b.goal("r")


class Goals(unittest.TestCase):
    def test_origin_manner_and_stoppage_of_each_scene(self):
        cases = [  # scene, origin, manner, the last stoppage within 120 cycles
            (lost_at_kick_off, "lost at own kick-off", "dribbled in unchallenged", "our kick-off"),
            (free_kick_fault, "free-kick fault", "dribbled in unchallenged",
             "their free kick after free kick fault"),
            (unmarked, "lost in a dribble", "unmarked shooter", "open play"),
            (goalie_out, "pass intercepted", "goalie out of goal", "open play"),
            (through_ball, "dispossessed", "through ball behind the line", "open play"),
            (own_goal, "own goal", "own goal", "open play"),
            (rebound, "rebound", "finished under pressure", "open play"),
            (their_corner, "their corner kick", "straight from the set play", "their corner kick"),
            (counter_after_catch, "counter from their goalie's catch", "dribbled in unchallenged",
             "their free kick after the goalie's catch"),
            (missed_catch, "pass intercepted", "goalie missed the catch", "open play"),
        ]
        # left 7's pass of the goalie_out scene, at the cycle before the kick shows
        pass_label = "labels\t1\tAlpha\tl\t7\tSeven\n202\t0\tpass\tplay_on\tcontrol\n"
        for scene, origin, manner, stoppage in cases:
            with self.subTest(scene=scene.__name__):
                b = MatchBuilder()
                if scene in (goalie_out, through_ball, own_goal, rebound, unmarked, missed_catch):
                    b.mode("kick_off_l").wait(200)  # a restart long enough before
                scene(b)
                facts = facts_of(b, pass_label)
                found = classify.goals(facts)
                self.assertEqual(len(found), 1)
                g = found[0]
                self.assertEqual((g.scorers, g.defenders), ("r", "l"))
                self.assertEqual((g.origin, g.manner), (origin, manner))
                self.assertEqual(goals.stoppage_class(g, "l"), stoppage)
                self.assertTrue(any("cycle" in line for line in g.details()))
        self.assertIn("at -163 degrees from his body", "\n".join(g.details()))  # the last scene

    def test_a_pass_without_a_label_is_told_by_its_speed(self):
        b = MatchBuilder()
        b.mode("kick_off_l").wait(200)
        goalie_out(b)
        self.assertEqual(classify.goals(facts_of(b))[0].origin, "pass intercepted")
        # the same ball labelled as a clearance
        cleared = "labels\t1\tAlpha\tl\t7\tSeven\n202\t0\tclear ball\tplay_on\tcontrol\n"
        self.assertEqual(classify.goals(facts_of(b, cleared))[0].origin, "clearance to opponent")


class AttacksAndSetPlays(unittest.TestCase):
    def test_ends_of_attacks_without_a_shot(self):
        b = MatchBuilder()
        b.set_ball(10, 20).mode("play_on").wait(2)
        b.kick("l", 9, to=(25, 20), cycles=5)
        b.kick("r", 2, to=(20, 15), cycles=4, how="tackle")      # tackled in our attack
        b.kick("r", 2, to=(0, 10), cycles=5)
        b.kick("l", 10, to=(30, 0), cycles=6)
        b.kick("l", 10, to=(53, 15), cycles=6)                   # wide of the goal
        b.set_ball(47, 9.16).mode("goal_kick_r").wait(5)
        b.mode("play_on").kick("r", 1, to=(0, 0), cycles=10)
        b.kick("l", 6, to=(30, -10), cycles=6)
        b.place("r", 1, 30, -10)
        b.kick("r", 1, to=(30, -10), cycles=1, how="catch")      # caught
        facts = facts_of(b)
        ends = [(side, end) for side, end, _p in classify.attacks(facts)]
        self.assertEqual(ends, [("l", "tackled"), ("l", "out over the goal line"),
                                ("l", "caught by the goalie")])

    def test_shots_by_distance_and_how_they_ended(self):
        b = MatchBuilder()
        b.set_ball(40, 0).mode("play_on").wait(2)
        b.kick("l", 10, to=(53, 0), cycles=4)                    # 12.5 m: in
        b.goal("l")
        b.set_ball(30, 0).mode("play_on").wait(2)
        b.kick("l", 9, to=(50, 0), cycles=8)                     # 22.5 m: caught
        b.mode("free_kick_r")                   # the catch shows in the free kick's first frame
        b.kick("r", 1, to=(50, 0), cycles=1, how="catch").wait(3)
        b.set_ball(35, 2).mode("play_on").wait(2)
        b.kick("l", 7, to=(42, 1), cycles=3)                     # 17.6 m: blocked
        b.kick("r", 4, to=(20, 5), cycles=5)
        b.set_ball(-28, 3).wait(2)
        b.kick("r", 9, to=(-53, 1), cycles=10)                   # theirs, 24.7 m: out
        b.mode("goal_kick_l").wait(3)
        report = goals.Report()
        report.add_match(rcg.read_game_log(b.text().splitlines()), None, {"Alpha"})
        table = next(rows for title, _h, rows in report.tables() if title.startswith("Shots"))
        self.assertEqual([r[:4] + r[5:] for r in table], [
            ["ours", "12 to 16 m", 1, 1, 0, 0, 0, 0, 0],
            ["ours", "16 to 20 m", 1, 0, 0, 0, 1, 0, 0],
            ["ours", "20 to 25 m", 1, 0, 1, 0, 0, 0, 0],
            ["theirs", "20 to 25 m", 1, 0, 0, 0, 0, 0, 1]])

    def test_last_kicks_by_behaviour_and_third_and_who_had_the_ball_next(self):
        b = MatchBuilder()
        b.set_ball(-30, 0).mode("play_on").wait(2)
        b.kick("l", 4, to=(-10, 0), cycles=5)                    # own third, to a teammate
        b.kick("l", 8, to=(-8, 0), cycles=2)                     # a dribble: its last kick counts
        b.kick("l", 8, to=(-6, 0), cycles=2)
        b.kick("r", 7, to=(20, 0), cycles=8)                     # theirs: not counted
        b.kick("l", 9, to=(40, 35), cycles=8)                    # over the touchline
        b.mode("kick_in_r").wait(3)
        text = "".join(f"labels\t1\tAlpha\tl\t{u}\tP{u}\n0\t0\t{lb}\tplay_on\tcontrol\n"
                       for u, lb in ((4, "pass"), (8, "dribble"), (9, "clear ball")))
        facts = facts_of(b, text)
        report = goals.Report()
        report.add_match(facts.match, facts.labels, {"Alpha"})
        table = next(rows for title, _h, rows in report.tables() if title.startswith("Our last kicks"))
        self.assertEqual(sorted(table), [
            ["clear ball", "opponents'", 1, "0 %", "0 %", "0 %", "100 %"],
            ["dribble", "middle", 1, "0 %", "100 %", "0 %", "0 %"],
            ["pass", "own", 1, "100 %", "0 %", "0 %", "0 %"]])

    def test_set_plays_that_wait_or_fault_and_kicks_out_of_reach(self):
        b = MatchBuilder()
        b.set_ball(-20, -34).mode("kick_in_l").wait(100)
        b.mode("drop_ball").mode("play_on").wait(2)
        b.place("l", 6, -20, -32.8).wait(1)
        b.kick("l", 6, to=(-20, -33), cycles=1, how="miss")
        b.set_ball(-30, 10).mode("free_kick_l").wait(2)
        b.mode("play_on").kick("l", 4, to=(-29.5, 10), cycles=2)
        b.mode("free_kick_fault_l", stopped=True).kick("l", 4, to=(-29, 10), cycles=1).wait(30)
        b.set_ball(-29, 10).mode("free_kick_r").wait(7)
        b.mode("play_on").kick("r", 6, to=(-10, 4), cycles=5)
        b.place("l", 1, -8.5, 4).wait(1)
        b.kick("l", 1, to=(-5, 4), cycles=3, how="catch_fail")   # not a touch: r6 keeps it
        b.kick("r", 6, to=(0, 4), cycles=3)
        miss = "labels\t1\tAlpha\tl\t6\tSix\n101\t0\tkickin\tplay_on\tnear\n"
        facts = facts_of(b, miss)
        self.assertEqual([(p.side, len(p.touches)) for p in facts.possessions][-2:],
                         [("l", 2), ("r", 2)])
        plays = [(p.side, p.kind, p.cause, p.wait, p.result,
                  p.taker and f"{p.taker.side}{p.taker.unum}",
                  p.second and f"{p.second.side}{p.second.unum}")
                 for p in classify.set_plays(facts)]
        self.assertEqual(plays, [("l", "kick_in", "before_kick_off", 100, "drop ball", None, None),
                                 ("l", "free_kick", "play_on", 2, "fault", "l4", None),
                                 ("r", "free_kick", "free_kick_fault", 7, "kept", "r6", None)])
        faults = [(s, u, what, lb, round(d, 1)) for s, u, _i, what, lb, d, _v
                  in classify.kick_faults(facts)]
        self.assertEqual(faults, [("l", 6, "kick", "kickin", 1.2), ("l", 1, "catch", None, 1.5)])

    def test_territory_and_entries(self):
        b = MatchBuilder()
        b.set_ball(-30, 0).mode("play_on").wait(10)                # 10 in the left third
        b.kick("l", 3, to=(-45, 0), cycles=5)                      # into the left area
        b.kick("l", 3, to=(0, 0), cycles=10)
        b.kick("r", 10, to=(40, 0), cycles=5)                      # into the right area
        terr = events.territory(rcg.read_game_log(b.text().splitlines()))
        self.assertEqual(terr["play_on"], 30)
        self.assertEqual(sum(terr["thirds"].values()), 30)
        self.assertEqual(terr["entries"], {"left penalty area": 1, "right penalty area": 1})
        # possession counts from the first touch on
        self.assertEqual(terr["possession"], {"l": 15, "r": 5})


class Faults(unittest.TestCase):
    def test_each_finder_on_its_scene(self):
        b = MatchBuilder()
        b.mode("kick_off_l").wait(2)
        b.place("l", 10, -0.3, 0).place("r", 11, 9.5, 0)
        b.mode("play_on").kick("l", 10, to=(0.6, 0.3), cycles=3)  # the tap
        b.place("l", 10, 0, 0).wait(10)                         # the taker stands by it
        b.kick("r", 11, to=(-10, 0), cycles=5)                  # and they take it: t 18
        b.place("l", 8, -14, 0).place("r", 11, 5, 5).wait(12)   # loose, l8 nearest at 4 m
        b.place("l", 1, -36, 0)                                 # the goalie far out
        b.kick("r", 11, to=(-20, 10), cycles=12)
        b.place("l", 7, -21, 10).wait(1)                        # t 45
        for x in range(12):                                     # intercepting away from it
            b.place("l", 7, -21 - 0.3 * x, 10 + 0.2 * x).wait(1)
        label = ("labels\t1\tAlpha\tl\t10\tTen\n1\t0\toffensive pos\tplay_on\tcontrol\n"
                 "labels\t1\tAlpha\tl\t8\tEight\n1\t0\toffensive pos\tplay_on\tfar\n"
                 "labels\t1\tAlpha\tl\t1\tKeeper\n1\t0\tgoalie see ball\tplay_on\tfar\n"
                 "labels\t1\tAlpha\tl\t7\tSeven\n1\t0\tintercept ball\tplay_on\tfar\n")
        facts = facts_of(b, label)
        found = [(kind, facts.match.frames[a].t, unum, lab)
                 for kind, a, _b, unum, lab, _n in faults.faults(facts, "l")]
        self.assertEqual(found, [
            ("set-play taker waits by the ball", 3, 10, "offensive pos"),   # from the tap on
            ("loose ball not taken", 21, 8, "offensive pos"),
            ("goalie far from an empty goal", 33, 1, "goalie see ball"),    # from their kick on
            ("intercept ball away from a slow ball", 45, 7, "intercept ball"),
        ])
        self.assertEqual(faults.faults(facts, "r"), [])


class CommandLine(unittest.TestCase):
    def test_a_directory_of_matches_with_their_labels(self):
        with tempfile.TemporaryDirectory() as tmp:
            for n, scene in enumerate((lost_at_kick_off, free_kick_fault, their_corner)):
                d = os.path.join(tmp, f"match-{n}")
                os.makedirs(os.path.join(d, "labels"))
                b = MatchBuilder()
                scene(b)
                with open(os.path.join(d, "game.rcg"), "w") as f:
                    f.write(b.text())
                with open(os.path.join(d, "labels", "Alpha-04.labels"), "w") as f:
                    f.write("labels\t1\tAlpha\tl\t4\tFour\n1\t0\tkickin\tplay_on\tnear\n")
            with open(os.path.join(tmp, "broken.rcg"), "w") as f:
                f.write("ULG6\n(show 1 ((b) 0 x 0 0))\n")
            md = os.path.join(tmp, "goals.md")
            r = subprocess.run([sys.executable, GOALS, tmp, "--ours", "Alpha", "--markdown", md,
                                "--details"], capture_output=True, text=True)
            self.assertEqual(r.returncode, 1, r.stderr)  # one log did not read
            self.assertIn("broken.rcg: line 2", r.stderr)
            self.assertIn("Goals conceded by origin (3)", r.stdout)
            self.assertRegex(r.stdout, r"lost at own kick-off +1 +33 %")
            self.assertNotIn("Goals scored by origin", r.stdout)  # Beta is not ours
            with open(md) as f:
                text = f.read()
            self.assertIn("| free-kick fault | 1 | 33 % |", text)
            self.assertIn("| 3 | 3 | 3 | 0 |", text)  # matches, labelled, conceded, scored
            self.assertIn("[kickin]", text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
