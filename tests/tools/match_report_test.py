#!/usr/bin/env python3
"""The match report on a small hand-made truth record whose figures are counted by hand, and on
the same match written as a game log of version 5 and 6, with the real server's flags."""

import json
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tools", "report"))

import game_log_records as glr  # noqa: E402
import match_report as mr  # noqa: E402

START = {("l", 1): (-50, 0), ("l", 2): (-10, 0), ("l", 3): (5, 10),
         ("r", 1): (50, 0), ("r", 2): (10, 0)}


def scenario():
    """Sixteen steps of a 3-against-2 game. Each entry: cycle, mode, referee texts, ball
    (x, y, vx, vy), score, and what players do: position changes, flags, commands, stamina."""
    return [
        (0, "before_kick_off", [], (0, 0, 0, 0), [0, 0], {}),
        (0, "kick_off_l", ["kick_off_l"], (0, 0, 0, 0), [0, 0],
         {("l", 2): {"pos": (-1, 0), "cmds": ["move -1 0"]}}),          # a move: no distance
        (1, "play_on", ["play_on"], (1, 0.5, 1.5, 0.3), [0, 0],
         {("l", 2): {"kick": True}}),                                   # pass to l3; no shot
        (2, "play_on", [], (2.4, 0.8, 1.4, 0.3), [0, 0],
         {("l", 2): {"pos": (-0.5, 0)}}),                                # 0.5 m
        (3, "play_on", [], (20, 8, 2.5, -0.2), [0, 0],
         {("l", 2): {"pos": (0, 0)}, ("l", 3): {"kick": True}}),         # pass completed; shot
        (4, "play_on", [], (22.3, 7.8, 2.4, -0.2), [0, 0],
         {("l", 3): {"kick": True}}),                                   # the same shot again
        (5, "free_kick_r", ["goalie_catch_ball_r", "free_kick_r"], (49, 3, 0, 0), [0, 0],
         {("r", 1): {"catch": True, "holds": True, "pos": (49.6, 0.3)}}),  # 0.5 m
        (6, "free_kick_r", [], (49, 3, 0, 0), [0, 0],
         {("r", 1): {"holds": True}, ("r", 2): {"pos": (10.6, 0.8)}}),    # 1 m
        (7, "play_on", ["play_on"], (45, 2, -2, 1), [0, 0],
         {("r", 1): {"kick": True}}),                                   # set-play pass to r2
        (8, "play_on", [], (40, 20, -2.8, 0.1), [0, 0],
         {("r", 2): {"kick": True}}),                                   # completed; no shot
        (9, "kick_in_l", ["kick_in_l"], (30, 34, 0, 0), [0, 0],
         {("l", 3): {"pos": (30, 33)}}),                                 # a jump: no distance
        (10, "play_on", ["play_on"], (29, 30, -1, -1), [0, 0],
         {("l", 3): {"kick": True}}),
        (11, "play_on", [], (28, 29, -0.9, -0.9), [0, 0],
         {("r", 2): {"collide": True}}),                                # lost to the opponent
        (12, "play_on", [], (27, 28, -0.8, -0.8), [0, 0], {}),
        (13, "goal_r", ["goal_r_1"], (-52.6, 1, 0, 0), [0, 1],
         {("r", 2): {"kick": True}, ("l", 2): {"stamina": 7000}}),       # goal: a shot on target
        (14, "kick_off_l", ["kick_off_l"], (0, 0, 0, 0), [0, 1], {}),
        (15, "play_on", ["drop_ball", "play_on"], (0, 0, 0, 0), [0, 1], {}),  # nobody's ball
        (16, "time_over", ["time_up", "time_over"], (0, 0, 0, 0), [0, 1], None),  # all gone
    ]


def truth_lines():
    pos = dict(START)
    stamina = {k: 8000 for k in START}
    out = []
    for step, (cycle, mode, referee, ball, score, acts) in enumerate(scenario(), start=1):
        players = []
        for key in sorted(START):
            act = (acts or {}).get(key, {})
            pos[key] = act.get("pos", pos[key])
            stamina[key] = act.get("stamina", stamina[key])
            p = {"side": key[0], "unum": key[1], "goalie": key[1] == 1, "x": pos[key][0],
                 "y": pos[key][1], "vx": 0, "vy": 0, "body": 0, "neck": 0,
                 "stamina": stamina[key], "effort": 1, "recovery": 1,
                 "cmds": act.get("cmds", [])}
            for flag in ("kick", "catch", "holds", "collide"):
                if act.get(flag):
                    p[flag] = True
            players.append(p)
        out.append({"cycle": cycle, "step": step, "mode": mode, "score": score,
                    "ball": dict(zip(("x", "y", "vx", "vy"), ball)),
                    "players": players if acts is not None else [], "referee": referee})
    return out


def game_log_lines(version=6):
    """The scenario as a game log: a show line per step after before_kick_off, the play mode
    whenever it changes (and a drop ball as the server announces it), the score on goals; the
    flags and command counts say what each player did. The goalie's holding is not in it."""
    pos = dict(START)
    stamina = {k: 8000 for k in START}
    counts = {k: [0] * (12 if version == 6 else 11) for k in START}
    lines = [f"ULG{version}", '(server_param (simulator_step 100)(goal_width 14.02))',
             "(team 0 Alpha Beta 0 0)"]
    mode = score = None
    for cycle, new_mode, referee, ball, new_score, acts in scenario():
        if new_mode == "before_kick_off":
            continue
        if "drop_ball" in referee:
            lines.append(f"(playmode {cycle} drop_ball)")
        if new_mode != mode:
            lines.append(f"(playmode {cycle} {new_mode})")
            mode = new_mode
        if new_score != score and score is not None:
            lines.append(f"(team {cycle} Alpha Beta {new_score[0]} {new_score[1]})")
        score = new_score
        entries = []
        for key in sorted(START):
            act = (acts or {}).get(key, {})
            pos[key] = act.get("pos", pos[key])
            stamina[key] = act.get("stamina", stamina[key])
            c = counts[key]
            state = 0x1 | (0x8 if key[1] == 1 else 0)
            if act.get("kick"):
                state |= 0x2
                c[0] += 1
            if act.get("catch"):
                state |= 0x10
                c[3] += 1
            if act.get("collide"):
                state |= 0x400
            if "move -1 0" in act.get("cmds", []):
                c[4] += 1
            elif not act.get("kick") and not act.get("catch"):
                c[1] += 1  # a dash every other cycle
            if acts is None:
                state = 0
            fp = " (fp 0 0)" if version == 6 else ""
            entries.append(f"(({key[0]} {key[1]}) 0 0x{state:x} {pos[key][0]} {pos[key][1]} 0 0 "
                           f"0 0 (v h 90){fp} (s {stamina[key]} 1 1 130600) "
                           f"(c {' '.join(map(str, c))}))")
        lines.append(f"(show {cycle} ((b) {' '.join(map(str, ball))}) {' '.join(entries)})")
    return [line + "\n" for line in lines]


class MatchReport(unittest.TestCase):
    def setUp(self):
        self.st = mr.analyse(truth_lines())

    def test_team_figures(self):
        st = self.st
        self.assertEqual(st["score"], [0, 1])
        self.assertEqual(st["cycles"], 16)
        self.assertEqual(st["goals"], [{"cycle": 13, "side": "r", "score": [0, 1]}])
        # last touch in play_on cycles: l at 1-4 and 10, r at 7, 8, 11, 12; 15 follows a drop ball
        self.assertEqual(st["possession"], {"l": 5, "r": 4})
        self.assertEqual(st["kicks"], {"l": 4, "r": 3})
        self.assertEqual(st["shots"], {"l": 1, "r": 1})
        self.assertEqual(st["on_target"], {"l": 1, "r": 1})
        self.assertEqual(st["passes"], {"l": 1, "r": 1})
        self.assertEqual(st["catches"], {"l": 0, "r": 1})
        self.assertEqual(st["drop_balls"], 1)
        self.assertEqual(st["set_plays"], {("kick-offs", "l"): 2, ("free kicks", "r"): 1,
                                           ("kick-ins", "l"): 1})

    def test_player_figures(self):
        players = self.st["players"]
        want = {("l", 1): (0, 0, 8000), ("l", 2): (1.0, 1, 7000), ("l", 3): (0, 3, 8000),
                ("r", 1): (0.5, 1, 8000), ("r", 2): (1.0, 2, 8000)}
        for key, (dist, kicks, stamina) in want.items():
            with self.subTest(player=key):
                self.assertAlmostEqual(players[key]["distance"], dist, places=6)
                self.assertEqual(players[key]["kicks"], kicks)
                self.assertEqual(players[key]["stamina"], stamina)

    def test_crossing_of_the_goal_line(self):
        cases = [  # x, y, vx, vy, goal x, expected y or None
            (20, 8, 2.5, -0.2, 52.5, 5.4),      # reaches the line: 32.5 m of a 41.7 m roll
            (20, 8, 1.5, -0.2, 52.5, None),     # stops short: a 25 m roll
            (20, 8, -2.5, 0, 52.5, None),       # away from the goal
            (-52.6, 1, -2, 0.4, -52.5, 0.98),   # just behind the line: back 0.1 m to it
            (0, 0, 0, 3, 52.5, None),           # along the line
        ]
        for x, y, vx, vy, gx, want in cases:
            with self.subTest(x=x, vx=vx):
                got = mr.crossing_y(x, y, vx, vy, gx)
                if want is None:
                    self.assertIsNone(got)
                else:
                    self.assertAlmostEqual(got, want, places=6)

    def test_text_and_heat_map_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            truth = os.path.join(tmp, "t.jsonl")
            with open(truth, "w") as f:
                for rec in truth_lines():
                    f.write(json.dumps(rec) + "\n")
                f.write('{"cycle":17,"step":18,"mo')  # a record cut short by a stopped match
            report, svg = os.path.join(tmp, "r.txt"), os.path.join(tmp, "h.svg")
            rc = mr.main([truth, "--left", "Alpha", "--right", "Beta", "-o", report,
                          "--svg", svg])
            self.assertEqual(rc, 0)
            with open(report) as f:
                text = f.read()
            with open(svg) as f:
                heat = f.read()
        lines = text.splitlines()
        self.assertEqual(lines[0], "Alpha 0 - 1 Beta   (16 cycles)")
        self.assertIn("goal at cycle 13: Beta (0-1)", text)
        row = {l.split()[0]: l.split()[1:] for l in lines if l.startswith("  ") and l.split()}
        self.assertEqual(row["possession"], ["56", "%", "44", "%"])
        self.assertEqual(" ".join(row["shots"]), "(on target) 1 (1) 1 (1)")
        players = {tuple(l.split()[:2]): l.split()[2:] for l in lines[-5:]}
        self.assertEqual(players[("Alpha", "2")], ["1", "m", "1", "7000"])
        self.assertEqual(players[("Beta", "1")], ["G", "0", "m", "1", "8000"])
        self.assertTrue(heat.startswith("<svg") and heat.rstrip().endswith("</svg>"))
        # ten play_on cycles in cells: one rect per distinct cell, all with some opacity
        self.assertEqual(heat.count('fill="#ff5722"'), len(self.st["heat"]))
        self.assertEqual(sum(self.st["heat"].values()), 10)


class GameLog(unittest.TestCase):
    def test_same_figures_as_the_truth_in_both_versions(self):
        want = mr.analyse(truth_lines())
        for version in (5, 6):
            with self.subTest(version=version):
                got = mr.analyse(glr.records(game_log_lines(version)))
                for key in ("cycles", "score", "goals", "possession", "shots", "on_target",
                            "kicks", "passes", "catches", "set_plays", "drop_balls", "heat"):
                    self.assertEqual(got[key], want[key], key)
                for who, p in want["players"].items():
                    self.assertEqual(got["players"][who]["kicks"], p["kicks"], who)
                    self.assertAlmostEqual(got["players"][who]["distance"], p["distance"])
                    self.assertEqual(got["players"][who]["stamina"], p["stamina"], who)
                # every player executed one body command in each of the ten play_on cycles
                self.assertEqual(got["body"], {"l": [30, 30], "r": [20, 20]})

    def test_what_the_servers_flags_and_counts_mean(self):
        def show(t, state, c, ball="0 0 0 0"):
            return (f"(show {t} ((b) {ball}) ((l 2) 0 0x{state:x} 0 0 0 0 0 0 (v h 90) (fp 0 0) "
                    f"(s 8000 1 1 130600) (c {' '.join(map(str, c))})))\n")
        z = [0] * 12

        def counts(**k):
            c = list(z)
            for name, v in k.items():
                c[{"kick": 0, "dash": 1, "catch": 3, "move": 4, "tackle": 8}[name]] = v
            return c
        log = ["ULG6\n", "(playmode 0 play_on)\n",
               show(1, 0x1, counts(dash=1)),
               show(2, 0x1 | 0x2 | 0x4, counts(dash=1)),                    # a kick that missed
               show(3, 0x1 | 0x2, counts(dash=1, kick=1)),                  # a kick
               show(4, 0x1 | 0x1000, counts(dash=1, kick=1, tackle=1)),     # a tackle ...
               show(5, 0x1 | 0x1000, counts(dash=2, kick=1, tackle=1)),     # ... the flag stays
               show(6, 0x1 | 0x1000 | 0x2000, counts(dash=2, kick=1, tackle=2)),  # a failed one
               show(7, 0x1 | 0x400, counts(dash=3, kick=1, tackle=2)),      # ran into the ball
               show(8, 0x1 | 0x40, counts(dash=4, kick=1, tackle=2)),       # so pitch writes it
               show(9, 0x1 | 0x10 | 0x20, counts(dash=4, kick=1, tackle=2, catch=1)),
               show(10, 0x1, counts(dash=4, kick=1, tackle=2, catch=1, move=1)),
               "(show 11 ((b) 0 0 0 0) ((l 2) 0 0x3 0 0"]                    # cut short
        recs = list(glr.records(log))
        self.assertEqual([r["cycle"] for r in recs], list(range(1, 11)))
        did = [sorted(k for k in ("kick", "catch", "collide", "tackle") if r["players"][0].get(k))
               for r in recs]
        self.assertEqual(did, [[], [], ["kick"], ["tackle"], [], [], ["collide"], ["collide"],
                               [], []])
        self.assertEqual([r["players"][0]["body_commands"] for r in recs],
                         [None, 0, 1, 1, 1, 1, 1, 1, 1, 1])
        self.assertEqual(recs[-1]["players"][0]["cmds"], ["move"])

    def test_faults_and_fouls_for_the_side_that_committed_them(self):
        log = ["ULG6\n", "(team 0 A B 0 0)\n"]
        modes = ["kick_off_l", "play_on", "free_kick_fault_l", "free_kick_r", "play_on",
                 "back_pass_r", "indirect_free_kick_l", "play_on", "foul_charge_l",
                 "free_kick_r", "play_on", "foul_push_r", "free_kick_l", "play_on",
                 "offside_r", "free_kick_l", "play_on", "free_kick_fault_l", "free_kick_r"]
        for t, mode in enumerate(modes):
            log += [f"(playmode {t} {mode})\n", f"(show {t} ((b) 0 0 0 0))\n"]
        st = mr.analyse(glr.records(log))
        fig = mr.figures(st, ("A", "B"), "game log")
        left, right = fig["sides"]["left"], fig["sides"]["right"]
        self.assertEqual(left["faults"], {"free_kick_fault": 2, "offside": 0, "back_pass": 0,
                                          "catch_fault": 0, "foul_charge": 1, "foul_push": 0,
                                          "illegal_defense": 0})
        self.assertEqual((left["fouls"], left["free_kick_faults"]), (1, 2))
        self.assertEqual((right["fouls"], right["free_kick_faults"]), (1, 0))
        self.assertEqual((right["faults"]["back_pass"], right["faults"]["offside"]), (1, 1))
        self.assertEqual(right["set_plays"]["free_kick"], 3)
        self.assertEqual(left["set_plays"], {"kick_off": 1, "kick_in": 0, "corner_kick": 0,
                                             "goal_kick": 0, "free_kick": 2,
                                             "indirect_free_kick": 1})

    def test_report_from_a_game_log_names_what_it_lacks(self):
        with tempfile.TemporaryDirectory() as tmp:
            rcg = os.path.join(tmp, "game.rcg")
            with open(rcg, "w") as f:
                f.writelines(game_log_lines())
            report, figures = os.path.join(tmp, "r.txt"), os.path.join(tmp, "f.json")
            self.assertEqual(mr.main([rcg, "--left", "Alpha", "--right", "Beta", "-o", report,
                                      "--json", figures]), 0)
            with open(report) as f:
                text = f.read()
            with open(figures) as f:
                fig = json.load(f)
        self.assertEqual(text.splitlines()[0], "Alpha 0 - 1 Beta   (16 cycles)")
        self.assertIn("read from the game log, which does not hold: the goalie holding", text)
        self.assertEqual(fig["source"], "game log")
        self.assertEqual(fig["sides"]["right"]["goals"], 1)
        self.assertEqual(fig["sides"]["left"]["body_commands_per_play_on_cycle"], 1.0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
