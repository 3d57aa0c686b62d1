/* Running the game inside the region of a 3D view, from the editor's game-start command until
 * the game asks to end; a game may restart itself or start another document. */
#pragma once

struct ARegion;
struct bContext;
struct rcti;

/* frame: where the game draws, in window pixels. Everything it reports goes to the console. */
void QV_RunGameInRegion(bContext *C, ARegion *region, const rcti *frame, int expand_framing);
