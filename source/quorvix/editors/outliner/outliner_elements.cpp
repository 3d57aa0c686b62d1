/* One row per record: the element, its stored state, its name and, by what it stands for, its
 * children. Objects find their rows through the build's own map, so a build never borrows a
 * field of the document's records. */
#include "outliner_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_editbone.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "WM_operator_api.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "constraint_types.h"
#include "curve_types.h"
#include "deform_types.h"
#include "fcurve_types.h"
#include "group_types.h"
#include "id_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "sequence_types.h"
#include "texture_types.h"
#include "camera_types.h"
#include "windowmanager_types.h"
#include "world_types.h"
#include "QKE_driver_targets.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace
{

// The map lives for the whole run and holds plain pointers to rows it does not own, so entries
// must be forgotten before their rows are used no more.
std::unordered_map<const void *, TreeElem *> &object_elements()
{
  static std::unordered_map<const void *, TreeElem *> map;
  return map;
}

// The first two characters of an ID's name hold its type: "OBCube" has the code made of O and B,
// and the name shown starts at offset 2.
short idcode_of(const ID *id)
{
  return ID_CODE(id->name[0], id->name[1]);
}

// Adds a child row below parent, which must not be null. Returns null when the owner is null, so
// callers check optional pointers first or pass the result through named().
TreeElem *add(SpaceOops *soops, TreeElem *parent, void *owner, int type, int index = 0)
{
  return outliner_element_add(soops, &parent->subtree, owner, parent, type, index);
}

void anim_data_add(SpaceOops *soops, TreeElem *te, AnimData *adt)
{
  if (adt) {
    add(soops, te, adt, OE_ANIM_DATA);
  }
}

// The slot number is part of the stored state's key, so one material used in two slots keeps two
// separate states. Empty slots are skipped but still counted: A, empty, B gives indices 0 and 2.
void materials_add(SpaceOops *soops, TreeElem *te, Material **mat, int totcol)
{
  for (int a = 0; mat && a < totcol; a++) {
    if (mat[a]) {
      add(soops, te, mat[a], OE_ID, a);
    }
  }
}

void textures_add(SpaceOops *soops, TreeElem *te, MTex *const *mtex)
{
  for (int a = 0; a < MAX_MTEX; a++) {
    if (mtex[a] && mtex[a]->tex) {
      add(soops, te, mtex[a]->tex, OE_ID, a);
    }
  }
}

// Replaces the default name with a borrowed one: the text is not copied and must live as long as
// the row. A null row passes straight through, which allows wrapping add() directly.
TreeElem *named(TreeElem *te, char *name, void *directdata)
{
  if (te) {
    te->name = name;
    te->directdata = directdata;
  }
  return te;
}

// Adds the "Pose" row, and below it the channels when the object is in pose mode and its armature
// is not being edited. The caller must have checked ob->pose.
void pose_add(SpaceOops *soops, TreeElem *te, Object *ob)
{
  bArmature *arm = static_cast<bArmature *>(ob->data);
  TreeElem *tenla = add(soops, te, ob, OE_POSE_BASE);
  tenla->name = const_cast<char *>("Pose");
  if ((arm && arm->edbo) || !(ob->mode & OB_MODE_POSE)) {
    return;
  }
  std::unordered_map<const bPoseChannel *, TreeElem *> channel_elements;
  // Channel constraints use the same owner and type as the object's own constraints, which count
  // from 0. Starting at 1000 keeps their keys apart up to that many. The count runs on across
  // channels: if the first has two, 1000 and 1001, the next starts at 1002.
  int const_index = 1000;
  int a = 0;
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next, a++) {
    TreeElem *ten = named(add(soops, tenla, ob, OE_POSE_CHANNEL, a), pchan->name, pchan);
    channel_elements[pchan] = ten;
    if (pchan->constraints.first) {
      TreeElem *tenla1 = add(soops, ten, ob, OE_CONSTRAINT_BASE);
      tenla1->name = const_cast<char *>("Constraints");
      for (auto *con = static_cast<bConstraint *>(pchan->constraints.first); con;
           con = con->next, const_index++) {
        named(add(soops, tenla1, ob, OE_CONSTRAINT, const_index), con->name, con);
      }
    }
  }
  /* Nest by parent only after every channel has its row: a parent may come later. */
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (!pchan->parent) {
      continue;
    }
    auto found = channel_elements.find(pchan->parent);
    // A parent without a row leaves the channel directly below "Pose".
    if (found == channel_elements.end()) {
      continue;
    }
    TreeElem *ten = channel_elements[pchan];
    // Unlinking goes through ten->parent, so that field must still name the old parent here and is
    // updated last. The row goes to the end of its new parent's list, after a "Constraints" row if
    // there is one.
    QVI_list_unlink(&ten->parent->subtree, ten);
    QVI_list_push_back(&found->second->subtree, ten);
    ten->parent = found->second;
  }
}

void modifiers_add(SpaceOops *soops, TreeElem *te, Object *ob)
{
  TreeElem *temod = add(soops, te, ob, OE_MODIFIER_BASE);
  temod->name = const_cast<char *>("Modifiers");
  int index = 0;
  for (auto *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next, index++) {
    TreeElem *ten = named(add(soops, temod, ob, OE_MODIFIER, index), md->name, md);
    // Set for the modifier types that refer to another object; it stays null for the rest, and for
    // a modifier whose object is not chosen.
    Object *linked = nullptr;
    switch (md->type) {
      case MODIFIER_TYPE_LATTICE:
        linked = reinterpret_cast<LatticeModifierData *>(md)->object;
        break;
      case MODIFIER_TYPE_CURVE:
        linked = reinterpret_cast<CurveModifierData *>(md)->object;
        break;
      case MODIFIER_TYPE_HOOK:
        linked = reinterpret_cast<HookModifierData *>(md)->object;
        break;
      case MODIFIER_TYPE_ARMATURE:
        linked = reinterpret_cast<ArmatureModifierData *>(md)->object;
        break;
      case MODIFIER_TYPE_PARTICLE_SYSTEM: {
        ParticleSystem *psys = reinterpret_cast<ParticleSystemModifierData *>(md)->psys;
        if (psys && psys->part) {
          // The row is keyed by the object but shows the name of the particle settings, past their
          // two-letter code, and points at the system itself.
          named(add(soops, ten, ob, OE_LINKED_PSYS), psys->part->id.name + 2, psys);
        }
        break;
      }
      default:
        break;
    }
    if (linked) {
      // outliner_element_add has no case for OE_LINKED_OB, so the linked object gets a row without
      // children. Two objects whose modifiers refer to each other therefore do not recurse without
      // end.
      add(soops, ten, linked, OE_LINKED_OB);
    }
  }
}

void object_children_add(SpaceOops *soops, TreeElem *te, Object *ob)
{
  // Recorded for each object row built; if an object is added twice, the later row replaces the
  // earlier one in the map.
  outliner_build_object_element_set(ob, te);
  anim_data_add(soops, te, ob->adt);
  if (ob->poselib) {
    add(soops, te, ob->poselib, OE_ID);
  }
  // The proxy is listed for local objects, not for those that come from a library.
  if (ob->proxy && !ob->id.lib) {
    add(soops, te, ob->proxy, OE_PROXY);
  }
  if (ob->data) {
    // This row becomes the parent seen by armature_children_add, which uses it to learn whether
    // the object is in pose mode.
    add(soops, te, ob->data, OE_ID);
  }
  if (ob->pose) {
    pose_add(soops, te, ob);
    if (ob->pose->agroups.first) {
      TreeElem *tenla = add(soops, te, ob, OE_POSEGRP_BASE);
      tenla->name = const_cast<char *>("Bone Groups");
      int a = 0;
      for (auto *agrp = static_cast<bActionGroup *>(ob->pose->agroups.first); agrp;
           agrp = agrp->next, a++) {
        named(add(soops, tenla, ob, OE_POSEGRP, a), agrp->name, agrp);
      }
    }
  }
  materials_add(soops, te, ob->mat, ob->totcol);
  if (ob->constraints.first) {
    TreeElem *tenla = add(soops, te, ob, OE_CONSTRAINT_BASE);
    tenla->name = const_cast<char *>("Constraints");
    int a = 0;
    for (auto *con = static_cast<bConstraint *>(ob->constraints.first); con; con = con->next) {
      named(add(soops, tenla, ob, OE_CONSTRAINT, a++), con->name, con);
    }
  }
  if (ob->modifiers.first) {
    modifiers_add(soops, te, ob);
  }
  if (ob->defbase.first) {
    TreeElem *tenla = add(soops, te, ob, OE_DEFGROUP_BASE);
    tenla->name = const_cast<char *>("Vertex Groups");
    int a = 0;
    for (auto *dg = static_cast<bDeformGroup *>(ob->defbase.first); dg; dg = dg->next) {
      named(add(soops, tenla, ob, OE_DEFGROUP, a++), dg->name, dg);
    }
  }
  if (ob->dup_group) {
    add(soops, te, ob->dup_group, OE_ID);
  }
}

// In edit mode the rows come from the edit bones, otherwise from the armature's own bone tree.
// Edit bones form a flat list with parent links, so they are added flat and nested in a second
// pass; the other bones already have child lists.
void armature_children_add(SpaceOops *soops, TreeElem *te, bArmature *arm, TreeElem *parent)
{
  if (arm->edbo) {
    std::unordered_map<const EditBone *, TreeElem *> bone_elements;
    int a = 0;
    for (auto *ebone = static_cast<EditBone *>(arm->edbo->first); ebone; ebone = ebone->next) {
      bone_elements[ebone] = named(add(soops, te, arm, OE_EBONE, a++), ebone->name, ebone);
    }
    for (auto *ebone = static_cast<EditBone *>(arm->edbo->first); ebone; ebone = ebone->next) {
      // A bone without a parent yields end(), the same as a parent that is not in the map, so both
      // stay directly below the armature.
      auto found = ebone->parent ? bone_elements.find(ebone->parent) : bone_elements.end();
      if (found == bone_elements.end()) {
        continue;
      }
      TreeElem *ten = bone_elements[ebone];
      // Same order as in pose_add: unlink from the old parent first, then change ten->parent.
      QVI_list_unlink(&ten->parent->subtree, ten);
      QVI_list_push_back(&found->second->subtree, ten);
      ten->parent = found->second;
    }
    return;
  }
  /* In pose mode the pose group lists the bones. */
  const TreeStoreElem *ptselem = outliner_store_elem(soops, parent);
  if (parent && ptselem && ptselem->type == OE_ID && parent->idcode == ID_OB) {
    const auto *ob = reinterpret_cast<const Object *>(ptselem->id);
    if (ob->mode & OB_MODE_POSE) {
      return;
    }
  }
  // Shared by all root bones, because every bone row has the armature as owner and differs from
  // the others by index alone.
  int counter = 0;
  for (auto *bone = static_cast<Bone *>(arm->bonebase.first); bone; bone = bone->next) {
    outliner_bone_add(soops, &te->subtree, arm, bone, te, &counter);
  }
}

// Adds what each kind of ID refers to. As most of those are added as OE_ID, outliner_element_add
// comes back here for them and the tree grows by recursion; kinds without a case end as leaves.
// The parent is passed on for armatures.
void id_children_add(SpaceOops *soops, TreeElem *te, ID *id, TreeElem *parent)
{
  switch (idcode_of(id)) {
    case ID_OB:
      object_children_add(soops, te, reinterpret_cast<Object *>(id));
      break;
    case ID_ME: {
      auto *me = reinterpret_cast<Mesh *>(id);
      if (me->key) {
        add(soops, te, me->key, OE_ID);
      }
      materials_add(soops, te, me->mat, me->totcol);
      break;
    }
    case ID_CU: {
      auto *cu = reinterpret_cast<Curve *>(id);
      anim_data_add(soops, te, cu->adt);
      materials_add(soops, te, cu->mat, cu->totcol);
      break;
    }
    case ID_MB: {
      auto *mb = reinterpret_cast<MetaBall *>(id);
      materials_add(soops, te, mb->mat, mb->totcol);
      break;
    }
    case ID_MA: {
      auto *ma = reinterpret_cast<Material *>(id);
      anim_data_add(soops, te, ma->adt);
      textures_add(soops, te, ma->mtex);
      break;
    }
    case ID_TE: {
      auto *tex = reinterpret_cast<Tex *>(id);
      anim_data_add(soops, te, tex->adt);
      if (tex->ima) {
        add(soops, te, tex->ima, OE_ID);
      }
      break;
    }
    case ID_CA:
      anim_data_add(soops, te, reinterpret_cast<Camera *>(id)->adt);
      break;
    case ID_LA: {
      auto *la = reinterpret_cast<Lamp *>(id);
      anim_data_add(soops, te, la->adt);
      textures_add(soops, te, la->mtex);
      break;
    }
    case ID_WO: {
      auto *wrld = reinterpret_cast<World *>(id);
      anim_data_add(soops, te, wrld->adt);
      textures_add(soops, te, wrld->mtex);
      break;
    }
    case ID_KE:
      anim_data_add(soops, te, reinterpret_cast<Key *>(id)->adt);
      break;
    case ID_AR:
      armature_children_add(soops, te, reinterpret_cast<bArmature *>(id), parent);
      break;
    case ID_SC:
      outliner_scene_contents_add(soops, &te->subtree, reinterpret_cast<Scene *>(id), te);
      break;
    case ID_LI:
      // A library shows its own name field in place of the ID name set earlier.
      te->name = reinterpret_cast<Library *>(id)->name;
      break;
    default:
      break;
  }
}

// Lists the IDs that the drivers read, as linked rows without children.
void drivers_add(SpaceOops *soops, TreeElem *te, AnimData *adt)
{
  TreeElem *ted = add(soops, te, adt, OE_DRIVER_BASE);
  ted->name = const_cast<char *>("Drivers");
  // Kept outside the loop so that repeats are dropped across curves too. It compares with the
  // previous target alone: targets A, A, B, A give the rows A, B, A.
  const ID *last = nullptr;
  for (auto *fcu = static_cast<FCurve *>(adt->drivers.first); fcu; fcu = fcu->next) {
    if (!fcu->driver) {
      continue;
    }
    QKE_driver_targets_foreach(fcu->driver, [&](const DriverTarget &dtar) {
      if (dtar.id && dtar.id != last) {
        add(soops, ted, dtar.id, OE_LINKED_OB);
        last = dtar.id;
      }
    });
  }
}

void anim_children_add(SpaceOops *soops, TreeElem *te, AnimData *adt)
{
  te->name = const_cast<char *>("Animation");
  if (adt->action) {
    add(soops, te, adt->action, OE_ID);
  }
  if (adt->drivers.first) {
    drivers_add(soops, te, adt);
  }
  if (adt->nla_tracks.first) {
    TreeElem *tenla = add(soops, te, adt, OE_NLA_BASE);
    tenla->name = const_cast<char *>("NLA Tracks");
    for (auto *nlt = static_cast<NlaTrack *>(adt->nla_tracks.first); nlt; nlt = nlt->next) {
      TreeElem *tenlt = add(soops, tenla, nlt, OE_NLA_TRACK);
      tenlt->name = nlt->name;
      int a = 0;
      for (auto *strip = static_cast<NlaStrip *>(nlt->strips.first); strip;
           strip = strip->next, a++) {
        // A strip without an action yields no row, but the count still advances, so the index
        // stays the strip's position in its track. The row takes its name from the action, and
        // directdata leads back to the strip.
        if (TreeElem *ten = add(soops, tenlt, strip->act, OE_NLA_ACTION, a)) {
          ten->directdata = strip;
        }
      }
    }
  }
}

// Gives the file name of the first strip element, or null when the sequence has no strip or no
// elements. The text belongs to the strip data.
const char *strip_file_name(const Sequence *seq)
{
  const Strip *strip = seq->strip;
  if (strip && strip->stripdata) {
    return strip->stripdata->name;
  }
  return nullptr;
}

void sequence_children_add(SpaceOops *soops, TreeElem *te, Sequence *seq, int index)
{
  // For sequence rows idcode holds the strip type, not an ID code, so code that reads it must
  // check the stored row type first.
  te->idcode = short(seq->type);
  te->directdata = seq;
  // Types from 7 up are shown as effects, without a name of their own or children.
  if (seq->type >= 7) {
    te->name = const_cast<char *>("Effect");
    return;
  }
  // A name of just "SQ" is a prefix with nothing after it, so the file name stands in for it. Any
  // other name is shown whole, prefix included.
  if (std::strcmp(seq->name, "SQ") == 0) {
    const char *file = strip_file_name(seq);
    te->name = const_cast<char *>(file ? file : "SQ None");
  }
  else {
    te->name = seq->name;
  }
  if (seq->type == SEQ_TYPE_META) {
    // Replaces the name picked above. The strips inside are added as sequences themselves, so
    // nested metas unfold to any depth; they share one index, since each has its own record as
    // owner.
    te->name = const_cast<char *>("Meta Strip");
    for (auto *p = static_cast<Sequence *>(seq->seqbase.first); p; p = p->next) {
      add(soops, te, p, OE_SEQUENCE, index);
    }
  }
  else if (seq->strip) {
    add(soops, te, seq->strip, OE_SEQ_STRIP, index);
  }
}


// Copies the text together with its terminator into a block from the guarded allocator, for names
// whose source does not outlive the build.
char *owned_copy(const char *text, const char *tag)
{
  const size_t len = std::strlen(text);
  auto *copy = static_cast<char *>(MEM_calloc_array<char>(len + 1, tag));
  std::memcpy(copy, text, len + 1);
  return copy;
}

// Hands an allocated name over to the row; the flag tells it apart from the borrowed names used
// elsewhere. Assigning te->name directly afterwards would lose the block.
void owned_name(TreeElem *te, char *name)
{
  te->name = name;
  te->flag |= ELEM_OWNS_NAME;
}

// Gives the property when the parent row is a property row, else null. The stored type is checked
// first because directdata holds other kinds of records in other rows.
PropertyRNA *parent_property(const SpaceOops *soops, const TreeElem *parent)
{
  const TreeStoreElem *ptselem = outliner_store_elem(soops, parent);
  if (ptselem && ptselem->type == OE_RNA_PROPERTY) {
    return static_cast<PropertyRNA *>(parent->directdata);
  }
  return nullptr;
}

void rna_struct_children_add(SpaceOops *soops, TreeElem *te, PointerRNA *ptr, TreeElem *parent)
{
  // Copied by value, since the caller's pointer is often a local that is gone once this row has
  // been added.
  te->rnaptr = *ptr;
  if (!ptr->data) {
    te->name = const_cast<char *>("(empty)");
    return;
  }
  PropertyRNA *nameprop = ptr->type ? RNA_struct_name_property(ptr->type) : nullptr;
  if (nameprop) {
    char buf[128];
    char *name = RNA_struct_name_read_alloc(ptr, buf, sizeof(buf));
    owned_name(te, owned_copy(name ? name : "", "OutlinerRNAName"));
    // The reader may return buf itself or a block of its own. The row needs a copy either way, as
    // buf ends with this function, and just the separate block has to be freed.
    if (name && name != buf) {
      MEM_free_block(name);
    }
  }
  else {
    te->name = const_cast<char *>(ptr->type ? RNA_struct_ui_name_get(ptr->type) : "");
  }
  PropertyRNA *iterprop = ptr->type ? RNA_struct_iter_property(ptr->type) : nullptr;
  const int tot = iterprop ? RNA_property_collection_count(ptr, iterprop) : 0;
  TreeStoreElem *tselem = outliner_store_elem(soops, te);
  PropertyRNA *pprop = parent_property(soops, parent);
  const bool below_pointer = pprop && RNA_property_value_type(pprop) == PROP_POINTER;
  // The root and structs reached through a pointer property start open while their stored record
  // is still unused; later the user's choice stands. Items of a collection get no such treatment.
  // This must come before the closed test below.
  if ((!parent || below_pointer) && tselem->used == 0) {
    tselem->flag &= ~STORE_CLOSED;
  }
  // Closed structs get no child rows, just a mark that there are some. This is also what ends the
  // build: RNA data can point back to its owner, so adding everything would never finish.
  if (tselem->flag & STORE_CLOSED) {
    if (tot) {
      te->flag |= ELEM_HIDDEN_CHILDREN;
    }
    return;
  }
  for (int a = 0; a < tot; a++) {
    outliner_element_add(soops, &te->subtree, ptr, te, OE_RNA_PROPERTY, a);
  }
}

// The property is looked up by its position among the struct's properties, the same order in which
// rna_struct_children_add counted them. If it is not found, the row stays with an empty name and
// no children.
void rna_property_children_add(SpaceOops *soops, TreeElem *te, PointerRNA *ptr, int index)
{
  te->rnaptr = *ptr;
  PropertyRNA *iterprop = ptr->type ? RNA_struct_iter_property(ptr->type) : nullptr;
  PointerRNA propptr = {};
  if (!iterprop || !RNA_property_collection_find_by_index(ptr, iterprop, index, &propptr)) {
    te->name = const_cast<char *>("");
    return;
  }
  auto *prop = static_cast<PropertyRNA *>(propptr.data);
  te->name = const_cast<char *>(RNA_property_ui_label(prop));
  te->directdata = prop;
  const bool closed = outliner_element_closed(soops, te);
  switch (RNA_property_value_type(prop)) {
    case PROP_POINTER: {
      PointerRNA pptr = RNA_property_pointer_read(ptr, prop);
      // A null pointer gets neither a child nor the hidden mark, so the row does not look as if it
      // could be opened.
      if (pptr.data) {
        if (!closed) {
          outliner_element_add(soops, &te->subtree, &pptr, te, OE_RNA_STRUCT, -1);
        }
        else {
          te->flag |= ELEM_HIDDEN_CHILDREN;
        }
      }
      break;
    }
    case PROP_COLLECTION: {
      // A closed collection is just counted, not walked, which keeps large ones cheap.
      if (closed) {
        if (RNA_property_collection_count(ptr, prop)) {
          te->flag |= ELEM_HIDDEN_CHILDREN;
        }
        break;
      }
      CollectionIterator iter;
      for (RNA_property_collection_start(ptr, prop, &iter); iter.valid;
           RNA_property_collection_advance(&iter)) {
        PointerRNA item = iter.ptr;
        outliner_element_add(soops, &te->subtree, &item, te, OE_RNA_STRUCT, -1);
      }
      // Ends the iteration for empty collections as well, after the last use of iter.
      RNA_property_collection_finish(&iter);
      break;
    }
    case PROP_BOOLEAN:
    case PROP_INT:
    case PROP_FLOAT: {
      // A count of 0 adds nothing in either state, so a single value stays a leaf.
      const int len = RNA_property_array_count(ptr, prop);
      if (!closed) {
        for (int a = 0; a < len; a++) {
          outliner_element_add(soops, &te->subtree, ptr, te, OE_RNA_ARRAY_ELEM, a);
        }
      }
      else if (len > 0) {
        te->flag |= ELEM_HIDDEN_CHILDREN;
      }
      break;
    }
    default:
      break;
  }
}

// Names one array element by its letter if the property has one, else by its number from 1: index
// 0 becomes "1" after two spaces. The property comes from the parent row, whose directdata must
// already be set.
void rna_array_elem_name(TreeElem *te, PointerRNA *ptr, TreeElem *parent, int index)
{
  te->rnaptr = *ptr;
  auto *prop = static_cast<PropertyRNA *>(parent ? parent->directdata : nullptr);
  te->directdata = prop;
  // Twenty bytes hold the two spaces, the longest int at 11 characters, and the terminator.
  auto *name = MEM_calloc_array<char>(20, "OutlinerRNAArrayName");
  const char letter = prop ? RNA_property_array_item_letter(prop, index) : 0;
  if (letter) {
    std::snprintf(name, 20, "  %c", letter);
  }
  else {
    std::snprintf(name, 20, "  %d", index + 1);
  }
  owned_name(te, name);
}

// Lists the items of an open keymap. Items whose event type has no name, or whose operator is not
// registered, are left out.
void keymap_children_add(SpaceOops *soops, TreeElem *te, wmKeyMap *km)
{
  te->name = km->idname;
  te->directdata = km;
  if (outliner_element_closed(soops, te)) {
    te->flag |= ELEM_HIDDEN_CHILDREN;
    return;
  }
  int a = 0;
  // The count advances for skipped items too, so an index is the position in the keymap and does
  // not shift when another item is left out.
  for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next, a++) {
    const char *event_name = nullptr;
    if (!RNA_enum_items_find_name(rna_event_type_items, kmi->type, &event_name)) {
      continue;
    }
    // Modal items carry a propvalue in place of an operator, so no lookup is made for them and
    // they get a fixed text below.
    wmOperatorType *ot = kmi->propvalue ? nullptr : WM_operatortype_lookup_silent(kmi->idname);
    if (!kmi->propvalue && !ot) {
      continue;
    }
    TreeElem *ten = outliner_element_add(soops, &te->subtree, kmi, te, OE_KEYMAP_ITEM, a);
    ten->directdata = kmi;
    if (kmi->propvalue) {
      ten->name = const_cast<char *>("Modal map, not yet");
      continue;
    }
    // The temporary string lives until the end of this statement, so its text must be copied here
    // and not borrowed.
    owned_name(ten, owned_copy(outliner_operator_script_name(ot->idname).c_str(),
                               "OutlinerKeyMapItemName"));
  }
}

} // namespace

std::string outliner_operator_script_name(const char *idname)
{
  /* "OBJECT_OT_select_all" reads "object.select_all" in scripts. */
  const char *sep = std::strstr(idname, "_OT_");
  std::string name;
  if (!sep) {
    name = idname;
  }
  else {
    for (const char *c = idname; c < sep; c++) {
      // The cast matters: tolower is undefined for negative values, which a plain char can hold.
      name += char(std::tolower(static_cast<unsigned char>(*c)));
    }
    name += '.';
    // Skips the four characters of "_OT_"; what follows keeps its case. An idname without that
    // separator is returned as it is.
    name += sep + 4;
  }
  // Names are cut to 63 characters.
  return name.substr(0, 63);
}

// Gives the row last recorded for the object in this build, or null if there is none.
TreeElem *outliner_build_object_element(const void *ob)
{
  auto found = object_elements().find(ob);
  return found == object_elements().end() ? nullptr : found->second;
}

void outliner_build_object_element_set(const void *ob, TreeElem *te)
{
  object_elements()[ob] = te;
}

// The map outlives the rows it points to, so it has to be emptied before those pointers go stale;
// otherwise a lookup would return a freed row.
void outliner_build_objects_forget(void)
{
  object_elements().clear();
}

// Drops a single object and leaves the other entries usable. An object without an entry is
// ignored.
void outliner_build_object_forget(const void *ob)
{
  object_elements().erase(ob);
}

// Creates one row at the end of lb, ties it to its stored state and adds its children by type. The
// meaning of owner depends on type: an ID, another record, or a PointerRNA for the RNA rows.
// Returns null, with nothing added, when there is no owner.
TreeElem *outliner_element_add(SpaceOops *soops, ListBase *lb, void *owner, TreeElem *parent,
                               int type, int index)
{
  if (!owner) {
    return nullptr;
  }
  void *key_owner = owner;
  // RNA rows are handed a PointerRNA that is often a local, so its address cannot identify the row
  // between builds. The owning ID does, or the data itself when there is no ID. The range test
  // relies on the RNA types being adjacent in the enum.
  if (type >= OE_RNA_STRUCT && type <= OE_RNA_ARRAY_ELEM) {
    auto *ptr = static_cast<PointerRNA *>(owner);
    key_owner = ptr->owner_id ? static_cast<void *>(ptr->owner_id) : ptr->data;
    if (!key_owner) {
      return nullptr;
    }
  }
  auto *te = MEM_calloc_struct<TreeElem>("tree elem");
  QVI_list_push_back(lb, te);
  // The stored state, parent and index must be in place before the switch below, because the child
  // builders read the closed flag and look at the parent.
  outliner_store_find_or_add(soops, type, te, key_owner, index);
  te->parent = parent;
  te->index = short(index);

  const bool from_id = !(type == OE_ANIM_DATA || type == OE_SEQUENCE || type == OE_SEQ_STRIP ||
                         type == OE_SEQUENCE_DUP || type == OE_NLA_TRACK || type == OE_KEYMAP ||
                         type == OE_KEYMAP_ITEM || type >= OE_RNA_STRUCT);
  // Gives a default name, past the two-letter code, and the type code. Header rows and named()
  // replace the name later but keep idcode, which is why a modifier row still has its object's
  // code.
  if (from_id) {
    auto *id = static_cast<ID *>(owner);
    te->name = id->name + 2;
    te->idcode = idcode_of(id);
  }

  // Types without a case, such as headers, channels and linked objects, get no children here; the
  // code that adds them does that where needed.
  switch (type) {
    case OE_ID:
      id_children_add(soops, te, static_cast<ID *>(owner), parent);
      break;
    case OE_ANIM_DATA:
      anim_children_add(soops, te, static_cast<AnimData *>(owner));
      break;
    case OE_SEQUENCE:
      sequence_children_add(soops, te, static_cast<Sequence *>(owner), index);
      break;
    case OE_SEQ_STRIP:
      te->name = static_cast<Strip *>(owner)->dir;
      te->directdata = owner;
      break;
    case OE_SEQUENCE_DUP: {
      auto *seq = static_cast<Sequence *>(owner);
      te->directdata = seq;
      te->idcode = short(seq->type);
      const char *file = strip_file_name(seq);
      te->name = const_cast<char *>(file ? file : "");
      break;
    }
    case OE_RNA_STRUCT:
      rna_struct_children_add(soops, te, static_cast<PointerRNA *>(owner), parent);
      break;
    case OE_RNA_PROPERTY:
      rna_property_children_add(soops, te, static_cast<PointerRNA *>(owner), index);
      break;
    case OE_RNA_ARRAY_ELEM:
      rna_array_elem_name(te, static_cast<PointerRNA *>(owner), parent, index);
      break;
    case OE_KEYMAP:
      keymap_children_add(soops, te, static_cast<wmKeyMap *>(owner));
      break;
    default:
      break;
  }
  return te;
}

// Numbers bones depth first through the shared counter, as the index is all that separates their
// keys. A root with a child and a grandchild takes 0, 1 and 2, and the next root takes 3. The
// counter must not be reset between roots.
void outliner_bone_add(SpaceOops *soops, ListBase *lb, bArmature *arm, Bone *bone,
                       TreeElem *parent, int *counter)
{
  TreeElem *te = outliner_element_add(soops, lb, arm, parent, OE_BONE, *counter);
  (*counter)++;
  te->name = bone->name;
  te->directdata = bone;
  for (auto *child = static_cast<Bone *>(bone->childbase.first); child; child = child->next) {
    outliner_bone_add(soops, &te->subtree, arm, child, te, counter);
  }
}

// Adds the render layers and the world to lb. The list is passed apart from the parent, so the
// rows need not go into a parent's subtree; a scene row passes its own.
void outliner_scene_contents_add(SpaceOops *soops, ListBase *lb, Scene *sce, TreeElem *parent)
{
  TreeElem *tenla = outliner_element_add(soops, lb, sce, parent, OE_R_LAYER_BASE, 0);
  tenla->name = const_cast<char *>("RenderLayers");
  int a = 0;
  for (auto *srl = static_cast<SceneRenderLayer *>(sce->r.layers.first); srl;
       srl = srl->next, a++) {
    // The layer row points at its layflag and not at the layer, so directdata must not be read as
    // a SceneRenderLayer.
    TreeElem *tenlay = named(add(soops, tenla, sce, OE_R_LAYER, a), srl->name, &srl->layflag);
    if (srl->light_override) {
      add(soops, tenlay, srl->light_override, OE_LINKED_LAMP);
    }
    if (srl->mat_override) {
      add(soops, tenlay, srl->mat_override, OE_LINKED_MAT);
    }
    outliner_render_passes_add(tenlay, soops, sce, srl);
  }
  // A scene without a world gets no row here, since a null owner adds nothing.
  outliner_element_add(soops, lb, sce->world, parent, OE_ID, 0);
}

// Adds the pass rows below a layer row. Each points at the layer's shared passflag, and the index
// tells which pass the row stands for.
void outliner_render_passes_add(TreeElem *tenla, SpaceOops *soops, Scene *sce,
                                SceneRenderLayer *srl)
{
  struct Pass {
    // Used as the row's index, so the values must differ from each other and from 0, which
    // "Combined" takes. The rows appear in the order of the table, not of these numbers.
    int bit;
    const char *name;
  };
  static const Pass passes[] = {
      {1, "Z"},       {9, "Vector"},  {8, "Normal"},    {12, "UV"},          {14, "Mist"},
      {11, "Index Object"}, {2, "Color"}, {3, "Diffuse"}, {4, "Specular"},   {5, "Shadow"},
      {6, "AO"},      {7, "Reflection"}, {10, "Refraction"}, {13, "Indirect"}, {17, "Environment"},
      {16, "Emit"},
  };
  // Added before the closed test, so even a closed layer has one child; the other passes are built
  // once it is open.
  named(add(soops, tenla, sce, OE_R_PASS, 0), const_cast<char *>("Combined"), &srl->passflag);
  if (outliner_element_closed(soops, tenla)) {
    return;
  }
  for (const Pass &p : passes) {
    named(add(soops, tenla, sce, OE_R_PASS, p.bit), const_cast<char *>(p.name), &srl->passflag);
  }
}
