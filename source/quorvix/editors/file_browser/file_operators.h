/* The browser's navigation, file management and bookmark operators, and the two calls that move
 * the browser to a folder or make it read its folder again. */
#pragma once

struct bContext;
struct SpaceFile;

void file_navigation_operatortypes();

/* Stops the thumbnail job, frees the list's entries and document handle so the next refresh
 * reads the folder again; active_file becomes -1. */
void ED_file_browser_clear(bContext *C, SpaceFile *space);
/* Stops the thumbnail job of the space's list (the area leaves the browser). */
void ED_file_browser_leave(bContext *C, SpaceFile *space);
/* Goes to params.dir; with check a folder that does not exist is replaced by the list's one. */
void file_browser_enter_dir(bContext *C, SpaceFile *space, bool check);
