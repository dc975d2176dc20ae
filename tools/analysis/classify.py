"""Classifying a match's goals, its attacks that ended without a shot, its set plays and its
kicks at a ball out of reach, for the side that defends (goals) or attacks (attacks).

A goal gets two categories, each decided by the first rule that fits.

Origin, how the scorers got the ball (their possession that ended in the shot, "we" the
defenders):
  - own goal: our touch was the last and no shot of theirs came in the 20 cycles before it;
  - their possession began with the first touch after a restart: theirs gives "their kick-in",
    "their corner kick", ..., a free kick after our fault "free-kick fault", "back pass",
    "catch fault", "their free kick after our offside" or "... after our foul", after their
    goalie's catch "counter from their goalie's catch"; a drop ball "drop ball";
  - our possession before began at our restart and they won the ball within 150 cycles of it:
    "lost at own kick-off" (kick-in, free kick, goalie's free kick, goal kick, corner kick);
  - they shot, we touched it at most twice, they had it back within 30 cycles: "rebound";
  - how our possession ended: their first touch a tackle, or within 3 cycles and 3 m of our
    slow last touch, "dispossessed"; our last touch a tackle, "loose ball after our tackle";
    else by what our last player on the ball was running ("clear ball", "shoot out":
    "clearance to opponent"; "pass"...: "pass intercepted"; "dribble": "lost in a dribble";
    "shoot": "our shot turned into a counter"; a goalie's behaviour: "goalie's kick to
    opponent"); without a label by the ball's speed (2 a cycle or more: a clearance from our
    half or a long ball; under 1: a dribble; else a pass).

Manner, how the finish came about (at the shot, the positions before the kick):
  "deflected shot" (our touch after their shot), "no goalie", "goalie missed the catch" (a
  catch of his failed between the shot and the goal), "goalie out of goal" (more than 8 m from
  the goal's centre), "straight from the set play" (the shooter's ball came from the restart's
  kick and he shot within 6 m of where he got it), "through ball behind the line" / "won the
  ball behind the line" (no field player of ours nearer our goal line than the shooter when he
  got the ball, with / without a teammate's pass; not after a rebound), "beaten on the wing"
  (that pass from more than 20 m out to the side, within 30 m of our goal line), "dribbled in
  unchallenged" (the shooter carried the ball 6 m or more from where he got it), "long shot"
  (more than 25 m), "unmarked shooter" (none of ours within 4 m), else "finished under
  pressure".

A shot is a kick that would carry the ball over the goal line between the posts (2 m to
spare), or to within 3 m of it, from at most 35 m. An attack is a possession that took the ball
past 17.5 m into the opponents' half.
"""

import math

import events as ev

RESTART_NAMES = {"kick_off": "kick-off", "kick_in": "kick-in", "free_kick": "free kick",
                 "corner_kick": "corner kick", "goal_kick": "goal kick",
                 "indirect_free_kick": "indirect free kick", "drop_ball": "drop ball"}
FAULT_ORIGINS = {"free_kick_fault": "free-kick fault", "back_pass": "back pass",
                 "catch_fault": "catch fault", "offside": "their free kick after our offside",
                 "foul_charge": "their free kick after our foul",
                 "foul_push": "their free kick after our foul"}
CLEARING = ("clear ball", "shoot out")
PASSING = ("pass", "pass to std center", "pass to std wing")
LOST_AT_OWN_RESTART_WINDOW = 150  # cycles from our restart to their winning touch
REBOUND_WINDOW = 30
GOALIE_OUT = 8.0      # m from the goal's centre
UNMARKED = 4.0        # m from the shooter to the nearest defender
LONG_SHOT = 25.0
CARRIED = 6.0         # m the shooter dribbled the ball before his shot


def _dist(ax, ay, bx, by):
    return math.hypot(ax - bx, ay - by)


def ball_bearing(frame, player):
    """The ball's direction from the player relative to its body, degrees in (-180, 180]."""
    a = (math.degrees(math.atan2(frame.by - player.y, frame.bx - player.x)) - player.body
         + 180.0) % 360.0 - 180.0
    return 180.0 if a == -180.0 else a


class MatchFacts:
    """The match with its touches, restarts, possessions and labels, computed once."""

    def __init__(self, match, labels):
        self.match = match
        self.labels = labels
        self.touches = ev.touches(match)
        self.restarts = ev.restarts(match, self.touches)
        self.possessions = ev.possessions(match, self.touches, self.restarts)

    def label(self, side, unum, i):
        if not self.labels:
            return None
        return self.labels.behaviour(side, unum, i)

    def touch_label(self, t):
        """What the toucher was running when it sent the command: the decision of the cycle
        before the step that shows the touch."""
        return self.label(t.side, t.unum, t.i - 1)

    def possession_of(self, touch):
        for p in self.possessions:
            if touch in p.touches:
                return p
        return None

    def before(self, poss):
        k = self.possessions.index(poss)
        return self.possessions[k - 1] if k > 0 else None


def restart_origin(r, scorers):
    """The origin of a possession that began with restart R."""
    if r.kind == "drop_ball":
        return "drop ball"
    if r.side == scorers:
        if r.kind == "free_kick" and r.cause in FAULT_ORIGINS:
            return FAULT_ORIGINS[r.cause]
        if r.kind == "indirect_free_kick" and r.cause == "back_pass":
            return "back pass"
        if r.kind == "free_kick" and r.cause == "catch":
            return "counter from their goalie's catch"
        return "their " + RESTART_NAMES.get(r.kind, r.kind)
    return "lost at own " + _own_restart_name(r)


def _own_restart_name(r):
    if r.kind == "free_kick" and r.cause == "catch":
        return "goalie's free kick"
    return RESTART_NAMES.get(r.kind, r.kind)


def how_lost(facts, lost, won):
    """How the defenders' possession LOST ended in the scorers' possession WON (open play)."""
    last = lost.touches[-1]
    first = won.touches[0]
    if first.kind == "tackle" or (first.i - last.i <= 3 and last.speed < 1.2
                                  and _dist(first.x, first.y, last.x, last.y) < 3.0):
        return "dispossessed"
    if last.kind == "tackle":
        return "loose ball after our tackle"
    behaviour = facts.touch_label(last)
    if behaviour in CLEARING:
        return "clearance to opponent"
    if behaviour in PASSING:
        return "pass intercepted"
    if behaviour == "dribble":
        return "lost in a dribble"
    if behaviour == "shoot":
        return "our shot turned into a counter"
    if behaviour and behaviour.startswith("goalie"):
        return "goalie's kick to opponent"
    own_half = last.x * ev.forward(last.side) < 0
    if last.speed >= 2.0:
        return "clearance to opponent" if own_half else "long ball intercepted"
    if last.speed < 1.0:
        return "lost in a dribble"
    return "pass intercepted"


class Goal:
    """One goal, with everything the report says of it."""

    def __init__(self, facts, g, scorers):
        self.facts = facts
        m = facts.match
        self.g = g
        self.t = m.frames[min(g, len(m.frames) - 1)].t
        self.scorers = scorers
        self.defenders = ev.other(scorers)
        self.names = (m.names["lr".index(scorers)], m.names["lr".index(self.defenders)])
        self.path = m.path
        self.poss = self.lost = self.goalie = self.assist = self.line = None
        self.goalie_distance = self.shot_distance = self.carried = self.missed_catch = None
        before = [t for t in facts.touches if t.i <= g]
        self.chain = before[-8:]
        self.last = before[-1] if before else None
        shots = [t for t in before if t.side == scorers and t.kind in ("kick", "tackle")]
        self.shooter = shots[-1] if shots else None
        self.restart = ev.restart_before(facts.restarts, self.shooter.i if self.shooter else g)
        self.since_restart = (self.t - self.restart.t) if self.restart else None
        self.origin, self.manner = self._classify()

    def _classify(self):
        facts, m = self.facts, self.facts.match
        last, shooter = self.last, self.shooter
        deflected = None
        if shooter is None and last is not None and last.side == self.defenders:
            return "own goal", "own goal"
        if last is not None and last.side == self.defenders and last.kind != "catch":
            recent = [t for t in facts.touches if shooter.i <= t.i < last.i]
            if ev.is_shot(m, shooter, self.scorers) and last.i - shooter.i <= 20 and recent:
                deflected = "deflected shot"
            elif last.i - shooter.i > 20 or not ev.is_shot(m, shooter, self.scorers):
                return "own goal", "own goal"
        if shooter is None:
            return "unknown", "unknown"
        poss = facts.possession_of(shooter)
        self.poss = poss
        if poss is None:
            return "unknown", "unknown"
        # origin
        if poss.restart is not None:
            origin = restart_origin(poss.restart, self.scorers)
        else:
            lost = facts.before(poss)
            self.lost = lost
            if lost is None:
                origin = "unknown"
            elif (lost.restart is not None and lost.restart.side == self.defenders
                  and m.frames[poss.start].t - lost.restart.t <= LOST_AT_OWN_RESTART_WINDOW):
                origin = "lost at own " + _own_restart_name(lost.restart)
            elif self._rebound(lost, poss):
                origin = "rebound"
            else:
                origin = how_lost(facts, lost, poss)
        manner = self._manner(poss, origin)
        return origin, deflected or manner

    def _rebound(self, lost, poss):
        """The scorers shot, the defenders only touched it (at most twice), they got it back."""
        if len(lost.touches) > 2:
            return False
        prior = self.facts.before(lost)
        if prior is None or prior.side != self.scorers or not prior.shots:
            return False
        return poss.start - prior.shots[-1].i <= REBOUND_WINDOW

    def _manner(self, poss, origin):
        m = self.facts.match
        shooter = self.shooter
        f = m.frames[max(0, shooter.i - 1)]
        gx, gy = ev.goal_of(self.defenders)
        self.shot_distance = _dist(shooter.x, shooter.y, gx, gy)
        keeper = next((p for p in f.players if p.side == self.defenders and p.goalie), None)
        self.goalie = keeper
        self.goalie_distance = _dist(keeper.x, keeper.y, gx, gy) if keeper else None
        self.line = ev.defensive_line(f, self.defenders)
        field = [p for p in f.players if p.side == self.defenders and not p.goalie]
        self.nearest_to_shooter = min((_dist(p.x, p.y, shooter.x, shooter.y) for p in field),
                                      default=99.0)
        # the shooter's reception: his first touch after a teammate's
        mine = [t for t in poss.touches if t.i <= shooter.i]
        k = len(mine) - 1
        while k > 0 and mine[k - 1].unum == shooter.unum:
            k -= 1
        reception = mine[k]
        self.assist = mine[k - 1] if k > 0 else None
        rf = m.frames[max(0, reception.i - 1)]
        fwd = ev.forward(self.scorers)
        beyond = [p for p in rf.players if p.side == self.defenders and not p.goalie
                  and p.x * fwd > reception.x * fwd]
        behind_line = not beyond
        if keeper is None:
            return "no goalie"
        self.missed_catch = self._missed_catch()
        if self.missed_catch is not None:
            return "goalie missed the catch"
        if self.goalie_distance > GOALIE_OUT:
            return "goalie out of goal"
        self.carried = _dist(reception.x, reception.y, shooter.x, shooter.y)
        if self.assist is not None and poss.restart is not None and \
                self.assist is poss.touches[0] and self.carried < CARRIED:
            return "straight from the set play"
        if origin != "rebound":
            if behind_line and self.assist is not None:
                return "through ball behind the line"
            if behind_line:
                return "won the ball behind the line"
        if self.assist is not None and abs(self.assist.y) > 20.0 and \
                self.assist.x * fwd > ev.PITCH_HALF_X - 30.0:
            return "beaten on the wing"
        if self.carried >= CARRIED:
            return "dribbled in unchallenged"
        if self.shot_distance > LONG_SHOT:
            return "long shot"
        if self.nearest_to_shooter > UNMARKED:
            return "unmarked shooter"
        return "finished under pressure"

    def _missed_catch(self):
        """(time, distance, bearing) of our goalie's failed catch between the shot and the goal,
        the ball's place taken when the step began, or None."""
        m = self.facts.match
        for i in range(self.shooter.i, min(self.g, len(m.frames) - 1) + 1):
            for p in m.frames[i].players:
                if p.side == self.defenders and p.goalie and p.catch_fault:
                    f0 = m.frames[i - 1]
                    k = f0.player(p.side, p.unum) or p
                    return (m.frames[i].t, _dist(k.x, k.y, f0.bx, f0.by), ball_bearing(f0, k))
        return None

    def details(self):
        """Lines describing the goal: the chain of touches, who was where, what the defenders
        were doing."""
        m, facts = self.facts.match, self.facts
        out = [f"{self.path} cycle {self.t}: {self.names[0]} ({self.scorers}) score against "
               f"{self.names[1]}; origin {self.origin}; manner {self.manner}"]
        if self.restart:
            out.append(f"  last restart {self.restart.mode} at {self.restart.t} "
                       f"({self.since_restart} cycles before; after {self.restart.cause})")
        for t in self.chain:
            rx, ry = t.reach()
            lab = facts.touch_label(t)
            out.append(f"  {t.t:5d} {t.side}{t.unum:<2d} {t.kind:7s} from ({t.x:6.1f},{t.y:6.1f}) "
                       f"speed {t.speed:4.2f} toward ({rx:6.1f},{ry:6.1f})"
                       + (f"  [{lab}]" if lab else ""))
        if self.shooter is None or self.shot_distance is None:
            return out
        s = self.shooter
        f = m.frames[max(0, s.i - 1)]
        gx, _ = ev.goal_of(self.defenders)
        cross_y = s.y + (s.vy / s.vx * (gx - s.x) if s.vx else 0.0)
        if self.goalie:
            lab = facts.label(self.defenders, self.goalie.unum, s.i - 1)
            out.append(f"  shot from {self.shot_distance:4.1f} m; goalie {self.goalie.unum} at "
                       f"({self.goalie.x:.1f},{self.goalie.y:.1f}), {self.goalie_distance:.1f} m "
                       f"from goal" + (f" [{lab}]" if lab else ""))
        if self.missed_catch:
            t, d, bearing = self.missed_catch
            out.append(f"  the goalie's catch at {t} missed: the ball {d:.1f} m away at "
                       f"{bearing:.0f} degrees from his body (a catch reaches only -90..90)")
        near = sorted(((ev.distance_to_segment(p.x, p.y, s.x, s.y, gx, cross_y), p)
                       for p in f.players if p.side == self.defenders and not p.goalie),
                      key=lambda e: e[0])[:3]
        out.append("  nearest defenders to the shot's path: " + ", ".join(
            f"{p.unum} {d:.1f} m" + self._tag(p, s.i - 1) for d, p in near))
        fwd = ev.forward(self.scorers)
        attackers = [p.unum for p in f.players if p.side == self.scorers and self.line is not None
                     and p.x * fwd > self.line * fwd]
        out.append(f"  defensive line x {self.line:.1f}; attackers beyond it: {attackers}"
                   if self.line is not None else "  no defensive line")
        if self.poss is not None:
            w = self.poss.touches[0]
            wf = m.frames[w.i]
            near_w = sorted(((_dist(p.x, p.y, wf.bx, wf.by), p) for p in wf.players
                             if p.side == self.defenders), key=lambda e: e[0])[:3]
            out.append(f"  they won the ball at {w.t} ({w.side}{w.unum} {w.kind} at "
                       f"({w.x:.1f},{w.y:.1f})); the defenders' nearest: " + ", ".join(
                           f"{p.unum} {d:.1f} m" + self._tag(p, w.i - 1) for d, p in near_w))
            out += self._pressure_lines(w.i, self.shooter.i)
            chased = self.chased()
            if chased:
                out.append(f"  their possession to the shot: {chased[0]} cycles, {chased[1]} of "
                           f"them with one of ours running intercept ball")
        return out

    def chased(self):
        """(cycles of their possession up to the shot, of them with one of ours running
        "intercept ball"), or None without labels or a possession."""
        if not self.facts.labels or self.poss is None or self.shooter is None:
            return None
        if not any(side == self.defenders for side, _u in self.facts.labels.players):
            return None
        m = self.facts.match
        total = chasing = 0
        for i in range(self.poss.start, self.shooter.i):
            total += 1
            if any(self.facts.label(p.side, p.unum, i) == "intercept ball"
                   for p in m.frames[i].players if p.side == self.defenders):
                chasing += 1
        return total, chasing

    def _pressure_lines(self, i0, i1):
        """Our players that came within 10 m of the ball between frames i0 and i1: their
        distance to the ball at the start, the nearest and at the end, their mean speed and what
        they ran most of that time."""
        m = self.facts.match
        rows = {}
        for i in range(i0, i1 + 1):
            f = m.frames[i]
            for p in f.players:
                if p.side != self.defenders:
                    continue
                d = _dist(p.x, p.y, f.bx, f.by)
                r = rows.setdefault(p.unum, {"first": d, "min": d, "last": d, "speed": 0.0,
                                             "n": 0, "labels": {}})  # speed: metres moved
                r["min"] = min(r["min"], d)
                r["last"] = d
                q = m.frames[i - 1].player(p.side, p.unum) if i > i0 else None
                if q is not None:
                    r["speed"] += _dist(p.x, p.y, q.x, q.y)
                    r["n"] += 1
                lab = self.facts.label(p.side, p.unum, i)
                if lab:
                    r["labels"][lab] = r["labels"].get(lab, 0) + 1
        out = []
        for unum, r in sorted(rows.items(), key=lambda kv: kv[1]["min"]):
            if r["min"] > 10.0:
                continue
            labs = sorted(r["labels"].items(), key=lambda kv: -kv[1])[:2]
            out.append(f"    {unum}: ball {r['first']:.1f} m, nearest {r['min']:.1f}, last "
                       f"{r['last']:.1f}; speed {r['speed'] / max(1, r['n']):.2f} m/cycle"
                       + (" [" + ", ".join(f"{k} {v}" for k, v in labs) + "]" if labs else ""))
        if out:
            out.insert(0, "  ours within 10 m of the ball from their win to the shot (cycles in "
                          "each behaviour):")
        return out

    def _tag(self, player, i):
        lab = self.facts.label(player.side, player.unum, i)
        return f" [{lab}]" if lab else ""


def goals(facts):
    return [Goal(facts, g, side) for g, side in facts.match.goals]


ATTACK_THIRD = ev.PITCH_HALF_X - ev.THIRD_X * 2  # 17.5 m past the centre line


def attack_end(facts, poss):
    """How an attack (a possession that reached the final third) ended without a shot."""
    m = facts.match
    side = poss.side
    if poss.ended_by == "touch":
        nxt = facts.possessions[facts.possessions.index(poss) + 1]
        first, last = nxt.touches[0], poss.touches[-1]
        if first.kind == "catch":
            return "caught by the goalie"
        if first.kind == "tackle":
            return "tackled"
        behaviour = facts.touch_label(last)
        if behaviour in PASSING or (behaviour is None and last.speed >= 1.2):
            return "pass intercepted"
        if behaviour in CLEARING:
            return "cleared to them"
        if behaviour == "dribble" or (behaviour is None and last.speed < 1.2):
            return "lost in a dribble"
        if behaviour == "shoot":
            return "lost while shooting"
        if behaviour == "kickin":
            return "lost from our set-play kick"
        return f"lost ({behaviour})" if behaviour else "lost"
    if poss.ended_by == "stoppage":
        mode = poss.end_mode or ""
        kind, ms = ev.mode_kind(mode), ev.mode_side(mode)
        if kind == "goal_kick":
            return "out over the goal line"
        if kind == "corner_kick":
            return "won a corner"
        if kind == "kick_in":
            return "won a kick-in" if ms == side else "out over the touch line"
        if kind in ev.FAULT_MODES:
            return ev.mode_kind(mode).replace("_", " ") + (" (ours)" if ms == side else " (theirs)")
        if mode == "drop_ball":
            return "drop ball"
        if kind in ("kick_off", "time_over"):
            return "end of the half"
        return mode
    return "end of the match"


def attacks(facts):
    """[(side, end, possession)] for every possession that reached the final third and ended
    without a shot or a goal."""
    out = []
    for p in facts.possessions:
        if p.max_forward < ATTACK_THIRD or p.shots or p.ended_by == "goal":
            continue
        out.append((p.side, attack_end(facts, p), p))
    return out


class SetPlay:
    """A restart given to a side: wait is the frames until play_on; taker the first touch after
    it and second the next touch by another player (None when play stopped first); result
    'drop ball', 'fault', 'lost' (the other side had the ball within 50 cycles of the taker's
    first touch) or 'kept'."""
    __slots__ = ("side", "kind", "cause", "wait", "result", "restart", "taker", "second")

    def __init__(self, r, wait, result, taker, second):
        self.side, self.kind, self.cause, self.restart = r.side, r.kind, r.cause, r
        self.wait, self.result, self.taker, self.second = wait, result, taker, second


def set_plays(facts):
    m = facts.match
    out = []
    changes = m.mode_changes
    for r in facts.restarts:
        if r.side is None:
            continue
        nxt = next(((i, mode) for i, mode in changes if i > r.i), None)
        wait = (nxt[0] - r.i) if nxt else len(m.frames) - r.i
        stop_at, stop = next(((i, mode) for i, mode in changes if i > r.i and mode != "play_on"),
                             (len(m.frames), None))
        # a touch in the frame the restart began caused it
        after = [t for t in facts.touches if r.i < t.i < stop_at and t.kind != "collide"]
        taker = after[0] if after else None
        second = next((t for t in after[1:] if (t.side, t.unum) != (taker.side, taker.unum)),
                      None)
        result = "kept"
        if nxt and nxt[1] == "drop_ball":
            result = "drop ball"
        elif stop == "free_kick_fault_" + r.side:
            result = "fault"
        else:
            first = facts.possession_of(taker) if taker else None
            if first is None or first.side != r.side:
                result = "lost"
            else:
                k = facts.possessions.index(first)
                later = facts.possessions[k + 1] if k + 1 < len(facts.possessions) else None
                if later is not None and later.side != r.side and first.ended_by == "touch" \
                        and m.frames[later.start].t - m.frames[first.start].t <= 50:
                    result = "lost"
        out.append(SetPlay(r, wait, result, taker, second))
    return out


def kick_faults(facts):
    """[(side, unum, frame, what, label, distance, ball speed)] for every kick ('kick') and
    catch ('catch') the server found the ball out of reach for: the distance from the player to
    the ball and the ball's speed when the step began."""
    out = []
    frames = facts.match.frames
    for i, f in enumerate(frames):
        for p in f.players:
            for what, failed in (("kick", p.kick_fault), ("catch", p.catch_fault)):
                if failed:
                    f0 = frames[i - 1] if i else f
                    p0 = f0.player(p.side, p.unum) or p
                    out.append((p.side, p.unum, i, what, facts.label(p.side, p.unum, i - 1),
                                _dist(p0.x, p0.y, f0.bx, f0.by), math.hypot(f0.bvx, f0.bvy)))
    return out
