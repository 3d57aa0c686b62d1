/* Preferences read from an older document: zero fields get their defaults, key maps their new
 * names, the temporary folder a real path. */
#pragma once

/* Patches QKE_userdef as read from a document of file version version.subversion. */
void UI_preferences_patch_version(int version, int subversion);
/* The same for the version of the main database the preferences were read with. */
void UI_preferences_patch(void);
