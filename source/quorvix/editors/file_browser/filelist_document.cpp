/* Browsing documents like folders: the types and data blocks stored in a document file, and
 * the data blocks of the open document. */
#include "filelist.h"
#include "filelist_intern.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_icons.h"
#include "QKE_main.h"
#include "QVI_fileops.h"
#include "QVI_linklist.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVO_readfile.h"
#include "id_types.h"
#include "previewimage_types.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void set_name(BrowseEntry &entry, const char *name)
{
  entry.name = QVI_str_dup(name);
}

// The range is half open, so last is one past the final entry. Whole records are moved, which
// keeps a picture already attached to an entry with its name.
void sort_range_by_name(BrowseEntry *first, BrowseEntry *last)
{
  std::sort(first, last, [](const BrowseEntry &a, const BrowseEntry &b) {
    return filelist_compare(&a, &b, FILE_SORT_ALPHA) < 0;
  });
}

bool carries_previews(short code)
{
  return code == ID_MA || code == ID_TE || code == ID_LA || code == ID_WO || code == ID_IM;
}

int linknode_count(const LinkNode *node)
{
  int n = 0;
  for (; node; node = node->next) {
    n++;
  }
  return n;
}

// Copies the picture in slot 1 of the preview, at four bytes a pixel: 128 by 128 copies 65536
// bytes. The copy lets read_document_content free the previews while the entries keep their
// images. An empty slot gives null, and the entry then stays without a picture.
ImBuf *image_of_preview(const PreviewImage *preview)
{
  const int w = preview->w[1], h = preview->h[1];
  if (w <= 0 || h <= 0 || preview->rect[1] == nullptr) {
    return nullptr;
  }
  ImBuf *ibuf = IMB_imbuf_create(w, h, 32, IMBUF_BYTE_PIXELS);
  if (ibuf) {
    std::memcpy(ibuf->byte_pixels, preview->rect[1], size_t(w) * size_t(h) * 4);
  }
  return ibuf;
}

/* Fills the list from the document its folder names; false when the folder is not inside a
 * document or the document cannot be opened. */
void read_document_content(FileList *list)
{
  // The result is left in the list: filelist_read_library looks at document_handle and entries,
  // and falls back to a plain folder when both are null.
  char document[FILE_LIST_DIR_MAX], group[32];
  if (!filelist_in_document(list, document, group)) {
    filelist_close_document(list);
    return;
  }
  // A handle still open from an earlier listing is used again, so it must belong to the document
  // that dir names now.
  if (list->document_handle == nullptr) {
    list->document_handle = QVO_open_document_handle(document);
    if (list->document_handle == nullptr) {
      return;
    }
  }
  auto *handle = static_cast<QVO_DocumentHandle *>(list->document_handle);
  const short code = QVO_idcode_from_name(group);
  LinkNode *names = nullptr, *previews = nullptr;
  // A known group name lists its data blocks with their previews. Otherwise code is 0 and the
  // groups themselves are listed.
  if (code) {
    previews = QVO_handle_previews(handle, code);
    names = QVO_handle_datablock_names(handle, code);
    /* The handle keeps what it read; a fresh one per listing keeps memory flat. */
    QVO_close_document_handle(handle);
    // This may leave the handle null when the document cannot be reopened. The entries set below
    // still tell the caller that a document was listed.
    list->document_handle = QVO_open_document_handle(document);
  } else {
    names = QVO_handle_linkable_groups(handle);
  }
  const int count = linknode_count(names);
  BrowseEntry *entries = filelist_entries_alloc(count + 1);
  set_name(entries[0], "..");
  entries[0].type = S_IFDIR;
  int i = 1;
  for (LinkNode *node = names; node; node = node->next, i++) {
    set_name(entries[i], static_cast<const char *>(node->value));
    // Groups are marked as folders, while data blocks keep a type of 0.
    if (!code) {
      entries[i].type = S_IFDIR;
    }
  }
  // Previews are matched to names by position only, so this has to happen before the sort. Slot 0
  // holds "..", so the first preview belongs to entry 1, and the bound on i keeps surplus previews
  // from writing past the last name.
  i = 1;
  for (LinkNode *node = previews; node && i <= count; node = node->next, i++) {
    if (ImBuf *ibuf = image_of_preview(static_cast<PreviewImage *>(node->value))) {
      entries[i].image = ibuf;
      entries[i].flags = FILE_TYPE_IMAGE;
    }
  }
  // The entries hold their own duplicates of the names, so the list can go. Each preview is
  // released first, then only the link nodes that carried them.
  QVI_linknode_free_all(names, std::free);
  for (LinkNode *node = previews; node; node = node->next) {
    PreviewImage *preview = static_cast<PreviewImage *>(node->value);
    QKE_previewimg_free(&preview);
  }
  QVI_linknode_free_all(previews, nullptr);
  list->entries = entries;
  list->entry_count = count + 1;
  // Sorting comes before filtering because the visible index refers to positions in entries.
  // Moving entries afterwards would make it point at the wrong ones.
  sort_range_by_name(entries, entries + list->entry_count);
  list->filter = 0;
  filelist_filter_apply(list);
}

// The paths are compared as plain text, so another spelling of the same file does not match. An
// empty document_path matches nothing.
bool is_open_document(const char *path)
{
  return QKE_globals.document_path[0] && std::strcmp(path, QKE_globals.document_path) == 0;
}

/* Drops trailing components until the folder exists; "/" when nothing is left. */
void make_existing_folder(char *dir)
{
  while (dir[0] && !QVI_path_is_dir(dir)) {
    // The trailing separator must go first, or the search below would find it again and the loop
    // would never get shorter. "/a/doc/Mesh/" becomes "/a/doc/", and then "/a/" if doc is a file.
    QVI_path_remove_separators(dir);
    char *sep = QVI_path_last_separator(dir);
    if (sep == nullptr) {
      dir[0] = '\0';
      break;
    }
    sep[1] = '\0';
  }
  if (dir[0] == '\0') {
    get_default_root(dir);
  }
}

// The root rows of filelist_read_main. That function turns the last component of dir back into a
// code with QVO_idcode_from_name, so a name unknown there would show this root again.
const char *const main_type_names[] = {
    "..",   "Scene", "Object",  "Mesh",    "Curve", "Metaball", "Material", "Texture",
    "Image", "Ika",  "Wave",    "Lattice", "Lamp",  "Camera",   "Ipo",      "World",
    "Screen", "VFont", "Text", "Armature", "Action", "NodeTree"};

// Writes the user count with an L for linked blocks and an F when flag bit 0x200 is set. Three
// users give "LF 3" with both and six spaces before the 3 with neither. Text longer than the
// buffer is cut.
void user_count_text(const ID *id, char *extra, size_t size)
{
  const bool fake = (id->flag & 0x200) != 0;
  if (id->lib && fake) {
    std::snprintf(extra, size, "LF %d", id->us);
  } else if (id->lib) {
    std::snprintf(extra, size, "L    %d", id->us);
  } else if (fake) {
    std::snprintf(extra, size, "F    %d", id->us);
  } else {
    std::snprintf(extra, size, "      %d", id->us);
  }
}

}  // namespace

bool filelist_in_document(const FileList *list, char *document, char *group)
{
  return QVO_split_library_path(list->dir, document, group) != 0;
}

bool filelist_accept_library(const BrowseEntry *entry, const char *dir, int filter,
                             short hide_dot)
{
  // Inside a document the entries are not files, so the type filter is skipped and only the
  // hidden-file rules apply.
  char document[FILE_LIST_DIR_MAX], group[32];
  if (QVO_split_library_path(dir, document, group)) {
    return filelist_accept_hidden_only(entry, dir, filter, hide_dot);
  }
  return filelist_accept_default(entry, dir, filter, hide_dot);
}

void filelist_read_library(FileList *list)
{
  if (list == nullptr) {
    return;
  }
  // The old entries and index are dropped here without being freed, so filelist_clear_entries has
  // to run before a new read.
  list->entries = nullptr;
  list->visible = nullptr;
  list->entry_count = list->visible_count = 0;
  if (!filelist_dir_make_absolute(list->dir)) {
    return;
  }
  read_document_content(list);
  if (list->document_handle || list->entries) {
    return;
  }
  // No document was listed, so dir is cut back to a folder that exists before it is read.
  make_existing_folder(list->dir);
  filelist_read_folder(list);
  for (int i = 0; i < list->entry_count; i++) {
    BrowseEntry &entry = list->entries[i];
    if (!S_ISDIR(entry.type) && QVO_has_document_extension(entry.name) &&
        !is_open_document(entry.path)) {
      // Other documents are turned into folders so that they can be entered. Only the format bits
      // change: 0100644 becomes 0040644. The open document stays a file.
      entry.type = (entry.type & ~S_IFMT) | S_IFDIR;
    }
  }
}

void filelist_read_main(FileList *list)
{
  if (list == nullptr || QKE_globals.main == nullptr) {
    return;
  }
  list->entries = nullptr;
  list->visible = nullptr;
  list->entry_count = list->visible_count = 0;

  short code = 0;
  // An empty dir or one starting with "/" is the root. Otherwise the last component picks the
  // type, so both "Mesh/" and "x/Mesh/" look up "Mesh".
  if (list->dir[0] && list->dir[0] != '/') {
    char group[32];
    QVI_str_copy_bounded(group, list->dir, sizeof(group));
    QVI_path_remove_separators(group);
    if (char *sep = QVI_path_last_separator(group)) {
      std::memmove(group, sep + 1, std::strlen(sep + 1) + 1);
    }
    code = QVO_idcode_from_name(group);
  }
  if (code == 0) {
    const int count = int(sizeof(main_type_names) / sizeof(main_type_names[0]));
    BrowseEntry *entries = filelist_entries_alloc(count);
    for (int i = 0; i < count; i++) {
      set_name(entries[i], main_type_names[i]);
      entries[i].type = S_IFDIR;
    }
    list->entries = entries;
    list->entry_count = count;
    sort_range_by_name(entries, entries + count);
    list->filter = 0;
    filelist_filter_apply(list);
    return;
  }

  ListBase *blocks = QKE_main_list_of_idcode(QKE_globals.main, code);
  if (blocks == nullptr) {
    return;
  }
  // This pass only counts. Its hide test must stay the same as the one in the filling loop below,
  // or the entries would not match the allocated count.
  int count = list->hide_parent ? 0 : 1;
  for (ID *id = static_cast<ID *>(blocks->first); id; id = static_cast<ID *>(id->next)) {
    if (!(list->hide_dot && id->name[2] == '.')) {
      count++;
    }
  }
  BrowseEntry *entries = filelist_entries_alloc(count);
  int i = 0;
  if (!list->hide_parent) {
    set_name(entries[0], "..");
    entries[0].type = S_IFDIR;
    i = 1;
  }
  int number = 0, linked = 0, first_linked = -1;
  for (ID *id = static_cast<ID *>(blocks->first); id; id = static_cast<ID *>(id->next)) {
    // Hidden blocks are numbered too, so number is the block's position in the main list counted
    // from 1. If the second of three is hidden, the entries carry 1 and 3.
    number++;
    if (list->hide_dot && id->name[2] == '.') {
      continue;
    }
    BrowseEntry &entry = entries[i];
    if (id->lib) {
      // A linked block shows its library first, as "library | block", cut to 272 bytes. The + 2
      // skips the two code characters that start every ID name.
      entry.name = static_cast<char *>(MEM_alloc_block(272, "filename for lib"));
      std::snprintf(entry.name, 272, "%s | %s", id->lib->id.name + 2, id->name + 2);
      if (first_linked < 0) {
        first_linked = i;
      }
      linked++;
    } else {
      set_name(entry, id->name + 2);
    }
    entry.number = number;
    // This points at the live ID and does not own it, so the listing must be read again after
    // blocks are deleted.
    entry.data = id;
    if (carries_previews(code)) {
      entry.flags = FILE_TYPE_IMAGE;
    }
    user_count_text(id, entry.extra, sizeof(entry.extra));
    i++;
  }
  // Local blocks keep the order of the main list. The linked ones are taken to be one run from
  // first_linked on, and only that run is sorted.
  if (linked > 1) {
    sort_range_by_name(entries + first_linked, entries + first_linked + linked);
  }
  list->entries = entries;
  list->entry_count = count;
  list->filter = 0;
  filelist_filter_apply(list);
}
