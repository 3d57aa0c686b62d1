/* The context path of each tab (scene or pinned block, object, its data, material, texture ...),
 * which tabs are available and shown, and the context members the panels ask for. */
#include "ED_properties.h"
#include "buttons_intern.h"

#include "ED_particle.h"
#include "UI_icons.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_material.h"
#include "QKE_modifier.h"
#include "QKE_node.h"
#include "QKE_paint.h"
#include "QKE_particle_system.h"
#include "QKE_texture.h"
#include "RNA_access.h"

#include "armature_types.h"
#include "bone_types.h"
#include "brush_types.h"
#include "id_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "node_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "space_editors_types.h"
#include "world_types.h"

#include <cstring>
#include <initializer_list>

namespace
{

StructRNA *type_of(const char *identifier)
{
  return RNA_struct_find(identifier);
}

// False for a pointer without a type and for an unknown identifier. A match says nothing about the
// data, which may still be null, so callers test that separately.
bool is_a(const PointerRNA &ptr, const char *identifier)
{
  StructRNA *type = type_of(identifier);
  return ptr.type && type && RNA_struct_derives_from(ptr.type, type);
}

// Needs at least one entry. buttons_path_for_tab appends the starting pointer before it runs any
// step, which is what lets the steps call this unchecked.
PointerRNA &last(ButsContextPath *path)
{
  return path->ptr[path->len - 1];
}

/* A full path refuses the pointer: the step then fails instead of writing past the array. */
bool append(ButsContextPath *path, const PointerRNA &ptr)
{
  if (path->len >= BUTS_PATH_MAX) {
    return false;
  }
  path->ptr[path->len++] = ptr;
  return true;
}

// A null block gives a pointer without a type, which every later is_a test rejects.
PointerRNA id_pointer(ID *id)
{
  PointerRNA ptr = PointerRNA_NULL;
  if (id) {
    RNA_pointer_make_for_id(id, &ptr);
  }
  return ptr;
}

bool append_id(ButsContextPath *path, ID *id)
{
  return append(path, id_pointer(id));
}

// Null data is accepted: the path then ends in a pointer that has a type but no data, so a tab can
// be available while its slot is empty.
bool append_typed(ButsContextPath *path, ID *owner, const char *type, void *data)
{
  PointerRNA ptr;
  RNA_pointer_make(owner, type_of(type), data, &ptr);
  return append(path, ptr);
}

Object *last_object(ButsContextPath *path)
{
  return path->len && is_a(last(path), "Object") ? static_cast<Object *>(last(path).data) : nullptr;
}

/* The object chain, then the object's type among the given ones. */
Object *object_of_types(ButsContextPath *path, std::initializer_list<int> types)
{
  if (!buttons_path_object(path)) {
    return nullptr;
  }
  Object *ob = last_object(path);
  if (!ob) {
    return nullptr;
  }
  for (int type : types) {
    if (ob->type == type) {
      return ob;
    }
  }
  return nullptr;
}

// A pinned data block, such as a mesh, already ends the path and is accepted as it is. Otherwise
// the object's data is appended. An object without data gets a null pointer instead, which keeps
// the tab available.
bool data_tab(ButsContextPath *path)
{
  if (!path->len) {
    return false;
  }
  for (const char *type : {"Mesh", "Curve", "Armature", "MetaBall", "Lattice", "Camera", "Lamp"}) {
    if (is_a(last(path), type)) {
      return true;
    }
  }
  if (!buttons_path_object(path)) {
    return false;
  }
  Object *ob = last_object(path);
  if (!ob) {
    return false;
  }
  return ob->data ? append_id(path, static_cast<ID *>(ob->data)) : append(path, PointerRNA_NULL);
}

/* The armature of the chain's end, appending an armature object's data when needed. */
bArmature *armature_of(ButsContextPath *path)
{
  if (path->len && is_a(last(path), "Armature")) {
    return static_cast<bArmature *>(last(path).data);
  }
  Object *ob = object_of_types(path, {OB_ARMATURE});
  if (!ob || !ob->data || !append_id(path, static_cast<ID *>(ob->data))) {
    return nullptr;
  }
  return static_cast<bArmature *>(ob->data);
}

bool bone_tab(ButsContextPath *path)
{
  // A failed bone lookup may already have appended the object and its armature, so the starting
  // length is kept for rewinding.
  const int len = path->len;
  if (buttons_path_bone(path)) {
    return true;
  }
  /* Without an active bone the tab still shows the armature. */
  path->len = len;
  return armature_of(path) != nullptr;
}

Scene *scene_of(const bContext *C)
{
  return CTX_get_scene(C);
}

Object *active_object(const bContext *C)
{
  Scene *scene = scene_of(C);
  return scene && scene->basact ? scene->basact->object : nullptr;
}

// The range test comes first so that the shift is never done with a negative or too large count.
// With pathflag 0xB (bits 0, 1 and 3), tab 3 gives true and tab 2 false.
bool tab_in(int pathflag, int tab)
{
  return tab >= 0 && tab < BCONTEXT_TOT && (pathflag & (1 << tab));
}

void set_pointer(ContextDataResult *result, const PointerRNA &ptr)
{
  CTX_result_set_pointer(result, ptr.owner_id, ptr.type, ptr.data);
}

} // namespace

// A scene without a world still counts as success and leaves the path ending at the scene. Callers
// that need a world must therefore check what the path ends with, as buttons_path_texture does.
int buttons_path_world(ButsContextPath *path)
{
  PointerRNA &ptr = last(path);
  if (is_a(ptr, "World")) {
    return 1;
  }
  if (!is_a(ptr, "Scene")) {
    return 0;
  }
  auto *scene = static_cast<Scene *>(ptr.data);
  if (scene && scene->world) {
    append_id(path, &scene->world->id);
  }
  return 1;
}

// Accepts a path that already ends in an object, such as a pinned one, and otherwise goes from the
// scene to its active object. Any other end, for example a pinned mesh, fails, as does a scene
// with no active object.
int buttons_path_object(ButsContextPath *path)
{
  PointerRNA &ptr = last(path);
  if (is_a(ptr, "Object")) {
    return 1;
  }
  if (!is_a(ptr, "Scene")) {
    return 0;
  }
  auto *scene = static_cast<Scene *>(ptr.data);
  Object *ob = scene && scene->basact ? scene->basact->object : nullptr;
  return ob && append_id(path, &ob->id);
}

int buttons_path_modifier(ButsContextPath *path)
{
  return object_of_types(path, {OB_MESH, OB_CURVE, OB_SURFACE, OB_TEXT, OB_LATTICE}) != nullptr;
}

// An object of a fitting type succeeds even when its active slot holds no material: the path then
// ends in a Material pointer with null data. On a failure at the type test, the object appended on
// the way stays in the path.
int buttons_path_material(ButsContextPath *path)
{
  if (is_a(last(path), "Material")) {
    return 1;
  }
  if (!buttons_path_object(path)) {
    return 0;
  }
  Object *ob = last_object(path);
  if (!ob || ob->type < OB_MESH || ob->type > 9) {
    return 0;
  }
  Material *ma = QKE_object_material_get(ob, ob->actcol);
  return append_typed(path, ma ? &ma->id : nullptr, "Material", ma);
}

// While the armature has an edit-bone list, only its active edit bone counts, even if act_bone is
// set. The armature owns the pointer in both cases.
int buttons_path_bone(ButsContextPath *path)
{
  bArmature *arm = armature_of(path);
  if (!arm) {
    return 0;
  }
  ID *owner = &arm->id;
  if (arm->edbo) {
    return arm->act_edbone && append_typed(path, owner, "EditBone", arm->act_edbone);
  }
  return arm->act_bone && append_typed(path, owner, "Bone", arm->act_bone);
}

// The active bone comes from the armature, but its pose channel is found by name in the object's
// pose, so here the object is the owner. It fails while the armature has an edit-bone list.
int buttons_path_pose_bone(ButsContextPath *path)
{
  if (is_a(last(path), "PoseBone")) {
    return 1;
  }
  Object *ob = object_of_types(path, {OB_ARMATURE});
  auto *arm = ob ? static_cast<bArmature *>(ob->data) : nullptr;
  if (!arm || arm->edbo || !arm->act_bone) {
    return 0;
  }
  bPoseChannel *pchan = QKE_pose_channel_lookup(ob->pose, arm->act_bone->name);
  return pchan && append_typed(path, &ob->id, "PoseBone", pchan);
}

// A mesh object without a current particle system still succeeds, with null data at the end of the
// path, so the tab is offered before any system exists.
int buttons_path_particle(ButsContextPath *path)
{
  Object *ob = object_of_types(path, {OB_MESH});
  if (!ob) {
    return 0;
  }
  return append_typed(path, &ob->id, "ParticleSystem", QKE_particlesystem_current(ob));
}

int buttons_path_brush(ButsContextPath *path)
{
  PointerRNA &ptr = last(path);
  if (is_a(ptr, "Brush")) {
    return 1;
  }
  if (!is_a(ptr, "Scene")) {
    return 0;
  }
  Brush *brush = QKE_paint_active_brush(QKE_paint_of_active_mode(static_cast<Scene *>(ptr.data)));
  return brush && append_id(path, &brush->id);
}

// Tries the sources in a fixed order: brush and world if their flags ask for them, then material,
// then lamp, and the brush again as a last resort. The first one found supplies the texture. That
// texture may be null, and the tab is still available.
int buttons_path_texture(ButsContextPath *path)
{
  if (is_a(last(path), "Texture")) {
    return 1;
  }
  const int len = path->len;
  Tex *tex = nullptr;
  bool found = false;
  // If the brush flag is set but there is no brush, nothing is appended and the next sources are
  // tried from the same end.
  if ((path->flag & SB_BRUSH_TEX) && buttons_path_brush(path) && last(path).data &&
      is_a(last(path), "Brush")) {
    tex = static_cast<Brush *>(last(path).data)->mtex.tex;
    // buttons_path_world also succeeds for a scene without a world, so the owner's ID code is
    // checked before the data is read as a World.
    found = true;
  } else if ((path->flag & SB_WORLD_TEX) && buttons_path_world(path) && last(path).data &&
             QKE_id_code(static_cast<ID *>(last(path).owner_id)) == ID_WO) {
    tex = QKE_world_active_slot_texture(static_cast<World *>(last(path).data));
    found = true;
  }
  if (!found && buttons_path_material(path) && last(path).data) {
    tex = QKE_material_active_slot_texture(static_cast<Material *>(last(path).data));
    found = true;
  }
  if (!found) {
    Lamp *lamp = nullptr;
    // A pinned lamp already ends the path. Otherwise the material attempt may have left the object
    // there, and object_of_types goes on from it instead of appending it twice.
    if (is_a(last(path), "Lamp")) {
      lamp = static_cast<Lamp *>(last(path).data);
    } else if (Object *ob = object_of_types(path, {OB_LAMP})) {
      lamp = static_cast<Lamp *>(ob->data);
      if (lamp && !append_id(path, &lamp->id)) {
        lamp = nullptr;
      }
    }
    if (lamp) {
      tex = QKE_lamp_active_slot_texture(lamp);
      found = true;
    }
  }
  if (!found) {
    // Drops the steps left by failed attempts, because the brush is looked up from a scene. For a
    // mesh object with an empty material slot, the path is scene, object, empty Material; the
    // length goes from 3 back to 1 and the scene is the end again.
    path->len = len;
    if (buttons_path_brush(path) && last(path).data) {
      tex = static_cast<Brush *>(last(path).data)->mtex.tex;
      found = true;
    }
  }
  return found && append_typed(path, tex ? &tex->id : nullptr, "Texture", tex);
}

// Clears the path and rebuilds it from the pinned block or, without a pin, the scene; a non-zero
// result means the tab is available. After a failure the path holds whatever steps were reached.
// With neither a pin nor a scene, the start has no type and the steps fail on it.
int buttons_path_for_tab(ButsContextPath *path, const bContext *C, SpaceButs *sbuts, int tab,
                         int flag)
{
  std::memset(path, 0, sizeof(*path));
  // Set after the clearing, since buttons_path_texture reads these bits from the path.
  path->flag = flag;
  if (sbuts->pinid) {
    append_id(path, sbuts->pinid);
  } else {
    Scene *scene = scene_of(C);
    append(path, scene ? id_pointer(&scene->id) : PointerRNA_NULL);
  }
  switch (tab) {
  case BCONTEXT_RENDER:
  case BCONTEXT_SCENE:
    return is_a(last(path), "Scene");
  case BCONTEXT_WORLD:
    return buttons_path_world(path);
  case BCONTEXT_OBJECT:
  case BCONTEXT_PHYSICS:
  case BCONTEXT_CONSTRAINT:
    return buttons_path_object(path);
  case BCONTEXT_DATA:
    return data_tab(path);
  case BCONTEXT_MATERIAL:
    return buttons_path_material(path);
  case BCONTEXT_TEXTURE:
    return buttons_path_texture(path);
  case BCONTEXT_PARTICLE:
    return buttons_path_particle(path);
  case BCONTEXT_BONE:
    return bone_tab(path);
  case BCONTEXT_MODIFIER:
    return buttons_path_modifier(path);
  case BCONTEXT_BONE_CONSTRAINT:
    return buttons_path_pose_bone(path);
  default:
    return 0;
  }
}

// Tries every tab with the space's one path as scratch space, chooses the tab to show, then builds
// the path again for that tab. The context members are answered from this path, and the header
// reads pathflag, dataicon and mainb, so this has to run before either is used.
void buttons_tabs_update(const bContext *C, SpaceButs *sbuts)
{
  if (!sbuts->path) {
    sbuts->path = MEM_calloc_struct<ButsContextPath>("ButsContextPath");
  }
  auto *path = static_cast<ButsContextPath *>(sbuts->path);
  const int flag = sbuts->flag & SB_TEX_FLAGS;
  int available = 0;
  for (int tab = 0; tab < BCONTEXT_TOT; tab++) {
    if (!buttons_path_for_tab(path, C, sbuts, tab, flag)) {
      continue;
    }
    available |= 1 << tab;
    if (tab == BCONTEXT_DATA) {
      const PointerRNA &end = last(path);
      // An object without data ends in a pointer without a type, so the empty-data icon stands in.
      sbuts->dataicon = end.type ? RNA_struct_icon(end.type) : ICON_EMPTY_DATA;
    }
  }

  Object *ob = active_object(C);
  const bool lamp_or_camera = ob && (ob->type == OB_LAMP || ob->type == OB_CAMERA);
  // Starts from the user's choice on each update, not from the last tab shown, so a fallback is
  // temporary. If Material (5) was chosen and a lamp becomes active, Data (4) can be shown; once a
  // mesh is active again, 5 is available and comes back.
  sbuts->mainb = sbuts->mainbuser;
  if (!tab_in(available, sbuts->mainb)) {
    // The bit still describes the tab shown by the previous update. It steers the fallback to
    // another shading tab before anything else.
    if (sbuts->flag & SB_SHADING_CONTEXT) {
      if (tab_in(available, BCONTEXT_MATERIAL)) {
        sbuts->mainb = BCONTEXT_MATERIAL;
      } else if (lamp_or_camera && tab_in(available, BCONTEXT_DATA)) {
        sbuts->mainb = BCONTEXT_DATA;
      } else if (tab_in(available, BCONTEXT_WORLD)) {
        sbuts->mainb = BCONTEXT_WORLD;
      } else {
        sbuts->mainb = BCONTEXT_RENDER;
      }
    } else if (tab_in(available, BCONTEXT_OBJECT)) {
      sbuts->mainb = BCONTEXT_OBJECT;
    } else {
      // Without an object tab, the lowest-numbered available tab is taken.
      for (int tab = 0; tab < BCONTEXT_TOT; tab++) {
        if (tab_in(available, tab)) {
          sbuts->mainb = short(tab);
          break;
        }
      }
    }
  }

  // The loop above left the path at the last tab it tried, so it is rebuilt for the chosen one.
  // This also catches a choice that is not available, as the Render fallback is taken without a
  // test.
  if (!buttons_path_for_tab(path, C, sbuts, sbuts->mainb, flag)) {
    sbuts->mainb = tab_in(available, BCONTEXT_OBJECT) ? BCONTEXT_OBJECT : BCONTEXT_SCENE;
  }

  // Recorded for the next update's fallback. The data tab counts as shading only while the scene's
  // active object is a lamp or camera.
  const int mainb = sbuts->mainb;
  if (mainb == BCONTEXT_WORLD || mainb == BCONTEXT_MATERIAL || mainb == BCONTEXT_TEXTURE ||
      (mainb == BCONTEXT_DATA && lamp_or_camera)) {
    sbuts->flag |= SB_SHADING_CONTEXT;
  } else {
    sbuts->flag &= ~SB_SHADING_CONTEXT;
  }
  sbuts->pathflag = available;
}

// Searches from the start of the path, so the entry nearest the scene or pinned block wins. The
// entry found may have null data.
PointerRNA *buttons_context_find_of_type(ButsContextPath *path, StructRNA *type)
{
  for (int i = 0; i < path->len; i++) {
    if (path->ptr[i].type && type && RNA_struct_derives_from(path->ptr[i].type, type)) {
      return &path->ptr[i];
    }
  }
  return nullptr;
}

// Returns 0 and leaves the result untouched if the path has no such entry.
int buttons_context_result_first_of_type(ButsContextPath *path, ContextDataResult *result,
                                         StructRNA *type)
{
  PointerRNA *ptr = buttons_context_find_of_type(path, type);
  if (!ptr) {
    return 0;
  }
  set_pointer(result, *ptr);
  return 1;
}

namespace
{

// The list given for a listing request; the null entry marks its end.
const char *const buttons_context_dir[] = {"world",
                                           "object",
                                           "mesh",
                                           "armature",
                                           "lattice",
                                           "curve",
                                           "meta_ball",
                                           "lamp",
                                           "camera",
                                           "material",
                                           "material_slot",
                                           "texture",
                                           "texture_slot",
                                           "bone",
                                           "edit_bone",
                                           "pose_bone",
                                           "particle_system",
                                           "particle_system_editable",
                                           "cloth",
                                           "soft_body",
                                           "fluid",
                                           "smoke",
                                           "collision",
                                           "brush",
                                           nullptr};

struct MemberType {
  const char *member, *type;
};
// Members answered directly by the first path entry of the given type.
const MemberType typed_members[] = {
    {"world", "World"},        {"object", "Object"},      {"mesh", "Mesh"},
    {"armature", "Armature"},  {"lattice", "Lattice"},    {"curve", "Curve"},
    {"meta_ball", "MetaBall"}, {"lamp", "Lamp"},          {"camera", "Camera"},
    {"material", "Material"},  {"texture", "Texture"},    {"bone", "Bone"},
    {"edit_bone", "EditBone"}, {"pose_bone", "PoseBone"}, {"particle_system", "ParticleSystem"},
    {"brush", "Brush"},
};

// Members answered by a modifier of the object in the path: the number selects the modifier, and
// the type name labels the pointer returned.
struct MemberModifier {
  const char *member, *type;
  int modifier;
};
const MemberModifier modifier_members[] = {
    {"cloth", "ClothModifier", 22},           {"soft_body", "SoftBodyModifier", 10},
    {"fluid", "FluidSimulationModifier", 26}, {"smoke", "SmokeModifier", 31},
    {"collision", "CollisionModifier", 23},
};

/* A texture slot of a lamp, world or brush (an empty answer without the block's data). */
void slot_of(ContextDataResult *result, const PointerRNA &owner, const char *type, MTex *slot)
{
  if (owner.data) {
    CTX_result_set_pointer(result, owner.owner_id, type_of(type), slot);
  }
}

// Looks for a material, lamp, world and brush in that order, so a path holding several is answered
// by the first kind found. Returns 0 when a node material leaves the slot to the node editor or
// has no active material node. Otherwise it returns 1, even if no slot was set.
int texture_slot(ButsContextPath *path, ContextDataResult *result)
{
  if (PointerRNA *ptr = buttons_context_find_of_type(path, type_of("Material"))) {
    auto *ma = static_cast<Material *>(ptr->data);
    if (!ma) {
      return 1;
    }
    if (ma->use_nodes && ma->nodetree) {
      /* A texture node's slot belongs to the node editor. */
      if (QKE_material_texture_node_get(ma)) {
        return 0;
      }
      // In a node material the slots belong to the material of the active material node, so that
      // one replaces the path's material both as owner and as source of the slot.
      bNode *node = QKE_node_get_active_id(ma->nodetree, ID_MA);
      ma = node ? reinterpret_cast<Material *>(node->id) : nullptr;
      if (!ma) {
        return 0;
      }
    }
    CTX_result_set_pointer(result, &ma->id, type_of("MaterialTextureSlot"),
                           ma->mtex[int(ma->texact)]);
    return 1;
  }
  if (PointerRNA *ptr = buttons_context_find_of_type(path, type_of("Lamp"))) {
    auto *lamp = static_cast<Lamp *>(ptr->data);
    slot_of(result, *ptr, "LampTextureSlot", lamp ? lamp->mtex[lamp->texact] : nullptr);
    return 1;
  }
  if (PointerRNA *ptr = buttons_context_find_of_type(path, type_of("World"))) {
    auto *world = static_cast<World *>(ptr->data);
    slot_of(result, *ptr, "WorldTextureSlot", world ? world->mtex[world->texact] : nullptr);
    return 1;
  }
  if (PointerRNA *ptr = buttons_context_find_of_type(path, type_of("Brush"))) {
    auto *brush = static_cast<Brush *>(ptr->data);
    slot_of(result, *ptr, "BrushTextureSlot", brush ? &brush->mtex : nullptr);
    return 1;
  }
  return 1;
}

// Null both when the path has no object and when its object pointer is empty.
Object *object_with_data(ButsContextPath *path)
{
  PointerRNA *ptr = buttons_context_find_of_type(path, type_of("Object"));
  return ptr ? static_cast<Object *>(ptr->data) : nullptr;
}

} // namespace

// Answers from the path built by the last buttons_tabs_update, so a space that has not been
// updated yet knows no members. What is found depends on the tab shown: with a path of scene and
// object, "object" gets a pointer, while "material" returns 1 with the result left unset.
int buttons_context_member(const bContext *C, const char *member, ContextDataResult *result)
{
  SpaceButs *sbuts = CTX_get_properties_space(C);
  auto *path = sbuts ? static_cast<ButsContextPath *>(sbuts->path) : nullptr;
  if (!path) {
    return 0;
  }
  if (CTX_member_is_listing_request(member)) {
    result->dir = buttons_context_dir;
    return 1;
  }
  for (const MemberType &m : typed_members) {
    if (std::strcmp(member, m.member) == 0) {
      // The return value is ignored on purpose of the protocol: a known name counts as answered
      // even when the path lacks that type.
      buttons_context_result_first_of_type(path, result, type_of(m.type));
      return 1;
    }
  }
  if (std::strcmp(member, "material_slot") == 0) {
    Object *ob = object_with_data(path);
    // The active slot counts from 1, so slot 3 is at mat + 2 and 0 means none. The checks keep the
    // index inside the totcol entries; otherwise the member is answered without a pointer.
    if (ob && ob->type >= OB_MESH && ob->type <= 9 && ob->totcol > 0 && ob->mat &&
        ob->actcol >= 1 && ob->actcol <= ob->totcol) {
      CTX_result_set_pointer(result, &ob->id, type_of("MaterialSlot"), ob->mat + ob->actcol - 1);
    }
    return 1;
  }
  if (std::strcmp(member, "texture_node") == 0) {
    PointerRNA *ptr = buttons_context_find_of_type(path, type_of("Material"));
    if (ptr && ptr->data) {
      auto *ma = static_cast<Material *>(ptr->data);
      CTX_result_set_pointer(result, &ma->id, type_of("Node"), QKE_material_texture_node_get(ma));
    }
    return 1;
  }
  if (std::strcmp(member, "texture_slot") == 0) {
    return texture_slot(path, result);
  }
  if (std::strcmp(member, "particle_system_editable") == 0) {
    // Outside particle edit mode the answer is a ParticleSystem pointer with null data, even if
    // the path holds a system.
    if (PE_mode_poll(C)) {
      buttons_context_result_first_of_type(path, result, type_of("ParticleSystem"));
    } else {
      CTX_result_set_pointer(result, nullptr, type_of("ParticleSystem"), nullptr);
    }
    return 1;
  }
  for (const MemberModifier &m : modifier_members) {
    if (std::strcmp(member, m.member) == 0) {
      Object *ob = object_with_data(path);
      // No object gives -1, whereas an object lacking the modifier gives 1 and a pointer with null
      // data.
      if (!ob) {
        return -1;
      }
      CTX_result_set_pointer(result, &ob->id, type_of(m.type),
                             QKE_modifier_find_of_type(ob, m.modifier));
      return 1;
    }
  }
  return 0;
}
