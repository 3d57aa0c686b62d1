/* The script console: an interactive prompt over the embedded interpreter and a view of the
 * window manager's reports. */
#pragma once

/* Registers space type 18 ("Console") with its main and header region types, operator types,
 * keymap and drop boxes. */
void ED_spacetype_console(void);
/* Fills the editor registry's slot for this space type. */
void ED_console_hooks_install(void);
