/*
 * Walks the external file paths of the global main database, one kind after another, and builds on
 * that walk to report missing files, switch paths between relative and absolute, and search a
 * folder for lost files. The iterator holds the current kind and item; most kinds expose a pointer
 * to the stored path, while sequence strips go through get and set callbacks because their path is
 * split over two fields. Init already stands on the first path, so loops test for done before each
 * use and step afterwards. Free must follow, since leaving early can leave a strip array
 * allocated.
 */
#include "QKE_bpath.h"
#include "HOOK_registry.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "QKE_seq_iter.h"
#include "id_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"
#include "QVI_dirlist.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "customdata_types.h"
#include "id_types.h"
#include "image_types.h"
#include "mesh_types.h"
#include "scene_types.h"
#include "sequence_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

/* The first element's file name field of an image or movie strip, null when it has none. */
static char *qke_bpath_strip_elem_name(Sequence *seq)
{
  return seq->strip->stripdata ? seq->strip->stripdata[0].name : nullptr;
}

/* Strip types the walk visits. */
constexpr int BPATH_SEQ_IMAGE = 0;
constexpr int BPATH_SEQ_MOVIE = 3;
/* Folder levels below the search folder that a missing-file search enters. */
constexpr int BPATH_SEARCH_DEPTH = 16;

// Null data means the kind has just begun, so the list's head is returned; otherwise the block
// after the current one.
static ID *qke_bpath_first_or_next(ExternalPathIterator *iter, ListBase *list)
{
  return iter->data ? static_cast<ID *>(static_cast<ID *>(iter->data)->next)
                    : static_cast<ID *>(list->first);
}

// Points the iterator at the block's own path field, so a later set writes straight into the
// block; max_len must therefore not exceed that field's size. The name skips the two-character
// prefix of the ID name. A non-null lib_path marks a linked block, which the rewriting functions
// leave alone.
static void qke_bpath_set_block(ExternalPathIterator *iter, ID *id, char *path, int max_len)
{
  iter->data = id;
  iter->path = path;
  iter->max_len = max_len;
  iter->name = id->name + 2;
  iter->lib_path = id->lib ? id->lib->filename : nullptr;
}

static bool qke_bpath_next_unpacked(ExternalPathIterator *iter, ListBase *list, int max_len,
                                    bool skip_builtin)
{
  for (ID *id = qke_bpath_first_or_next(iter, list); id; id = static_cast<ID *>(id->next)) {
    const qke_PackedFields fields = qke_packed_fields(id);
    // A block is passed over when it has no packed-file field, or when that field is filled and
    // the data therefore needs no outside file.
    if (!fields.packedfile || *fields.packedfile ||
        (skip_builtin && strcmp(fields.path, "<builtin>") == 0)) {
      continue;
    }
    qke_bpath_set_block(iter, id, fields.path, max_len);
    return true;
  }
  return false;
}

// Joins folder and element name into out, which must hold QKE_BPATH_MAX bytes. A slash is added
// only when the folder doesn't end in a separator: "//clips" and "a.png" give "//clips/a.png". The
// strnlen bounds keep a field without a terminator from being read past its end.
static void qke_bpath_strip_get(ExternalPathIterator *iter, char *out)
{
  Sequence *seq = static_cast<Sequence *>(iter->data);
  const int dir_cap = int(sizeof(seq->strip->dir));
  const int elem_cap = int(sizeof(seq->strip->stripdata[0].name));
  const char *dir = seq->strip->dir;
  const char *elem = qke_bpath_strip_elem_name(seq);
  const size_t dir_len = strnlen(dir, size_t(dir_cap));
  const bool add_sep = dir_len == 0 || (dir[dir_len - 1] != '/' && dir[dir_len - 1] != '\\');
  snprintf(out, QKE_BPATH_MAX, "%.*s%s%.*s", int(dir_len), dir, add_sep ? "/" : "",
           elem ? int(strnlen(elem, size_t(elem_cap))) : 0, elem ? elem : "");
}

// Splits at the last separator, which stays with the folder: "//clips/a.png" is stored as
// "//clips/" and "a.png". A strip without elements takes the folder part only.
static void qke_bpath_strip_set(ExternalPathIterator *iter, const char *path)
{
  Sequence *seq = static_cast<Sequence *>(iter->data);
  const int dir_cap = int(sizeof(seq->strip->dir));
  const int elem_cap = int(sizeof(seq->strip->stripdata[0].name));
  char *dir = seq->strip->dir;
  char *elem = qke_bpath_strip_elem_name(seq);
  const char *sep = QVI_path_last_separator(path);
  const size_t dir_len = sep ? size_t(sep - path + 1) : 0;
  const char *file = path + dir_len;
  /* Write nothing rather than a cut path naming another file. */
  if (dir_len >= size_t(dir_cap) || (elem && strlen(file) >= size_t(elem_cap))) {
    return;
  }
  std::memcpy(dir, path, dir_len);
  dir[dir_len] = '\0';
  if (elem) {
    std::memcpy(elem, file, strlen(file) + 1);
  }
}

// Resumes inside the current scene's strip array, which is built once on entering a scene and
// freed before moving to the next. Null data means the kind has just begun; otherwise the index
// still stands on the strip returned last and must move on first.
static bool qke_bpath_next_strip(ExternalPathIterator *iter, Main *main)
{
  if (!iter->data) {
    QKE_path_iterator_free(iter);
    iter->scene = static_cast<Scene *>(main->scenes.first);
  } else {
    iter->strip_index++;
  }
  while (iter->scene) {
    if (!iter->strips && iter->scene->ed) {
      seq_array_build(iter->scene->ed, &iter->strips, &iter->strip_count, 0);
      iter->strip_index = 0;
    }
    // A scene without sequence data falls straight through, because the free before it left index
    // and count at 0.
    for (; iter->strip_index < iter->strip_count; iter->strip_index++) {
      Sequence *seq = iter->strips[iter->strip_index];
      if (!seq->strip || (seq->type != BPATH_SEQ_IMAGE && seq->type != BPATH_SEQ_MOVIE)) {
        continue;
      }
      iter->data = seq;
      // The path pointer stays null because the strip callbacks do the reading and writing.
      // Callers still compare the joined path's length with max_len before setting it.
      iter->path = nullptr;
      iter->lib_path = nullptr;
      iter->max_len = 80;
      iter->name = seq->name[0] && seq->name[1] ? seq->name + 2 : nullptr;
      return true;
    }
    QKE_path_iterator_free(iter);
    iter->scene = static_cast<Scene *>(iter->scene->id.next);
  }
  return false;
}

/* Moves to the next path of the current kind; false when the kind has none left. */
static bool qke_bpath_next_in_kind(ExternalPathIterator *iter, Main *main)
{
  switch (iter->kind) {
  case QKE_BPATH_IMAGE:
    for (ID *id = qke_bpath_first_or_next(iter, &main->images); id;
         id = static_cast<ID *>(id->next)) {
      Image *ima = reinterpret_cast<Image *>(id);
      // Images from other sources, and packed ones, don't depend on a file and are skipped.
      if (!ima->packedfile && (ima->source == IMA_SRC_FILE || ima->source == IMA_SRC_SEQUENCE ||
                               ima->source == IMA_SRC_MOVIE)) {
        qke_bpath_set_block(iter, id, ima->name, int(sizeof(ima->name)));
        return true;
      }
    }
    return false;
  case QKE_BPATH_SOUND:
    return qke_bpath_next_unpacked(iter, &main->sounds, 240, false);
  case QKE_BPATH_FONT:
    return qke_bpath_next_unpacked(iter, &main->fonts, 256, true);
  case QKE_BPATH_LIB: {
    ID *id = qke_bpath_first_or_next(iter, &main->libraries);
    if (!id) {
      return false;
    }
    Library *lib = reinterpret_cast<Library *>(id);
    iter->data = lib;
    iter->path = lib->name;
    iter->max_len = int(sizeof(lib->name));
    // The library's own path is resolved against the base path, and with lib_path null it is
    // rewritten like that of a local block.
    iter->lib_path = nullptr;
    iter->name = nullptr;
    return true;
  }
  case QKE_BPATH_SEQ:
    return qke_bpath_next_strip(iter, main);
  case QKE_BPATH_CDATA:
    for (ID *id = qke_bpath_first_or_next(iter, &main->meshes); id;
         id = static_cast<ID *>(id->next)) {
      Mesh *me = reinterpret_cast<Mesh *>(id);
      if (me->fdata.external) {
        qke_bpath_set_block(iter, id, me->fdata.external->filename,
                            int(sizeof(me->fdata.external->filename)));
        return true;
      }
    }
    return false;
  default:
    return false;
  }
}

// Looks for another path in the current kind and, when there is none, moves to the next kind until
// one yields a path or the kinds run out. With no main database it runs straight through to done.
void QKE_path_iterator_step(ExternalPathIterator *iter)
{
  Main *main = QKE_globals.main;
  while (iter->kind < QKE_BPATH_DONE) {
    if (main && qke_bpath_next_in_kind(iter, main)) {
      return;
    }
    iter->kind++;
    // Clearing data makes the next kind start at the head of its own list; a leftover pointer
    // would continue along the previous kind's list.
    iter->data = nullptr;
    iter->path = nullptr;
    iter->name = nullptr;
    iter->lib_path = nullptr;
    if (iter->kind == QKE_BPATH_SEQ) {
      iter->get_path = qke_bpath_strip_get;
      iter->set_path = qke_bpath_strip_set;
    } else {
      iter->get_path = nullptr;
      iter->set_path = nullptr;
    }
  }
}

// Overwrites the whole iterator, so one that still owns a strip array must be freed first. The
// base path is kept as a pointer and has to outlive the walk; null selects the current document's
// path.
void QKE_path_iterator_init(ExternalPathIterator *iter, const char *base_path)
{
  std::memset(iter, 0, sizeof(*iter));
  iter->base_path = base_path ? base_path : QKE_globals.document_path;
  QKE_path_iterator_step(iter);
}

int QKE_path_iterator_is_done(const ExternalPathIterator *iter)
{
  return iter->kind == QKE_BPATH_DONE;
}

// Gives the path as stored, possibly still relative, or an empty string when the item has none.
void QKE_path_iterator_get_path(ExternalPathIterator *iter, char *out)
{
  if (iter->get_path) {
    iter->get_path(iter, out);
  } else if (iter->path) {
    QVI_str_copy_bounded(out, iter->path, size_t(iter->max_len));
  } else {
    out[0] = '\0';
  }
}

void QKE_path_iterator_get_path_expanded(ExternalPathIterator *iter, char *out)
{
  QKE_path_iterator_get_path(iter, out);
  // A linked block's relative path is resolved against the file of its library, not against the
  // document that links it.
  QVI_path_make_absolute(out, iter->lib_path ? iter->lib_path : iter->base_path);
  QVI_path_cleanup_file(nullptr, out);
}

// Releases just the strip array and resets its counters, so it can be called repeatedly; the walk
// itself calls it between scenes.
void QKE_path_iterator_free(ExternalPathIterator *iter)
{
  if (iter->strips) {
    MEM_free_block(iter->strips);
  }
  iter->strips = nullptr;
  iter->strip_count = 0;
  iter->strip_index = 0;
}

static void qke_bpath_set(ExternalPathIterator *iter, const char *path)
{
  if (iter->set_path) {
    iter->set_path(iter, path);
  } else if (iter->path) {
    QVI_str_copy_bounded(iter->path, path, size_t(iter->max_len));
  }
}

static const char *qke_bpath_kind_word(int kind)
{
  switch (kind) {
  case QKE_BPATH_IMAGE:
    return "Image";
  case QKE_BPATH_SOUND:
    return "Sound";
  case QKE_BPATH_FONT:
    return "Font";
  case QKE_BPATH_LIB:
    return "Library";
  case QKE_BPATH_SEQ:
    return "Sequence";
  case QKE_BPATH_CDATA:
    return "Mesh Data";
  default:
    return "Unknown";
  }
}

static void path_iterator_report(ReportList *reports, ExternalPathIterator *iter,
                                 const char *message)
{
  if (!reports) {
    return;
  }
  // The path is read again from the iterator, so the message shows what is stored even when the
  // caller has already altered its own copy.
  char expanded[QKE_BPATH_MAX];
  QKE_path_iterator_get_path_expanded(iter, expanded);
  if (iter->name) {
    QKE_report_list_add_formatted(reports, RPT_WARNING, "%s \"%s\", \"%s\": %s",
                                  qke_bpath_kind_word(iter->kind), iter->name, expanded, message);
  } else {
    QKE_report_list_add_formatted(reports, RPT_WARNING, "%s \"%s\": %s",
                                  qke_bpath_kind_word(iter->kind), expanded, message);
  }
}

void QKE_paths_check_missing(const char *base_path, ReportList *reports)
{
  ExternalPathIterator iter;
  char expanded[QKE_BPATH_MAX];
  for (QKE_path_iterator_init(&iter, base_path); !QKE_path_iterator_is_done(&iter);
       QKE_path_iterator_step(&iter)) {
    QKE_path_iterator_get_path_expanded(&iter, expanded);
    if (!QVI_path_exists(expanded)) {
      path_iterator_report(reports, &iter, "file not found");
    }
  }
  QKE_path_iterator_free(&iter);
}

static void qke_bpath_summary(ReportList *reports, int total, int changed, int failed, int linked)
{
  // A single failure turns the whole summary from information into an error.
  QKE_report_list_add_formatted(reports, failed ? RPT_ERROR : RPT_INFO,
                                "Total files %i|Changed %i|Failed %i|Linked %i", total, changed,
                                failed, linked);
}

// Two leading slashes mark a path relative to the base: "//tex/a.png" is relative, "/tex/a.png" is
// not. An empty path counts as not relative.
static bool qke_bpath_is_relative(const char *path)
{
  return path[0] == '/' && path[1] == '/';
}

// Rewrites local paths that aren't relative yet. Each path adds to the total, but one that is
// already relative adds to no other count, even when linked. Four paths, of which one is relative,
// one linked, one too long and one rewritten, give total 4, changed 1, failed 1, linked 1.
void QKE_paths_make_relative(const char *base_path, ReportList *reports)
{
  const char *base = base_path ? base_path : QKE_globals.document_path;
  int total = 0, changed = 0, failed = 0, linked = 0;
  ExternalPathIterator iter;
  char path[QKE_BPATH_MAX];
  for (QKE_path_iterator_init(&iter, base_path); !QKE_path_iterator_is_done(&iter);
       QKE_path_iterator_step(&iter)) {
    QKE_path_iterator_get_path(&iter, path);
    total++;
    if (qke_bpath_is_relative(path)) {
      continue;
    }
    if (iter.lib_path) {
      linked++;
      continue;
    }
    /* A path that cannot be cleaned or rebased within the buffer is too long to store. */
    const bool fits = QVI_path_cleanup_file(base, path) && QVI_path_make_relative(path, base);
    // A length equal to max_len already fails, as the terminator needs a byte: a 240-byte sound
    // field takes 239 characters.
    if (!fits || strlen(path) >= size_t(iter.max_len)) {
      path_iterator_report(reports, &iter, "couldn't make path relative (too long)");
      failed++;
    } else if (!qke_bpath_is_relative(path)) {
      path_iterator_report(reports, &iter, "couldn't make path relative");
      failed++;
    } else {
      qke_bpath_set(&iter, path);
      changed++;
    }
  }
  QKE_path_iterator_free(&iter);
  qke_bpath_summary(reports, total, changed, failed, linked);
}

void QKE_paths_make_absolute(const char *base_path, ReportList *reports)
{
  const char *base = base_path ? base_path : QKE_globals.document_path;
  int total = 0, changed = 0, failed = 0, linked = 0;
  ExternalPathIterator iter;
  char path[QKE_BPATH_MAX];
  for (QKE_path_iterator_init(&iter, base_path); !QKE_path_iterator_is_done(&iter);
       QKE_path_iterator_step(&iter)) {
    QKE_path_iterator_get_path(&iter, path);
    total++;
    if (!qke_bpath_is_relative(path)) {
      continue;
    }
    if (iter.lib_path) {
      linked++;
      continue;
    }
    // The steps run in order and stop at the first that fails, so a path that could not be
    // expanded is never cleaned up or stored.
    const bool fits = QVI_path_make_absolute(path, base) >= 0 &&
                      QVI_path_cleanup_file(nullptr, path) && QVI_path_cleanup_file(base, path);
    if (!fits || strlen(path) >= size_t(iter.max_len)) {
      path_iterator_report(reports, &iter, "couldn't make absolute (too long)");
      failed++;
    } else if (qke_bpath_is_relative(path)) {
      path_iterator_report(reports, &iter, "couldn't make absolute");
      failed++;
    } else {
      qke_bpath_set(&iter, path);
      changed++;
    }
  }
  QKE_path_iterator_free(&iter);
  qke_bpath_summary(reports, total, changed, failed, linked);
}

/* Keeps in found the largest regular file named filename below dir; 0 when dir cannot be
 * opened. The first opened folder lifts best_size from -1 to 0. */
static int path_find_file_recursive(char *found, const char *dir, const char *filename,
                                    long long *best_size, int *depth)
{
  if (!QVI_path_is_dir(dir)) {
    return 0;
  }
  QVIDirEntry *entries = nullptr;
  const int count = QVI_dir_list(dir, &entries);
  if (!entries) {
    return 0;
  }
  if (*best_size == -1) {
    *best_size = 0;
  }
  for (int i = 0; i < count; i++) {
    const QVIDirEntry &entry = entries[i];
    // Following "." or ".." would search the same folder again or climb out of the search folder.
    if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0 ||
        strlen(entry.path) >= QVI_PATH_MAX) {
      continue;
    }
    const struct stat &st = entry.status;
    if (S_ISREG(st.st_mode)) {
      // The name must match exactly and empty files never count. The comparison is strict, so the
      // first of equally large files stays: sizes 10, 40, 40 keep the second.
      if (strncmp(filename, entry.name, QVI_PATH_MAX) == 0 && st.st_size > 0 &&
          (long long)st.st_size > *best_size) {
        QVI_str_copy_bounded(found, entry.path, QVI_PATH_MAX);
        *best_size = (long long)st.st_size;
      }
    } else if (S_ISDIR(st.st_mode) && *depth <= BPATH_SEARCH_DEPTH) {
      (*depth)++;
      // The result is ignored, so a subfolder that can't be opened doesn't end the search. Best
      // size and depth are shared by all levels: a deeper file wins only if it is larger, and the
      // depth is restored afterwards for sibling folders.
      path_find_file_recursive(found, entry.path, filename, best_size, depth);
      (*depth)--;
    }
  }
  QVI_dir_list_free(entries, count);
  return 1;
}

// Searches the folder part of search_path for each missing file of a local block and stores the
// match. Linked blocks are skipped, and paths whose file exists stay as they are.
void QKE_paths_find_missing(const char *base_path, const char *search_path)
{
  const char *base = base_path ? base_path : QKE_globals.document_path;
  char search_dir[QVI_DIR_MAX];
  if (!search_path || !QVI_path_split_dir_file(search_path, search_dir, nullptr)) {
    return;
  }
  ExternalPathIterator iter;
  char expanded[QKE_BPATH_MAX];
  char stored[QKE_BPATH_MAX];
  for (QKE_path_iterator_init(&iter, base_path); !QKE_path_iterator_is_done(&iter);
       QKE_path_iterator_step(&iter)) {
    if (iter.lib_path) {
      continue;
    }
    QKE_path_iterator_get_path_expanded(&iter, expanded);
    if (QVI_path_exists(expanded)) {
      continue;
    }
    QKE_path_iterator_get_path(&iter, stored);
    const char *sep = QVI_path_last_separator(stored);
    // Just the file name is searched for. A strip without elements yields a path ending in a
    // slash, hence an empty name that matches nothing.
    const char *filename = sep ? sep + 1 : stored;
    char found[QVI_PATH_MAX] = "";
    long long best_size = -1;
    int depth = 0;
    path_find_file_recursive(found, search_dir, filename, &best_size, &depth);
    // Still -1 means the search folder itself could not be opened. The same would happen for every
    // remaining path, so the walk ends, and the free after the loop releases any strip array.
    if (best_size == -1) {
      QVI_error_print(nullptr, errno, "Could not open dir \"%s\"\n", search_dir);
      break;
    }
    // Zero means the folder was read but held no non-empty file of that name, so the stored path
    // is kept.
    if (best_size <= 0) {
      continue;
    }
    /* A path filling the whole field would lose its terminator. */
    if (strlen(found) >= size_t(iter.max_len)) {
      QVI_error_print(nullptr, ENAMETOOLONG, "cannot set path \"%s\" too long!", found);
      continue;
    }
    // Rebasing happens only while the document has a valid base. The length is tested again
    // because a relative path can be longer than the absolute one, for instance when it has to
    // climb through many parent folders.
    if (QKE_globals.relbase_valid && QVI_path_make_relative(found, base) &&
        strlen(found) >= size_t(iter.max_len)) {
      QVI_error_print(nullptr, ENAMETOOLONG, "cannot set path \"%s\" too long!", found);
      continue;
    }
    qke_bpath_set(&iter, found);
  }
  QKE_path_iterator_free(&iter);
}
