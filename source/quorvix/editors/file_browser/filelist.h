/* The file list of the file browser: the entries of one folder, each typed by its extension,
 * filtered into an index of visible entries and sorted. Every other part of the browser
 * addresses entries through the visible index. */
#pragma once

#include <sys/stat.h>

struct ImBuf;

/* State bits of BrowseEntry.flags. */
#define FILE_ENTRY_EDITING 1
#define FILE_ENTRY_SELECTED 2
/* File-type bits: entry flags, the type filter and FileSelectParams.filter. */
#define FILE_TYPE_DOCUMENT 0x4
#define FILE_TYPE_IMAGE 0x10
#define FILE_TYPE_MOVIE 0x20
#define FILE_TYPE_SCRIPT 0x40
#define FILE_TYPE_FONT 0x80
#define FILE_TYPE_SOUND 0x100
#define FILE_TYPE_TEXT 0x200
#define FILE_TYPE_MOVIE_NO_THUMB 0x400
#define FILE_TYPE_FOLDER 0x800 /* filter only */
#define FILE_TYPE_BTX 0x1000
#define FILE_TYPE_COLLADA 0x2000

/* Browse modes (FileSelectParams.type). */
#define FILE_BROWSE_LIBRARY 1
#define FILE_BROWSE_MAIN 2
#define FILE_BROWSE_FOLDER_DEFAULT 8
#define FILE_BROWSE_FOLDER_OPERATOR 9

/* Sort keys of filelist_order_by. */
#define FILE_SORT_ALPHA 1
#define FILE_SORT_EXTENSION 2
#define FILE_SORT_TIME 3
#define FILE_SORT_SIZE 4

#define FILE_LIST_DIR_MAX 240

struct BrowseEntry {
  char *string;      /* spare text, guarded */
  unsigned int type; /* file-system mode bits */
  char *name;        /* relative to the list's folder, guarded */
  char *path;        /* full path, guarded */
  struct stat status;
  int flags; /* file-type and state bits */
  char size_text[16];
  char mode1[4], mode2[4], mode3[4];
  char owner[16];
  char time_text[8];
  char date_text[16];
  char extra[16];
  void *data;
  int number;
  ImBuf *image; /* owned */
};

struct FileList;
using FileListReadFn = void (*)(FileList *list);
using FileListAcceptFn = bool (*)(const BrowseEntry *entry, const char *dir, int filter,
                                  short hide_dot);

struct FileList {
  BrowseEntry *entries; /* guarded "filelist entries" */
  int *visible;         /* guarded "filteridx" */
  int entry_count;
  int visible_count;
  char dir[FILE_LIST_DIR_MAX];
  short hide_dot;
  short hide_parent;
  int filter;
  void *document_handle;
  int browse_mode;
  FileListReadFn read;
  FileListAcceptFn accept;
};

/* A new empty list reading in the given browse mode. */
FileList *filelist_create(int browse_mode);
/* Frees the entries and the list itself. Null: prints "Attempting to delete empty filelist.". */
void filelist_free(FileList *list);
/* False (dir unchanged, one line on stderr) when dir does not fit in 240 bytes. */
bool filelist_set_dir(FileList *list, const char *dir);
void filelist_set_hide_dot(FileList *list, short hide_dot);
void filelist_set_filter(FileList *list, int filter);
bool filelist_is_empty(const FileList *list);
void filelist_read(FileList *list);
void filelist_filter_apply(FileList *list);
void filelist_order_by(FileList *list, int key);
/* The entry at a visible position; null out of range. */
BrowseEntry *filelist_entry_at(const FileList *list, int position);
/* The visible position of the first entry named name, -1 when none or hidden. */
int filelist_find_visible(const FileList *list, const char *name);
/* Frees entries, their strings and pictures, and the index; counts, filter and hide_dot
 * become 0. */
void filelist_clear_entries(FileList *list);
void filelist_close_document(FileList *list);
/* Types every entry by its mode and extension. */
void filelist_set_types(FileList *list);

/* Plain folders: reads dir by path (the working folder is never changed, so threads that
 * resolve relative paths are not disturbed), types and filters. */
void filelist_read_folder(FileList *list);
bool filelist_accept_default(const BrowseEntry *entry, const char *dir, int filter,
                             short hide_dot);
/* Only the hidden-file rules. */
bool filelist_accept_hidden_only(const BrowseEntry *entry, const char *dir, int filter,
                                 short hide_dot);
/* The sort comparison of key (used by the folder listing order too); <0, 0, >0. */
int filelist_compare(const BrowseEntry *a, const BrowseEntry *b, int key);
