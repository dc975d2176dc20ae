"""What happened in a match, from its frames: the touches of the ball, the restarts, the
possessions of each side, the shots, and the ball's territory.

Coordinates are the game log's: the left team's goal at x = -52.5. A side is 'l' or 'r'; for a
side, "forward" is toward the other side's goal.
"""

import math

from rcg import Match  # noqa: F401  (the type the functions take)

PITCH_HALF_X = 52.5
PENALTY_X = 36.0
PENALTY_Y = 20.16
THIRD_X = 17.5
BALL_DECAY = 0.94

RESTART_MODES = ("kick_off", "kick_in", "free_kick", "corner_kick", "goal_kick",
                 "indirect_free_kick")
FAULT_MODES = ("free_kick_fault", "back_pass", "catch_fault", "offside", "foul_charge",
               "foul_push", "illegal_defense")


def other(side):
    return "r" if side == "l" else "l"


def forward(side):
    """+1 when the side attacks toward x = +52.5."""
    return 1 if side == "l" else -1


def goal_of(side):
    """The centre of the goal the side defends."""
    return (-PITCH_HALF_X if side == "l" else PITCH_HALF_X, 0.0)


def mode_side(mode):
    """'l' or 'r' for a mode that names a side (kick_in_l, goal_r, ...), else None."""
    if mode.endswith("_l"):
        return "l"
    if mode.endswith("_r"):
        return "r"
    return None


def is_goal_mode(mode):
    """The after-goal modes (not the goal kicks)."""
    return mode in ("goal_l", "goal_r")


def mode_kind(mode):
    """The mode without its side: "kick_in_l" -> "kick_in"."""
    return mode[:-2] if mode_side(mode) else mode


class Touch:
    """One touch of the ball: frame index, time, who, how ('kick', 'tackle', 'catch',
    'collide'), where the ball was before the step (x, y), and the ball's velocity just after it
    (vx, vy, per cycle)."""
    __slots__ = ("i", "t", "side", "unum", "kind", "x", "y", "vx", "vy", "mode")

    def __init__(self, i, t, side, unum, kind, x, y, vx, vy, mode):
        self.i, self.t, self.side, self.unum, self.kind = i, t, side, unum, kind
        self.x, self.y, self.vx, self.vy, self.mode = x, y, vx, vy, mode

    @property
    def speed(self):
        return math.hypot(self.vx, self.vy)

    def reach(self):
        """Where the ball would stop untouched."""
        s = 1.0 / (1.0 - BALL_DECAY)
        return (self.x + self.vx * s, self.y + self.vy * s)

    def __repr__(self):
        return f"Touch({self.t}, {self.side}{self.unum}, {self.kind}, ({self.x:.1f}, {self.y:.1f}))"


def touches(match):
    """Every touch in frame order. The ball's spot is its position in the frame before; its
    velocity after the touch is its move in this step (the log shows it after one decay)."""
    out = []
    frames = match.frames
    for i, f in enumerate(frames):
        prev = frames[i - 1] if i else f
        vx, vy = f.bx - prev.bx, f.by - prev.by
        for p in f.players:
            kind = ("catch" if p.catch else "kick" if p.kick else "tackle" if p.tackle
                    else "collide" if p.collide else None)
            if kind:
                out.append(Touch(i, f.t, p.side, p.unum, kind, prev.bx, prev.by, vx, vy, f.mode))
    return out


class Restart:
    """A stoppage: the frame index where its mode began, the mode, the side it is for, and what
    led to it (the fault or the goalie's catch before a free kick)."""
    __slots__ = ("i", "t", "mode", "side", "kind", "cause")

    def __init__(self, i, t, mode, cause):
        self.i, self.t, self.mode, self.cause = i, t, mode, cause
        self.side = mode_side(mode)
        self.kind = mode_kind(mode)

    def __repr__(self):
        return f"Restart({self.t}, {self.mode}, after {self.cause})"


def restarts(match, touch_list):
    """Every restart mode the referee gave (kick-offs, kick-ins, free kicks, corners, goal kicks,
    drop balls), with its cause: the fault mode before it, 'catch' for a free kick after the
    goalie's catch, 'goal' for the kick-off after a goal, 'half' for the first kick-offs."""
    out = []
    prev_mode = "before_kick_off"
    catches = {t.i for t in touch_list if t.kind == "catch"}
    n = len(match.frames)
    for i, mode in match.mode_changes:
        t = match.frames[min(i, n - 1)].t
        kind = mode_kind(mode)
        if kind in RESTART_MODES or mode == "drop_ball":
            cause = mode_kind(prev_mode)
            if kind == "free_kick" and prev_mode == "play_on" and (
                    i in catches or i - 1 in catches):
                cause = "catch"
            elif kind == "kick_off":
                cause = "goal" if is_goal_mode(prev_mode) else "half"
            out.append(Restart(i, t, mode, cause))
        prev_mode = mode
    return out


def restart_before(restart_list, i):
    """The last restart that began at or before frame i, or None."""
    best = None
    for r in restart_list:
        if r.i <= i:
            best = r
        else:
            break
    return best


def is_shot(match, touch, side):
    """A kick by SIDE that would carry the ball over the opponents' goal line between the posts
    (with 2 m to spare) or end within 3 m of it there."""
    if touch.kind != "kick" or touch.side != side:
        return False
    gx = PITCH_HALF_X * forward(side)
    if abs(gx - touch.x) > 35.0:
        return False
    dx = gx - touch.x
    if touch.vx * dx <= 0 or touch.speed < 0.8:
        return False
    along = dx / touch.vx  # cycles of straight travel, at the first step's speed
    y_at = touch.y + touch.vy * along
    if abs(y_at) > match.goal_width / 2 + 2.0:
        return False
    travel = touch.speed / (1.0 - BALL_DECAY)
    return travel + 3.0 >= math.hypot(dx, touch.vy * along)


SHOT_BINS = ((12.0, "under 12 m"), (16.0, "12 to 16 m"), (20.0, "16 to 20 m"),
             (25.0, "20 to 25 m"), (float("inf"), "25 m and more"))


def shot_distance_bin(dist):
    return next(name for top, name in SHOT_BINS if dist < top)


def shot_outcomes(match, touch_list):
    """Every shot (is_shot) of either side with its distance from the ball to the centre of the
    goal it aims at and how it ended: "goal" (the referee's goal before the next touch), "caught",
    "the goalie's touch" (his kick or tackle, no catch), "hit a field player" (the next touch an
    opponent's), "ours again" (the shooting side's next touch), "out" (another stoppage first),
    or "end" (nothing follows)."""
    stops = [(i, m) for i, m in match.mode_changes if m != "play_on"]
    out = []
    touches = [t for t in touch_list if t.kind != "collide"]
    for k, t in enumerate(touches):
        if not is_shot(match, t, t.side):
            continue
        gx = PITCH_HALF_X * forward(t.side)
        dist = math.hypot(gx - t.x, t.y)
        nxt = touches[k + 1] if k + 1 < len(touches) else None
        stop = next(((i, m) for i, m in stops if i > t.i), None)
        if stop and (nxt is None or stop[0] < nxt.i):  # a touch at the change caused it
            how = "goal" if stop[1] == "goal_" + t.side else "out"
        elif nxt is None:
            how = "end"
        elif nxt.side == t.side:
            how = "ours again"
        elif nxt.kind == "catch":
            how = "caught"
        else:
            keeper = match.frames[nxt.i].player(nxt.side, nxt.unum)
            how = "the goalie's touch" if keeper is not None and keeper.goalie else "hit a field player"
        out.append((t, dist, how))
    return out


KICK_OUTCOMES = ("a teammate", "an opponent", "a stoppage for us", "a stoppage for them", "nothing")


def third_of(side, x):
    """The third of the field x lies in, seen from the side: "own", "middle" or "opponents'"."""
    x *= forward(side)
    return "own" if x < -THIRD_X else "opponents'" if x > THIRD_X else "middle"


def kick_outcomes(match, touch_list):
    """Every player's last kick in play before another player's touch or a stoppage, with who had
    the ball next: "a teammate", "an opponent" (also a touch of theirs in the same step), "a
    stoppage for us" / "for them" (the side the referee's next mode names: a goal, a kick-in, a
    free kick...), or "nothing" (the log ends)."""
    stops = [(i, m) for i, m in match.mode_changes if m != "play_on"]
    touches = [t for t in touch_list if t.kind != "collide"]
    out = []
    for k, t in enumerate(touches):
        if t.kind != "kick" or t.mode != "play_on":
            continue
        nxt = touches[k + 1] if k + 1 < len(touches) else None
        stop = next(((i, m) for i, m in stops if i > t.i), None)
        stopped = stop is not None and (nxt is None or stop[0] < nxt.i)
        if not stopped and nxt is not None and (nxt.side, nxt.unum) == (t.side, t.unum):
            continue  # the same player kicks again: not the run's last kick
        if stopped:
            how = "a stoppage for us" if mode_side(stop[1]) == t.side else "a stoppage for them"
        elif nxt is None:
            how = "nothing"
        else:
            how = "a teammate" if nxt.side == t.side else "an opponent"
        out.append((t, how))
    return out


class Possession:
    """A run of touches by one side, ended by the other side's touch or a stoppage. start and
    end are frame indices; touches its touches; restart the restart it began with (or None);
    ended_by: 'touch' (the other side), 'goal', 'stoppage' (mode), 'end'."""
    __slots__ = ("side", "touches", "start", "end", "restart", "ended_by", "end_mode",
                 "shots", "max_forward")

    def __init__(self, side, first, restart):
        self.side = side
        self.touches = [first]
        self.start = first.i
        self.end = first.i
        self.restart = restart
        self.ended_by = "end"
        self.end_mode = None
        self.shots = []
        self.max_forward = -PITCH_HALF_X  # the farthest forward the ball went, in the side's x


def possessions(match, touch_list, restart_list):
    """The possessions in order. A possession ends at the other side's touch or at a stoppage
    after its last touch; collisions of the ball with a player change nothing. One that begins
    with the first touch after a restart records that restart. Each records the ball's farthest
    advance and its shots."""
    frames = match.frames
    stops = [i for i, m in match.mode_changes if m != "play_on"]
    out = []
    cur = None
    si = 0
    last_touch_i = -1

    def close(p, upto, how, mode=None):
        p.ended_by, p.end_mode = how, mode
        for j in range(p.start, min(upto, len(frames) - 1) + 1):
            p.max_forward = max(p.max_forward, frames[j].bx * forward(p.side))
        out.append(p)

    for t in touch_list:
        stop = None
        while si < len(stops) and stops[si] < t.i:  # a touch at a change caused it
            # a stop in the frame of the last touch came after it (the touch caused it)
            if stops[si] >= last_touch_i and stop is None:
                stop = stops[si]
            si += 1
        if stop is not None and cur is not None:
            mode = frames[min(stop, len(frames) - 1)].mode
            close(cur, stop, "goal" if is_goal_mode(mode) else "stoppage", mode)
            cur = None
        if t.kind == "collide":
            continue
        restart = None
        if stop is not None or last_touch_i < 0:
            restart = restart_before(restart_list, t.i)
        last_touch_i = t.i
        if cur is not None and cur.side == t.side:
            cur.touches.append(t)
            cur.end = t.i
            continue
        if cur is not None:
            close(cur, t.i, "touch")
        cur = Possession(t.side, t, restart)
    if cur is not None:
        end_stop = next((i for i in stops if i > cur.end), None)
        if end_stop is not None:
            mode = frames[min(end_stop, len(frames) - 1)].mode
            close(cur, end_stop, "goal" if is_goal_mode(mode) else "stoppage", mode)
        else:
            close(cur, len(frames) - 1, "end")
    for p in out:
        p.shots = [t for t in p.touches if is_shot(match, t, p.side)]
    return out


def territory(match):
    """Play_on frames with the ball in each third and penalty area, the share of them after
    each side's last touch (possession), and the ball's entries into each penalty area."""
    thirds = {"left third": 0, "middle third": 0, "right third": 0}
    areas = {"left penalty area": 0, "right penalty area": 0}
    entries = {"left penalty area": 0, "right penalty area": 0}
    owner = {"l": 0, "r": 0}
    last_side = None
    inside = None
    play_on = 0
    for f in match.frames:
        for p in f.players:
            if p.touched:
                last_side = p.side
        if f.mode != "play_on":
            inside = None
            continue
        play_on += 1
        if last_side:
            owner[last_side] += 1
        x, y = f.bx, f.by
        third = "left" if x < -THIRD_X else "right" if x > THIRD_X else "middle"
        thirds[third + " third"] += 1
        now = None
        if abs(y) <= PENALTY_Y and x <= -PENALTY_X:
            now = "left penalty area"
        elif abs(y) <= PENALTY_Y and x >= PENALTY_X:
            now = "right penalty area"
        if now:
            areas[now] += 1
            if inside is not None and inside != now:
                entries[now] += 1
        inside = now or ""
    return {"play_on": play_on, "thirds": thirds, "areas": areas, "entries": entries,
            "possession": owner}


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    n = dx * dx + dy * dy
    s = 0.0 if n == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / n))
    return math.hypot(px - ax - s * dx, py - ay - s * dy)


def defensive_line(frame, side):
    """x of the side's second-last player toward its own goal (the offside line it holds)."""
    xs = sorted((p.x * forward(side) for p in frame.players if p.side == side))
    if len(xs) < 2:
        return None
    return xs[1] * forward(side)
