/* The slots of lower modules that the game converter fills. */
#pragma once

/* Fills them; the program calls it once at start-up. */
void QGE_converter_hooks_install(void);
