/* Thumbnails in the file browser: a background job asks the image library's per-user thumbnail
 * cache for a picture of every image and movie entry, and the main thread hands each finished
 * picture to its entry. Entries without a picture show one of the built-in file icons. */
#pragma once

struct ImBuf;
struct FileList;
struct bContext;

#define FILE_ICON_COUNT 11
#define FILE_ICON_SIZE 48

/* Built-in icons, in the order of the icon sheet. */
enum FileIcon {
  FILE_BIG_ICON_FOLDER = 0,
  FILE_BIG_ICON_PARENT = 1,
  FILE_BIG_ICON_CURRENT = 2,
  FILE_BIG_ICON_DOCUMENT = 3,
  FILE_BIG_ICON_SOUND = 4,
  FILE_BIG_ICON_MOVIE = 5,
  FILE_BIG_ICON_SCRIPT = 6,
  FILE_BIG_ICON_TEXT = 7,
  FILE_BIG_ICON_FONT = 8,
  FILE_BIG_ICON_OTHER = 9,
  FILE_BIG_ICON_IMAGE = 10,
};

/* Cuts the icons from the built-in sheet; when it cannot be decoded there are none. */
void file_icons_load();
void file_icons_free();
/* The built-in icon of the entry at a visible position; null out of range or without icons. */
ImBuf *file_icon_for_entry(const FileList *list, int position);
/* Which icon an entry with these mode bits, name and flags shows. */
FileIcon file_icon_kind(unsigned int mode, const char *name, int flags);

/* The job of list in the context's window manager. Starting replaces a running job's items
 * with the entries that still lack a picture. Stopping ends the job and frees its data before
 * returning, so nothing is delivered afterwards. C may be null: every window manager of the
 * current data is searched then (a space freed without a context). */
void file_thumbnails_start(FileList *list, const bContext *C);
void file_thumbnails_stop(FileList *list, const bContext *C);
bool file_thumbnails_running(FileList *list, const bContext *C);
/* The entry's own picture at a visible position; null out of range or without one. */
ImBuf *file_entry_image(const FileList *list, int position);
