#!/usr/bin/env python3
"""Turns a text game log (ULG5 or ULG6, as pitch and the simulation server write it) into one
self-contained HTML page that replays the match.

    tools/replay/make_replay.py game.rcg -o replay.html [--labels DIR]

The page needs nothing else: script, style and the match data are inside it. Open it at a given
moment with a fragment, e.g. replay.html#cycle=120&paused&speed=2. With --labels (the players'
label files, agent -l) it also shows what each player was doing: its running behaviour, its ball
situation and, where it differs from the referee's, the play mode it believed.
"""

import argparse
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "analysis"))

import labels as label_files  # noqa: E402
TOKEN_RE = re.compile(r'"(?:[^"\\]|\\.)*"|\(|\)|[^\s()"]+')
NUMBER_RE = re.compile(r"^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$")


class LogError(Exception):
    pass


def parse_sexp(text):
    """Nested lists of word strings from one S-expression line."""
    stack = [[]]
    for tok in TOKEN_RE.findall(text):
        if tok == "(":
            stack.append([])
        elif tok == ")":
            if len(stack) == 1:
                raise LogError("unbalanced ')'")
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(tok)
    if len(stack) != 1:
        raise LogError("unbalanced '('")
    return stack[0]


def num(word):
    if not NUMBER_RE.match(word):
        raise LogError(f"not a number: {word!r}")
    return float(word)


def player_of(item):
    """(side, unum, state, x, y, body, neck, stamina) of one player entry of a show line."""
    head = item[0]
    if not isinstance(head, list) or len(head) != 2 or head[0] not in ("l", "r"):
        raise LogError("bad player entry")
    side, unum = head[0], int(head[1])
    state = int(item[2], 16) if item[2].lower().startswith("0x") else int(item[2])
    x, y, _vx, _vy, body, neck = (num(w) for w in item[3:9])
    stamina = None
    for part in item[9:]:
        if isinstance(part, list) and part and part[0] == "s" and len(part) >= 2:
            stamina = num(part[1])
    return side, unum, state, x, y, body, neck, stamina


def read_game_log(lines):
    """The match as a dict: team names, parameters, frames (one per show line) and goals."""
    it = iter(lines)
    first = next(it, "").strip()
    if first not in ("ULG5", "ULG6"):
        raise LogError(f"not a text game log of version 5 or 6 (first line {first[:20]!r})")
    names = ["", ""]
    score = [0, 0]
    mode = "before_kick_off"
    modes = []
    mode_index = {}
    params = {}
    frames = []
    goals = []
    result = None
    for n, raw in enumerate(it, start=2):
        line = raw.strip()
        if not line:
            continue
        try:
            if line.startswith("(show "):
                expr = parse_sexp(line)[0]
                t = int(expr[1])
                ball = expr[2]
                if not (isinstance(ball, list) and ball and ball[0] == ["b"]):
                    raise LogError("show without the ball")
                bx, by = num(ball[1]), num(ball[2])
                flat = []
                for item in expr[3:]:
                    side, unum, state, x, y, body, neck, stamina = player_of(item)
                    if state == 0:
                        continue
                    flat += [0 if side == "l" else 1, unum, state, round(x, 2), round(y, 2),
                             round(body), round(neck),
                             -1 if stamina is None else round(stamina)]
                if mode not in mode_index:
                    mode_index[mode] = len(modes)
                    modes.append(mode)
                frames.append([t, mode_index[mode], score[0], score[1], round(bx, 2),
                               round(by, 2), flat])
            elif line.startswith("(playmode "):
                expr = parse_sexp(line)[0]
                mode = expr[2]
            elif line.startswith("(team "):
                expr = parse_sexp(line)[0]
                t = int(expr[1])
                for i in (0, 1):
                    if expr[2 + i] != "null":
                        names[i] = expr[2 + i]
                new = [int(expr[4]), int(expr[5])] if len(expr) >= 6 else score
                for i in (0, 1):
                    if new[i] > score[i]:
                        goals.append({"t": t, "side": i, "score": list(new)})
                score = new
            elif line.startswith("(server_param "):
                for pair in parse_sexp(line)[0][1:]:
                    if isinstance(pair, list) and len(pair) == 2 and isinstance(pair[1], str):
                        try:
                            params[pair[0]] = num(pair[1])
                        except LogError:
                            pass
            elif line.startswith("(msg "):
                m = re.search(r'"\(result ([^"]*)\)"', line)
                if m:
                    result = m.group(1)
        except (LogError, IndexError, ValueError) as e:
            raise LogError(f"line {n}: {e}") from None
    if not frames:
        raise LogError("the log has no show line")
    return {
        "names": [names[0] or "left", names[1] or "right"],
        "modes": modes,
        "frames": frames,
        "goals": goals,
        "result": result,
        "goal_width": params.get("goal_width", 14.02),
        "step_ms": params.get("simulator_step", 100),
    }


def attach_labels(match, players):
    """Adds the players' labels to the match: a table of distinct texts ("behaviour TAB mode TAB
    situation") and, per player "SIDE:UNUM" (side 0 left, 1 right), the frames where its text
    changes, as [frame, text index] pairs (-1: no label yet)."""
    keys = label_files.frame_keys([f[0] for f in match["frames"]])
    texts, index, out = [], {}, {}
    for (side, unum), labels in sorted(players.items()):
        changes, last = [], None
        for frame, j in enumerate(label_files.labels_per_frame(labels, keys)):
            if j < 0:
                ti = -1
            else:
                lb = labels[j]
                text = f"{lb.behaviour}\t{lb.mode}\t{lb.situation}"
                if text not in index:
                    index[text] = len(texts)
                    texts.append(text)
                ti = index[text]
            if ti != last:
                changes.append([frame, ti])
                last = ti
        out[f"{0 if side == 'l' else 1}:{unum}"] = changes
    match["labels"] = {"texts": texts, "players": out}
    return match


def render(match, title):
    with open(os.path.join(HERE, "replay_template.html")) as f:
        page = f.read()
    # "<" escaped so that no text of the log can close the script element.
    data = json.dumps(match, separators=(",", ":")).replace("<", "\\u003c")
    safe_title = (title.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"))
    return page.replace("@TITLE@", safe_title).replace("@MATCH_DATA@", data)


def main(argv):
    ap = argparse.ArgumentParser(description="Makes a replay page from a text game log.")
    ap.add_argument("game_log", help="the .rcg file (version 5 or 6 text log)")
    ap.add_argument("-o", "--output", help="the HTML file (default: beside the log, .html)")
    ap.add_argument("--labels", metavar="DIR",
                    help="the players' label files (*.labels, searched under DIR)")
    a = ap.parse_args(argv)
    out = a.output or os.path.splitext(a.game_log)[0] + ".html"
    try:
        with open(a.game_log, errors="replace") as f:
            match = read_game_log(f)
    except OSError as e:
        sys.stderr.write(f"make_replay: {e}\n")
        return 1
    except LogError as e:
        sys.stderr.write(f"make_replay: {a.game_log}: {e}\n")
        return 1
    if a.labels:
        players = label_files.read_label_dir(a.labels, match["names"])
        if not players:
            sys.stderr.write(f"make_replay: no label file of {match['names'][0]} or "
                             f"{match['names'][1]} under {a.labels}\n")
        attach_labels(match, players)
    title = f"{match['names'][0]} v {match['names'][1]}"
    with open(out, "w") as f:
        f.write(render(match, title))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
