/* What the game object's script type shares with the set-up of the game types. */
#pragma once

/* Registers the callbacks of the vectors and matrices that stay linked to a game object with
 * the math module; once, later calls change nothing. */
void DV_GameObjectRegisterMathCallbacks();
