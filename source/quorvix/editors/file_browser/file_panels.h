/* The side panels of the file browser's channels region. */
#pragma once

struct ARegionType;
struct Panel;
struct bContext;

/* Adds "FILE_PT_system", "FILE_PT_bookmarks", "FILE_PT_recent" and "FILE_PT_operator". */
void file_panel_types_register(ARegionType *art);
/* One row per folder of the category (newest first with reverse); a row enters its folder, the
 * row of the shown folder is marked in *nr (-1 for none). Saved bookmarks get a delete button
 * with allow_delete. */
void file_panel_category(const bContext *C, Panel *panel, int category, short *nr, int icon,
                         bool allow_delete, bool reverse);
/* The last folder name of path, or the whole path when it has none ("/"). */
void file_panel_row_label(const char *path, char *label, int size);
