/* File management inside the browsed folder: new folder names, numbered file names and the
 * save-over question. */
#pragma once

struct bContext;
struct wmOperator;

#define FILE_NEW_FOLDER_NAME_MAX 80

/* The first free name of "New Folder", "New Folder(1)", ... in dir (ends with '/'), written to
 * name (80 bytes); false when none fits. */
bool file_new_folder_name(const char *dir, char *name);
/* Adds increment to the number in the file name (80 bytes), keeping its width; false when the
 * result does not fit (name unchanged). */
bool file_name_number_add(char *name, int increment);
/* Asks "Save Over" for path before op runs; op is run or released by the popup. */
void file_overwrite_confirm(bContext *C, wmOperator *op, const char *path);
