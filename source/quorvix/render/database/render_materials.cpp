/* Render materials of object slots, the per-object cache of original coordinates, and the
 * volume materials that contain the camera. */

#include "convert.h"

#include "QKE_curve.h"
#include "RE_database.h"
#include "RE_render_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_mball.h"
#include "QKE_material.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"

#include "material_types.h"
#include "node_types.h"
#include "object_types.h"
#include "texture_types.h"
#include "volumetric.h"

/* Material.texco: face layers are needed (asked for by the speed-vector build). */
static const int re_texco_need_uv = 0x0800;
/* RenderData.mode bit that asks for face layers. */
static const int re_mode_need_uv = 0x100000;
static const int re_ma_cast_buffer_shadows = 0x2000000;
/* RenderSession.flags: the database holds z-transparent faces. */
static const short re_flag_ztra = 0x1;
/* The mapto bits of a slot that the summary counts: colour, specular colour, mirror,
 * reflection, specularity, emit, alpha. Normal (0x2) is left out on purpose. */
static const int re_mapto_summary = 0x01 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80;
// The node type whose id is read as a nested node tree.
static const short re_node_group = 2;

// Needs both mode bits. The session flag is only ever set here, so one such material marks the
// whole database.
static void re_material_ztra_note(RenderSession *re, const Material *ma)
{
  if ((ma->mode & MA_TRANSP) && (ma->mode & MA_ZTRANSP)) {
    re->flags |= re_flag_ztra;
  }
}

// Rebuilt from zero, so repeated calls give the same result. Slots without a texture add nothing;
// a slot with mapto 0x03 adds only 0x01, because the normal bit is masked out.
void render_material_mapping_summary(Material *ma)
{
  ma->mapto_textured = 0;
  for (int a = 0; a < MAX_MTEX; a++) {
    const MTex *mtex = ma->mtex[a];
    if (mtex && mtex->tex) {
      ma->mapto_textured |= mtex->mapto & re_mapto_summary;
    }
  }
}

// Marks materials used by nodes and walks down into groups. The first two letters of an id name
// tell its type. The recursion ends only if no group contains itself.
void render_node_materials_mark(RenderSession *re, bNodeTree *ntree)
{
  for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
    if (!node->id) {
      continue;
    }
    if (node->id->name[0] == 'M' && node->id->name[1] == 'A') {
      Material *ma = reinterpret_cast<Material *>(node->id);
      ma->flag |= MA_IS_USED;
      re_material_ztra_note(re, ma);
    } else if (node->type == re_node_group) {
      render_node_materials_mark(re, reinterpret_cast<bNodeTree *>(node->id));
    }
  }
}

// Gives a material even for an empty slot, by falling back to the shared default. The flags are
// changed on the material itself, so they show wherever else it is used.
Material *render_material_get(RenderSession *re, Object *ob, int slot)
{
  Material *ma = QKE_object_material_get(ob, slot);
  if (!ma) {
    ma = &QKE_material_default;
  }
  if (re->settings.mode & re_mode_need_uv) {
    ma->texco |= re_texco_need_uv;
  }
  // Must come before the z-transparency note, which tests the MA_TRANSP bit set here.
  if (ma->material_type == MA_TYPE_VOLUME) {
    ma->mode &= ~re_ma_cast_buffer_shadows;
    ma->mode |= MA_TRANSP;
  }
  re_material_ztra_note(re, ma);
  ma->flag |= MA_IS_USED;
  if (ma->nodetree && ma->use_nodes) {
    render_node_materials_mark(re, ma->nodetree);
  }
  render_material_mapping_summary(ma);
  return ma;
}

static void re_orco_cache_ensure(RenderSession *re, const char *tag)
{
  if (!re->orco_cache) {
    re->orco_cache = QVI_ghash_create(QVI_ghash_ptr_hash, QVI_ghash_ptr_compare, tag);
  }
}

// Looks in the cache first and builds the coordinates on a miss, for curves, text, surfaces and
// metaballs only. The cache owns the array, so the caller must not free it. A null result is not
// stored, so the next call tries again.
float *render_object_orco_get(RenderSession *re, Object *ob)
{
  if (re->orco_cache) {
    float *orco = static_cast<float *>(QVI_ghash_lookup(re->orco_cache, ob));
    if (orco) {
      return orco;
    }
  }

  float *orco = nullptr;
  switch (ob->type) {
  case OB_CURVE:
  case OB_TEXT:
    orco = reinterpret_cast<float *>(QKE_curve_orco(re->scene, ob));
    break;
  case OB_SURFACE:
    orco = reinterpret_cast<float *>(QKE_surface_orco(ob));
    break;
  case OB_META:
    orco = QKE_mball_orco(ob);
    break;
  default:
    return nullptr;
  }
  if (orco) {
    re_orco_cache_ensure(re, "get_object_orco gh");
    // An array that cannot be stored would have no owner, so it is freed and the caller gets null.
    if (!re->orco_cache || !QVI_ghash_insert(re->orco_cache, ob, orco)) {
      MEM_free_block(orco);
      return nullptr;
    }
  }
  return orco;
}

// Takes over orco in either case: on success the cache owns it, on failure it is already freed, so
// the caller must not use it after a 0.
int render_object_orco_set(RenderSession *re, Object *ob, float *orco)
{
  re_orco_cache_ensure(re, "set_object_orco gh");
  if (!re->orco_cache || !QVI_ghash_insert(re->orco_cache, ob, orco)) {
    MEM_free_block(orco);
    return 0;
  }
  return 1;
}

static void re_orco_free(void *orco)
{
  if (orco) {
    MEM_free_block(orco);
  }
}

// Ends the life of every array the cache handed out. Clearing the pointer lets the next request
// start a new table.
void render_orco_cache_free(RenderSession *re)
{
  if (re->orco_cache) {
    QVI_ghash_delete(re->orco_cache, nullptr, re_orco_free);
    re->orco_cache = nullptr;
  }
}

void render_volumes_camera_inside(RenderSession *re)
{
  // Instances are tested in camera space, where the camera is the origin.
  const float camera[3] = {0.0f, 0.0f, 0.0f};
  for (VolumeObject *vo = static_cast<VolumeObject *>(re->volumes.first); vo; vo = vo->next) {
    for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
         obi = obi->next) {
      if (obi->object_ren != vo->obr) {
        continue;
      }
      if (RE_point_inside_instance(re, obi, camera)) {
        // Adds one record for each instance that holds the camera, so a volume with several
        // instances can appear more than once.
        CameraInsideVolume *civ = MEM_calloc_struct<CameraInsideVolume>("camera inside material");
        civ->ma = vo->ma;
        civ->obi = obi;
        QVI_list_push_back(&re->camera_volumes, civ);
      }
    }
  }
}
