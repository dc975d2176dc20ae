#!/usr/bin/env python3
"""scripts/start-team with a stand-in player program that records how it was started and then
behaves as told per player name: connects and ends, crashes, never connects, fails at start-up,
or waits for a signal."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
START_TEAM = os.path.join(REPO, "scripts", "start-team")
CONF = os.path.join(REPO, "conf")
NAMES = ["Albatross", "Petrel", "Skua", "Gannet", "Puffin", "Shearwater", "Cormorant",
         "Kittiwake", "Fulmar", "Guillemot", "Razorbill"]

FAKE_AGENT = textwrap.dedent("""\
    #!{python}
    import json, os, signal, sys, time
    args = sys.argv[1:]
    name = args[args.index("-n") + 1]
    plan = json.load(open({plan!r})).get(name, "end")
    team = open("team.conf").read().split("[Team]")[-1].split()[0]
    port = [l.split()[1] for l in open("server.conf") if l.startswith("port")][0]
    step = [l.split()[1] for l in open("server.conf") if l.startswith("simulator_step")][0]
    with open({log!r}, "a") as f:
        f.write(json.dumps({{"name": name, "args": args, "cwd": os.getcwd(), "team": team,
                            "port": port, "step": step}}) + "\\n")
    if plan == "fail":
        sys.stderr.write("Error in agent(125): Agent: unable init cfg.\\n")
        sys.exit(255)
    if plan == "hang":
        time.sleep(60)
    if plan == "wait":
        # before the connection is reported: the launcher may forward a signal at once
        def stop(sig, _):
            with open({log!r}, "a") as f:
                f.write(json.dumps({{"name": name, "signal": sig}}) + "\\n")
            sys.exit(sig)
        signal.signal(signal.SIGTERM, stop)
        signal.signal(signal.SIGINT, stop)
    sys.stderr.write(f"Init info: team={{team}} unum=1 side=1 mode=0\\n")
    sys.stderr.flush()
    if plan == "crash":
        time.sleep(0.3)
        os.abort()
    if plan == "gone":
        time.sleep(0.3)
        sys.exit(69)
    if plan == "wait":
        time.sleep(30)
        sys.exit(99)
    time.sleep(0.2)
    """)


class StartTeam(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="start-team-test-")
        self.dir = self.tmp.name
        self.plan_path = os.path.join(self.dir, "plan.json")
        self.log_path = os.path.join(self.dir, "started.jsonl")
        self.agent = os.path.join(self.dir, "agent")
        with open(self.agent, "w") as f:
            f.write(FAKE_AGENT.format(python=sys.executable, plan=self.plan_path,
                                      log=self.log_path))
        os.chmod(self.agent, 0o755)
        self.plan({})

    def tearDown(self):
        self.tmp.cleanup()

    def plan(self, plan):
        with open(self.plan_path, "w") as f:
            json.dump(plan, f)

    def started(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path) as f:
            return [json.loads(l) for l in f]

    def command(self, *extra, conf=CONF):
        return [sys.executable, START_TEAM, "--agent", self.agent, "--conf", conf,
                "--work", os.path.join(self.dir, "work"), *extra]

    def run_team(self, *extra, conf=CONF):
        return subprocess.run(self.command(*extra, conf=conf), capture_output=True, text=True,
                              timeout=60)

    def test_starts_every_player_in_order_with_its_own_directory(self):
        errs = os.path.join(self.dir, "errs")
        r = self.run_team("--team", "Gulls_2", "--port", "6123", "--step-ms", "20",
                          "--host", "localhost", "--stderr", errs,
                          "--cpu-table", os.path.join(self.dir, "cpu.jsonl"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Gulls_2: 11 of 11 players started (side l)", r.stdout)
        rec = self.started()
        self.assertEqual([p["name"] for p in rec], NAMES)
        for p in rec:
            goalie = p["name"] == "Albatross"
            self.assertEqual("-g" in p["args"], goalie, p)
            self.assertEqual(p["args"][-2:], ["-h", "localhost"])
            self.assertEqual((p["team"], p["port"], p["step"]), ("Gulls_2", "6123", "20"))
        self.assertEqual(len({p["cwd"] for p in rec}), 11)
        self.assertEqual(sorted(os.listdir(errs)),
                         sorted(f"{i + 1:02d}-{n}.stderr" for i, n in enumerate(NAMES)))
        with open(os.path.join(self.dir, "work", "03-Skua", "server.conf")) as f:
            conf = f.read()
        for line in ("simulator_step 20\n", "send_step 30\n", "recv_step 2\n", "port 6123\n"):
            self.assertEqual(conf.count(line), 1, line)
        with open(os.path.join(self.dir, "cpu.jsonl")) as f:
            cpu = [json.loads(l) for l in f]
        self.assertEqual([c["name"] for c in cpu], NAMES)
        self.assertTrue(all(c["user"] >= 0 and c["status"] == "exit status 0" for c in cpu))

    def test_labels_each_player_to_its_own_file(self):
        labels = os.path.join(self.dir, "labels")
        r = self.run_team("--team", "Gulls", "--players", "3", "--labels", labels)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isdir(labels))
        for i, p in enumerate(self.started()):
            want = os.path.join(labels, f"Gulls-{i + 1:02d}-{NAMES[i]}.labels")
            self.assertEqual(p["args"][p["args"].index("-l") + 1], want)
        r = self.run_team("--players", "1")
        self.assertNotIn("-l", self.started()[-1]["args"])

    def test_paths_are_taken_from_the_callers_directory(self):
        # every player runs in its own directory: relative paths must not be read from there
        shutil.copytree(CONF, os.path.join(self.dir, "myconf"))
        os.rename(self.agent, os.path.join(self.dir, "myagent"))
        r = subprocess.run([sys.executable, START_TEAM, "--agent", "myagent", "--conf", "myconf",
                            "--work", "w", "--stderr", "e", "--stdout", "o",
                            "--cpu-table", "cpu.jsonl", "--players", "2"],
                           cwd=self.dir, capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        rec = self.started()
        self.assertEqual([p["name"] for p in rec], NAMES[:2])
        self.assertEqual({os.path.dirname(p["cwd"]) for p in rec},
                         {os.path.realpath(os.path.join(self.dir, "w"))})
        for d, suffix in (("e", ".stderr"), ("o", ".stdout")):
            self.assertEqual(sorted(os.listdir(os.path.join(self.dir, d))),
                             [f"01-Albatross{suffix}", f"02-Petrel{suffix}"])
        self.assertTrue(os.path.exists(os.path.join(self.dir, "cpu.jsonl")))

    def test_number_of_players(self):
        r = self.run_team("--players", "3")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([p["name"] for p in self.started()], NAMES[:3])
        self.assertEqual(self.run_team("--players", "12").returncode, 2)

    def test_goalie_is_the_G_line_of_the_neutral_formation(self):
        with open(os.path.join(CONF, "team.conf")) as f:
            text = f.read()
        # the neutral 433 gets line 5 as its goalie; 442 keeps line 1 as its goalie
        self.assertIn("neutral = 433", text)
        head, tail = text.split("[433]")
        tail = tail.replace("1  = ( G,", "1  = ( D,", 1).replace("5  = ( D,", "5  = ( G,", 1)
        conf = os.path.join(self.dir, "conf")
        os.makedirs(conf)
        with open(os.path.join(conf, "team.conf"), "w") as f:
            f.write(head + "[433]" + tail)
        with open(os.path.join(CONF, "server.conf")) as src, \
                open(os.path.join(conf, "server.conf"), "w") as dst:
            dst.write(src.read())
        r = self.run_team(conf=conf)
        self.assertEqual(r.returncode, 0, r.stderr)
        goalies = [p["name"] for p in self.started() if "-g" in p["args"]]
        self.assertEqual(goalies, ["Puffin"])

    def test_abnormal_ends_and_failed_starts_are_named(self):
        cases = [  # plan, options, players started, text on stderr
            ({"Skua": "crash"}, [], 11, "Skua (line 3) ended abnormally: killed by SIGABRT"),
            ({"Gannet": "fail"}, [], 4, "Gannet (line 4) failed to start: ended before "
                                        "connecting (exit status 255)"),
            # the first line: the short timeout holds no other player to a busy machine's pace
            ({"Albatross": "hang"}, ["--start-timeout", "0.5"], 1,
             "Albatross (line 1, goalie) failed to start: no connection within 0.5 s"),
            ({"Gannet": "fail"}, ["--keep-going"], 11, "Gannet (line 4) failed to start"),
        ]
        for plan, extra, count, text in cases:
            with self.subTest(plan=plan, extra=extra):
                if os.path.exists(self.log_path):
                    os.remove(self.log_path)
                self.plan(plan)
                r = self.run_team(*extra)
                self.assertEqual(r.returncode, 1)
                self.assertIn(text, r.stderr)
                self.assertEqual(len(self.started()), count)

    def test_players_whose_server_is_gone_end_the_team_with_its_own_status(self):
        cases = [  # plan, exit status, text on stderr
            ({n: "gone" for n in NAMES}, 3, "server gone: 11 of 11 players"),
            ({"Skua": "gone"}, 3, "server gone: 1 of 11 players"),
            # a failure outweighs the gone server
            ({"Skua": "gone", "Puffin": "crash"}, 1, "Puffin (line 5) ended abnormally"),
        ]
        for plan, status, text in cases:
            with self.subTest(plan=plan):
                self.plan(plan)
                r = self.run_team("--server-silence-ms", "1500",
                                  "--cpu-table", os.path.join(self.dir, "cpu.jsonl"))
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(text, r.stderr)
                self.assertNotIn("Skua (line 3) ended abnormally", r.stderr)
                with open(os.path.join(self.dir, "cpu.jsonl")) as f:
                    cpu = {c["name"]: c["status"] for c in map(json.loads, f)}
                self.assertEqual(cpu["Skua"], "exit status 69")
                with open(os.path.join(self.dir, "work", "03-Skua", "server.conf")) as f:
                    self.assertEqual(f.read().count("server_silence 1500\n"), 1)

    def test_signals_are_forwarded_and_a_clean_stop_is_success(self):
        self.plan({n: "wait" for n in NAMES})
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig):
                if os.path.exists(self.log_path):
                    os.remove(self.log_path)
                p = subprocess.Popen(self.command("--players", "4"), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
                self.assertIn("4 of 4 players started", p.stdout.readline())
                p.send_signal(sig)
                _, err = p.communicate(timeout=30)
                self.assertEqual(p.returncode, 0, err)
                got = [r for r in self.started() if "signal" in r]
                self.assertEqual(sorted(r["name"] for r in got), sorted(NAMES[:4]))
                self.assertTrue(all(r["signal"] == sig for r in got))

    def test_configuration_errors(self):
        for extra in (["--team", "a name"], ["--team", "x" * 16], ["--port", "0"]):
            with self.subTest(extra=extra):
                r = self.run_team(*extra)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(self.started(), [])
        r = self.run_team(conf=os.path.join(self.dir, "nowhere"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot read the configuration", r.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
