/* The slots of the kernel and the document reader that wait for the game logic. */
#pragma once

/* Fills them; the program calls it once at start-up. */
void QGE_logic_hooks_install(void);
