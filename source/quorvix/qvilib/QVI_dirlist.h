/* Directory listing for the file browser: one entry per name the system
 * reports, sorted folders first, then files, with display texts. The entry
 * array comes from the system heap (so listings never show in the guarded
 * block list); the strings in it are guarded. The directory reader itself is
 * the system's opendir, readdir and closedir (<dirent.h>). Thread-safe: no
 * working folder or other process state is touched. */
#pragma once

#include <sys/stat.h>

struct QVIDirEntry {
  char *line;         /* display line, guarded "filestring" */
  unsigned int type;  /* mode bits: file type and permissions */
  char *name;         /* relative to the listed folder, guarded "strdup" */
  char *path;         /* folder and name joined, guarded "strdupcat" */
  struct stat status; /* as the system reports it; links are followed where they resolve */
  unsigned int flags; /* 0 after listing; the file browser's selection and state bits */
  char size_text[16];
  char mode1[4], mode2[4], mode3[4]; /* permission texts, "---" */
  char owner[16];                    /* "user" */
  char time[8];                      /* "%H:%M" of the modification time, local */
  char date[16];                     /* "%d-%b-%y" of the modification time, local */
};

/* Lists folder into *entries (sorted: folders, files, other types; "." and ".." first, then
 * names in natural order) and returns the count. An empty listing gives an array with room for
 * one zeroed entry and 0. When the folder cannot be opened the system's error is printed, and on
 * no memory "Couldn't get memory for dir\n"; both give 0 and a null *entries. Free the array
 * with QVI_dir_list_free. */
int QVI_dir_list(const char *folder, QVIDirEntry **entries);
/* Frees an array from QVI_dir_list with the strings of its count entries. Null: nothing. */
void QVI_dir_list_free(QVIDirEntry *entries, int count);
