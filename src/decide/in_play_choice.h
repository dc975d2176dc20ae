// The behaviour choice in play_on, by ball situation and role.
#pragma once

void choose_in_play();
