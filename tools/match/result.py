"""The machine-readable result of one match of scripts/play (its --result file, by default
OUT/result.json): one JSON object, written at the end of the match and also after Ctrl-C.

Fields:
  server            "pitch" or "rcssserver"; server_binary: the program that ran
  seed              the --seed given (null: none); seed_applies: whether the server took it
                    (rcssserver 19 seeds itself from the clock and has no option for it)
  step_ms, halves, half_cycles, players_per_team
  left, right       {name, agent, conf, opponent_kind}: opponent_kind is "agent" for our left
                    side, and the --opponent of the right ("copy", "statues" or "chasers"; a
                    practice team has no agent or conf)
  score             [left, right]; cycles_played: the last cycle the game log shows;
                    cycles_expected: halves x half_cycles; final_mode: the last play mode
  interrupted       stopped by a signal (Ctrl-C, SIGTERM)
  complete          the match was played to its end (time_over at the expected cycle) and not
                    interrupted
  valid             complete, and every player of both teams started, ended with status 0 and
                    lost at most 1 % of its cycles; invalid_reasons says what failed, one text each
  players           one per player of the teams we started, in [Players] order, left first:
                    side "l"/"r", team, name, line (its [Players] line), unum (from the server's
                    init reply, null if it never connected), goalie, started, exit_status (the
                    process's: 0, a code, or minus the number of the signal that killed it; null
                    if it did not run), report (its exit report was written), and from the
                    report:
                      cycles          the match's cycles played, the player's part in it
                      missed_cycles   its dashes and turns that the server had not executed by
                                      the next sense_body ("MissTime:"): they came too late for
                                      their cycle or were lost (the server counts every dash and
                                      turn it executes, even of zero power); a cycle in which the
                                      player chose to send nothing is not counted
                      kicks_missed    the same for kicks, which also counts kicks the server
                                      executed but that missed the ball (it counts only those
                                      that reached it), so it is shown but not judged
                      body_commands_sent, body_commands_executed ("Sended"/"Accepted": the
                                      server's own count from the last sense_body)
                      sense_body_out_of_sequence  "miss time for stat": sense_bodies whose time
                                      is not the previous one plus 1; this also counts every
                                      repeated time of the stopped modes (after a goal, the
                                      break), so it is shown but not judged
  stats             {left, right} from the match report (tools/report/match_report.py --json):
                    goals, shots, shots_on_target, possession (share of the counted play_on
                    cycles), possession_cycles, kicks, passes, catches, set_plays {kind: n},
                    faults {offside, back_pass, free_kick_fault, catch_fault, foul_charge,
                    foul_push, illegal_defense: n, for the side that committed them}, fouls
                    (charge + push), free_kick_faults, body_commands, play_on_player_cycles,
                    body_commands_per_play_on_cycle; null when no report could be made.
                    stats_source: "game log" or "truth"; stats_not_in_source: what that source
                    lacks
  files             out, game_log, text_log (rcssserver), truth (pitch), replay, report,
                    report_json, server_log
  wall_seconds      from the start of the server to the end of the match
  exit_status       scripts/play's own exit status; failures: what it reported as failed (a
                    server or launcher status, a team that did not start, a server that stopped
                    stepping, a page or report not made)
"""

import json
import os
import re
import signal

MISSED_SHARE = 0.01

INIT_RE = re.compile(r"Init info: team=\S* unum=(\d+) side=(\d+)")
COUNTS_RE = r"kick=\s*(-?\d+)\s+dash=\s*(-?\d+)\s+turn=\s*(-?\d+)\s+catch=\s*(-?\d+)"
SENT_RE = re.compile(r"^Sended\s*:\s*" + COUNTS_RE, re.M)
ACCEPTED_RE = re.compile(r"^Accepted:\s*" + COUNTS_RE, re.M)
MISSED_RE = re.compile(r"^MissTime:\s*" + COUNTS_RE, re.M)
SEQUENCE_RE = re.compile(r"miss time for stat (\d+)\.")


def read_exit_report(text):
    """What a player's standard error says: its connection and its exit report's counts."""
    out = {"unum": None, "side": None, "report": "termination ok." in text}
    m = INIT_RE.search(text)
    if m:
        out["unum"] = int(m.group(1))
        out["side"] = "l" if m.group(2) == "1" else "r"

    def counts(regex):
        m = regex.search(text)
        # catch: -1 where the server does not say (a version-6 sense_body has no catch count)
        return [max(0, int(g)) for g in m.groups()] if m else None

    sent, accepted, missed = counts(SENT_RE), counts(ACCEPTED_RE), counts(MISSED_RE)
    out["body_commands_sent"] = sum(sent) if sent else None
    out["body_commands_executed"] = sum(accepted) if accepted else None
    out["missed_cycles"] = missed[1] + missed[2] if missed else None
    out["kicks_missed"] = missed[0] if missed else None
    m = SEQUENCE_RE.search(text)
    out["sense_body_out_of_sequence"] = int(m.group(1)) if m else None
    return out


def status_code(text):
    """The process status of start-team's cpu table text ("exit status 3", "killed by
    SIGSEGV") as a number: the code, or minus the signal's number."""
    m = re.match(r"exit status (\d+)$", text or "")
    if m:
        return int(m.group(1))
    m = re.match(r"killed by (SIG\w+|signal (\d+))$", text or "")
    if m:
        if m.group(2):
            return -int(m.group(2))
        try:
            return -int(signal.Signals[m.group(1)])
        except KeyError:
            return None
    return None


def team_players(team_dir, side, team, roster, cycles):
    """The player entries of one team started by start-team into TEAM_DIR; ROSTER is the
    [Players] (line, name) list it was asked to start, the goalie's line marked by a third
    item True."""
    cpu = {}
    path = os.path.join(team_dir, "cpu.jsonl")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if line.strip():
                    row = json.loads(line)
                    cpu[row["line"]] = row
    players = []
    for line, name, goalie in roster:
        p = {"side": side, "team": team, "name": name, "line": line, "goalie": goalie,
             "unum": None, "started": False, "exit_status": None, "report": False,
             "cycles": cycles, "missed_cycles": None, "kicks_missed": None,
             "body_commands_sent": None,
             "body_commands_executed": None, "sense_body_out_of_sequence": None}
        err = os.path.join(team_dir, f"{line:02d}-{name}.stderr")
        if os.path.exists(err):
            with open(err, errors="replace") as f:
                rep = read_exit_report(f.read())
            rep.pop("side")
            p.update(rep)
            p["started"] = p["unum"] is not None
        if line in cpu:
            p["exit_status"] = status_code(cpu[line].get("status"))
        players.append(p)
    return players


def judge(result):
    """Fills complete, valid and invalid_reasons of RESULT from its other fields."""
    reasons = []
    expected = result["cycles_expected"]
    complete = (not result.get("interrupted") and result.get("final_mode") == "time_over"
                and result["cycles_played"] >= expected)
    if result.get("interrupted"):
        reasons.append("the match was stopped by a signal")
    elif not complete:
        reasons.append(f"the match ended at cycle {result['cycles_played']} of {expected}")
    for p in result["players"]:
        who = f"{p['team']} {p['name']} (line {p['line']})"
        if not p["started"]:
            reasons.append(f"{who} did not start")
            continue
        if p["exit_status"] != 0:
            reasons.append(f"{who} ended with status {p['exit_status']}")
        if not p["report"]:
            reasons.append(f"{who} wrote no exit report")
        missed, cycles = p["missed_cycles"], p["cycles"]
        if missed is not None and cycles and missed > MISSED_SHARE * cycles:
            reasons.append(f"{who} lost {missed} of {cycles} cycles")
    result["complete"] = complete
    result["valid"] = not reasons
    result["invalid_reasons"] = reasons
    return result


def write(path, result):
    """Writes RESULT as one JSON object (to a temporary name first: a reader never sees half)."""
    tmp = path + ".part"
    with open(tmp, "w") as f:
        json.dump(result, f, indent=1)
        f.write("\n")
    os.replace(tmp, path)
