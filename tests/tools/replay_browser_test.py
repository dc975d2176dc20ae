#!/usr/bin/env python3
"""The replay page in a real headless browser: the score, mode and cycle it shows at a moment
chosen by the URL, what it draws there (pitch, ball, players in their colours), and playback to
the end. Exits 77 (skipped) when no Chromium is installed."""

import html
import os
import re
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "tools", "replay"))

import browser  # noqa: E402
import make_replay  # noqa: E402
import replay_fixture as fx  # noqa: E402

SKIP = 77
CHROMIUM = browser.find_chromium()
LEFT, LEFT_GOALIE = (0xFF, 0xD2, 0x1F), (0xFF, 0x7F, 0x2A)
RIGHT, RIGHT_GOALIE = (0x3F, 0x7F, 0xE8), (0xB0, 0x5E, 0xE0)
MARGIN = (0x2E, 0x7D, 0x32)  # the canvas outside the field lines


def element_text(dom, ident):
    m = re.search(r'<[^>]*\bid="%s"[^>]*>([^<]*)<' % re.escape(ident), dom)
    return html.unescape(m.group(1)) if m else None


def near(colour, want, tol=14):
    return all(abs(a - b) <= tol for a, b in zip(colour, want))


class ReplayPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="replay-test-")
        log = os.path.join(cls.tmp.name, "match.rcg")
        with open(log, "w") as f:
            f.write(fx.game_log(6))
        cls.page = os.path.join(cls.tmp.name, "match.html")
        if make_replay.main([log, "-o", cls.page]) != 0:
            raise RuntimeError("make_replay failed")
        cls.url = "file://" + cls.page

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_paused_at_a_cycle_shows_its_score_mode_and_clock(self):
        cases = [  # cycle, score text, mode, first frame of the cycle
            (10, "Alpha 0 - 0 Beta", "play_on", 10),
            (25, "Alpha 1 - 0 Beta", "kick_off_r", 25),
            (30, "Alpha 1 - 0 Beta", "free_kick_r", 30),  # stopped: three frames of cycle 30
            (31, "Alpha 1 - 0 Beta", "play_on", 33),
        ]
        for cycle, score, mode, frame in cases:
            with self.subTest(cycle=cycle):
                dom = browser.dump_dom(CHROMIUM, f"{self.url}#cycle={cycle}&paused")
                self.assertEqual(element_text(dom, "score"), score)
                self.assertEqual(element_text(dom, "mode"), mode)
                self.assertIn(f"cycle {cycle} ", element_text(dom, "clock"))
                body = re.search(r"<body[^>]*>", dom).group(0)
                self.assertIn(f'data-frame="{frame}"', body)
                self.assertEqual(element_text(dom, "play"), "Play")
        self.assertEqual(element_text(dom, "result"), "result Alpha_1-vs-Beta_0")

    def test_playing_runs_to_the_last_cycle_and_stops(self):
        dom = browser.dump_dom(CHROMIUM, f"{self.url}#cycle=0&speed=16", budget_ms=5000)
        self.assertTrue(f'data-cycle="{fx.LAST_CYCLE}"' in dom, re.search(r"<body[^>]*>", dom))
        self.assertEqual(element_text(dom, "score"), "Alpha 1 - 0 Beta")
        self.assertEqual(element_text(dom, "play"), "Play")

    def test_screenshot_draws_pitch_ball_and_players_where_they_are(self):
        cycle = 25
        shot = os.environ.get("REPLAY_SHOT") or os.path.join(self.tmp.name, "shot.png")
        browser.screenshot(CHROMIUM, f"{self.url}#cycle={cycle}&paused", shot)
        width, height, rows = browser.read_png(shot)
        self.assertEqual((width, height), (1000, 720))

        # Find the canvas by its margin colour: down the middle column, then along a row just
        # inside its top edge.
        def is_margin(c):
            return near(c, MARGIN, 4)
        top = next(y for y in range(height) if is_margin(rows[y][width // 2]))
        row = rows[top + 5]
        left = next(x for x in range(width) if is_margin(row[x]))
        right = max(x for x in range(width) if is_margin(row[x]))
        scale = (right - left + 1) / 115
        ox, oy = left + (right - left + 1) / 2, top + round(78 * scale) / 2
        self.assertGreater(scale, 4)

        def pixel(x, y):
            return rows[round(oy + y * scale)][round(ox + x * scale)]

        # A point inside each disc, clear of its number, its ring and its direction lines
        # (which point to the right for body 0, left for the right goalie's 180, up for -90).
        side = 0.6 * max(7, 1.1 * scale) / scale
        grass = pixel(-30, 20)
        self.assertTrue(grass[1] > grass[0] + 40 and grass[1] > grass[2] + 40, grass)
        bx, by = fx.ball_at(cycle)
        self.assertTrue(near(pixel(bx, by), (255, 255, 255)), pixel(bx, by))
        for x, y, colour in ((-20 - side, -10, LEFT), (-50 - side, 0, LEFT_GOALIE),
                             (50 + side, 0, RIGHT_GOALIE), (10 - side, 20, RIGHT)):
            self.assertTrue(near(pixel(x, y), colour), (x, y, pixel(x, y)))
        # the touch line at y = 34: a whitish pixel within a pixel or two of it
        line = [pixel(20, 34 + d / scale) for d in (-2, -1, 0, 1, 2)]
        self.assertTrue(any(min(c) > 150 for c in line), line)
        # empty slots (state 0, placed at the centre spot by the log) are not drawn
        spot = pixel(0, 0.6)
        self.assertTrue(spot[1] > spot[0] + 40, spot)


def row_cells(dom, ident):
    m = re.search(r'<tr id="%s">(.*?)</tr>' % re.escape(ident), dom)
    if not m:
        return None
    return [html.unescape(c) for c in re.findall(r"<td[^>]*>([^<]*)</td>", m.group(1))]


class ReplayPageWithLabels(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="replay-test-")
        log = os.path.join(cls.tmp.name, "match.rcg")
        with open(log, "w") as f:
            f.write(fx.game_log(6))
        fx.write_label_files(cls.tmp.name)
        cls.page = os.path.join(cls.tmp.name, "match.html")
        if make_replay.main([log, "-o", cls.page, "--labels", cls.tmp.name]) != 0:
            raise RuntimeError("make_replay failed")
        cls.url = "file://" + cls.page

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_each_player_row_shows_its_label_at_the_moment(self):
        cases = [  # where, left 7's row, the right goalie's row
            ("cycle=12", ["7", "dribble", "control", ""],
             ["1", "goalie base position", "far", ""]),
            ("frame=31", ["7", "kickin", "near", ""], None),       # cycle 30's second line
            ("cycle=31", ["7", "defensive pos", "far", "free_kick_r"], None),  # its own mode
            ("cycle=0", ["7", "init_position", "far", ""], ["1", "", "", ""]),
        ]
        for where, left7, right1 in cases:
            with self.subTest(where=where):
                dom = browser.dump_dom(CHROMIUM, f"{self.url}#{where}&paused")
                self.assertEqual(row_cells(dom, "label-l7"), left7)
                if right1:
                    self.assertEqual(row_cells(dom, "label-r1"), right1)
        self.assertIsNone(row_cells(dom, "label-l2"), "a player without labels has no row")

    def test_a_goal_kick_is_shown_as_a_stopped_mode_not_a_goal(self):
        log = os.path.join(self.tmp.name, "goal_kick.rcg")
        with open(log, "w") as f:
            f.write(fx.game_log(6).replace("(playmode 30 free_kick_r)", "(playmode 30 goal_kick_r)"))
        page = os.path.join(self.tmp.name, "goal_kick.html")
        self.assertEqual(make_replay.main([log, "-o", page]), 0)
        for cycle, mode, kind in ((30, "goal_kick_r", "stopped"), (20, "goal_l", "goal")):
            with self.subTest(mode=mode):
                dom = browser.dump_dom(CHROMIUM, f"file://{page}#cycle={cycle}&paused")
                self.assertEqual(element_text(dom, "mode"), mode)
                shown = re.search(r'<span id="mode" class="([^"]*)">', dom)
                self.assertEqual(shown and shown.group(1), kind)

    def test_a_page_without_labels_has_no_label_rows(self):
        plain = os.path.join(self.tmp.name, "plain.html")
        log = os.path.join(self.tmp.name, "match.rcg")
        self.assertEqual(make_replay.main([log, "-o", plain]), 0)
        dom = browser.dump_dom(CHROMIUM, f"file://{plain}#cycle=12&paused")
        self.assertEqual(element_text(dom, "mode"), "play_on")
        self.assertIsNone(row_cells(dom, "label-l7"))
        self.assertNotIn('id="labels" class="on"', dom)

if __name__ == "__main__":
    if CHROMIUM is None:
        print("SKIPPED: no chromium on this machine (apt-get install chromium); "
              "the replay page was not tested in a browser")
        sys.exit(SKIP)
    unittest.main(verbosity=2)
