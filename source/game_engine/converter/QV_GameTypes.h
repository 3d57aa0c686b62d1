/* The converter's script types, for the engine's "GameTypes" module. */
#pragma once

/* Registers them with the core (DV_RegisterGameType); the engine script set-up calls it before
 * DV_InitGameTypes. Calling it again changes nothing. */
void QV_RegisterGameTypes();
