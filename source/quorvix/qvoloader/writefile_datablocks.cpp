/* Type writers: for each data-block type, the block's record under its two-letter code and then,
 * as "DATA" blocks, everything the record owns, in the order its direct linking relinks it.
 *
 * A block is written when it has users, or always in an undo step. Types marked "flush" empty
 * the write buffer after their last block, so that in undo memory files the next type starts a
 * new chunk and unchanged types share their chunks with the previous step.
 *
 * Node trees and F-curves have no records in the schema; the pointers to them are written as
 * stored and come back null. */

#include "datablock_io.h"

#include "QKE_customdata.h"

#include "QVO_format.h"
#include "writefile_intern.h"

#include "anim_types.h"
#include "brush_types.h"
#include "script_types.h"
#include "camera_types.h"
#include "colortools_types.h"
#include "group_types.h"
#include "id_types.h"
#include "image_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "text_types.h"
#include "texture_types.h"
#include "vfont_types.h"
#include "world_types.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstdint>

/* Every data-block record begins with its ID; the next block of the list is id.next. */
template <typename T> static T *qvo_next(T *block)
{
  // The list link is untyped, so the cast is right only because a list holds blocks of a single
  // type.
  return static_cast<T *>(block->id.next);
}

// Writes one record of struct_name's full length starting at the ID's address, so the ID has to be
// the first member of the block. That address also becomes the block's old address, which stored
// pointers to it are matched against.
static void qvo_write_record(WriteData *wd, const char *struct_name, const ID *id)
{
  // The type comes from the first two characters of the name, not from a parameter: "MECube" gives
  // the code made of 'M' and 'E'. The prefix must therefore be intact, and struct_name must agree
  // with it.
  const short code = ID_CODE(id->name[0], id->name[1]);
  qvo_write_struct(wd, QVO_idcode_block_code(code), struct_name, 1, id);
}

static void qvo_flush(WriteData *wd)
{
  // Null data is the flush request of qvo_write_bytes; the length is ignored. With nothing
  // buffered, no chunk is added.
  qvo_write_bytes(wd, nullptr, 0);
}

/* The texture slots of a lamp, material or world: each set slot's record. */
static void qvo_write_mtex_slots(WriteData *wd, MTex *const *slots)
{
  // Unset slots need no test here, since qvo_write_struct writes nothing for a null pointer.
  for (int a = 0; a < MAX_MTEX; a++) {
    qvo_write_struct(wd, QVO_CODE_DATA, "MTex", 1, slots[a]);
  }
}

static void qvo_write_cameras(WriteData *wd, ListBase *list)
{
  for (Camera *cam = static_cast<Camera *>(list->first); cam; cam = qvo_next(cam)) {
    if (!qvo_writer_selects(wd, &cam->id)) {
      continue;
    }
    qvo_write_record(wd, "Camera", &cam->id);
    qvo_write_id_properties_of(wd, &cam->id);
    qvo_write_animdata(wd, cam->adt);
  }
}

static void qvo_write_lamps(WriteData *wd, ListBase *list)
{
  for (Lamp *la = static_cast<Lamp *>(list->first); la; la = qvo_next(la)) {
    if (!qvo_writer_selects(wd, &la->id)) {
      continue;
    }
    qvo_write_record(wd, "Lamp", &la->id);
    qvo_write_id_properties_of(wd, &la->id);
    qvo_write_animdata(wd, la->adt);
    qvo_write_mtex_slots(wd, la->mtex);
    qvo_write_curvemapping(wd, la->curfalloff);
    qvo_write_preview(wd, la->preview);
  }
}

static void qvo_write_images(WriteData *wd, ListBase *list)
{
  for (Image *ima = static_cast<Image *>(list->first); ima; ima = qvo_next(ima)) {
    if (!qvo_writer_selects(wd, &ima->id)) {
      continue;
    }
    qvo_write_record(wd, "Image", &ima->id);
    qvo_write_id_properties_of(wd, &ima->id);
    qvo_write_packedfile(wd, ima->packedfile);
    qvo_write_preview(wd, ima->preview);
  }
  // Placed after the loop, so all images share one run of buffer loads and the flush happens even
  // if none was selected.
  qvo_flush(wd);
}

static void qvo_write_vfonts(WriteData *wd, ListBase *list)
{
  for (VFont *vf = static_cast<VFont *>(list->first); vf; vf = qvo_next(vf)) {
    if (!qvo_writer_selects(wd, &vf->id)) {
      continue;
    }
    qvo_write_record(wd, "VFont", &vf->id);
    qvo_write_id_properties_of(wd, &vf->id);
    qvo_write_packedfile(wd, vf->packedfile);
  }
}

static void qvo_write_keys(WriteData *wd, ListBase *list)
{
  for (Key *key = static_cast<Key *>(list->first); key; key = qvo_next(key)) {
    if (!qvo_writer_selects(wd, &key->id)) {
      continue;
    }
    qvo_write_record(wd, "Key", &key->id);
    qvo_write_id_properties_of(wd, &key->id);
    qvo_write_animdata(wd, key->adt);
    // The list order of the key blocks is the order of the stored blocks: each KeyBlock record is
    // directly followed by its own data, if it has any.
    for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "KeyBlock", 1, kb);
      // Both factors must be positive before the casts below; a negative count would turn into a
      // huge size_t.
      if (kb->data && key->elemsize > 0 && kb->totelem > 0) {
        // The element size lives on the Key and the count on the KeyBlock: 12 bytes times 100
        // elements gives a raw block of 1200 bytes. Casting before multiplying keeps the product
        // from overflowing int, so that an oversized block reaches the length check of the raw
        // writer and fails the write there.
        qvo_write_raw(wd, QVO_CODE_DATA, size_t(key->elemsize) * size_t(kb->totelem), kb->data);
      }
    }
  }
  qvo_flush(wd);
}

static void qvo_write_worlds(WriteData *wd, ListBase *list)
{
  for (World *wrld = static_cast<World *>(list->first); wrld; wrld = qvo_next(wrld)) {
    if (!qvo_writer_selects(wd, &wrld->id)) {
      continue;
    }
    qvo_write_record(wd, "World", &wrld->id);
    qvo_write_id_properties_of(wd, &wrld->id);
    qvo_write_animdata(wd, wrld->adt);
    qvo_write_mtex_slots(wd, wrld->mtex);
    qvo_write_preview(wd, wrld->preview);
  }
}

// Unlike the other writers here, this one does not ask qvo_writer_selects: each text in the list
// is written, whatever its user count.
static void qvo_write_texts(WriteData *wd, ListBase *list)
{
  for (Text *text = static_cast<Text *>(list->first); text; text = qvo_next(text)) {
    /* A text held in memory only cannot be external: it would be saved without its lines. */
    if ((text->flags & TXT_ISMEM) && (text->flags & TXT_EXTERNAL)) {
      // This changes the live text and is not undone after the write. It comes before the record
      // is written so that the stored flags agree with the lines stored below.
      text->flags &= ~TXT_EXTERNAL;
    }
    qvo_write_record(wd, "Text", &text->id);
    qvo_write_string(wd, text->name);
    qvo_write_id_properties_of(wd, &text->id);
    // An external text stores only its record, name and properties; its lines and markers are left
    // out.
    if (text->flags & TXT_EXTERNAL) {
      continue;
    }
    // Two passes over the lines: first all TextLine records, then all character data. Merging the
    // loops would interleave the blocks and change the stored order.
    for (TextLine *line = static_cast<TextLine *>(text->lines.first); line; line = line->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "TextLine", 1, line);
    }
    for (TextLine *line = static_cast<TextLine *>(text->lines.first); line; line = line->next) {
      // A length of 0 still passes and stores the terminator alone; a negative one is skipped,
      // because converted to size_t it would no longer be a usable size.
      if (line->line && line->len >= 0) {
        // One more byte than len, for the terminator: a line of 5 characters asks for 6 bytes.
        const size_t length = size_t(line->len) + 1;
        // The second size is capped by the real allocation, in case len claims more than the line
        // holds. With len 10 and an 8-byte allocation, the block is asked for with length 11 but
        // only 8 bytes are given as available.
        qvo_write_raw_padded(wd, line->line, length, line->line,
                             std::min(length, MEM_block_length(line->line)));
      }
    }
    for (TextMarker *marker = static_cast<TextMarker *>(text->markers.first); marker;
         marker = marker->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "TextMarker", 1, marker);
    }
  }
  qvo_flush(wd);
}

static void qvo_write_groups(WriteData *wd, ListBase *list)
{
  for (Group *group = static_cast<Group *>(list->first); group; group = qvo_next(group)) {
    if (!qvo_writer_selects(wd, &group->id)) {
      continue;
    }
    qvo_write_record(wd, "Group", &group->id);
    qvo_write_id_properties_of(wd, &group->id);
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      qvo_write_struct(wd, QVO_CODE_DATA, "GroupObject", 1, go);
    }
  }
}

static void qvo_write_materials(WriteData *wd, ListBase *list)
{
  for (Material *ma = static_cast<Material *>(list->first); ma; ma = qvo_next(ma)) {
    if (!qvo_writer_selects(wd, &ma->id)) {
      continue;
    }
    qvo_write_record(wd, "Material", &ma->id);
    qvo_write_id_properties_of(wd, &ma->id);
    qvo_write_animdata(wd, ma->adt);
    qvo_write_mtex_slots(wd, ma->mtex);
    // A material without a ramp has a null pointer here and gets no block for it.
    qvo_write_struct(wd, QVO_CODE_DATA, "ColorBand", 1, ma->ramp_col);
    qvo_write_struct(wd, QVO_CODE_DATA, "ColorBand", 1, ma->ramp_spec);
    qvo_write_embedded_nodetree(wd, ma->nodetree);
    qvo_write_preview(wd, ma->preview);
  }
}

static void qvo_write_textures(WriteData *wd, ListBase *list)
{
  for (Tex *tex = static_cast<Tex *>(list->first); tex; tex = qvo_next(tex)) {
    if (!qvo_writer_selects(wd, &tex->id)) {
      continue;
    }
    qvo_write_record(wd, "Tex", &tex->id);
    qvo_write_id_properties_of(wd, &tex->id);
    qvo_write_animdata(wd, tex->adt);
    // Only the record that belongs to the texture's current type is written. An EnvMap still
    // attached to a texture of another type, for instance, gets no block, while the color band
    // below is written for every type.
    if (tex->type == TEX_PLUGIN) {
      qvo_write_struct(wd, QVO_CODE_DATA, "PluginTex", 1, tex->plugin);
    }
    qvo_write_struct(wd, QVO_CODE_DATA, "ColorBand", 1, tex->coba);
    if (tex->type == TEX_ENVMAP) {
      qvo_write_struct(wd, QVO_CODE_DATA, "EnvMap", 1, tex->env);
    }
    // The pointer is tested here because its color band is read through it; the other types can
    // hand a null pointer straight to qvo_write_struct.
    if (tex->type == TEX_POINTDENSITY && tex->pd) {
      qvo_write_struct(wd, QVO_CODE_DATA, "PointDensity", 1, tex->pd);
      qvo_write_struct(wd, QVO_CODE_DATA, "ColorBand", 1, tex->pd->coba);
    }
    if (tex->type == TEX_VOXELDATA) {
      qvo_write_struct(wd, QVO_CODE_DATA, "VoxelData", 1, tex->vd);
    }
    qvo_write_embedded_nodetree(wd, tex->nodetree);
    qvo_write_preview(wd, tex->preview);
  }
  qvo_flush(wd);
}

static void qvo_write_scripts(WriteData *wd, ListBase *list)
{
  for (Script *script = static_cast<Script *>(list->first); script; script = qvo_next(script)) {
    if (!qvo_writer_selects(wd, &script->id)) {
      continue;
    }
    qvo_write_record(wd, "Script", &script->id);
    qvo_write_id_properties_of(wd, &script->id);
  }
}

static void qvo_write_brushes(WriteData *wd, ListBase *list)
{
  for (Brush *brush = static_cast<Brush *>(list->first); brush; brush = qvo_next(brush)) {
    if (!qvo_writer_selects(wd, &brush->id)) {
      continue;
    }
    qvo_write_record(wd, "Brush", &brush->id);
    qvo_write_id_properties_of(wd, &brush->id);
    qvo_write_curvemapping(wd, brush->curve);
  }
}

/* A partly hidden mesh stores its layers for the full element counts of its visibility record,
 * except the edge and face layers themselves, which hold the visible counts. */
static void qvo_write_mesh_customdata(WriteData *wd, Mesh *me)
{
  const PartialVisibility *pv = me->pv;
  if (!pv) {
    qvo_write_customdata(wd, &me->id, &me->vdata, me->totvert, -1, 0);
    qvo_write_customdata(wd, &me->id, &me->edata, me->totedge, -1, 0);
    qvo_write_customdata(wd, &me->id, &me->fdata, me->totface, -1, 0);
    return;
  }
  qvo_write_customdata(wd, &me->id, &me->vdata, pv->totvert, -1, 0);
  // With 120 visible edges out of 500, the CDMEdge layer is written with 120 elements and the
  // other edge layers with 500. The full edge array follows separately from old_edges; faces work
  // the same way.
  qvo_write_customdata(wd, &me->id, &me->edata, pv->totedge, CDMEdge, me->totedge);
  qvo_write_customdata(wd, &me->id, &me->fdata, pv->totface, CDMFace, me->totface);
}

static void qvo_write_meshes(WriteData *wd, ListBase *list)
{
  for (Mesh *me = static_cast<Mesh *>(list->first); me; me = qvo_next(me)) {
    if (!qvo_writer_selects(wd, &me->id)) {
      continue;
    }
    /* The unchecked-corners mark belongs to this session only; a reader bounds the corners. */
    const short flag = me->flag;
    // The bit is cleared on the live mesh just for the record. The writer has taken the bytes by
    // the time qvo_write_record returns, so the restore does not reach the stored copy.
    me->flag &= ~ME_CORNERS_UNCHECKED;
    qvo_write_record(wd, "Mesh", &me->id);
    // Puts back the saved value instead of setting the bit, which may not have been set before.
    me->flag = flag;
    qvo_write_id_properties_of(wd, &me->id);
    qvo_write_animdata(wd, me->adt);
    // Stores the array of material pointers, not the materials: 3 slots take 24 bytes with 8-byte
    // pointers. A count of 0 or a null array gives no block.
    qvo_write_pointer_array(wd, me->totcol, me->mat);
    qvo_write_mesh_customdata(wd, me);
    if (const PartialVisibility *pv = me->pv) {
      qvo_write_struct(wd, QVO_CODE_DATA, "PartialVisibility", 1, pv);
      // The count is checked before the cast, as a negative one would become a huge size; 10
      // vertices give a map of 40 bytes. A null map is skipped by the raw writer.
      if (pv->totvert > 0) {
        qvo_write_raw(wd, QVO_CODE_DATA, size_t(pv->totvert) * sizeof(int), pv->vert_map);
      }
      if (pv->totedge > 0) {
        qvo_write_raw(wd, QVO_CODE_DATA, size_t(pv->totedge) * sizeof(int), pv->edge_map);
      }
      // No count test is needed for the two arrays, because qvo_write_struct itself rejects counts
      // below 1. Each array is one block carrying its element count.
      qvo_write_struct(wd, QVO_CODE_DATA, "MFace", pv->totface, pv->old_faces);
      qvo_write_struct(wd, QVO_CODE_DATA, "MEdge", pv->totedge, pv->old_edges);
    }
  }
}

// Has to run before the first document write: a slot that is still null makes qvo_write_type pass
// over its type, and those blocks would be missing from the document without an error. Running it
// again stores the same functions.
void qvo_register_type_writers(void)
{
  // Row order has no effect on the document; that follows the slot table behind
  // qvo_id_writer_slot.
  const struct {
    short code;
    QVO_IDTypeWriteFn write;
  } writers[] = {
      {ID_IM, qvo_write_images},    {ID_CA, qvo_write_cameras},  {ID_LA, qvo_write_lamps},
      {ID_KE, qvo_write_keys},      {ID_WO, qvo_write_worlds},   {ID_GR, qvo_write_groups},
      {ID_MA, qvo_write_materials}, {ID_TE, qvo_write_textures}, {ID_BR, qvo_write_brushes},
      {ID_ME, qvo_write_meshes},    {ID_TX, qvo_write_texts},    {ID_VF, qvo_write_vfonts},
      {ID_PY, qvo_write_scripts},
  };
  for (const auto &row : writers) {
    // A code without a slot is ignored silently, so a new type needs an entry in the slot table as
    // well as a row here.
    if (QVO_IDTypeWriteFn *slot = qvo_id_writer_slot(row.code)) {
      *slot = row.write;
    }
  }
}
