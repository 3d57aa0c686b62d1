/* The channel filter's walk over a scene: the scene's own animation, its world and node tree,
 * then each object with its shape key, materials and their textures, object data and particle
 * settings, with the header rows, the collapsed states and the user's dopesheet settings. */
#include "ED_anim_api.h"
#include "anim_filter_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_material.h"
#include "QVI_listbase.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "camera_types.h"
#include "curve_types.h"
#include "group_types.h"
#include "id_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "lattice_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "node_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "space_editors_types.h"
#include "texture_types.h"
#include "world_types.h"

#include <cstdio>

namespace
{

// Entry count for each walk over an mtex array, and the size of the local texture buffer.
// texture_slots() hands back a bare pointer without a length, so the arrays in Material, Lamp and
// World must hold at least this many entries or the loops read past their end.
constexpr int TEXTURE_SLOTS = 18;

// Picks the struct from the ID code and casts to it, which relies on the ID being the first
// member. A null id or an unlisted type gives null, so callers may pass the result straight to
// adt_counts().
AnimData *block_adt(ID *id)
{
  switch (id ? QKE_id_code(id) : 0) {
  case ID_MA: return reinterpret_cast<Material *>(id)->adt;
  case ID_LA: return reinterpret_cast<Lamp *>(id)->adt;
  case ID_WO: return reinterpret_cast<World *>(id)->adt;
  case ID_TE: return reinterpret_cast<Tex *>(id)->adt;
  case ID_CA: return reinterpret_cast<Camera *>(id)->adt;
  case ID_CU: return reinterpret_cast<Curve *>(id)->adt;
  case ID_MB: return reinterpret_cast<MetaBall *>(id)->adt;
  case ID_AR: return reinterpret_cast<bArmature *>(id)->adt;
  case ID_ME: return reinterpret_cast<Mesh *>(id)->adt;
  case ID_KE: return reinterpret_cast<Key *>(id)->adt;
  case ID_PA: return reinterpret_cast<ParticleSettings *>(id)->adt;
  case ID_NT: return reinterpret_cast<bNodeTree *>(id)->adt;
  case ID_OB: return reinterpret_cast<Object *>(id)->adt;
  case ID_SC: return reinterpret_cast<Scene *>(id)->adt;
  default: return nullptr;
  }
}

// Needs non-null animation data. The visibility flag matters just for requests that carry
// ANIMFILTER_CURVE_VISIBLE; for others the data counts as shown whatever its flag says.
bool adt_hidden(const AnimData *adt, int filter)
{
  return (filter & ANIMFILTER_CURVE_VISIBLE) && (adt->flag & ADT_CURVES_NOT_VISIBLE);
}

/* Whether the animation data has something to show in the dopesheet's mode. */
bool adt_counts(const bDopeSheet *ads, const AnimData *adt, int filter)
{
  // The null test has to come first, because adt_hidden() reads the flag without checking the
  // pointer.
  if (!adt || adt_hidden(adt, filter)) {
    return false;
  }
  // NLA mode is tested before drivers mode, so it wins if both bits are set. A block with an
  // action but no tracks still counts here, unless ADS_FILTER_NLA_NOACT is set.
  if (ads->filterflag & ADS_FILTER_ONLYNLA) {
    return adt->nla_tracks.first || (!(ads->filterflag & ADS_FILTER_NLA_NOACT) && adt->action);
  }
  if (ads->filterflag & ADS_FILTER_ONLYDRIVERS) {
    return adt->drivers.first != nullptr;
  }
  return adt->action != nullptr;
}

// Without ANIMFILTER_ACTIVE everything passes. With it, null animation data passes as well, so an
// object that has no animation of its own can still get its header row.
bool active_test(const AnimData *adt, int filter)
{
  return !(filter & ANIMFILTER_ACTIVE) || !adt || (adt->flag & ADT_UI_ACTIVE);
}

// Rows need ANIMFILTER_LIST_CHANNELS, and ANIMFILTER_CURVES_ONLY overrides it: with both bits set
// the answer is false.
bool listing_rows(int filter)
{
  return (filter & ANIMFILTER_LIST_CHANNELS) && !(filter & ANIMFILTER_CURVES_ONLY);
}

/* Where the rows and curves of one animation data go. */
struct AnimWalk {
  void *owner;
  short ownertype;
  ID *id;
  /* Filler row (action or drivers) with these, when fill is set. */
  bool fill;
  // Kept apart from owner because the two can differ: for an object, the filler row hangs off the
  // Base while the curves belong to the Object.
  void *fill_owner;
  short fill_ownertype;
  ID *fill_id;
  // These two gate just the curves below the filler row. The NLA and ANIMFILTER_ANIMDATA paths of
  // filter_ds_anim() return before reading them.
  bool show_action;
  bool show_drivers;
};

// Shared last step for every block type in the walk. It repeats the adt_counts() test itself, so a
// caller may pass null or irrelevant animation data and get 0. Returns the number of list items
// added, which callers sum up to their own result.
int filter_ds_anim(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, AnimData *adt,
                   int filter, const AnimWalk &w)
{
  if (!adt_counts(ads, adt, filter)) {
    return 0;
  }
  // In this mode the block contributes its animation data alone, so this must return before any
  // filler row or curve is added.
  if (filter & ANIMFILTER_ANIMDATA) {
    return anim_filter_append_animdata(list, adt, w.id);
  }
  int items = 0;
  // NLA mode replaces the action and driver branches completely, and the filler settings in w are
  // ignored.
  if (ads->filterflag & ADS_FILTER_ONLYNLA) {
    return animdata_filter_nla(list, adt, filter, w.owner, w.ownertype, w.id);
  }
  if (ads->filterflag & ADS_FILTER_ONLYDRIVERS) {
    if (w.fill) {
      items += anim_filter_append(list, adt, ANIMCHAN_FILLDRIVERS, w.fill_owner, w.fill_ownertype, w.fill_id);
    }
    if (w.show_drivers) {
      items += anim_filter_fcurves(list, ads, static_cast<FCurve *>(adt->drivers.first), nullptr,
                                   w.owner, w.ownertype, filter, w.id);
    }
    return items;
  }
  // In this branch adt->action is known to be non-null: with neither the NLA nor the drivers bit
  // set, adt_counts() passed on the action alone.
  if (w.fill) {
    items += anim_filter_append(list, adt->action, ANIMCHAN_FILLACTION, w.fill_owner, w.fill_ownertype,
                    w.fill_id);
  }
  // With fill set and show_action off, a collapsed action still leaves its filler row, so the user
  // has something to expand again.
  if (w.show_action) {
    items += animdata_filter_action(ac, list, ads, adt->action, filter, w.owner, w.ownertype,
                                    w.id);
  }
  return items;
}

/* Plain walk: no filler, everything shown. */
AnimWalk walk_plain(void *owner, short ownertype, ID *id)
{
  return {owner, ownertype, id, false, nullptr, 0, nullptr, true, true};
}

// Just materials, lamps and worlds have a texture stack here. Null means an unsupported owner, not
// an empty stack; the entries of a returned array may themselves be null.
MTex **texture_slots(ID *owner)
{
  switch (QKE_id_code(owner)) {
  case ID_MA: return reinterpret_cast<Material *>(owner)->mtex;
  case ID_LA: return reinterpret_cast<Lamp *>(owner)->mtex;
  case ID_WO: return reinterpret_cast<World *>(owner)->mtex;
  default: return nullptr;
  }
}

// Adds the textures of one material, lamp or world. Usable textures are gathered first, so that
// the filler row appears when at least one of them will count and not otherwise.
int animdata_filter_textures(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, ID *owner,
                             int filter)
{
  MTex **mtex = texture_slots(owner);
  if (!mtex) {
    if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
      std::printf("ERROR: unsupported owner_id (i.e. texture stack) for filter textures - %s \n",
                  owner->name + 2);
    }
    return 0;
  }
  // Textures add nothing in this mode; animdata_filter_dopesheet() collects their animation data
  // through object_sources_any() when display options are set.
  if (filter & ANIMFILTER_ANIMDATA) {
    return 0;
  }
  const short code = QKE_id_code(owner);
  const short ownertype = code == ID_MA   ? ANIMCHAN_MATERIAL
                          : code == ID_LA ? ANIMCHAN_LAMP
                                          : ANIMCHAN_WORLD;
  // One entry per slot at most, so count cannot pass TEXTURE_SLOTS. A texture used in slots 0 and
  // 3 is stored twice and gives count 2.
  Tex *texs[TEXTURE_SLOTS];
  int count = 0;
  for (int a = 0; a < TEXTURE_SLOTS; a++) {
    Tex *tex = mtex[a] ? mtex[a]->tex : nullptr;
    if (tex && adt_counts(ads, tex->adt, filter)) {
      texs[count++] = tex;
    }
  }
  if (count == 0) {
    return 0;
  }
  int items = 0;
  if (listing_rows(filter)) {
    items += anim_filter_append(list, owner, ANIMCHAN_FILLTEXTURES, owner, ownertype, owner);
  }
  // Bit 4 of the owner's flag holds the open state of its texture list. When it is clear, the
  // filler row is the whole result, unless just curves are wanted, for which collapsed states
  // don't matter.
  if (!(anim_filter_block_flag(owner) & 4) && !(filter & ANIMFILTER_CURVES_ONLY)) {
    return items;
  }
  for (int a = 0; a < count; a++) {
    Tex *tex = texs[a];
    if (listing_rows(filter) && active_test(tex->adt, filter)) {
      items += anim_filter_append(list, tex, ANIMCHAN_TEXTURE, owner, ownertype, owner);
    }
    // Bit 0x200 is the same one anim_filter_expanded_flag() reads for ANIMCHAN_TEXTURE, so the two
    // must change together. A closed texture keeps the row added above but hides its curves.
    if ((filter & ANIMFILTER_VISIBLE) && !(tex->flag & 0x200) &&
        !(filter & ANIMFILTER_CURVES_ONLY)) {
      continue;
    }
    // The curves are filed under the stack's owner, while the ID passed along is the texture's,
    // since that is the block whose animation data they come from.
    items += filter_ds_anim(ac, list, ads, tex->adt, filter, walk_plain(owner, ownertype, &tex->id));
  }
  return items;
}

// Collects the object's materials that count into a temporary list, then adds rows and curves from
// it. Two passes are needed because the filler row must precede the first material, yet be left
// out if there is none.
int animdata_filter_materials(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, Base *base,
                              int filter)
{
  Object *ob = base->object;
  ListBase mats = {};
  // Material slots are numbered from 1, so the last one is totcol itself; empty slots give null
  // and are skipped.
  for (int a = 1; a <= ob->totcol; a++) {
    Material *ma = QKE_object_material_get(ob, a);
    if (ma && adt_counts(ads, ma->adt, filter)) {
      QVI_list_push_back(&mats, QVI_genericNodeN(ma));
    }
  }
  if (!mats.first) {
    return 0;
  }
  int items = 0;
  if (listing_rows(filter)) {
    items += anim_filter_append(list, ob, ANIMCHAN_FILLMATERIALS, base, ANIMCHAN_OBJECT, nullptr);
  }
  if ((ob->nlaflag & OB_ADS_SHOWMATS) || (filter & ANIMFILTER_CURVES_ONLY)) {
    for (LinkData *ld = static_cast<LinkData *>(mats.first); ld; ld = ld->next) {
      Material *ma = static_cast<Material *>(ld->data);
      if ((filter & ANIMFILTER_LIST_CHANNELS) && active_test(ma->adt, filter)) {
        items += anim_filter_append(list, ma, ANIMCHAN_MATERIAL, base, ANIMCHAN_OBJECT, &ma->id);
      }
      // The curves show when visibility is not asked for, when bit 2 marks the material as open,
      // or when just curves are wanted. The textures sit inside this test, so closing a material
      // hides them too.
      if (!(filter & ANIMFILTER_VISIBLE) || (ma->flag & 2) || (filter & ANIMFILTER_CURVES_ONLY)) {
        items += filter_ds_anim(ac, list, ads, ma->adt, filter,
                                walk_plain(ma, ANIMCHAN_MATERIAL, &ma->id));
        if (!(ads->filterflag & ADS_FILTER_NOTEX)) {
          items += animdata_filter_textures(ac, list, ads, &ma->id, filter);
        }
      }
    }
  }
  // Removes the temporary links; the materials they point to belong to the file's data and must
  // stay. The early return above has no links to release.
  QVI_list_free_links(&mats);
  return items;
}

// Works in a single pass, unlike the material walk: the filler row is added on meeting the first
// particle settings that count, and the flag then stops it from being repeated.
int animdata_filter_particles(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, Base *base,
                              int filter)
{
  Object *ob = base->object;
  int items = 0;
  bool first = true;
  for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
       psys = psys->next) {
    ParticleSettings *part = psys->part;
    if (!part || !adt_counts(ads, part->adt, filter)) {
      continue;
    }
    if (first && listing_rows(filter)) {
      items += anim_filter_append(list, ob, ANIMCHAN_FILLPARTICLES, base, ANIMCHAN_OBJECT, nullptr);
    }
    first = false;
    // With the particle list closed, the loop goes on without adding anything, so the result is
    // the filler row alone.
    if (!(ob->nlaflag & OB_ADS_SHOWPARTS) && !(filter & ANIMFILTER_CURVES_ONLY)) {
      continue;
    }
    if ((filter & ANIMFILTER_LIST_CHANNELS) && active_test(part->adt, filter)) {
      items += anim_filter_append(list, part, ANIMCHAN_PARTICLES, base, ANIMCHAN_OBJECT, &part->id);
    }
    if ((filter & ANIMFILTER_VISIBLE) && !(part->flag & 0x8) &&
        !(filter & ANIMFILTER_CURVES_ONLY)) {
      continue;
    }
    items += filter_ds_anim(ac, list, ads, part->adt, filter,
                            walk_plain(part, ANIMCHAN_PARTICLES, &part->id));
  }
  return items;
}

/* The object's data block and its expander kind, when its display option is on. */
ID *object_data_shown(const bDopeSheet *ads, Object *ob, int *r_type)
{
  const int ff = ads->filterflag;
  ID *data = static_cast<ID *>(ob->data);
  if (!data) {
    return nullptr;
  }
  // The kind is written even when the display option hides the block and null is returned, so
  // r_type means something just when the result is non-null. Curves, surfaces and text share one
  // kind and one option.
  switch (ob->type) {
  case OB_MESH: *r_type = ANIMCHAN_MESH; return ff & ADS_FILTER_NOMESH ? nullptr : data;
  case OB_CURVE:
  case OB_SURFACE:
  case OB_TEXT: *r_type = ANIMCHAN_CURVE; return ff & ADS_FILTER_NOCUR ? nullptr : data;
  case OB_META: *r_type = ANIMCHAN_METABALL; return ff & ADS_FILTER_NOMBA ? nullptr : data;
  case OB_LAMP: *r_type = ANIMCHAN_LAMP; return ff & ADS_FILTER_NOLAM ? nullptr : data;
  case OB_CAMERA: *r_type = ANIMCHAN_CAMERA; return ff & ADS_FILTER_NOCAM ? nullptr : data;
  case OB_ARMATURE: *r_type = ANIMCHAN_ARMATURE; return ff & ADS_FILTER_NOARM ? nullptr : data;
  default: return nullptr;
  }
}

// Adds the row, curves and, for a lamp, the textures of the object's data block. A null block is
// harmless up to the test below, as block_adt() answers null for it.
int animdata_filter_object_data(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads,
                                Base *base, int filter)
{
  int type = 0;
  ID *data = object_data_shown(ads, base->object, &type);
  AnimData *adt = block_adt(data);
  if (!data || !adt_counts(ads, adt, filter)) {
    return 0;
  }
  bool expanded = anim_filter_expanded_flag(type, data) != 0;
  // Drivers have a collapsed state of their own, kept in the animation data, so in this mode it
  // replaces the block's expander bit.
  if (ads->filterflag & ADS_FILTER_ONLYDRIVERS) {
    expanded = !(adt->flag & ADT_DRIVERS_COLLAPSED);
  }
  int items = 0;
  if (!(filter & ANIMFILTER_CURVES_ONLY) && active_test(adt, filter)) {
    items += anim_filter_append(list, data, type, base, ANIMCHAN_OBJECT, data);
  }
  if ((filter & ANIMFILTER_VISIBLE) && !expanded && !(filter & ANIMFILTER_CURVES_ONLY)) {
    return items;
  }
  items += filter_ds_anim(ac, list, ads, adt, filter, walk_plain(data, short(type), data));
  if (type == ANIMCHAN_LAMP && !(ads->filterflag & ADS_FILTER_NOTEX)) {
    items += animdata_filter_textures(ac, list, ads, data, filter);
  }
  return items;
}

// Adds everything that belongs to one object. The order of the steps is the order in the channel
// list: header, own animation, shape key, materials, object data, particles. The caller has
// already checked that the object has something to show.
int animdata_filter_object(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, Base *base,
                           int filter)
{
  Object *ob = base->object;
  const bool headers = !(filter & (ANIMFILTER_CURVES_ONLY | ANIMFILTER_NO_HEADERS));
  int items = 0;
  if (headers && anim_filter_passes_selection(base->flag & BA_SELECT, filter) &&
      active_test(ob->adt, filter)) {
    items += anim_filter_append(list, base, ANIMCHAN_OBJECT, nullptr, 0, &ob->id);
  }
  // A collapsed object stops here after its header. With ANIMFILTER_NO_HEADERS or
  // ANIMFILTER_CURVES_ONLY the walk goes on, since there is no header row that the collapsed state
  // could refer to.
  if ((filter & ANIMFILTER_VISIBLE) && (ob->nlaflag & OB_ADS_COLLAPSED) && headers) {
    return items;
  }
  const bool rows = listing_rows(filter);
  const bool channels = filter & ANIMFILTER_LIST_CHANNELS;
  if (!(ads->filterflag & ADS_FILTER_NOOBJ) && ob->adt) {
    AnimData *adt = ob->adt;
    AnimWalk w = walk_plain(ob, ANIMCHAN_OBJECT, &ob->id);
    w.fill = rows;
    w.fill_owner = base;
    w.fill_ownertype = ANIMCHAN_OBJECT;
    w.fill_id = &ob->id;
    // Hides the curves just when visible channels are being listed and the action is collapsed.
    // For example, dropping ANIMFILTER_VISIBLE shows them again. A missing action, possible in
    // drivers mode, is tested before its flag is read; the value is then not used.
    w.show_action = !(filter & ANIMFILTER_VISIBLE) ||
                    (adt->action && !(adt->action->flag & ACTION_COLLAPSED)) || !channels;
    w.show_drivers = !((filter & ANIMFILTER_VISIBLE) && (adt->flag & ADT_DRIVERS_COLLAPSED) &&
                       channels);
    items += filter_ds_anim(ac, list, ads, adt, filter, w);
  }
  Key *key = anim_object_shapekey(ob);
  if (key && !(ads->filterflag & ADS_FILTER_NOSHAPEKEYS) && adt_counts(ads, key->adt, filter)) {
    const bool drivers = ads->filterflag & ADS_FILTER_ONLYDRIVERS;
    // In drivers mode the shape key row is added without looking at the active state.
    if (rows && (drivers || active_test(key->adt, filter))) {
      items += anim_filter_append(list, key, ANIMCHAN_SHAPEKEYS, base, ANIMCHAN_OBJECT, &ob->id);
    }
    if (!(filter & ANIMFILTER_VISIBLE) || (key->flag & 1) || (filter & ANIMFILTER_CURVES_ONLY)) {
      // NLA mode passes the object as owner, the other modes the shape key block. In both cases
      // the ID is the key's, because the animation data belongs to it.
      AnimWalk w = (ads->filterflag & ADS_FILTER_ONLYNLA)
                       ? walk_plain(ob, ANIMCHAN_OBJECT, &key->id)
                       : walk_plain(key, ANIMCHAN_SHAPEKEYS, &key->id);
      items += filter_ds_anim(ac, list, ads, key->adt, filter, w);
    }
  }
  if (ob->totcol && !(ads->filterflag & ADS_FILTER_NOMAT)) {
    items += animdata_filter_materials(ac, list, ads, base, filter);
  }
  items += animdata_filter_object_data(ac, list, ads, base, filter);
  if (ob->particlesystem.first && !(ads->filterflag & ADS_FILTER_NOPART)) {
    items += animdata_filter_particles(ac, list, ads, base, filter);
  }
  return items;
}

/* The world or the node tree of the scene, with its own row kind. */
int animdata_filter_scene_block(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads,
                                Scene *sce, ID *block, int kind, bool expanded, int filter)
{
  AnimData *adt = block_adt(block);
  if (!adt) {
    return 0;
  }
  const bool nla = ads->filterflag & ADS_FILTER_ONLYNLA;
  const bool drivers = ads->filterflag & ADS_FILTER_ONLYDRIVERS;
  const bool channels = filter & ANIMFILTER_LIST_CHANNELS;
  int items = 0;
  if (!nla && listing_rows(filter) && adt_counts(ads, adt, filter)) {
    // The row is built by hand rather than through anim_filter_append() because its id is set
    // afterwards: the block itself in drivers mode, the scene otherwise.
    bAnimListElem *ale = anim_list_elem_make(block, kind, sce, ANIMCHAN_SCENE, block);
    ale->id = drivers ? block : &sce->id;
    QVI_list_push_back(list, ale);
    items++;
  }
  AnimWalk w = walk_plain(block, short(kind), block);
  w.show_drivers = expanded || !channels;
  w.show_action = expanded || (filter & ANIMFILTER_CURVES_ONLY);
  // The NLA ignores the expanded state. The other modes call on just when their own curves may
  // show; whether the animation data counts is left to filter_ds_anim(), which tests it again.
  if (nla || (drivers && w.show_drivers) || (!drivers && w.show_action)) {
    items += filter_ds_anim(ac, list, ads, adt, filter, w);
  }
  if (kind == ANIMCHAN_WORLD && !(ads->filterflag & ADS_FILTER_NOTEX) &&
      (expanded || (filter & ANIMFILTER_CURVES_ONLY))) {
    items += animdata_filter_textures(ac, list, ads, block, filter);
  }
  return items;
}

// Scene counterpart of animdata_filter_object(): header, own animation, world, node tree, in that
// order. Here the scene serves as owner of both the filler row and the curves.
int animdata_filter_scene(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, Scene *sce,
                          int filter)
{
  const bool headers = !(filter & (ANIMFILTER_CURVES_ONLY | ANIMFILTER_NO_HEADERS));
  int items = 0;
  if (headers && anim_filter_passes_selection(sce->flag & SCE_DS_SELECTED, filter)) {
    items += anim_filter_append(list, sce, ANIMCHAN_SCENE, nullptr, 0, &sce->id);
  }
  if ((sce->flag & SCE_DS_COLLAPSED) && headers) {
    return items;
  }
  const bool channels = filter & ANIMFILTER_LIST_CHANNELS;
  if (!(ads->filterflag & ADS_FILTER_NOSCE) && sce->adt) {
    AnimData *adt = sce->adt;
    AnimWalk w = walk_plain(sce, ANIMCHAN_SCENE, &sce->id);
    w.fill = listing_rows(filter);
    w.fill_owner = sce;
    w.fill_ownertype = ANIMCHAN_SCENE;
    w.fill_id = &sce->id;
    // The action may be null in drivers mode, so it is tested before its flag. Both collapsed
    // states take effect just when channels are being listed.
    w.show_action = !(channels && adt->action && (adt->action->flag & ACTION_COLLAPSED));
    w.show_drivers = !(channels && (adt->flag & ADT_DRIVERS_COLLAPSED));
    items += filter_ds_anim(ac, list, ads, adt, filter, w);
  }
  if (sce->world && !(ads->filterflag & ADS_FILTER_NOWOR)) {
    // Bit 1 is the world's expander, as in anim_filter_expanded_flag().
    items += animdata_filter_scene_block(ac, list, ads, sce, &sce->world->id, ANIMCHAN_WORLD,
                                         sce->world->flag & 1, filter);
  }
  if (sce->nodetree && !(ads->filterflag & ADS_FILTER_NONTREE)) {
    /* The node tree keeps no expanded state of its own: it is always shown open. */
    items += animdata_filter_scene_block(ac, list, ads, sce, &sce->nodetree->id,
                                         ANIMCHAN_NODETREE, true, filter);
  }
  return items;
}

/* Calls fn(id, adt) for each animation source of the object that the dopesheet's display
 * options show; stops when fn returns true, and returns that. */
template<typename Fn> bool object_sources_any(const bDopeSheet *ads, Object *ob, Fn fn)
{
  const int ff = ads->filterflag;
  if (!(ff & ADS_FILTER_NOOBJ) && fn(&ob->id, ob->adt)) {
    return true;
  }
  Key *key = anim_object_shapekey(ob);
  if (key && !(ff & ADS_FILTER_NOSHAPEKEYS) && fn(&key->id, key->adt)) {
    return true;
  }
  // A range test on the type numbers: it depends on the object types that carry materials lying
  // between OB_MESH and OB_META, so renumbering or inserting types affects it.
  if (ob->type >= OB_MESH && ob->type <= OB_META && !(ff & ADS_FILTER_NOMAT)) {
    for (int a = 1; a <= ob->totcol; a++) {
      Material *ma = QKE_object_material_get(ob, a);
      if (!ma) {
        continue;
      }
      if (fn(&ma->id, ma->adt)) {
        return true;
      }
      if (!(ff & ADS_FILTER_NOTEX)) {
        for (int t = 0; t < TEXTURE_SLOTS; t++) {
          Tex *tex = ma->mtex[t] ? ma->mtex[t]->tex : nullptr;
          if (tex && fn(&tex->id, tex->adt)) {
            return true;
          }
        }
      }
    }
  }
  int type = 0;
  if (ID *data = object_data_shown(ads, ob, &type)) {
    if (fn(data, block_adt(data))) {
      return true;
    }
  }
  if (!(ff & ADS_FILTER_NOPART)) {
    for (ParticleSystem *psys = static_cast<ParticleSystem *>(ob->particlesystem.first); psys;
         psys = psys->next) {
      if (psys->part && fn(&psys->part->id, psys->part->adt)) {
        return true;
      }
    }
  }
  return false;
}

// A null group contains nothing, so with ADS_FILTER_ONLYOBGROUP set and no group chosen, every
// object is left out. The scan is linear and runs once per object tested.
bool group_has_object(const Group *grp, const Object *ob)
{
  for (const GroupObject *go = grp ? static_cast<const GroupObject *>(grp->gobject.first)
                                   : nullptr;
       go; go = go->next) {
    if (go->ob == ob) {
      return true;
    }
  }
  return false;
}

} // namespace

// Gives the raw flag word in which each block type keeps its expander bits. A metaball keeps them
// in flag2, not flag. Null and unlisted types, node trees among them, give 0.
int anim_filter_block_flag(ID *id)
{
  switch (id ? QKE_id_code(id) : 0) {
  case ID_MA: return reinterpret_cast<Material *>(id)->flag;
  case ID_LA: return reinterpret_cast<Lamp *>(id)->flag;
  case ID_WO: return reinterpret_cast<World *>(id)->flag;
  case ID_CA: return reinterpret_cast<Camera *>(id)->flag;
  case ID_CU: return reinterpret_cast<Curve *>(id)->flag;
  case ID_KE: return reinterpret_cast<Key *>(id)->flag;
  case ID_PA: return reinterpret_cast<ParticleSettings *>(id)->flag;
  case ID_AR: return reinterpret_cast<bArmature *>(id)->flag;
  case ID_ME: return reinterpret_cast<Mesh *>(id)->flag;
  case ID_TE: return reinterpret_cast<Tex *>(id)->flag;
  case ID_MB: return reinterpret_cast<MetaBall *>(id)->flag2;
  default: return 0;
  }
}

// Returns the masked bit, not 0 or 1: an open curve gives 0x800, so compare with 0. The type must
// match the block, because the same bit differs in meaning; an open material has bit 2, an open
// lamp bit 1.
int anim_filter_expanded_flag(int type, ID *id)
{
  const int flag = anim_filter_block_flag(id);
  switch (type) {
  case ANIMCHAN_MATERIAL: return flag & 2;
  case ANIMCHAN_LAMP: return flag & 1;
  case ANIMCHAN_CAMERA: return flag & 0x40;
  case ANIMCHAN_CURVE: return flag & 0x800;
  case ANIMCHAN_SHAPEKEYS: return flag & 1;
  case ANIMCHAN_WORLD: return flag & 1;
  // Node trees have no flag in anim_filter_block_flag(), so a mask would give 0 and make them look
  // closed.
  case ANIMCHAN_NODETREE: return 1;
  case ANIMCHAN_PARTICLES: return flag & 8;
  case ANIMCHAN_METABALL: return flag & 1;
  case ANIMCHAN_ARMATURE: return flag & 0x2000;
  case ANIMCHAN_MESH: return flag & 0x200;
  case ANIMCHAN_TEXTURE: return flag & 0x200;
  default: return 0;
  }
}

// Entry point of the walk: checks the source, handles the scene, then goes through its bases in
// order. Returns the number of items added to list.
int animdata_filter_dopesheet(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, int filter)
{
  // The null test comes before the ID code is read, and the cast to Scene below depends on both
  // tests.
  if (!ads->source || QKE_id_code(ads->source) != ID_SC) {
    std::printf("DopeSheet Error: Not scene!\n");
    if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
      std::printf("\tPointer = %p, Name = '%s' \n", static_cast<void *>(ads->source),
                  ads->source ? ads->source->name : nullptr);
    }
    return 0;
  }
  Scene *sce = reinterpret_cast<Scene *>(ads->source);
  // filter is a by-value parameter, so the added bit reaches all the calls below but not the
  // caller's own copy.
  if (ads->filterflag & ADS_FILTER_SELEDIT) {
    filter |= ANIMFILTER_SELECTED_EDIT;
  }
  int items = 0;

  /* The scene's own animation, its world's and its node tree's. */
  struct SceneSource {
    ID *id;
    AnimData *adt;
    int hide_bit;
  } sources[] = {
      {&sce->id, sce->adt, ADS_FILTER_NOSCE},
      {sce->world ? &sce->world->id : nullptr, sce->world ? sce->world->adt : nullptr,
       ADS_FILTER_NOWOR},
      {sce->nodetree ? &sce->nodetree->id : nullptr, sce->nodetree ? sce->nodetree->adt : nullptr,
       ADS_FILTER_NONTREE},
  };
  bool scene_counts = false;
  for (const SceneSource &src : sources) {
    if (!src.adt || (ads->filterflag & src.hide_bit) || adt_hidden(src.adt, filter)) {
      continue;
    }
    // Animation data is collected at once, without adt_counts(): a block with no action is
    // included too. In the other modes the loop just finds out whether any source makes the scene
    // worth walking.
    if (filter & ANIMFILTER_ANIMDATA) {
      items += anim_filter_append_animdata(list, src.adt, src.id);
    } else if (adt_counts(ads, src.adt, filter)) {
      scene_counts = true;
    }
  }
  // When the scene's own animation data is hidden, the whole branch is skipped, world and node
  // tree included.
  if (!(filter & ANIMFILTER_ANIMDATA) && scene_counts &&
      !(sce->adt && adt_hidden(sce->adt, filter))) {
    items += animdata_filter_scene(ac, list, ads, sce, filter);
  }

  for (Base *base = static_cast<Base *>(sce->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob) {
      continue;
    }
    // An object is on a visible layer if either its own or its base's bits meet the scene's. With
    // ob->lay 1, base->lay 4 and sce->lay 4, (1 | 4) & 4 is 4, so it is kept. OB_RESTRICT_VIEW
    // then still hides it.
    if ((filter & ANIMFILTER_VISIBLE) &&
        (!((ob->lay | base->lay) & sce->lay) || (ob->restrictflag & OB_RESTRICT_VIEW))) {
      continue;
    }
    // Hidden animation data on the object itself drops the entire object, along with its materials
    // and data.
    if ((filter & ANIMFILTER_CURVE_VISIBLE) && ob->adt && adt_hidden(ob->adt, filter)) {
      continue;
    }
    if (ads->filterflag) {
      if ((ads->filterflag & ADS_FILTER_ONLYSEL) && !(base->flag & BA_SELECT)) {
        continue;
      }
      if ((ads->filterflag & ADS_FILTER_ONLYOBGROUP) && !group_has_object(ads->filter_grp, ob)) {
        continue;
      }
      if (filter & ANIMFILTER_ANIMDATA) {
        object_sources_any(ads, ob, [&](ID *id, AnimData *adt) {
          if (adt && !adt_hidden(adt, filter)) {
            items += anim_filter_append_animdata(list, adt, id);
          }
          // Returning false keeps the walk going, so each shown source is collected and not just
          // the first.
          return false;
        });
        continue;
      }
      // Stops at the first source that counts. This keeps objects with nothing to show from
      // getting a bare header row.
      if (object_sources_any(ads, ob,
                             [&](ID *, AnimData *adt) { return adt_counts(ads, adt, filter); })) {
        items += animdata_filter_object(ac, list, ads, base, filter);
      }
    } else {
      // With no dopesheet settings at all, neither NLA nor drivers mode is on, so an action on any
      // source is what makes an object worth listing.
      const bool animated = object_sources_any(
          ads, ob, [](ID *, AnimData *adt) { return adt && adt->action; });
      if (animated) {
        items += animdata_filter_object(ac, list, ads, base, filter);
      }
    }
  }
  return items;
}
