/*
 * Checks the life of an object: creation with its data and defaults, duplication, release of
 * contents, and copying and freeing through the generic ID functions. Fake hooks stand in for the
 * data subsystems and log their calls in hook_calls(), one list shared by the tests, which SetUp
 * empties and table tests clear again for each row. Ownership is judged by user counts: a bare
 * block starts with one user, a copy raises it and a release lowers it. Hooks changed by a test
 * are put back by the fixture's TearDown.
 */
#include "object_fixture.h"

#include "QKE_effect.h"
#include "QVI_math_matrix.h"

#include "deform_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

struct ObjectTest : ObjectFixture {
};

/* Object data made by the fake geometry and animation hooks: a bare block in its list, with
 * each call recorded as "code name curve-type". */
ID *fake_data(short code, const char *name, int curve_type)
{
  // A surface, for example, is logged as "CU Surf 3". Kinds that have no curve type log 0.
  hook_calls().push_back(code_text(code) + " " + name + " " + std::to_string(curve_type));
  // Being a free function, it cannot use the fixture's list(), so it finds the list through the
  // global main database.
  return add_bare_block(QKE_main_list_of_idcode(QKE_globals.main, code), code, name);
}
ID *fake_mesh(const char *name)
{
  return fake_data(ID_ME, name, 0);
}
// One hook serves curves, surfaces and text; the type passed along is what tells them apart in the
// log.
ID *fake_curve(const char *name, int type)
{
  return fake_data(ID_CU, name, type);
}
ID *fake_mball(const char *name)
{
  return fake_data(ID_MB, name, 0);
}
ID *fake_lattice(const char *name)
{
  return fake_data(ID_LT, name, 0);
}
ID *fake_armature(const char *name)
{
  return fake_data(ID_AR, name, 0);
}

// Call this only from a test whose fixture has already saved the hook table, or the fakes stay
// installed for later tests.
void install_fake_data_hooks()
{
  QKE_object_hooks.mesh_create = fake_mesh;
  QKE_object_hooks.curve_create = fake_curve;
  QKE_object_hooks.mball_create = fake_mball;
  QKE_object_hooks.lattice_create = fake_lattice;
  QKE_object_hooks.armature_create = fake_armature;
}

// Skips the two-letter block code at the front, so "OBCube" gives "Cube". It takes any block whose
// ID is its first member, and a null pointer gives a text that fails a comparison instead of
// crashing.
std::string name_of(const void *id)
{
  return id ? std::string(static_cast<const ID *>(id)->name + 2) : std::string("(none)");
}

// One row for each object type. When data_code is 0, data_name is not read.
struct AddCase {
  const char *name;
  int type;
  const char *object_name;
  short data_code; /* 0: no data */
  const char *data_name;
  const char *hook_call; /* null: no subsystem call */
};

const AddCase add_cases[] = {
    {"empty", OB_EMPTY, "Empty", 0, nullptr, nullptr},
    {"mesh", OB_MESH, "Mesh", ID_ME, "Mesh", "ME Mesh 0"},
    {"curve", OB_CURVE, "Curve", ID_CU, "Curve", "CU Curve 2"},
    {"surface", OB_SURFACE, "Surf", ID_CU, "Surf", "CU Surf 3"},
    {"text is a font with a curve named Text", OB_TEXT, "Font", ID_CU, "Text", "CU Text 4"},
    {"metaball", OB_META, "Mball", ID_MB, "Meta", "MB Meta 0"},
    {"lamp made by the kernel", OB_LAMP, "Lamp", ID_LA, "Lamp", nullptr},
    {"camera made by the kernel", OB_CAMERA, "Camera", ID_CA, "Camera", nullptr},
    {"wave", OB_WAVE, "Wave", 0, nullptr, nullptr},
    {"lattice", OB_LATTICE, "Lattice", ID_LT, "Lattice", "LT Lattice 0"},
    {"armature", OB_ARMATURE, "Armature", ID_AR, "Armature", "AR Armature 0"},
};

TEST_F(ObjectTest, AddOfTypeNamesObjectAndData)
{
  install_fake_data_hooks();
  Scene *sce = scene("Scene");
  // Two bits, unlike the fixture's default of 1, so that the object's layers are seen to come from
  // the scene.
  sce->lay = 0x5;
  // The rows share one scene, so the active base has to move to the newest object each time. Names
  // get no number because none repeats within its own list: the curve list receives Curve, Surf
  // and Text.
  for (const AddCase &row : add_cases) {
    SCOPED_TRACE(row.name);
    hook_calls().clear();
    Object *ob = QKE_object_add_of_type(sce, row.type);
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(name_of(ob), row.object_name);
    EXPECT_EQ(ob->type, row.type);
    if (row.data_code == 0) {
      EXPECT_EQ(ob->data, nullptr);
    } else {
      ASSERT_NE(ob->data, nullptr);
      EXPECT_EQ(QKE_id_code(static_cast<ID *>(ob->data)), row.data_code);
      EXPECT_EQ(name_of(ob->data), row.data_name);
      EXPECT_EQ(static_cast<ID *>(ob->data)->us, 1);
    }
    // The size is asserted first because the next check reads element 0.
    ASSERT_EQ(hook_calls().size(), row.hook_call ? 1u : 0u);
    if (row.hook_call) {
      EXPECT_EQ(hook_calls()[0], row.hook_call);
    }
    EXPECT_EQ(ob->lay, 0x5);
    EXPECT_EQ(ob->recalc, OB_RECALC_ALL);
    ASSERT_NE(sce->basact, nullptr);
    EXPECT_EQ(sce->basact->object, ob);
    EXPECT_TRUE(sce->basact->flag & BA_SELECT);
    // Being placed in a scene must not leave the new object with a second user.
    EXPECT_EQ(ob->id.us, 1);
  }
}

TEST_F(ObjectTest, AddWithoutDataSubsystemCreatesNoData)
{
  // No data hooks are installed and no scene is given. The object must still be made, and the
  // curve list must stay empty.
  Object *font = QKE_object_add_of_type(nullptr, OB_TEXT);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(name_of(font), "Font");
  EXPECT_EQ(font->data, nullptr);
  EXPECT_EQ(list(ID_CU)->first, nullptr);
}

TEST_F(ObjectTest, BadTypeReportsAndFallsBack)
{
  testing::internal::CaptureStdout();
  EXPECT_STREQ(get_obdata_defname(7), "Empty");
  EXPECT_EQ(add_obdata_from_type(7), nullptr);
  // Both messages are compared as one text, so the order of the two calls above matters.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "get_obdata_defname: Internal error, bad type: 7\n"
            "add_obdata_from_type: Internal error, bad type: 7\n");
}

TEST_F(ObjectTest, NewObjectDefaults)
{
  // Only the track and up axes depend on the type; the other defaults checked in the loop are the
  // same for all four rows.
  struct Row {
    const char *name;
    int type;
    short trackflag, upflag;
  } rows[] = {
      {"lamp looks down -Z", OB_LAMP, 5, 1},
      {"camera looks down -Z", OB_CAMERA, 5, 1},
      {"mesh", OB_MESH, 1, 2},
      {"empty", OB_EMPTY, 1, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Object *ob = object(row.type, "Object");
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(ob->trackflag, row.trackflag);
    EXPECT_EQ(ob->upflag, row.upflag);
    EXPECT_EQ(ob->data, nullptr);
    EXPECT_EQ(ob->rotmode, 1);
    // A sum of 3 stands for a scale of 1 on each axis.
    EXPECT_EQ(ob->size[0] + ob->size[1] + ob->size[2], 3.0f);
    EXPECT_EQ(ob->quat[0], 1.0f);
    EXPECT_EQ(ob->rotAxis[1], 1.0f);
    EXPECT_EQ(ob->col[3], 1.0f);
    EXPECT_EQ(ob->protectflag, 1024);
    EXPECT_EQ(ob->gameflag, 0x14000);
    EXPECT_EQ(ob->dupend, 100);
    EXPECT_FLOAT_EQ(ob->formfactor, 0.4f);
    EXPECT_FLOAT_EQ(ob->damping, 0.04f);
    EXPECT_EQ(ob->dt, 5);
    EXPECT_EQ(ob->obmat[3][3], 1.0f);
    EXPECT_EQ(ob->obmat[0][1], 0.0f);
    EXPECT_EQ(ob->state, 0);
  }
}

TEST_F(ObjectTest, WorkRecordIsZeroedButUsable)
{
  Object work;
  // Filled with a non-zero pattern so that a field the reset leaves alone cannot pass for zero.
  std::memset(&work, 0x5A, sizeof(work));
  QKE_object_reset_work_record(&work);
  EXPECT_EQ(work.rotmode, 1);
  EXPECT_EQ(work.size[2], 1.0f);
  EXPECT_EQ(work.parent, nullptr);
  // Unlike a created object, whose matrix has 1 here, the work record keeps an all-zero matrix.
  EXPECT_EQ(work.obmat[3][3], 0.0f);
  EXPECT_EQ(work.id.name[0], 0);
}

/* An object holding a user of everything that a copy shares, and owning one of each record
 * that a copy must not share. */
struct CopyTest : ObjectFixture {
  Object *ob = nullptr;
  ID *mesh = nullptr, *mat_a = nullptr, *mat_b = nullptr, *group = nullptr;
  ID *poselib = nullptr, *gpencil = nullptr;

  void SetUp() override
  {
    // Must come first: it saves the hook table before the fakes go in, and sets up the database
    // the blocks below are added to.
    ObjectFixture::SetUp();
    install_fake_modifiers();
    ob = object(OB_MESH, "Cube");
    mesh = block(ID_ME, "Mesh");
    mat_a = block(ID_MA, "Red");
    mat_b = block(ID_MA, "Blue");
    group = block(ID_GR, "Group");
    poselib = block(ID_AC, "Poses");
    gpencil = block(ID_GD, "Notes");
    // The pointers are stored without raising any count, so the object takes over the one user
    // each block was created with. That is why the tests expect 2 after a copy and 0 after a
    // release.
    ob->data = mesh;
    ob->dup_group = reinterpret_cast<Group *>(group);
    ob->poselib = reinterpret_cast<bAction *>(poselib);
    ob->gpd = reinterpret_cast<bGPdata *>(gpencil);
    ob->totcol = 2;
    ob->mat = MEM_calloc_array<Material *>(2, "matarray");
    ob->mat[0] = reinterpret_cast<Material *>(mat_a);
    ob->mat[1] = reinterpret_cast<Material *>(mat_b);
    ob->matbits = MEM_calloc_array<char>(2, "matbits");
    ob->matbits[1] = 1;
    ob->bb = make_box();
    // Two flag bits, so that the copy test can show that only the group bit is dropped.
    ob->flag = OB_FROMGROUP | 0x1;
    ob->mode = 1;
  }

  // Allocated on the heap because the object owns its box and frees it. One non-zero corner value
  // is enough to show that a copy carried the contents over.
  static BoundBox *make_box()
  {
    BoundBox *bb = MEM_calloc_struct<BoundBox>("bb");
    bb->vec[6][0] = 2.0f;
    return bb;
  }
};

TEST_F(CopyTest, CopySharesDataAndMaterialsButOwnsArrays)
{
  Object *copy = QKE_object_duplicate(ob);
  ASSERT_NE(copy, nullptr);
  // The original already holds the plain name, so the copy gets a number.
  EXPECT_EQ(name_of(copy), "Cube.001");
  EXPECT_EQ(copy->data, mesh);
  EXPECT_EQ(mesh->us, 2);
  EXPECT_EQ(mat_a->us, 2);
  EXPECT_EQ(mat_b->us, 2);
  EXPECT_EQ(group->us, 2);
  EXPECT_EQ(poselib->us, 2);
  EXPECT_EQ(gpencil->us, 2);

  ASSERT_NE(copy->mat, ob->mat);
  EXPECT_EQ(copy->mat[1], ob->mat[1]);
  ASSERT_NE(copy->matbits, ob->matbits);
  EXPECT_EQ(copy->matbits[1], 1);
  ASSERT_NE(copy->bb, ob->bb);
  EXPECT_EQ(copy->bb->vec[6][0], 2.0f);

  EXPECT_EQ(copy->flag, 0x1) << "a copy is in no group yet";
  EXPECT_EQ(copy->mode, 0);
  EXPECT_EQ(copy->id.us, 1);
  // The original is left pointing at its copy.
  EXPECT_EQ(ob->id.newid, &copy->id);
}

TEST_F(CopyTest, CopyGetsOwnModifiersAndParticleSystems)
{
  // An ordinary modifier goes first and the particle modifier last, so the test covers both kinds
  // and also the order of the copied list.
  add_fake_modifier(ob, 5, 42);
  FakeParticleSystem *psys = add_fake_particle_system(ob, 1);
  add_fake_modifier(ob, 19, 0);
  reinterpret_cast<FakeModifier *>(ob->modifiers.last)->psys =
      reinterpret_cast<ParticleSystem *>(psys);

  Object *copy = QKE_object_duplicate(ob);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(QVI_list_count(&copy->modifiers), 2);
  FakeModifier *first = static_cast<FakeModifier *>(copy->modifiers.first);
  FakeModifier *second = first->next;
  EXPECT_NE(first, ob->modifiers.first);
  EXPECT_EQ(first->type, 5);
  EXPECT_EQ(first->setting, 42);

  ASSERT_EQ(QVI_list_count(&copy->particlesystem), 1);
  FakeParticleSystem *copied = static_cast<FakeParticleSystem *>(copy->particlesystem.first);
  EXPECT_NE(copied, psys);
  // 1 plus the 100 added by the fake duplicate, so the system was copied exactly once.
  EXPECT_EQ(copied->serial, 101);
  EXPECT_EQ(second->psys, reinterpret_cast<ParticleSystem *>(copied))
      << "the copy's particle modifier must drive the copy's own system";
  // Redirecting the copy's pointer must not disturb the original's.
  EXPECT_EQ(reinterpret_cast<FakeModifier *>(ob->modifiers.last)->psys,
            reinterpret_cast<ParticleSystem *>(psys));
}

TEST_F(CopyTest, CopyWithoutSubsystemsSharesNoOwnedRecord)
{
  // Clears the fakes that SetUp installed as well, leaving no hook at all.
  QKE_object_hooks = {};
  /* Records only their modules could copy: without them the copy goes without. */
  ob->pose = reinterpret_cast<bPose *>(ob);
  // The object's own address serves as a non-null value of the wrong type; nothing may follow it,
  // so the copy must drop the pointer without reading it.
  ob->mpath = reinterpret_cast<bMotionPath *>(ob);
  ob->derivedFinal = reinterpret_cast<DerivedMesh *>(ob);
  Object *copy = QKE_object_duplicate(ob);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pose, nullptr);
  EXPECT_EQ(copy->mpath, nullptr);
  EXPECT_EQ(copy->derivedFinal, nullptr);
  EXPECT_EQ(copy->modifiers.first, nullptr);
  // Taken out again because these pointers own no record, and freeing the object must not find
  // them.
  ob->pose = nullptr;
  ob->mpath = nullptr;
  ob->derivedFinal = nullptr;
}

TEST_F(CopyTest, FreeDropsUsersAndOwnedRecords)
{
  add_fake_modifier(ob, 5, 1);
  add_fake_particle_system(ob, 1);
  // A second user, so the mesh drops to 1 while the blocks with a single user drop to 0.
  mesh->us = 2;
  QKE_object_release_contents(ob);
  EXPECT_EQ(ob->data, nullptr);
  EXPECT_EQ(mesh->us, 1);
  // Releasing contents lowers the count but does not free the block, which is why blocks without
  // users can still be read here.
  EXPECT_EQ(mat_a->us, 0);
  EXPECT_EQ(group->us, 0);
  EXPECT_EQ(poselib->us, 0);
  EXPECT_EQ(gpencil->us, 0);
  EXPECT_EQ(ob->mat, nullptr);
  EXPECT_EQ(ob->bb, nullptr);
  EXPECT_EQ(ob->modifiers.first, nullptr);
  EXPECT_EQ(ob->particlesystem.first, nullptr);
}

struct UnlinkDataCase {
  const char *name;
  int type;
  const char *expected; /* the unlink hook called, or "" */
};

// The three recorders differ only in the word they log, which shows which hook the kernel chose.
void record_mesh_unlink(ID *)
{
  hook_calls().push_back("mesh");
}
void record_curve_unlink(ID *)
{
  hook_calls().push_back("curve");
}
void record_mball_unlink(ID *)
{
  hook_calls().push_back("mball");
}

TEST_F(ObjectTest, LastObjectUserUnlinksMeshCurveAndMetaballData)
{
  QKE_object_hooks.mesh_unlink_data = record_mesh_unlink;
  QKE_object_hooks.curve_unlink_data = record_curve_unlink;
  QKE_object_hooks.mball_unlink_data = record_mball_unlink;
  const UnlinkDataCase rows[] = {
      {"mesh", OB_MESH, "mesh"},
      {"curve", OB_CURVE, "curve"},
      {"metaball", OB_META, "mball"},
      {"surface keeps its data's links", OB_SURFACE, ""},
      {"text keeps its data's links", OB_TEXT, ""},
  };
  for (const UnlinkDataCase &row : rows) {
    SCOPED_TRACE(row.name);
    hook_calls().clear();
    Object *ob = object(row.type, "Object");
    // A mesh block is used in every row, whatever the object's type. The curve row still expects
    // the curve hook, so the choice follows the object's type and not the code of its data.
    ID *data = block(ID_ME, "Data");
    ob->data = data;
    QKE_object_release_contents(ob);
    EXPECT_EQ(data->us, 0);
    // An empty text means that no hook was called, as the surface and text rows expect.
    const std::string called = hook_calls().empty() ? "" : hook_calls()[0];
    EXPECT_EQ(called, row.expected);
  }
}

TEST_F(ObjectTest, DataWithOtherUsersIsNotUnlinked)
{
  QKE_object_hooks.mesh_unlink_data = record_mesh_unlink;
  Object *ob = object(OB_MESH, "Object");
  ID *data = block(ID_ME, "Data");
  // Releasing the object takes the count from 2 to 1, so it is not the last user and the hook must
  // stay silent.
  data->us = 2;
  ob->data = data;
  QKE_object_release_contents(ob);
  EXPECT_EQ(data->us, 1);
  EXPECT_TRUE(hook_calls().empty());
}

TEST_F(ObjectTest, DispatchCopiesAndFreesThroughTheObjectModule)
{
  Object *ob = object(OB_EMPTY, "Empty");
  ID *mesh = block(ID_ME, "Mesh");
  ob->data = mesh;
  ID *copy = nullptr;
  // The generic copy must reach the object module: the mesh gains its second user only if the
  // object's links are counted.
  ASSERT_EQ(QKE_id_copy(&ob->id, &copy, 0), 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(mesh->us, 2);

  Object *child = object(OB_EMPTY, "Child");
  // Gives the copy a dependent, so that freeing it has a pointer to clear. The child is also
  // tagged for recalculation because its parent is gone.
  child->parent = reinterpret_cast<Object *>(copy);
  QKE_id_free_user(list(ID_OB), copy);
  EXPECT_EQ(child->parent, nullptr);
  EXPECT_EQ(child->recalc, OB_RECALC_ALL);
  EXPECT_EQ(mesh->us, 1);
  // The original and the child remain.
  EXPECT_EQ(QVI_list_count(list(ID_OB)), 2);
}

TEST_F(ObjectTest, IsInMainChecksTheObjectList)
{
  Object *ob = object(OB_EMPTY, "Empty");
  // A valid object on the stack that was never added to the list, so only a search of the list can
  // tell it from ob.
  Object stranger = {};
  EXPECT_EQ(QKE_object_is_in_main(ob), 1);
  EXPECT_EQ(QKE_object_is_in_main(&stranger), 0);
  EXPECT_EQ(QKE_object_is_in_main(nullptr), 0);
}

} // namespace

TEST_F(ObjectTest, FreeReleasesForceFieldAndVertexGroupsWithoutTheirModules)
{
  Object *ob = QKE_object_create_bare(OB_MESH, "Grouped");
  ASSERT_NE(ob, nullptr);
  // The vertex group and the force field are heap records owned by the object. This test installs
  // no hooks, so the kernel has to free both by itself.
  QVI_list_push_back(&ob->defbase, MEM_calloc_struct<bDeformGroup>("bDeformGroup"));
  ob->pd = QKE_partdeflect_create(0);
  QKE_id_free_from_list(list(ID_OB), &ob->id);
  /* The leak check at exit fails the run when either stayed behind. */
  EXPECT_EQ(list(ID_OB)->first, nullptr);
}
