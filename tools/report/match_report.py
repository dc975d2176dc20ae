#!/usr/bin/env python3
"""A short match report from pitch's ground truth (--truth, one JSON object per step) or from a
text game log of the real server or of pitch (.rcg, ULG5 or ULG6): score and goals, possession,
shots, kicks, passes completed, goalie catches, set plays, the referee's faults, the body
commands per play_on cycle, and per player the distance run, kicks and stamina at the end;
optionally an SVG heat map of the ball in play and the figures as JSON.

    tools/report/match_report.py truth.jsonl --left Seagulls --right Chasers -o report.txt --svg heat.svg
    tools/report/match_report.py game.rcg --left Seagulls --right Seagulls2 --json figures.json

How the figures are counted:
- a touch is a kick that reached the ball, a catch, the goalie holding the ball, a collision with
  the ball or a tackle; possession is each side's share of the play_on cycles in which it had the
  last touch (cycles before the first touch are not counted);
- a shot is a kick after which the ball, rolling on freely, would cross the opponents' goal line
  within SHOT_MARGIN of the goal mouth (on target: between the posts); further such kicks by the
  same player before anybody else touches the ball are the same shot; the last touch before a
  goal of the same side is a shot on target too (the ball stops at a goal);
- a pass is completed when a kick is followed by the next touch of a team-mate, with the game in
  play_on all the way (a set-play kick to a team-mate counts); a drop ball makes the ball
  nobody's;
- set plays are counted from the referee's announcements, for the side that takes them;
  offsides, back passes, faults and fouls for the side that committed them;
- body commands per play_on cycle: the body commands (kick, dash, turn, catch, move, tackle) the
  server executed for a side's players in the play_on cycles, over those cycles times the
  side's players on the field;
- the distance run adds up each step's movement, leaving out steps with a move command and jumps
  longer than TELEPORT (the referee placing a player).
A game log is read as the same records (tools/report/game_log_records.py says how); what it does
not hold is named at the end of the report.
"""

import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_log_records  # noqa: E402

BALL_DECAY = 0.94
GOAL_HALF_WIDTH = 7.01
GOAL_LINE = 52.5
SHOT_MARGIN = 2.0
TELEPORT = 2.0
SIDES = ("l", "r")
TOUCHES = ("kick", "catch", "holds", "collide", "tackle")
BODY = ("dash", "turn", "kick", "catch", "move", "tackle")
SET_PLAYS = [  # mode prefix, label, counted for the side that takes it (True) or offends (False)
    ("kick_off", "kick-offs", True),
    ("kick_in", "kick-ins", True),
    ("corner_kick", "corner kicks", True),
    ("goal_kick", "goal kicks", True),
    ("free_kick_fault", "free-kick faults", False),
    ("free_kick", "free kicks", True),
    ("indirect_free_kick", "indirect free kicks", True),
    ("offside", "offsides", False),
    ("back_pass", "back passes", False),
    ("catch_fault", "catch faults", False),
    ("foul_charge", "charging fouls", False),
    ("foul_push", "pushing fouls", False),
    ("illegal_defense", "illegal defences", False),
]
FOULS = ("foul_charge", "foul_push")


def crossing_y(x, y, vx, vy, goal_x):
    """Where a freely rolling ball crosses the line x = goal_x (also just behind it), or None if
    it moves away from the line or stops short of it."""
    if vx == 0 or vx * goal_x <= 0:
        return None
    dx = goal_x - x
    if dx * vx > 0 and abs(dx) >= abs(vx) / (1 - BALL_DECAY):  # the rest of its roll is shorter
        return None
    return y + vy / vx * dx


def set_play_of(mode):
    """(label, side, counted for the taker) of a set-play mode, or None."""
    for prefix, label, taker in SET_PLAYS:
        if mode.startswith(prefix + "_") and mode[len(prefix) + 1:] in SIDES:
            return label, mode[-1], taker
    return None


def interrupts(mode, side):
    """Whether the game stands still for a pass of SIDE in this mode (its own set play, where
    the ball waits for its taker, does not count)."""
    if mode == "play_on":
        return False
    sp = set_play_of(mode)
    return not (sp and sp[2] and sp[1] == side)


def analyse(lines):
    """The figures of a match from its truth records (parsed JSON objects, in order)."""
    st = {
        "cycles": 0, "score": [0, 0], "goals": [],
        "possession": {"l": 0, "r": 0}, "shots": {"l": 0, "r": 0}, "on_target": {"l": 0, "r": 0},
        "kicks": {"l": 0, "r": 0}, "passes": {"l": 0, "r": 0}, "catches": {"l": 0, "r": 0},
        "set_plays": {}, "drop_balls": 0, "players": {}, "heat": {},
        "body": {"l": [0, 0], "r": [0, 0]},  # body commands, player-cycles of play_on
    }
    last_touch = None         # (side, unum)
    last_kick = None          # (side, unum), while play_on has lasted since that kick
    shooter = None            # (side, unum) of the last shot, until someone else touches
    prev_cycle = None
    prev_pos = {}
    for rec in lines:
        mode, cycle = rec["mode"], rec["cycle"]
        st["cycles"] = max(st["cycles"], cycle)
        for text in rec.get("referee", []):
            sp = set_play_of(text)
            if sp:
                key = (sp[0], sp[1])
                st["set_plays"][key] = st["set_plays"].get(key, 0) + 1
            elif text == "drop_ball":
                st["drop_balls"] += 1
                last_touch = None  # the ball is nobody's
        if last_kick and interrupts(mode, last_kick[0]):
            last_kick = None
        ball = rec["ball"]
        touched = []
        for p in rec["players"]:
            key = (p["side"], p["unum"])
            me = st["players"].setdefault(key, {"distance": 0.0, "kicks": 0, "stamina": None,
                                                "goalie": p.get("goalie", False)})
            me["stamina"] = p["stamina"]
            moved = any(c.startswith("move") for c in p.get("cmds", []))
            if key in prev_pos and not moved:
                d = math.hypot(p["x"] - prev_pos[key][0], p["y"] - prev_pos[key][1])
                if d <= TELEPORT:
                    me["distance"] += d
            prev_pos[key] = (p["x"], p["y"])
            if any(p.get(t) for t in TOUCHES):
                touched.append((key, bool(p.get("kick")), bool(p.get("catch")), p.get("goalie")))
        for key, kicked, caught, goalie in touched:
            side = key[0]
            if caught and goalie:
                st["catches"][side] += 1
            if last_kick and last_kick[0] == side and last_kick != key:
                st["passes"][side] += 1
            if shooter and shooter != key:
                shooter = None
            if kicked:
                st["kicks"][side] += 1
                st["players"][key]["kicks"] += 1
                goal_x = GOAL_LINE if side == "l" else -GOAL_LINE
                y = crossing_y(ball["x"], ball["y"], ball["vx"], ball["vy"], goal_x)
                if y is not None and abs(y) <= GOAL_HALF_WIDTH + SHOT_MARGIN and shooter != key:
                    st["shots"][side] += 1
                    if abs(y) <= GOAL_HALF_WIDTH:
                        st["on_target"][side] += 1
                    shooter = key
                last_kick = None if interrupts(mode, side) else key
            else:
                last_kick = None
            last_touch = key
        # A goal stops the ball at once, so the kick that scored is counted here.
        score = rec["score"]
        for i, s in enumerate(SIDES):
            if score[i] > st["score"][i]:
                st["goals"].append({"cycle": cycle, "side": s, "score": list(score)})
                if last_touch and last_touch[0] == s and shooter != last_touch:
                    st["shots"][s] += 1
                    st["on_target"][s] += 1
                    shooter = last_touch
        st["score"] = list(score)
        if mode == "play_on" and cycle != prev_cycle:
            if last_touch:
                st["possession"][last_touch[0]] += 1
            cell = (min(19, max(0, int((ball["x"] + 52.5) / 5.25))),
                    min(13, max(0, int((ball["y"] + 34) / (68 / 14)))))
            st["heat"][cell] = st["heat"].get(cell, 0) + 1
            for p in rec["players"]:
                n = body_commands(p)
                if n is not None:
                    st["body"][p["side"]][0] += n
                    st["body"][p["side"]][1] += 1
        prev_cycle = cycle
    return st


def body_commands(p):
    """The body commands executed for a player in one step, or None when unknown."""
    if "body_commands" in p:
        return p["body_commands"]
    return sum(1 for c in p.get("cmds", []) if c.split(" ")[0] in BODY)


def percent(a, b):
    return f"{round(100 * a / b)} %" if b else "-"


def format_text(st, names, source="truth"):
    left, right = names
    lines = [f"{left} {st['score'][0]} - {st['score'][1]} {right}   ({st['cycles']} cycles)", ""]
    for g in st["goals"]:
        who = left if g["side"] == "l" else right
        lines.append(f"  goal at cycle {g['cycle']}: {who} ({g['score'][0]}-{g['score'][1]})")
    if st["goals"]:
        lines.append("")
    w = max(len(left), len(right), 9)
    rows = [("", left, right)]
    pos = st["possession"]
    total = pos["l"] + pos["r"]
    rows.append(("possession", percent(pos["l"], total), percent(pos["r"], total)))
    rows.append(("shots (on target)", *[f"{st['shots'][s]} ({st['on_target'][s]})" for s in SIDES]))
    rows.append(("kicks", *[str(st["kicks"][s]) for s in SIDES]))
    rows.append(("passes completed", *[str(st["passes"][s]) for s in SIDES]))
    rows.append(("goalie catches", *[str(st["catches"][s]) for s in SIDES]))
    for _, label, _ in SET_PLAYS:
        counts = [st["set_plays"].get((label, s), 0) for s in SIDES]
        if any(counts):
            rows.append((label, *[str(c) for c in counts]))
    for label, a, b in rows:
        lines.append(f"  {label:<20} {a:>{w}} {b:>{w}}")
    rate = [per_cycle(st["body"][s]) for s in SIDES]
    if any(r is not None for r in rate):
        lines.append(f"  {'body cmds per cycle':<20} "
                     + " ".join(f"{'-' if r is None else f'{r:.3f}':>{w}}" for r in rate))
    lines.append(f"  drop balls: {st['drop_balls']}")
    lines.append("")
    lines.append(f"  {'player':<{w + 6}} {'distance':>9} {'kicks':>6} {'stamina':>8}")
    for (side, unum), p in sorted(st["players"].items()):
        team = left if side == "l" else right
        who = f"{team} {unum:>2}{' G' if p['goalie'] else '  '}"
        stamina = "-" if p["stamina"] is None else f"{p['stamina']:.0f}"
        lines.append(f"  {who:<{w + 6}} {p['distance']:>7.0f} m {p['kicks']:>6} {stamina:>8}")
    if source == "game log":
        lines.append("")
        lines.append("  read from the game log, which does not hold: "
                     + "; ".join(game_log_records.NOT_IN_GAME_LOG))
    return "\n".join(lines) + "\n"


def per_cycle(body):
    commands, cycles = body
    return commands / cycles if cycles else None


def figures(st, names, source):
    """The figures of a match as one JSON-ready object, per side "left" and "right"."""
    pos_total = st["possession"]["l"] + st["possession"]["r"]
    sides = {}
    for s, key in zip(SIDES, ("left", "right")):
        set_plays, faults = {}, {}
        for prefix, label, taker in SET_PLAYS:
            n = st["set_plays"].get((label, s), 0)
            (set_plays if taker else faults)[prefix] = n
        rate = per_cycle(st["body"][s])
        sides[key] = {
            "name": names[SIDES.index(s)],
            "goals": sum(1 for g in st["goals"] if g["side"] == s),
            "shots": st["shots"][s], "shots_on_target": st["on_target"][s],
            "possession": round(st["possession"][s] / pos_total, 4) if pos_total else None,
            "possession_cycles": st["possession"][s],
            "kicks": st["kicks"][s], "passes": st["passes"][s], "catches": st["catches"][s],
            "set_plays": set_plays, "faults": faults,
            "fouls": sum(faults[f] for f in FOULS),
            "free_kick_faults": faults["free_kick_fault"],
            "body_commands": st["body"][s][0], "play_on_player_cycles": st["body"][s][1],
            "body_commands_per_play_on_cycle": None if rate is None else round(rate, 4),
        }
    return {"source": source, "cycles": st["cycles"], "score": st["score"],
            "goals": st["goals"], "drop_balls": st["drop_balls"], "sides": sides,
            "not_in_source": game_log_records.NOT_IN_GAME_LOG if source == "game log" else []}


def heat_svg(st, names):
    """The ball's positions in play_on as a heat map over the field, 20 x 14 cells."""
    s = 6  # pixels per metre
    width, height = (105 + 10) * s, (68 + 10) * s + 24
    ox, oy = 5 * s, 5 * s + 24
    most = max(st["heat"].values(), default=0)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="sans-serif">',
           f'<rect width="{width}" height="{height}" fill="#2e7d32"/>',
           f'<text x="{ox}" y="17" font-size="14" fill="#fff">ball in play: '
           f'{escape(names[0])} attack to the right, {escape(names[1])} to the left</text>']
    cw, chh = 5.25 * s, 68 / 14 * s
    for (cx, cy), n in sorted(st["heat"].items()):
        a = 0.15 + 0.75 * n / most
        out.append(f'<rect x="{ox + cx * cw:.1f}" y="{oy + cy * chh:.1f}" width="{cw:.1f}" '
                   f'height="{chh:.1f}" fill="#ff5722" fill-opacity="{a:.2f}"/>')
    line = 'fill="none" stroke="#fff" stroke-width="1.5"'
    out += [f'<rect x="{ox}" y="{oy}" width="{105 * s}" height="{68 * s}" {line}/>',
            f'<line x1="{ox + 52.5 * s}" y1="{oy}" x2="{ox + 52.5 * s}" y2="{oy + 68 * s}" {line}/>',
            f'<circle cx="{ox + 52.5 * s}" cy="{oy + 34 * s}" r="{9.15 * s}" {line}/>',
            f'<rect x="{ox}" y="{oy + 13.84 * s}" width="{16.5 * s}" height="{40.32 * s}" {line}/>',
            f'<rect x="{ox + 88.5 * s}" y="{oy + 13.84 * s}" width="{16.5 * s}" '
            f'height="{40.32 * s}" {line}/>',
            f'<rect x="{ox - 2 * s}" y="{oy + 26.99 * s}" width="{2 * s}" height="{14.02 * s}" {line}/>',
            f'<rect x="{ox + 105 * s}" y="{oy + 26.99 * s}" width="{2 * s}" '
            f'height="{14.02 * s}" {line}/>',
            "</svg>"]
    return "\n".join(out) + "\n"


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def read_truth(path):
    with open(path) as f:
        for n, line in enumerate(f, start=1):
            if not line.strip():
                continue
            try:
                yield json.loads(line)
            except ValueError:
                # The last line of a match that was stopped may be cut short.
                sys.stderr.write(f"match_report: {path}:{n}: not a JSON line, skipped\n")


def main(argv):
    ap = argparse.ArgumentParser(description="Match report from pitch's --truth file or a text "
                                 "game log.")
    ap.add_argument("log", help="the JSON-lines file of pitch --truth, or a .rcg game log")
    ap.add_argument("--left", default="left", help="left team name")
    ap.add_argument("--right", default="right", help="right team name")
    ap.add_argument("-o", "--output", help="text report file (default: standard output)")
    ap.add_argument("--svg", help="also write the ball heat map here")
    ap.add_argument("--json", help="also write the figures here as one JSON object")
    a = ap.parse_args(argv)
    source = "game log" if game_log_records.is_game_log(a.log) else "truth"
    try:
        if source == "game log":
            with open(a.log, errors="replace") as f:
                st = analyse(game_log_records.records(f))
        else:
            st = analyse(read_truth(a.log))
    except OSError as e:
        sys.stderr.write(f"match_report: {e}\n")
        return 1
    except game_log_records.LogError as e:
        sys.stderr.write(f"match_report: {a.log}: {e}\n")
        return 1
    except (KeyError, TypeError) as e:
        sys.stderr.write(f"match_report: {a.log}: not a truth record ({e})\n")
        return 1
    names = (a.left, a.right)
    text = format_text(st, names, source)
    if a.output:
        with open(a.output, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    if a.svg:
        with open(a.svg, "w") as f:
            f.write(heat_svg(st, names))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(figures(st, names, source), f, indent=1)
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
