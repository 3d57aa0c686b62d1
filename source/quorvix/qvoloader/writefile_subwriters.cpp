/* Sub-writers shared by the data-block type writers: ID properties, animation data and NLA
 * strips, curve mappings, previews, packed files and mesh custom data.
 *
 * Each writes the "DATA" blocks of what a record owns, in the order the linkers relink them, so
 * the reader's data map finds almost every address at the entry after the last hit. Null
 * pointers and zero counts write nothing. */

#include "datablock_io.h"

#include "QVO_format.h"
#include "writefile_intern.h"

#include "QKE_customdata.h"
#include "QKE_global.h"

#include "MEM_guardedalloc.h"

#include "anim_types.h"
#include "colortools_types.h"
#include "customdata_types.h"
#include "id_types.h"
#include "idprop_types.h"
#include "meshdata_types.h"
#include "packedfile_types.h"
#include "previewimage_types.h"
#include "userdef_types.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

/* UserDef.flag: keep the large previews in documents. */
constexpr int QVO_USER_SAVE_PREVIEWS = 0x10000;

using qvo_BlockHeader = std::conditional_t<sizeof(void *) == 8, BHead8, BHead4>;

// Stores one untyped block whose header claims block_length bytes, of which only data_length are
// read from data and the rest are zeros. With block_length 6 and data_length 5, the header says 8
// and 3 zero bytes follow the data. The key is stored as an address and never read through.
void qvo_write_raw_padded(WriteData *wd, const void *key, size_t block_length, const void *data,
                          size_t data_length)
{
  // After an earlier error nothing more goes out, so no block follows one that was refused.
  if (!data || block_length == 0 || wd->error) {
    return;
  }
  // Lengths round up to a multiple of 4, in 64 bits so that one just under INT_MAX cannot overflow
  // before the test against it; the header's length is an int.
  const uint64_t rounded = (uint64_t(block_length) + 3) & ~uint64_t(3);
  if (rounded > uint64_t(INT_MAX)) {
    std::printf("error: block of %llu bytes is too large for a document\n",
                (unsigned long long)rounded);
    wd->error = 1;
    wd->error_number = EFBIG;
    return;
  }
  // Keeps rounded - data_length from wrapping below zero, which would make the zero fill run
  // almost without end.
  if (data_length > block_length) {
    data_length = block_length;
  }
  qvo_BlockHeader bhead = {};
  bhead.code = QVO_CODE_DATA;
  bhead.len = int(rounded);
  bhead.old = decltype(bhead.old)(uintptr_t(key));
  bhead.SDNAnr = 0;
  bhead.nr = 1;
  qvo_write_bytes(wd, &bhead, sizeof(bhead));
  qvo_write_bytes(wd, data, data_length);

  // The fill goes out in pieces of at most 256 bytes: 560 missing bytes become 256, 256 and 48.
  static const char zeros[256] = {};
  for (uint64_t left = rounded - data_length; left > 0;) {
    const size_t piece = left < sizeof(zeros) ? size_t(left) : sizeof(zeros);
    qvo_write_bytes(wd, zeros, piece);
    left -= piece;
  }
}

// A document leaves out data-blocks without users, while an undo write takes them too.
int qvo_writer_selects(const WriteData *wd, const ID *id)
{
  return id->us > 0 || qvo_writer_is_undo(wd);
}

/* ---------------------------------------------------------------------- */
/* ID properties                                                           */

void qvo_write_id_property(WriteData *wd, const IDProperty *prop)
{
  if (!prop) {
    return;
  }
  // The record comes first, then what it owns. Nested properties come back through this function,
  // so a whole tree is written depth first.
  qvo_write_struct(wd, QVO_CODE_DATA, "IDProperty", 1, prop);
  qvo_write_id_property_data(wd, prop);
}

// Writes only what the property owns, never its record. Array items need this split, because their
// records have already gone out together as one block.
void qvo_write_id_property_data(WriteData *wd, const IDProperty *prop)
{
  const void *pointer = prop->data.pointer;
  switch (prop->type) {
  case IDP_STRING: {
    /* len counts the terminator; the block holds one byte more, always zero. The text buffer
     * may be exactly len bytes, so only len bytes are read from it. */
    if (!pointer || prop->len <= 0) {
      return;
    }
    size_t text = size_t(prop->len);
    const size_t allocated = MEM_block_length(pointer);
    if (text > allocated) {
      text = allocated;
    }
    // For "hello", len is 6 and the block 7, rounded to 8: six bytes of text and two zeros.
    qvo_write_raw_padded(wd, pointer, size_t(prop->len) + 1, pointer, text);
    return;
  }
  case IDP_ARRAY: {
    if (!pointer) {
      return;
    }
    const size_t allocated = MEM_block_length(pointer);
    // The whole allocation is stored, including any spare room beyond len.
    qvo_write_raw(wd, QVO_CODE_DATA, allocated, pointer);
    // Here the elements are pointers to properties, so each property needs a block of its own
    // after the pointer array.
    if (prop->subtype == IDP_GROUP) {
      IDProperty *const *elements = static_cast<IDProperty *const *>(pointer);
      const size_t slots = allocated / sizeof(IDProperty *);
      // The slots of the allocation and len both bound the loop. The signed comparison makes a
      // negative len end it at once; compared as unsigned it would look huge.
      for (size_t i = 0; i < slots && int64_t(i) < int64_t(prop->len); i++) {
        qvo_write_id_property(wd, elements[i]);
      }
    }
    return;
  }
  case IDP_GROUP:
    for (const IDProperty *member = static_cast<const IDProperty *>(prop->data.group.first); member;
         member = member->next) {
      qvo_write_id_property(wd, member);
    }
    return;
  case IDP_IDPARRAY: {
    if (!pointer || prop->len <= 0) {
      return;
    }
    size_t count = size_t(prop->len);
    const size_t slots = MEM_block_length(pointer) / sizeof(IDProperty);
    if (count > slots) {
      count = slots;
    }
    // All items share one block under the array's address, so the loop after it adds only their
    // data.
    qvo_write_struct(wd, QVO_CODE_DATA, "IDProperty", int(count), pointer);
    const IDProperty *items = static_cast<const IDProperty *>(pointer);
    for (size_t i = 0; i < count; i++) {
      qvo_write_id_property_data(wd, &items[i]);
    }
    return;
  }
  default:
    /* Numbers live inside the record; reserved and unknown kinds own nothing. */
    return;
  }
}

void qvo_write_id_properties_of(WriteData *wd, const ID *id)
{
  qvo_write_id_property(wd, id->properties);
}

/* ---------------------------------------------------------------------- */
/* Animation data                                                          */

void qvo_write_nla_strips(WriteData *wd, const ListBase *strips)
{
  // The list is const but its strips are not: the flag change below stays in memory after the
  // write.
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips->first); strip; strip = strip->next) {
    /* The evaluation's recursion guard is never stored: a strip saved with it would not play. */
    strip->flag = int(unsigned(strip->flag) & ~0x80000000u);
    qvo_write_struct(wd, QVO_CODE_DATA, "NlaStrip", 1, strip);
    qvo_write_fcurves(wd, &strip->fcurves);
    qvo_write_fmodifiers(wd, &strip->modifiers);
    // Strips nested in this one get the same treatment at every depth, including the cleared flag.
    qvo_write_nla_strips(wd, &strip->strips);
  }
}

void qvo_write_animdata(WriteData *wd, const AnimData *adt)
{
  if (!adt) {
    return;
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "AnimData", 1, adt);
  qvo_write_fcurves(wd, &adt->drivers);
  for (const AnimOverride *aor = static_cast<const AnimOverride *>(adt->overrides.first); aor;
       aor = aor->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "AnimOverride", 1, aor);
    qvo_write_string(wd, aor->rna_path);
  }
  for (const NlaTrack *track = static_cast<const NlaTrack *>(adt->nla_tracks.first); track;
       track = track->next) {
    qvo_write_struct(wd, QVO_CODE_DATA, "NlaTrack", 1, track);
    qvo_write_nla_strips(wd, &track->strips);
  }
}

/* ---------------------------------------------------------------------- */
/* Curve mappings, previews, packed files                                  */

void qvo_write_curvemapping(WriteData *wd, const CurveMapping *cumap)
{
  if (!cumap) {
    return;
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "CurveMapping", 1, cumap);
  for (const CurveMap &cuma : cumap->cm) {
    // The count goes out as stored, so totpoint must not exceed the points held at curve.
    qvo_write_struct(wd, QVO_CODE_DATA, "CurveMapPoint", cuma.totpoint, cuma.curve);
  }
}

// Four bytes per pixel, so 32 by 32 gives 4096. The factors are widened before multiplying, and a
// size with no width or height gives 0, which stores no pixels.
static size_t qvo_preview_pixel_bytes(const PreviewImage *prv, int size)
{
  if (prv->w[size] <= 0 || prv->h[size] <= 0) {
    return 0;
  }
  return size_t(prv->w[size]) * size_t(prv->h[size]) * 4;
}

void qvo_write_preview(WriteData *wd, PreviewImage *prv)
{
  if (!prv) {
    return;
  }
  // A shallow copy, enough to put the large preview's size and pixel pointer back after the write.
  const PreviewImage kept = *prv;
  if (!(QKE_userdef.flag & QVO_USER_SAVE_PREVIEWS)) {
    prv->w[PREVIEW_SIZE_PREVIEW] = 0;
    prv->h[PREVIEW_SIZE_PREVIEW] = 0;
    prv->rect[PREVIEW_SIZE_PREVIEW] = nullptr;
  }
  // Must run while the large preview is still blanked, so that the stored record does not name
  // pixels that are not stored.
  qvo_write_struct(wd, QVO_CODE_DATA, "PreviewImage", 1, prv);
  for (int size = 0; size < PREVIEW_SIZE_COUNT; size++) {
    qvo_write_raw(wd, QVO_CODE_DATA, qvo_preview_pixel_bytes(prv, size), prv->rect[size]);
  }
  // Runs whether or not the preview was hidden; if it was not, the same values are written back.
  // An early return above this would lose the preview in memory.
  prv->w[PREVIEW_SIZE_PREVIEW] = kept.w[PREVIEW_SIZE_PREVIEW];
  prv->h[PREVIEW_SIZE_PREVIEW] = kept.h[PREVIEW_SIZE_PREVIEW];
  prv->rect[PREVIEW_SIZE_PREVIEW] = kept.rect[PREVIEW_SIZE_PREVIEW];
}

void qvo_write_packedfile(WriteData *wd, const PackedFile *pf)
{
  if (!pf) {
    return;
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "PackedFile", 1, pf);
  // A packed file without data still keeps its record.
  if (!pf->data || pf->size <= 0) {
    return;
  }
  /* A size beyond the allocation must not read past it: the rest of the block stays zero. */
  const size_t size = size_t(pf->size);
  qvo_write_raw_padded(wd, pf->data, size, pf->data, std::min(size, MEM_block_length(pf->data)));
}

/* ---------------------------------------------------------------------- */
/* Mesh custom data                                                        */

void qvo_write_dverts(WriteData *wd, int count, const MDeformVert *dverts)
{
  if (!dverts || count <= 0) {
    return;
  }
  // All vertex records form one block; the weight arrays follow in vertex order.
  qvo_write_struct(wd, QVO_CODE_DATA, "MDeformVert", count, dverts);
  for (int i = 0; i < count; i++) {
    if (dverts[i].dw) {
      qvo_write_struct(wd, QVO_CODE_DATA, "MDeformWeight", dverts[i].totweight, dverts[i].dw);
    }
  }
}

void qvo_write_mdisps(WriteData *wd, int count, const MDisps *mdisps, int external)
{
  if (!mdisps || count <= 0) {
    return;
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "MDisps", count, mdisps);
  // For an external layer only the records are stored, without the displacements.
  if (external) {
    return;
  }
  for (int i = 0; i < count; i++) {
    if (mdisps[i].disps && mdisps[i].totdisp > 0) {
      // Three floats per displacement, so a totdisp of 16 takes 192 bytes.
      qvo_write_raw(wd, QVO_CODE_DATA, size_t(mdisps[i].totdisp) * 3 * sizeof(float),
                    mdisps[i].disps);
    }
  }
}

// count is the element count for every layer except those of partial_type, which use
// partial_count. Deform-vertex and displacement layers take count regardless.
void qvo_write_customdata(WriteData *wd, ID *id, CustomData *data, int count, int partial_type,
                          int partial_count)
{
  // Runs before any layer record is written; an undo write leaves the external file alone.
  if (data->external && !qvo_writer_is_undo(wd)) {
    CustomData_external_save(data, id, CD_MASK_MESH, count, 0);
  }
  // Stores the array to its full capacity, maxlayer, while the loop below visits only the totlayer
  // layers in use.
  qvo_write_struct(wd, QVO_CODE_DATA, "CustomDataLayer", data->maxlayer, data->layers);

  for (int i = 0; i < data->totlayer && data->layers; i++) {
    const CustomDataLayer &layer = data->layers[i];
    // Elements of this type and of CDMDisps own arrays themselves, so a plain struct write would
    // store their pointers without the contents.
    if (layer.type == CDMDeformVert) {
      qvo_write_dverts(wd, count, static_cast<const MDeformVert *>(layer.data));
      continue;
    }
    if (layer.type == CDMDisps) {
      qvo_write_mdisps(wd, count, static_cast<const MDisps *>(layer.data),
                       layer.flag & CD_FLAG_EXTERNAL);
      continue;
    }
    const char *struct_name = nullptr;
    int struct_count = 0;
    CustomData_type_file_info(layer.type, &struct_name, &struct_count);
    // A type without a struct name cannot be described in the document; its data is skipped and
    // the remaining layers are still written.
    if (!struct_name || !struct_name[0]) {
      std::printf("error: this CustomDataLayer must not be written to file\n");
      continue;
    }
    const int elements = layer.type == partial_type ? partial_count : count;
    // Multiplied in 64 bits: 600 million elements of 4 structs make 2.4 billion records, more than
    // an int holds.
    const int64_t records = int64_t(elements) * int64_t(struct_count);
    if (records > INT_MAX) {
      std::printf("error: custom-data layer of %lld records is too large for a document\n",
                  (long long)records);
      // Marks the whole write as failed and stops here, so the remaining layers and the external
      // record are not attempted.
      wd->error = 1;
      wd->error_number = EFBIG;
      return;
    }
    qvo_write_struct(wd, QVO_CODE_DATA, struct_name, int(records), layer.data);
  }
  qvo_write_struct(wd, QVO_CODE_DATA, "CustomDataExternal", 1, data->external);
}
