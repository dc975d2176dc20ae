#!/usr/bin/env python3
"""The league's page in a real headless browser, made from a small hand-made league: the
counts it heads with, the goal-difference histogram's bars, the Elo trace and the SPRT's ratio
against its two bounds, the table with its invalid match and replay links, and what a
screenshot shows of the charts. Exits 77 (skipped) when no Chromium is installed."""

import os
import re
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "tools", "league"))

import browser  # noqa: E402
import league_report  # noqa: E402

SKIP = 77
CHROMIUM = browser.find_chromium()
BAR = (0x1F, 0x77, 0xB4)
LINE = (0xD6, 0x27, 0x28)
# (ours, theirs) in the order the matches ended; match 4 is not valid
SCORES = [(0, 0), (1, 0), (0, 2), (3, 1), (1, 1), (2, 0), (0, 0), (1, 2)]


def records():
    out = []
    for i, score in enumerate(SCORES):
        valid = i != 4
        out.append({
            "index": i, "seed": 1000 + i, "ours_side": "l" if i % 2 == 0 else "r",
            "score": list(score), "valid": valid,
            "invalid_reasons": [] if valid else ["right Petrel died (exit status -1)"],
            "ours": {"label": "worktree (abc1234), conf 1111111"},
            "theirs": {"label": "baseline (def5678), conf 2222222"},
            "server": "pitch", "step_ms": 20, "halves": 2, "half_cycles": 1000,
            "players_per_team": 11, "dir": f"matches/{i:04d}",
            "replay": f"matches/{i:04d}/replay.html",
            "stats": {"ours": {"shots": 3, "possession": 0.5, "passes": 20},
                      "theirs": {"shots": 2, "possession": 0.5, "passes": 18}},
            "players": [], "max_missed": 0, "wall_s": 44.0,
            "cpu_s": {"total": 18.0, "players": 11.0, "server": 5.0}})
    return out


def near(c, want, tol=10):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


class LeaguePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="league-page-")
        cls.page = league_report.write_page(cls.tmp.name, records(), None, (0, 50, 0.05, 0.05),
                                            final=True)
        cls.url = "file://" + cls.page

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_figures_charts_and_table(self):
        dom = browser.dump_dom(CHROMIUM, self.url)
        head = re.search(r'<p id="headline"[^>]*>', dom).group(0)
        # the valid seven: W (1-0), (3-1), (2-0); D (0-0), (0-0); L (0-2), (1-2)
        for key, want in (("matches", 7), ("wins", 3), ("draws", 2), ("losses", 2)):
            self.assertIn(f'data-{key}="{want}"', head)
        bars = re.findall(r'<rect class="bar" data-diff="(-?\d+)" data-count="(\d+)"', dom)
        self.assertEqual([(int(a), int(b)) for a, b in bars],
                         [(-2, 1), (-1, 1), (0, 2), (1, 1), (2, 2)])
        # one point a valid match: the first a draw (Elo 0), then a win beside it (s 3/4)
        self.assertRegex(dom, r'<svg id="elo-chart"[^>]*data-points="7"')
        self.assertIn('points="48.0,112.1 ', dom)  # the first point on the line of Elo 0
        llr = re.search(r'<svg id="llr-chart".*?</svg>', dom, re.S).group(0)
        self.assertEqual(len(re.findall(r'class="level"', llr)), 2)
        self.assertIn("accept H0 (-2.94)", llr)
        self.assertIn("accept H1 (2.94)", llr)
        self.assertIn('data-verdict=""', dom)  # seven matches decide nothing
        rows = re.findall(r'<tr class="(valid|invalid)" data-index="(\d+)"', dom)
        self.assertEqual(len(rows), 8)
        self.assertEqual([i for c, i in rows if c == "invalid"], ["4"])
        self.assertIn("right Petrel died", dom)
        self.assertIn('<a href="matches/0003/replay.html">replay</a>', dom)
        self.assertNotIn('http-equiv="refresh"', dom)

    def test_running_league_page_reloads_itself(self):
        with tempfile.TemporaryDirectory() as tmp:
            page = league_report.write_page(tmp, records()[:2], None, None, final=False)
            dom = browser.dump_dom(CHROMIUM, "file://" + page)
        self.assertIn('http-equiv="refresh"', dom)
        self.assertIn("no SPRT", dom)

    def test_screenshot_draws_the_charts(self):
        shot = os.environ.get("LEAGUE_SHOT") or os.path.join(self.tmp.name, "shot.png")
        browser.screenshot(CHROMIUM, self.url, shot, width=1000, height=1400)
        width, height, rows = browser.read_png(shot)
        bar = [(x, y) for y in range(0, height, 2) for x in range(0, width, 2)
               if near(rows[y][x], BAR)]
        line = [(x, y) for y in range(0, height, 2) for x in range(0, width, 2)
                if near(rows[y][x], LINE, 30)]
        self.assertGreater(len(bar), 200)   # five bars of 30 px by up to 180 px
        self.assertGreater(len(line), 20)   # the Elo and LLR lines, 2 px wide
        # the histogram comes first on the page, the lines below it
        self.assertLess(min(y for _, y in bar), min(y for _, y in line))


if __name__ == "__main__":
    if CHROMIUM is None:
        print("SKIPPED: no chromium on this machine (apt-get install chromium); "
              "the league page was not tested in a browser")
        sys.exit(SKIP)
    unittest.main(verbosity=2)
