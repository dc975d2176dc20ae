"""Writing small game logs (version 6, as the simulation server writes them) of made-up scenes
for the analysis tests: players placed by hand, the ball rolling straight between touches, kicks
flagged in the players' state and counted in their command counts."""

LEFT_HOME = {1: (-50, 0), 2: (-35, -20), 3: (-36, -6), 4: (-36, 6), 5: (-35, 20),
             6: (-15, -20), 7: (-15, -6), 8: (-15, 6), 9: (-15, 20), 10: (-3, -2), 11: (-3, 8)}


class MatchBuilder:
    def __init__(self, left="Alpha", right="Beta"):
        self.names = (left, right)
        self.lines = ["ULG6", "(server_param (goal_width 14.02)(simulator_step 100))",
                      f"(team 1 {left} {right} 0 0)"]
        self.t = 1
        self.same_t = False  # a stopped clock: the next frame repeats the time
        self.score = [0, 0]
        self.ball = (0.0, 0.0)
        self.vel = (0.0, 0.0)
        self.players = {("l", u): list(p) for u, p in LEFT_HOME.items()}
        self.players.update({("r", u): [-p[0], -p[1]] for u, p in LEFT_HOME.items()})
        self.kicks = {k: 0 for k in self.players}
        self.tackles = {k: 0 for k in self.players}
        self.mode_name = "before_kick_off"

    def place(self, side, unum, x, y):
        self.players[(side, unum)] = [x, y]
        return self

    def mode(self, mode, stopped=False):
        """The referee changes the mode at the current time; STOPPED: the clock stands still."""
        if self.same_t and not stopped:
            self.t += 1  # the clock goes on with the next mode
        self.lines.append(f"(playmode {self.t} {mode})")
        self.mode_name = mode
        self.same_t = stopped
        return self

    def _show(self, flags=None):
        flags = flags or {}
        parts = [f"(show {self.t} ((b) {self.ball[0]:.4f} {self.ball[1]:.4f} "
                 f"{self.vel[0]:.4f} {self.vel[1]:.4f})"]
        for (side, unum), (x, y) in sorted(self.players.items()):
            state = 0x1 | (0x8 if unum == 1 else 0) | flags.get((side, unum), 0)
            c = [0] * 12
            c[0], c[8] = self.kicks[(side, unum)], self.tackles[(side, unum)]
            parts.append(f"(({side} {unum}) 0 {hex(state)} {x} {y} 0 0 0 0 (v h 90) (fp 0 0) "
                         f"(s 8000 1 1 130600) (c {' '.join(map(str, c))}))")
        self.lines.append(" ".join(parts) + ")")
        if not self.same_t:
            self.t += 1

    def wait(self, n):
        """N frames with the ball rolling on as it was sent (stopped when it was not)."""
        for _ in range(n):
            self.ball = (self.ball[0] + self.vel[0], self.ball[1] + self.vel[1])
            self._show()
        return self

    def kick(self, side, unum, to, cycles=5, how="kick"):
        """The player (put at the ball) kicks it so that it rolls straight to TO in CYCLES
        frames, the first of which shows the kick; it then stops there. HOW: "kick", "tackle",
        "catch" (the ball stops in the hands), "miss" or "catch_fail" (the server found the ball
        out of reach; the ball still rolls to TO, as if from someone else's kick)."""
        self.players[(side, unum)] = [self.ball[0] - 0.5 * (1 if side == "l" else -1), self.ball[1]]
        step = ((to[0] - self.ball[0]) / cycles, (to[1] - self.ball[1]) / cycles)
        self.vel = step
        self.ball = (self.ball[0] + step[0], self.ball[1] + step[1])
        if how == "tackle":
            self.tackles[(side, unum)] += 1
            self._show({(side, unum): 0x1000})
        elif how == "catch":
            self.vel = (0.0, 0.0)
            self._show({(side, unum): 0x10})
            return self
        elif how == "miss":
            self._show({(side, unum): 0x2 | 0x4})  # the kick flag with its fault flag
        elif how == "catch_fail":
            self._show({(side, unum): 0x10 | 0x20})
        else:
            self.kicks[(side, unum)] += 1
            self._show({(side, unum): 0x2})
        self.wait(cycles - 1)
        self.vel = (0.0, 0.0)
        return self

    def set_ball(self, x, y):
        self.ball, self.vel = (float(x), float(y)), (0.0, 0.0)
        return self

    def goal(self, side):
        """The ball crossed the line: the after-goal mode and the new score."""
        self.score[0 if side == "l" else 1] += 1
        self.lines.append(f"(playmode {self.t} goal_{side})")
        self.lines.append(f"(team {self.t} {self.names[0]} {self.names[1]} "
                          f"{self.score[0]} {self.score[1]})")
        self.mode_name = "goal_" + side
        self.same_t = True
        self.vel = (0.0, 0.0)
        self.wait(3)
        self.same_t = False
        self.t += 1
        return self

    def text(self):
        return "\n".join(self.lines + [f'(msg {self.t} 1 "(result x)")']) + "\n"
