/* The browser's folder history ("previous" and "next" folders). */
#pragma once

struct ListBase;
struct SpaceFile;

struct FolderList {
  FolderList *next, *prev;
  char *foldername; /* guarded "foldername", at most 159 characters kept */
};

ListBase *folderlist_create();
/* Appends folder unless it equals the last entry. */
void folderlist_push(ListBase *list, const char *folder);
/* Drops the last entry; when another remains its folder goes to folder (160 bytes). */
void folderlist_pop(ListBase *list, char *folder);
/* True when a "next" history exists and the last "previous" folder is not the shown one. */
bool folderlist_needs_clearing(const SpaceFile *space);
/* Frees the names and entries; the list record stays. */
void folderlist_clear(ListBase *list);
/* Clears and frees the list record. Null: nothing. */
void folderlist_free(ListBase *list);
ListBase *folderlist_duplicate(const ListBase *list);
