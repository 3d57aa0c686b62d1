/*
 * Checks how recalc tags spread through a scene's dependency graph when an object is edited, the
 * frame changes, a file loads or layers become visible. A typical test sets up objects and
 * relations, sorts the scene so that the graph holds those relations, tags something and compares
 * the recalc bits left on the objects. Relations and the hooks that report them have to be in
 * place before the sort. Side effects reach the tests through hooks that write to static records,
 * so these are emptied between tests and table rows. The last test covers which scene and layers
 * count as current.
 */
#include "QKE_depsgraph.h"

#include "scene_fixture.h"

#include "camera_types.h"
#include "group_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The hooks are plain function pointers with no access to the fixture instance, so what they
// record is kept in static members that outlive a test; SetUp empties them.
struct FlushFixture : SceneFixture {
  static inline std::vector<std::string> resets;
  static inline int releases = 0;

  // Records the name without its two-letter block code, so "OBParent" is listed as "Parent". It
  // returns 1, and the tests that install it expect a data tag on the object whose cache was
  // reset.
  static int ptcache_reset(Scene *, Object *ob, int mode)
  {
    EXPECT_EQ(mode, 0) << "edits reset caches in dependency-change mode";
    resets.push_back(ob->id.name + 2);
    return 1;
  }
  static void displist_free(ListBase *) { releases++; }

  Scene *scene = nullptr;

  // Only the display list hook is installed for all tests; a test that watches cache resets
  // installs ptcache_reset itself.
  void SetUp() override
  {
    SceneFixture::SetUp();
    resets.clear();
    releases = 0;
    QKE_object_hooks.displist_free_list = displist_free;
    scene = QKE_scene_add("Scene");
  }

  // Gives the object a base in the scene. Tests call add_object directly when they need an object
  // that is reachable only through a group.
  Object *add_linked(const char *name, short type = OB_EMPTY)
  {
    Object *ob = add_object(name, type);
    append_base(scene, ob);
    return ob;
  }

  // Builds the graph from the relations as they stand now. The empty output also proves that the
  // test's setup contains no cycle, since a cycle would be printed.
  void sort()
  {
    testing::internal::CaptureStdout();
    DAG_sort_scene_bases(scene);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
};

/* Drivers of a camera's data aim at a source: a relation that changes the dependent's data when
 * the source moves. */
struct DataDriver {
  AnimData *adt;
  ID *target;
};
// Outlives the test that fills it and holds pointers into that test's objects, so the test has to
// empty it before it ends.
static std::vector<DataDriver> data_drivers;
// Reports the object path "location" with no flag and no bone, which makes the relation depend on
// the target's transform and not on its data.
static void foreach_data_driver(AnimData *adt, QKE_DagDriverTargetFn fn, void *user)
{
  for (const DataDriver &d : data_drivers) {
    if (d.adt == adt) {
      fn(user, d.target, "location", 0, nullptr);
    }
  }
}

// Moving the parent reaches all four dependents, the driven camera as a data change because the
// driver sits on its lens. Changing only the parent's data reaches the vertex child, which is
// placed by that geometry; it then counts as moved, so its own child is tagged too. The plain
// child and the driven camera read only the transform and stay at 0.
TEST_F(FlushFixture, TagsTravelOnlyAlongTheRelationKindsThatCarryThem)
{
  // Only the address matters here: the fake hook compares it with the table and never reads
  // through it.
  static char adt_storage;
  Object *parent = add_linked("Parent");
  Object *child = add_linked("Child");
  Object *vertex_child = add_linked("VertexChild");
  Object *grandchild = add_linked("Grandchild");
  Object *driven = add_linked("Driven", OB_CAMERA);
  child->parent = parent;
  vertex_child->parent = parent;
  vertex_child->partype = PARVERT1;
  grandchild->parent = vertex_child;
  Camera *lens = reinterpret_cast<Camera *>(add_bare_block(list(ID_CA), ID_CA, "Lens"));
  lens->adt = reinterpret_cast<AnimData *>(&adt_storage);
  driven->data = lens;
  data_drivers = {{lens->adt, &parent->id}};
  // Has to precede the sort, which asks this hook for the driver relations while it builds the
  // graph.
  QKE_dag_hooks.foreach_driver_target = foreach_data_driver;
  sort();

  struct Row {
    const char *name;
    int tag;
    short child, vertex_child, grandchild, driven;
  };
  const Row rows[] = {
      {"moved parent", OB_RECALC_OB, OB_RECALC_OB, OB_RECALC_OB, OB_RECALC_OB, OB_RECALC_DATA},
      {"changed parent data", OB_RECALC_DATA, 0, OB_RECALC_OB, OB_RECALC_OB, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (Object *ob : {parent, child, vertex_child, grandchild, driven}) {
      // Tags stay on the objects after a flush. Without this, the plain child would still carry
      // the first row's OB_RECALC_OB when the second row expects 0.
      ob->recalc = 0;
    }
    DAG_tag_id_and_flush(&parent->id, row.tag);
    EXPECT_EQ(parent->recalc, row.tag);
    EXPECT_EQ(child->recalc, row.child);
    EXPECT_EQ(vertex_child->recalc, row.vertex_child);
    EXPECT_EQ(grandchild->recalc, row.grandchild);
    EXPECT_EQ(driven->recalc, row.driven);
  }
  data_drivers.clear();
}

TEST_F(FlushFixture, DeformingSourcesSendTheDataTagToTheirDependents)
{
  struct Row {
    const char *name;
    short source_type;
    short partype; /* -1: a proxy of the source instead of a child */
    int tag_for_data_change;
  };
  const Row rows[] = {
      {"deform parent", OB_ARMATURE, PARSKEL, OB_RECALC_DATA},
      {"lattice parent", OB_LATTICE, PAROBJECT, OB_RECALC_DATA},
      {"proxy source", OB_ARMATURE, -1, OB_RECALC_DATA},
      {"vertex parent", OB_MESH, PARVERT1, OB_RECALC_OB},
  };
  // Kept in the order of rows, so that index i names the same case in both. All pairs share one
  // scene and one sort.
  std::vector<std::pair<Object *, Object *>> pairs;
  for (const Row &row : rows) {
    Object *source = add_linked("Source", row.source_type);
    Object *dependent = add_linked("Dependent", OB_MESH);
    // The pointer runs from the source to its proxy, while the proxy is the one that depends on
    // the source.
    if (row.partype < 0) {
      source->proxy = dependent;
    } else {
      dependent->parent = source;
      dependent->partype = row.partype;
    }
    pairs.emplace_back(source, dependent);
  }
  sort();
  for (size_t i = 0; i < pairs.size(); i++) {
    SCOPED_TRACE(rows[i].name);
    auto [source, dependent] = pairs[i];
    for (auto [a, b] : pairs) {
      a->recalc = b->recalc = 0;
    }
    DAG_tag_id_and_flush(&source->id, OB_RECALC_DATA);
    EXPECT_EQ(dependent->recalc, rows[i].tag_for_data_change);
    for (auto [a, b] : pairs) {
      a->recalc = b->recalc = 0;
    }
    // Tests just the one bit, as a deform relation may add others; the data change above is
    // compared exactly.
    DAG_tag_id_and_flush(&source->id, OB_RECALC_OB);
    EXPECT_TRUE(dependent->recalc & OB_RECALC_OB) << "moving the source still moves the dependent";
  }
}

// In the first row both objects are on layer 2 and the flush looks at layer 1, so both end at 0
// and the hidden object's display list is freed once. In the second row the child is on layer 1
// and needs its parent's transform, so the hidden parent keeps its tag and passes it on.
TEST_F(FlushFixture, HiddenObjectWithOnlyHiddenDependentsLosesItsTags)
{
  Object *hidden = add_linked("Hidden");
  Object *child = add_linked("Child");
  hidden->lay = 2;
  child->parent = hidden;
  sort();

  struct Row {
    const char *name;
    int child_lay;
    int tag;
    short hidden_after, child_after;
    int releases;
  };
  const Row rows[] = {
      {"everything hidden", 2, OB_RECALC_OB | OB_RECALC_DATA, 0, 0, 1},
      {"visible dependent", 1, OB_RECALC_OB, OB_RECALC_OB, OB_RECALC_OB, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    hidden->recalc = child->recalc = 0;
    releases = 0;
    // Changed without sorting again: the flush has to read the layers as they are when it runs.
    child->lay = row.child_lay;
    hidden->recalc = short(row.tag);
    DAG_scene_flush_tags(scene, scene->lay, 1);
    EXPECT_EQ(hidden->recalc, row.hidden_after);
    EXPECT_EQ(child->recalc, row.child_after);
    EXPECT_EQ(releases, row.releases);
  }
}

/* Objects that depend on nothing and have no dependents (a flat scene): the flush keeps the
 * tags of the visible ones, and after an edit resets their caches; the hidden ones lose them. */
TEST_F(FlushFixture, LoneObjectsKeepTheirTagsOnlyWhereVisible)
{
  Object *shown = add_linked("Shown");
  Object *hidden = add_linked("Hidden");
  hidden->lay = 2;
  QKE_dag_hooks.ptcache_reset_all_of_object = ptcache_reset;
  sort();

  struct Row {
    const char *name;
    Object *ob;
    short tag;
    // 0 stands for an edit and 1 for a frame change, passed on as the last argument of the flush.
    int time;
    short after;
    int releases;
    bool reset;
  };
  // The same OB_RECALC_OB on the visible object gains OB_RECALC_DATA in an edit, through the cache
  // reset, but not in a frame change. On the hidden object a display list is freed only where the
  // lost tag was the data tag.
  const Row rows[] = {
      {"shown, edit", shown, OB_RECALC_OB, 0, OB_RECALC_OB | OB_RECALC_DATA, 0, true},
      {"shown, frame change", shown, OB_RECALC_OB, 1, OB_RECALC_OB, 0, false},
      {"shown, untagged", shown, 0, 0, 0, 0, false},
      {"hidden data, frame change", hidden, OB_RECALC_DATA, 1, 0, 1, false},
      {"hidden, edit", hidden, OB_RECALC_OB, 0, 0, 0, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    shown->recalc = hidden->recalc = 0;
    releases = 0;
    resets.clear();
    row.ob->recalc = row.tag;
    DAG_scene_flush_tags(scene, scene->lay, row.time);
    EXPECT_EQ(row.ob->recalc, row.after);
    EXPECT_EQ(releases, row.releases);
    EXPECT_EQ(resets, row.reset ? std::vector<std::string>{row.ob->id.name + 2}
                                : std::vector<std::string>{});
  }
}

// Tagging one user of a shared camera tags all three users. Tagging one user of a shared curve
// leaves the other two alone, and tagging the curve itself reaches only the first user.
TEST_F(FlushFixture, SharedDataTagsEveryUserExceptForCurves)
{
  struct Row {
    const char *name;
    short ob_type;
    short data_code;
    int tagged; /* index of the object tagged, -1 for the data block itself */
    std::vector<short> recalc;
  };
  const Row rows[] = {
      {"object of a shared camera", OB_CAMERA, ID_CA, 1, {2, 2, 2}},
      {"object of a shared curve", OB_CURVE, ID_CU, 1, {0, 2, 0}},
      {"the shared curve itself", OB_CURVE, ID_CU, -1, {2, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Starts each row from an empty database, so no users from the row before are left to be
    // tagged. The old scene goes with it, hence the new one below.
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    scene = QKE_scene_add("Scene");
    ID *data = add_bare_block(list(row.data_code), row.data_code, "Shared");
    // Set by hand to match the three users, because the plain pointer assignments below do not
    // count them.
    data->us = 3;
    std::vector<Object *> users;
    for (const char *name : {"U0", "U1", "U2"}) {
      users.push_back(add_linked(name, row.ob_type));
      users.back()->data = data;
    }
    sort();
    DAG_tag_id_and_flush(row.tagged < 0 ? data : &users[row.tagged]->id, OB_RECALC_DATA);
    std::vector<short> recalc;
    for (Object *ob : users) {
      recalc.push_back(ob->recalc);
    }
    EXPECT_EQ(recalc, row.recalc);
  }
}

// The same move is flushed twice, first as a frame change and then as an edit. The edit resets the
// parent's cache twice and then the child's; the comparison fixes both the number and the order.
TEST_F(FlushFixture, EditsResetPointCachesDownstreamButFrameChangesNever)
{
  Object *parent = add_linked("Parent");
  Object *child = add_linked("Child");
  child->parent = parent;
  QKE_dag_hooks.ptcache_reset_all_of_object = ptcache_reset;
  sort();

  parent->recalc = OB_RECALC_OB;
  DAG_scene_flush_tags(scene, scene->lay, 1);
  EXPECT_TRUE(resets.empty());
  EXPECT_EQ(child->recalc, OB_RECALC_OB);

  parent->recalc = child->recalc = 0;
  DAG_tag_id_and_flush(&parent->id, OB_RECALC_OB);
  EXPECT_EQ(resets, (std::vector<std::string>{"Parent", "Parent", "Child"}));
  EXPECT_EQ(child->recalc, OB_RECALC_OB | OB_RECALC_DATA) << "a reset cache needs new data";
}

// An object parented to a curve changes with time even if nobody edits it. The group member has no
// base in the scene and is found only through the instancer, and its group record receives a copy
// of its tag.
TEST_F(FlushFixture, FrameChangeTagsTimeDependentObjectsAndInstancedGroupMembers)
{
  Object *path = add_linked("Path", OB_CURVE);
  Object *follower = add_linked("Follower");
  Object *child = add_linked("Child");
  Object *still = add_linked("Still");
  follower->parent = path;
  child->parent = follower;

  Group *group = reinterpret_cast<Group *>(add_bare_block(list(ID_GR), ID_GR, "Group"));
  Object *member = add_object("Member");
  member->parent = path;
  GroupObject *go = MEM_calloc_struct<GroupObject>("groupobject");
  go->ob = member;
  QVI_list_push_back(&group->gobject, go);
  Object *instancer = add_linked("Instancer");
  instancer->transflag = OB_DUPLIGROUP;
  instancer->dup_group = group;
  sort();

  DAG_scene_tag_time_dependent(scene, scene->lay);
  EXPECT_EQ(follower->recalc, OB_RECALC_OB | OB_RECALC_TIME);
  EXPECT_EQ(child->recalc, OB_RECALC_OB | OB_RECALC_TIME) << "flushed from its parent";
  EXPECT_EQ(still->recalc, 0);
  EXPECT_EQ(member->recalc, OB_RECALC_OB) << "no base, no time bit";
  EXPECT_EQ(go->recalc, OB_RECALC_OB);
  EXPECT_EQ(group->id.flag & ID_FLAG_TAG, 0);
  EXPECT_TRUE(resets.empty());
  QVI_list_free_links(&group->gobject);
}

// Deliberately skips sort(), so the scene has no graph yet when the flush starts.
TEST_F(FlushFixture, FlushWithoutGraphSortsTheSceneFirst)
{
  add_linked("Loose");
  testing::internal::CaptureStdout();
  DAG_scene_flush_tags(scene, 1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DAG zero... not allowed to happen!\n");
  EXPECT_NE(scene->theDag, nullptr);
}

TEST_F(FlushFixture, EditorsHearOfTheBlockThatRemainsToHandle)
{
  // Static so that the lambda can use it without a capture; only a lambda without captures
  // converts to a plain function pointer.
  static std::vector<ID *> heard;
  heard.clear();
  DAG_set_editors_update_callback([](Main *main, ID *id) {
    EXPECT_EQ(main, QKE_globals.main);
    heard.push_back(id);
  });
  Object *ob = add_linked("Camera", OB_CAMERA);
  ID *lens = add_bare_block(list(ID_CA), ID_CA, "Lens");
  ob->data = lens;
  sort();

  DAG_tag_id_and_flush(&ob->id, OB_RECALC_OB);
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA); /* single-user data: nothing left to handle */
  // With a second user the data tag concerns more than this object, so the editors hear of the
  // lens and not of the object. The three calls therefore give two entries.
  lens->us = 2;
  DAG_tag_id_and_flush(&ob->id, OB_RECALC_DATA);
  EXPECT_EQ(heard, (std::vector<ID *>{&ob->id, lens}));
}

// The visible mesh gets data and time bits, while the lamp has no geometry to build and stays at
// 0. The group members have no base: the text gets the data bit alone, and the proxy, which has
// proxy_from set, gets the object bit.
TEST_F(FlushFixture, LoadTagsVisibleGeometryAndGroupMembers)
{
  Object *mesh = add_linked("Mesh", OB_MESH);
  Object *hidden = add_linked("HiddenMesh", OB_MESH);
  Object *lamp = add_linked("Lamp", OB_LAMP);
  // Only the base is moved to layer 2, and that alone has to keep the object from being tagged.
  QKE_scene_find_base(hidden, scene)->lay = 2;
  Group *group = reinterpret_cast<Group *>(add_bare_block(list(ID_GR), ID_GR, "Group"));
  Object *text = add_object("Text", OB_TEXT);
  Object *proxy = add_object("Proxy");
  proxy->proxy_from = mesh;
  for (Object *ob : {text, proxy}) {
    GroupObject *go = MEM_calloc_struct<GroupObject>("groupobject");
    go->ob = ob;
    QVI_list_push_back(&group->gobject, go);
  }
  Object *instancer = add_linked("Instancer");
  instancer->transflag = OB_DUPLIGROUP;
  instancer->dup_group = group;
  sort();

  DAG_tag_visible_data_on_load();
  EXPECT_EQ(mesh->recalc, OB_RECALC_DATA | OB_RECALC_TIME);
  EXPECT_EQ(hidden->recalc, 0);
  EXPECT_EQ(lamp->recalc, 0);
  EXPECT_EQ(text->recalc, OB_RECALC_DATA);
  EXPECT_EQ(proxy->recalc, OB_RECALC_OB);
  QVI_list_free_links(&group->gobject);
}

// A tag dropped while an object was hidden would leave its data out of date once it is shown, so
// showing layer 2 has to tag the mesh anew. The object on layer 4 remains hidden and untagged.
TEST_F(FlushFixture, LayersMadeVisibleTagWhatTheyShow)
{
  Object *mesh = add_linked("Mesh", OB_MESH);
  Object *other = add_linked("Other", OB_MESH);
  QKE_scene_find_base(mesh, scene)->lay = 2;
  mesh->lay = 2;
  QKE_scene_find_base(other, scene)->lay = 4;
  other->lay = 4;
  sort();
  /* An edit while hidden: the flush drops the tag. */
  mesh->recalc = OB_RECALC_DATA;
  DAG_scene_flush_tags(scene, 1, 0);
  ASSERT_EQ(mesh->recalc, 0);

  DAG_scene_visible_layers_update(scene, 1 | 2);
  EXPECT_NE(mesh->recalc & OB_RECALC_DATA, 0) << "what the new layer shows is evaluated";
  EXPECT_EQ(other->recalc, 0);
  // No expectation follows: the call only has to return when there is no scene.
  DAG_scene_visible_layers_update(nullptr, 1);
}

/* The window manager's windows, as the fake window manager reports them. */
static std::vector<bScreen *> window_screens;
static void foreach_window_screen(wmWindowManager *, void (*fn)(bScreen *, void *), void *user)
{
  for (bScreen *screen : window_screens) {
    fn(screen, user);
  }
}

TEST_F(FlushFixture, CurrentSceneIsTheFirstWindowsAndLayersAreEveryWindows)
{
  Scene *other = QKE_scene_add("Other");
  other->lay = 4;
  // With a view_lay of 0 the screen gets an area without a 3D view, so the layers have to come
  // from its scene.
  auto make_screen = [&](Scene *shown, int view_lay) {
    bScreen *screen =
        reinterpret_cast<bScreen *>(QKE_id_create_in_list(list(ID_SR), ID_SR, "Screen"));
    screen->scene = shown;
    ScrArea *area = MEM_calloc_struct<ScrArea>("area");
    QVI_list_push_back(&screen->areabase, area);
    if (view_lay) {
      area->spacetype = SPACE_VIEW3D;
      View3D *v3d = MEM_calloc_struct<View3D>("view3d");
      v3d->spacetype = SPACE_VIEW3D;
      v3d->lay = view_lay;
      QVI_list_push_back(&area->spacedata, v3d);
    }
    return screen;
  };
  bScreen *first = make_screen(other, 2);
  bScreen *second = make_screen(scene, 0);

  // Starts at a value no case expects, so a result that was never written shows up.
  int layers = -1;
  Scene *found = nullptr;
  dag_current_scene_layers(bmain(), &layers, &found);
  // "Other" was created after "Scene" and still comes first in the list. With no view to ask, its
  // own layer 4 is reported.
  EXPECT_EQ(found, other) << "without windows: the first scene of the list";
  EXPECT_EQ(layers, 4);

  // Once a window manager exists the scene list is no longer consulted; as no hook can list its
  // windows yet, the earlier results must be overwritten with null and 0.
  add_bare_block(list(ID_WM), ID_WM, "WinMan");
  dag_current_scene_layers(bmain(), &layers, &found);
  EXPECT_EQ(found, nullptr) << "windows that cannot be read show nothing";
  EXPECT_EQ(layers, 0);

  QKE_dag_hooks.wm_foreach_window_screen = foreach_window_screen;
  window_screens = {first, second};
  dag_current_scene_layers(bmain(), &layers, &found);
  EXPECT_EQ(found, other);
  // Layer 4 of the first scene is absent, because the 3D view's layer 2 takes its place; the
  // second screen has no view and adds its scene's layer 1, giving 3.
  EXPECT_EQ(layers, 2 | 1) << "the 3D view's layers, then the second screen's scene";
  window_screens.clear();
}
