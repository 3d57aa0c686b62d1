/*
 * Checks that removing an object clears the pointers other data holds to it and tags the affected
 * objects for the right kind of update. The fixture supplies a target plus screen, sequence and
 * outliner records that are linked in by address rather than allocated. One test points everything
 * at the target and makes a single call, another looks at the scenes' dependency graphs, and the
 * last at force fields and particles. Since many links lead to fixture members or local variables,
 * they must be taken out again before the base class frees the data.
 */
#include "object_fixture.h"

#include "QKE_depsgraph.h"
#include "QKE_group.h"

#include "material_types.h"
#include "outliner_types.h"
#include "screen_types.h"
#include "sequence_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "world_types.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

// At namespace scope because the particle hook is a plain function and has no other way to know
// the target.
Object *removed_object = nullptr;

int fake_constraints_clear_target(ListBase *constraints, Object *ob)
{
  /* The test marks a constrained object by a non-empty list head pointing at the target. */
  if (constraints->first == ob) {
    constraints->first = constraints->last = nullptr;
    // A nonzero return reports that something was cleared, and that is what gets the owner tagged
    // for a data update.
    return 1;
  }
  return 0;
}

/* Every kind of place that can point at the object that goes away. */
struct UnlinkTest : ObjectFixture {
  Object *target = nullptr;

  ToolSettings tool_settings = {};
  Editing editing = {};
  Sequence meta = {}, inner = {}, top = {};
  bScreen screen = {};
  ScrArea area = {};
  View3D view = {}, local_view = {};
  SpaceOops outliner = {};
  TreeStore tree_store = {};
  TreeStoreElem elems[2] = {};

  static void release_slots(MTex **slots)
  {
    for (int a = 0; a < MAX_MTEX; a++) {
      MEM_free_block(slots[a]);
      // Emptying the slot keeps a later release of the owning block from freeing the texture slot
      // twice.
      slots[a] = nullptr;
    }
  }

  void SetUp() override
  {
    ObjectFixture::SetUp();
    install_fake_modifiers();
    QKE_object_hooks.constraints_clear_target = fake_constraints_clear_target;
    target = object(OB_EMPTY, "Target");
    removed_object = target;
  }

  void TearDown() override
  {
    /* The slots are the test's; whatever frees the blocks must not see them. */
    for (Material *ma = static_cast<Material *>(list(ID_MA)->first); ma;
         ma = static_cast<Material *>(ma->id.next)) {
      release_slots(ma->mtex);
    }
    for (World *wo = static_cast<World *>(list(ID_WO)->first); wo;
         wo = static_cast<World *>(wo->id.next)) {
      release_slots(wo->mtex);
    }
    // The screen is a member of the fixture, so it must leave the list before the base class works
    // through it.
    QVI_list_unlink(list(ID_SR), &screen);
    ObjectFixture::TearDown();
  }
};

TEST_F(UnlinkTest, ClearsEveryReferenceAndTagsReferrers)
{
  Object *child = object(OB_EMPTY, "Child");
  child->parent = target;
  Object *proxy_user = object(OB_EMPTY, "ProxyUser");
  proxy_user->proxy_from = target;
  proxy_user->proxy = target;
  proxy_user->proxy_group = target;
  Object *modified = object(OB_MESH, "Modified");
  add_fake_modifier(modified, 3, 0);
  static_cast<FakeModifier *>(modified->modifiers.first)->target = target;
  Object *constrained = object(OB_EMPTY, "Constrained");
  // Not a real constraint: both list ends hold the target's address, the mark the fake hook looks
  // for.
  constrained->constraints.first = constrained->constraints.last = target;
  Object *bystander = object(OB_EMPTY, "Bystander");
  Group *team = QKE_group_add("Team");
  group_add_object(team, target);
  group_add_object(team, bystander);

  Lamp *lamp = QKE_lamp_create("Lamp");
  // The slots used here, 3, 0 and 17, differ between the block types, so a search that stops at
  // the first empty slot would miss some.
  lamp->mtex[3] = new_mtex(nullptr, target);
  Material *material = reinterpret_cast<Material *>(block(ID_MA, "Material"));
  material->mtex[0] = new_mtex(nullptr, target);
  World *local_world = reinterpret_cast<World *>(block(ID_WO, "World"));
  local_world->mtex[17] = new_mtex(nullptr, target);
  World *library_world = reinterpret_cast<World *>(block(ID_WO, "LibWorld"));
  // Blocks with a library set belong to another file. This world and the library scene below must
  // keep their pointer to the target.
  library_world->id.lib = &library;
  library_world->mtex[0] = new_mtex(nullptr, target);
  Tex *mirror = reinterpret_cast<Tex *>(block(ID_TE, "Mirror"));
  EnvMap envmap = {};
  envmap.object = target;
  mirror->env = &envmap;

  Camera *cam = QKE_camera_create("Camera");
  cam->dof_ob = target;

  Scene *sce = scene("Scene");
  sce->camera = target;
  sce->toolsettings = &tool_settings;
  tool_settings.particle.object = target;
  TimeMarker *marker = MEM_calloc_struct<TimeMarker>("marker");
  marker->camera = target;
  QVI_list_push_back(&sce->markers, marker);
  editing.seqbasep = &editing.seqbase;
  QVI_list_push_back(&editing.seqbase, &meta);
  QVI_list_push_back(&editing.seqbase, &top);
  // Reachable only through the meta strip, so clearing it requires descending into nested strip
  // lists.
  QVI_list_push_back(&meta.seqbase, &inner);
  inner.scene_camera = target;
  top.scene_camera = target;
  sce->ed = &editing;
  Scene *library_scene = scene("LibScene");
  library_scene->id.lib = &library;
  library_scene->camera = target;

  // The record isn't made by the block helper, so its two-letter type code is written by hand.
  screen.id.name[0] = 'S';
  screen.id.name[1] = 'R';
  QVI_list_push_back(list(ID_SR), &screen);
  QVI_list_push_back(&screen.areabase, &area);
  view.spacetype = SPACE_VIEW3D;
  view.camera = target;
  // The local view hangs off the main view and is not in the area's space list, so it has to be
  // visited separately.
  view.localvd = &local_view;
  local_view.camera = target;
  outliner.spacetype = SPACE_OUTLINER;
  outliner.treestore = &tree_store;
  elems[0].id = &bystander->id;
  elems[1].id = &target->id;
  tree_store.data = elems;
  // Limits how many elements are read. The first one points at the bystander to show that only
  // matching entries are emptied.
  tree_store.usedelem = 2;
  QVI_list_push_back(&area.spacedata, &view);
  QVI_list_push_back(&area.spacedata, &outliner);

  QKE_object_clear_references(sce, target);

  EXPECT_EQ(child->parent, nullptr);
  // The tag depends on what was lost: a parent or a modifier target needs a full update, a
  // constraint target just the data bit, and an unrelated object nothing.
  EXPECT_EQ(child->recalc, OB_RECALC_ALL);
  EXPECT_EQ(proxy_user->proxy_from, nullptr);
  EXPECT_EQ(proxy_user->proxy, nullptr);
  EXPECT_EQ(proxy_user->proxy_group, nullptr);
  EXPECT_EQ(proxy_user->recalc, OB_RECALC_OB) << "a cleared proxy_from only moves the object";
  EXPECT_EQ(static_cast<FakeModifier *>(modified->modifiers.first)->target, nullptr);
  EXPECT_EQ(modified->recalc, OB_RECALC_ALL);
  EXPECT_EQ(constrained->recalc, OB_RECALC_DATA);
  EXPECT_EQ(bystander->recalc, 0);

  EXPECT_EQ(envmap.object, nullptr);
  // The environment map is a local variable, so the texture gives it up before it could be
  // released along with the block.
  mirror->env = nullptr;
  EXPECT_EQ(lamp->mtex[3]->object, nullptr);
  EXPECT_EQ(material->mtex[0]->object, nullptr);
  EXPECT_EQ(local_world->mtex[17]->object, nullptr);
  EXPECT_EQ(library_world->mtex[0]->object, target)
      << "library worlds are left alone";
  EXPECT_EQ(cam->dof_ob, nullptr);

  EXPECT_EQ(sce->camera, nullptr);
  EXPECT_EQ(tool_settings.particle.object, nullptr);
  EXPECT_EQ(marker->camera, nullptr);
  EXPECT_EQ(inner.scene_camera, nullptr) << "strips inside meta strips are reached";
  EXPECT_EQ(top.scene_camera, nullptr);
  EXPECT_EQ(library_scene->camera, target) << "library scenes are left alone";

  EXPECT_EQ(view.camera, nullptr);
  EXPECT_EQ(local_view.camera, nullptr);
  EXPECT_EQ(elems[0].id, &bystander->id);
  EXPECT_EQ(elems[1].id, nullptr);

  EXPECT_EQ(QKE_group_find_with_object(target, nullptr), nullptr) << "out of every group";
  EXPECT_EQ(QKE_group_find_with_object(bystander, nullptr), team);
  QKE_group_remove_object(team, bystander, nullptr, nullptr);

  // Both point at fixture members, which the scene must not own when it is freed.
  sce->toolsettings = nullptr;
  sce->ed = nullptr;
}

/* The target is in no scene, but the child of a scene depends on it: the scene's graph has a
 * node for it, which would be read at the next update after the target is freed. */
TEST_F(UnlinkTest, ScenesGraphsDropTheObject)
{
  Object *child = object(OB_EMPTY, "Child");
  child->parent = target;
  Scene *sce = scene("Scene");
  // Only the child gets a base. The target enters the graph solely through the child's parent
  // pointer.
  base(sce, child);
  Scene *bystander = scene("Bystander");
  base(bystander, object(OB_EMPTY, "Alone"));
  DAG_sort_scene_bases(sce);
  DAG_sort_scene_bases(bystander);
  // Secures the premise: had the target no node to begin with, the check after the call would pass
  // without proving anything.
  ASSERT_NE(dag_find_node(sce->theDag, target), nullptr);
  const DagForest *bystander_graph = bystander->theDag;
  const int bystander_nodes = bystander_graph->node_count;

  // No scene is passed, yet the graphs are reached; the search does not depend on that argument.
  QKE_object_clear_references(nullptr, target);

  EXPECT_EQ(dag_find_node(sce->theDag, target), nullptr);
  EXPECT_NE(dag_find_node(sce->theDag, child), nullptr);
  // The same pointer and node count show that a graph without the target is neither rebuilt nor
  // thinned out.
  EXPECT_EQ(bystander->theDag, bystander_graph);
  EXPECT_EQ(bystander->theDag->node_count, bystander_nodes);
  for (Scene *s : {sce, bystander}) {
    dag_forest_free(s->theDag);
    MEM_free_block(s->theDag);
    s->theDag = nullptr;
  }
}

int fake_psys_clear(ParticleSystem *psys, Object *ob)
{
  // Serial 1 plays the system that refers to the target. Another serial reports nothing cleared,
  // leaving the force field as the only reason to tag.
  return reinterpret_cast<FakeParticleSystem *>(psys)->serial == 1 && ob == removed_object;
}

// A soft body, cloth or particles are tagged when the target has a field, since losing it changes
// the simulation. A particle system that named the target is tagged even without one.
TEST_F(UnlinkTest, ForceFieldOwnerTagsSimulatedObjects)
{
  QKE_object_hooks.particlesystem_clear_object_refs = fake_psys_clear;
  // Its address serves as a non-null field or soft body; the contents are not meant to be read.
  int dummy = 0;
  struct Row {
    const char *name;
    bool field, soft, cloth;
    int psys_serial; /* 0: none */
    short expected;
  } rows[] = {
      {"no field, nothing held", false, false, false, 0, 0},
      {"field and soft body", true, true, false, 0, OB_RECALC_DATA},
      {"field and cloth modifier", true, false, true, 0, OB_RECALC_DATA},
      {"soft body without field", false, true, false, 0, 0},
      {"particle target cleared", false, false, false, 1, OB_RECALC_DATA},
      {"particles under a field", true, false, false, 2, OB_RECALC_DATA},
      {"particles without a field", false, false, false, 2, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new object per row, so recalc starts clean. Objects of earlier rows remain and may be
    // tagged again, but are no longer checked.
    Object *other = object(OB_MESH, "Other");
    target->pd = row.field ? reinterpret_cast<PartDeflect *>(&dummy) : nullptr;
    other->soft = row.soft ? reinterpret_cast<SoftBody *>(&dummy) : nullptr;
    if (row.cloth) {
      add_fake_modifier(other, 22, 0);
    }
    if (row.psys_serial) {
      add_fake_particle_system(other, row.psys_serial);
    }
    QKE_object_clear_references(nullptr, target);
    EXPECT_EQ(other->recalc, row.expected);
    // Drops the pointer to the local variable, both for the following rows and for teardown.
    other->soft = nullptr;
  }
  target->pd = nullptr;
}

} // namespace
