"""scripts/league: many matches between two teams, and which is stronger.

Everything a league writes is in its --out directory:
    league.json     its settings and teams (a league run again with the same --out resumes)
    results.jsonl   one line per match as it ended (see match_result.league_record)
    matches/NNNN/   each match's scripts/play output (logs, replay page, report)
    league.html     the report page; the text summary goes to standard output
    slurm/          with --slurm: the job script, batches, task logs and result files
"""

import argparse
import hashlib
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import league_report  # noqa: E402
import league_stats  # noqa: E402
import local_runner  # noqa: E402
import match_result  # noqa: E402
import results  # noqa: E402
import slurm  # noqa: E402
import teams  # noqa: E402

PLAY = os.path.join(REPO, "scripts", "play")
# match options: stored in league.json, must agree on a resume
MATCH_OPTIONS = ("server", "step_ms", "halves", "half_cycles", "players", "seed")
DEFAULT_STEP = {"pitch": 20, "rcssserver": 100}
# Matches started together start their servers' steps in phase, and end together to start the
# next ones so again: every player of every match wakes in the same instant. 84 matches started
# at once on 15 cores lost 116 of the next 180 to missed cycles; three leagues of 28 started
# apart lost none in 1400.
START_GAP_S = 0.3
# A real-server match of 2 x 1500 cycles leaves about 18 MB (game log 9, the server's text log 6,
# replay page 2): a league stops before the disk is full, with its results intact.
MATCH_MB = 25
DISK_CHECK_S = 5.0


class LeagueError(Exception):
    pass


def say(msg):
    Progress.clear()
    sys.stderr.write(f"league: {msg}\n")
    sys.stderr.flush()


class Progress:
    """One status line, redrawn in place on a terminal; a plain line per match elsewhere."""
    tty = sys.stdout.isatty()
    drawn = False
    last = None

    @classmethod
    def clear(cls):
        if cls.tty and cls.drawn:
            sys.stdout.write("\r\x1b[K")
            sys.stdout.flush()
            cls.drawn = False

    @classmethod
    def show(cls, text):
        if cls.tty:
            sys.stdout.write("\r\x1b[K" + text[:200])
            sys.stdout.flush()
            cls.drawn = True
        elif text.split("|")[0] != cls.last:
            print(text, flush=True)
        cls.last = text.split("|")[0]


def match_seed(seed, index):
    """Match INDEX's own seed, from the league's: spread by a hash, below 2^31."""
    digest = hashlib.sha256(f"{seed}/{index}".encode()).digest()
    return int.from_bytes(digest[:4], "big") % (2 ** 31)


def ours_side(settings, index):
    """Sides alternate between matches; a practice team always plays on the right."""
    if settings["theirs"]["kind"] == "practice":
        return "l"
    return "l" if index % 2 == 0 else "r"


def match_dir(out, index):
    return os.path.join(out, "matches", f"{index:04d}")


# what scripts/play runs of the tree: copied with the programs, so that a change to the tools
# while a league runs changes neither how its matches are played nor how they are judged
PLAY_TREE = (("scripts", "play"), ("scripts", "start-team"), ("tools", "match"),
             ("tools", "report"), ("tools", "replay"), ("tools", "analysis"))


def freeze_play(programs):
    """A copy of scripts/play and the tools it runs under PROGRAMS; returns its play."""
    files = []
    for parts in PLAY_TREE:
        src = os.path.join(REPO, *parts)
        if os.path.isdir(src):
            files += sorted(os.path.join(src, f) for f in os.listdir(src)
                            if f.endswith((".py", ".html")))
        else:
            files.append(src)
    home = os.path.join(programs, f"play-{teams.file_hash(*files)}")
    if not os.path.exists(home):
        tmp = home + ".tmp"
        shutil.rmtree(tmp, ignore_errors=True)
        for f in files:
            dst = os.path.join(tmp, os.path.relpath(f, REPO))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(f, dst)
        os.rename(tmp, home)
    return os.path.join(home, "scripts", "play")


def play_options(play=PLAY):
    """The options this scripts/play knows (from its --help)."""
    r = subprocess.run([sys.executable, play, "--help"], capture_output=True, text=True)
    return {w.strip("[],") for w in r.stdout.split() if w.startswith(("--", "[--"))}


def play_command(settings, index, out):
    """The scripts/play command line of match INDEX."""
    ours, theirs = settings["ours"], settings["theirs"]
    names = settings["names"]
    side = ours_side(settings, index)
    left, right = (ours, theirs) if side == "l" else (theirs, ours)
    lname, rname = names if side == "l" else names[::-1]
    d = match_dir(out, index)
    cmd = [sys.executable, settings.get("play", PLAY), "--no-build", "--quiet", "--out", d,
           "--seed", str(match_seed(settings["seed"], index)),
           "--step-ms", str(settings["step_ms"]), "--halves", str(settings["halves"]),
           "--half-cycles", str(settings["half_cycles"]), "--players", str(settings["players"]),
           "--agent", left["agent"], "--conf", left["conf"], "--left", lname]
    if theirs["kind"] == "practice":
        cmd += ["--opponent", theirs["choice"]]
    else:
        cmd += ["--right-agent", right["agent"], "--right-conf", right["conf"], "--right", rname]
    if settings["server"] != "pitch":
        cmd += ["--server", settings["server"]]
        if settings.get("rcssserver"):
            cmd += ["--rcssserver", settings["rcssserver"]]
    elif settings.get("pitch"):
        cmd += ["--pitch", settings["pitch"]]
    knows = settings.get("play_knows", [])
    if "--result" in knows:
        cmd += ["--result", os.path.join(d, "result.json")]
    if "--quiet" not in knows:
        cmd.remove("--quiet")
    return cmd + settings.get("play_options", [])


def cpu_of_files(d):
    """(players, server) CPU seconds of a match from its launchers' and pitch's tables (None
    for what is absent)."""
    total, found = 0.0, False
    for tag in ("left", "right"):
        try:
            with open(os.path.join(d, tag, "cpu.jsonl")) as f:
                for line in f:
                    rec = json.loads(line)
                    total += rec["user"] + rec["sys"]
                    found = True
        except (OSError, ValueError, KeyError):
            pass
    server = None
    for name in ("pitch-cpu.json", "rcssserver-cpu.json"):
        try:
            with open(os.path.join(d, name)) as f:
                rec = json.load(f)
                server = round(rec["user"] + rec["sys"], 2)
        except (OSError, ValueError, KeyError):
            pass
    return (round(total, 2) if found else None), server


def record_of(settings, out, index, status, wall_s, cpu_s):
    """The results line of an ended match."""
    d = match_dir(out, index)
    side = ours_side(settings, index)
    sides = ("l",) if settings["theirs"]["kind"] == "practice" else ("l", "r")
    expect = {"halves": settings["halves"], "half_cycles": settings["half_cycles"],
              "players": settings["players"], "sides": sides}
    plan = {"index": index, "seed": match_seed(settings["seed"], index),
            "server": settings["server"], "step_ms": settings["step_ms"],
            "halves": settings["halves"], "half_cycles": settings["half_cycles"],
            "players": settings["players"],
            "ours": public(settings["ours"]), "theirs": public(settings["theirs"])}
    res = match_result.read(d, status, expect)
    rec = match_result.league_record(res, plan, side)
    rec["league"] = settings["key"]
    rec["ours_id"] = teams.identity(settings["ours"])
    rec["theirs_id"] = teams.identity(settings["theirs"])
    rec["dir"] = os.path.relpath(d, out)
    if os.path.exists(os.path.join(d, "replay.html")):
        rec["replay"] = os.path.join(rec["dir"], "replay.html")
    rec["wall_s"] = round(wall_s, 2) if wall_s is not None else None
    players, server = cpu_of_files(d)
    rec["cpu_s"] = {"total": round(cpu_s, 2) if cpu_s is not None else None,
                    "players": players, "server": server}
    rec["ended"] = time.strftime("%Y-%m-%dT%H:%M:%S")
    rec["id"] = uuid.uuid4().hex
    return rec


def free_mb(path):
    st = os.statvfs(path)
    return st.f_bavail * st.f_frsize / 2**20


def lean_match(d):
    """Drops what a lean league does not keep of an ended match."""
    for name in ("game.rcl", "replay.html"):
        try:
            os.remove(os.path.join(d, name))
        except FileNotFoundError:
            pass


def public(team):
    """What a results line says of a team."""
    keep = ("choice", "kind", "sha", "dirty", "conf_hash", "name")
    return dict({k: team[k] for k in keep if k in team}, label=teams.label(team))


def parse_args(argv):
    ap = argparse.ArgumentParser(
        prog="league", description="Plays many matches between two teams and says which is "
        "stronger. Run it again with the same --out to resume a stopped league.")
    ap.add_argument("--team", default=None,
                    help="our team: worktree (default) or a git revision, e.g. HEAD~3")
    ap.add_argument("--conf", help="our conf/ directory (default: the team's own revision's)")
    ap.add_argument("--opponent", default=None,
                    help="the other team: copy (our program again; default), worktree, a git "
                    "revision (e.g. baseline), or chasers / statues (pitch's practice teams)")
    ap.add_argument("--opponent-conf", help="the opponent's conf/ directory (default: its own "
                    "revision's)")
    ap.add_argument("--matches", type=int, default=None, help="matches to play (default 100)")
    ap.add_argument("--jobs", type=int, help="matches at once (default: from the cores)")
    ap.add_argument("--server", choices=["pitch", "rcssserver"], help="the simulator (pitch)")
    ap.add_argument("--rcssserver", help="the real server's program (default: as scripts/play "
                    "finds it)")
    ap.add_argument("--step-ms", type=int, help="simulation step (20 on pitch, 100 on rcssserver)")
    ap.add_argument("--halves", type=int, help="halves (default 2)")
    ap.add_argument("--half-cycles", type=int, help="cycles per half (default 1000)")
    ap.add_argument("--players", type=int, help="players per team (default 11)")
    ap.add_argument("--seed", type=int, help="the league's seed; each match's is derived from it "
                    "(default: from the clock)")
    ap.add_argument("--sprt", nargs=2, type=float, metavar=("ELO0", "ELO1"),
                    help="stop as soon as a sequential test accepts H0: Elo = ELO0 or H1: Elo = ELO1")
    ap.add_argument("--alpha", type=float, default=league_stats.DEFAULT_ALPHA,
                    help="the SPRT's false-positive rate (0.05)")
    ap.add_argument("--beta", type=float, default=league_stats.DEFAULT_BETA,
                    help="the SPRT's false-negative rate (0.05)")
    ap.add_argument("--out", help="directory for everything (default out/league-DATE-TIME/)")
    ap.add_argument("--no-build", action="store_true", help="use the programs as they are built")
    ap.add_argument("--lean", action="store_true",
                    help="keep of each ended match its game log and results, not the server's "
                         "text log and the replay page (about half of its 18 MB)")
    ap.add_argument("--min-free", type=float, default=1024, metavar="MB",
                    help=f"stop when less than this many MB, and {MATCH_MB} MB for each running "
                         f"match, are free under --out (default 1024)")
    ap.add_argument("--build-dir", default=os.path.join(REPO, "build"),
                    help="the working tree's build directory (build/)")
    ap.add_argument("--cache", default=os.path.join(REPO, ".cache", "league"),
                    help="where revisions are built (.cache/league/)")
    ap.add_argument("--agent", help="the working tree's player program (default: in the build "
                    "directory)")
    ap.add_argument("--pitch", help="the pitch program (default: in the build directory)")
    ap.add_argument("--play-option", action="append", default=[], metavar="OPT",
                    help="anything else for scripts/play, e.g. --play-option=--pitch-option=--no-noise")
    ap.add_argument("--slurm", action="store_true", help="play the matches as a Slurm job array")
    ap.add_argument("--partition", help="the Slurm partition (default: the cluster's)")
    ap.add_argument("--cpus-per-match", type=int, help="Slurm CPUs per match (default: from "
                    "the step)")
    ap.add_argument("--report", action="store_true",
                    help="only report the league in --out (its summary and page)")
    ap.add_argument("--merge", nargs="+", metavar="RESULTS",
                    help="merge these results files into --out's and report them")
    ap.add_argument("--slurm-task", nargs=2, metavar=("OUT", "BATCH"), help=argparse.SUPPRESS)
    a = ap.parse_args(argv)
    if a.matches is not None and a.matches < 1:
        ap.error("--matches must be at least 1")
    if a.jobs is not None and a.jobs < 1:
        ap.error("--jobs must be at least 1")
    if a.sprt and a.sprt[0] >= a.sprt[1]:
        ap.error("--sprt ELO0 ELO1 needs ELO0 < ELO1")
    if not (0 < a.alpha < 0.5 and 0 < a.beta < 0.5):
        ap.error("--alpha and --beta must lie between 0 and 0.5")
    return a


def cpu_count():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def cores_per_match(step_ms, players, server):
    """About how many cores a match keeps busy (measured, see the README's throughput table):
    22 players, pitch, the launchers and the replay page take about 0.4 of a core at 20 ms
    steps, scaling with 1/step; with the real server about 1.3 times that (0.1 at 100 ms)."""
    per = 0.4 * 20 / step_ms * (2 * players + 2) / 24
    return per * (1.3 if server == "rcssserver" else 1.0)


def default_jobs(step_ms, players, server):
    """Matches at once: a share of the cores less one (the league and the system) over a
    match's need, at least one. Players must answer within their step: at 20 ms steps they
    begin to miss cycles past about 70 % of the cores, and the shorter the step the sooner
    (the README's throughput table); 60 % at 20 ms and longer steps, less below."""
    usable = 0.6 * min(1.0, step_ms / 20) * max(1, cpu_count() - 1)
    return max(1, min(32, int(usable / cores_per_match(step_ms, players, server))))


def build_worktree(build_dir, log_path):
    """cmake (first time) and build of agent and pitch in the working tree's build directory."""
    jobs = str(min(cpu_count(), 8))
    steps = []
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        steps.append(["cmake", "-S", REPO, "-B", build_dir, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"])
    steps.append(["cmake", "--build", build_dir, "--target", "agent", "pitch", "-j", jobs])
    with open(log_path, "w") as out:
        for cmd in steps:
            if subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT).returncode != 0:
                raise LeagueError(f"the build failed; see {log_path}")


def settings_of(a, out):
    """The league's settings: stored ones on a resume (checked against the command line),
    else made from it."""
    path = os.path.join(out, "league.json")
    given = {"server": a.server, "step_ms": a.step_ms, "halves": a.halves,
             "half_cycles": a.half_cycles, "players": a.players, "seed": a.seed}
    if os.path.exists(path):
        with open(path) as f:
            st = json.load(f)
        for k, v in given.items():
            if v is not None and v != st[k]:
                raise LeagueError(f"{out} holds a league with {k.replace('_', '-')} {st[k]}, "
                                  f"not {v}; use another --out for a new league")
        for k, choice in (("team", a.team), ("opponent", a.opponent)):
            if choice is not None and choice != st["choices"][k]:
                raise LeagueError(f"{out} holds a league of {st['choices'][k]}, not {choice}")
        for k, conf in (("team", a.conf), ("opponent", a.opponent_conf)):
            if conf is not None and os.path.abspath(conf) != st["confs"][k]:
                raise LeagueError(f"{out} holds a league with the {k}'s conf/ "
                                  f"{st['confs'][k] or '(its own)'}, not {conf}")
        return st, True
    server = a.server or "pitch"
    st = {"server": server, "step_ms": a.step_ms or DEFAULT_STEP[server],
          "halves": a.halves or 2, "half_cycles": a.half_cycles or 1000,
          "players": a.players or 11,
          "seed": a.seed if a.seed is not None else int(time.time()) % 100000,
          "choices": {"team": a.team or "worktree", "opponent": a.opponent or "copy"},
          "confs": {"team": a.conf and os.path.abspath(a.conf),
                    "opponent": a.opponent_conf and os.path.abspath(a.opponent_conf)},
          "play_options": a.play_option}
    if not 1 <= st["players"] <= 11 or st["step_ms"] < 1 or st["halves"] < 1 \
            or st["half_cycles"] < 1:
        raise LeagueError("players 1..11; step, halves and half cycles positive")
    if server == "rcssserver":
        if (st["step_ms"] * st["half_cycles"]) % 1000:
            raise LeagueError(f"on rcssserver a half lasts whole seconds: --half-cycles x "
                              f"--step-ms ({st['half_cycles']} x {st['step_ms']} ms) must be a "
                              f"multiple of 1000 ms")
        sys.path.insert(0, os.path.join(REPO, "tools", "match"))
        import rcss
        try:
            st["rcssserver"] = rcss.find_rcssserver(a.rcssserver)
        except rcss.Missing as e:
            raise LeagueError(str(e)) from None
    return st, False


def resolve_teams(st, a, build):
    """Fills a new league's teams (programs, conf/, names), its pitch and its key."""
    worktree_agent = os.path.abspath(a.agent or os.path.join(a.build_dir, "src", "agent"))
    ours = teams.resolve(st["choices"]["team"], st["confs"]["team"], REPO, a.cache,
                         worktree_agent, say, build)
    if ours["kind"] == "practice":
        raise LeagueError("our team is ours: the worktree or a revision, not a practice team")
    choice = st["choices"]["opponent"]
    theirs = teams.resolve(ours["choice"] if choice == "copy" else choice, st["confs"]["opponent"],
                           REPO, a.cache, worktree_agent, say, build)
    if theirs["kind"] == "practice" and st["server"] != "pitch":
        raise LeagueError(f"{choice} plays only on pitch")
    st["ours"], st["theirs"] = ours, theirs
    st["names"] = list(teams.distinct_names(ours, theirs)) if theirs["kind"] != "practice" \
        else [ours["name"], theirs["name"]]
    pitch = os.path.abspath(a.pitch or os.path.join(a.build_dir, "tools", "pitch", "pitch"))
    ident = {k: st[k] for k in MATCH_OPTIONS}
    ident.update(ours=teams.identity(ours), theirs=teams.identity(theirs))
    st["key"] = hashlib.sha256(json.dumps(ident, sort_keys=True).encode()).hexdigest()[:16]
    # The league's own copies: a rebuild or an edit of conf/ while it runs changes no team,
    # a resume plays the same programs, and on a cluster every node reads them from --out.
    for team in (ours, theirs):
        freeze(team, os.path.join(st["out"], "programs"))
    if st["server"] == "pitch":
        st["pitch"] = copy_once(pitch, os.path.join(st["out"], "programs",
                                                    f"pitch-{teams.file_hash(pitch)}"))
    st["play"] = freeze_play(os.path.join(st["out"], "programs"))


def copy_once(src, dst):
    """DST, a copy of SRC made now unless it is there (a file or a directory)."""
    if not os.path.exists(dst):
        tmp = dst + ".tmp"
        shutil.rmtree(tmp, ignore_errors=True)
        if os.path.isdir(src):
            shutil.copytree(src, tmp)
        else:
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(src, tmp)
        os.rename(tmp, dst)
    return dst


def freeze(team, programs):
    """Points TEAM at copies of its program and conf/ under PROGRAMS."""
    if team["kind"] == "practice":
        return
    if not os.access(team["agent"], os.X_OK):
        raise LeagueError(f"no player program at {team['agent']}")
    team["agent"] = copy_once(team["agent"], os.path.join(programs,
                                                          f"agent-{team['agent_hash']}"))
    team["conf"] = copy_once(team["conf"], os.path.join(programs, f"conf-{team['conf_hash']}"))


def check_frozen(st):
    """A resumed league's copies are still the programs and conf/ it started with."""
    if st.get("play") and not os.path.exists(st["play"]):
        raise LeagueError(f"{st['play']} is gone; use another --out for a new league")
    for team in (st["ours"], st["theirs"]):
        if team["kind"] == "practice":
            continue
        if teams.file_hash(team["agent"]) != team["agent_hash"] or \
                teams.conf_hash(team["conf"]) != team["conf_hash"]:
            raise LeagueError(f"{team['agent']} or {team['conf']} changed since the league "
                              f"started; use another --out for a new league")


def back_off(state, rec):
    """One match fewer at once when two of the last ten lost too many cycles: the machine
    (shared, or smaller than its cores say) does not sustain them; never below one. One more
    again after ten in a row that lost none too many, up to the number it started with."""
    lost = match_result.lost_cycles(rec)
    state["recent"] = (state["recent"] + [lost])[-10:]
    if sum(state["recent"]) >= 2 and state["jobs"] > 1:
        state["jobs"] -= 1
        state["recent"] = []
        say(f"players are missing cycles: {state['jobs']} matches at once from now on")
    elif len(state["recent"]) == 10 and not any(state["recent"]) and \
            state["jobs"] < state["start_jobs"]:
        state["jobs"] += 1
        state["recent"] = []
        say(f"no cycles missed lately: {state['jobs']} matches at once from now on")


def sprt_args(a):
    return (a.sprt[0], a.sprt[1], a.alpha, a.beta) if a.sprt else None


def valid_scores(recs):
    return [tuple(r["score"]) for r in recs if r.get("valid")]


def progress_text(recs, target, running, settings, sprt, t0, done_here, started_jobs):
    st = league_stats.summary(valid_scores(recs), sprt)
    done = len(recs)
    invalid = done - st["matches"]
    parts = [f"{done}/{target} done, {running} running"]
    if st["matches"]:
        elo, lo, hi = st["elo"]
        parts.append(f"{st['wins']} W {st['draws']} D {st['losses']} L, Elo "
                     f"{league_report.fmt_elo(elo)} [{league_report.fmt_elo(lo)}, "
                     f"{league_report.fmt_elo(hi)}]")
    if sprt:
        parts.append(f"LLR {st['sprt']['llr']:.2f} ({st['sprt']['bounds'][0]:.2f}, "
                     f"{st['sprt']['bounds'][1]:.2f})")
    if invalid:
        parts.append(f"{invalid} invalid")
    left = target - done
    elapsed = time.monotonic() - t0
    if done_here:
        eta = left / (done_here / elapsed)
    else:
        per = settings["halves"] * settings["half_cycles"] * settings["step_ms"] / 1000 + 10
        eta = math.ceil(left / max(1, started_jobs)) * per
    parts.append(f"ETA {league_report.fmt_duration(eta)}")
    return " | ".join(parts)


def main(argv):
    a = parse_args(argv)
    if a.slurm_task:
        return slurm.task_main(a.slurm_task[0], a.slurm_task[1], play_command, record_of)
    if not a.out and (a.report or a.merge):
        raise LeagueError("--report and --merge need --out")
    out = os.path.abspath(a.out or os.path.join(
        REPO, "out", "league-" + time.strftime("%Y%m%d-%H%M%S")))
    os.makedirs(out, exist_ok=True)
    results_path = os.path.join(out, "results.jsonl")
    sprt = sprt_args(a)

    if a.merge:
        lists = [results.load(results_path, say)] + [results.load(p, say) for p in a.merge]
        merged = results.merge(lists, say)
        tmp = results_path + ".tmp"
        with open(tmp, "w") as f:
            for rec in merged:
                f.write(json.dumps(rec, separators=(",", ":")) + "\n")
        os.replace(tmp, results_path)
        return report(out, merged, None, sprt, final=True)
    if a.report:
        st = None
        if os.path.exists(os.path.join(out, "league.json")):
            with open(os.path.join(out, "league.json")) as f:
                st = json.load(f)
            if not sprt and st.get("sprt"):
                sprt = tuple(st["sprt"])
        return report(out, results.load(results_path, say), st, sprt, final=True)

    settings, resuming = settings_of(a, out)
    if resuming:
        check_frozen(settings)
    else:
        if not a.no_build:
            say("building agent and pitch ...")
            build_worktree(a.build_dir, os.path.join(out, "build.log"))
        settings["out"] = out
        resolve_teams(settings, a, build=True)
    # the test a league was started with goes on in its resumes unless another is given
    if sprt:
        settings["sprt"] = list(sprt)
    sprt = tuple(settings["sprt"]) if settings.get("sprt") else None
    settings["play_knows"] = sorted(play_options(settings.get("play", PLAY)))
    if settings["server"] != "pitch" and "--server" not in settings["play_knows"]:
        raise LeagueError("this scripts/play has no --server: it plays on pitch only")
    if settings["theirs"]["kind"] != "practice" and "--right-agent" not in settings["play_knows"]:
        raise LeagueError("this scripts/play cannot field two different teams (--right-agent)")
    if "matches" not in settings or a.matches is not None:
        settings["matches"] = a.matches or settings.get("matches") or 100
    with open(os.path.join(out, "league.json.tmp"), "w") as f:
        json.dump(settings, f, indent=1)
    os.replace(os.path.join(out, "league.json.tmp"), os.path.join(out, "league.json"))

    recs = results.load(results_path, say)
    recs += slurm.collect(out, recs, results_path)  # task results a stopped league left behind
    target = settings["matches"]
    done = {r["index"] for r in recs if r.get("league") == settings["key"]}  # not merged ones
    pending = [i for i in range(target) if i not in done]
    ours, theirs = settings["ours"], settings["theirs"]
    jobs = a.jobs or default_jobs(settings["step_ms"], settings["players"], settings["server"])
    names = settings["names"]
    print(f"league: {names[0]} ({teams.label(ours)}) v {names[1]} ({teams.label(theirs)}) on "
          f"{settings['server']}, "
          f"{settings['halves']} x {settings['half_cycles']} cycles at {settings['step_ms']} ms, "
          f"{settings['players']} a side; {target} matches"
          + (f" ({len(done)} already played)" if resuming and done else "")
          + ("" if a.slurm else f", {jobs} at once") + f"; in {out}", flush=True)
    if sprt:
        verdict = league_stats.summary(valid_scores(recs), sprt)["sprt"]["verdict"]
        if verdict:
            say(f"the SPRT has already accepted {verdict}; nothing more to play")
            pending = []

    stop = []

    def on_signal(sig, _frame):
        if not stop:
            say("stopping the league ...")
        stop.append(sig)

    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    t0 = time.monotonic()
    state = {"done_here": 0, "last_page": 0.0, "jobs": jobs, "start_jobs": jobs, "recent": []}
    load = os.getloadavg()[0]
    if not a.slurm and load > 0.5 * cpu_count():
        say(f"the machine is busy (load {load:.0f} on {cpu_count()} cores): players may miss "
            f"cycles and matches be invalid; fewer --jobs help")

    disk = {"checked": None}

    def should_stop():
        now = time.monotonic()
        if not stop and (disk["checked"] is None or now - disk["checked"] >= DISK_CHECK_S):
            disk["checked"] = now
            free, need = free_mb(out), a.min_free + MATCH_MB * state["jobs"]
            if free < need:
                say(f"stopping: {free:.0f} MB free under {out}, less than the {need:.0f} MB "
                    f"wanted (--min-free); make room, or play on with --lean, and run the same "
                    f"command to go on")
                stop.append("disk")
        return bool(stop)

    def take(rec, appended=False):
        """Appends an ended match; True when the SPRT has decided."""
        if a.lean:
            lean_match(os.path.join(out, rec["dir"]))
            rec.pop("replay", None)
        if not appended:
            results.append(results_path, rec)
        recs.append(rec)
        state["done_here"] += 1
        if not rec["valid"]:
            say(f"match {rec['index']} is not valid: {'; '.join(rec['invalid_reasons'])}")
        if a.jobs is None:
            back_off(state, rec)
        if time.monotonic() - state["last_page"] > 10:
            league_report.write_page(out, recs, settings, sprt, final=False)
            state["last_page"] = time.monotonic()
        return bool(sprt and league_stats.summary(valid_scores(recs), sprt)["sprt"]["verdict"])

    def tick(running):
        Progress.show(progress_text(recs, target, running, settings, sprt, t0,
                                    state["done_here"], state["jobs"]))

    if pending and a.slurm:
        outcome = slurm.run(out, settings, pending, a, take, tick, should_stop, say)
    elif pending:
        outcome = local_runner.run(
            pending, lambda: state["jobs"], lambda i: play_command(settings, i, out), lambda i: match_dir(out, i),
            lambda i, status, wall, cpu: take(record_of(settings, out, i, status, wall, cpu)),
            tick, should_stop, START_GAP_S)
    else:
        outcome = "done"
    Progress.clear()
    if state["done_here"]:
        elapsed = time.monotonic() - t0
        print(f"league: this run played {state['done_here']} matches in "
              f"{league_report.fmt_duration(elapsed)}: "
              f"{3600 * state['done_here'] / elapsed:.0f} matches an hour", flush=True)
    if outcome == "interrupted":
        say(f"stopped; {len(recs)} of {target} matches played. Run the same command with "
            f"--out {out} to go on.")
    code = report(out, recs, settings, sprt, final=outcome != "interrupted")
    return 130 if outcome == "interrupted" else code


def report(out, recs, settings, sprt, final):
    text = league_report.summary_text(recs, settings, sprt)
    print(text, end="", flush=True)
    page = league_report.write_page(out, recs, settings, sprt, final=final)
    print(f"\n  results  {os.path.join(out, 'results.jsonl')}\n  page     {page}", flush=True)
    return 0


def entry(argv):
    try:
        return main(argv)
    except (LeagueError, teams.TeamError, results.ResultsError, slurm.SlurmError) as e:
        say(str(e))
        return 2
