/* Starting the game engine inside a 3D view's main region: the settings handed to the engine,
 * the context and rectangle it runs in, and the window and GL state kept aside meanwhile. */
#pragma once

struct ARegion;
struct GameData;
struct bContext;
struct rcti;
struct wmOperatorType;

/* The game engine's entry; while the slot is empty the operator reports that the engine is not
 * built. */
struct View3DGameHooks {
  /* Runs the game in rect (window pixels) of region; returns when the game ends. */
  void (*start_shell)(bContext *C, ARegion *region, const rcti *rect, int flag);
};
extern View3DGameHooks view3d_game_hooks;

/* The engine's integer system parameters from the scene's game settings and the preferences. */
void view3d_game_settings_apply(const GameData *gm);
/* Makes the first main region of the screen's first 3D view the context's when the context area
 * is no 3D view; 0 when the screen has none. */
int view3d_game_context_activate(bContext *C);
void view3d_game_state_save(bContext *C);
void view3d_game_state_restore(bContext *C);
void VIEW3D_OT_game_start(wmOperatorType *ot);
