/* The info editor: the strip along the top of a screen whose header shows the script-defined
 * menus, reports and scene statistics. */
#pragma once

/* Registers space type 7 ("Info") with its main and header region types. */
void ED_spacetype_info(void);
/* Fills the editor registry's slot for this space type. */
void ED_info_hooks_install(void);
