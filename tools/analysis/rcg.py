"""Reading a match for the analysis: a text game log (ULG5 or ULG6, of pitch or of the simulation
server) or pitch's ground-truth record (--truth, one JSON object per step), into one list of
frames with the ball, every player and the touches of the step.

A frame is one simulated step outside before_kick_off: in the stopped modes the game time stands
still and several frames share it; `k` counts them (the label files use the same count).
"""

import json
import re

# Player state flags of the show lines.
STAND, KICK, KICK_FAULT, GOALIE, CATCH, CATCH_FAULT = 0x1, 0x2, 0x4, 0x8, 0x10, 0x20
BALL_COLLIDE, TACKLE, TACKLE_FAULT = 0x40, 0x1000, 0x2000

PLAYER_RE = re.compile(r"\(\((l|r) (\d+)\) ([^()]*)(.*?)\(c ([^()]*)\)\)")
STAMINA_RE = re.compile(r"\(s ([-\d.e+]+)")
BALL_RE = re.compile(r"\(\(b\) ([-\d.e+]+) ([-\d.e+]+) ([-\d.e+]+) ([-\d.e+]+)\)")


class LogError(Exception):
    pass


class Player:
    __slots__ = ("side", "unum", "goalie", "x", "y", "vx", "vy", "body", "neck", "stamina",
                 "kick", "kick_fault", "catch", "catch_fault", "tackle", "collide")

    def __init__(self, side, unum):
        self.side, self.unum = side, unum
        self.goalie = False
        self.x = self.y = self.vx = self.vy = self.body = self.neck = 0.0
        self.stamina = -1.0
        self.kick = self.kick_fault = self.catch = self.catch_fault = False
        self.tackle = self.collide = False

    @property
    def touched(self):
        """The player touched the ball in this step: a kick, a tackle or a catch."""
        return self.kick or self.tackle or self.catch


class Frame:
    __slots__ = ("t", "k", "mode", "score", "bx", "by", "bvx", "bvy", "players")

    def __init__(self, t, mode, score, ball, players):
        self.t, self.k, self.mode, self.score = t, 0, mode, score
        self.bx, self.by, self.bvx, self.bvy = ball
        self.players = players  # [Player] on the field

    def player(self, side, unum):
        for p in self.players:
            if p.side == side and p.unum == unum:
                return p
        return None


class Match:
    """names [left, right], frames, mode_changes [(frame index, mode)], goals [(frame index,
    side 'l'/'r')], goal_width, source path."""

    def __init__(self):
        self.names = ["left", "right"]
        self.frames = []
        self.mode_changes = []
        self.goals = []
        self.goal_width = 14.02
        self.path = ""


def _flags_of(text):
    return int(text, 16) if text.lower().startswith("0x") else int(text)


def _show(line, mode, score, counts):
    """One show line into a Frame. COUNTS keeps each player's executed-command counts from the
    previous show line: a kick or tackle count that went up is a touch even where a log writes
    no state flag."""
    head = line[6:line.index(" ", 6)]
    m = BALL_RE.search(line)
    if not m:
        raise LogError("show without the ball")
    ball = tuple(float(v) for v in m.groups())
    players = []
    for pm in PLAYER_RE.finditer(line, m.end()):
        side, unum, fields, rest, c = pm.groups()
        words = fields.split()
        if len(words) < 8:
            raise LogError("bad player entry")
        state = _flags_of(words[1])
        if state == 0:
            continue
        p = Player(side, int(unum))
        p.goalie = bool(state & GOALIE)
        p.x, p.y, p.vx, p.vy, p.body, p.neck = (float(w) for w in words[2:8])
        sm = STAMINA_RE.search(rest)
        if sm:
            p.stamina = float(sm.group(1))
        cs = [int(v) for v in c.split()]
        before = counts.get((side, p.unum))
        counts[(side, p.unum)] = cs
        kicked = before is not None and len(cs) > 0 and cs[0] > before[0]
        tackled = before is not None and len(cs) > 8 and cs[8] > before[8]
        # A failed kick, catch or tackle carries the fault flag beside the action's own.
        p.kick_fault = bool(state & KICK_FAULT)
        p.kick = (bool(state & KICK) or kicked) and not p.kick_fault
        p.catch_fault = bool(state & CATCH_FAULT)
        p.catch = bool(state & CATCH) and not p.catch_fault
        p.tackle = (bool(state & TACKLE) or tackled) and not state & TACKLE_FAULT
        p.collide = bool(state & BALL_COLLIDE)
        players.append(p)
    return Frame(int(head), mode, tuple(score), ball, players)


def read_game_log(lines, path=""):
    it = iter(lines)
    first = next(it, "").strip()
    if first not in ("ULG5", "ULG6"):
        raise LogError(f"not a text game log of version 5 or 6 (first line {first[:20]!r})")
    match = Match()
    match.path = path
    mode, score, counts = "before_kick_off", [0, 0], {}
    for n, raw in enumerate(it, start=2):
        line = raw.strip()
        try:
            if line.startswith("(show "):
                match.frames.append(_show(line, mode, score, counts))
            elif line.startswith("(playmode "):
                mode = line[:-1].split()[2]
                match.mode_changes.append((len(match.frames), mode))
            elif line.startswith("(team "):
                w = line[:-1].split()
                for i in (0, 1):
                    if w[2 + i] != "null":
                        match.names[i] = w[2 + i]
                if len(w) >= 6:
                    new = [int(w[4]), int(w[5])]
                    for i in (0, 1):
                        if new[i] > score[i]:
                            match.goals.append((len(match.frames), "lr"[i]))
                    score = new
            elif line.startswith("(server_param "):
                gm = re.search(r"\(goal_width ([-\d.e+]+)\)", line)
                if gm:
                    match.goal_width = float(gm.group(1))
        except (LogError, IndexError, ValueError) as e:
            raise LogError(f"line {n}: {e}") from None
    _finish(match)
    return match


def read_truth(lines, path=""):
    """pitch's --truth record: the same frames, the touches from its per-step flags."""
    match = Match()
    match.path = path
    score = [0, 0]
    last_mode = None
    for n, raw in enumerate(lines, start=1):
        raw = raw.strip()
        if not raw:
            continue
        try:
            rec = json.loads(raw)
        except ValueError:
            continue  # a record cut by a killed pitch
        mode = rec["mode"]
        if mode != last_mode:
            match.mode_changes.append((len(match.frames), mode))
            last_mode = mode
        new = list(rec["score"])
        for i in (0, 1):
            if new[i] > score[i]:
                match.goals.append((len(match.frames), "lr"[i]))
        score = new
        if mode == "before_kick_off":
            continue
        players = []
        for q in rec["players"]:
            p = Player(q["side"], q["unum"])
            p.goalie = bool(q.get("goalie"))
            p.x, p.y, p.vx, p.vy = q["x"], q["y"], q["vx"], q["vy"]
            p.body, p.neck, p.stamina = q["body"], q["neck"], q.get("stamina", -1.0)
            p.kick, p.kick_fault = bool(q.get("kick")), bool(q.get("kick_fail"))
            p.catch, p.tackle = bool(q.get("catch")), bool(q.get("tackle"))
            p.catch_fault = bool(q.get("catch_fail"))
            p.collide = bool(q.get("collide"))
            players.append(p)
        b = rec["ball"]
        ball = (b["x"], b["y"], b["vx"], b["vy"])
        match.frames.append(Frame(rec["cycle"], mode, tuple(score), ball, players))
    _finish(match)
    return match


def _finish(match):
    if not match.frames:
        raise LogError("the log has no show line")
    last, k = None, 0
    for f in match.frames:
        k = k + 1 if f.t == last else 0
        last = f.t
        f.k = k


def read_match(path):
    """A game log or a truth record, told apart by the first byte."""
    with open(path, errors="replace") as f:
        head = f.read(1)
        f.seek(0)
        if head == "{":
            return read_truth(f, path)
        return read_game_log(f, path)
