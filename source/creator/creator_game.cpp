/* The game converter's fill of the 3D view's game-start slot. */
#include "creator_intern.h"

#include "HOOK_registry.h"
#include "QV_GameStart.h"
#include "view3d_game_start.h"

void creator_game_install(void)
{
  HOOK_SET(view3d_game_hooks, start_shell, QV_RunGameInRegion);
}
