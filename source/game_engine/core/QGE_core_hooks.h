/* The slots of lower modules that the game core fills. */
#pragma once

/* Fills them; the program calls it once at start-up. */
void QGE_core_hooks_install(void);
