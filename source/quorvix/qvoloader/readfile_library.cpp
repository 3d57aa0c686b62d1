/* Library mains and library reading.
 *
 * A document stores per library a "LI" block followed by one placeholder ("ID" block, an ID
 * header only) per data block it uses from there. Reading:
 *   1. each "LI" block gets a main of its own in the reader's main list (one per absolute path),
 *      which collects the placeholders that follow it;
 *   2. pass after pass, every library main with placeholders opens its document, reads the real
 *      block of each placeholder and expands what was read; expansion may add placeholders to
 *      further libraries' mains, which later passes read;
 *   3. what is still unread is dropped, and each library main is version-patched and
 *      library-linked with its own reader, which is then closed.
 *
 * Every main takes a block of one code and name once, so the passes end on any set of
 * documents, cycles between libraries included. */

#include "readfile_library.h"
#include "versioning.h"

#include "QVO_format.h"
#include "QVO_readfile.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "id_types.h"

#include <sys/stat.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

/* ---------------------------------------------------------------------- */
/* Helpers                                                                 */

void qvo_library_absolute_path(char out[QVI_PATH_MAX], const char *path, const char *basepath)
{
  QVI_str_copy_bounded(out, path ? path : "", QVI_PATH_MAX);
  char work[QVI_PATH_MAX];
  std::memcpy(work, out, QVI_PATH_MAX);
  if (QVI_path_cleanup_file(basepath ? basepath : "", work)) {
    std::memcpy(out, work, QVI_PATH_MAX);
  }
}

/* A report for the user; printed as well unless in background mode or without a report list
 * (the report list prints those itself). */
static void qvo_report_and_print(ReportList *reports, ReportType type, const char *format, ...)
    QVI_PRINTF_FORMAT(3, 4);
static void qvo_report_and_print(ReportList *reports, ReportType type, const char *format, ...)
{
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  QKE_report_list_add_formatted(reports, type, "%s", message);
  if (reports && !QKE_globals.background) {
    std::fputs(message, stdout);
  }
}

static const char *qvo_type_name(const ID *id)
{
  const char *name = QVO_idcode_to_name(QKE_id_code(id));
  return name ? name : "Unknown";
}

static bool qvo_debug(void)
{
  return QKE_globals.flags & QKE_GFLAG_DEBUG;
}

ID *qvo_main_find_id_name(Main *main, const char *id_name)
{
  ListBase *list = QKE_main_list_of_idcode(main, ID_CODE(id_name[0], id_name[1]));
  if (!list) {
    return nullptr;
  }
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    if (std::strncmp(id->name, id_name, sizeof(id->name)) == 0) {
      return id;
    }
  }
  return nullptr;
}

/* Open addressing over (list, name); a list is in the index once it is in `lists`. */
struct qvo_IDNames {
  struct Slot {
    const ListBase *list;
    ID *id;
  };
  Slot *slots;
  int size, count;
  const ListBase **lists;
  int list_count, list_size;
};

static uint32_t qvo_id_name_hash(const ListBase *list, const char *name)
{
  uint64_t hash = 1469598103934665603ull ^ uint64_t(uintptr_t(list));
  for (size_t i = 0; i < sizeof(ID::name) && name[i]; i++) {
    hash = (hash ^ uint8_t(name[i])) * 1099511628211ull;
  }
  return uint32_t(hash ^ (hash >> 32));
}

/* Enters id unless list has a block of its name already (the first one stays). */
static bool qvo_id_names_insert(qvo_IDNames *names, const ListBase *list, ID *id)
{
  if (size_t(names->count + 1) * 2 > size_t(names->size)) {
    const size_t size = names->size ? size_t(names->size) * 2 : 1024;
    if (size > size_t(INT_MAX)) {
      return false;
    }
    qvo_IDNames::Slot *grown = MEM_calloc_array<qvo_IDNames::Slot>(size, "qvo block names");
    if (!grown) {
      return false;
    }
    for (int i = 0; i < names->size; i++) {
      const qvo_IDNames::Slot &old = names->slots[i];
      if (old.id) {
        uint32_t slot = qvo_id_name_hash(old.list, old.id->name) & uint32_t(size - 1);
        while (grown[slot].id) {
          slot = (slot + 1) & uint32_t(size - 1);
        }
        grown[slot] = old;
      }
    }
    qvo_free_if_set(names->slots);
    names->slots = grown;
    names->size = int(size);
  }
  const uint32_t mask = uint32_t(names->size - 1);
  for (uint32_t slot = qvo_id_name_hash(list, id->name) & mask;; slot = (slot + 1) & mask) {
    qvo_IDNames::Slot &entry = names->slots[slot];
    if (!entry.id) {
      entry = {list, id};
      names->count++;
      return true;
    }
    if (entry.list == list && std::strncmp(entry.id->name, id->name, sizeof(id->name)) == 0) {
      return true;
    }
  }
}

static bool qvo_id_names_has_list(const qvo_IDNames *names, const ListBase *list)
{
  for (int i = 0; i < names->list_count; i++) {
    if (names->lists[i] == list) {
      return true;
    }
  }
  return false;
}

/* Indexes list when it is not yet; false when memory ran out (the index is then dropped). */
static bool qvo_id_names_index_list(FileData *fd, const ListBase *list)
{
  qvo_IDNames *names = fd->id_names;
  if (qvo_id_names_has_list(names, list)) {
    return true;
  }
  if (names->list_count == names->list_size) {
    const int size = names->list_size ? names->list_size * 2 : 32;
    const ListBase **grown = MEM_calloc_array<const ListBase *>(size_t(size), "qvo named lists");
    if (!grown) {
      qvo_id_names_use(fd, false);
      return false;
    }
    if (names->lists) {
      std::memcpy(grown, names->lists, sizeof(*grown) * size_t(names->list_count));
      MEM_free_block(names->lists);
    }
    names->lists = grown;
    names->list_size = size;
  }
  names->lists[names->list_count++] = list;
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    if (!qvo_id_names_insert(names, list, id)) {
      qvo_id_names_use(fd, false);
      return false;
    }
  }
  return true;
}

void qvo_id_names_use(FileData *fd, bool use)
{
  if (use) {
    if (!fd->id_names) {
      fd->id_names = MEM_calloc_struct<qvo_IDNames>("qvo block name index");
    }
    return;
  }
  if (fd->id_names) {
    qvo_free_if_set(fd->id_names->slots);
    qvo_free_if_set(fd->id_names->lists);
    MEM_free_block(fd->id_names);
    fd->id_names = nullptr;
  }
}

void qvo_id_names_added(FileData *fd, const ListBase *list, ID *id)
{
  if (fd->id_names && qvo_id_names_has_list(fd->id_names, list) &&
      !qvo_id_names_insert(fd->id_names, list, id)) {
    qvo_id_names_use(fd, false);
  }
}

ID *qvo_find_id_name(FileData *fd, Main *main, const char *id_name)
{
  ListBase *list = QKE_main_list_of_idcode(main, ID_CODE(id_name[0], id_name[1]));
  if (!list || !fd || !fd->id_names || !qvo_id_names_index_list(fd, list)) {
    return qvo_main_find_id_name(main, id_name);
  }
  const qvo_IDNames *names = fd->id_names;
  if (names->size == 0) {
    return nullptr;
  }
  const uint32_t mask = uint32_t(names->size - 1);
  for (uint32_t slot = qvo_id_name_hash(list, id_name) & mask; names->slots[slot].id;
       slot = (slot + 1) & mask) {
    const qvo_IDNames::Slot &entry = names->slots[slot];
    if (entry.list == list && std::strncmp(entry.id->name, id_name, sizeof(entry.id->name)) == 0) {
      return entry.id;
    }
  }
  return nullptr;
}

int qvo_count_unread(Main *main)
{
  int count = 0;
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  const int total = QKE_main_list_array(main, lists);
  for (int a = 0; a < total; a++) {
    for (ID *id = static_cast<ID *>(lists[a]->first); id; id = static_cast<ID *>(id->next)) {
      count += (id->flag & QVO_ID_FLAG_READ) ? 1 : 0;
    }
  }
  return count;
}

/* ---------------------------------------------------------------------- */
/* Library blocks and mains                                                */

Main *qvo_restore_library(FileData *fd, Library *lib, Main *main)
{
  char filename[QVI_PATH_MAX];
  qvo_library_absolute_path(filename, lib->name, fd->relabase);

  for (Main *m = static_cast<Main *>(fd->mainlist.first); m; m = m->next) {
    if (!m->curlib || m->curlib == lib || std::strcmp(m->curlib->filename, filename) != 0) {
      continue;
    }
    std::printf("Fixed error in file; multiple instances of lib:\n %s\n", filename);
    QKE_report_list_add(fd->reports, RPT_WARNING,
                        "Library had multiple instances, save and reload!");
    /* Whatever the document maps to the dropped record now resolves to the kept one. */
    qvo_replace_placeholder_all(fd, &fd->mainlist, &lib->id, &m->curlib->id);
    QKE_id_free_from_list(&main->libraries, &lib->id);
    return m;
  }

  std::memcpy(lib->filename, filename, QVI_PATH_MAX);
  lib->parent = nullptr;
  lib->filedata = nullptr;
  Main *libmain = MEM_calloc_struct<Main>("directlink");
  if (!libmain) {
    qvo_replace_placeholder_all(fd, &fd->mainlist, &lib->id, nullptr);
    QKE_id_free_from_list(&main->libraries, &lib->id);
    return nullptr;
  }
  libmain->curlib = lib;
  QVI_list_push_back(&fd->mainlist, libmain);
  return libmain;
}

Main *qvo_find_main(FileData *fd, ListBase *mainlist, const char *path, const char *basepath)
{
  char filename[QVI_PATH_MAX];
  qvo_library_absolute_path(filename, path, basepath);

  for (Main *m = static_cast<Main *>(mainlist->first); m; m = m->next) {
    const char *libname = m->curlib ? m->curlib->filename : m->name;
    if (std::strcmp(libname, filename) == 0) {
      if (qvo_debug()) {
        std::printf("qvo_find_main: found library %s\n", libname);
      }
      return m;
    }
  }

  Main *m = MEM_calloc_struct<Main>("find_main");
  if (!m) {
    return nullptr;
  }
  Library *lib = reinterpret_cast<Library *>(QKE_id_create_in_list(&m->libraries, ID_LI, "lib"));
  if (!lib) {
    MEM_free_block(m);
    return nullptr;
  }
  QVI_list_push_back(mainlist, m);
  QVI_str_copy_bounded(lib->name, path ? path : "", QVI_PATH_MAX);
  std::memcpy(lib->filename, filename, QVI_PATH_MAX);
  m->curlib = lib;
  if (fd) {
    qvo_read_file_versions(fd, m);
  }
  if (qvo_debug()) {
    std::printf("qvo_find_main: added new lib %s\n", path ? path : "");
  }
  return m;
}

void qvo_fix_library_paths(const char *basepath, Main *main)
{
  if (!basepath || basepath[0] == '\0' || !main) {
    return;
  }
  for (Library *lib = static_cast<Library *>(main->libraries.first); lib;
       lib = static_cast<Library *>(lib->id.next)) {
    if (std::strncmp(lib->name, "//", 2) != 0) {
      continue;
    }
    char name[QVI_PATH_MAX];
    std::memcpy(name, lib->filename, QVI_PATH_MAX);
    name[QVI_PATH_MAX - 1] = '\0';
    if (QVI_path_make_relative(name, basepath)) {
      std::memcpy(lib->name, name, QVI_PATH_MAX);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* Reading placeholders                                                    */

static uint32_t qvo_name_hash(int code, const char *name)
{
  uint32_t hash = 2166136261u ^ uint32_t(code);
  for (const char *c = name; *c; c++) {
    hash = (hash ^ uint8_t(*c)) * 16777619u;
  }
  return hash;
}

static bool qvo_bhead_is(const FileData *fd, const BHead *bhead, int code, const char *name)
{
  char stored[24];
  return bhead->code == code && qvo_bhead_id_name(fd, bhead, stored) &&
         std::strncmp(stored, name, sizeof(stored)) == 0;
}

/* Every named block before "ENDB", each code and name at its first block. False on no memory. */
static bool qvo_build_bhead_names(FileData *fd)
{
  size_t count = 0;
  for (BHead *bhead = qvo_bhead_first(fd); bhead && bhead->code != QVO_CODE_ENDB;
       bhead = qvo_bhead_next(fd, bhead)) {
    count++;
  }
  size_t size = 16;
  while (size < count * 2) {
    size *= 2;
  }
  if (size > size_t(INT_MAX)) {
    return false;
  }
  fd->bhead_names = MEM_calloc_array<BHead *>(size, "qvo block names");
  if (!fd->bhead_names) {
    return false;
  }
  fd->bhead_names_size = int(size);
  const uint32_t mask = uint32_t(size - 1);
  for (BHead *bhead = qvo_bhead_first(fd); bhead && bhead->code != QVO_CODE_ENDB;
       bhead = qvo_bhead_next(fd, bhead)) {
    char name[24];
    if (!qvo_bhead_id_name(fd, bhead, name)) {
      continue;
    }
    uint32_t slot = qvo_name_hash(bhead->code, name) & mask;
    while (fd->bhead_names[slot] && !qvo_bhead_is(fd, fd->bhead_names[slot], bhead->code, name)) {
      slot = (slot + 1) & mask;
    }
    if (!fd->bhead_names[slot]) {
      fd->bhead_names[slot] = bhead;
    }
  }
  return true;
}

/* The first block before "ENDB" of code whose stored name is name, or null. */
static BHead *qvo_find_named_bhead(FileData *fd, int code, const char *name)
{
  if (fd->bhead_names || qvo_build_bhead_names(fd)) {
    const uint32_t mask = uint32_t(fd->bhead_names_size - 1);
    for (uint32_t slot = qvo_name_hash(code, name) & mask; fd->bhead_names[slot];
         slot = (slot + 1) & mask) {
      if (qvo_bhead_is(fd, fd->bhead_names[slot], code, name)) {
        return fd->bhead_names[slot];
      }
    }
    return nullptr;
  }
  for (BHead *bhead = qvo_bhead_first(fd); bhead && bhead->code != QVO_CODE_ENDB;
       bhead = qvo_bhead_next(fd, bhead)) {
    if (qvo_bhead_is(fd, bhead, code, name)) {
      return bhead;
    }
  }
  return nullptr;
}

/* See FileData.bhead_prefixes; the answer for the last code asked is kept. */
static bool qvo_bhead_prefixes_match(FileData *fd, short idcode)
{
  const int code = QVO_idcode_block_code(idcode);
  if (fd->bhead_prefixes == 0 || fd->bhead_prefix_code != code) {
    fd->bhead_prefix_code = code;
    fd->bhead_prefixes = 1;
    for (BHead *bhead = qvo_bhead_first(fd); bhead && bhead->code != QVO_CODE_ENDB;
         bhead = qvo_bhead_next(fd, bhead)) {
      char stored[24];
      if (bhead->code != code || !qvo_bhead_id_name(fd, bhead, stored)) {
        continue;
      }
      if (stored[0] != char(idcode & 0xFF) || stored[1] != char((idcode >> 8) & 0xFF)) {
        fd->bhead_prefixes = -1;
        break;
      }
    }
  }
  return fd->bhead_prefixes == 1;
}

BHead *qvo_find_bhead_by_short_name(FileData *fd, short idcode, const char *name)
{
  const int code = QVO_idcode_block_code(idcode);
  /* A stored name holds 21 letters after its code: a longer name matches no block. */
  if (std::strlen(name) <= 21 && qvo_bhead_prefixes_match(fd, idcode)) {
    char full[24] = {char(idcode & 0xFF), char((idcode >> 8) & 0xFF)};
    std::memcpy(full + 2, name, std::strlen(name) + 1);
    return qvo_find_named_bhead(fd, code, full);
  }
  for (BHead *bhead = qvo_bhead_first(fd); bhead && bhead->code != QVO_CODE_ENDB;
       bhead = qvo_bhead_next(fd, bhead)) {
    char stored[24];
    if (bhead->code == code && qvo_bhead_id_name(fd, bhead, stored) && std::strlen(stored) >= 2 &&
        std::strcmp(stored + 2, name) == 0) {
      return bhead;
    }
  }
  return nullptr;
}

void qvo_read_placeholder(FileData *fd, Main *main, ID *placeholder, ID **r_id)
{
  *r_id = nullptr;
  const int code = QVO_idcode_block_code(QKE_id_code(placeholder));
  char name[24];
  QVI_str_copy_bounded(name, placeholder->name, sizeof(name));
  BHead *bhead = qvo_find_named_bhead(fd, code, name);
  if (bhead) {
    placeholder->flag = short((placeholder->flag & ~QVO_ID_FLAG_READ) | QVO_ID_FLAG_TEST);
    qvo_read_datablock(fd, main, bhead, placeholder->flag, r_id);
  }
}

/* A library document is a regular file: anything else (a device, a pipe) could block the read
 * or never end. */
static FileData *qvo_open_library(Library *lib, ReportList *reports)
{
  if (!S_ISREG(QVI_path_file_mode(lib->filename))) {
    QKE_report_list_add(reports, RPT_ERROR, "Unable to open");
    return nullptr;
  }
  return qvo_open_file(lib->filename, reports);
}

/* Opens the document of the main's library, once per read. */
static FileData *qvo_library_reader(FileData *basefd, Main *mainptr)
{
  Library *lib = mainptr->curlib;
  if (lib->filedata) {
    return lib->filedata;
  }
  QKE_report_list_add_formatted(basefd->reports, RPT_INFO, "read library:  '%s', '%s'\n",
                                lib->filename, lib->name);
  if (!QKE_globals.background && basefd->reports) {
    std::printf("read library: '%s', '%s'\n", lib->filename, lib->name);
  }
  FileData *fd = qvo_open_library(lib, basefd->reports);
  if (!fd) {
    lib->filedata = nullptr;
    QKE_report_list_add_formatted(basefd->reports, RPT_ERROR, "Can't find lib '%s'\n",
                                  lib->filename);
    if (!QKE_globals.background && basefd->reports) {
      std::printf("ERROR: can't find lib %s \n", lib->filename);
    }
    return nullptr;
  }
  fd->reports = basefd->reports;
  lib->filedata = fd;
  mainptr->versionfile = short(fd->fileversion);
  qvo_read_file_versions(fd, mainptr);
  return fd;
}

/* Unlinks every placeholder of main (each list last to first) into a new array, in order;
 * null when there are none or no memory. */
static qvo_Replacement *qvo_take_placeholders(Main *main, int *r_count)
{
  *r_count = 0;
  const int count = qvo_count_unread(main);
  qvo_Replacement *taken =
      count > 0 ? MEM_calloc_array<qvo_Replacement>(size_t(count), "qvo placeholders") : nullptr;
  if (!taken) {
    return nullptr;
  }
  int n = 0;
  QKE_id_name_index_clear();
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  int a = QKE_main_list_array(main, lists);
  while (a--) {
    ID *id = static_cast<ID *>(lists[a]->first);
    while (id && n < count) {
      ID *next = static_cast<ID *>(id->next);
      if (id->flag & QVO_ID_FLAG_READ) {
        QVI_list_unlink(lists[a], id);
        taken[n++] = {id, nullptr};
      }
      id = next;
    }
  }
  *r_count = n;
  return taken;
}

/* Every map entry of a taken placeholder gets what replaces it; then the placeholders are
 * freed. All at once: a placeholder still allocated cannot share its address with a block read
 * meanwhile. */
static void qvo_replace_taken(FileData *basefd, ListBase *mainlist, qvo_Replacement *taken,
                              int count)
{
  qvo_replace_placeholders_all(basefd, mainlist, taken, count);
  for (int i = 0; i < count; i++) {
    MEM_free_block(const_cast<ID *>(taken[i].placeholder));
  }
  MEM_free_block(taken);
}

/* Reads every placeholder of the main from the library document; each one is replaced by what
 * was read (or null) in every reader's library map and freed. */
static void qvo_read_main_placeholders(FileData *basefd, ListBase *mainlist, Main *mainptr,
                                       FileData *fd)
{
  int count;
  qvo_Replacement *taken = qvo_take_placeholders(mainptr, &count);
  if (!taken) {
    return;
  }
  for (int i = 0; i < count; i++) {
    ID *id = const_cast<ID *>(taken[i].placeholder);
    qvo_read_placeholder(fd, mainptr, id, &taken[i].id);
    if (!taken[i].id) {
      qvo_report_and_print(basefd->reports, RPT_ERROR, "LIB ERROR: %s:'%s' missing from '%s'\n",
                           qvo_type_name(id), id->name + 2, mainptr->curlib->filename);
    }
  }
  qvo_replace_taken(basefd, mainlist, taken, count);
}

/* Expansion with the library's reader over the whole main list: a library reached again through
 * another library finds its main there instead of getting a second one, so cycles between
 * documents end. Mains that expansion adds stay at the end of mainlist for later passes. */
static void qvo_expand_library_main(FileData *fd, ListBase *mainlist, Main *mainptr)
{
  const ListBase own = fd->mainlist;
  fd->mainlist = *mainlist;
  QVO_expand_main(fd, mainptr);
  *mainlist = fd->mainlist;
  fd->mainlist = own;
}

static void qvo_drop_unread(FileData *basefd, ListBase *mainlist, Main *mainptr)
{
  int count;
  qvo_Replacement *taken = qvo_take_placeholders(mainptr, &count);
  if (!taken) {
    return;
  }
  for (int i = 0; i < count; i++) {
    const ID *id = taken[i].placeholder;
    qvo_report_and_print(
        basefd->reports, RPT_ERROR, "LIB ERROR: %s:'%s' unread libblock missing from '%s'\n",
        qvo_type_name(id), id->name + 2, mainptr->curlib ? mainptr->curlib->filename : "");
  }
  qvo_replace_taken(basefd, mainlist, taken, count);
}

void qvo_free_placeholders(FileData *fd, ListBase *mainlist, Main *main)
{
  int count;
  qvo_Replacement *taken = qvo_take_placeholders(main, &count);
  if (taken) {
    qvo_replace_taken(fd, mainlist, taken, count);
  }
}

void qvo_read_libraries(FileData *basefd, ListBase *mainlist)
{
  Main *first = static_cast<Main *>(mainlist->first);
  if (!first) {
    return;
  }
  bool read_something = true;
  while (read_something) {
    read_something = false;
    for (Main *mainptr = first->next; mainptr; mainptr = mainptr->next) {
      if (!mainptr->curlib || qvo_count_unread(mainptr) == 0) {
        continue;
      }
      FileData *fd = qvo_library_reader(basefd, mainptr);
      if (!fd) {
        continue;
      }
      read_something = true;
      qvo_read_main_placeholders(basefd, mainlist, mainptr, fd);
      qvo_expand_library_main(fd, mainlist, mainptr);
    }
  }

  for (Main *mainptr = first->next; mainptr; mainptr = mainptr->next) {
    qvo_drop_unread(basefd, mainlist, mainptr);
  }

  for (Main *mainptr = first->next; mainptr; mainptr = mainptr->next) {
    Library *lib = mainptr->curlib;
    FileData *fd = lib ? lib->filedata : nullptr;
    if (mainptr->versionfile) {
      if (fd) {
        qvo_do_versions(lib, mainptr, fd);
      } else {
        qvo_do_versions(nullptr, mainptr, basefd);
      }
    }
    if (fd) {
      qvo_resolve_all(fd, mainptr);
      qvo_report_damage(fd, lib->filename);
      qvo_filedata_free(fd);
      lib->filedata = nullptr;
    }
  }
}

/* ---------------------------------------------------------------------- */
/* One expansion step                                                      */

/* old of fd's document now stands for id. A placeholder enters as one, so that reading it
 * later replaces it here too and no lookup ever takes the bare header for a data block. */
static void qvo_libmap_enter(FileData *fd, const void *old, ID *id)
{
  if (id->flag & QVO_ID_FLAG_READ) {
    qvo_map_insert_record(fd->libmap, old, id, ID_ID, 0, -1, 0, 0);
  } else {
    qvo_map_insert(fd->libmap, old, id, 1);
  }
}

/* True when making parent the parent of lib would close a loop of parents. */
static bool qvo_parent_loops(const Library *lib, const Library *parent)
{
  int depth = 0;
  for (const Library *p = parent; p; p = p->parent) {
    if (p == lib || ++depth > 4096) {
      return true;
    }
  }
  return false;
}

/* The placeholder at bhead names a block of a further library: the nearest "LI" block before it
 * says which. */
static void qvo_expand_placeholder(FileData *fd, Main *main, BHead *bhead, const char *id_name)
{
  if (fd->memfile) {
    return;
  }
  BHead *libbhead = qvo_bhead_prev(fd, bhead);
  while (libbhead && libbhead->code != QVO_idcode_block_code(ID_LI)) {
    libbhead = qvo_bhead_prev(fd, libbhead);
  }
  if (!libbhead) {
    return;
  }
  Library *lib = static_cast<Library *>(qvo_read_struct_of(fd, libbhead, "Library", "Library"));
  if (!lib) {
    return;
  }
  lib->name[sizeof(lib->name) - 1] = '\0';
  Main *libmain = qvo_find_main(fd, &fd->mainlist, lib->name, fd->relabase);
  MEM_free_block(lib);
  if (!libmain) {
    return;
  }
  ID *id = qvo_find_id_name(fd, libmain, id_name);
  if (id) {
    qvo_libmap_enter(fd, bhead->old, id);
    return;
  }
  ID *placeholder = nullptr;
  qvo_read_datablock(fd, libmain, bhead, QVO_ID_FLAG_READ | ID_FLAG_INDIRECT, &placeholder);
  if (placeholder && libmain->curlib && !qvo_parent_loops(libmain->curlib, main->curlib)) {
    libmain->curlib->parent = main->curlib;
  }
}

void qvo_expand_pointer(FileData *fd, Main *main, const void *old)
{
  BHead *bhead = qvo_bhead_find_old(fd, old);
  /* Only data blocks and placeholders: an address of any other block names no data block. */
  if (!bhead || (uint32_t(bhead->code) >> 16) != 0) {
    return;
  }
  char id_name[24];
  if (!qvo_bhead_id_name(fd, bhead, id_name) || std::strlen(id_name) < 2) {
    return;
  }
  if (bhead->code == QVO_idcode_block_code(ID_ID)) {
    qvo_expand_placeholder(fd, main, bhead, id_name);
    return;
  }
  /* The block's code names its list, whatever its stored name says. */
  id_name[0] = char(bhead->code & 0xFF);
  id_name[1] = char((bhead->code >> 8) & 0xFF);
  ID *id = qvo_find_id_name(fd, main, id_name);
  if (id) {
    qvo_libmap_enter(fd, bhead->old, id);
    return;
  }
  qvo_read_datablock(fd, main, bhead, QVO_ID_FLAG_TEST | ID_FLAG_INDIRECT, nullptr);
}
