/* Texture data blocks: defaults, copy, free, make-local and the per-type dispatch. */

#include "QKE_texture.h"
#include "HOOK_registry.h"

#include "QKE_colorband.h"
#include "QKE_global.h"
#include "QKE_icons.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_material_hooks.h"
#include "QKE_object_hooks.h"
#include "QKE_scene.h"
#include "QKE_texture_hooks.h"
#include "QKE_texture_plugin.h"
#include "QKE_world.h"
#include "texture_intern.h"

#include "brush_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "world_types.h"

#include "MEM_guardedalloc.h"

// Creates, copies, frees and makes local the texture data blocks, and installs these operations
// for generic block code. A new texture gets its field values from the reset function, which also
// works on a texture already in use. Duplicate and release are two halves of one ownership rule:
// what the copy duplicates or counts as a user, release frees or uncounts. Making local builds on
// the copy and on a walk over the slots in the current main database. Calls through the hook
// tables are tested first, since an entry may be unset.
QKE_TextureHooks QKE_texture_hooks = {};
HOOK_TABLE_BEGIN(QKE_TextureHooks, QKE_texture_hooks)
  HOOK_SLOT(texture_slot_sample)
  HOOK_SLOT(texture_sample_plain)
  HOOK_SLOT(texture_mix_value)
  HOOK_SLOT(texture_mix_rgb)
  HOOK_SLOT(node_get_active_id)
  HOOK_SLOT(key_interp_weights)
  HOOK_SLOT(operator_int_get)
  HOOK_SLOT(operator_float_get)
  HOOK_SLOT(operator_float_set)
  HOOK_SLOT(operator_customdata_set)
HOOK_TABLE_END(QKE_texture_hooks)

void qke_tex_become_local(ID *id)
{
  // With lib cleared, a later make-local call on the same block returns at once.
  id->lib = nullptr;
  id->flag = 0;
  QKE_id_assign_unique_name(nullptr, id, nullptr);
}

void qke_tex_animdata_release(ID *id)
{
  if (QKE_scene_hooks.animdata_release) {
    QKE_scene_hooks.animdata_release(id);
  }
}

/* Defaults. */

void QKE_texture_reset_defaults(Tex *tex)
{
  // QKE_texture_add passes on the result of the block creation untested, so null has to be
  // accepted here.
  if (!tex) {
    return;
  }
  tex->type = TEX_CLOUDS;
  tex->stype = 0;
  tex->flag = TEX_CHECKER_ODD;
  tex->imaflag = TEX_INTERPOL | TEX_MIPMAP | TEX_USEALPHA;
  tex->extend = TEX_REPEAT;
  tex->cropxmin = tex->cropymin = 0.0f;
  tex->cropxmax = tex->cropymax = 1.0f;
  tex->texfilter = TXF_EWA;
  tex->afmax = 8;
  tex->xrepeat = tex->yrepeat = 1;
  tex->fie_ima = 2;
  tex->sfra = 1;
  tex->frames = 0;
  tex->offset = 0;
  tex->noisesize = 0.25f;
  tex->noisedepth = 2;
  tex->turbul = 5.0f;
  tex->nabla = 0.025f;
  tex->bright = 1.0f;
  tex->contrast = 1.0f;
  tex->filtersize = 1.0f;
  tex->rfac = tex->gfac = tex->bfac = 1.0f;

  /* Musgrave */
  tex->mg_H = 1.0f;
  tex->mg_lacunarity = 2.0f;
  tex->mg_octaves = 2.0f;
  tex->mg_offset = 1.0f;
  tex->mg_gain = 1.0f;
  tex->ns_outscale = 1.0f;
  tex->dist_amount = 1.0f;
  /* Voronoi */
  tex->vn_w1 = 1.0f;
  tex->vn_w2 = tex->vn_w3 = tex->vn_w4 = 0.0f;
  tex->vn_mexp = 2.5f;
  tex->vn_distm = 0;
  tex->vn_coltype = 0;
  tex->noisebasis = 0;
  tex->noisebasis2 = 0;

  // The owned records are reset in place and only where they exist; the reset creates none of
  // them.
  if (tex->env) {
    tex->env->stype = ENV_ANIM;
    tex->env->clipsta = 0.1f;
    tex->env->clipend = 100.0f;
    tex->env->cuberes = 600;
    tex->env->depth = 0;
  }
  if (tex->pd) {
    tex->pd->radius = 0.3f;
    tex->pd->falloff_type = TEX_PD_FALLOFF_STD;
  }
  if (tex->vd) {
    tex->vd->resol[0] = tex->vd->resol[1] = tex->vd->resol[2] = 0;
    tex->vd->interp_type = TEX_VD_LINEAR;
    tex->vd->file_format = TEX_VD_SMOKE;
  }
  PluginTex *plugin = tex->plugin;
  // varstr is set by QKE_texture_plugin_load and is null until a load succeeds, so the variables
  // of an unloaded plug-in keep their values.
  if (plugin && plugin->varstr) {
    const QKE_PluginVar *vars = static_cast<const QKE_PluginVar *>(plugin->varstr);
    // Both bounds are needed: vars says how many descriptions the plug-in has, PLUGIN_TEX_MAX_VARS
    // how many values data can hold.
    for (int a = 0; a < plugin->vars && a < PLUGIN_TEX_MAX_VARS; a++) {
      plugin->data[a] = vars[a].def;
    }
  }

  tex->iuser.ok = 1;
  tex->iuser.fie_ima = 2;
  tex->iuser.frames = 100;
  /* Resetting an existing texture must not lose its preview's memory. */
  QKE_previewimg_free(&tex->preview);
}

// Needs a current main database, as the new block is put in its texture list; returns null without
// one.
Tex *QKE_texture_add(const char *name)
{
  Main *main = QKE_globals.main;
  if (!main) {
    return nullptr;
  }
  Tex *tex = reinterpret_cast<Tex *>(QKE_id_create_in_list(&main->textures, ID_TE, name));
  QKE_texture_reset_defaults(tex);
  return tex;
}

/* Copy and free. */

static ColorBand *qke_colorband_duplicate(const ColorBand *coba)
{
  return coba ? static_cast<ColorBand *>(MEM_duplicate_block(coba)) : nullptr;
}

// The caller has to pass a record, not null. The copy shares the source's image and counts itself
// as a user of it, which QKE_texture_release_contents takes back.
static EnvMap *qke_envmap_duplicate(const EnvMap *env)
{
  EnvMap *copy = static_cast<EnvMap *>(MEM_duplicate_block(env));
  if (!copy) {
    return nullptr;
  }
  /* The rendered faces belong to the source. */
  for (ImBuf *&face : copy->cube) {
    face = nullptr;
  }
  // With its faces gone the copy has nothing rendered, so it must not be marked as valid.
  copy->ok = 0;
  QKE_id_user_increment(reinterpret_cast<ID *>(copy->ima));
  return copy;
}

static PointDensity *qke_pointdensity_duplicate(const PointDensity *pd)
{
  PointDensity *copy = static_cast<PointDensity *>(MEM_duplicate_block(pd));
  if (!copy) {
    return nullptr;
  }
  copy->coba = qke_colorband_duplicate(pd->coba);
  // The tree and the points stay with the source. QKE_pointdensity_release frees both, so a shared
  // pointer would be freed twice.
  copy->point_tree = nullptr;
  copy->point_data = nullptr;
  return copy;
}

static VoxelData *qke_voxeldata_duplicate(const VoxelData *vd)
{
  VoxelData *copy = static_cast<VoxelData *>(MEM_duplicate_block(vd));
  if (copy) {
    // The dataset is freed with its record, so the copy starts without one instead of pointing at
    // the source's.
    copy->dataset = nullptr;
  }
  return copy;
}

/* Without the node library no tree can be copied: the copy goes without one rather than
 * sharing the source's. */
static bNodeTree *qke_nodetree_duplicate(bNodeTree *tree)
{
  if (!tree) {
    return nullptr;
  }
  // The hook acts on the source tree, before it is copied, so duplicating a texture can change the
  // source's tree as well.
  if (QKE_material_hooks.ntree_end_exec) {
    QKE_material_hooks.ntree_end_exec(tree);
  }
  return QKE_scene_hooks.nodetree_copy ? QKE_scene_hooks.nodetree_copy(tree) : nullptr;
}

/* Every pointer the copy must own is replaced; where a record cannot be duplicated the copy
 * goes without it. */
Tex *QKE_texture_duplicate(Tex *tex)
{
  if (!tex) {
    return nullptr;
  }
  Tex *copy = reinterpret_cast<Tex *>(QKE_id_copy_generic(&tex->id));
  if (!copy) {
    return nullptr;
  }
  // Release takes a user from ima whatever the type is. The copy therefore either counts a user of
  // the image or holds no image; keeping the pointer without the count would upset the balance.
  if (copy->type == TEX_IMAGE) {
    QKE_id_user_increment(reinterpret_cast<ID *>(copy->ima));
  } else {
    copy->ima = nullptr;
  }
  // The load clears the handle taken over from the source and opens the library again, so each
  // record has an open of its own to close. If the load fails, the copy still keeps its record
  // with the name and the values.
  if (tex->plugin) {
    copy->plugin = static_cast<PluginTex *>(MEM_duplicate_block(tex->plugin));
    QKE_texture_plugin_load(copy->plugin);
  }
  copy->coba = qke_colorband_duplicate(tex->coba);
  copy->env = tex->env ? qke_envmap_duplicate(tex->env) : nullptr;
  copy->pd = tex->pd ? qke_pointdensity_duplicate(tex->pd) : nullptr;
  copy->vd = tex->vd ? qke_voxeldata_duplicate(tex->vd) : nullptr;
  copy->preview = QKE_previewimg_copy(tex->preview);
  copy->nodetree = qke_nodetree_duplicate(tex->nodetree);
  return copy;
}

// Frees what the texture owns and gives back the users it counts, but not the Tex block itself.
// Pointers are cleared as their records go, so the emptied texture does not point at freed memory.
void QKE_texture_release_contents(Tex *tex)
{
  if (!tex) {
    return;
  }
  QKE_texture_plugin_free(tex->plugin);
  tex->plugin = nullptr;
  if (tex->coba) {
    MEM_free_block(tex->coba);
    tex->coba = nullptr;
  }
  if (tex->env) {
    // The face pointers and the image pointer live in the record, so both are dealt with before
    // the block is freed.
    QKE_envmap_free_images(tex->env);
    QKE_id_user_decrement(reinterpret_cast<ID *>(tex->env->ima));
    MEM_free_block(tex->env);
    tex->env = nullptr;
  }
  QKE_pointdensity_release(tex->pd);
  tex->pd = nullptr;
  if (tex->vd) {
    if (tex->vd->dataset) {
      MEM_free_block(tex->vd->dataset);
    }
    MEM_free_block(tex->vd);
    tex->vd = nullptr;
  }
  /* The copy counts a user of the image; so does the document reader. */
  QKE_id_user_decrement(reinterpret_cast<ID *>(tex->ima));
  tex->ima = nullptr;
  qke_tex_animdata_release(&tex->id);
  QKE_previewimg_free(&tex->preview);
  QKE_icon_delete(&tex->id);
  tex->id.icon_id = 0;
  if (tex->nodetree) {
    // The hook must leave the tree block itself allocated, because it is freed just below whether
    // or not the hook is set.
    if (QKE_scene_hooks.nodetree_free) {
      QKE_scene_hooks.nodetree_free(tex->nodetree);
    }
    MEM_free_block(tex->nodetree);
    tex->nodetree = nullptr;
  }
}

/* Making local. */

/* Calls fn for every slot of the lamps, materials, worlds and brushes of main that uses tex. */
static void qke_texture_foreach_slot(Main *main, const Tex *tex,
                                     void (*fn)(ID *owner, MTex *slot, void *data), void *data)
{
  // The walk follows the lists of owners, not of textures, so fn may change slot->tex on the way.
  // An owner that uses tex in two slots is reported twice, once for each.
  for (Material *ma = static_cast<Material *>(main->materials.first); ma;
       ma = static_cast<Material *>(ma->id.next)) {
    for (MTex *slot : ma->mtex) {
      if (slot && slot->tex == tex) {
        fn(&ma->id, slot, data);
      }
    }
  }
  for (Lamp *la = static_cast<Lamp *>(main->lamps.first); la;
       la = static_cast<Lamp *>(la->id.next)) {
    for (MTex *slot : la->mtex) {
      if (slot && slot->tex == tex) {
        fn(&la->id, slot, data);
      }
    }
  }
  for (World *wo = static_cast<World *>(main->worlds.first); wo;
       wo = static_cast<World *>(wo->id.next)) {
    for (MTex *slot : wo->mtex) {
      if (slot && slot->tex == tex) {
        fn(&wo->id, slot, data);
      }
    }
  }
  for (Brush *br = static_cast<Brush *>(main->brushes.first); br;
       br = static_cast<Brush *>(br->id.next)) {
    // A brush holds its one slot by value, so there is no slot pointer to test for null.
    if (br->mtex.tex == tex) {
      fn(&br->id, &br->mtex, data);
    }
  }
}

// Flags are enough here: the decision depends on which kinds of user exist, not on how many there
// are.
struct qke_UserCount {
  bool local, library;
};

static void qke_count_user(ID *owner, MTex * /*slot*/, void *data)
{
  qke_UserCount *count = static_cast<qke_UserCount *>(data);
  if (owner->lib) {
    count->library = true;
  } else {
    count->local = true;
  }
}

struct qke_Repoint {
  Tex *from, *to;
};

// Moves one user from the old texture to the new one for each local slot. With two local slots and
// one library slot, from goes from 3 users to 1 and to goes from 0 to 2.
static void qke_repoint_local_slot(ID *owner, MTex *slot, void *data)
{
  qke_Repoint *repoint = static_cast<qke_Repoint *>(data);
  if (owner->lib) {
    return;
  }
  slot->tex = repoint->to;
  repoint->to->id.us++;
  repoint->from->id.us--;
}

/* 1. a local texture stays; 2. a library image it uses becomes local at once; 3. one user, or
 * only local users: the texture becomes local; 4. local and library users: the local slots get
 * a copy of their own. */
void QKE_texture_localize(Tex *tex)
{
  if (!tex || !tex->id.lib) {
    return;
  }
  // This comes before the decision about the texture, so the image becomes local even when the
  // texture itself stays in its library.
  if (tex->ima && tex->ima->id.lib) {
    qke_tex_become_local(&tex->ima->id);
  }
  // A single user needs no search: nobody else can be affected by the change.
  if (tex->id.us == 1) {
    qke_tex_become_local(&tex->id);
    return;
  }
  Main *main = QKE_globals.main;
  if (!main) {
    return;
  }
  qke_UserCount count = {false, false};
  qke_texture_foreach_slot(main, tex, qke_count_user, &count);
  // No local slot uses the texture, so it is left as library data.
  if (!count.local) {
    return;
  }
  if (!count.library) {
    qke_tex_become_local(&tex->id);
    return;
  }
  Tex *copy = QKE_texture_duplicate(tex);
  if (!copy) {
    return;
  }
  // The count starts at 0 because every repointed slot adds its own user; any other start would
  // leave the copy with too many.
  copy->id.us = 0;
  qke_Repoint repoint = {tex, copy};
  qke_texture_foreach_slot(main, tex, qke_repoint_local_slot, &repoint);
}

/* Per-type dispatch and the texture calls of other modules. */

static void qke_texture_free_id(ID *id)
{
  // The casts between ID and Tex in these wrappers rely on the ID being the first member of Tex.
  QKE_texture_release_contents(reinterpret_cast<Tex *>(id));
}

static ID *qke_texture_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_texture_duplicate(reinterpret_cast<Tex *>(id)));
}

static void qke_texture_make_local_id(ID *id)
{
  QKE_texture_localize(reinterpret_cast<Tex *>(id));
}

static int qke_texture_uses_nodes(const ID *id)
{
  return reinterpret_cast<const Tex *>(id)->use_nodes;
}

// Fills the operations through which generic code handles ID_TE blocks; entries not named here are
// left as they are.
void QKE_texture_idtype_init(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_TE);
  ops->free = qke_texture_free_id;
  ops->copy = qke_texture_copy_id;
  ops->make_local = qke_texture_make_local_id;
  ops->uses_nodes = qke_texture_uses_nodes;

  // The world type is set up from here too, so one call installs both types.
  QKE_world_idtype_init();

}
