/* The user preferences editor: a space type whose panels and header come from scripts. */
#pragma once

/* Registers space type 19 ("Userpref") with its header and main region types. */
void ED_spacetype_userpref(void);
/* Fills the editor registry's slot for this space type. */
void ED_preferences_hooks_install(void);
