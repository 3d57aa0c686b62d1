/*
 * Checks how a library object is made local, how library ownership of an object and its data is
 * judged, how a proxy takes over from its target, and how modifiers are replaced by those of
 * another object. Each test builds blocks in the fixture's fresh database, marks some as linked by
 * pointing id.lib at the fixture's one library, calls the kernel, then reads back pointers, flags
 * and user counts. base() puts an object in a scene without adding a user, so tests that depend on
 * the count set id.us themselves.
 */
#include "object_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct LibraryTest : ObjectFixture {
  // The object is created like a local one and only then marked, so it sits in the ordinary object
  // list and list counts include it.
  Object *linked(int type, const char *name)
  {
    Object *ob = object(type, name);
    ob->id.lib = &library;
    ob->id.flag = ID_FLAG_EXTERN;
    return ob;
  }
};

TEST_F(LibraryTest, SingleUserBecomesLocalAndItsDataExtern)
{
  Object *ob = linked(OB_MESH, "Cube");
  ID *mesh = block(ID_ME, "Mesh");
  mesh->lib = &library;
  // Starts as indirect so that the extern flag checked below must come from the call.
  mesh->flag = ID_FLAG_INDIRECT;
  ob->data = mesh;
  // Any non-null pointer would do here; the test only checks that it is cleared.
  ob->proxy_from = ob;

  QKE_object_localize(ob);
  EXPECT_EQ(ob->id.lib, nullptr);
  EXPECT_EQ(ob->id.flag, 0);
  EXPECT_EQ(ob->proxy_from, nullptr);
  EXPECT_EQ(mesh->flag, ID_FLAG_EXTERN) << "what a local object uses is linked directly";
}

TEST_F(LibraryTest, LocalAndLibraryScenesSplitIntoACopy)
{
  Object *ob = linked(OB_EMPTY, "Cube");
  // One user for each of the two bases below. After the split each side holds one: the library
  // scene keeps ob, and the local scene's base is moved to the copy.
  ob->id.us = 2;
  Scene *local_scene = scene("Local");
  Scene *library_scene = scene("Linked");
  library_scene->id.lib = &library;
  Base *local_base = base(local_scene, ob);
  Base *library_base = base(library_scene, ob);

  QKE_object_localize(ob);
  Object *copy = local_base->object;
  ASSERT_NE(copy, ob);
  EXPECT_EQ(copy->id.lib, nullptr);
  EXPECT_EQ(copy->id.us, 1);
  EXPECT_EQ(library_base->object, ob);
  EXPECT_EQ(ob->id.lib, &library);
  EXPECT_EQ(ob->id.us, 1);
}

// Which kinds of scene hold the object, and whether its library pointer should be gone afterwards.
struct LocalizeCase {
  const char *name;
  bool local_scene, library_scene;
  bool becomes_local;
};

TEST_F(LibraryTest, ScenesDecideWhetherAnObjectBecomesLocal)
{
  const LocalizeCase rows[] = {
      {"only local scenes", true, false, true},
      {"only library scenes", false, true, false},
      {"no scene at all", false, false, false},
  };
  // Scenes and objects of earlier rows stay in the database, but no earlier scene holds the new
  // row's object, so they do not affect the outcome.
  for (const LocalizeCase &row : rows) {
    SCOPED_TRACE(row.name);
    Object *ob = linked(OB_EMPTY, "Cube");
    // More than one user, so that the scenes decide. With a single user the object becomes local
    // even when no scene holds it, as the first test shows.
    ob->id.us = 3;
    if (row.local_scene) {
      base(scene("Local"), ob);
    }
    if (row.library_scene) {
      Scene *sce = scene("Linked");
      sce->id.lib = &library;
      base(sce, ob);
    }
    // Counted after the row's own object exists, so a split would show as one more.
    const int objects_before = QVI_list_count(list(ID_OB));
    QKE_object_localize(ob);
    EXPECT_EQ(ob->id.lib == nullptr, row.becomes_local);
    EXPECT_EQ(QVI_list_count(list(ID_OB)), objects_before) << "no copy is made";
  }
}

TEST_F(LibraryTest, LibraryDataTests)
{
  ID *local_mesh = block(ID_ME, "Local");
  ID *library_mesh = block(ID_ME, "Linked");
  library_mesh->lib = &library;
  Object *marker = object(OB_EMPTY, "ProxyTarget");

  // The last two columns are the expected results. A library object counts as library data even
  // when its mesh is local (1, 1); giving it a proxy turns both to 0. Library data on a proxy
  // brings back only the first (1, 0).
  struct Row {
    const char *name;
    bool from_library, proxy;
    ID *data;
    int library_data, linked_non_proxy;
  } rows[] = {
      {"local object, no data", false, false, nullptr, 0, 0},
      {"local object, local data", false, false, local_mesh, 0, 0},
      {"local object, library data", false, false, library_mesh, 1, 0},
      {"library object", true, false, local_mesh, 1, 1},
      {"proxy with local data", true, true, local_mesh, 0, 0},
      {"proxy without data", true, true, nullptr, 0, 0},
      {"proxy with library data", false, true, library_mesh, 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Object *ob = object(OB_MESH, "Object");
    ob->id.lib = row.from_library ? &library : nullptr;
    ob->proxy = row.proxy ? marker : nullptr;
    ob->data = row.data;
    EXPECT_EQ(QKE_object_is_library_data(ob), row.library_data);
    EXPECT_EQ(QKE_object_is_linked_non_proxy(ob), row.linked_non_proxy);
    // The rows share two meshes without counting a user for each object, so the object lets go of
    // its mesh before the next row.
    ob->data = nullptr;
    ob->id.lib = nullptr;
  }
  EXPECT_EQ(QKE_object_is_library_data(nullptr), 0);
  EXPECT_EQ(QKE_object_is_linked_non_proxy(nullptr), 0);
}

TEST_F(LibraryTest, ProxyNeedsLocalObjectAndLibraryTarget)
{
  Object *local = object(OB_EMPTY, "Local");
  Object *local_target = object(OB_MESH, "LocalTarget");
  Object *library_ob = linked(OB_EMPTY, "Linked");
  Object *library_target = linked(OB_MESH, "LinkedTarget");
  // Each row breaks one half of the rule: first the target is local, then the object itself is
  // linked.
  struct Row {
    const char *name;
    Object *ob, *target;
  } rows[] = {
      {"local target", local, local_target},
      {"library object", library_ob, library_target},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::internal::CaptureStdout();
    QKE_object_become_proxy(row.ob, row.target, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cannot make proxy\n");
    EXPECT_EQ(row.ob->proxy, nullptr);
    // A refused call must leave the object untouched, so not even a recalc flag may be set.
    EXPECT_EQ(row.ob->recalc, 0);
  }
}

TEST_F(LibraryTest, ProxyTakesTypeDataMaterialsAndPlacement)
{
  Object *target = linked(OB_MESH, "Rig");
  ID *mesh = block(ID_ME, "Mesh");
  mesh->lib = &library;
  target->data = mesh;
  ID *mat = block(ID_MA, "Skin");
  // The count has to match the length of both arrays allocated below.
  target->totcol = target->actcol = 1;
  target->mat = MEM_calloc_array<Material *>(1, "matarray");
  target->mat[0] = reinterpret_cast<Material *>(mat);
  target->matbits = MEM_calloc_array<char>(1, "matbits");
  target->loc[0] = 1.0f;
  target->dt = 2;
  Object *parent = object(OB_EMPTY, "Parent");
  target->parent = parent;
  target->parentinv[3][1] = 4.0f;
  Object *group_ob = object(OB_EMPTY, "Instancer");
  // Differs from the target's own 1.0, so the check can tell which of the two objects gave the
  // placement.
  group_ob->loc[0] = 7.0f;

  // Made as an empty, so the mesh type found later can only have come from the target.
  Object *proxy = object(OB_EMPTY, "Rig_proxy");
  QKE_object_become_proxy(proxy, target, group_ob);
  EXPECT_EQ(proxy->proxy, target);
  EXPECT_EQ(proxy->proxy_group, group_ob);
  EXPECT_EQ(proxy->recalc, OB_RECALC_ALL);
  EXPECT_EQ(target->recalc, OB_RECALC_ALL);
  EXPECT_EQ(proxy->loc[0], 7.0f) << "placed where the group object instanced the target";
  EXPECT_EQ(proxy->parent, parent);
  EXPECT_EQ(proxy->parentinv[3][1], 4.0f);
  EXPECT_EQ(proxy->type, OB_MESH);
  EXPECT_EQ(proxy->data, mesh);
  // One user from creation plus one for the proxy; the material below is counted the same way.
  EXPECT_EQ(mesh->us, 2);
  ASSERT_EQ(proxy->totcol, 1);
  EXPECT_NE(proxy->mat, target->mat);
  EXPECT_EQ(proxy->mat[0], target->mat[0]);
  EXPECT_EQ(mat->us, 2);
  EXPECT_EQ(proxy->dt, 2);

  // With no group object the location comes from the target itself.
  Object *plain = object(OB_EMPTY, "Plain_proxy");
  QKE_object_become_proxy(plain, target, nullptr);
  EXPECT_EQ(plain->loc[0], 1.0f);
}

TEST_F(LibraryTest, LinkedModifiersLeaveOutObjectBoundTypes)
{
  install_fake_modifiers();
  Object *from = object(OB_MESH, "From");
  // 9, 10, 20 and 23 are the types to be left out. 19 comes last so that the particle modifier can
  // be reached through modifiers.last.
  const int types[] = {1, 9, 10, 20, 23, 5, 19};
  for (int type : types) {
    add_fake_modifier(from, type, type * 10);
  }
  FakeParticleSystem *psys = add_fake_particle_system(from, 7);
  static_cast<FakeModifier *>(from->modifiers.last)->psys =
      reinterpret_cast<ParticleSystem *>(psys);

  Object *ob = object(OB_MESH, "To");
  // Contents that must be gone afterwards: neither type 2 nor the system with serial 3 may survive
  // the replacement.
  add_fake_modifier(ob, 2, 0);
  add_fake_particle_system(ob, 3);

  QKE_object_replace_modifiers_from(ob, from);
  std::string kept;
  for (FakeModifier *md = static_cast<FakeModifier *>(ob->modifiers.first); md; md = md->next) {
    kept += std::to_string(md->type) + " ";
  }
  EXPECT_EQ(kept, "1 5 19 ") << "hook, soft-body, particle-instance and collision stay behind";
  ASSERT_EQ(QVI_list_count(&ob->particlesystem), 1);
  FakeParticleSystem *copy = static_cast<FakeParticleSystem *>(ob->particlesystem.first);
  // The fake duplicate adds 100, so 7 becomes 107 after exactly one copy.
  EXPECT_EQ(copy->serial, 107);
  // The settings hook copies the source's pointer as it is, so the kernel must redirect it to the
  // new system.
  EXPECT_EQ(static_cast<FakeModifier *>(ob->modifiers.last)->psys,
            reinterpret_cast<ParticleSystem *>(copy));
}

} // namespace
