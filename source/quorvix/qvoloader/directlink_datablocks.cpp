/* Direct linking per data-block type: right after a block and its "DATA" sub-blocks are read,
 * every pointer to one of its own sub-records is restored, run-time fields are cleared, and
 * pointers to other data blocks are left as old addresses for library linking.
 *
 * The reader hands each rule every pointer of its record: a field that is neither restored nor
 * left for library linking is cleared here, so no old address survives. Records of modules not
 * built yet (node trees, legacy multires) are not in the schema; their pointers
 * are cleared and their stored data is dropped. */

#include "datablock_io.h"

#include "readfile_intern.h"
#include "versioning.h"

#include "QKE_brush.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_texture_plugin.h"

#include "MEM_guardedalloc.h"
#include "QVI_endian.h"
#include "QVI_listbase.h"

#include "IMB_imbuf_types.h"

#include "anim_types.h"
#include "brush_types.h"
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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

/* Falloff preset a brush read without its curve gets (the smooth default). */
constexpr int QVO_BRUSH_DEFAULT_FALLOFF = 1;

/* Bytes of the undo history a text read from a document starts with. */
constexpr int QVO_TEXT_UNDO_LENGTH = 1024;

/* An index into an array of count entries; anything else becomes 0. */
template <typename T> static void qvo_clamp_index(T &index, int count)
{
  if (index < 0 || int(index) >= count) {
    index = 0;
  }
}

/* ---------------------------------------------------------------------- */
/* Sub-records of several types                                            */

/* A data block's record with every pointer cleared but its ID header, which the core set. */
template <typename T> static T qvo_take_datablock_pointers(FileData *fd, const char *name, T *block)
{
  const T stored = qvo_take_pointers(fd, name, block);
  block->id = stored.id;
  return stored;
}

static void qvo_restore_mtex(FileData *fd, MTex **slot)
{
  MTex *mtex = static_cast<MTex *>(qvo_new_struct_address(fd, *slot, "MTex", 1));
  *slot = mtex;
  if (!mtex) {
    return;
  }
  const MTex stored = qvo_take_pointers(fd, "MTex", mtex);
  mtex->object = stored.object; /* library linking */
  mtex->tex = stored.tex;
  qvo_terminate(mtex->uvname);
}

static void qvo_restore_mtex_slots(FileData *fd, MTex **slots, MTex *const *stored)
{
  for (int a = 0; a < MAX_MTEX; a++) {
    slots[a] = stored[a];
    qvo_restore_mtex(fd, &slots[a]);
  }
}

static ColorBand *qvo_restore_colorband(FileData *fd, const void *old)
{
  ColorBand *coba = static_cast<ColorBand *>(qvo_new_struct_address(fd, old, "ColorBand", 1));
  if (coba) {
    coba->tot = std::clamp<short>(coba->tot, 0, MAXCOLORBAND);
    qvo_clamp_index(coba->cur, MAXCOLORBAND);
  }
  return coba;
}

/* ---------------------------------------------------------------------- */
/* Types                                                                   */

static void qvo_restore_camera(FileData *fd, Main * /*main*/, ID *id)
{
  Camera *cam = reinterpret_cast<Camera *>(id);
  const Camera stored = qvo_take_datablock_pointers(fd, "Camera", cam);
  cam->adt = stored.adt;
  qvo_restore_animdata(fd, &cam->adt);
  cam->ipo = stored.ipo; /* library linking */
  cam->dof_ob = stored.dof_ob;
}

static void qvo_restore_lamp(FileData *fd, Main * /*main*/, ID *id)
{
  Lamp *la = reinterpret_cast<Lamp *>(id);
  const Lamp stored = qvo_take_datablock_pointers(fd, "Lamp", la);
  la->adt = stored.adt;
  qvo_restore_animdata(fd, &la->adt);
  qvo_restore_mtex_slots(fd, la->mtex, stored.mtex);
  qvo_clamp_index(la->texact, MAX_MTEX);
  la->curfalloff = stored.curfalloff;
  qvo_restore_curvemapping(fd, &la->curfalloff);
  la->preview = qvo_restore_preview(fd, stored.preview);
  la->ipo = stored.ipo; /* library linking */
}

static void qvo_restore_world(FileData *fd, Main * /*main*/, ID *id)
{
  World *wrld = reinterpret_cast<World *>(id);
  const World stored = qvo_take_datablock_pointers(fd, "World", wrld);
  wrld->adt = stored.adt;
  qvo_restore_animdata(fd, &wrld->adt);
  qvo_restore_mtex_slots(fd, wrld->mtex, stored.mtex);
  qvo_clamp_index(wrld->texact, MAX_MTEX);
  wrld->preview = qvo_restore_preview(fd, stored.preview);
  wrld->ipo = stored.ipo; /* library linking */
}

static void qvo_restore_group(FileData *fd, Main * /*main*/, ID *id)
{
  Group *group = reinterpret_cast<Group *>(id);
  const Group stored = qvo_take_datablock_pointers(fd, "Group", group);
  group->gobject = stored.gobject;
  qvo_relink_list(fd, &group->gobject, "GroupObject");
  for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
    go->lampren = nullptr; /* ob: library linking */
  }
}

/* The image buffers of an undo read come over from the previous main through the image map,
 * each taken once; any other read starts without buffers. */
static void qvo_restore_image_buffers(FileData *fd, Image *ima, const void *old_first)
{
  ImBuf *first = static_cast<ImBuf *>(qvo_new_image_address(fd, old_first));
  ImBuf *prev = nullptr;
  for (ImBuf *ibuf = first; ibuf;) {
    ImBuf *next = static_cast<ImBuf *>(qvo_new_image_address(fd, ibuf->next));
    ibuf->prev = prev;
    ibuf->next = next;
    prev = ibuf;
    ibuf = next;
  }
  ima->ibufs.first = first;
  ima->ibufs.last = prev;
}

static void qvo_restore_image(FileData *fd, Main * /*main*/, ID *id)
{
  Image *ima = reinterpret_cast<Image *>(id);
  const Image stored = qvo_take_datablock_pointers(fd, "Image", ima);
  qvo_terminate(ima->name);
  qvo_restore_image_buffers(fd, ima, stored.ibufs.first);
  if (!ima->ibufs.first) {
    ima->bindcode = 0;
  } else {
    /* Taken over with the buffers, so the previous main does not free it under us. */
    ima->gputexture = static_cast<GPUTexture *>(qvo_new_image_address(fd, stored.gputexture));
  }
  /* Render slots survive an undo step the same way; any other read starts without them. */
  for (int a = 0; a < IMA_MAX_RENDER_SLOT; a++) {
    ima->renders[a] = static_cast<RenderResult *>(qvo_new_image_address(fd, stored.renders[a]));
  }
  qvo_clamp_index(ima->render_slot, IMA_MAX_RENDER_SLOT);
  ima->last_render_slot = ima->render_slot;
  ima->packedfile = qvo_restore_packedfile(fd, stored.packedfile);
  ima->preview = qvo_restore_preview(fd, stored.preview);
  ima->ok = IMA_OK;
}

/* The outline cache is rebuilt from the file or the packed bytes on first use. */
static void qvo_restore_vfont(FileData *fd, Main * /*main*/, ID *id)
{
  VFont *vf = reinterpret_cast<VFont *>(id);
  const VFont stored = qvo_take_datablock_pointers(fd, "VFont", vf);
  qvo_terminate(vf->name);
  vf->data = nullptr;
  vf->packedfile = qvo_restore_packedfile(fd, stored.packedfile);
}

/* With the other byte order, the words of each element that hold floats: the element layout
 * is (count, kind) pairs ended by a zero count, and only float, point and Bezier kinds take
 * room in it. */
static void qvo_switch_key_block(const Key *key, KeyBlock *kb)
{
  unsigned char *element = static_cast<unsigned char *>(kb->data);
  for (int a = 0; a < kb->totelem; a++, element += key->elemsize) {
    int offset = 0;
    for (int p = 0; p + 1 < int(sizeof(key->elemstr)) && key->elemstr[p]; p += 2) {
      const int count = static_cast<unsigned char>(key->elemstr[p]);
      const int kind = static_cast<unsigned char>(key->elemstr[p + 1]);
      if (kind != KEY_ELEM_POINT && kind != KEY_ELEM_BEZTRIPLE && kind != KEY_ELEM_BPOINT) {
        continue;
      }
      for (int w = 0; w < count && offset + 4 <= key->elemsize; w++, offset += 4) {
        std::reverse(element + offset, element + offset + 4);
      }
    }
  }
}

static void qvo_restore_key(FileData *fd, Main * /*main*/, ID *id)
{
  Key *key = reinterpret_cast<Key *>(id);
  const Key stored = qvo_take_datablock_pointers(fd, "Key", key);
  key->block = stored.block;
  qvo_relink_list(fd, &key->block, "KeyBlock");
  key->adt = stored.adt;
  qvo_restore_animdata(fd, &key->adt);
  key->refkey = stored.refkey;
  qvo_relink_shared(fd, reinterpret_cast<void **>(&key->refkey), "KeyBlock", 1);
  key->ipo = stored.ipo; /* library linking */
  key->from = stored.from;

  qvo_terminate(key->elemstr);
  const size_t element_size = key->elemsize > 0 ? size_t(key->elemsize) : 0;
  for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
    qvo_terminate(kb->name);
    qvo_terminate(kb->vgroup);
    kb->data = qvo_restore_raw_array(fd, kb->data, element_size, &kb->totelem);
    kb->weights = nullptr;
    if (kb->data && (fd->flags & QVO_FD_SWITCH_ENDIAN)) {
      qvo_switch_key_block(key, kb);
    }
  }
}

static void qvo_restore_material(FileData *fd, Main * /*main*/, ID *id)
{
  Material *ma = reinterpret_cast<Material *>(id);
  const Material stored = qvo_take_datablock_pointers(fd, "Material", ma);
  qvo_terminate(ma->strand_uvname);
  ma->adt = stored.adt;
  qvo_restore_animdata(fd, &ma->adt);
  qvo_restore_mtex_slots(fd, ma->mtex, stored.mtex);
  qvo_clamp_index(ma->texact, MAX_MTEX);
  ma->ramp_col = qvo_restore_colorband(fd, stored.ramp_col);
  ma->ramp_spec = qvo_restore_colorband(fd, stored.ramp_spec);
  ma->nodetree = qvo_restore_embedded_nodetree(fd, stored.nodetree);
  ma->preview = qvo_restore_preview(fd, stored.preview);
  ma->ipo = stored.ipo; /* library linking */
  ma->group = stored.group;
}

/* Everything of a plug-in record but its path and values belongs to the loaded library: a
 * document must never supply the functions or tables the texture code calls. */
static PluginTex *qvo_restore_plugin(FileData *fd, const void *old)
{
  PluginTex *pit = static_cast<PluginTex *>(qvo_new_struct_address(fd, old, "PluginTex", 1));
  if (pit) {
    qvo_clear_record_pointers(fd, "PluginTex", pit, 1);
    qvo_terminate(pit->name);
    pit->vars = std::clamp(pit->vars, 0, PLUGIN_TEX_MAX_VARS);
  }
  return pit;
}

static void qvo_restore_texture(FileData *fd, Main * /*main*/, ID *id)
{
  Tex *tex = reinterpret_cast<Tex *>(id);
  const Tex stored = qvo_take_datablock_pointers(fd, "Tex", tex);
  tex->adt = stored.adt;
  qvo_restore_animdata(fd, &tex->adt);

  tex->plugin = qvo_restore_plugin(fd, stored.plugin);
  /* The loader decides whether a library named by a document may be opened at all. */
  if (tex->plugin && QKE_texture_plugin_load(tex->plugin) == QKE_PLUGIN_LOADED &&
      tex->plugin->instance_init) {
    /* Stored as void (*)() by the record; the plug-in exported void (*)(void *). */
    reinterpret_cast<void (*)(void *)>(tex->plugin->instance_init)(tex->plugin->data);
  }
  tex->coba = qvo_restore_colorband(fd, stored.coba);

  tex->env = static_cast<EnvMap *>(qvo_new_struct_address(fd, stored.env, "EnvMap", 1));
  if (tex->env) {
    /* Its image, cube faces and render state are all rebuilt; only the object stays. */
    const EnvMap env = qvo_take_pointers(fd, "EnvMap", tex->env);
    tex->env->object = env.object; /* library linking */
    tex->env->ok = 0;
  }
  tex->pd = static_cast<PointDensity *>(qvo_new_struct_address(fd, stored.pd, "PointDensity", 1));
  if (tex->pd) {
    const PointDensity pd = qvo_take_pointers(fd, "PointDensity", tex->pd);
    tex->pd->object = pd.object; /* library linking */
    tex->pd->coba = qvo_restore_colorband(fd, pd.coba);
  }
  tex->vd = static_cast<VoxelData *>(qvo_new_struct_address(fd, stored.vd, "VoxelData", 1));
  if (tex->vd) {
    const VoxelData vd = qvo_take_pointers(fd, "VoxelData", tex->vd);
    tex->vd->object = vd.object; /* library linking */
    qvo_terminate(tex->vd->source_path);
  }
  tex->nodetree = qvo_restore_embedded_nodetree(fd, stored.nodetree);
  tex->preview = qvo_restore_preview(fd, stored.preview);
  tex->iuser.ok = 1;
  tex->ipo = stored.ipo; /* library linking */
  tex->ima = stored.ima;
}

static void qvo_restore_brush(FileData *fd, Main * /*main*/, ID *id)
{
  Brush *brush = reinterpret_cast<Brush *>(id);
  const Brush stored = qvo_take_datablock_pointers(fd, "Brush", brush);
  brush->curve = stored.curve;
  qvo_restore_curvemapping(fd, &brush->curve);
  if (!brush->curve) {
    QKE_brush_falloff_preset_apply(brush, QVO_BRUSH_DEFAULT_FALLOFF);
  }
  qvo_terminate(brush->mtex.uvname);
  brush->mtex.tex = stored.mtex.tex; /* library linking */
  brush->mtex.object = stored.mtex.object;
  brush->clone.image = stored.clone.image;
}

/* A line whose text is missing gets an empty one, and a text left without lines gets one empty
 * line: every text operation relies on lines with text. */
static char *qvo_empty_line_text(void)
{
  return static_cast<char *>(MEM_alloc_block_zeroed(1, "textline_string"));
}

static void qvo_restore_text_lines(FileData *fd, Text *text)
{
  qvo_relink_list(fd, &text->lines, "TextLine");
  for (TextLine *line = static_cast<TextLine *>(text->lines.first); line; line = line->next) {
    line->line = qvo_new_string_address(fd, line->line, nullptr);
    line->format = nullptr;
    if (!line->line) {
      line->line = qvo_empty_line_text();
    }
    const size_t measured = line->line ? std::strlen(line->line) : 0;
    if (line->len < 0 || size_t(line->len) != measured) {
      std::printf("Error loading text, line lengths differ\n");
      line->len = int(measured);
    }
  }
  if (text->lines.first) {
    return;
  }
  TextLine *line = MEM_calloc_struct<TextLine>("textline");
  if (line) {
    line->line = qvo_empty_line_text();
    QVI_list_push_back(&text->lines, line);
  }
}

static void qvo_restore_text(FileData *fd, Main * /*main*/, ID *id)
{
  Text *text = reinterpret_cast<Text *>(id);
  const Text stored = qvo_take_datablock_pointers(fd, "Text", text);
  text->name = qvo_new_string_address(fd, stored.name, nullptr);
  text->undo_pos = -1;
  text->undo_buf = static_cast<char *>(MEM_alloc_block_zeroed(QVO_TEXT_UNDO_LENGTH, "undo buf"));
  text->undo_len = text->undo_buf ? QVO_TEXT_UNDO_LENGTH : 0;
  text->lines = stored.lines;
  qvo_restore_text_lines(fd, text);
  text->markers = stored.markers;
  qvo_relink_list(fd, &text->markers, "TextMarker");
  /* Lines no list holds are dropped with the block's unclaimed records, and a cursor on one
   * with them; library linking puts a lost cursor back on the first line. */
  text->curl = stored.curl;
  qvo_relink_shared(fd, reinterpret_cast<void **>(&text->curl), "TextLine", 1);
  text->sell = stored.sell;
  qvo_relink_shared(fd, reinterpret_cast<void **>(&text->sell), "TextLine", 1);
  text->flags &= ~TXT_EXTERNAL;
  text->id.us = 1;
}

/* The record of a partly hidden mesh, or null when it is missing or does not match the mesh:
 * its maps and old elements must hold its full counts, which cannot be below the visible ones.
 * A record that is dropped frees what it had claimed. */
static PartialVisibility *qvo_restore_partial_visibility(FileData *fd, const Mesh *me,
                                                         const void *old)
{
  PartialVisibility *pv =
      static_cast<PartialVisibility *>(qvo_new_struct_address(fd, old, "PartialVisibility", 1));
  if (!pv) {
    return nullptr;
  }
  const PartialVisibility stored = qvo_take_pointers(fd, "PartialVisibility", pv);
  const bool counts_fit =
      pv->totvert >= me->totvert && pv->totedge >= me->totedge && pv->totface >= me->totface;
  if (counts_fit) {
    pv->vert_map =
        static_cast<int *>(qvo_new_array_address(fd, stored.vert_map, sizeof(int), pv->totvert));
    pv->edge_map =
        static_cast<int *>(qvo_new_array_address(fd, stored.edge_map, sizeof(int), pv->totedge));
    pv->old_faces =
        static_cast<MFace *>(qvo_new_struct_address(fd, stored.old_faces, "MFace", pv->totface));
    pv->old_edges =
        static_cast<MEdge *>(qvo_new_struct_address(fd, stored.old_edges, "MEdge", pv->totedge));
  }
  const bool complete = counts_fit && (pv->vert_map || pv->totvert == 0) &&
                        (pv->edge_map || pv->totedge == 0) && (pv->old_faces || pv->totface == 0) &&
                        (pv->old_edges || pv->totedge == 0);
  if (complete) {
    return pv;
  }
  for (void *claimed : {static_cast<void *>(pv->vert_map), static_cast<void *>(pv->edge_map),
                        static_cast<void *>(pv->old_faces), static_cast<void *>(pv->old_edges)}) {
    if (claimed) {
      MEM_free_block(claimed);
    }
  }
  MEM_free_block(pv);
  return nullptr;
}

/* The direct pointers of a mesh name the active layers of its sets; they are taken from the
 * restored sets rather than relinked, so they always point at arrays the sets own (the set
 * check may have replaced a short array). */
static void qvo_mesh_layer_pointers(Mesh *me)
{
  me->mvert = static_cast<MVert *>(CustomData_active_layer_data(&me->vdata, CDMVert));
  me->msticky = static_cast<MSticky *>(CustomData_active_layer_data(&me->vdata, CDMSticky));
  me->dvert = static_cast<MDeformVert *>(CustomData_active_layer_data(&me->vdata, CDMDeformVert));
  me->medge = static_cast<MEdge *>(CustomData_active_layer_data(&me->edata, CDMEdge));
  me->mface = static_cast<MFace *>(CustomData_active_layer_data(&me->fdata, CDMFace));
  me->mtface = static_cast<MTFace *>(CustomData_active_layer_data(&me->fdata, CDMTFace));
  me->mcol = static_cast<MCol *>(CustomData_active_layer_data(&me->fdata, CDMCol));
}

/* Owned records of struct_name at old, however many the document stored; r_count receives how
 * many. The element counts are cut to them when the arrays become layers. */
template <typename T>
static T *qvo_restore_fixed_array(FileData *fd, const void *old, const char *struct_name,
                                  int *r_count)
{
  return static_cast<T *>(qvo_new_struct_records(fd, old, struct_name, r_count));
}

/* Documents older than the element layers keep their elements in fixed arrays and leave the
 * layer sets empty. The arrays of an empty set are restored for the version conversions, which
 * work on them before making them layers; a newer document's arrays become layers at once, since
 * no conversion would take them over and the mesh frees only its layers. */
static void qvo_restore_mesh_fixed_arrays(FileData *fd, Mesh *me, const Mesh &stored,
                                          int totvert, int totface)
{
  int records = 0;
  if (me->vdata.totlayer == 0) {
    me->mvert = qvo_restore_fixed_array<MVert>(fd, stored.mvert, "MVert", &records);
    me->msticky = qvo_restore_fixed_array<MSticky>(fd, stored.msticky, "MSticky", &records);
    me->dvert = qvo_restore_fixed_array<MDeformVert>(fd, stored.dvert, "MDeformVert", &records);
    const int weighted = std::min(records, totvert);
    qvo_restore_dverts(fd, weighted, me->dvert);
    /* Entries past the vertices are never read again; their weights are not the mesh's. */
    for (int i = weighted; me->dvert && i < records; i++) {
      me->dvert[i].dw = nullptr;
      me->dvert[i].totweight = 0;
    }
  }
  if (me->edata.totlayer == 0) {
    me->medge = qvo_restore_fixed_array<MEdge>(fd, stored.medge, "MEdge", &records);
  }
  if (me->fdata.totlayer == 0) {
    me->mface = qvo_restore_fixed_array<MFace>(fd, stored.mface, "MFace", &records);
    me->mcol = qvo_restore_fixed_array<MCol>(fd, stored.mcol, "MCol", &records);
    me->tface = qvo_restore_fixed_array<TFace>(fd, stored.tface, "TFace", &records);
    /* The colour words hold four bytes in file order; the record conversion swapped them as
     * integers. */
    if (me->tface && (fd->flags & QVO_FD_SWITCH_ENDIAN)) {
      for (int a = 0; a < std::min(records, totface); a++) {
        for (int &word : me->tface[a].col) {
          word = QVI_endian_swap_int(word);
        }
      }
    }
  }
  const bool fixed = (me->vdata.totlayer == 0 && (me->mvert || me->msticky || me->dvert)) ||
                     (me->edata.totlayer == 0 && me->medge) ||
                     (me->fdata.totlayer == 0 && (me->mface || me->mcol || me->tface));
  if (fixed && fd->fileversion > QVO_VERSION_FIXED_MESH_ARRAYS) {
    qvo_version_mesh_custom_data(me);
  }
}

static bool qvo_corner_outside(int vertex, int totvert)
{
  return vertex < 0 || vertex >= totvert;
}

/* Why a kept partial-visibility record cannot be put back, or null when it can: putting it back
 * reads the vertices its map names and installs its hidden edges and faces over its own full
 * vertex count. */
static const char *qvo_partial_visibility_fault(const Mesh *me, const PartialVisibility *pv)
{
  const size_t available = me->mvert ? MEM_block_length(me->mvert) / sizeof(MVert) : 0;
  for (int i = 0; i < pv->totvert; i++) {
    if (pv->vert_map[i] < 0 || size_t(pv->vert_map[i]) >= available) {
      return "vertex map entry outside the vertex array";
    }
  }
  for (int i = 0; i < pv->totedge; i++) {
    const MEdge &edge = pv->old_edges[i];
    if (qvo_corner_outside(edge.v1, pv->totvert) || qvo_corner_outside(edge.v2, pv->totvert)) {
      return "hidden edge using a vertex outside the full mesh";
    }
  }
  for (int i = 0; i < pv->totface; i++) {
    const MFace &face = pv->old_faces[i];
    for (int corner : {face.v1, face.v2, face.v3, face.v4}) {
      if (qvo_corner_outside(corner, pv->totvert)) {
        return "hidden face using a vertex outside the full mesh";
      }
    }
  }
  return nullptr;
}

/* A record that would put back elements naming vertices nobody has is dropped with its hidden
 * elements: the sets were read for its full counts, the mesh keeps its visible part. */
static void qvo_mesh_check_partial_visibility(FileData *fd, Mesh *me)
{
  PartialVisibility *pv = me->pv;
  if (!pv) {
    return;
  }
  const char *fault = qvo_partial_visibility_fault(me, pv);
  if (!fault) {
    return;
  }
  qvo_note_record_damage(fd, "mesh \"%s\": hidden part discarded (%s)", me->id.name + 2, fault);
  const struct {
    CustomData *set;
    int visible, full;
  } sets[] = {{&me->vdata, me->totvert, pv->totvert},
              {&me->edata, me->totedge, pv->totedge},
              {&me->fdata, me->totface, pv->totface}};
  for (const auto &row : sets) {
    if (row.full > row.visible) {
      CustomData_release_elements(row.set, row.visible, row.full - row.visible);
    }
  }
  for (void *owned : {static_cast<void *>(pv->vert_map), static_cast<void *>(pv->edge_map),
                      static_cast<void *>(pv->old_faces), static_cast<void *>(pv->old_edges)}) {
    if (owned) {
      MEM_free_block(owned);
    }
  }
  MEM_free_block(pv);
  me->pv = nullptr;
}

static void qvo_mesh_bound_element_corners(FileData *fd, Mesh *me)
{
  const int bad = QKE_mesh_corners_bound(me, nullptr);
  if (bad > 0) {
    qvo_note_record_damage(fd,
                           "mesh \"%s\": %d of its edges and faces named vertices it does not have",
                           me->id.name + 2, bad);
  }
}

static void qvo_restore_mesh(FileData *fd, Main * /*main*/, ID *id)
{
  Mesh *me = reinterpret_cast<Mesh *>(id);
  const Mesh stored = qvo_take_datablock_pointers(fd, "Mesh", me);
  me->totvert = std::max(me->totvert, 0);
  me->totedge = std::max(me->totedge, 0);
  me->totface = std::max(me->totface, 0);

  int totcol = me->totcol;
  me->mat = reinterpret_cast<Material **>(qvo_new_pointer_array(fd, stored.mat, 0));
  if (me->mat) {
    totcol = std::clamp(totcol, 0, int(MEM_block_length(me->mat) / sizeof(void *)));
  }
  me->totcol = short(me->mat ? std::min(totcol, int(MAXMAT)) : 0);
  me->adt = stored.adt;
  qvo_restore_animdata(fd, &me->adt);

  me->pv = qvo_restore_partial_visibility(fd, me, stored.pv);
  int &totvert = me->pv ? me->pv->totvert : me->totvert;
  int &totedge = me->pv ? me->pv->totedge : me->totedge;
  int &totface = me->pv ? me->pv->totface : me->totface;
  me->vdata = stored.vdata;
  totvert = qvo_restore_customdata(fd, &me->vdata, totvert);
  me->edata = stored.edata;
  totedge = qvo_restore_customdata(fd, &me->edata, totedge);
  me->fdata = stored.fdata;
  totface = qvo_restore_customdata(fd, &me->fdata, totface);
  /* A cut count of the whole mesh cuts the shown part's too. */
  me->totvert = std::min(me->totvert, totvert);
  me->totedge = std::min(me->totedge, totedge);
  me->totface = std::min(me->totface, totface);
  qvo_mesh_layer_pointers(me);
  qvo_restore_mesh_fixed_arrays(fd, me, stored, totvert, totface);
  qvo_mesh_check_partial_visibility(fd, me);
  qvo_mesh_bound_element_corners(fd, me);

  me->totselect = 0;
  if (me->act_face < -1 || me->act_face >= me->totface) {
    me->act_face = -1;
  }
  me->ipo = stored.ipo; /* library linking */
  me->key = stored.key;
  me->texcomesh = stored.texcomesh;
}

/* ---------------------------------------------------------------------- */
/* Registration                                                            */

void qvo_register_direct_linkers(void)
{
  const struct {
    short code;
    QVO_DirectLinkFn link;
  } rules[] = {
      {ID_CA, qvo_restore_camera},   {ID_LA, qvo_restore_lamp},    {ID_WO, qvo_restore_world},
      {ID_GR, qvo_restore_group},    {ID_IM, qvo_restore_image},   {ID_KE, qvo_restore_key},
      {ID_MA, qvo_restore_material}, {ID_TE, qvo_restore_texture}, {ID_BR, qvo_restore_brush},
      {ID_ME, qvo_restore_mesh},     {ID_TX, qvo_restore_text},    {ID_VF, qvo_restore_vfont},
  };
  for (const auto &row : rules) {
    if (QVO_ReadTypeSlots *slots = qvo_read_type_slots(row.code)) {
      slots->direct_link = row.link;
    }
  }
}
