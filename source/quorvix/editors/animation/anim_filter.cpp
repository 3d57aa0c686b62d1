/* The editor context and the channel filter's per-animation-data steps: action groups and
 * F-curves, drivers, NLA tracks and shape keys. The walk over a scene is in
 * anim_filter_dopesheet.cpp. */
#include "ED_anim_api.h"
#include "anim_filter_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_context.h"
#include "QKE_id.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "gpencil_types.h"
#include "id_types.h"
#include "key_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "node_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

/* ---- Context ---- */

Key *anim_object_shapekey(Object *ob)
{
  // Both are tested before the switch, since its cases read the key through ob->data.
  if (!ob || !ob->data) {
    return nullptr;
  }
  // The type decides which struct ob->data is cast to. Curves and surfaces share Curve.
  switch (ob->type) {
  case OB_MESH: return static_cast<Mesh *>(ob->data)->key;
  case OB_CURVE:
  case OB_SURFACE: return static_cast<Curve *>(ob->data)->key;
  case OB_LATTICE: return static_cast<Lattice *>(ob->data)->key;
  default: return nullptr;
  }
}

// Gives the active object's key only if it is of type KEY_RELATIVE. A null context or a missing
// active object ends in null, because the lookup accepts a null object.
Key *actedit_shapekey_get(AnimFilterContext *ac)
{
  Key *key = anim_object_shapekey(ac ? ac->obact : nullptr);
  return key && key->type == KEY_RELATIVE ? key : nullptr;
}

// Turns the space's mode into a datatype and the data to filter. True means the mode is known, not
// that there is data: without an action on the active object, mode 0 returns true with ac->data
// null, and anim_filter_context_data_get turns that into false.
static bool actedit_context_get(AnimFilterContext *ac, SpaceAction *saction)
{
  ac->mode = saction->mode;
  switch (saction->mode) {
  case 0: {
    AnimData *adt = ac->obact ? ac->obact->adt : nullptr;
    ac->datatype = ANIMCONTEXT_ACTION;
    ac->data = adt ? adt->action : nullptr;
    /* The header's action field shows the action being edited (the space holds no user). */
    saction->action = static_cast<bAction *>(ac->data);
    return true;
  }
  case 1:
    ac->datatype = ANIMCONTEXT_SHAPEKEY;
    ac->data = actedit_shapekey_get(ac);
    return true;
  case 2:
    ac->datatype = ANIMCONTEXT_GPENCIL;
    ac->data = nullptr;
    return true;
  case 3:
    // Set again on each call, so the sheet follows the scene of the current context.
    saction->ads.source = reinterpret_cast<ID *>(ac->scene);
    ac->datatype = ANIMCONTEXT_DOPESHEET;
    ac->data = &saction->ads;
    return true;
  default:
    ac->datatype = ANIMCONTEXT_NONE;
    ac->data = nullptr;
    ac->mode = -1;
    return false;
  }
}

// Creates the sheet on first use, zeroed, so it starts with no filter flags. The space keeps the
// pointer, and later calls reuse the sheet with the flags it has by then.
static bDopeSheet *space_dopesheet_ensure(bDopeSheet **ads, const char *tag, Scene *scene)
{
  if (!*ads) {
    *ads = MEM_calloc_struct<bDopeSheet>(tag);
  }
  (*ads)->source = reinterpret_cast<ID *>(scene);
  return *ads;
}

static bool graphedit_context_get(AnimFilterContext *ac, SpaceIpo *sipo)
{
  bDopeSheet *ads = space_dopesheet_ensure(&sipo->ads, "GraphEdit DopeSheet", ac->scene);
  // The space's own bit is mirrored in both directions. The sheet outlives this call, so a bit
  // that was merely set would stay on after the option is turned off.
  if (sipo->flag & 0x20) {
    ads->filterflag |= ADS_FILTER_SELEDIT;
  } else {
    ads->filterflag &= ~ADS_FILTER_SELEDIT;
  }
  ac->mode = sipo->mode;
  switch (sipo->mode) {
  case 0:
    // Needed after a switch back from driver mode, which leaves this bit set in the same sheet.
    ads->filterflag &= ~ADS_FILTER_ONLYDRIVERS;
    ac->datatype = ANIMCONTEXT_FCURVES;
    ac->data = ads;
    return true;
  case 1:
    ads->filterflag |= ADS_FILTER_ONLYDRIVERS;
    ac->datatype = ANIMCONTEXT_DRIVERS;
    ac->data = ads;
    return true;
  default:
    ac->datatype = ANIMCONTEXT_NONE;
    ac->data = nullptr;
    ac->mode = -1;
    return false;
  }
}

static bool nlaedit_context_get(AnimFilterContext *ac, SpaceNla *snla)
{
  bDopeSheet *ads = space_dopesheet_ensure(&snla->ads, "NlaEdit DopeSheet", ac->scene);
  ads->filterflag |= ADS_FILTER_ONLYNLA;
  ac->datatype = ANIMCONTEXT_NLA;
  ac->data = ads;
  return true;
}

// Expects area, scene and obact to be filled in already. An area without a space, an unsupported
// space type and a mode without data all give false.
bool anim_filter_context_data_get(AnimFilterContext *ac)
{
  if (!ac || !ac->area || !ac->area->spacedata.first) {
    return false;
  }
  // The first entry of the list is taken as the area's current editor, and spacetype tells which
  // struct it is.
  void *space = ac->area->spacedata.first;
  bool ok = false;
  switch (ac->area->spacetype) {
  case SPACE_ACTION: ok = actedit_context_get(ac, static_cast<SpaceAction *>(space)); break;
  case SPACE_IPO: ok = graphedit_context_get(ac, static_cast<SpaceIpo *>(space)); break;
  case SPACE_NLA: ok = nlaedit_context_get(ac, static_cast<SpaceNla *>(space)); break;
  default: break;
  }
  return ok && ac->data != nullptr;
}

bool ANIM_filter_context_get(bContext *C, AnimFilterContext *ac)
{
  if (!ac) {
    return false;
  }
  // Clears everything first, so a field that a later step does not reach reads as zero, also when
  // the call fails.
  std::memset(ac, 0, sizeof(*ac));
  ac->scene = CTX_get_scene(C);
  ac->markers = ac->scene ? &ac->scene->markers : nullptr;
  ac->obact = ac->scene && ac->scene->basact ? ac->scene->basact->object : nullptr;
  ac->area = CTX_get_area(C);
  ac->region = CTX_get_region(C);
  ac->spacetype = ac->area ? ac->area->spacetype : 0;
  ac->regiontype = ac->region ? ac->region->regiontype : 0;
  // Has to come last, as the space steps read the scene, active object and area set above. On
  // false those fields are still filled in.
  return anim_filter_context_data_get(ac);
}

/* ---- Elements ---- */

static AnimData *anim_adt_of(ID *id)
{
  // The type check comes first, so the lookup runs only for ID types that can have animation data.
  // A null id gives null.
  return id && QKE_id_type_has_animdata(id) ? QKE_animdata_of_id(id) : nullptr;
}

// Makes one element, which the caller then owns, or returns null for null data. The type must fit
// the pointer, since it selects the cast: ANIMCHAN_OBJECT expects a Base, ANIMCHAN_FILLDRIVERS an
// AnimData, ANIMCHAN_FILLMATERIALS an Object.
bAnimListElem *anim_list_elem_make(void *data, int type, void *owner, short ownertype, ID *id)
{
  if (!data) {
    return nullptr;
  }
  bAnimListElem *ale = MEM_calloc_struct<bAnimListElem>("bAnimListElem");
  ale->data = data;
  ale->type = type;
  ale->owner = owner;
  ale->ownertype = ownertype;
  ale->id = id;
  // A default taken from the id passed in. Cases whose data has an ID of its own overwrite both id
  // and adt.
  ale->adt = anim_adt_of(id);

  auto action_of = [](ID *block) -> void * {
    AnimData *adt = anim_adt_of(block);
    return adt ? adt->action : nullptr;
  };
  // For rows whose data is itself an ID: the row then stands for that block, not for the id passed
  // in. Its keys come from the block's action, and without an action the datatype is ANIMKEY_NONE.
  auto data_block = [&](int flag) {
    ale->flag = flag;
    ale->key_data = action_of(static_cast<ID *>(data));
    ale->datatype = ale->key_data ? ANIMKEY_ACTION : ANIMKEY_NONE;
    ale->id = static_cast<ID *>(data);
    ale->adt = anim_adt_of(ale->id);
  };

  switch (type) {
  case ANIMCHAN_SUMMARY: ale->datatype = ANIMKEY_ALL; break;
  case ANIMCHAN_SCENE: {
    Scene *sce = static_cast<Scene *>(data);
    ale->flag = sce->flag;
    ale->key_data = sce;
    ale->datatype = ANIMKEY_SCENE;
    ale->id = &sce->id;
    ale->adt = sce->adt;
    break;
  }
  case ANIMCHAN_OBJECT: {
    // The row's data remains the Base, while id, adt and key_data refer to the object inside it.
    Object *ob = static_cast<Base *>(data)->object;
    ale->flag = ob->flag;
    ale->key_data = ob;
    ale->datatype = ANIMKEY_OBJECT;
    ale->id = &ob->id;
    ale->adt = ob->adt;
    break;
  }
  case ANIMCHAN_GROUP:
    // key_data stays null for a group, which is reachable through data.
    ale->flag = static_cast<bActionGroup *>(data)->flag;
    ale->datatype = ANIMKEY_GROUP;
    break;
  case ANIMCHAN_FCURVE:
    ale->flag = static_cast<FCurve *>(data)->flag;
    ale->key_data = data;
    ale->datatype = ANIMKEY_FCURVE;
    break;
  case ANIMCHAN_FILLACTION:
    ale->flag = static_cast<bAction *>(data)->flag;
    ale->key_data = data;
    ale->datatype = ANIMKEY_ACTION;
    break;
  case ANIMCHAN_FILLDRIVERS: ale->flag = static_cast<AnimData *>(data)->flag; break;
  case ANIMCHAN_FILLMATERIALS:
    // Keeps just the expander's bit, so flag is nonzero exactly when that bit is set.
    ale->flag = static_cast<Object *>(data)->nlaflag & OB_ADS_SHOWMATS;
    break;
  case ANIMCHAN_FILLPARTICLES:
    ale->flag = static_cast<Object *>(data)->nlaflag & OB_ADS_SHOWPARTS;
    break;
  case ANIMCHAN_FILLTEXTURES: ale->flag = anim_filter_block_flag(static_cast<ID *>(data)) & 4; break;
  case ANIMCHAN_MATERIAL:
  case ANIMCHAN_LAMP:
  case ANIMCHAN_CAMERA:
  case ANIMCHAN_CURVE:
  case ANIMCHAN_SHAPEKEYS:
  case ANIMCHAN_WORLD:
  case ANIMCHAN_NODETREE:
  case ANIMCHAN_PARTICLES:
  case ANIMCHAN_ARMATURE:
  case ANIMCHAN_MESH:
  case ANIMCHAN_TEXTURE:
    data_block(anim_filter_expanded_flag(type, static_cast<ID *>(data)));
    break;
  case ANIMCHAN_METABALL:
    /* No key data, like the expander state, which lives in flag2 (the expand setting agrees). */
    ale->id = static_cast<ID *>(data);
    ale->adt = anim_adt_of(ale->id);
    break;
  case ANIMCHAN_SHAPEKEY: {
    KeyBlock *kb = static_cast<KeyBlock *>(data);
    // The caller must pass the Key that owns the block as id, because it is cast here unchecked.
    // With a null id the row gets neither index nor curve.
    Key *key = reinterpret_cast<Key *>(id);
    ale->flag = kb->flag;
    if (key) {
      ale->index = QVI_list_index_of(&key->block, kb);
      if (key->adt && key->adt->action) {
        char path[96];
        // Finds the curve that animates this block's value: a block named Smile looks for
        // keys["Smile"].value. The first curve with that path and array index 0 supplies the row's
        // keys; without one, key_data stays null.
        std::snprintf(path, sizeof(path), "keys[\"%s\"].value", kb->name);
        for (FCurve *fcu = static_cast<FCurve *>(key->adt->action->curves.first); fcu;
             fcu = fcu->next) {
          if (fcu->rna_path && fcu->array_index == 0 && std::strcmp(fcu->rna_path, path) == 0) {
            ale->key_data = fcu;
            ale->datatype = ANIMKEY_FCURVE;
            break;
          }
        }
      }
    }
    break;
  }
  case ANIMCHAN_GPLAYER:
    ale->flag = static_cast<bGPDlayer *>(data)->flag;
    ale->datatype = ANIMKEY_GPFRAMES;
    break;
  case ANIMCHAN_NLATRACK: {
    NlaTrack *nlt = static_cast<NlaTrack *>(data);
    ale->flag = nlt->flag;
    ale->key_data = &nlt->strips;
    ale->datatype = ANIMKEY_NLASTRIPS;
    break;
  }
  default: break;
  }
  return ale;
}

// Returns the number of elements added, 0 or 1, so callers can sum the results. Null data adds
// nothing.
int anim_filter_append(ListBase *list, void *data, int type, void *owner, short ownertype,
                       ID *id)
{
  bAnimListElem *ale = anim_list_elem_make(data, type, owner, ownertype, id);
  if (!ale) {
    return 0;
  }
  QVI_list_push_back(list, ale);
  return 1;
}

// Takes the AnimData from the caller instead of looking it up, and stores it both as the row's
// data and as its adt.
int anim_filter_append_animdata(ListBase *list, AnimData *adt, ID *owner)
{
  bAnimListElem *ale = MEM_calloc_struct<bAnimListElem>("bAnimListElem");
  ale->data = adt;
  ale->type = ANIMCHAN_ANIMDATA;
  ale->id = owner;
  ale->adt = adt;
  QVI_list_push_back(list, ale);
  return 1;
}

/* ---- F-curves ---- */

/* The quoted name after prefix in path (at most size - 1 bytes); false when prefix is not there
 * or its quote never closes. */
bool anim_path_quoted_name(const char *path, const char *prefix, char *r_name, size_t size)
{
  const char *at = path ? std::strstr(path, prefix) : nullptr;
  if (!at || size == 0) {
    return false;
  }
  // With the prefix pose.bones[ the path pose.bones["Arm.L"].location has its opening quote right
  // after the bracket, and the name copied is Arm.L, five bytes.
  const char *open = std::strchr(at + std::strlen(prefix), '"');
  if (!open) {
    return false;
  }
  const char *close = std::strchr(open + 1, '"');
  if (!close) {
    return false;
  }
  size_t len = size_t(close - open - 1);
  if (len >= size) {
    len = size - 1;
  }
  std::memcpy(r_name, open + 1, len);
  r_name[len] = '\0';
  return true;
}

// Depth first: a strip is compared before the strips nested in it, and those before its next
// sibling. A null list finds nothing. The first two bytes of the stored name are skipped, as the
// path does not contain them.
static Sequence *seq_find_by_name(ListBase *seqbase, const char *name)
{
  for (Sequence *seq = seqbase ? static_cast<Sequence *>(seqbase->first) : nullptr; seq;
       seq = seq->next) {
    if (std::strcmp(seq->name + 2, name) == 0) {
      return seq;
    }
    if (Sequence *inner = seq_find_by_name(&seq->seqbase, name)) {
      return inner;
    }
  }
  return nullptr;
}

// True means the curve is to be left out. For objects and node trees, a path that leads to no bone
// or node keeps the curve; for scenes, a sequences_all path that finds no strip drops it.
static bool skip_fcurve_with_unselected_owner(FCurve *fcu, ID *owner_id, int filter)
{
  if (!fcu->rna_path || !owner_id) {
    return false;
  }
  char name[64];
  const short code = QKE_id_code(owner_id);
  if (code == ID_OB) {
    Object *ob = reinterpret_cast<Object *>(owner_id);
    if (!std::strstr(fcu->rna_path, "pose.bones") ||
        !anim_path_quoted_name(fcu->rna_path, "pose.bones[", name, sizeof(name)) || !ob->pose) {
      return false;
    }
    bPoseChannel *pchan = nullptr;
    for (bPoseChannel *pc = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pc;
         pc = pc->next) {
      if (std::strcmp(pc->name, name) == 0) {
        pchan = pc;
        break;
      }
    }
    if (!pchan || !pchan->bone) {
      return false;
    }
    // An unselected bone settles it, so the layer test below concerns selected bones only.
    if (!(pchan->bone->flag & 0x1)) {
      return true;
    }
    // When visible channels are asked for, a selected bone also needs a layer in common with its
    // armature: bone layer 0x2 against armature layer 0x1 shares no bit, and the curve is left
    // out.
    const bArmature *arm = static_cast<const bArmature *>(ob->data);
    return (filter & ANIMFILTER_VISIBLE) && arm && ob->type == OB_ARMATURE &&
           !(pchan->bone->layer & arm->layer);
  }
  if (code == ID_SC) {
    if (!std::strstr(fcu->rna_path, "sequences_all")) {
      return false;
    }
    if (!anim_path_quoted_name(fcu->rna_path, "sequences_all[", name, sizeof(name))) {
      return true; /* names nothing: no strip is selected */
    }
    /* Without a sequence editor no strip can be found: the same answer as an empty one. */
    Editing *ed = reinterpret_cast<Scene *>(owner_id)->ed;
    // Looks inside nested strips too, so a curve on a strip within a meta strip is judged by that
    // strip's own selection.
    Sequence *seq = ed ? seq_find_by_name(ed->seqbasep, name) : nullptr;
    return !(seq && (seq->flag & 0x1));
  }
  if (code == ID_NT) {
    if (!std::strstr(fcu->rna_path, "nodes") ||
        !anim_path_quoted_name(fcu->rna_path, "nodes[", name, sizeof(name))) {
      return false;
    }
    bNodeTree *ntree = reinterpret_cast<bNodeTree *>(owner_id);
    for (bNode *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
      if (std::strcmp(node->name, name) == 0) {
        return !(node->flag & 0x1);
      }
    }
  }
  // Reached for other ID types and for a node name that was not found: the curve stays.
  return false;
}

// The dope sheet's selected-only option judges the item the curve animates; the remaining tests
// judge the curve's own flags. Without a sheet or an owner the first test is skipped.
static bool fcurve_passes(bDopeSheet *ads, FCurve *fcu, int filter, ID *owner_id)
{
  if (ads && (ads->filterflag & ADS_FILTER_ONLYSEL) && owner_id &&
      skip_fcurve_with_unselected_owner(fcu, owner_id, filter)) {
    return false;
  }
  if ((filter & ANIMFILTER_CURVE_VISIBLE) && !(fcu->flag & FCURVE_VISIBLE)) {
    return false;
  }
  if ((filter & ANIMFILTER_EDITABLE) && (fcu->flag & FCURVE_PROTECTED)) {
    return false;
  }
  // The active curve counts as selected even when its selection bit is off.
  const bool selected = fcu->flag & (FCURVE_SELECTED | FCURVE_ACTIVE);
  if (((filter & ANIMFILTER_SELECTED) && !selected) ||
      ((filter & ANIMFILTER_UNSELECTED) && selected)) {
    return false;
  }
  // ANIMFILTER_SELECTED_EDIT has an effect only together with ANIMFILTER_EDITABLE. Alone it
  // rejects nothing.
  if ((filter & ANIMFILTER_SELECTED_EDIT) && (filter & ANIMFILTER_EDITABLE) && !selected) {
    return false;
  }
  return !((filter & ANIMFILTER_ACTIVE) && !(fcu->flag & FCURVE_ACTIVE));
}

/* The first F-curve from first on of group grp (null: the ungrouped run) that passes. */
static FCurve *fcurve_first_passing(bDopeSheet *ads, FCurve *first, bActionGroup *grp, int filter,
                                    ID *owner_id)
{
  // Stops at the first curve of another group. This relies on a group's curves standing next to
  // each other in the action's list.
  for (FCurve *fcu = first; fcu && fcu->grp == grp; fcu = fcu->next) {
    if (fcurve_passes(ads, fcu, filter, owner_id)) {
      return fcu;
    }
  }
  return nullptr;
}

// Lists the passing curves of one run and returns how many were added. first must already belong
// to grp, or the loop ends at once; a null grp walks ungrouped curves.
int anim_filter_fcurves(ListBase *list, bDopeSheet *ads, FCurve *first, bActionGroup *grp,
                        void *owner, short ownertype, int filter, ID *owner_id)
{
  int items = 0;
  for (FCurve *fcu = first; fcu && fcu->grp == grp; fcu = fcu->next) {
    if (!fcurve_passes(ads, fcu, filter, owner_id)) {
      continue;
    }
    items += anim_filter_append(list, fcu, ANIMCHAN_FCURVE, owner, ownertype, owner_id);
  }
  return items;
}

// With neither selection bit in the filter, both states pass. If both bits are set,
// ANIMFILTER_SELECTED decides.
static bool sel_test(int flag_selected, int filter)
{
  if (filter & ANIMFILTER_SELECTED) {
    return flag_selected;
  }
  if (filter & ANIMFILTER_UNSELECTED) {
    return !flag_selected;
  }
  return true;
}

// Gives callers outside this file the same selection rule that groups, tracks and shape keys use
// here.
bool anim_filter_passes_selection(bool selected, int filter)
{
  return sel_test(selected, filter);
}

// Walks the groups in order, listing a group's row before its curves, then the ungrouped curves
// that follow the last group. Returns the number of rows added, 0 without an action.
int animdata_filter_action(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, bAction *act,
                           int filter, void *owner, short ownertype, ID *owner_id)
{
  if (!act) {
    return 0;
  }
  int items = 0;
  FCurve *lastchan = nullptr;
  const int selbits = ANIMFILTER_SELECTED | ANIMFILTER_UNSELECTED;
  const bool graph = ac && ac->spacetype == SPACE_IPO;
  for (bActionGroup *agrp = static_cast<bActionGroup *>(act->groups.first); agrp;
       agrp = agrp->next) {
    FCurve *first_fcu = static_cast<FCurve *>(agrp->channels.first);
    // An empty group must not reset lastchan, which marks the end of the grouped curves for the
    // ungrouped run below.
    if (agrp->channels.last) {
      lastchan = static_cast<FCurve *>(agrp->channels.last);
    }
    // The graph editor has an expander bit of its own, so a group can be open there and closed in
    // the other editors.
    const bool expanded = agrp->flag & (graph ? AGRP_EXPANDED_G : AGRP_EXPANDED);
    const bool grp_sel = agrp->flag & (AGRP_SELECTED | AGRP_ACTIVE);
    int group_filter = filter;
    // A collapsed group answers for its curves: its own selection is tested, and then the
    // selection bits are dropped for them. With ANIMFILTER_SELECTED, a selected collapsed group
    // passes three unselected curves on to the later tests.
    if ((filter & selbits) && !expanded) {
      if (!sel_test(grp_sel, filter)) {
        continue;
      }
      group_filter = filter & ~selbits;
    }
    // A group without a single passing curve gets no row either.
    FCurve *first_passing = fcurve_first_passing(ads, first_fcu, agrp, group_filter, owner_id);
    if (!first_passing) {
      continue;
    }
    // An expanded group that fails the selection test loses its row, yet its curves are still
    // considered below.
    if (((filter & ANIMFILTER_LIST_CHANNELS) || !(filter & ANIMFILTER_CURVES_ONLY)) &&
        sel_test(grp_sel, filter)) {
      items += anim_filter_append(list, agrp, ANIMCHAN_GROUP, nullptr, 0, owner_id);
    }
    // From here on the tests skip only the curves. A row appended above stays, which is how a
    // collapsed group remains listed without its contents.
    if ((filter & ANIMFILTER_ACTIVE_GROUP) && !(agrp->flag & AGRP_ACTIVE)) {
      continue;
    }
    // Under ANIMFILTER_CURVES_ONLY there are no rows to fold away, so a collapsed group still
    // yields its curves.
    if ((filter & ANIMFILTER_VISIBLE) && !expanded && !(filter & ANIMFILTER_CURVES_ONLY)) {
      continue;
    }
    if ((filter & ANIMFILTER_CURVE_VISIBLE) && (agrp->flag & AGRP_NOTVISIBLE)) {
      continue;
    }
    if ((filter & ANIMFILTER_EDITABLE) && (agrp->flag & AGRP_PROTECTED)) {
      continue;
    }
    // Starts at the first passing curve, since the ones before it have already failed this same
    // filter.
    items += anim_filter_fcurves(list, ads, first_passing, agrp, owner, ownertype, group_filter,
                                 owner_id);
  }
  if (!(filter & ANIMFILTER_ACTIVE_GROUP)) {
    // The ungrouped curves follow the last grouped one. With A and B in a group and C outside,
    // lastchan is B and the run starts at C. Without grouped curves it starts at the head of the
    // list.
    FCurve *first = lastchan ? lastchan->next : static_cast<FCurve *>(act->curves.first);
    items += anim_filter_fcurves(list, ads, first, nullptr, owner, ownertype, filter, owner_id);
  }
  return items;
}

// For a channel list the tracks are walked from last to first, below the action row; otherwise
// they go in stored order, without that row.
int animdata_filter_nla(ListBase *list, AnimData *adt, int filter, void *owner, short ownertype,
                        ID *owner_id)
{
  int items = 0;
  const bool channels = filter & ANIMFILTER_LIST_CHANNELS;
  if (channels && !(filter & ANIMFILTER_EDITABLE)) {
    /* The action line is listed even without an action: the editor draws its empty row. */
    bAnimListElem *ale = MEM_calloc_struct<bAnimListElem>("bAnimListElem");
    // May be null, which is why the element is built by hand: anim_list_elem_make returns null for
    // null data.
    ale->data = adt->action;
    ale->type = ANIMCHAN_NLAACTION;
    ale->owner = owner;
    ale->ownertype = ownertype;
    ale->id = owner_id;
    ale->adt = adt;
    QVI_list_push_back(list, ale);
    items++;
  }
  NlaTrack *nlt = static_cast<NlaTrack *>(channels ? adt->nla_tracks.last : adt->nla_tracks.first);
  for (; nlt; nlt = channels ? nlt->prev : nlt->next) {
    // While ADT_NLA_EDIT_ON is set, disabled tracks are left out, except the active one.
    if ((adt->flag & ADT_NLA_EDIT_ON) && (nlt->flag & NLATRACK_DISABLED) &&
        !(nlt->flag & NLATRACK_ACTIVE)) {
      continue;
    }
    if ((filter & ANIMFILTER_EDITABLE) && (nlt->flag & NLATRACK_PROTECTED)) {
      continue;
    }
    if (!sel_test(nlt->flag & NLATRACK_SELECTED, filter)) {
      continue;
    }
    if ((filter & ANIMFILTER_ACTIVE) && !(nlt->flag & NLATRACK_ACTIVE)) {
      continue;
    }
    items += anim_filter_append(list, nlt, ANIMCHAN_NLATRACK, owner, ownertype, owner_id);
  }
  return items;
}

// Works in two ways. With ANIMFILTER_CURVES_ONLY it yields the F-curves of the key's action, or a
// single AnimData element if ANIMFILTER_ANIMDATA is set too; otherwise it yields one row per shape
// key.
static int animdata_filter_shapekey(AnimFilterContext *ac, ListBase *list, Key *key, int filter)
{
  int items = 0;
  if (filter & ANIMFILTER_CURVES_ONLY) {
    AnimData *adt = key->adt;
    if (!adt) {
      return 0;
    }
    if (filter & ANIMFILTER_ANIMDATA) {
      return anim_filter_append_animdata(list, adt, &key->id);
    }
    return adt->action ? animdata_filter_action(ac, list, nullptr, adt->action, filter, nullptr,
                                                0, &key->id)
                       : 0;
  }
  KeyBlock *basis = static_cast<KeyBlock *>(key->block.first);
  // The first block is the basis and gets no row: Basis, Smile and Frown give two rows. An empty
  // list gives none.
  for (KeyBlock *kb = basis ? basis->next : nullptr; kb; kb = kb->next) {
    if ((filter & ANIMFILTER_EDITABLE) && (kb->flag & KEYBLOCK_LOCKED_FLAG)) {
      continue;
    }
    if (!sel_test(kb->flag & KEYBLOCK_SEL_FLAG, filter)) {
      continue;
    }
    items += anim_filter_append(list, kb, ANIMCHAN_SHAPEKEY, nullptr, 0, &key->id);
  }
  return items;
}

/* The summary row; false when the rest must not be listed. */
static bool animdata_filter_summary(AnimFilterContext *ac, ListBase *list, int filter,
                                    int *items)
{
  // The summary belongs to the action editor's channel list. In other cases true lets the caller
  // carry on without a summary row.
  if (!ac || ac->spacetype != SPACE_ACTION || !ac->area || !(filter & ANIMFILTER_LIST_CHANNELS)) {
    return true;
  }
  SpaceAction *saction = static_cast<SpaceAction *>(ac->area->spacedata.first);
  if (!saction || !(saction->ads.filterflag & ADS_FILTER_SUMMARY)) {
    return true;
  }
  // The context itself serves as the row's data. It was found to be non-null above, so an element
  // is returned.
  bAnimListElem *ale = anim_list_elem_make(ac, ANIMCHAN_SUMMARY, nullptr, 0, nullptr);
  QVI_list_push_back(list, ale);
  (*items)++;
  // A collapsed summary keeps its own row, and the false result makes the caller leave out
  // everything under it.
  return !(saction->ads.flag & ADS_FLAG_SUMMARY_COLLAPSED);
}

static unsigned int ptr_hash(const void *key)
{
  const uintptr_t v = reinterpret_cast<uintptr_t>(key);
  // The lowest four bits of allocated addresses vary little because of alignment, so they are
  // shifted out: 0x1000 and 0x1010 become 0x100 and 0x101.
  return static_cast<unsigned int>((v >> 4) ^ (v >> 32));
}

static int ptr_cmp(const void *a, const void *b)
{
  // Zero means equal, as in strcmp, so the test is for difference.
  return a != b;
}

// Two rows are duplicates when their data pointers match, whatever their types or owners. The
// first one stays and the order is kept. Rows with null data count as equal to each other.
static void animdata_filter_remove_duplis(ListBase *list)
{
  GHash *gh = QVI_ghash_create(ptr_hash, ptr_cmp, "animdata_filter_duplis_remove gh");
  for (bAnimListElem *ale = static_cast<bAnimListElem *>(list->first), *next; ale; ale = next) {
    // Read before the element may be freed below.
    next = ale->next;
    if (QVI_ghash_haskey(gh, ale->data)) {
      QVI_list_unlink(list, ale);
      MEM_free_block(ale);
    } else {
      QVI_ghash_insert(gh, ale->data, nullptr);
    }
  }
  // No free functions are passed, because the keys are borrowed pointers to animation data that
  // the table does not own.
  QVI_ghash_delete(gh, nullptr, nullptr);
}

// Appends to the caller's list, which the caller frees afterwards. Null data or a null list gives
// 0 and leaves everything untouched.
int ANIM_animdata_filter(AnimFilterContext *ac, ListBase *list, int filter, void *data,
                         int datatype)
{
  if (!data || !list) {
    return 0;
  }
  int items = 0;
  switch (datatype) {
  case ANIMCONTEXT_ACTION:
    if (animdata_filter_summary(ac, list, filter, &items)) {
      items += animdata_filter_action(ac, list, nullptr, static_cast<bAction *>(data), filter,
                                      nullptr, 0, ac && ac->obact ? &ac->obact->id : nullptr);
    }
    break;
  case ANIMCONTEXT_SHAPEKEY:
    if (animdata_filter_summary(ac, list, filter, &items)) {
      items += animdata_filter_shapekey(ac, list, static_cast<Key *>(data), filter);
    }
    break;
  case ANIMCONTEXT_DOPESHEET:
    if (animdata_filter_summary(ac, list, filter, &items)) {
      items += animdata_filter_dopesheet(ac, list, static_cast<bDopeSheet *>(data), filter);
    }
    break;
  case ANIMCONTEXT_FCURVES:
  case ANIMCONTEXT_DRIVERS:
  case ANIMCONTEXT_NLA:
    // These editors get no summary row, so the walk starts directly.
    items += animdata_filter_dopesheet(ac, list, static_cast<bDopeSheet *>(data), filter);
    break;
  default: break;
  }
  // Removes placeholder elements before the duplicate pass. Otherwise one of them could claim a
  // data pointer first and push out a real row with the same data.
  for (bAnimListElem *ale = static_cast<bAnimListElem *>(list->first), *next; ale; ale = next) {
    next = ale->next;
    if (ale->type == ANIMCHAN_NONE) {
      QVI_list_unlink(list, ale);
      MEM_free_block(ale);
    }
  }
  if (filter & ANIMFILTER_NO_DUPLICATES) {
    animdata_filter_remove_duplis(list);
  }
  // Counted afresh, since the two passes above may have removed elements that items includes.
  // Elements that were in the list before the call are counted too.
  return QVI_list_count(list);
}

// Makes the type-checked lookup available to other files, such as the tagging functions that set
// the recalc flag.
AnimData *anim_filter_id_animdata(ID *id)
{
  return anim_adt_of(id);
}
