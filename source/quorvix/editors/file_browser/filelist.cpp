/* Reading a folder into the file list, typing, filtering and sorting it. */
#include "filelist.h"
#include "filelist_intern.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "file_browser_mem.h"
#include "QKE_global.h"
#include "QVI_dirlist.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVO_readfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Keeps the file browser's listing: it reads a folder, types entries by name, filters and sorts
// them, and looks them up. The browse mode picks a matching pair of read and accept callbacks,
// with unknown modes treated as folders. Entries live in one array, and visible holds indexes into
// it, so positions seen by the user are translated by filelist_entry_at. Whatever reorders entries
// or changes the settings must be followed by filelist_filter_apply. The list owns each entry's
// strings and picture until filelist_clear_entries.
FileList *filelist_create(int browse_mode)
{
  FileList *list = static_cast<FileList *>(MEM_alloc_block_zeroed(sizeof(FileList), "filelist"));
  list->browse_mode = browse_mode;
  switch (browse_mode) {
    case FILE_BROWSE_LIBRARY:
      list->read = filelist_read_library;
      list->accept = filelist_accept_library;
      break;
    case FILE_BROWSE_MAIN:
      list->read = filelist_read_main;
      list->accept = filelist_accept_hidden_only;
      break;
    default:
      list->read = filelist_read_folder;
      list->accept = filelist_accept_default;
      break;
  }
  return list;
}

void filelist_free(FileList *list)
{
  if (list == nullptr) {
    std::printf("Attempting to delete empty filelist.\n");
    return;
  }
  filelist_clear_entries(list);
  filelist_close_document(list);
  mem_free_optional(list);
}

// A path that does not fit is refused whole and the previous folder stays set.
bool filelist_set_dir(FileList *list, const char *dir)
{
  if (std::strlen(dir) >= sizeof(list->dir)) {
    std::fprintf(stderr, "%s: folder path too long (at most %d bytes)\n", dir,
                 int(sizeof(list->dir)) - 1);
    return false;
  }
  std::strcpy(list->dir, dir);
  return true;
}

// Only stores the setting; the visible entries change at the next filelist_filter_apply. The same
// holds for filelist_set_filter.
void filelist_set_hide_dot(FileList *list, short hide_dot)
{
  list->hide_dot = hide_dot;
}

void filelist_set_filter(FileList *list, int filter)
{
  list->filter = filter;
}

// Tells whether a listing is held, not whether it has entries: a folder read with no entries still
// has an array and gives false.
bool filelist_is_empty(const FileList *list)
{
  return list->entries == nullptr;
}

void filelist_read(FileList *list)
{
  if (!list || !list->read) {
    return;
  }
  if (list->entries) {
    /* A second read would drop the first listing's blocks: free them, keep the settings. */
    const short hide_dot = list->hide_dot;
    const int filter = list->filter;
    filelist_clear_entries(list);
    list->hide_dot = hide_dot;
    list->filter = filter;
  }
  list->read(list);
}

BrowseEntry *filelist_entries_alloc(int count)
{
  /* One spare zeroed entry so that an empty listing still has an array. */
  return static_cast<BrowseEntry *>(
      MEM_alloc_block_zeroed(sizeof(BrowseEntry) * size_t(count + 1), "filelist entries"));
}

// Returns the list to its unread state, including filter and hide_dot, which a caller must save if
// it wants to keep them. The folder, the callbacks and the document handle stay.
void filelist_clear_entries(FileList *list)
{
  if (list == nullptr) {
    std::printf("Attempting to delete empty filelist.\n");
    return;
  }
  for (int i = 0; i < list->entry_count; i++) {
    BrowseEntry &entry = list->entries[i];
    mem_free_optional(entry.name);
    mem_free_optional(entry.path);
    mem_free_optional(entry.string);
    if (entry.image) {
      IMB_imbuf_release(entry.image);
    }
  }
  mem_free_optional(list->entries);
  mem_free_optional(list->visible);
  list->entries = nullptr;
  list->visible = nullptr;
  list->entry_count = 0;
  list->visible_count = 0;
  list->filter = 0;
  list->hide_dot = 0;
}

void filelist_close_document(FileList *list)
{
  if (list && list->document_handle) {
    QVO_close_document_handle(static_cast<QVO_DocumentHandle *>(list->document_handle));
    list->document_handle = nullptr;
  }
}

// Rewrites dir in place, or leaves it untouched when the result is too long. The final copy is
// unbounded, so the buffer must have room for a result of up to QVI_PATH_MAX bytes.
bool filelist_dir_make_absolute(char *dir)
{
  char path[QVI_PATH_MAX];
  QVI_str_copy_bounded(path, dir, sizeof(path));
  if (QVI_path_make_absolute(path, QKE_globals.document_path) < 0 ||
      QVI_path_add_separator(path) < 0) {
    std::fprintf(stderr, "%s: folder path too long (at most %d bytes)\n", dir, QVI_PATH_MAX - 1);
    return false;
  }
  std::strcpy(dir, path);
  return true;
}

void filelist_read_folder(FileList *list)
{
  if (list == nullptr) {
    return;
  }
  // These pointers are dropped, not freed, so the list must have been cleared before;
  // filelist_read does that.
  list->entries = nullptr;
  list->visible = nullptr;
  list->entry_count = 0;
  list->visible_count = 0;
  if (!filelist_dir_make_absolute(list->dir)) {
    return;
  }
  QVIDirEntry *read = nullptr;
  const int count = QVI_dir_list(list->dir, &read);
  if (read == nullptr) {
    /* The reader has printed why; the browser shows an empty folder. */
    return;
  }
  BrowseEntry *entries = filelist_entries_alloc(count);
  for (int i = 0; i < count; i++) {
    QVIDirEntry &from = read[i];
    BrowseEntry &to = entries[i];
    to.string = from.line;
    to.name = from.name;
    to.path = from.path;
    // The strings now belong to the entry. Clearing them here keeps QVI_dir_list_free from freeing
    // what the list still uses.
    from.line = from.name = from.path = nullptr;
    to.type = from.type;
    to.status = from.status;
    std::memcpy(to.size_text, from.size_text, sizeof(to.size_text));
    std::memcpy(to.mode1, from.mode1, sizeof(to.mode1));
    std::memcpy(to.mode2, from.mode2, sizeof(to.mode2));
    std::memcpy(to.mode3, from.mode3, sizeof(to.mode3));
    std::memcpy(to.owner, from.owner, sizeof(to.owner));
    std::memcpy(to.time_text, from.time, sizeof(to.time_text));
    std::memcpy(to.date_text, from.date, sizeof(to.date_text));
  }
  QVI_dir_list_free(read, count);
  list->entries = entries;
  list->entry_count = count;
  // Types come before filtering, because the default accept callback tests the flags set here.
  filelist_set_types(list);
  filelist_filter_apply(list);
}

namespace {

const char *const document_exts[] = {".quo", ".quorv", ".quorv.gz"};
const char *const script_exts[] = {".py"};
const char *const text_exts[] = {".txt", ".glsl", ".data"};
const char *const font_exts[] = {".ttf", ".ttc", ".pfb", ".otf", ".otc"};
const char *const btx_exts[] = {".btx"};
const char *const collada_exts[] = {".dae"};
const char *const image_exts[] = {".int", ".inta", ".jpg", ".jpeg", ".tga", ".rgb",
                                  ".rgba", ".bmp", ".png", ".iff", ".tif", ".tiff",
                                  ".tx", ".hdr", ".exr", ".lbm", ".sgi"};
const char *const movie_exts[] = {".avi", ".flc", ".mov", ".movie", ".mp4", ".m4v",
                                  ".mv", ".wmv", ".ogv", ".mpeg", ".dv", ".mpg",
                                  ".mpg2", ".vob", ".mkv", ".flv", ".divx", ".xvid"};
const char *const sound_exts[] = {".wav", ".ogg", ".oga", ".mp3", ".mp2",
                                  ".ac3", ".aac", ".flac", ".wma", ".eac3"};

struct TypeRow {
  const char *const *exts;
  size_t count;
  int flag;
};

// The array length is deduced from the argument, so an extension added to a table is counted
// without further change.
template<size_t N> constexpr TypeRow row(const char *const (&exts)[N], int flag)
{
  return {exts, N, flag};
}

// The document row must stay first, since filelist_type_of_name uses row 0 for folders. For files
// the first matching row wins.
const TypeRow type_rows[] = {
    row(document_exts, FILE_TYPE_DOCUMENT), row(script_exts, FILE_TYPE_SCRIPT),
    row(text_exts, FILE_TYPE_TEXT),         row(font_exts, FILE_TYPE_FONT),
    row(btx_exts, FILE_TYPE_BTX),           row(collada_exts, FILE_TYPE_COLLADA),
    row(image_exts, FILE_TYPE_IMAGE),       row(movie_exts, FILE_TYPE_MOVIE),
    row(sound_exts, FILE_TYPE_SOUND),
};

bool has_any_suffix(const char *name, const TypeRow &row)
{
  for (size_t i = 0; i < row.count; i++) {
    if (QVI_str_has_suffix_nocase(name, row.exts[i])) {
      return true;
    }
  }
  return false;
}

bool is_folder(const BrowseEntry &entry)
{
  return S_ISDIR(entry.type);
}

}  // namespace

// A folder can only be typed as a document, by its name: a folder "a.png" gets 0, while "a.quo"
// gets FILE_TYPE_DOCUMENT.
int filelist_type_of_name(const char *name, bool folder)
{
  if (folder) {
    return has_any_suffix(name, type_rows[0]) ? FILE_TYPE_DOCUMENT : 0;
  }
  for (const TypeRow &row : type_rows) {
    if (has_any_suffix(name, row)) {
      return row.flag;
    }
  }
  return 0;
}

void filelist_set_types(FileList *list)
{
  for (int i = 0; i < list->entry_count; i++) {
    BrowseEntry &entry = list->entries[i];
    entry.type = entry.status.st_mode;
    // A plain assignment, so selection and editing bits kept in the same field are cleared too.
    entry.flags = filelist_type_of_name(entry.name, is_folder(entry));
  }
}

// With hide_dot off only "." is dropped. With it on, ".git" and "notes~" are hidden as well, while
// ".." stays because its second character is a dot too.
static bool accept_hidden_rules(const char *name, short hide_dot)
{
  if (!hide_dot) {
    return std::strcmp(name, ".") != 0;
  }
  if (name[0] == '.' && name[1] != '.') {
    return false;
  }
  const size_t len = std::strlen(name);
  return !(len > 0 && name[len - 1] == '~');
}

bool filelist_accept_default(const BrowseEntry *entry, const char * /*dir*/, int filter,
                             short hide_dot)
{
  // A filter of 0 accepts every type. Folders need the separate test because typing never sets
  // FILE_TYPE_FOLDER in their flags.
  if (filter != 0 && (entry->flags & filter) == 0 &&
      !(S_ISDIR(entry->type) && (filter & FILE_TYPE_FOLDER))) {
    return false;
  }
  return accept_hidden_rules(entry->name, hide_dot);
}

bool filelist_accept_hidden_only(const BrowseEntry *entry, const char * /*dir*/, int /*filter*/,
                                 short hide_dot)
{
  return accept_hidden_rules(entry->name, hide_dot);
}

void filelist_filter_apply(FileList *list)
{
  if (list->entries == nullptr) {
    return;
  }
  mem_free_optional(list->visible);
  // One element more than needed avoids a request for zero bytes. Only the first visible_count
  // values are set.
  list->visible = static_cast<int *>(
      MEM_alloc_block(sizeof(int) * size_t(list->entry_count + 1), "filteridx"));
  int n = 0;
  for (int i = 0; i < list->entry_count; i++) {
    if (list->accept(&list->entries[i], list->dir, list->filter, list->hide_dot)) {
      list->visible[n++] = i;
    }
  }
  list->visible_count = n;
}

static const char *extension_of(const char *name)
{
  // The double extension is looked for first; the last dot alone would reduce "a.quorv.gz" to
  // ".gz".
  if (const char *gz = QVI_str_find_nocase(name, ".quorv.gz")) {
    return gz;
  }
  const char *dot = std::strrchr(name, '.');
  return dot ? dot : "";
}

// Orders folders before regular files and those before other kinds, then "." and "..", and only
// then by key. Each step returns only on a difference, which gives std::sort the consistent
// ordering it requires.
int filelist_compare(const BrowseEntry *a, const BrowseEntry *b, int key)
{
  const bool a_dir = S_ISDIR(a->type), b_dir = S_ISDIR(b->type);
  if (a_dir != b_dir) {
    return a_dir ? -1 : 1;
  }
  const bool a_reg = S_ISREG(a->type), b_reg = S_ISREG(b->type);
  if (a_reg != b_reg) {
    return a_reg ? -1 : 1;
  }
  const unsigned int a_kind = a->type & S_IFMT, b_kind = b->type & S_IFMT;
  if (a_kind != b_kind) {
    return a_kind < b_kind ? -1 : 1;
  }
  for (const char *special : {".", ".."}) {
    const bool a_is = std::strcmp(a->name, special) == 0;
    const bool b_is = std::strcmp(b->name, special) == 0;
    if (a_is != b_is) {
      return a_is ? -1 : 1;
    }
    if (a_is) {
      return 0;
    }
  }
  switch (key) {
    case FILE_SORT_EXTENSION:
      return QVI_str_compare_nocase(extension_of(a->name), extension_of(b->name));
    case FILE_SORT_TIME:
      // Newest first. The values are compared, not subtracted, as a difference might not fit an
      // int. Equal times fall through to the name.
      if (a->status.st_mtime != b->status.st_mtime) {
        return a->status.st_mtime > b->status.st_mtime ? -1 : 1;
      }
      break;
    case FILE_SORT_SIZE:
      if (a->status.st_size != b->status.st_size) {
        return a->status.st_size > b->status.st_size ? -1 : 1;
      }
      break;
    default:
      break;
  }
  return QVI_str_compare_natural(a->name, b->name);
}

// An unknown key keeps the order and only filters again. Sorting moves whole entries, so the old
// visible indexes and any entry pointers held by callers no longer match.
void filelist_order_by(FileList *list, int key)
{
  if (key >= FILE_SORT_ALPHA && key <= FILE_SORT_SIZE && list->entries) {
    std::sort(list->entries, list->entries + list->entry_count,
              [key](const BrowseEntry &a, const BrowseEntry &b) {
                return filelist_compare(&a, &b, key) < 0;
              });
  }
  filelist_filter_apply(list);
}

BrowseEntry *filelist_entry_at(const FileList *list, int position)
{
  if (list == nullptr || list->visible == nullptr || position < 0 ||
      position >= list->visible_count) {
    return nullptr;
  }
  return &list->entries[list->visible[position]];
}

// Gives a visible position, not an entry index. A name that is listed but filtered out gives -1,
// like one that is missing.
int filelist_find_visible(const FileList *list, const char *name)
{
  if (list->entries == nullptr || list->visible == nullptr) {
    return -1;
  }
  int index = -1;
  for (int i = 0; i < list->entry_count; i++) {
    if (std::strcmp(list->entries[i].name, name) == 0) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    return -1;
  }
  for (int p = 0; p < list->visible_count; p++) {
    if (list->visible[p] == index) {
      return p;
    }
  }
  return -1;
}
