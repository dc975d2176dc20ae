#include "comm/teammate_info.h"

#include <cmath>

#include "world/geometry.h"

// Hooks of the hear handler: the teammate-info readers fill these in.
int read_info(const char *, double) { return 0; }
int read_you_first(const char *, double) { return 0; }

void update_heard_player(int time, int unum, double stamina, Vector2 pos, PlayerState *rec, int goalie)
{
    if (!rec)
        return;
    int n = unum >= 1 && unum <= 11 ? unum : -1;
    bool was_empty = rec->time == TIME_EMPTY;
    if (was_empty || rec->unum == -1)
        rec->unum = n;
    if (was_empty) {
        rec->fdir = DIR_ERR;
        rec->vdir = DIR_ERR;
        rec->vx = 0.0;
        rec->vy = 0.0;
        rec->vel = 0.0;
        rec->goalie = goalie;
    } else if (rec->goalie == 0) {
        rec->goalie = goalie;
    }
    if (was_empty || std::fabs(rec->stamina + 1.0) < 0.001)
        rec->stamina = stamina;
    if (rec->time < time) {
        rec->time = time;
        rec->x = pos.x;
        rec->y = pos.y;
        PolarVector rel = abs_to_rel(pos);
        rec->dist = rel.dist;
        rec->dir = rel.dir;
    }
}
