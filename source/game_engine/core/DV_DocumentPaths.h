/* The two document paths of a game: the one running now, against which scripts' "//" paths
 * resolve, and the one the game began with. Process-wide, as one game runs at a time. */
#pragma once

void DV_ClearFirstDocumentPath();
/* The first 239 characters become the current path (cleaned) and, when none is set yet, the
 * first path (as given). */
void DV_SetDocumentPath(const char *path);
const char *DV_CurrentDocumentPath();
const char *DV_FirstDocumentPath();
