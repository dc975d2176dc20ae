#!/usr/bin/env python3
"""Reading game logs into replay frames: both log versions, stopped modes, goals, empty slots,
pitch's own form, damaged logs, and text from the log that must not break the page."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "tools", "replay"))

import make_replay as mk  # noqa: E402
import replay_fixture as fx  # noqa: E402


def read(text):
    return mk.read_game_log(text.splitlines(keepends=True))


class GameLogReading(unittest.TestCase):
    def test_versions_5_and_6_give_the_same_match(self):
        m5, m6 = read(fx.game_log(5)), read(fx.game_log(6))
        self.assertEqual(m5, m6)
        m = m6
        self.assertEqual(m["names"], ["Alpha", "Beta"])
        self.assertEqual(len(m["frames"]), fx.LAST_CYCLE + 1 + 2)  # cycle 30 three times
        self.assertEqual([f[0] for f in m["frames"]].count(30), 3)
        self.assertEqual(m["goals"], [{"t": 20, "side": 0, "score": [1, 0]}])
        self.assertEqual(m["result"], "Alpha_1-vs-Beta_0")
        self.assertEqual(m["goal_width"], 14.02)

    def test_frame_contents(self):
        m = read(fx.game_log(6))
        by_cycle = {}
        for f in m["frames"]:
            by_cycle.setdefault(f[0], f)
        cases = [  # cycle, mode, score
            (0, "kick_off_l", (0, 0)), (19, "play_on", (0, 0)), (20, "goal_l", (1, 0)),
            (24, "kick_off_r", (1, 0)), (30, "free_kick_r", (1, 0)), (40, "play_on", (1, 0)),
        ]
        for cycle, mode, score in cases:
            with self.subTest(cycle=cycle):
                f = by_cycle[cycle]
                self.assertEqual(m["modes"][f[1]], mode)
                self.assertEqual((f[2], f[3]), score)
                self.assertEqual((f[4], f[5]), fx.ball_at(cycle))
        players = by_cycle[12][6]
        self.assertEqual(len(players), 4 * 8)  # the empty slots (state 0) are left out
        rows = [players[i:i + 8] for i in range(0, len(players), 8)]
        self.assertEqual(rows[0], [0, 1, 0x9, -50, 0, 0, 0, 8000])
        self.assertEqual(rows[1], [0, 7, 0x3, -20, -10, 0, 0, 8000])  # kicked at 12
        self.assertEqual(rows[3], [1, 5, 0x1, 10, 20, -90, 45, 8000])

    def test_pitch_form_with_point_direction_and_no_counts(self):
        # pitch writes version 5; the server may add a pointing target after the neck angle
        log = ("ULG5\n(team 0 A B 0 0)\n(playmode 0 play_on)\n"
               "(show 7 ((b) 1.2345 -2.5 0 0) ((l 3) 0 0x1 -3 4 0.1 0 45 -30 12.5 3.5 (v h 90) "
               "(s 7000.5 0.9 1 130600) (c 0 0 0 0 0 0 0 0 0 0 0)))\n")
        f = read(log)["frames"][0]
        self.assertEqual(f[:6], [7, 0, 0, 0, 1.23, -2.5])
        self.assertEqual(f[6], [0, 3, 1, -3, 4, 45, -30, 7000])

    def test_damaged_logs_are_refused_with_the_line(self):
        good = fx.game_log(6).splitlines()
        cases = [
            ("ULG3\n" + "\n".join(good[1:]), "version 5 or 6"),
            ("\n".join(good[:10]) + "\n(show 5 ((b) 0 0 0 0) ((l 1) 0 0x1 1 2 0 0 0 0\n",
             "line 11: unbalanced"),
            ("\n".join(good[:10]) + "\n(show 5 ((b) 0 x 0 0))\n", "line 11: not a number"),
            ("ULG5\n(team 0 A B 0 0)\n", "no show line"),
            ("", "version 5 or 6"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(mk.LogError) as ctx:
                    read(text)
                self.assertIn(message, str(ctx.exception))

    def test_page_embeds_log_text_safely(self):
        log = fx.game_log(6).replace('(result Alpha_1-vs-Beta_0)', '(result </script><b>x)')
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "g.rcg")
            with open(path, "w") as f:
                f.write(log)
            self.assertEqual(mk.main([path]), 0)  # the page goes beside the log
            with open(os.path.join(tmp, "g.html")) as f:
                page = f.read()
            self.assertEqual(mk.main([os.path.join(tmp, "missing.rcg")]), 1)
        self.assertEqual(page.count("</script>"), 2)  # only the page's own two
        self.assertIn("\\u003c/script>\\u003cb>x", page)
        self.assertIn("<title>Alpha v Beta - replay</title>", page)
        self.assertNotIn("@MATCH_DATA@", page)


class Labels(unittest.TestCase):
    """The players' label files on the page: which label is in force at each show line."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        fx.write_label_files(self.tmp.name)
        self.match = read(fx.game_log(6))
        players = mk.label_files.read_label_dir(self.tmp.name, self.match["names"])
        mk.attach_labels(self.match, players)

    def tearDown(self):
        self.tmp.cleanup()

    def label_at(self, key, frame):
        texts, changes = self.match["labels"]["texts"], self.match["labels"]["players"][key]
        at = [ti for f, ti in changes if f <= frame]
        return texts[at[-1]].split("\t") if at and at[-1] >= 0 else None

    def test_the_label_in_force_at_each_show_line(self):
        frames = self.match["frames"]
        first = {}
        for i, f in enumerate(frames):
            first.setdefault(f[0], i)
        cases = [  # frame, left 7's behaviour and mode
            (first[0], "init_position", "kick_off_l"),
            (first[4], "init_position", "kick_off_l"),
            (first[5], "intercept ball", "play_on"),
            (first[12], "dribble", "play_on"),
            (first[30], "dribble", "play_on"),      # the first of cycle 30's three lines
            (first[30] + 1, "kickin", "free_kick_r"),
            (first[30] + 2, "kickin", "free_kick_r"),
            (first[31], "defensive pos", "free_kick_r"),
            (first[40], "defensive pos", "play_on"),  # the cut last line is not read
        ]
        for frame, behaviour, mode in cases:
            with self.subTest(frame=frame):
                self.assertEqual(self.label_at("0:7", frame)[:2], [behaviour, mode])
        self.assertEqual(self.label_at("1:1", first[0]), None)
        self.assertEqual(self.label_at("1:1", first[1]),
                         ["goalie base position", "play_on", "far"])

    def test_only_the_match_teams_and_their_sides(self):
        self.assertEqual(sorted(self.match["labels"]["players"]), ["0:7", "1:1"])
        # A team's files count for the side it has in this log, whatever their header says.
        swapped = read(fx.game_log(6).replace("Alpha", "Tmp").replace("Beta", "Alpha")
                       .replace("Tmp", "Beta"))
        mk.attach_labels(swapped, mk.label_files.read_label_dir(self.tmp.name, swapped["names"]))
        self.assertEqual(sorted(swapped["labels"]["players"]), ["0:1", "1:7"])

    def test_main_with_labels_and_without_any(self):
        log = os.path.join(self.tmp.name, "g.rcg")
        with open(log, "w") as f:
            f.write(fx.game_log(6))
        page = os.path.join(self.tmp.name, "g.html")
        self.assertEqual(mk.main([log, "-o", page, "--labels", self.tmp.name]), 0)
        with open(page) as f:
            self.assertIn('"init_position\\tkick_off_l\\tfar"', f.read())
        empty = os.path.join(self.tmp.name, "empty")
        os.mkdir(empty)
        self.assertEqual(mk.main([log, "-o", page, "--labels", empty]), 0)  # warned, still made
        with open(page) as f:
            self.assertIn('"labels":{"texts":[],"players":{}}', f.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
