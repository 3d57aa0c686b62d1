/* File management inside the browsed folder: new folder names, numbered file names and the
 * save-over question. */
#pragma once

struct bContext;
struct FileList;
struct wmOperator;

#define FILE_NEW_FOLDER_NAME_MAX 80

/* The first free name of "New Folder", "New Folder(1)", ... in dir (ends with '/'), written to
 * name (80 bytes); false when none fits. */
bool file_new_folder_name(const char *dir, char *name);
/* Adds increment to the number in the file name (80 bytes), keeping its width; false when the
 * result does not fit (name unchanged). */
bool file_name_number_add(char *name, int increment);
/* Not empty, no '/', not "." or "..": a name that cannot leave the folder it is joined to. */
bool file_name_stays_in_folder(const char *name);
enum FileRenameResult {
  FILE_RENAME_UNCHANGED, /* same name */
  FILE_RENAME_DONE,
  FILE_RENAME_REFUSED, /* the name leaves the folder, the target exists, or the disk said no */
};
/* Renames old_name to new_name inside dir (ends with '/'). Names with '/' or that are "." or
 * ".." are refused, and an existing target is never replaced; a refusal prints one line with the
 * path and the reason. */
FileRenameResult file_rename_in_folder(const char *dir, const char *old_name,
                                       const char *new_name);
/* A file name holding '*', '?' or '[' is a pattern: every visible entry it matches is selected
 * and, when any matched, name is emptied. True when name was a pattern that matched. */
bool file_select_matching(FileList *list, char *name);
/* Asks "Save Over" for path before op runs; op is run or released by the popup. */
void file_overwrite_confirm(bContext *C, wmOperator *op, const char *path);
