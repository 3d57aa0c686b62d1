/* The editor window's events while the game runs: each goes to the game's keyboard and mouse
 * and is taken from the window's queue and freed. */
#pragma once

class DV_QuorvixKeyboardDevice;
class DV_QuorvixMouseDevice;
struct ARegion;
struct wmWindow;

/* Empties the queue; returns 5 (the exit key request) when a key combination ends the game,
 * else exit_request. Mouse positions go relative to the region, y counted from its top row. */
int QV_FeedWindowEvents(wmWindow *win, const ARegion *region, DV_QuorvixKeyboardDevice *keyboard,
                        DV_QuorvixMouseDevice *mouse, int exit_request);
