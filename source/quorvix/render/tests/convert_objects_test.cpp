/*
 * Converts whole scenes and checks which render objects and instances come out, above all when
 * objects are duplicated. Duplicates are not computed from geometry: the fixture points the scene
 * hooks at test functions that hand out the list kept in dupli_source(), which outlives a single
 * test and is therefore reset around each one. A test fills that list and sets its materials, then
 * runs render_db_init_objects over the scene or render_object_add on one object. A render object
 * holds converted geometry, while an instance places it, so many instances may share one render
 * object.
 */
#include "convert_fixture.h"

#include "group_types.h"
#include "particle_types.h"

#include <cmath>

namespace
{

struct ConvertObjectsTest : ConvertFixture {
  Object *parent = nullptr;
  Object *child = nullptr;

  void SetUp() override
  {
    // The base fixture goes first, since the hooks are then set on top of whatever it prepares.
    ConvertFixture::SetUp();
    QKE_scene_hooks.object_make_duplilist = test_duplilist_make;
    QKE_scene_hooks.object_release_duplilist = test_duplilist_release;
    dupli_source() = DupliSource();
  }

  void TearDown() override
  {
    // Empties the shared list so that the next test does not find pointers to this test's objects
    // in it.
    dupli_source() = DupliSource();
    ConvertFixture::TearDown();
  }

  /* A parent duplicating child (one triangle) on count vertices along x; the parent's base
   * comes first unless child_first. */
  void make_vertex_duplis(int count, bool child_first = false)
  {
    const Cos tri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The order of creation is the order in which the conversion meets the objects, and some
    // results depend on it.
    if (child_first) {
      child = add_mesh_object("Child", tri, {{0, 1, 2, 0}});
    }
    parent = add_mesh_object("Parent", tri, {{0, 1, 2, 0}});
    parent->transflag |= OB_DUPLIVERTS;
    if (!child_first) {
      child = add_mesh_object("Child", tri, {{0, 1, 2, 0}});
    }
    // The child also stands in the scene in its own right, but as the child of a vertex duplicator
    // it is normally seen only through the duplicates.
    child->parent = parent;
    dupli_source().parent = parent;
    for (int i = 0; i < count; i++) {
      // Duplicate i stands at (i, 0, -10), so its index can be worked out from its position and
      // the other way round.
      dupli_source().duplis.push_back(make_dupli(child, OB_DUPLIVERTS, i, float(i), 0, -10));
    }
  }
};

TEST_F(ConvertObjectsTest, VertexDuplisBecomeInstancesOfOneRenderObject)
{
  make_vertex_duplis(1000);
  EXPECT_EQ(render_db_init_objects(re, 1, 0, 0, nullptr, 0), 0);

  ASSERT_EQ(object_count(), 1);
  const ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first);
  EXPECT_EQ(obr->object, child);
  EXPECT_TRUE(obr->flag & R_OBJ_INSTANCEABLE);
  ASSERT_EQ(re->instance_count, 1000);
  // Steps of 333 check instances 0, 333, 666 and 999, the first and last among them.
  for (int i = 0; i < re->instance_count; i += 333) {
    const ObjectInstanceRen *obi = &re->instances[i];
    EXPECT_EQ(obi->object_ren, obr);
    EXPECT_EQ(obi->dupli_parent, parent);
    EXPECT_TRUE(obi->flag & R_INST_TRANSFORMED);
  }
  /* The instances are counted once each. */
  EXPECT_EQ(re->totface, 1000);
  /* Instance i moves the render object to x = i. */
  float p[3] = {0, 0, 0};
  QVI_m4_transform_point(re->instances[999].mat, p);
  // Compared with the instance's own index instead of 999, so the check does not depend on the
  // order in which the duplicates are stored.
  EXPECT_NEAR(p[0], float(re->instances[999].index), 1e-3f);
  EXPECT_NEAR(p[2], -10.0f, 1e-4f);
}

TEST_F(ConvertObjectsTest, ChildReachedFirstKeepsItsPlaceAndDropsTheInstances)
{
  // With the child met first, it is converted at its own place before the parent's duplicates turn
  // up. The three duplicates then add nothing, and the one instance has no transform.
  make_vertex_duplis(3, true);
  render_db_init_objects(re, 1, 0, 0, nullptr, 0);
  ASSERT_EQ(object_count(), 1);
  EXPECT_EQ(re->instance_count, 1);
  EXPECT_FALSE(re->instances[0].flag & R_INST_TRANSFORMED);
}

/* Halos are sorted over the whole scene, so an object with a halo material in any slot is
 * converted once per duplicate. */
struct HaloDupliTest : ConvertObjectsTest, testing::WithParamInterface<int> {
};

TEST_P(HaloDupliTest, ConvertsEveryDuplicate)
{
  make_vertex_duplis(3);
  add_material(child, 1, "Surface");
  add_material(child, 2, "Other");
  // The parameter is a slot number counted from 1, the array index from 0. Running it for both
  // slots shows that a halo material counts wherever it stands, not only in the first slot.
  mesh_of(child)->mat[GetParam() - 1]->material_type = MA_TYPE_HALO;

  render_db_init_objects(re, 1, 0, 0, nullptr, 0);
  // Three duplicates give three render objects with one instance each, where a surface material
  // would give one render object with three instances.
  EXPECT_EQ(object_count(), 3);
  EXPECT_EQ(re->instance_count, 3);
  for (ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first); obr; obr = obr->next) {
    EXPECT_EQ(obr->object, child);
    EXPECT_EQ(obr->dupli_parent, parent);
  }
}

INSTANTIATE_TEST_SUITE_P(FirstAndLastSlot, HaloDupliTest, testing::Values(1, 2));

TEST_F(ConvertObjectsTest, ObjectCoordinatesGiveEveryInstanceATextureMatrix)
{
  make_vertex_duplis(4);
  Material *ma = add_material(child, 1);
  // This texture coordinate bit is what calls for the matrix; the next test has the same kind of
  // setup without it and expects null.
  ma->texco = 0x20;

  render_db_init_objects(re, 1, 0, 0, nullptr, 0);
  ASSERT_EQ(re->instance_count, 4);
  for (int i = 0; i < 4; i++) {
    const ObjectInstanceRen *obi = &re->instances[i];
    ASSERT_NE(obi->dupli_texture_matrix, nullptr);
    /* The duplicate's place maps back to where the object itself stands. */
    float p[3] = {float(obi->index), 0, -10};
    QVI_m4_transform_point(obi->dupli_texture_matrix, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-4f);
    EXPECT_NEAR(p[2], 0.0f, 1e-4f);
  }
}

TEST_F(ConvertObjectsTest, WithoutObjectCoordinatesNoTextureMatrix)
{
  make_vertex_duplis(2);
  add_material(child, 1);
  render_db_init_objects(re, 1, 0, 0, nullptr, 0);
  ASSERT_EQ(re->instance_count, 2);
  EXPECT_EQ(re->instances[0].dupli_texture_matrix, nullptr);
}

TEST_F(ConvertObjectsTest, DupliOrcoAndUvReachTheInstance)
{
  make_vertex_duplis(1);
  // The list is read during the conversion, so an entry can still be changed after
  // make_vertex_duplis. Different components are set for the two fields, so that a mix-up between
  // them would show.
  dupli_source().duplis[0].orco[1] = 0.5f;
  dupli_source().duplis[0].uv[0] = 0.25f;
  render_db_init_objects(re, 1, 0, 0, nullptr, 0);
  ASSERT_EQ(re->instance_count, 1);
  EXPECT_FLOAT_EQ(re->instances[0].dupli_orco[1], 0.5f);
  EXPECT_FLOAT_EQ(re->instances[0].dupli_uv[0], 0.25f);
}

TEST_F(ConvertObjectsTest, WithoutADupliListOnlyTheDuplicatorIsSkipped)
{
  // With no hook the five listed duplicates are never asked for. The parent is still left out
  // because of its duplicator flag, while the child is converted as an ordinary object.
  QKE_scene_hooks.object_make_duplilist = nullptr;
  make_vertex_duplis(5);
  render_db_init_objects(re, 1, 0, 0, nullptr, 0);
  ASSERT_EQ(object_count(), 1);
  EXPECT_EQ(static_cast<ObjectRen *>(re->objects.first)->object, child);
}

TEST_F(ConvertObjectsTest, InstancingRule)
{
  Object *ob = add_mesh_object("Mesh", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  DupliObject d = make_dupli(ob, OB_DUPLIGROUP, 0, 0, 0, 0);
  EXPECT_EQ(render_dupli_instance_allowed(ob, &d), 1);
  // Animation rules out sharing only for group duplicates: with the flag still set, the vertex
  // duplicate below is allowed again.
  d.animated = 1;
  EXPECT_EQ(render_dupli_instance_allowed(ob, &d), 0);
  d.type = OB_DUPLIVERTS;
  EXPECT_EQ(render_dupli_instance_allowed(ob, &d), 1);
  Object *lamp = add_lamp(LA_LOCAL, 0);
  // The entry is the one just accepted for the mesh, so the refusal comes from the lamp.
  EXPECT_EQ(render_dupli_instance_allowed(lamp, &d), 0);
}

TEST_F(ConvertObjectsTest, RestrictedObjectsAreNotRendered)
{
  Object *ob = add_mesh_object("Mesh", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  // The object remains in the scene; this bit alone keeps it from being converted.
  ob->restrictflag |= 4;
  render_db_init_objects(re, 1, 0, 0, nullptr, 0);
  EXPECT_EQ(object_count(), 0);
}

TEST_F(ConvertObjectsTest, VolumeMaterialsAreRecorded)
{
  Object *ob = add_mesh_object("Mesh", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  Material *ma = add_material(ob, 1);
  ma->material_type = MA_TYPE_VOLUME;
  render_db_init_objects(re, 1, 0, 0, nullptr, 0);
  const VolumeObject *vo = static_cast<VolumeObject *>(re->volumes.first);
  ASSERT_NE(vo, nullptr);
  EXPECT_EQ(vo->ma, ma);
  // The record ties the material to the render object that uses it, and the null next pointer
  // shows that a single material is recorded once.
  EXPECT_EQ(vo->obr, re->objects.first);
  EXPECT_EQ(vo->next, nullptr);
}

/* Group duplicates of a member that is in no base: the first converts the member at its place
 * as an instanceable render object, the next ones instance it, unless the member animates. */
TEST_F(ConvertObjectsTest, GroupDuplicatesShareTheFirstConversion)
{
  struct Row {
    const char *name;
    short animated;
    int objects;
  };
  const Row rows[] = {{"still member", 0, 1}, {"animated member", 1, 2}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from an emptied database with a new arena, so the counts of one row do not
    // run into the next.
    render_db_free(re);
    re->arena = QVI_memarena_create(16384, "test db arena");
    // A bare object has no base, so it can be reached only through the duplicates of the empty.
    Object *member = QKE_object_create_bare(OB_MESH, "Member");
    QKE_object_mesh_assign(member, make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}}));
    mesh_of(member)->id.us--;
    Object *empty = add_object(OB_EMPTY, "Empty");
    empty->transflag |= OB_DUPLIGROUP;
    dupli_source() = DupliSource();
    // The empty of an earlier row is still in the scene, but the source names one parent, so only
    // the current empty yields duplicates.
    dupli_source().parent = empty;
    for (int i = 0; i < 2; i++) {
      DupliObject d = make_dupli(member, OB_DUPLIGROUP, i, float(i), 0, -3);
      // Set before push_back, because the list stores a copy of d.
      d.animated = row.animated;
      dupli_source().duplis.push_back(d);
    }

    render_db_init_objects(re, 1, 0, 0, nullptr, 0);
    EXPECT_EQ(object_count(), row.objects);
    ASSERT_EQ(re->instance_count, 2);
    EXPECT_EQ(re->instances[0].object_ren, re->objects.first);
    // For the still member first and last are the same render object, so both instances must share
    // it. For the animated one they differ, and each instance must have its own.
    EXPECT_EQ(re->instances[1].object_ren, re->objects.last);
    EXPECT_EQ(re->totface, 2);
  }
}

TEST_F(ConvertObjectsTest, WithoutEmitterOnlyTheParticleSystemsGetRenderObjects)
{
  Object *ob = add_mesh_object("Emitter", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  ParticleSettings part = {};
  ParticleSystem psys[2] = {};
  // Both systems share one settings block, so changing part.draw below affects the two together.
  psys[0].part = psys[1].part = &part;
  QVI_list_push_back(&ob->particlesystem, &psys[0]);
  QVI_list_push_back(&ob->particlesystem, &psys[1]);

  struct Row {
    const char *name;
    short draw;
    std::vector<int> psys_indices;
  };
  // Index 0 is the emitter's own mesh, and the particle systems count from 1. Without the emitter
  // bit the mesh is left out but the numbering of the systems stays the same.
  const Row rows[] = {{"no emitter", 0, {1, 2}}, {"emitter", 0x08, {0, 1, 2}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    render_db_free(re);
    part.draw = row.draw;
    render_object_add(re, ob, nullptr, nullptr, 0, 0);
    std::vector<int> indices;
    for (ObjectRen *obr = static_cast<ObjectRen *>(re->objects.first); obr; obr = obr->next) {
      indices.push_back(obr->psys_index);
    }
    EXPECT_EQ(indices, row.psys_indices);
    EXPECT_EQ(QVI_list_count(&re->instance_list), int(row.psys_indices.size()));
  }
  // The systems are local variables, so the list is emptied before they go out of scope. The
  // checks above do not return early, so this line is reached even when one fails.
  ob->particlesystem.first = ob->particlesystem.last = nullptr;
}

TEST_F(ConvertObjectsTest, LayersOfVectorPassesMarkRenderObjectsForSpeedVectors)
{
  Object *ob = add_mesh_object("Mesh", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}});
  // The last argument is a layer mask. Mask 2 misses the object's layer and leaves the flag off;
  // mask 1 meets it. New render objects go to the end of the list, so first and last are the two
  // calls in order.
  render_object_add(re, ob, nullptr, nullptr, 0, 2);
  render_object_add(re, ob, nullptr, nullptr, 0, 1);
  EXPECT_FALSE(static_cast<ObjectRen *>(re->objects.first)->flag & R_OBJ_NEED_VECTORS);
  EXPECT_TRUE(static_cast<ObjectRen *>(re->objects.last)->flag & R_OBJ_NEED_VECTORS);
}

} // namespace
