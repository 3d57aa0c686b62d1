/* Helpers shared by the file list's readers. */
#pragma once

struct BrowseEntry;
struct FileList;

/* count zeroed entries plus one spare, guarded. */
BrowseEntry *filelist_entries_alloc(int count);
/* Makes dir absolute against the current document with a trailing separator; false (dir
 * unchanged, one line on stderr) when that would not fit. */
bool filelist_dir_make_absolute(char *dir);
/* The type bit of a name; folders only carry the document bit. */
int filelist_type_of_name(const char *name, bool folder);

void filelist_read_library(FileList *list);
void filelist_read_main(FileList *list);
bool filelist_accept_library(const BrowseEntry *entry, const char *dir, int filter,
                             short hide_dot);
/* Whether the list's folder lies inside a document; document (240) and group (32) out. */
bool filelist_in_document(const FileList *list, char *document, char *group);
