"""One match's result as scripts/play leaves it in its output directory, and the league's
record of it.

scripts/play writes OUT/result.json (server, seed, score, cycles, players with their exit
status and missed cycles, figures per side, valid and the reasons why not). For a play that
does not write it, the same object is made here from pitch's ground truth (truth.jsonl, read by
the match report), the launchers' CPU tables and the players' exit reports.

A match is valid when it was played to its end and every player started, ended normally and
lost at most MAX_MISSED of its cycles; an invalid match is recorded with its reasons and counted
apart, never dropped.
"""

import glob
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "report"))

import match_report  # noqa: E402

MAX_MISSED = 0.01
INIT_RE = re.compile(r"Init info: team=\S* unum=(\d+) side=(\d+)")
MISS_RE = re.compile(r"^MissTime: kick=\s*(\d+)\s+dash=\s*(\d+)\s+turn=\s*(\d+)\s+catch=\s*(-?\d+)",
                     re.M)
FAULTS = {"free-kick faults": "free_kick_fault", "offsides": "offside",
          "back passes": "back_pass", "catch faults": "catch_fault"}


def player_from_stderr(path, side, status_by_name):
    """A player's entry from its exit report: started, exit status, body commands that missed
    their cycle (the exit report's MissTime dashes and turns)."""
    name = os.path.basename(path)[3:-len(".stderr")]
    try:
        with open(path, errors="replace") as f:
            text = f.read()
    except OSError:
        text = ""
    m = INIT_RE.search(text)
    miss = MISS_RE.search(text)
    return {"side": side, "name": name, "unum": int(m.group(1)) if m else None,
            "started": bool(m), "exit_status": status_by_name.get(name),
            "report": "termination ok" in text,
            # dashes and turns, as scripts/play counts them (a kick that missed the ball
            # counts there too, so kicks are not judged)
            "missed_cycles": int(miss.group(2)) + int(miss.group(3)) if miss else None}


def exit_statuses(cpu_table):
    """{player name: exit code} from a launcher's CPU table; a signal's death is -signal."""
    out = {}
    try:
        with open(cpu_table) as f:
            for line in f:
                rec = json.loads(line)
                m = re.match(r"exit status (\d+)|killed by (\S+)", rec["status"])
                if m and m.group(1) is not None:
                    out[rec["name"]] = int(m.group(1))
                elif m:
                    out[rec["name"]] = -1
    except (OSError, ValueError):
        pass
    return out


def side_figures(st, s):
    """The figures of side S from the match report's analysis."""
    faults = {key: st["set_plays"].get((label, s), 0) for label, key in FAULTS.items()}
    pos = st["possession"]
    total = pos["l"] + pos["r"]
    return {"goals": st["score"][0 if s == "l" else 1], "shots": st["shots"][s],
            "shots_on_target": st["on_target"][s],
            "possession": round(pos[s] / total, 4) if total else None,
            "passes": st["passes"][s], "kicks": st["kicks"][s], "faults": faults}


def derive(match_dir, play_status, expect):
    """The result object of a match played by a scripts/play without --result. EXPECT holds
    halves, half_cycles, players, and which sides have our players ("l", "r")."""
    truth = os.path.join(match_dir, "truth.jsonl")
    st = None
    if os.path.exists(truth):
        st = match_report.analyse(match_report.read_truth(truth))
    total = expect["halves"] * expect["half_cycles"]
    cycles = st["cycles"] if st else 0
    reasons = []
    players = []
    for s, tag in (("l", "left"), ("r", "right")):
        if s not in expect["sides"]:
            continue
        statuses = exit_statuses(os.path.join(match_dir, tag, "cpu.jsonl"))
        found = sorted(glob.glob(os.path.join(match_dir, tag, "[0-9][0-9]-*.stderr")))
        for path in found:
            p = player_from_stderr(path, s, statuses)
            p["cycles"] = cycles
            players.append(p)
        if len(found) < expect["players"]:
            reasons.append(f"{tag}: {expect['players'] - len(found)} of {expect['players']} "
                           f"players never ran")
    for p in players:
        who = f"{'left' if p['side'] == 'l' else 'right'} {p['name']}"
        started, report = p.pop("started"), p.pop("report")
        if not started:
            reasons.append(f"{who} missed its start")
        elif p["exit_status"] != 0 or not report:
            reasons.append(f"{who} died (exit status {p['exit_status']})")
    complete = cycles >= total
    if not complete:
        reasons.append(f"played {cycles} of {total} cycles")
    if play_status != 0:
        reasons.append(f"scripts/play ended with status {play_status}")
    res = {"server": "pitch", "cycles_played": cycles, "complete": complete,
           "score": list(st["score"]) if st else [0, 0],
           "players": players, "valid": not reasons, "invalid_reasons": reasons}
    if st:
        res["stats"] = {s: side_figures(st, s) for s in ("l", "r")}
    return res


def read(match_dir, play_status, expect):
    """The result object of a finished play: its result.json, else derived from its files."""
    path = os.path.join(match_dir, "result.json")
    if os.path.exists(path):
        try:
            with open(path) as f:
                res = json.load(f)
        except ValueError:
            res = None
        if isinstance(res, dict) and "score" in res:
            res.setdefault("invalid_reasons", [])
            if play_status != 0 and res.get("valid", True):
                res["valid"] = False
                res["invalid_reasons"].append(f"scripts/play ended with status {play_status}")
            return res
    return derive(match_dir, play_status, expect)


def missed_share_reasons(players):
    """The league's own rule on top of play's: a player that lost more than MAX_MISSED of its
    cycles makes the match invalid (one reason for all such players, naming the worst)."""
    over = []
    for p in players:
        cycles, missed = p.get("cycles") or 0, p.get("missed_cycles")
        if cycles and missed is not None and missed > MAX_MISSED * cycles:
            over.append((missed / cycles, missed, cycles, p))
    if not over:
        return []
    _, missed, cycles, p = max(over, key=lambda o: o[0])
    return [f"{len(over)} player(s) missed more than {100 * MAX_MISSED:g} % of their cycles "
            f"(most: {'left' if p['side'] == 'l' else 'right'} {p['name']}, {missed} of "
            f"{cycles})"]


LOST_RE = re.compile(r"lost \d+ of \d+ cycles$")


def lost_cycles(rec):
    """Whether a record is invalid for missed cycles (the machine's doing, not the team's)."""
    return any("of their cycles" in r for r in rec.get("invalid_reasons", []))


def side_stats(stats, side):
    """A side's figures from a result's stats, keyed "left"/"right" (or "l"/"r")."""
    return stats.get(side) or stats.get({"l": "left", "r": "right"}[side])


def league_record(res, plan, ours_side):
    """The league's line for one match: the result seen from our side (score = [ours,
    theirs]), with the plan's teams, seed and conditions. Players over the missed-cycle limit
    are summed up in one reason."""
    theirs_side = "r" if ours_side == "l" else "l"
    i, j = (0, 1) if ours_side == "l" else (1, 0)
    reasons = [r for r in res.get("invalid_reasons", []) if not LOST_RE.search(r)]
    reasons += missed_share_reasons(res.get("players", []))
    stats = res.get("stats") or {}
    players = [dict(p, ours=p["side"] == ours_side) for p in res.get("players", [])]
    return {
        "index": plan["index"], "seed": plan["seed"], "server": res.get("server", plan["server"]),
        "step_ms": plan["step_ms"], "halves": plan["halves"], "half_cycles": plan["half_cycles"],
        "players_per_team": plan["players"],
        "ours": plan["ours"], "theirs": plan["theirs"], "ours_side": ours_side,
        "score": [res["score"][i], res["score"][j]],
        "cycles_played": res.get("cycles_played"), "complete": res.get("complete"),
        "stats": {"ours": side_stats(stats, ours_side), "theirs": side_stats(stats, theirs_side)},
        "players": players,
        "max_missed": max([p.get("missed_cycles") or 0 for p in players], default=0),
        "valid": bool(res.get("valid", True)) and not reasons, "invalid_reasons": reasons,
    }
