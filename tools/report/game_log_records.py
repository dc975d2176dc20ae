"""The steps of a text game log (ULG5 or ULG6, as the real server and pitch write it) as the
records the match report reads from pitch's ground truth: one per show line, with the cycle,
the play mode, the score, the ball, and per player its place, stamina and what it did.

What each player did comes from its state flags and its command counts in the show line:
- a kick: the kicked flag without the failed-kick flag (the server sets both for a kick that
  missed the ball);
- a catch: the caught flag without the failed-catch flag;
- a collision with the ball: the server's ball-collision flag (0x400), or 0x40 as pitch writes it;
- a tackle: the tackle count went up and the failed-tackle flag is not set (the tackle flag
  itself stays on while the tackler is blocked);
- a move and the body commands executed: the move count and the sum of the kick, dash, turn,
  catch, move and tackle counts went up since the player's previous show.
The referee texts of a step are the play modes the log announced since the previous show line.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "replay"))
from make_replay import LogError, num, parse_sexp  # noqa: E402

KICK, KICK_FAULT, GOALIE, CATCH, CATCH_FAULT = 0x2, 0x4, 0x8, 0x10, 0x20
BALL_COLLIDE = 0x400 | 0x40
TACKLE_FAULT = 0x2000
# positions in (c ...): kick dash turn catch move turn_neck change_view say tackle ...
C_KICK, C_DASH, C_TURN, C_CATCH, C_MOVE, C_TACKLE = 0, 1, 2, 3, 4, 8
BODY_COUNTS = (C_KICK, C_DASH, C_TURN, C_CATCH, C_MOVE, C_TACKLE)

# What the report reads from pitch's ground truth that a game log does not hold.
NOT_IN_GAME_LOG = [
    "the goalie holding the ball (its catch stands for it)",
    "referee texts that are not play modes (goalie catches are read from the flags, goals from "
    "the score)",
]


def is_game_log(path):
    """Whether PATH starts like a text game log."""
    try:
        with open(path, errors="replace") as f:
            return f.readline().strip() in ("ULG5", "ULG6")
    except OSError:
        return False


def _player(item, before):
    """A truth-like player of one show entry, and its command counts."""
    head = item[0]
    if not isinstance(head, list) or len(head) != 2 or head[0] not in ("l", "r"):
        raise LogError("bad player entry")
    side, unum = head[0], int(head[1])
    word = item[2]
    state = int(word, 16) if word.lower().startswith("0x") else int(word)
    x, y = num(item[3]), num(item[4])
    stamina, counts = None, None
    for part in item[5:]:
        if isinstance(part, list) and part:
            if part[0] == "s" and len(part) >= 2:
                stamina = num(part[1])
            elif part[0] == "c":
                counts = [int(num(w)) for w in part[1:]]
    if state == 0:
        return None, counts
    p = {"side": side, "unum": unum, "goalie": bool(state & GOALIE), "x": x, "y": y,
         "stamina": stamina, "cmds": [], "body_commands": None}
    if state & KICK and not state & KICK_FAULT:
        p["kick"] = True
    if state & CATCH and not state & CATCH_FAULT:
        p["catch"] = True
    if state & BALL_COLLIDE:
        p["collide"] = True
    if counts is not None and before is not None and min(len(counts), len(before)) > C_TACKLE:
        delta = [a - b for a, b in zip(counts, before)]
        if delta[C_MOVE] > 0:
            p["cmds"].append("move")
        if delta[C_TACKLE] > 0 and not state & TACKLE_FAULT:
            p["tackle"] = True
        p["body_commands"] = sum(max(0, delta[i]) for i in BODY_COUNTS)
    return p, counts


def records(lines):
    """The records of a game log's lines (an iterable of text lines). Raises LogError."""
    it = iter(lines)
    first = next(it, "").strip()
    if first not in ("ULG5", "ULG6"):
        raise LogError(f"not a text game log of version 5 or 6 (first line {first[:20]!r})")
    mode = "before_kick_off"
    score = [0, 0]
    announced = []
    counts = {}
    step = 0
    for n, raw in enumerate(it, start=2):
        line = raw.strip()
        if not raw.endswith("\n") and not line.endswith(")"):
            return  # the last line of a log whose writer was stopped may be cut short
        try:
            if line.startswith("(show "):
                expr = parse_sexp(line)[0]
                ball = expr[2]
                if not (isinstance(ball, list) and ball and ball[0] == ["b"]):
                    raise LogError("show without the ball")
                players = []
                for item in expr[3:]:
                    if not (isinstance(item, list) and item and isinstance(item[0], list)):
                        continue  # (pm ...) and (tm ...) of a monitor's show
                    key = (item[0][0], item[0][1])
                    p, now = _player(item, counts.get(key))
                    if now is not None:
                        counts[key] = now
                    if p:
                        players.append(p)
                step += 1
                yield {"cycle": int(expr[1]), "step": step, "mode": mode, "score": list(score),
                       "ball": {"x": num(ball[1]), "y": num(ball[2]), "vx": num(ball[3]),
                                "vy": num(ball[4])},
                       "players": players, "referee": announced}
                announced = []
            elif line.startswith("(playmode "):
                mode = parse_sexp(line)[0][2]
                announced.append(mode)
            elif line.startswith("(team "):
                expr = parse_sexp(line)[0]
                if len(expr) >= 6:
                    score = [int(expr[4]), int(expr[5])]
        except (IndexError, ValueError) as e:
            raise LogError(f"line {n}: {e}") from None
        except LogError as e:
            raise LogError(f"line {n}: {e}") from None
