#!/usr/bin/env python3
"""The league's statistics against figures computed by hand (the arithmetic is in the
comments), and the edge cases a soccer league meets: all draws, all wins, no match."""

import math
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "league"))

import league_stats as ls  # noqa: E402

# W 10, D 20, L 5: s = 20/35 = 4/7;
# var = (10 (3/7)^2 + 20 (1/14)^2 + 5 (4/7)^2) / 35 = (360 + 20 + 320) / 196 / 35 = 5/49;
# se = sqrt(5/49 / 35) = sqrt(1/343) = 0.0539949; z se = 0.105829.
SCORES = [(2, 0)] * 6 + [(1, 0)] * 4 + [(0, 0)] * 14 + [(1, 1)] * 6 + [(0, 1)] * 3 + [(1, 3)] * 2


class Figures(unittest.TestCase):
    def test_trinomial_score_elo_and_intervals(self):
        st = ls.summary(SCORES)
        self.assertEqual((st["wins"], st["draws"], st["losses"], st["matches"]), (10, 20, 5, 35))
        self.assertEqual(st["points"], 50)
        self.assertAlmostEqual(st["score"], 4 / 7)
        self.assertAlmostEqual(st["score_var"], 5 / 49)
        lo, hi = st["score_interval"]
        self.assertAlmostEqual(lo, 4 / 7 - 0.105829, places=5)
        self.assertAlmostEqual(hi, 4 / 7 + 0.105829, places=5)
        elo, elo_lo, elo_hi = st["elo"]
        self.assertAlmostEqual(elo, 400 * math.log10(4 / 3))          # 1/s - 1 = 3/4: 49.97
        self.assertAlmostEqual(elo_lo, -23.94, places=2)               # -400 log10(1/0.465600 - 1)
        self.assertAlmostEqual(elo_hi, 128.76, places=2)               # -400 log10(1/0.677258 - 1)
        # Wilson, 10 of 35, z^2 = 3.841459: centre (0.285714 + 0.054878) / 1.109756 = 0.306907,
        # half 1.766119 sqrt(0.0058309 + 0.000784) = 0.143643
        wlo, whi = st["win_interval"]
        self.assertAlmostEqual(wlo, 0.163264, places=5)
        self.assertAlmostEqual(whi, 0.450550, places=5)
        self.assertAlmostEqual(st["los"], 0.5 * (1 + math.erf(5 / math.sqrt(30))))  # 0.9019
        # goal difference: 6 x 2, 4 x 1, 20 x 0, 3 x -1, 2 x -2: sum 9, mean 9/35
        mean, sd, _, _ = st["goal_diff"]
        self.assertAlmostEqual(mean, 9 / 35)
        # sum of squares 24 + 4 + 3 + 8 = 39; (39 - 81/35) / 34 = 36.685714 / 34
        self.assertAlmostEqual(sd, math.sqrt(36.685714285714 / 34))
        self.assertEqual(st["hist_diff"], {-2: 2, -1: 3, 0: 20, 1: 4, 2: 6})
        self.assertEqual(st["hist_for"], {0: 17, 1: 12, 2: 6})
        self.assertEqual(st["hist_against"], {0: 24, 1: 9, 2: 0, 3: 2})

    def test_llr_and_bounds(self):
        lower, upper = ls.sprt_bounds()
        self.assertAlmostEqual(lower, math.log(0.05 / 0.95))             # -2.944439
        self.assertAlmostEqual(upper, -lower)
        self.assertAlmostEqual(ls.sprt_bounds(0.1, 0.05)[1], math.log(0.95 / 0.1))
        self.assertAlmostEqual(ls.expected_score(50), 0.571463, places=6)
        # Van den Bergh's approximation, s0 = 1/2, s1 = 1 / (1 + 10^-0.125) = 0.571463:
        # 35 (0.071463) (2 (4/7) - 1.071463) / (2 5/49) = 35 x 0.071463 x 0.071395 / 0.204082
        self.assertAlmostEqual(ls.llr_approx(10, 20, 5, 0, 50), 0.875, places=3)
        # elo1 400: s1 = 1/1.1 = 0.909091. After W L W W W W W the approximation gives (1W 1L:
        # s 1/2, var 1/4) 2 (0.409091)(-0.409091) / 0.5 = -0.669421; (6W 1L: s 6/7, var 6/49)
        # 7 (0.409091)(12/7 - 1.409091) / (12/49) = 3.568698
        self.assertAlmostEqual(ls.llr_approx(1, 0, 1, 0, 400), -0.669421, places=5)
        self.assertAlmostEqual(ls.llr_approx(6, 0, 1, 0, 400), 3.568698, places=5)
        # The exact ratio: near the middle it is close to the approximation ...
        self.assertAlmostEqual(ls.llr(10, 20, 5, 0, 50), 0.875, delta=0.05)
        # ... and for 1 W 1 L against elo1 400 it is, by hand: under H0 the counts themselves
        # (1/2, 0, 1/2); under H1 (0.909091, 0, 0.090909): ln(0.909091 / 0.5) + ln(0.090909 /
        # 0.5) = ln(0.330579) = -1.1068 (the regularised zero draws move it by 0.001)
        self.assertAlmostEqual(ls.llr(1, 0, 1, 0, 400), -1.1068, delta=0.003)

    def test_sprt_on_runs_of_draws_and_wins(self):
        # Nothing but draws: under H1 (s1 = 0.571463) the likeliest trinomial is draws with
        # wins of 2 (s1 - 1/2) = 0.142926, so each draw adds ln(0.857074) = -0.154231: below
        # -2.944439 after 20 draws (19 give -2.93). Nothing but wins: each adds
        # ln(s1 / s0) = 0.133592: above 2.944439 after 23 (22 give 2.939).
        D, W, L = (0, 0), (2, 0), (0, 1)
        cases = [  # name, scores, verdict, decided after, LLR per match by hand
            ("draws", [D] * 30, "H0", 20, -0.154231),
            ("wins", [W] * 23 + [L] * 10, "H1", 23, 0.133592),
            ("too few", [D] * 12, None, None, -0.154231),
        ]
        for name, seq, verdict, after, step in cases:
            with self.subTest(name):
                t = ls.sprt(seq, 0, 50)
                self.assertEqual(t["verdict"], verdict)
                self.assertEqual(t["decided_after"], after)
                self.assertEqual(len(t["trace"]), len(seq))
                for k in (1, 5, 12):
                    self.assertAlmostEqual(t["trace"][k - 1], k * step, delta=0.01 * k)
        # the approximation would have rejected H1 after very few draws: no spread, no test
        self.assertEqual(ls.llr_approx(0, 12, 0, 0, 50), 0.0)

    def test_edge_cases(self):
        cases = [  # scores, elo, elo interval, score interval
            ([(0, 0)] * 12, 0.0, (0.0, 0.0), (0.5, 0.5)),             # all draws: no spread
            ([(3, 1)] * 4, math.inf, (math.inf, math.inf), (1.0, 1.0)),
            ([(0, 2)] * 4, -math.inf, (-math.inf, -math.inf), (0.0, 0.0)),
        ]
        for scores, elo, elo_iv, score_iv in cases:
            with self.subTest(scores=scores[0]):
                st = ls.summary(scores, (0, 50, 0.05, 0.05))
                self.assertEqual(st["elo"], (elo, *elo_iv))
                self.assertEqual(st["score_interval"], score_iv)
                self.assertIsNone(st["sprt"]["verdict"])  # 12 draws or 4 matches decide nothing
        # an interval reaching past 0 or 1 is cut there, and its Elo end is infinite
        lo, hi = ls.score_interval(3, 0, 1)                  # s 0.75, var 3/16, half 0.424
        self.assertEqual(hi, 1.0)
        self.assertEqual(ls.elo_interval(3, 0, 1)[2], math.inf)
        self.assertGreater(lo, 0.0)
        self.assertAlmostEqual(ls.wilson_interval(0, 10)[0], 0.0)
        self.assertGreater(ls.wilson_interval(0, 10)[1], 0.0)  # none of 10 is no proof of 0 %
        empty = ls.summary([], (0, 50, 0.05, 0.05))
        self.assertEqual(empty["matches"], 0)
        self.assertIsNone(empty["score"])
        self.assertEqual(empty["elo"], (None, None, None))
        self.assertIsNone(empty["los"])
        self.assertIsNone(empty["sprt"]["verdict"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
