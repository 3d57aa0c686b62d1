/* The document writer core: the write buffer, the block primitives, the fixed blocks and the
 * order of a document.
 *
 * A document write:
 *   1. splits the main database into one main per library;
 *   2. writes the header, "REND" per rendered scene, "GLOB";
 *   3. writes the window layout (files only), then the data blocks type by type through the
 *      per-type slots;
 *   4. writes the library section ("LI" and "ID" blocks), the user preferences when asked,
 *      "DNA1" and "ENDB";
 *   5. joins the mains again.
 *
 * Old addresses are the records' memory addresses, which are unique and stay the same for
 * unchanged records from one undo step to the next; the blocks the writer makes up itself
 * ("GLOB", "REND", "DNA1") get keys that are stable as well, so unchanged steps share all their
 * chunks. */

#include "writefile_intern.h"
#include "datablock_io.h"
#include "screen_io.h"
#include "windowmanager_types.h"

#include "QVO_format.h"
#include "QVO_memfile.h"
#include "QVO_writefile.h"
#include "main_split.h"

#include "QKE_global.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "fileglobal_types.h"
#include "id_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"

#include "SDNA.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <unistd.h>

/* The block header of this build's pointer size. */
using qvo_BHead = std::conditional_t<sizeof(void *) == 8, BHead8, BHead4>;

/* ---------------------------------------------------------------------- */
/* Writer state and the buffered write                                     */

static void qvo_writer_fail(WriteData *wd, int error_number)
{
  if (!wd->error) {
    wd->error = 1;
    wd->error_number = error_number;
  }
}

/* Every byte or an error: write(2) may take fewer bytes than asked (a signal, a pipe), which is
 * not yet a failure; a call that takes none is. */
static void qvo_write_file_all(WriteData *wd, const char *data, size_t length)
{
  while (length > 0) {
    const ssize_t written = ::write(wd->file, data, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      qvo_writer_fail(wd, written < 0 ? errno : EIO);
      return;
    }
    data += written;
    length -= size_t(written);
  }
}

/* One buffer load or direct piece to the target: a chunk of the memory file, or the file. */
static void qvo_send(WriteData *wd, const void *data, size_t length)
{
  if (wd->error || !data || length < 1) {
    return;
  }
  if (wd->current_memfile) {
    if (!QVO_memfile_add_chunk(nullptr, wd->current_memfile, data, int(length))) {
      qvo_writer_fail(wd, ENOMEM);
    }
    return;
  }
  qvo_write_file_all(wd, static_cast<const char *>(data), length);
}

static void qvo_flush(WriteData *wd)
{
  if (wd->fill > 0) {
    qvo_send(wd, wd->buffer, size_t(wd->fill));
    wd->fill = 0;
  }
}

void qvo_write_bytes(WriteData *wd, const void *data, size_t length)
{
  if (wd->error) {
    return;
  }
  if (!data) {
    qvo_flush(wd);
    return;
  }
  wd->total += length;

  if (length > QVO_WRITE_PIECE_SIZE) {
    qvo_flush(wd);
    /* Fixed pieces keep undo chunks aligned from step to step; a file gains nothing from them
     * but one system call per piece, so it takes the data in one write. */
    if (!wd->current_memfile) {
      qvo_send(wd, data, length);
      return;
    }
    const char *bytes = static_cast<const char *>(data);
    while (length > 0) {
      const size_t piece = length < QVO_WRITE_PIECE_SIZE ? length : QVO_WRITE_PIECE_SIZE;
      qvo_send(wd, bytes, piece);
      bytes += piece;
      length -= piece;
    }
    return;
  }
  if (size_t(wd->fill) + length > QVO_WRITE_BUFFER_LIMIT) {
    qvo_flush(wd);
  }
  std::memcpy(wd->buffer + wd->fill, data, length);
  wd->fill += int(length);
}

WriteData *qvo_writer_begin(MemFile *previous, int file, MemFile *current)
{
  WriteData *wd = MEM_calloc_struct<WriteData>("writedata");
  if (!wd) {
    return nullptr;
  }
  wd->schema = SDNA_from_program_blob();
  wd->buffer = static_cast<char *>(MEM_alloc_block(QVO_WRITE_BUFFER_SIZE, "wd->buf"));
  if (!wd->schema || !wd->buffer) {
    if (wd->schema) {
      SDNA_free(wd->schema);
    }
    MEM_free_block(wd->buffer);
    MEM_free_block(wd);
    return nullptr;
  }
  wd->file = file;
  wd->previous_memfile = previous;
  wd->current_memfile = current;

  if (previous) {
    QVO_memfile_add_chunk(previous, nullptr, nullptr, 0);
  } else {
    QVO_memfile_add_chunk(nullptr, nullptr, nullptr, 0);
  }
  return wd;
}

int qvo_writer_end(WriteData *wd)
{
  qvo_flush(wd);
  const int error = wd->error;
  const int error_number = wd->error_number;
  SDNA_free(wd->schema);
  MEM_free_block(wd->buffer);
  MEM_free_block(wd);
  if (error) {
    errno = error_number;
  }
  return error;
}

/* ---------------------------------------------------------------------- */
/* Block primitives                                                        */

static void qvo_write_header(WriteData *wd, int code, size_t length, const void *key, int sdna_nr,
                             int nr)
{
  qvo_BHead bhead = {};
  bhead.code = code;
  bhead.len = int(length);
  bhead.old = decltype(bhead.old)(uintptr_t(key));
  bhead.SDNAnr = sdna_nr;
  bhead.nr = nr;
  qvo_write_bytes(wd, &bhead, sizeof(bhead));
}

/* A block longer than its 32-bit length field can say cannot be stored; leaving it out would
 * save a document that silently lacks data, so the whole write fails instead. */
static bool qvo_block_length_fits(WriteData *wd, uint64_t length)
{
  if (length <= uint64_t(INT_MAX)) {
    return true;
  }
  std::printf("error: block of %llu bytes is too large for a document\n",
              (unsigned long long)length);
  qvo_writer_fail(wd, EFBIG);
  return false;
}

void qvo_write_struct(WriteData *wd, int code, const char *struct_name, int count, const void *data)
{
  if (!data || count < 1) {
    return;
  }
  const int index = SDNA_struct_index(wd->schema, struct_name);
  if (index == -1) {
    std::printf("error: can't find SDNA code <%s>\n", struct_name);
    return;
  }
  const uint64_t length = uint64_t(count) * uint64_t(SDNA_struct_length(wd->schema, index));
  if (length == 0 || !qvo_block_length_fits(wd, length)) {
    return;
  }
  qvo_write_header(wd, code, size_t(length), data, index, count);
  qvo_write_bytes(wd, data, size_t(length));
}

/* A raw block under an explicit key. The data goes out rounded down to a multiple of 4 and its
 * last bytes with the zero padding as one 4-byte write, so every write stays a multiple of 4. */
static void qvo_write_raw_keyed(WriteData *wd, int code, size_t length, const void *key,
                                const void *data)
{
  if (!data || length == 0) {
    return;
  }
  const uint64_t rounded = (uint64_t(length) + 3) & ~uint64_t(3);
  if (!qvo_block_length_fits(wd, rounded)) {
    return;
  }
  qvo_write_header(wd, code, size_t(rounded), key, 0, 1);
  const size_t whole = length & ~size_t(3);
  qvo_write_bytes(wd, data, whole);
  if (whole != length) {
    char tail[4] = {0, 0, 0, 0};
    std::memcpy(tail, static_cast<const char *>(data) + whole, length - whole);
    qvo_write_bytes(wd, tail, sizeof(tail));
  }
}

void qvo_write_raw(WriteData *wd, int code, size_t length, const void *data)
{
  qvo_write_raw_keyed(wd, code, length, data, data);
}

void qvo_write_string(WriteData *wd, const char *text)
{
  if (text) {
    qvo_write_raw(wd, QVO_CODE_DATA, std::strlen(text) + 1, text);
  }
}

void qvo_write_pointer_array(WriteData *wd, int count, const void *pointers)
{
  if (count > 0) {
    qvo_write_raw(wd, QVO_CODE_DATA, size_t(count) * sizeof(void *), pointers);
  }
}

/* ---------------------------------------------------------------------- */
/* Per-type dispatch                                                       */

struct qvo_IDWriterSlot {
  short code;
  QVO_IDTypeWriteFn write;
};

/* The window layout first (files only), then the data blocks in document order. */
static qvo_IDWriterSlot qvo_id_writers[] = {
    {ID_WM, nullptr}, {ID_SR, nullptr},

    {ID_SC, nullptr}, {ID_CU, nullptr}, {ID_MB, nullptr}, {ID_IM, nullptr}, {ID_CA, nullptr},
    {ID_LA, nullptr}, {ID_LT, nullptr}, {ID_VF, nullptr}, {ID_KE, nullptr}, {ID_WO, nullptr},
    {ID_TX, nullptr}, {ID_SO, nullptr}, {ID_GR, nullptr}, {ID_AR, nullptr}, {ID_AC, nullptr},
    {ID_OB, nullptr}, {ID_MA, nullptr}, {ID_TE, nullptr}, {ID_ME, nullptr}, {ID_PA, nullptr},
    {ID_NT, nullptr}, {ID_BR, nullptr}, {ID_PY, nullptr}, {ID_GD, nullptr},
};
static const int qvo_layout_writer_count = 2;

QVO_IDTypeWriteFn *qvo_id_writer_slot(short code)
{
  for (qvo_IDWriterSlot &slot : qvo_id_writers) {
    if (slot.code == code) {
      return &slot.write;
    }
  }
  return nullptr;
}

static void qvo_write_type(WriteData *wd, Main *main, const qvo_IDWriterSlot &slot)
{
  ListBase *list = QKE_main_list_of_idcode(main, slot.code);
  if (slot.write && list) {
    slot.write(wd, list);
  }
}

/* ---------------------------------------------------------------------- */
/* Fixed blocks                                                            */

static void qvo_write_file_header(WriteData *wd)
{
  char header[QVO_HEADER_LENGTH + 4];
  const char pointer_char = sizeof(void *) == 8 ? QVO_HEADER_POINTER_8 : QVO_HEADER_POINTER_4;
  const char order_char = QKE_byte_order == 1 ? QVO_HEADER_LITTLE_ENDIAN : QVO_HEADER_BIG_ENDIAN;
  std::snprintf(header, sizeof(header), QVO_HEADER_FORMAT, pointer_char, order_char,
                QVO_FILE_VERSION);
  qvo_write_bytes(wd, header, QVO_HEADER_LENGTH);
}

/* "REND": the current screen's scene and every scene flagged for background rendering (scemode
 * bit 0x2). The key is the scene's name field, which no other block starts at. */
static void qvo_write_render_info(WriteData *wd, Main *main, const Scene *current_scene)
{
  for (Scene *scene = static_cast<Scene *>(main->scenes.first); scene;
       scene = static_cast<Scene *>(scene->id.next)) {
    if (scene->id.lib) {
      continue;
    }
    if (scene != current_scene && !(scene->r.scemode & 0x2)) {
      continue;
    }
    QVO_RenderInfo info = {};
    info.sfra = scene->r.sfra;
    info.efra = scene->r.efra;
    QVI_str_copy_bounded(info.scene_name, scene->id.name + 2, MAX_ID_NAME_LEN + 1);
    qvo_write_raw_keyed(wd, QVO_CODE_REND, sizeof(info), scene->id.name, &info);
  }
}

/* One record for every write: its address is the stable key of "GLOB". */
static FileGlobal qvo_fileglobal;

static void qvo_write_global(WriteData *wd, Main *main, bScreen *current_screen,
                             Scene *current_scene, int save_flags)
{
  FileGlobal *fg = &qvo_fileglobal;
  std::memset(fg, 0, sizeof(*fg));

  char subvstr[8];
  std::snprintf(subvstr, sizeof(subvstr), "%4d", QVO_FILE_SUBVERSION);
  std::memcpy(fg->subvstr, subvstr, sizeof(fg->subvstr));
  fg->subversion = QVO_FILE_SUBVERSION;
  fg->minversion = QVO_FILE_MINVERSION;
  fg->minsubversion = QVO_FILE_MINSUBVERSION;
  fg->displaymode = QKE_globals.displaymode;
  fg->winpos = QKE_globals.winpos;
  fg->curscreen = current_screen;
  fg->curscene = current_scene;
  fg->fileflags = save_flags & ~QVO_SAVE_NO_UI;
  fg->globalf = QKE_globals.flags;
  QVI_str_copy_bounded(fg->filename, main->name, sizeof(fg->filename));

  qvo_write_struct(wd, QVO_CODE_GLOB, "FileGlobal", 1, fg);
}

static bool qvo_id_is_used_extern(const ID *id)
{
  return id->us > 0 && (id->flag & ID_FLAG_EXTERN);
}

/* The library section: per library main that the document uses directly, "LI" and one "ID"
 * header per directly used block, walking the lists from the end of the kernel's table. */
static void qvo_write_libraries(WriteData *wd, Main *first)
{
  for (Main *m = first->next; m; m = m->next) {
    ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
    const int count = QKE_main_list_array(m, lists);

    bool used = false;
    for (int a = 0; a < count && !used; a++) {
      for (ID *id = static_cast<ID *>(lists[a]->first); id; id = static_cast<ID *>(id->next)) {
        if (qvo_id_is_used_extern(id)) {
          used = true;
          break;
        }
      }
    }
    if (!used) {
      continue;
    }
    if (m->curlib) {
      qvo_write_struct(wd, QVO_idcode_block_code(ID_LI), "Library", 1, m->curlib);
    }
    for (int a = count - 1; a >= 0; a--) {
      for (ID *id = static_cast<ID *>(lists[a]->first); id; id = static_cast<ID *>(id->next)) {
        if (qvo_id_is_used_extern(id)) {
          qvo_write_struct(wd, QVO_idcode_block_code(ID_ID), "ID", 1, id);
        }
      }
    }
  }
}

/* "USER" and its themes, key maps and add-ons; fonts and styles are not stored. */
static void qvo_write_userdef(WriteData *wd)
{
  UserDef *userdef = &QKE_userdef;
  qvo_write_struct(wd, QVO_CODE_USER, "UserDef", 1, userdef);

  for (Link *theme = static_cast<Link *>(userdef->themes.first); theme; theme = theme->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bTheme", 1, theme);
  }
  for (Link *keymap = static_cast<Link *>(userdef->keymaps.first); keymap; keymap = keymap->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "wmKeyMap", 1, keymap);
    for (const wmKeyMapItem *kmi =
             static_cast<const wmKeyMapItem *>(reinterpret_cast<wmKeyMap *>(keymap)->items.first);
         kmi; kmi = kmi->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "wmKeyMapItem", 1, kmi);
      if (kmi->properties) {
        qvo_write_id_property(wd, kmi->properties);
      }
    }
  }
  for (Link *addon = static_cast<Link *>(userdef->addons.first); addon; addon = addon->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "bAddon", 1, addon);
  }
}

static void qvo_write_end_block(WriteData *wd)
{
  qvo_BHead bhead = {};
  bhead.code = QVO_CODE_ENDB;
  qvo_write_bytes(wd, &bhead, sizeof(bhead));
}

/* ---------------------------------------------------------------------- */
/* Documents                                                               */

int qvo_write_document(Main *main, MemFile *previous, int file, MemFile *current, int write_user,
                       int save_flags)
{
  ListBase mainlist = {nullptr, nullptr};
  if (!qvo_split_main(&mainlist, main)) {
    qvo_join_main(&mainlist);
    errno = ENOMEM;
    return 1;
  }
  WriteData *wd = qvo_writer_begin(previous, file, current);
  if (!wd) {
    qvo_join_main(&mainlist);
    errno = ENOMEM;
    return 1;
  }

  qvo_write_file_header(wd);

  bScreen *current_screen = qvo_current_screen_of_windows(main);
  Scene *current_scene = current_screen ? current_screen->scene : nullptr;
  qvo_write_render_info(wd, main, current_scene);
  qvo_write_global(wd, main, current_screen, current_scene, save_flags);

  int first_type = qvo_layout_writer_count;
  if (!current) {
    first_type = 0;
  }
  const int type_count = int(sizeof(qvo_id_writers) / sizeof(qvo_id_writers[0]));
  for (int a = first_type; a < type_count; a++) {
    qvo_write_type(wd, main, qvo_id_writers[a]);
  }

  qvo_write_libraries(wd, main);
  if (write_user) {
    qvo_write_userdef(wd);
  }

  /* Keyed by the compiled-in blob, which stays put, rather than by this write's copy. */
  qvo_write_raw_keyed(wd, QVO_CODE_DNA1, size_t(wd->schema->blob_length), SDNA_program_blob,
                      wd->schema->blob);
  qvo_write_end_block(wd);

  qvo_join_main(&mainlist);
  return qvo_writer_end(wd);
}

int QVO_write_undo(Main *main, MemFile *previous, MemFile *current, int save_flags)
{
  if (!main || !current) {
    return 0;
  }
  return qvo_write_document(main, previous, -1, current, 0, save_flags) == 0 ? 1 : 0;
}
