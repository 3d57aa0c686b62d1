/* The document reader: its state, the three sources (gzip file, memory buffer, undo memory
 * file), the header and schema check, the top-level block loop, the file-global and
 * user-preference blocks, and the file-name helpers.
 *
 * Opening:
 *   1. the source is set up (a gzip stream reads plain files unchanged), with what bounds the
 *      lengths its blocks may claim: the size of a plain file or buffer, what a compressed file
 *      can still inflate to;
 *   2. 12 header bytes: "QUORVIX", pointer size, byte order, three version digits;
 *   3. the blocks are searched for "DNA1", whose schema is parsed and compared with the
 *      program's; the blocks read on the way stay in the list and are not read again.
 *
 * Blocks that end early (a cut-off or damaged source, a lying length) end the read where they
 * start; what came before is read, and a warning names the document and what was dropped. */

#include "QVO_readfile.h"
#include "windowmanager_types.h"
#include "HOOK_registry.h"

#include "readfile_intern.h"
#include "versioning.h"

#include "QVO_format.h"
#include "QVO_memfile.h"
#include "main_split.h"
#include "readfile_library.h"

#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "fileglobal_types.h"
#include "id_types.h"
#include "screen_types.h"
#include "userdef_types.h"

#include "SDNA.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QVO_ReadHooks QVO_read_hooks = {};
HOOK_TABLE_BEGIN(QVO_ReadHooks, QVO_read_hooks)
  HOOK_SLOT(verify_nodetrees)
  HOOK_SLOT(scene_node_previews)
HOOK_TABLE_END(QVO_read_hooks)

/* ---------------------------------------------------------------------- */
/* Reader state                                                            */

/* The allocator reports a null free as an error; much of a reader state may never exist. */
FileData *qvo_filedata_new(void)
{
  FileData *fd = MEM_calloc_struct<FileData>("FileData");
  if (!fd) {
    return nullptr;
  }
  fd->filedes = -1;
  fd->source_size = -1;
  fd->compressed_size = -1;
  fd->id_name_offs = -1;
  fd->memsdna = SDNA_from_program_blob();
  fd->datamap = qvo_map_new();
  fd->globmap = qvo_map_new();
  fd->libmap = qvo_map_new();
  if (!fd->memsdna || !fd->datamap || !fd->globmap || !fd->libmap) {
    qvo_filedata_free(fd);
    return nullptr;
  }
  return fd;
}

void qvo_filedata_free(FileData *fd)
{
  if (!fd) {
    return;
  }
  if (fd->filedes != -1) {
    ::close(fd->filedes);
  }
  if (fd->gzfiledes) {
    gzclose(static_cast<gzFile>(fd->gzfiledes));
  }
  if (fd->buffer && !(fd->flags & QVO_FD_NOT_MY_BUFFER)) {
    MEM_free_block(const_cast<char *>(fd->buffer));
  }
  QVI_list_free_links(&fd->listbase);
  SDNA_free(fd->filesdna);
  SDNA_free(fd->memsdna);
  qvo_free_if_set(fd->compflags);
  qvo_free_if_set(fd->file_to_mem);
  qvo_map_free(fd->datamap);
  qvo_map_free(fd->globmap);
  if (!(fd->flags & QVO_FD_NOT_MY_LIBMAP)) {
    qvo_map_free(fd->libmap);
  }
  qvo_map_free(fd->imamap);
  qvo_free_if_set(fd->shared_fields);
  qvo_free_if_set(fd->bheadmap);
  qvo_free_if_set(fd->bhead_names);
  qvo_id_names_use(fd, false);
  MEM_free_block(fd);
}

/* ---------------------------------------------------------------------- */
/* Sources                                                                 */

/* A short read is the end of the stream only when zlib saw none of it damaged: a cut-off
 * stream ("unexpected end of file") is damage too. */
static int qvo_read_gzip(FileData *fd, void *dest, int count)
{
  if (count <= 0) {
    return 0;
  }
  gzFile gz = static_cast<gzFile>(fd->gzfiledes);
  const int got = gzread(gz, dest, unsigned(count));
  int status = Z_OK;
  if (got < count) {
    gzerror(gz, &status);
  }
  if (got < 0 || status != Z_OK) {
    return -1;
  }
  fd->seek += got;
  return got;
}

/* Deflate turns at most 258 bytes into 2 bits: no stream inflates by more than this. */
constexpr int QVO_DEFLATE_MAX_RATIO = 1032;
/* Output zlib has inflated already but not delivered yet (its buffers), with room to spare. */
#define QVO_GZIP_PENDING (int64_t(1) << 20)

int64_t qvo_source_bound(const FileData *fd)
{
  if (fd->source_size >= 0) {
    return std::max<int64_t>(fd->source_size - fd->seek, 0);
  }
  if (fd->compressed_size >= 0 && fd->gzfiledes) {
    const int64_t consumed = int64_t(gzoffset(static_cast<gzFile>(fd->gzfiledes)));
    if (consumed >= 0) {
      const int64_t left = std::max<int64_t>(fd->compressed_size - consumed, 0);
      return left * QVO_DEFLATE_MAX_RATIO + QVO_GZIP_PENDING;
    }
  }
  return -1;
}

static const char *qvo_stream_error(const FileData *fd)
{
  if (!fd->gzfiledes) {
    return "stream error";
  }
  int status = Z_OK;
  const char *message = gzerror(static_cast<gzFile>(fd->gzfiledes), &status);
  if (!message || !message[0]) {
    return "stream error";
  }
  /* zlib puts the stream's name first, "<fd:N>" for a descriptor: the report names the file. */
  const char *separator = std::strstr(message, ": ");
  return (message[0] == '<' && separator) ? separator + 2 : message;
}

void qvo_note_record_damage(FileData *fd, const char *format, ...)
{
  if (fd->record_damage++ > 0) {
    return;
  }
  va_list args;
  va_start(args, format);
  std::vsnprintf(fd->record_damage_first, sizeof(fd->record_damage_first), format, args);
  va_end(args);
}

void qvo_report_damage(FileData *fd, const char *name)
{
  if (!fd->damage && !fd->record_damage && !fd->unlinked_blocks) {
    return;
  }
  if (!name || !name[0]) {
    name = fd->relabase[0] ? fd->relabase : (fd->memfile ? "undo memory file" : "document in memory");
  }
  if (fd->unlinked_blocks) {
    const char *format =
        "%s: no data-block readers are installed; %d data blocks were read with their links "
        "cleared";
    if (fd->reports) {
      QKE_report_list_add_formatted(fd->reports, RPT_ERROR, format, name, fd->unlinked_blocks);
    }
    else {
      std::fprintf(stderr, format, name, fd->unlinked_blocks);
      std::fputc('\n', stderr);
    }
  }
  if (fd->record_damage == 1) {
    QKE_report_list_add_formatted(fd->reports, RPT_WARNING, "%s: %s", name,
                                  fd->record_damage_first);
  }
  else if (fd->record_damage > 1) {
    QKE_report_list_add_formatted(fd->reports, RPT_WARNING, "%s: %s (and %d more damaged records)",
                                  name, fd->record_damage_first, fd->record_damage - 1);
  }
  const long long at = fd->damage_at;
  const int length = fd->damage_length;
  ReportList *reports = fd->reports;
  switch (fd->damage) {
    case QVO_DAMAGE_CUT:
      QKE_report_list_add_formatted(
          reports, RPT_WARNING,
          "%s: cut off inside the block at byte %lld; that block and everything after it are "
          "missing",
          name, at);
      break;
    case QVO_DAMAGE_NO_END:
      QKE_report_list_add_formatted(
          reports, RPT_WARNING,
          "%s: ends at byte %lld without its end block; whatever followed is missing", name, at);
      break;
    case QVO_DAMAGE_NEGATIVE:
      QKE_report_list_add_formatted(
          reports, RPT_WARNING,
          "%s: the block at byte %lld has a negative length (%d); it and every block after it "
          "were dropped",
          name, at, length);
      break;
    case QVO_DAMAGE_TOO_LONG:
      QKE_report_list_add_formatted(
          reports, RPT_WARNING,
          "%s: the block at byte %lld claims %d bytes, more than the file holds; it and every "
          "block after it were dropped",
          name, at, length);
      break;
    case QVO_DAMAGE_NO_CODE:
      QKE_report_list_add_formatted(
          reports, RPT_WARNING,
          "%s: no block at byte %lld, only zeros; everything from there on was dropped", name,
          at);
      break;
    case QVO_DAMAGE_STREAM:
      QKE_report_list_add_formatted(
          reports, RPT_WARNING,
          "%s: the compressed data is damaged (%s) at byte %lld; the blocks after it are missing "
          "and those before it may be wrong",
          name, qvo_stream_error(fd), at);
      break;
    case QVO_DAMAGE_NO_MEMORY:
      QKE_report_list_add_formatted(
          reports, RPT_WARNING,
          "%s: no memory for the block of %d bytes at byte %lld; it and every block after it "
          "were dropped",
          name, length, at);
      break;
  }
}

static int qvo_read_memory(FileData *fd, void *dest, int count)
{
  const int64_t left = fd->buffersize - fd->seek;
  if (count <= 0 || left <= 0) {
    return 0;
  }
  const int n = int(std::min<int64_t>(count, left));
  std::memcpy(dest, fd->buffer + fd->seek, size_t(n));
  fd->seek += n;
  return n;
}

/* Where the last undo read stopped: consecutive reads continue in the same chunk instead of
 * searching from the first. Process-wide, so one undo read at a time. The memory file is part
 * of the key, so a read of another memory file always searches. */
static struct {
  const MemFile *memfile = nullptr;
  int64_t seek = int64_t(1) << 30;
  MemFileChunk *chunk = nullptr;
  int64_t offset = 0; /* bytes of the chunks before chunk */
} qvo_memfile_cache;

static int qvo_read_memfile(FileData *fd, void *dest, int count)
{
  if (count <= 0) {
    return 0;
  }
  auto &cache = qvo_memfile_cache;
  if (fd->seek != cache.seek || fd->memfile != cache.memfile) {
    MemFileChunk *chunk = static_cast<MemFileChunk *>(fd->memfile->chunks.first);
    int64_t offset = 0;
    while (chunk && offset + std::max(chunk->size, 0) <= fd->seek) {
      offset += std::max(chunk->size, 0);
      chunk = chunk->next;
    }
    cache.memfile = fd->memfile;
    cache.chunk = chunk;
    cache.offset = offset;
    cache.seek = fd->seek;
  }
  if (!cache.chunk) {
    return 0;
  }
  char *out = static_cast<char *>(dest);
  int total = 0;
  while (total < count) {
    if (cache.seek - cache.offset >= std::max(cache.chunk->size, 0)) {
      cache.offset += std::max(cache.chunk->size, 0);
      cache.chunk = cache.chunk->next;
    }
    if (!cache.chunk) {
      std::printf("illegal read, chunk zero\n");
      return 0;
    }
    const int64_t in_chunk = cache.seek - cache.offset;
    const int n = int(std::min<int64_t>(count - total, cache.chunk->size - in_chunk));
    std::memcpy(out + total, cache.chunk->buffer + in_chunk, size_t(n));
    total += n;
    fd->seek += n;
    cache.seek += n;
  }
  return total;
}

/* ---------------------------------------------------------------------- */
/* Opening                                                                 */

/* Offset and size of ID.name in the document's records. */
static void qvo_find_id_name(FileData *fd)
{
  const SDNA *sdna = fd->filesdna;
  fd->id_name_offs = -1;
  fd->id_name_size = 0;
  const int index = SDNA_struct_index(fd->filesdna, "ID");
  if (index < 0) {
    return;
  }
  const short *entry = sdna->struct_table[index];
  int offset = 0;
  for (int f = 0; f < entry[1]; f++) {
    const char *type = sdna->type_names[entry[2 + 2 * f]];
    const char *name = sdna->name_table[entry[3 + 2 * f]];
    const int size = SDNA_field_size(sdna, entry[3 + 2 * f], entry[2 + 2 * f]);
    if (std::strncmp(name, "name[", 5) == 0) {
      if (std::strcmp(type, "char") == 0) {
        fd->id_name_offs = offset;
        fd->id_name_size = size;
      }
      return;
    }
    offset += size;
  }
}

/* Why a document cannot be read. A caller that keeps its reports without printing them gets the
 * reason stored even in background mode, where a fixed-text report would only be printed, so
 * that it can say once which file failed and why; anyone else sees the report as usual. */
static void qvo_refuse(ReportList *reports, const char *format, ...) QVI_PRINTF_FORMAT(2, 3);
static void qvo_refuse(ReportList *reports, const char *format, ...)
{
  char message[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  if (reports && (reports->flag & RPT_STORE) && !(reports->flag & RPT_PRINT)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "%s", message);
  } else {
    QKE_report_list_add(reports, RPT_ERROR, message);
  }
}

static bool qvo_read_file_schema(FileData *fd, BHead *bhead, char *message, size_t capacity)
{
  fd->filesdna = SDNA_from_blob(qvo_bhead_data(bhead), bhead->len, fd->flags & QVO_FD_SWITCH_ENDIAN,
                                message, capacity);
  if (!fd->filesdna) {
    return false;
  }
  fd->compflags = SDNA_compare_flags(fd->filesdna, fd->memsdna);
  if (!fd->compflags) {
    return false;
  }
  const int count = fd->filesdna->struct_count;
  fd->file_to_mem = MEM_calloc_array<int>(size_t(count), "qvo file structs");
  if (!fd->file_to_mem) {
    return false;
  }
  for (int s = 0; s < count; s++) {
    fd->file_to_mem[s] = -1;
    if (fd->compflags[s] != SDNA_STRUCT_ABSENT) {
      const short type = fd->filesdna->struct_table[s][0];
      fd->file_to_mem[s] = SDNA_struct_index(fd->memsdna, fd->filesdna->type_names[type]);
    }
  }
  qvo_find_id_name(fd);
  return true;
}

static FileData *qvo_decode_and_check(FileData *fd, ReportList *reports)
{
  char header[QVO_HEADER_LENGTH];
  const int got = fd->read(fd, header, QVO_HEADER_LENGTH);
  if (got == QVO_HEADER_LENGTH &&
      std::memcmp(header, QVO_HEADER_MAGIC, std::strlen(QVO_HEADER_MAGIC)) == 0) {
    fd->flags |= QVO_FD_HEADER_OK;
    const int pointer_size = header[7] == QVO_HEADER_POINTER_4 ? 4 : 8;
    if (pointer_size == 4) {
      fd->flags |= QVO_FD_FILE_POINTER_4;
    }
    if (pointer_size != int(sizeof(void *))) {
      fd->flags |= QVO_FD_POINTER_DIFFERS;
    }
    const char own_order = std::endian::native == std::endian::little ? QVO_HEADER_LITTLE_ENDIAN
                                                                      : QVO_HEADER_BIG_ENDIAN;
    if (header[8] != own_order) {
      fd->flags |= QVO_FD_SWITCH_ENDIAN;
    }
    int version = 0;
    for (int i = 9; i < QVO_HEADER_LENGTH && header[i] >= '0' && header[i] <= '9'; i++) {
      version = version * 10 + (header[i] - '0');
    }
    fd->fileversion = version;
  }
  if (got < 0) {
    qvo_refuse(reports, "Compressed data is damaged (%s)", qvo_stream_error(fd));
    qvo_filedata_free(fd);
    return nullptr;
  }
  if (!(fd->flags & QVO_FD_HEADER_OK)) {
    qvo_refuse(reports, "File is not a Quorvix file");
    qvo_filedata_free(fd);
    return nullptr;
  }

  for (BHead *bhead = qvo_bhead_first(fd); bhead; bhead = qvo_bhead_next(fd, bhead)) {
    if (bhead->code == QVO_CODE_DNA1) {
      char message[200] = "";
      if (!qvo_read_file_schema(fd, bhead, message, sizeof(message))) {
        if (message[0]) {
          qvo_refuse(reports, "File has a damaged structure schema: %s", message);
        } else {
          qvo_refuse(reports, "File has a damaged structure schema");
        }
        qvo_filedata_free(fd);
        return nullptr;
      }
      /* Every data block starts with an ID: without one no block could be told apart. */
      if (fd->id_name_offs < 0) {
        qvo_refuse(reports, "File has a damaged structure schema: no ID struct with a name");
        qvo_filedata_free(fd);
        return nullptr;
      }
      return fd;
    }
    if (bhead->code == QVO_CODE_ENDB) {
      break;
    }
  }
  if (fd->damage == QVO_DAMAGE_STREAM) {
    qvo_refuse(reports, "Compressed data is damaged (%s)", qvo_stream_error(fd));
  } else {
    qvo_refuse(reports, "File incomplete");
  }
  qvo_filedata_free(fd);
  return nullptr;
}

FileData *qvo_open_file(const char *path, ReportList *reports)
{
  /* Without O_NONBLOCK a pipe nobody writes to would hold the open forever; once open, reads
   * block again (and end at once when there is no writer). */
  const int file = path ? ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  struct stat st;
  const bool stated = file >= 0 && ::fstat(file, &st) == 0;
  if (stated && S_ISDIR(st.st_mode)) {
    ::close(file);
    qvo_refuse(reports, "Unable to open (%s)", std::strerror(EISDIR));
    return nullptr;
  }
  if (file >= 0) {
    const int flags = ::fcntl(file, F_GETFL);
    if (flags != -1) {
      ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
    }
  }
  gzFile gz = file >= 0 ? gzdopen(file, "rb") : nullptr;
  if (!gz) {
    if (file >= 0) {
      ::close(file);
    }
    qvo_refuse(reports, "Unable to open");
    return nullptr;
  }
  const bool regular = stated && S_ISREG(st.st_mode);
  FileData *fd = qvo_filedata_new();
  if (!fd) {
    gzclose(gz);
    qvo_refuse(reports, "Unable to open");
    return nullptr;
  }
  fd->gzfiledes = gz;
  fd->read = qvo_read_gzip;
  /* What the file holds bounds every block length: exactly when it is plain, through the
   * largest ratio deflate has when it is compressed. */
  if (gzdirect(gz)) {
    fd->source_size = regular ? int64_t(st.st_size) : -1;
  } else {
    fd->flags |= QVO_FD_COMPRESSED;
    fd->compressed_size = regular ? int64_t(st.st_size) : -1;
  }
  QVI_str_copy_bounded(fd->relabase, path, sizeof(fd->relabase));
  return qvo_decode_and_check(fd, reports);
}

FileData *qvo_open_memory(const void *buffer, int64_t size, ReportList *reports)
{
  if (!buffer) {
    qvo_refuse(reports, "Unable to open");
    return nullptr;
  }
  if (size <= 11) {
    qvo_refuse(reports, "Unable to read");
    return nullptr;
  }
  FileData *fd = qvo_filedata_new();
  if (!fd) {
    qvo_refuse(reports, "Unable to read");
    return nullptr;
  }
  fd->buffer = static_cast<const char *>(buffer);
  fd->buffersize = size;
  fd->source_size = size;
  fd->read = qvo_read_memory;
  fd->flags |= QVO_FD_NOT_MY_BUFFER;
  return qvo_decode_and_check(fd, reports);
}

FileData *qvo_open_memfile(MemFile *memfile, ReportList *reports)
{
  if (!memfile) {
    qvo_refuse(reports, "Unable to open");
    return nullptr;
  }
  FileData *fd = qvo_filedata_new();
  if (!fd) {
    qvo_refuse(reports, "Unable to open");
    return nullptr;
  }
  int64_t total = 0;
  for (const MemFileChunk *chunk = static_cast<const MemFileChunk *>(memfile->chunks.first); chunk;
       chunk = chunk->next) {
    total += std::max(chunk->size, 0);
  }
  fd->memfile = memfile;
  fd->source_size = total;
  fd->read = qvo_read_memfile;
  fd->flags |= QVO_FD_NOT_MY_BUFFER;
  return qvo_decode_and_check(fd, reports);
}

/* ---------------------------------------------------------------------- */
/* File globals and user preferences                                       */

static BHead *qvo_read_global(FileData *fd, QuorvFileData *qfd, Main *main, BHead *bhead)
{
  FileGlobal *fg = static_cast<FileGlobal *>(qvo_read_struct_of(fd, bhead, "FileGlobal", "Global"));
  if (fg) {
    main->subversionfile = fg->subversion;
    main->minversionfile = fg->minversion;
    main->minsubversionfile = fg->minsubversion;
    qfd->winpos = fg->winpos;
    qfd->fileflags = fg->fileflags;
    qfd->displaymode = fg->displaymode;
    qfd->globalf = fg->globalf;
    fg->filename[sizeof(fg->filename) - 1] = '\0';
    QVI_str_copy_bounded(qfd->filename, fg->filename, sizeof(qfd->filename));
    if (QKE_globals.file_flags & QKE_FILE_RECOVER) {
      QVI_str_copy_bounded(fd->relabase, fg->filename, sizeof(fd->relabase));
    }
    /* Old addresses until the file-global record is linked, last of the read. */
    qfd->curscreen = fg->curscreen;
    qfd->curscene = fg->curscene;
    fd->globalf = fg->globalf;
    fd->fileflags = fg->fileflags;
    MEM_free_block(fg);
  }
  return qvo_bhead_next(fd, bhead);
}

/* Relinks a list of records the reader has no linker for; their own pointers are nulled. */
static void qvo_relink_plain_list(FileData *fd, ListBase *list, const char *struct_name)
{
  qvo_relink_list(fd, list, struct_name);
  for (Link *link = static_cast<Link *>(list->first); link; link = link->next) {
    Link *next = link->next, *prev = link->prev;
    qvo_clear_record_pointers(fd, struct_name, link, 1);
    link->next = next;
    link->prev = prev;
  }
}

static BHead *qvo_read_userdef(FileData *fd, QuorvFileData *qfd, BHead *bhead)
{
  /* A second "USER" block would replace (and leak) the first; the first counts. */
  if (qfd->user) {
    return qvo_bhead_next(fd, bhead);
  }
  UserDef *user = static_cast<UserDef *>(qvo_read_struct_of(fd, bhead, "UserDef", "user def"));
  bhead = qvo_bhead_next(fd, bhead);
  if (!user) {
    return bhead;
  }
  qfd->user = user;
  bhead = qvo_read_subblocks(fd, bhead, "user def");

  /* Only the lists below are restored; every other pointer the record may hold is cleared. */
  const ListBase themes = user->themes, keymaps = user->keymaps, addons = user->addons;
  qvo_clear_record_pointers(fd, "UserDef", user, 1);
  user->themes = themes;
  user->keymaps = keymaps;
  user->addons = addons;
  qvo_relink_plain_list(fd, &user->themes, "bTheme");
  qvo_relink_plain_list(fd, &user->addons, "bAddon");
  /* The user's key maps with their items and the items' operator properties. */
  qvo_relink_list(fd, &user->keymaps, "wmKeyMap");
  for (wmKeyMap *keymap = static_cast<wmKeyMap *>(user->keymaps.first); keymap;
       keymap = keymap->next) {
    keymap->poll = nullptr;
    keymap->modal_items = nullptr;
    qvo_relink_list(fd, &keymap->items, "wmKeyMapItem");
    for (wmKeyMapItem *kmi = static_cast<wmKeyMapItem *>(keymap->items.first); kmi;
         kmi = kmi->next) {
      kmi->properties = static_cast<IDProperty *>(
          qvo_new_struct_address(fd, kmi->properties, "IDProperty", 1));
      if (kmi->properties) {
        qvo_restore_idprops(fd, kmi->properties, fd->flags & QVO_FD_SWITCH_ENDIAN);
      }
      kmi->ptr = nullptr;
    }
  }
  qvo_datamap_finish(fd);
  return bhead;
}

static void qvo_link_global(FileData *fd, QuorvFileData *qfd, Main *main)
{
  bScreen *screen =
      reinterpret_cast<bScreen *>(qvo_new_lib_address(fd, nullptr, qfd->curscreen, ID_SR));
  Scene *scene = reinterpret_cast<Scene *>(qvo_new_lib_address(fd, nullptr, qfd->curscene, ID_SC));
  /* Documents that did not store the current scene take the screen's. */
  if (!scene && screen && QVI_list_index_of(&main->scenes, screen->scene) >= 0) {
    scene = screen->scene;
  }
  qfd->curscreen = screen;
  qfd->curscene = scene;
}

/* ---------------------------------------------------------------------- */
/* The whole read                                                          */

QuorvFileData *qvo_read_document(FileData *fd, const char *path)
{
  BHead *bhead = qvo_bhead_first(fd);
  QuorvFileData *qfd = MEM_calloc_struct<QuorvFileData>("quorvfiledata");
  Main *main = MEM_calloc_struct<Main>("main");
  if (!qfd || !main) {
    qvo_free_if_set(qfd);
    qvo_free_if_set(main);
    return nullptr;
  }
  QVI_list_push_back(&fd->mainlist, main);
  main->versionfile = short(fd->fileversion);
  QVI_str_copy_bounded(main->name, path ? path : "", sizeof(main->name));
  qfd->main = main;
  qfd->type = QVO_FILEDATA_TYPE_DOCUMENT;
  const bool undo = fd->memfile != nullptr;
  Main *libmain = nullptr; /* where placeholders go: the main of the last "LI" block */

  while (bhead) {
    const int code = bhead->code;
    if (code == QVO_CODE_DATA || code == QVO_CODE_DNA1 || code == QVO_CODE_TEST ||
        code == QVO_CODE_REND) {
      bhead = qvo_bhead_next(fd, bhead);
    } else if (code == QVO_CODE_GLOB) {
      bhead = qvo_read_global(fd, qfd, main, bhead);
    } else if (code == QVO_CODE_USER) {
      bhead = qvo_read_userdef(fd, qfd, bhead);
    } else if (code == QVO_CODE_ENDB) {
      bhead = nullptr;
    } else if (code == QVO_idcode_block_code(ID_LI)) {
      if (undo) {
        libmain = qvo_undo_library_main(fd, bhead);
        bhead = qvo_bhead_next(fd, bhead);
      } else {
        ID *lib = nullptr;
        bhead = qvo_read_datablock(fd, main, bhead, 0, &lib);
        libmain = lib ? qvo_restore_library(fd, reinterpret_cast<Library *>(lib), main) : nullptr;
      }
    } else if (code == QVO_idcode_block_code(ID_ID)) {
      /* Into the main of the library block read last; none before the first. */
      if (undo) {
        bhead = qvo_undo_read_linked_block(fd, libmain, bhead);
      } else {
        bhead = !libmain ? qvo_bhead_next(fd, bhead)
                         : qvo_read_datablock(fd, libmain, bhead,
                                              QVO_ID_FLAG_READ | ID_FLAG_EXTERN, nullptr);
      }
    } else if (code == QVO_CODE_SCREEN) {
      bhead->code = QVO_idcode_block_code(ID_SR);
      bhead = qvo_read_datablock(fd, main, bhead, 0, nullptr);
    } else {
      bhead = qvo_read_datablock(fd, main, bhead, 0, nullptr);
    }
  }

  qvo_do_versions(nullptr, main, fd);
  qvo_read_libraries(fd, &fd->mainlist);
  qvo_join_main(&fd->mainlist);
  /* Placeholders that library reading did not replace hold only an ID header: they must not
   * stay in a list whose code promises a whole record. */
  qvo_free_placeholders(fd, &fd->mainlist, main);
  qvo_resolve_all(fd, main);
  if (QVO_read_hooks.verify_nodetrees) {
    QVO_read_hooks.verify_nodetrees(main);
  }
  qvo_fix_library_paths(fd->relabase, main);
  qvo_link_global(fd, qfd, main);
  qvo_report_damage(fd, path);
  return qfd;
}

void qvo_read_file_versions(FileData *fd, Main *main)
{
  for (BHead *bhead = qvo_bhead_first(fd); bhead && bhead->code != QVO_CODE_ENDB;
       bhead = qvo_bhead_next(fd, bhead)) {
    if (bhead->code != QVO_CODE_GLOB) {
      continue;
    }
    FileGlobal *fg =
        static_cast<FileGlobal *>(qvo_read_struct_of(fd, bhead, "FileGlobal", "Global"));
    if (fg) {
      main->subversionfile = fg->subversion;
      main->minversionfile = fg->minversion;
      main->minsubversionfile = fg->minsubversion;
      MEM_free_block(fg);
    }
  }
}

/* ---------------------------------------------------------------------- */
/* File names                                                              */

bool QVO_has_document_extension(const char *name)
{
  if (!name) {
    return false;
  }
  return QVI_str_has_suffix_nocase(name, ".quo") || QVI_str_has_suffix_nocase(name, ".quorv") ||
         QVI_str_has_suffix_nocase(name, ".quorv.gz");
}

int QVO_split_library_path(const char *path, char *dir, char *group)
{
  QVI_str_copy_bounded(dir, path ? path : "", QVI_PATH_MAX);
  const size_t len = std::strlen(dir);
  if (len < 7 || (dir[len - 1] != '/' && dir[len - 1] != '\\')) {
    return 0;
  }
  group[0] = '\0';
  dir[len - 1] = '\0';
  char *separator = QVI_path_last_separator(dir);
  if (!separator) {
    return 0;
  }
  *separator = '\0';
  if (QVO_has_document_extension(separator + 1)) {
    /* The path names the document itself. */
    *separator = '/';
    return 1;
  }
  const char *group_name = separator + 1;
  separator = QVI_path_last_separator(dir);
  if (!separator || !QVO_has_document_extension(separator + 1)) {
    return 0;
  }
  if (std::strcmp(group_name, "Screen") != 0) {
    QVI_str_copy_bounded(group, group_name, 32);
  }
  return 1;
}
