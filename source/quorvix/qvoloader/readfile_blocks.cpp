/* Blocks of a document: reading a block header and its data from the source, converting the
 * header to the program's form, walking and searching the blocks, converting a block's records
 * to the program's layout, and reading one data block with its sub-blocks.
 *
 * A block header from the document:
 *   1. is read as 20 bytes (4-byte addresses) or 24; a short read ends the reading unless the
 *      code is "ENDB";
 *   2. for the other byte order: a two-letter code written big-endian (low 16 bits zero) is
 *      shifted down, length, struct index and count are reversed;
 *   3. its old address becomes a key of the program's pointer size (qvo_address_key);
 *   4. a header of zeros, a negative length, or one longer than what the source can still
 *      deliver, ends the reading; so does a corrupt compressed stream. Why it ended is kept for
 *      the report (qvo_report_damage).
 * Every struct index and count is checked against the schema and the block before a record is
 * made of it. */

#include "readfile_intern.h"

#include "QVO_format.h"

#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_endian.h"
#include "QVI_listbase.h"

#include "id_types.h"
#include "idprop_types.h"

#include "SDNA.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>

/* Blocks from a source of unknown size (gzip) are read into a buffer that grows in steps up to
 * their length, so a header that lies about its length costs no more than the data that
 * really arrives. */
#define QVO_READ_GROW_STEP (size_t(1) << 20)

static BHeadNode *qvo_node_of(BHead *bhead)
{
  return reinterpret_cast<BHeadNode *>(reinterpret_cast<char *>(bhead) -
                                       offsetof(BHeadNode, bhead));
}

uintptr_t qvo_address_key(const FileData *fd, const unsigned char *stored)
{
  if (fd->flags & QVO_FD_FILE_POINTER_4) {
    int32_t address;
    std::memcpy(&address, stored, 4);
    /* Sign-extended, as the schema widens stored pointer fields. */
    return uintptr_t(intptr_t(address));
  }
  uint64_t address;
  std::memcpy(&address, stored, 8);
  if (fd->flags & QVO_FD_SWITCH_ENDIAN) {
    address = QVI_endian_swap64(address);
  }
  if constexpr (sizeof(void *) == 4) {
    return uintptr_t(uint32_t(uint64_t(int64_t(address) >> 3)));
  }
  return uintptr_t(address);
}

/* ---------------------------------------------------------------------- */
/* Reading blocks                                                          */

static BHead qvo_convert_header(FileData *fd, const unsigned char *raw)
{
  BHead bhead = {};
  const bool four = fd->flags & QVO_FD_FILE_POINTER_4;
  const size_t address_size = four ? 4 : 8;
  std::memcpy(&bhead.code, raw, 4);
  std::memcpy(&bhead.len, raw + 4, 4);
  int sdna_nr, nr;
  std::memcpy(&sdna_nr, raw + 8 + address_size, 4);
  std::memcpy(&nr, raw + 12 + address_size, 4);

  if (fd->flags & QVO_FD_SWITCH_ENDIAN) {
    if ((uint32_t(bhead.code) & 0xFFFFu) == 0) {
      bhead.code = int(uint32_t(bhead.code) >> 16);
    }
    if (bhead.code != QVO_CODE_ENDB) {
      bhead.len = QVI_endian_swap_int(bhead.len);
      sdna_nr = QVI_endian_swap_int(sdna_nr);
      nr = QVI_endian_swap_int(nr);
    }
  }
  if (bhead.code != QVO_CODE_ENDB) {
    bhead.old = reinterpret_cast<const void *>(qvo_address_key(fd, raw + 8));
    bhead.SDNAnr = sdna_nr;
    bhead.nr = nr;
  }
  return bhead;
}

/* Ends the blocks: nothing is read after the first damage, and the first is what is reported.
 * Past "ENDB" nothing belongs to the document any more, so only a damaged stream counts there. */
static void qvo_mark_damage(FileData *fd, int damage, int64_t at, int length)
{
  fd->eof = 1;
  const BHeadNode *last = static_cast<const BHeadNode *>(fd->listbase.last);
  const bool past_end = last && last->bhead.code == QVO_CODE_ENDB;
  if (!fd->damage && (!past_end || damage == QVO_DAMAGE_STREAM)) {
    fd->damage = damage;
    fd->damage_at = at;
    fd->damage_length = length;
  }
}

/* Reads length bytes behind a new node; null (damage marked) on a short read or no memory. */
static BHeadNode *qvo_read_node_data(FileData *fd, const BHead &bhead, int64_t at)
{
  const size_t length = size_t(bhead.len);
  size_t capacity = length;
  if (fd->source_size < 0 && capacity > QVO_READ_GROW_STEP) {
    capacity = QVO_READ_GROW_STEP;
  }
  BHeadNode *node =
      static_cast<BHeadNode *>(MEM_alloc_block(sizeof(BHeadNode) + capacity, "new_bhead"));
  if (!node) {
    qvo_mark_damage(fd, QVO_DAMAGE_NO_MEMORY, at, bhead.len);
    return nullptr;
  }
  size_t done = 0;
  while (done < length) {
    if (done == capacity) {
      const size_t grown = std::min(length, capacity * 2);
      void *bigger = MEM_reallocate_block(node, sizeof(BHeadNode) + grown);
      if (!bigger) {
        MEM_free_block(node);
        qvo_mark_damage(fd, QVO_DAMAGE_NO_MEMORY, at, bhead.len);
        return nullptr;
      }
      node = static_cast<BHeadNode *>(bigger);
      capacity = grown;
    }
    const int piece = int(std::min(capacity - done, size_t(INT_MAX)));
    const int got = fd->read(fd, reinterpret_cast<char *>(node + 1) + done, piece);
    if (got != piece) {
      MEM_free_block(node);
      qvo_mark_damage(fd, got < 0 ? QVO_DAMAGE_STREAM : QVO_DAMAGE_CUT, at, bhead.len);
      return nullptr;
    }
    done += size_t(got);
  }
  /* Guarded blocks are rounded up to 4 bytes; the rounding is not the document's. */
  const size_t allocated = MEM_block_length(node);
  if (allocated > sizeof(BHeadNode) + length) {
    std::memset(reinterpret_cast<char *>(node + 1) + length, 0,
                allocated - sizeof(BHeadNode) - length);
  }
  node->next = node->prev = nullptr;
  node->swapped = 0;
  node->pad = 0;
  node->bhead = bhead;
  return node;
}

/* What follows the end block of a compressed stream is read (a little of it), so that the
 * stream's closing check runs and a failed one is reported. */
constexpr int QVO_TRAILER_CHECK_LIMIT = 65536;

static void qvo_check_stream_end(FileData *fd, int64_t at)
{
  if (!(fd->flags & QVO_FD_COMPRESSED)) {
    return;
  }
  char scratch[4096];
  for (int64_t drained = 0; drained < QVO_TRAILER_CHECK_LIMIT; drained += int64_t(sizeof(scratch))) {
    const int got = fd->read(fd, scratch, int(sizeof(scratch)));
    if (got < 0) {
      qvo_mark_damage(fd, QVO_DAMAGE_STREAM, at, 0);
      return;
    }
    if (got == 0) {
      return;
    }
  }
}

static BHeadNode *qvo_read_bhead(FileData *fd)
{
  if (fd->eof) {
    return nullptr;
  }
  const int64_t at = fd->seek;
  unsigned char raw[sizeof(BHead8)] = {};
  const int code_data = QVO_CODE_DATA;
  std::memcpy(raw, &code_data, 4);
  const int want = (fd->flags & QVO_FD_FILE_POINTER_4) ? int(sizeof(BHead4)) : int(sizeof(BHead8));
  const int got = fd->read(fd, raw, want);
  int code;
  std::memcpy(&code, raw, 4);
  if (got < 0) {
    qvo_mark_damage(fd, QVO_DAMAGE_STREAM, at, 0);
    return nullptr;
  }
  if (got != want && code != QVO_CODE_ENDB) {
    qvo_mark_damage(fd, got == 0 ? QVO_DAMAGE_NO_END : QVO_DAMAGE_CUT, at, 0);
    return nullptr;
  }

  const BHead bhead = qvo_convert_header(fd, raw);
  if (bhead.code == 0) {
    qvo_mark_damage(fd, QVO_DAMAGE_NO_CODE, at, bhead.len);
    return nullptr;
  }
  if (bhead.len < 0) {
    qvo_mark_damage(fd, QVO_DAMAGE_NEGATIVE, at, bhead.len);
    return nullptr;
  }
  const int64_t bound = qvo_source_bound(fd);
  if (bound >= 0 && int64_t(bhead.len) > bound) {
    qvo_mark_damage(fd, QVO_DAMAGE_TOO_LONG, at, bhead.len);
    return nullptr;
  }
  BHeadNode *node = qvo_read_node_data(fd, bhead, at);
  if (node) {
    QVI_list_push_back(&fd->listbase, node);
    if (bhead.code == QVO_CODE_ENDB) {
      qvo_check_stream_end(fd, fd->seek);
    }
  }
  return node;
}

BHead *qvo_bhead_first(FileData *fd)
{
  BHeadNode *node = static_cast<BHeadNode *>(fd->listbase.first);
  if (!node) {
    node = qvo_read_bhead(fd);
  }
  return node ? &node->bhead : nullptr;
}

BHead *qvo_bhead_next(FileData *fd, BHead *bhead)
{
  if (!bhead) {
    return nullptr;
  }
  BHeadNode *node = qvo_node_of(bhead)->next;
  if (!node) {
    node = qvo_read_bhead(fd);
  }
  return node ? &node->bhead : nullptr;
}

BHead *qvo_bhead_prev(FileData * /*fd*/, BHead *bhead)
{
  if (!bhead) {
    return nullptr;
  }
  BHeadNode *node = qvo_node_of(bhead)->prev;
  return node ? &node->bhead : nullptr;
}

BHead *qvo_bhead_find_old(FileData *fd, const void *old)
{
  if (!old) {
    return nullptr;
  }
  if (!fd->bheadmap) {
    for (BHead *bhead = qvo_bhead_first(fd); bhead; bhead = qvo_bhead_next(fd, bhead)) {
    }
    const int count = QVI_list_count(&fd->listbase);
    fd->bheadmap = MEM_calloc_array<qvo_BHeadSort>(size_t(count > 0 ? count : 1), "bheadsort");
    if (!fd->bheadmap) {
      return nullptr;
    }
    int i = 0;
    for (BHeadNode *node = static_cast<BHeadNode *>(fd->listbase.first); node; node = node->next) {
      fd->bheadmap[i++] = {&node->bhead, uintptr_t(node->bhead.old)};
    }
    fd->tot_bheadmap = i;
    std::stable_sort(fd->bheadmap, fd->bheadmap + i,
                     [](const qvo_BHeadSort &a, const qvo_BHeadSort &b) { return a.old < b.old; });
  }
  const uintptr_t key = uintptr_t(old);
  const qvo_BHeadSort *begin = fd->bheadmap;
  const qvo_BHeadSort *end = begin + fd->tot_bheadmap;
  const qvo_BHeadSort *hit = std::lower_bound(
      begin, end, key, [](const qvo_BHeadSort &e, uintptr_t k) { return e.old < k; });
  return (hit != end && hit->old == key) ? hit->bhead : nullptr;
}

bool qvo_bhead_id_name(const FileData *fd, const BHead *bhead, char name[24])
{
  name[0] = '\0';
  if (!bhead || fd->id_name_offs < 0 || bhead->len <= fd->id_name_offs) {
    return false;
  }
  const size_t available = size_t(bhead->len - fd->id_name_offs);
  const size_t n = std::min({available, size_t(fd->id_name_size), size_t(23)});
  std::memcpy(name, static_cast<const char *>(qvo_bhead_data(bhead)) + fd->id_name_offs, n);
  name[n] = '\0';
  return true;
}

/* ---------------------------------------------------------------------- */
/* Records                                                                 */

struct qvo_RecordInfo {
  int struct_index; /* program struct, -1 for raw data */
  int count;
  size_t length;
};

/* The block's records in the program's layout (see qvo_read_struct), and what they are. */
static void *qvo_read_record(FileData *fd, BHead *bhead, const char *alloc_name,
                             qvo_RecordInfo *info)
{
  *info = {-1, 0, 0};
  if (!bhead || bhead->len <= 0 || !fd->compflags || !fd->filesdna) {
    return nullptr;
  }
  const int index = bhead->SDNAnr;
  if (index < 0 || index >= fd->filesdna->struct_count) {
    return nullptr;
  }
  char *data = static_cast<char *>(qvo_bhead_data(bhead));
  const size_t length = size_t(bhead->len);

  if (index != 0) {
    const int stored_length = SDNA_struct_length(fd->filesdna, index);
    if (bhead->nr < 1 || stored_length <= 0 ||
        uint64_t(bhead->nr) * uint64_t(stored_length) > uint64_t(length)) {
      return nullptr;
    }
    if (fd->compflags[index] == SDNA_STRUCT_ABSENT || fd->file_to_mem[index] < 0) {
      return nullptr;
    }
    /* In place, once: walking the blocks again must not switch them back. */
    BHeadNode *node = qvo_node_of(bhead);
    if ((fd->flags & QVO_FD_SWITCH_ENDIAN) && !node->swapped) {
      for (int i = 0; i < bhead->nr; i++) {
        const size_t offset = size_t(i) * size_t(stored_length);
        SDNA_switch_byte_order(fd->filesdna, index, data + offset, length - offset);
      }
      node->swapped = 1;
    }
    info->struct_index = fd->file_to_mem[index];
    info->count = bhead->nr;
    if (fd->compflags[index] == SDNA_STRUCT_CHANGED) {
      void *records = SDNA_reconstruct(fd->memsdna, fd->filesdna, fd->compflags, index, bhead->nr,
                                       data, length);
      if (records) {
        info->length =
            size_t(bhead->nr) * size_t(SDNA_struct_length(fd->memsdna, info->struct_index));
      }
      return records;
    }
  }

  void *copy = MEM_alloc_block(length, alloc_name);
  if (!copy) {
    return nullptr;
  }
  std::memcpy(copy, data, length);
  const size_t allocated = MEM_block_length(copy);
  if (allocated > length) {
    std::memset(static_cast<char *>(copy) + length, 0, allocated - length);
  }
  info->length = length;
  return copy;
}

void *qvo_read_struct(FileData *fd, BHead *bhead, const char *alloc_name)
{
  qvo_RecordInfo info;
  return qvo_read_record(fd, bhead, alloc_name, &info);
}

static bool qvo_bhead_stores(const FileData *fd, const BHead *bhead, const char *struct_name)
{
  if (!fd->filesdna || bhead->SDNAnr <= 0 || bhead->SDNAnr >= fd->filesdna->struct_count) {
    return false;
  }
  const short type = fd->filesdna->struct_table[bhead->SDNAnr][0];
  return std::strcmp(fd->filesdna->type_names[type], struct_name) == 0;
}

static void *qvo_read_record_of(FileData *fd, BHead *bhead, const char *struct_name,
                                const char *alloc_name, qvo_RecordInfo *info)
{
  *info = {-1, 0, 0};
  if (!bhead || !qvo_bhead_stores(fd, bhead, struct_name)) {
    return nullptr;
  }
  void *record = qvo_read_record(fd, bhead, alloc_name, info);
  /* A record shorter than the program's struct cannot be used as one. */
  if (record && (info->struct_index < 0 ||
                 info->length < size_t(SDNA_struct_length(fd->memsdna, info->struct_index)))) {
    MEM_free_block(record);
    return nullptr;
  }
  return record;
}

void *qvo_read_struct_of(FileData *fd, BHead *bhead, const char *struct_name,
                         const char *alloc_name)
{
  qvo_RecordInfo info;
  return qvo_read_record_of(fd, bhead, struct_name, alloc_name, &info);
}

/* ---------------------------------------------------------------------- */
/* Clearing pointers                                                       */

static void qvo_clear_struct_pointers(const SDNA *sdna, int struct_index, char *record, int depth)
{
  const short *entry = sdna->struct_table[struct_index];
  const int first_struct_type = sdna->struct_table[0][0];
  size_t offset = 0;
  for (int f = 0; f < entry[1]; f++) {
    const int type = entry[2 + 2 * f];
    const int name_index = entry[3 + 2 * f];
    const char *name = sdna->name_table[name_index];
    const int size = SDNA_field_size(sdna, name_index, type);
    if (name[0] == '*' || (name[0] == '(' && name[1] == '*')) {
      std::memset(record + offset, 0, size_t(size));
    } else if (type >= first_struct_type && depth < 64) {
      const int nested = SDNA_struct_index(const_cast<SDNA *>(sdna), sdna->type_names[type]);
      const int element = sdna->type_lengths[type];
      const int count = SDNA_name_array_length(name);
      if (nested >= 0 && element > 0) {
        for (int k = 0; k < count; k++) {
          qvo_clear_struct_pointers(sdna, nested, record + offset + size_t(k) * size_t(element),
                                    depth + 1);
        }
      }
    }
    offset += size_t(size);
  }
}

bool qvo_clear_record_pointers(FileData *fd, const char *struct_name, void *record, int count)
{
  const int index = SDNA_struct_index(fd->memsdna, struct_name);
  const int length = SDNA_struct_length(fd->memsdna, index);
  if (index < 0 || length <= 0 || !record) {
    return false;
  }
  for (int i = 0; i < count; i++) {
    qvo_clear_struct_pointers(fd->memsdna, index,
                              static_cast<char *>(record) + size_t(i) * size_t(length), 0);
  }
  return true;
}

/* ---------------------------------------------------------------------- */
/* Per-type table                                                          */

struct qvo_IDTypeRow {
  short code;
  const char *struct_name; /* the program's struct of the data-block record */
  const char *data_tag;    /* allocation tag of the block's sub-blocks */
  QVO_ReadTypeSlots slots;
};

#define QVO_LIB_BLOCK_TAG "Data from Lib Block"

/* One row per list of Main. The screen struct is named "Screen" in every parsed schema. */
static qvo_IDTypeRow qvo_idtype_rows[] = {
    {ID_SC, "Scene", "Data from SCE", {}},
    {ID_LI, "Library", "Data from LI", {}},
    {ID_OB, "Object", "Data from OB", {}},
    {ID_ME, "Mesh", "Data from ME", {}},
    {ID_CU, "Curve", "Data from CU", {}},
    {ID_MB, "MetaBall", "Data from MB", {}},
    {ID_MA, "Material", "Data from MA", {}},
    {ID_TE, "Tex", "Data from TE", {}},
    {ID_IM, "Image", "Data from IM", {}},
    {ID_WV, "Wave", QVO_LIB_BLOCK_TAG, {}},
    {ID_LT, "Lattice", "Data from LT", {}},
    {ID_LA, "Lamp", "Data from LA", {}},
    {ID_CA, "Camera", "Data from CA", {}},
    {ID_IP, "Ipo", "Data from IP", {}},
    {ID_KE, "Key", "Data from KE", {}},
    {ID_WO, "World", "Data from WO", {}},
    {ID_SR, "Screen", "Data from SCR", {}},
    {ID_PY, "Script", QVO_LIB_BLOCK_TAG, {}},
    {ID_VF, "VFont", "Data from VF", {}},
    {ID_TX, "Text", "Data from TXT", {}},
    {ID_SO, "bSound", "Data from SO", {}},
    {ID_GR, "Group", "Data from GR", {}},
    {ID_AR, "bArmature", "Data from AR", {}},
    {ID_AC, "bAction", "Data from AC", {}},
    {ID_NT, "bNodeTree", "Data from NT", {}},
    {ID_BR, "Brush", "Data from BR", {}},
    {ID_PA, "ParticleSettings", "Data from PA", {}},
    {ID_WM, "wmWindowManager", QVO_LIB_BLOCK_TAG, {}},
    {ID_GD, "bGPdata", "Data from GD", {}},
};

static bool qvo_reading_without_readers_on_purpose = false;

void QVO_read_without_block_readers_on_purpose(bool on_purpose)
{
  qvo_reading_without_readers_on_purpose = on_purpose;
}

static bool qvo_any_block_reader()
{
  for (const qvo_IDTypeRow &row : qvo_idtype_rows) {
    if (row.slots.direct_link) {
      return true;
    }
  }
  return false;
}

static qvo_IDTypeRow *qvo_idtype_row(short code)
{
  for (qvo_IDTypeRow &row : qvo_idtype_rows) {
    if (row.code == code) {
      return &row;
    }
  }
  return nullptr;
}

QVO_ReadTypeSlots *qvo_read_type_slots(short code)
{
  qvo_IDTypeRow *row = qvo_idtype_row(code);
  return row ? &row->slots : nullptr;
}

const char *qvo_idcode_struct_name(short code)
{
  if (code == ID_ID) {
    return "ID";
  }
  const qvo_IDTypeRow *row = qvo_idtype_row(code);
  return row ? row->struct_name : nullptr;
}

/* ---------------------------------------------------------------------- */
/* Data blocks                                                             */

/* The two-letter code of a block code, or 0 when it is none (a word code or garbage). */
static short qvo_block_idcode(int code)
{
  if ((uint32_t(code) >> 16) != 0 || (code & 0xFF) == 0 || ((code >> 8) & 0xFF) == 0) {
    return 0;
  }
  return short(code);
}

BHead *qvo_read_subblocks(FileData *fd, BHead *bhead, const char *tag)
{
  while (bhead && bhead->code == QVO_CODE_DATA) {
    qvo_RecordInfo info;
    void *data = qvo_read_record(fd, bhead, tag, &info);
    if (data &&
        !(bhead->old && qvo_map_insert_record(fd->datamap, bhead->old, data, 0, 0,
                                              info.struct_index, info.count, info.length))) {
      MEM_free_block(data);
    }
    bhead = qvo_bhead_next(fd, bhead);
  }
  qvo_datamap_mark_duplicates(fd);
  return bhead;
}

/* With no direct-link slot nothing restores the record's pointers: they are all nulled but for
 * the header's list links and library, which the core set. */
static void qvo_clear_unlinked_datablock(FileData *fd, const char *struct_name, ID *id, int count)
{
  void *next = id->next, *prev = id->prev;
  Library *lib = id->lib;
  IDProperty *properties = id->properties;
  qvo_clear_record_pointers(fd, struct_name, id, count);
  id->next = next;
  id->prev = prev;
  id->lib = lib;
  id->properties = properties;
}

BHead *qvo_read_datablock(FileData *fd, Main *main, BHead *bhead, int flag, ID **r_id)
{
  if (r_id) {
    *r_id = nullptr;
  }
  const bool placeholder = bhead->code == QVO_idcode_block_code(ID_ID);
  short code = placeholder ? ID_ID : qvo_block_idcode(bhead->code);
  const char *struct_name = code ? qvo_idcode_struct_name(code) : nullptr;
  ListBase *list = placeholder ? nullptr : QKE_main_list_of_idcode(main, code);
  if (!struct_name || (!placeholder && !list)) {
    return qvo_bhead_next(fd, bhead);
  }

  qvo_RecordInfo info;
  ID *id = static_cast<ID *>(qvo_read_record_of(fd, bhead, struct_name, "lib block", &info));
  if (!id) {
    return qvo_bhead_next(fd, bhead);
  }
  if (placeholder) {
    /* A placeholder names a data block of a library: its own name gives the type. */
    code = ID_CODE(id->name[0], id->name[1]);
    list = QKE_main_list_of_idcode(main, code);
    if (!list || code == ID_LI || code == ID_ID || !main->curlib) {
      MEM_free_block(id);
      return qvo_bhead_next(fd, bhead);
    }
  } else {
    /* The kernel dispatches on the name's code: it must be the list's. */
    id->name[0] = char(code & 0xFF);
    id->name[1] = char((code >> 8) & 0xFF);
  }
  id->name[sizeof(id->name) - 1] = '\0';
  if (code == ID_LI) {
    /* Library paths are opened and compared as strings before anything else looks at them;
     * the reader state and parent are the running program's, never the document's. */
    Library *lib = reinterpret_cast<Library *>(id);
    lib->name[sizeof(lib->name) - 1] = '\0';
    lib->filename[sizeof(lib->filename) - 1] = '\0';
    lib->filedata = nullptr;
    lib->parent = nullptr;
  }
  if (r_id) {
    *r_id = id;
  }

  qvo_map_insert_record(fd->libmap, bhead->old, id, bhead->code,
                        placeholder ? 0 : QVO_ENTRY_COMPLETE, info.struct_index, info.count,
                        info.length);
  QVI_list_push_back(list, id);
  if (fd->id_names) {
    qvo_id_names_added(fd, list, id);
  }
  id->flag = short((id->flag & 0xFF00) | (flag & 0xFF) | QVO_ID_FLAG_NEED_LINK);
  id->lib = main->curlib;
  id->us = (id->flag & ID_FLAG_FAKEUSER) ? 1 : 0;
  id->icon_id = 0;
  id->newid = nullptr;
  if (placeholder) {
    id->properties = nullptr;
    return qvo_bhead_next(fd, bhead);
  }

  const qvo_IDTypeRow *row = qvo_idtype_row(code);
  bhead = qvo_read_subblocks(fd, qvo_bhead_next(fd, bhead), row->data_tag);

  IDProperty *old_properties = id->properties;
  if (row->slots.direct_link) {
    row->slots.direct_link(fd, main, id);
  } else {
    qvo_clear_unlinked_datablock(fd, struct_name, id, std::max(info.count, 1));
    if (!qvo_reading_without_readers_on_purpose && !qvo_any_block_reader()) {
      fd->unlinked_blocks++;
    }
  }
  /* A slot that restored the properties itself has replaced the old address. */
  if (id->properties == old_properties) {
    IDProperty *prop =
        static_cast<IDProperty *>(qvo_new_struct_address(fd, old_properties, "IDProperty", 1));
    id->properties = prop;
    if (prop) {
      prop->next = prop->prev = nullptr;
      qvo_restore_idprops(fd, prop, fd->flags & QVO_FD_SWITCH_ENDIAN);
    }
  }
  qvo_datamap_finish(fd);
  return bhead;
}

/* ---------------------------------------------------------------------- */
/* Library linking                                                         */

/* Screens and window managers first, then scenes and objects, meshes last: images used only by
 * face UV layers get their users from everything else first. Scripts link nothing; their rule
 * clears what the saving session installed. */
static const short qvo_resolve_order[] = {
    ID_WM, ID_SR, ID_SC, ID_OB, ID_CU, ID_MB, ID_MA, ID_TE, ID_IM, ID_IP, ID_KE, ID_WO, ID_LA,
    ID_LT, ID_TX, ID_CA, ID_SO, ID_GR, ID_AR, ID_AC, ID_VF, ID_PY, ID_NT, ID_BR, ID_PA, ID_ME,
};

void qvo_resolve_all(FileData *fd, Main *main)
{
  qvo_map_sort(fd->libmap);
  for (short code : qvo_resolve_order) {
    ListBase *list = QKE_main_list_of_idcode(main, code);
    const QVO_ReadTypeSlots *slots = qvo_read_type_slots(code);
    if (!list || !slots) {
      continue;
    }
    ID *id = static_cast<ID *>(list->first);
    while (id) {
      ID *next = static_cast<ID *>(id->next);
      if (id->flag & QVO_ID_FLAG_NEED_LINK) {
        if (slots->lib_link) {
          slots->lib_link(fd, main, id);
        }
        id->flag &= short(~QVO_ID_FLAG_NEED_LINK);
      }
      id = next;
    }
    if (slots->lib_link_done) {
      slots->lib_link_done(fd, main);
    }
  }
  for (Library *lib = static_cast<Library *>(main->libraries.first); lib;
       lib = static_cast<Library *>(lib->id.next)) {
    lib->id.us = 1;
  }
}
