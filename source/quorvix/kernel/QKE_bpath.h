/* External file paths: one walk over every outside-file path of the current main database
 * (images, sounds, fonts, libraries, sequencer strips, external mesh data), reading and writing
 * each in place, and the operations built on it: reporting missing files, making paths relative
 * or absolute, and finding missing files below a folder. Main thread only. */
#pragma once

struct ExternalPathIterator;
struct ReportList;
struct Scene;
struct Sequence;

/* Room for the longest path field walked (fonts hold 256 bytes). */
#define QKE_BPATH_MAX 256

/* ExternalPathIterator.kind */
enum {
  QKE_BPATH_IMAGE = 0,
  QKE_BPATH_SOUND = 1,
  QKE_BPATH_FONT = 2,
  QKE_BPATH_LIB = 3,
  QKE_BPATH_SEQ = 4,
  QKE_BPATH_CDATA = 5,
  QKE_BPATH_DONE = 6,
};

struct ExternalPathIterator {
  char *path;           /* the current block's path field; null for strips */
  const char *lib_path; /* file of the block's library, null for local blocks */
  const char *name;     /* block name without its code, null for libraries */
  void *data;           /* the current block or strip; null before the first of a kind */
  int max_len;          /* bytes of the path field */
  int kind;             /* QKE_BPATH_* */
  /* Used instead of path when set (strips); out holds QKE_BPATH_MAX bytes. */
  void (*get_path)(ExternalPathIterator *iter, char *out);
  void (*set_path)(ExternalPathIterator *iter, const char *path);
  const char *base_path; /* what local "//" paths resolve against */
  Sequence **strips;     /* the strips of scene (guarded), null outside a scene */
  int strip_index, strip_count;
  Scene *scene;
};

/* Starts a walk at the first path; base_path null: the document path. End with
 * QKE_path_iterator_free. */
void QKE_path_iterator_init(ExternalPathIterator *iter, const char *base_path);
void QKE_path_iterator_step(ExternalPathIterator *iter);
int QKE_path_iterator_is_done(const ExternalPathIterator *iter);
/* The path as stored into out (QKE_BPATH_MAX bytes). */
void QKE_path_iterator_get_path(ExternalPathIterator *iter, char *out);
/* The path made absolute (against the library file or base path) and cleaned, into out
 * (QKE_BPATH_MAX bytes). */
void QKE_path_iterator_get_path_expanded(ExternalPathIterator *iter, char *out);
/* Frees the strip array; safe to call twice. */
void QKE_path_iterator_free(ExternalPathIterator *iter);

/* Warns "file not found" for every path whose file does not exist. */
void QKE_paths_check_missing(const char *base_path, ReportList *reports);
/* Rewrites every local absolute path as "//"-relative; per-path warnings and one summary report
 * ("Total files %i|Changed %i|Failed %i|Linked %i", an error when anything failed). */
void QKE_paths_make_relative(const char *base_path, ReportList *reports);
/* The reverse of QKE_paths_make_relative, with the same reports. */
void QKE_paths_make_absolute(const char *base_path, ReportList *reports);
/* Points every missing local path at the largest file of the same name below the folder of
 * search_path; stops with a console line when that folder cannot be opened. */
void QKE_paths_find_missing(const char *base_path, const char *search_path);
