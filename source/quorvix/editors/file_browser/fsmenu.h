/* The folder menu of the file browser's side region: system folders, bookmarks and recent
 * folders. Bookmarks and recent folders persist in ".Qfs" in the user folder. One per process,
 * main thread only. */
#pragma once

enum FolderMenuCategory {
  FS_CATEGORY_SYSTEM = 0,
  FS_CATEGORY_BOOKMARKS = 1,
  FS_CATEGORY_RECENT = 2,
};

/* Recent folders written to ".Qfs". */
#define FS_RECENT_SAVED_MAX 10

struct FolderMenuEntry {
  FolderMenuEntry *next;
  char *path; /* null for a separator */
  short save; /* 1: written to the file and deletable; 0: a built-in default */
};

struct FolderMenu {
  FolderMenuEntry *categories[3];
};

FolderMenu *folder_menu_get();
int folder_menu_count(FolderMenu *menu, FolderMenuCategory category);
/* The path of the index-th entry; null out of range or for a separator. */
const char *folder_menu_path(FolderMenu *menu, FolderMenuCategory category, int index);
bool folder_menu_is_saved(FolderMenu *menu, FolderMenuCategory category, int index);
/* Adds path unless the category holds it already; sorted inserts before the first path sorting
 * after it. */
void folder_menu_insert(FolderMenu *menu, FolderMenuCategory category, const char *path,
                        bool sorted, bool save);
/* Removes a saved entry; built-in ones stay. */
void folder_menu_remove(FolderMenu *menu, FolderMenuCategory category, int index);
/* Adds the system folders and the user's documents and desktop folders, then the bookmarks and
 * recent folders of file (paths that no longer exist are dropped). */
void folder_menu_read(FolderMenu *menu, const char *file);
/* Writes the saved bookmarks and the newest saved recent folders through a temporary file
 * renamed over file, so a failed write never leaves a cut file. False (one line on stderr) on
 * failure. */
bool folder_menu_write(FolderMenu *menu, const char *file);
/* Frees the lists and the menu (the process menu too when it is that one). */
void folder_menu_free(FolderMenu *menu);

/* The path of ".Qfs" in the user folder; false when it does not fit. */
bool folder_menu_file_path(char *out, int size);
/* Reads the user's ".Qfs" into the process menu, loads the built-in file icons and makes the
 * thumbnail folders; called once at start-up. */
void file_browser_startup();
/* Frees the process menu and the built-in icons; called at exit. */
void file_browser_shutdown();
