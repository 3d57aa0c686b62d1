/* Material data blocks: defaults, creation, copy, free, make-local, naming by colour and the
 * material editor's copy buffer. */

#include "QKE_material.h"
#include "HOOK_registry.h"

#include "QKE_global.h"
#include "QKE_icons.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_material_hooks.h"
#include "QKE_scene.h"
#include "QKE_texture_hooks.h"

#include "group_types.h"
#include "node_types.h"
#include "object_types.h"
#include "texture_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <cmath>
#include <cstring>

// Zeroed storage until QKE_material_init_default fills in the settings. It is in no database list,
// which the naming code has to allow for.
Material QKE_material_default = {};
// The slots start out null, so each call through this table is preceded by a test of its slot.
QKE_MaterialHooks QKE_material_hooks = {};
HOOK_TABLE_BEGIN(QKE_MaterialHooks, QKE_material_hooks)
  HOOK_SLOT(ntree_begin_exec)
  HOOK_SLOT(ntree_end_exec)
  HOOK_SLOT(ntree_shader_texco_mode)
  HOOK_SLOT(ntree_foreach_node_id)
  HOOK_SLOT(gpu_material_free)
  HOOK_SLOT(gpu_materials_free_all)
HOOK_TABLE_END(QKE_material_hooks)

static Main *qke_main(void)
{
  // Can be null when no database is loaded, so callers test the result before they reach into its
  // lists.
  return QKE_globals.main;
}

static void qke_v3_set(float v[3], float x, float y, float z)
{
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// Sets only the fields named here and leaves texture slots, ramps and node tree alone, so it
// expects zeroed memory or a block whose other fields are already valid.
void QKE_material_init(Material *ma)
{
  if (!ma) {
    return;
  }
  ma->r = ma->g = ma->b = ma->ref = 0.8f;
  ma->specr = ma->specg = ma->specb = 1.0f;
  ma->mirr = ma->mirg = ma->mirb = 1.0f;
  ma->spectra = 1.0f;
  ma->amb = 1.0f;
  ma->alpha = 1.0f;
  ma->spec = ma->hasize = 0.5f;
  ma->har = 50;
  ma->starc = ma->ringc = 4;
  ma->linec = 12;
  ma->flarec = 1;
  ma->flaresize = ma->subsize = 1.0f;
  ma->flareboost = 1.0f;
  ma->seed2 = 6;
  ma->friction = 0.5f;
  ma->refrac = 4.0f;
  ma->roughness = 0.5f;
  ma->param[0] = 0.5f;
  ma->param[1] = 0.1f;
  ma->param[2] = 0.5f;
  ma->param[3] = 0.1f;
  ma->rms = 0.1f;
  ma->darkness = 1.0f;

  ma->strand_sta = ma->strand_end = 1.0f;

  ma->ang = 1.0f;
  ma->ray_depth = 2;
  ma->ray_depth_tra = 2;
  ma->fresnel_mir = 0.0f;
  ma->fresnel_tra = 0.0f;
  ma->fresnel_tra_i = 1.25f;
  ma->fresnel_mir_i = 1.25f;
  ma->tx_limit = 0.0f;
  ma->tx_falloff = 1.0f;
  ma->shad_alpha = 1.0f;

  ma->gloss_mir = ma->gloss_tra = 1.0f;
  ma->samp_gloss_mir = ma->samp_gloss_tra = 18;
  ma->adapt_thresh_mir = ma->adapt_thresh_tra = 0.005f;
  ma->dist_mir = 0.0f;
  ma->fadeto_mir = 0;

  ma->rampfac_col = 1.0f;
  ma->rampfac_spec = 1.0f;
  ma->pr_lamp = 3; /* two lamps: key and back */
  ma->pr_type = 1; /* sphere */
  // The pointer is dropped, not freed, so a material that owns a preview must release it before it
  // is initialised again.
  ma->preview = nullptr;

  qke_v3_set(ma->sss_radius, 1.0f, 1.0f, 1.0f);
  qke_v3_set(ma->sss_col, 1.0f, 1.0f, 1.0f);
  ma->sss_error = 0.05f;
  ma->sss_scale = 0.1f;
  ma->sss_ior = 1.3f;
  ma->sss_colfac = 1.0f;
  ma->sss_texfac = 0.0f;
  ma->sss_front = 1.0f;
  ma->sss_back = 1.0f;

  VolumeSettings &vol = ma->vol;
  vol.density = 1.0f;
  vol.emission = 0.0f;
  vol.scattering = 1.0f;
  vol.reflection = 1.0f;
  qke_v3_set(vol.emission_col, 1.0f, 1.0f, 1.0f);
  qke_v3_set(vol.transmission_col, 1.0f, 1.0f, 1.0f);
  qke_v3_set(vol.reflection_col, 1.0f, 1.0f, 1.0f);
  vol.density_scale = 1.0f;
  vol.depth_cutoff = 0.01f;
  vol.stepsize_type = 0; /* randomized */
  // This flag is added to whatever shadeflag already holds, whereas mode and shade_flag below are
  // replaced outright.
  vol.shadeflag |= MA_VOL_PRECACHESHADING;
  vol.shade_type = 1; /* shaded */
  vol.precache_resolution = 50;
  vol.stepsize = 0.2f;
  vol.ms_diff = 1.0f;
  vol.ms_intensity = 1.0f;
  vol.ms_spread = 0.2f;

  ma->mode = MA_TRACEBLE | MA_SHADBUF | MA_SHADOW | MA_RAYBIAS | MA_TANGENT_STR | MA_ZTRANSP;
  ma->shade_flag = MA_SHADE_APPROX_OCCLUSION;
}

void QKE_material_init_default(void)
{
  QKE_material_init(&QKE_material_default);
}

Material *QKE_material_add(const char *name)
{
  Main *main = qke_main();
  if (!main) {
    return nullptr;
  }
  // The result is not tested here because QKE_material_init accepts null; a failed creation is
  // simply returned as null.
  Material *ma = reinterpret_cast<Material *>(QKE_id_create_in_list(&main->materials, ID_MA, name));
  QKE_material_init(ma);
  return ma;
}

/* Owned parts. */

static MTex *qke_mtex_duplicate(const MTex *mtex)
{
  // A shallow copy: the texture and object pointers are shared with the source. User counts are
  // untouched, so a caller whose slots are counted must add the texture user itself.
  MTex *copy = static_cast<MTex *>(MEM_alloc_block(sizeof(MTex), "copymaterial"));
  if (copy) {
    std::memcpy(copy, mtex, sizeof(MTex));
  }
  return copy;
}

static ColorBand *qke_colorband_duplicate(const ColorBand *coba)
{
  return static_cast<ColorBand *>(MEM_duplicate_block(coba));
}

/* Without the node library no tree can be copied: the copy goes without one rather than
 * sharing the source's. */
static bNodeTree *qke_nodetree_duplicate(bNodeTree *tree)
{
  return (tree && QKE_scene_hooks.nodetree_copy) ? QKE_scene_hooks.nodetree_copy(tree) : nullptr;
}

// The hook clears out the contents and the block itself is freed here, so the hook must leave the
// tree's own memory allocated. Resetting the pointer makes a second call do nothing.
static void qke_nodetree_release(bNodeTree **tree)
{
  if (!*tree) {
    return;
  }
  if (QKE_scene_hooks.nodetree_free) {
    QKE_scene_hooks.nodetree_free(*tree);
  }
  MEM_free_block(*tree);
  *tree = nullptr;
}

// Resetting both pointers lets this run again on the same material, as happens when the copy
// buffer is emptied and later reused.
static void qke_colorbands_release(Material *ma)
{
  if (ma->ramp_col) {
    MEM_free_block(ma->ramp_col);
    ma->ramp_col = nullptr;
  }
  if (ma->ramp_spec) {
    MEM_free_block(ma->ramp_spec);
    ma->ramp_spec = nullptr;
  }
}

/* Frees the slot records; with counted set, their textures lose the users the slots held. */
static void qke_mtex_slots_release(Material *ma, bool counted)
{
  for (int a = 0; a < MAX_MTEX; a++) {
    MTex *mtex = ma->mtex[a];
    if (!mtex) {
      continue;
    }
    // The user has to be given back before the record is freed, because the texture is reached
    // through it. Without counted the texture is not touched, so its pointer may even be stale.
    if (counted && mtex->tex) {
      QKE_id_user_decrement(&mtex->tex->id);
    }
    MEM_free_block(mtex);
    ma->mtex[a] = nullptr;
  }
}

// The new block starts with the source's pointers. Every part that a material frees for itself
// must be replaced by a duplicate or null below, or both materials would free the same memory.
Material *QKE_material_copy(Material *ma)
{
  if (!ma) {
    return nullptr;
  }
  Material *man = reinterpret_cast<Material *>(QKE_id_copy_generic(&ma->id));
  if (!man) {
    return nullptr;
  }
  QKE_id_user_increment(reinterpret_cast<ID *>(man->group));

  for (int a = 0; a < MAX_MTEX; a++) {
    man->mtex[a] = nullptr;
    if (!ma->mtex[a]) {
      continue;
    }
    man->mtex[a] = qke_mtex_duplicate(ma->mtex[a]);
    // One user is added per slot, so a texture found in two slots gains two. This mirrors
    // qke_mtex_slots_release, which takes one back per slot.
    if (man->mtex[a] && man->mtex[a]->tex) {
      QKE_id_user_increment(&man->mtex[a]->tex->id);
    }
  }
  man->ramp_col = qke_colorband_duplicate(ma->ramp_col);
  man->ramp_spec = qke_colorband_duplicate(ma->ramp_spec);
  man->preview = QKE_previewimg_copy(ma->preview);
  man->nodetree = qke_nodetree_duplicate(ma->nodetree);
  // The GPU materials belong to the source; with an empty list, freeing the copy does not reach
  // them.
  man->gpumaterial.first = man->gpumaterial.last = nullptr;
  return man;
}

// Releases what the material owns but not the Material block itself. Pointers and the icon number
// are reset on the way, so nothing freed here stays reachable through the block.
void QKE_material_free(Material *ma)
{
  if (!ma) {
    return;
  }
  qke_mtex_slots_release(ma, true);
  qke_colorbands_release(ma);
  if (QKE_scene_hooks.animdata_release) {
    QKE_scene_hooks.animdata_release(&ma->id);
  }
  QKE_previewimg_free(&ma->preview);
  QKE_icon_delete(&ma->id);
  ma->id.icon_id = 0;
  qke_nodetree_release(&ma->nodetree);
  // An empty list means nothing was built for the GPU, so the hook is not needed.
  if (ma->gpumaterial.first && QKE_material_hooks.gpu_material_free) {
    QKE_material_hooks.gpu_material_free(ma);
  }
}

/* Making local. */

static void qke_material_become_local(Material *ma)
{
  ma->id.lib = nullptr;
  ma->id.flag = 0;
  QKE_id_assign_unique_name(nullptr, &ma->id, nullptr);
  for (int a = 0; a < MAX_MTEX; a++) {
    if (ma->mtex[a] && ma->mtex[a]->tex) {
      // The textures may stay in their library, but a local block now refers to them directly, and
      // they are marked accordingly.
      QKE_id_make_extern(&ma->mtex[a]->tex->id);
    }
  }
}

/* The slot arrays that hold materials: every object's and every mesh's, curve's and metaball's.
 * fn sees the owner and one array of count entries. */
template <typename Fn> static void qke_foreach_material_array(Main *main, Fn fn)
{
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (ob->mat) {
      fn(&ob->id, ob->mat, ob->totcol);
    }
  }
  const struct {
    ListBase *list;
    short code;
  } data_lists[] = {
      {&main->meshes, ID_ME},
      {&main->curves, ID_CU},
      {&main->metaballs, ID_MB},
  };
  // Data types that are not registered, or that lack either accessor, are passed over without an
  // error.
  for (const auto &row : data_lists) {
    const QKE_MaterialDataType *type = QKE_material_data_type(row.code);
    if (!type || !type->material_array || !type->material_count) {
      continue;
    }
    for (ID *data = static_cast<ID *>(row.list->first); data;
         data = static_cast<ID *>(data->next)) {
      // The accessor returns the address of the owner's array pointer, so both levels are tested.
      // Since fn receives the array itself, it can replace entries in place.
      Material ***array = type->material_array(data);
      const short *count = type->material_count(data);
      if (array && *array && count) {
        fn(data, *array, int(*count));
      }
    }
  }
}

/* A material used by one block, or by local blocks only, becomes local; used by local and
 * library blocks, the local users' slots move to a copy with no users of its own, one user at a
 * time; used by library blocks only, it stays in its library. */
void QKE_material_make_local(Material *ma)
{
  if (!ma || !ma->id.lib) {
    return;
  }
  // With a single user there is nobody to share with, so the search through all slot arrays is
  // skipped.
  if (ma->id.us == 1) {
    qke_material_become_local(ma);
    return;
  }
  Main *main = qke_main();
  if (!main) {
    return;
  }
  // A first pass only records which kinds of owner exist. Nothing is changed until both answers
  // are known, because they decide between converting the material in place and copying it.
  bool local_user = false, library_user = false;
  qke_foreach_material_array(main, [&](ID *owner, Material **array, int count) {
    for (int a = 0; a < count; a++) {
      if (array[a] == ma) {
        (owner->lib ? library_user : local_user) = true;
      }
    }
  });
  if (!local_user) {
    return;
  }
  if (!library_user) {
    qke_material_become_local(ma);
    return;
  }
  // If the copy fails, every slot still points at the library material and the counts are as
  // before.
  Material *copy = QKE_material_copy(ma);
  if (!copy) {
    return;
  }
  // The count starts from zero because each slot moved below brings its own user along. With five
  // users, two of them in local slots, the copy ends at 2 and the original at 3.
  copy->id.us = 0;
  qke_foreach_material_array(main, [&](ID *owner, Material **array, int count) {
    // Owners from a library keep pointing at the original, as their slots must match the library's
    // data.
    if (owner->lib) {
      return;
    }
    for (int a = 0; a < count; a++) {
      if (array[a] == ma) {
        array[a] = copy;
        copy->id.us++;
        ma->id.us--;
      }
    }
  });
}

Material *QKE_material_active_node_material(Material *ma)
{
  const QKE_TextureHooks &nodes = QKE_texture_hooks;
  if (!ma || !ma->use_nodes || !ma->nodetree || !nodes.node_get_active_id) {
    return nullptr;
  }
  // The search is limited to nodes that refer to a material, which is what makes the cast below
  // valid. A node without a block yields null.
  bNode *node = nodes.node_get_active_id(ma->nodetree, ID_MA);
  return node ? reinterpret_cast<Material *>(node->id) : nullptr;
}

/* Naming by colour. */

static bool qke_list_has(const ListBase *list, const void *link)
{
  // Only addresses are compared and link is never dereferenced, so this may be asked about a
  // pointer whose block has already been freed. The cost grows with the length of the list.
  for (const Link *item = static_cast<const Link *>(list->first); item; item = item->next) {
    if (item == link) {
      return true;
    }
  }
  return false;
}

// Red moves along a row, green selects one of five rows and blue one of five groups of 25. Entry 4
// is full red, 20 full green, 100 full blue and 124 white. The order must match the index formula
// below.
static const char qke_colour_names[125][20] = {
    "Black",       "DarkRed",        "HalfRed",        "Red",          "Red",
    "DarkGreen",   "DarkOlive",      "Brown",          "Chocolate",    "OrangeRed",
    "HalfGreen",   "GreenOlive",     "DryOlive",       "Goldenrod",    "DarkOrange",
    "LightGreen",  "Chartreuse",     "YellowGreen",    "Yellow",       "Gold",
    "Green",       "LawnGreen",      "GreenYellow",    "LightOlive",   "Yellow",
    "DarkBlue",    "DarkPurple",     "HotPink",        "VioletPink",   "RedPink",
    "SlateGray",   "DarkGrey",       "PalePurple",     "IndianRed",    "Tomato",
    "SeaGreen",    "PaleGreen",      "GreenKhaki",     "LightBrown",   "LightSalmon",
    "SpringGreen", "PaleGreen",      "MediumOlive",    "YellowBrown",  "LightGold",
    "LightGreen",  "LightGreen",     "LightGreen",     "GreenYellow",  "PaleYellow",
    "HalfBlue",    "DarkSky",        "HalfMagenta",    "VioletRed",    "DeepPink",
    "SteelBlue",   "SkyBlue",        "Orchid",         "LightHotPink", "HotPink",
    "SeaGreen",    "SlateGray",      "MediumGrey",     "Burlywood",    "LightPink",
    "SpringGreen", "Aquamarine",     "PaleGreen",      "Khaki",        "PaleOrange",
    "SpringGreen", "SeaGreen",       "PaleGreen",      "PaleWhite",    "YellowWhite",
    "LightBlue",   "Purple",         "MediumOrchid",   "Magenta",      "Magenta",
    "RoyalBlue",   "SlateBlue",      "MediumOrchid",   "Orchid",       "Magenta",
    "DeepSkyBlue", "LightSteelBlue", "LightSkyBlue",   "Violet",       "LightPink",
    "Cyan",        "DarkTurquoise",  "SkyBlue",        "Grey",         "Snow",
    "Mint",        "Mint",           "Aquamarine",     "MintCream",    "Ivory",
    "Blue",        "Blue",           "DarkMagenta",    "DarkOrchid",   "Magenta",
    "SkyBlue",     "RoyalBlue",      "LightSlateBlue", "MediumOrchid", "Magenta",
    "DodgerBlue",  "SteelBlue",      "MediumPurple",   "PalePurple",   "Plum",
    "DeepSkyBlue", "PaleBlue",       "LightSkyBlue",   "PalePurple",   "Thistle",
    "Cyan",        "ColdBlue",       "PaleTurquoise",  "GhostWhite",   "White",
};

/* Each channel is cut into five levels, trunc(4.99 x intensity x channel), and the levels read
 * as a base-5 number (red lowest). The sum is limited in floating point, so colours far outside
 * 0..1 (or NaN) never reach an out-of-range integer conversion. */
void QKE_material_name_by_colour(Material *ma)
{
  if (!ma) {
    return;
  }
  // Shadeless materials ignore the reflectivity, so their colour is judged at full strength.
  const float intensity = (ma->mode & MA_SHLESS) ? 1.0f : ma->ref;
  // The factor is just under 5 so that a full channel gives level 4 and not 5, which would spill
  // into the next digit.
  const float red = std::trunc(4.99f * intensity * ma->r);
  const float green = std::trunc(4.99f * intensity * ma->g);
  const float blue = std::trunc(4.99f * intensity * ma->b);
  // The default material has 0.8 for each channel and for ref: 4.99 x 0.64 truncates to 3, and 3 +
  // 15 + 75 = 93 selects "Grey".
  float index = red + 5.0f * green + 25.0f * blue;
  if (!(index >= 0.0f)) {
    index = 0.0f;
  } else if (index > 124.0f) {
    index = 124.0f;
  }
  const char *name = qke_colour_names[int(index)];
  Main *main = qke_main();
  if (main && qke_list_has(&main->materials, ma)) {
    QKE_id_assign_unique_name(&main->materials, &ma->id, name);
    return;
  }
  /* A material outside the database (the default one) has no list to be unique or sorted in. */
  QVI_str_copy_bounded(ma->id.name + 2, name, MAX_ID_NAME_LEN + 1);
}

/* The copy buffer. */

static Material qke_copybuf = {};
// Tells whether the buffer holds a copied material, and so whether it may own memory that has to
// be freed before it is overwritten.
static bool qke_copybuf_full = false;

// Zeroes the buffer without freeing anything, so it suits only a buffer that owns nothing. A
// filled one goes through QKE_material_copybuf_free.
void QKE_material_copybuf_clear(void)
{
  std::memset(&qke_copybuf, 0, sizeof(qke_copybuf));
  qke_copybuf_full = false;
}

void QKE_material_copybuf_free(void)
{
  // Copying into the buffer added no texture users, so none may be given back here; the textures
  // may also be gone by now.
  qke_mtex_slots_release(&qke_copybuf, false);
  qke_colorbands_release(&qke_copybuf);
  qke_nodetree_release(&qke_copybuf.nodetree);
  qke_copybuf_full = false;
}

/* The buffer holds settings, not a data block: its header, animation data, preview and GPU
 * materials are cleared so that nothing of the source can be reached (or freed) through it.
 * Its slot textures are not counted. */
void QKE_material_copybuf_copy(const Material *ma)
{
  if (!ma) {
    return;
  }
  // The memcpy below overwrites the buffer's pointers, so the parts of an earlier copy have to be
  // freed first.
  if (qke_copybuf_full) {
    QKE_material_copybuf_free();
  }
  // For a moment the buffer shares all of the source's pointers. The lines that follow give it its
  // own ramps, slots and node tree, and clear what it must not hold.
  std::memcpy(&qke_copybuf, ma, sizeof(Material));
  std::memset(&qke_copybuf.id, 0, sizeof(ID));
  qke_copybuf.adt = nullptr;
  qke_copybuf.ramp_col = qke_colorband_duplicate(ma->ramp_col);
  qke_copybuf.ramp_spec = qke_colorband_duplicate(ma->ramp_spec);
  for (int a = 0; a < MAX_MTEX; a++) {
    qke_copybuf.mtex[a] = ma->mtex[a] ? qke_mtex_duplicate(ma->mtex[a]) : nullptr;
  }
  qke_copybuf.nodetree = qke_nodetree_duplicate(ma->nodetree);
  qke_copybuf.preview = nullptr;
  qke_copybuf.gpumaterial.first = qke_copybuf.gpumaterial.last = nullptr;
  qke_copybuf_full = true;
}

/* The buffer may outlive what it points at (a document load frees every block), so pointers
 * that are not blocks of the current main database any more are dropped. */
static ID *qke_id_if_in_main(ListBase *list, ID *id)
{
  // A null list, as when there is no database, also drops the pointer. The test must come before
  // any use of the block, since id may no longer point at live memory.
  return (id && list && qke_list_has(list, id)) ? id : nullptr;
}

void QKE_material_copybuf_paste(Material *ma)
{
  if (!qke_copybuf_full || !ma) {
    return;
  }
  Main *main = qke_main();

  // The target's own parts are released while its pointers are still there, before the memcpy
  // replaces them. Its slots are counted, unlike the buffer's, so their textures lose a user.
  qke_colorbands_release(ma);
  qke_mtex_slots_release(ma, true);
  qke_nodetree_release(&ma->nodetree);
  if (QKE_material_hooks.gpu_materials_free_all) {
    QKE_material_hooks.gpu_materials_free_all();
  }

  /* What belongs to the block rather than to its settings stays. */
  const ID id = ma->id;
  AnimData *adt = ma->adt;
  PreviewImage *preview = ma->preview;
  // Taken after the hook above has run, so the list put back below is the one the hook left
  // behind.
  const ListBase gpumaterial = ma->gpumaterial;
  std::memcpy(ma, &qke_copybuf, sizeof(Material));
  ma->id = id;
  ma->adt = adt;
  ma->preview = preview;
  ma->gpumaterial = gpumaterial;

  ma->group = reinterpret_cast<Group *>(
      qke_id_if_in_main(main ? &main->groups : nullptr, reinterpret_cast<ID *>(ma->group)));
  // The target gets duplicates, never the buffer's own parts, so the same buffer can be pasted
  // into many materials and freed independently of them.
  ma->ramp_col = qke_colorband_duplicate(qke_copybuf.ramp_col);
  ma->ramp_spec = qke_colorband_duplicate(qke_copybuf.ramp_spec);
  for (int a = 0; a < MAX_MTEX; a++) {
    ma->mtex[a] = nullptr;
    if (!qke_copybuf.mtex[a]) {
      continue;
    }
    MTex *mtex = qke_mtex_duplicate(qke_copybuf.mtex[a]);
    ma->mtex[a] = mtex;
    if (!mtex) {
      continue;
    }
    // Both pointers are checked against the database before the texture is touched. A slot whose
    // texture is gone keeps its other settings with a null texture.
    mtex->tex = reinterpret_cast<Tex *>(
        qke_id_if_in_main(main ? &main->textures : nullptr, reinterpret_cast<ID *>(mtex->tex)));
    mtex->object = reinterpret_cast<Object *>(
        qke_id_if_in_main(main ? &main->objects : nullptr, reinterpret_cast<ID *>(mtex->object)));
    // From here on the slot belongs to a real material, so its texture gains the user that the
    // buffer never held.
    if (mtex->tex) {
      QKE_id_user_increment(&mtex->tex->id);
    }
  }
  ma->nodetree = qke_nodetree_duplicate(qke_copybuf.nodetree);
}

/* Registration. */

static void qke_material_free_id(ID *id)
{
  // These adapters rely on the ID being the first member of Material, so that one address serves
  // as both types.
  QKE_material_free(reinterpret_cast<Material *>(id));
}

static ID *qke_material_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_material_copy(reinterpret_cast<Material *>(id)));
}

static void qke_material_make_local_id(ID *id)
{
  QKE_material_make_local(reinterpret_cast<Material *>(id));
}

static int qke_material_uses_nodes(const ID *id)
{
  return reinterpret_cast<const Material *>(id)->use_nodes;
}

void QKE_materials_clear_group(Main *main, Group *group)
{
  if (!main) {
    return;
  }
  for (Material *ma = static_cast<Material *>(main->materials.first); ma;
       ma = static_cast<Material *>(ma->id.next)) {
    // Materials that use this group lose their pointer to it, so none is left referring to it
    // afterwards. User counts are not changed.
    if (ma->group == group) {
      ma->group = nullptr;
    }
  }
}

void QKE_material_idtype_init(void)
{
  // Connects the generic block operations to the functions above, so that a material can be freed,
  // copied or made local through its ID alone.
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_MA);
  ops->free = qke_material_free_id;
  ops->copy = qke_material_copy_id;
  ops->make_local = qke_material_make_local_id;
  ops->uses_nodes = qke_material_uses_nodes;

  QKE_material_init_default();
  // Registration may run again while something is on the copy buffer. Clearing does not free, so a
  // filled buffer is left alone; otherwise its contents would be lost and their memory leaked.
  if (!qke_copybuf_full) {
    QKE_material_copybuf_clear();
  }
}
