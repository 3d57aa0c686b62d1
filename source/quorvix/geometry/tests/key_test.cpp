/*
 * Exercises shape keys from creating and copying the data block, through basis weights and
 * evaluation, to the conversions to and from meshes, lattices and curves. In the common path
 * mesh_key() builds a key on the fixture's two-vertex mesh, the test changes a field of a block,
 * the object or the scene, and evaluate() runs do_ob_key and returns the resulting floats. Keys
 * are created in the global main database and released with it, while the mesh, the object and the
 * edit vertices are plain fixture members. Lattice and curve tests build their own owners and
 * point the fixture's object at them.
 */
#include "QKE_key.h"

#include "QKE_customdata.h"
#include "QKE_geometry.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_object_transform.h"
#include "QKE_rna_pointer.h"
#include "curve_types.h"
#include "deform_types.h"
#include "lattice_types.h"
#include "QVI_editmesh_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Works only for types whose first member is their ID, since the pointer is reinterpreted without
// any offset.
template <typename T> T *owner(ID *id)
{
  return reinterpret_cast<T *>(id);
}

// Serves as the shape_key callback for the owner types. Any code other than mesh or lattice is
// read as a curve, so it may be installed only in the slots of those three types.
ID *test_shape_key(ID *id)
{
  const short code = QKE_id_code(id);
  Key *key = code == ID_ME   ? owner<Mesh>(id)->key
             : code == ID_LT ? owner<Lattice>(id)->key
                             : owner<Curve>(id)->key;
  return key ? &key->id : nullptr;
}

// Writes the two-byte type code low byte first into the start of the name. The readable name
// begins at offset 2, which is why the tests compare id.name + 2.
void set_code(ID *id, short code, const char *name)
{
  id->name[0] = char(code & 0xFF);
  id->name[1] = char((code >> 8) & 0xFF);
  QVI_str_copy_bounded(id->name + 2, name, sizeof(id->name) - 2);
}

/* A fresh main database and the key slots registered; all put back after. */
struct KeyFixture : testing::Test {
  QKE_IDTypeOps saved_ops[4];
  // The key type has to stay at index 0: SetUp installs test_shape_key from index 1 on, so that
  // only the owners of keys get it.
  const short codes[4] = {ID_KE, ID_ME, ID_LT, ID_CU};
  QKE_KeyHooks saved_hooks = {};

  Mesh mesh = {};
  EditMesh edit = {};
  EditMeshVert edit_verts[2] = {};
  MVert verts[2] = {};
  MDeformVert dverts[2] = {};
  Object ob = {};
  Scene *scene = nullptr;

  void SetUp() override
  {
    QKE_globals_init();
    // The slots are copied before the registration below writes to them; copied later, TearDown
    // would put back the registered state instead of the earlier one.
    for (int i = 0; i < 4; i++) {
      saved_ops[i] = *QKE_idtype_ops(codes[i]);
    }
    saved_hooks = QKE_key_hooks;
    QKE_geometry_register_types();
    for (int i = 1; i < 4; i++) {
      QKE_idtype_ops(codes[i])->shape_key = test_shape_key;
    }
    // Cleared hooks give each test a layer that offers no data paths; a test that needs one
    // installs its own, and TearDown restores the saved set.
    QKE_key_hooks = {};
    ob.shapenr = 0;
    ob.shapeflag = 0;

    set_code(&mesh.id, ID_ME, "Mesh");
    verts[0].co[0] = 0.0f;
    verts[1].co[0] = 1.0f;
    mesh.mvert = verts;
    mesh.totvert = 2;
    for (EditMeshVert &eve : edit_verts) {
      QVI_list_push_back(&edit.verts, &eve);
    }
    edit.totvert = 2;
    ob.type = OB_MESH;
    ob.data = &mesh.id;

    scene = MEM_calloc_struct<Scene>("test scene");
    // The absolute tests count on a frame length of 1, with which frame 20 means time 0.2; the
    // zeroed scene would leave it at 0.
    scene->r.framelen = 1.0f;
  }

  // The database is destroyed before the type slots are put back, so the keys in it go while the
  // registered callbacks are still in place. The weight arrays are freed one by one because dverts
  // itself is a fixture member and not an allocated block.
  void TearDown() override
  {
    QVI_list_free_links(&ob.defbase);
    for (MDeformVert &dv : dverts) {
      if (dv.dw) {
        MEM_free_block(dv.dw);
      }
    }
    MEM_free_block(scene);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    for (int i = 0; i < 4; i++) {
      *QKE_idtype_ops(codes[i]) = saved_ops[i];
    }
    QKE_key_hooks = saved_hooks;
  }

  /* A key on the test mesh with blocks of the given vertex positions. */
  Key *mesh_key(int type, const std::vector<std::vector<float>> &shapes)
  {
    // Each call makes a new key and points the mesh at it. A key from an earlier call stays in the
    // main database and is released in TearDown, so a test may call this in a loop.
    Key *key = QKE_key_create_for_id(&mesh.id);
    key->type = short(type);
    mesh.key = key;
    for (const std::vector<float> &shape : shapes) {
      KeyBlock *kb = QKE_key_append_block(key, nullptr);
      // New blocks start as KEY_CARDINAL. Linear blocks make the value half way between two
      // positions a plain average, which can be checked by hand.
      kb->type = KEY_LINEAR;
      set_block_data(kb, shape);
    }
    return key;
  }

  // Replaces the block's buffer with a copy of the values and frees the old one. The element count
  // assumes three floats per element, so 6 values give 2 elements; the curve test, with four
  // floats per element, sets its data directly.
  static void set_block_data(KeyBlock *kb, const std::vector<float> &values)
  {
    if (kb->data) {
      MEM_free_block(kb->data);
    }
    kb->data = MEM_alloc_block_zeroed(values.size() * sizeof(float), "test kb data");
    std::memcpy(kb->data, values.data(), values.size() * sizeof(float));
    kb->totelem = int(values.size() / 3);
  }

  // A group's index is its position in defbase, so the order of the calls decides which number
  // set_weight() has to be given.
  void add_group(const char *name)
  {
    bDeformGroup *group = MEM_calloc_struct<bDeformGroup>("test group");
    QVI_str_copy_bounded(group->name, name, sizeof(group->name));
    QVI_list_push_back(&ob.defbase, group);
  }

  // Gives a vertex exactly one group weight. Call it once per vertex, since dw is replaced and not
  // extended. It is also what attaches dverts to the mesh; without a call the mesh has no vertex
  // groups at all.
  void set_weight(int vertex, int group, float weight)
  {
    MDeformVert &dv = dverts[vertex];
    dv.dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
    dv.dw[0] = {group, weight};
    dv.totweight = 1;
    mesh.dvert = dverts;
  }

  // Copies the result into a vector and frees the buffer, which do_ob_key leaves to its caller. A
  // null result becomes an empty vector. The float count must not exceed the buffer: 6 suits two
  // points of three floats, and the 27-point lattice passes 81.
  std::vector<float> evaluate(size_t floats = 6)
  {
    float *out = do_ob_key(scene, &ob);
    if (!out) {
      return {};
    }
    std::vector<float> values(out, out + floats);
    MEM_free_block(out);
    return values;
  }
};

void expect_values(const std::vector<float> &actual, const std::vector<float> &expected)
{
  // A fatal check, because the loop indexes actual by the expected size and would read past the
  // end of the empty vector that evaluate() returns for null.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "float " << i;
  }
}

// Two vertices of three floats each. B - P is {2, 4, 0, 0, 2, 2}, so half of the difference added
// to P gives the {1, 2, 0, 1, 1, 1} that several tests expect.
const std::vector<float> P = {0, 0, 0, 1, 0, 0};
const std::vector<float> B = {2, 4, 0, 1, 2, 2};

/* ---- The data block and its blocks ---- */

TEST_F(KeyFixture, BlocksAreNamedAndNumbered)
{
  Key *key = QKE_key_create_for_id(&mesh.id);
  ASSERT_NE(key, nullptr);
  const char *names[] = {"Basis", "Key 1", "Key 2"};
  for (int i = 0; i < 3; i++) {
    KeyBlock *kb = QKE_key_append_block(key, nullptr);
    EXPECT_STREQ(kb->name, names[i]);
    EXPECT_EQ(kb->adrcode, i);
    EXPECT_EQ(kb->type, KEY_CARDINAL);
    EXPECT_EQ(kb->slidermax, 1.0f);
  }
  // A name given by the caller is made unique too: "Key 1" is taken, so the block gets a numbered
  // suffix.
  EXPECT_STREQ(QKE_key_append_block(key, "Key 1")->name, "Key 1.001");
  EXPECT_EQ(key->totkey, 4);
  EXPECT_EQ(key->refkey, key->block.first);
  EXPECT_EQ(QKE_key_block_named(key, "Key 2"), QVI_list_link_at(&key->block, 2));
  EXPECT_EQ(QKE_key_block_named(key, "Key 3"), nullptr);
  EXPECT_EQ(QKE_key_block_named(nullptr, "Basis"), nullptr);
}

TEST_F(KeyFixture, RelativeBlocksAdvanceTheirPosition)
{
  Key *key = QKE_key_create_for_id(&mesh.id);
  key->type = KEY_RELATIVE;
  EXPECT_EQ(QKE_key_append_block(key, nullptr)->pos, 0.0f);
  KeyBlock *second = QKE_key_append_block(key, nullptr);
  EXPECT_FLOAT_EQ(second->pos, 0.1f);
  // Moving the block by hand shows that the next position builds on the existing ones: 0.3 + 0.1 =
  // 0.4, where counting blocks would give 0.2.
  second->pos = 0.3f;
  EXPECT_FLOAT_EQ(QKE_key_append_block(key, nullptr)->pos, 0.4f);

  // Only relative keys advance the position; with KEY_NORMAL the new block starts at 0 although
  // earlier blocks lie at 0.3 and 0.4.
  key->type = KEY_NORMAL;
  EXPECT_EQ(QKE_key_append_block(key, nullptr)->pos, 0.0f);
}

// The index counts from the reference block at 0, which is answered with null, so the first shape
// that can be returned is at 1.
TEST_F(KeyFixture, BlockAtSkipsTheReference)
{
  Key *key = mesh_key(KEY_RELATIVE, {P, B, B});
  EXPECT_EQ(QKE_key_block_at(key, 0), nullptr);
  EXPECT_EQ(QKE_key_block_at(key, 1), QVI_list_link_at(&key->block, 1));
  EXPECT_EQ(QKE_key_block_at(key, 2), QVI_list_link_at(&key->block, 2));
  EXPECT_EQ(QKE_key_block_at(key, 3), nullptr);
  // Index 5 now passes any test against totkey, so the walk along the three blocks has to stop at
  // the end of the list by itself.
  key->totkey = 9; /* a count from a file beyond the list */
  EXPECT_EQ(QKE_key_block_at(key, 5), nullptr);
}

TEST_F(KeyFixture, NewKeysTakeTheirOwnersLayout)
{
  Lattice lattice = {};
  set_code(&lattice.id, ID_LT, "Lattice");
  Curve curve = {};
  set_code(&curve.id, ID_CU, "Curve");
  ID camera = {};
  set_code(&camera, ID_CA, "Camera");

  Key *mesh_key = QKE_key_create_for_id(&mesh.id);
  Key *lattice_key = QKE_key_create_for_id(&lattice.id);
  Key *curve_key = QKE_key_create_for_id(&curve.id);
  EXPECT_EQ(QKE_key_create_for_id(&camera), nullptr);
  EXPECT_EQ(QKE_key_create_for_id(nullptr), nullptr);

  // Elements are 12 bytes for meshes and lattices, three floats, and 16 bytes for curves, four
  // floats.
  EXPECT_EQ(mesh_key->elemsize, 12);
  // The explicit length of 3 keeps the zero byte in the comparison; built from a plain C string,
  // the expected value would end before it.
  EXPECT_EQ(std::string(mesh_key->elemstr, 3), std::string("\x03\x04\x00", 3));
  EXPECT_EQ(lattice_key->elemsize, 12);
  EXPECT_EQ(curve_key->elemsize, 16);
  EXPECT_EQ(curve_key->elemstr[0], 4);
  // Plain char may be signed, in which case a value above 127 would compare as negative without
  // the cast.
  EXPECT_EQ(static_cast<unsigned char>(curve_key->elemstr[1]), KEY_ELEM_BPOINT);
  EXPECT_EQ(mesh_key->from, &mesh.id);
  EXPECT_EQ(mesh_key->type, KEY_NORMAL);
  EXPECT_EQ(mesh_key->id.us, 1);
  EXPECT_STREQ(mesh_key->id.name, "KEKey");
  // Three keys for five calls: the camera and the null owner must leave nothing behind in the
  // database.
  EXPECT_EQ(QVI_list_count(&QKE_globals.main->keys), 3);
  EXPECT_STREQ(lattice_key->id.name + 2, "Key.001");
}

TEST_F(KeyFixture, DuplicateOwnsItsBlocks)
{
  Key *key = mesh_key(KEY_RELATIVE, {P, B});
  // With the reference moved to the last block, the check on the copy can tell a reference mapped
  // to the matching new block from one that merely falls back to the first.
  key->refkey = static_cast<KeyBlock *>(key->block.last);
  ID *copy_id = nullptr;
  ASSERT_EQ(QKE_id_copy(&key->id, &copy_id, 0), 1);
  Key *copy = reinterpret_cast<Key *>(copy_id);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->id.name + 2, "Key.001");
  ASSERT_EQ(QVI_list_count(&copy->block), 2);
  KeyBlock *first = static_cast<KeyBlock *>(copy->block.first);
  EXPECT_NE(first, key->block.first);
  EXPECT_NE(first->data, static_cast<KeyBlock *>(key->block.first)->data);
  EXPECT_EQ(std::memcmp(first->data, P.data(), P.size() * sizeof(float)), 0);
  EXPECT_EQ(copy->refkey, copy->block.last);
  // The source remembers its copy in newid, through which other pointers can be remapped.
  EXPECT_EQ(key->id.newid, &copy->id);
  EXPECT_EQ(QKE_key_duplicate(nullptr), nullptr);
  /* Both are freed with the main database; a shared block would be freed twice. */
}

TEST_F(KeyFixture, MakeLocalDropsTheLibrary)
{
  Key *key = QKE_key_create_for_id(&mesh.id);
  Key *other = QKE_key_create_for_id(&mesh.id);
  Library lib = {};
  other->id.lib = &lib;
  // The second key was given a unique name on creation. Forcing it back to "Key" sets up the clash
  // that making it local has to resolve.
  QVI_str_copy_bounded(other->id.name + 2, "Key", sizeof(other->id.name) - 2);
  mesh.key = other;
  ASSERT_EQ(QKE_id_make_local(&other->id, 0), 1);
  EXPECT_EQ(other->id.lib, nullptr);
  EXPECT_STRNE(other->id.name + 2, key->id.name + 2);
}

TEST_F(KeyFixture, ObjectLookups)
{
  EXPECT_EQ(QKE_object_shape_key(&ob), nullptr);
  Key *key = mesh_key(KEY_RELATIVE, {P, B});
  EXPECT_EQ(QKE_object_shape_key(&ob), key);
  EXPECT_EQ(QKE_object_reference_key_block(&ob), key->block.first);
  EXPECT_EQ(QKE_object_active_key_block(&ob), nullptr);
  // shapenr counts from 1, so 2 names the second block, and the initial 0 above means that no
  // block is active.
  ob.shapenr = 2;
  EXPECT_EQ(QKE_object_active_key_block(&ob), key->block.last);
  // Type and data now disagree. The lookup has to notice this instead of reading the mesh as a
  // curve.
  ob.type = OB_CURVE; /* the data is no curve */
  EXPECT_EQ(QKE_object_shape_key(&ob), nullptr);
}

/* ---- Basis weights ---- */

struct WeightCase {
  // A row gives the weights of four neighbouring control points at t, where t runs from the second
  // point to the third. Linear at 0.25 therefore puts 0.75 on the second, 0.25 on the third and
  // nothing on the outer two.
  const char *name;
  int type;
  float t;
  float expected[4];
};

const WeightCase weight_cases[] = {
    {"linear", KEY_LINEAR, 0.25f, {0.0f, 0.75f, 0.25f, 0.0f}},
    {"cardinal at 0", KEY_CARDINAL, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
    {"cardinal at 1", KEY_CARDINAL, 1.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
    /* c = 0.71 at t = 0.5: -c/8, 1.29/8 - 2.29/4 + 1, -1.29/8 + 1.58/4 + c/2, c/8 - c/4 */
    {"cardinal at 0.5", KEY_CARDINAL, 0.5f, {-0.08875f, 0.58875f, 0.58875f, -0.08875f}},
    {"B-spline at 0", KEY_BSPLINE, 0.0f, {1.0f / 6, 2.0f / 3, 1.0f / 6, 0.0f}},
    {"B-spline at 1", KEY_BSPLINE, 1.0f, {0.0f, 1.0f / 6, 2.0f / 3, 1.0f / 6}},
};

TEST(KeyInterpWeights, PublishedBasisValues)
{
  for (const WeightCase &row : weight_cases) {
    SCOPED_TRACE(row.name);
    float w[4];
    QKE_key_interp_weights(row.t, w, row.type);
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(w[i], row.expected[i], 1e-6f) << "weight " << i;
    }
  }
}

TEST(KeyInterpWeights, PartitionOfUnityAndDerivatives)
{
  for (int type : {KEY_LINEAR, KEY_CARDINAL, KEY_BSPLINE}) {
    SCOPED_TRACE(type);
    // t runs from 0.05 to about 0.95, so t - h and t + h below stay inside 0..1.
    for (float t = 0.05f; t < 1.0f; t += 0.1f) {
      float w[4], d[4], w_after[4], w_before[4];
      QKE_key_interp_weights(t, w, type);
      QKE_key_interp_derivative_weights(t, d, type);
      EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f);
      // The weights sum to 1 for every t, so their derivatives have to cancel out.
      EXPECT_NEAR(d[0] + d[1] + d[2] + d[3], 0.0f, 1e-5f);
      const float h = 1e-3f;
      QKE_key_interp_weights(t + h, w_after, type);
      QKE_key_interp_weights(t - h, w_before, type);
      for (int i = 0; i < 4; i++) {
        // Central difference as an independent check of the derivative. Dividing by 0.002
        // magnifies float rounding 500 times, hence a wider tolerance than for the sums.
        EXPECT_NEAR(d[i], (w_after[i] - w_before[i]) / (2 * h), 2e-2f) << "weight " << i;
      }
    }
  }
}

/* ---- Relative evaluation ---- */

TEST_F(KeyFixture, RelativeBlockAddsItsScaledDifference)
{
  Key *key = mesh_key(KEY_RELATIVE, {P, B});
  // The result is P + 0.5 (B - P). For the y of vertex 0 that is 0 + 0.5 * 4 = 2.
  static_cast<KeyBlock *>(key->block.last)->curval = 0.5f;
  expect_values(evaluate(), {1, 2, 0, 1, 1, 1});
}

TEST_F(KeyFixture, GroupWeightScalesTheDifference)
{
  Key *key = mesh_key(KEY_RELATIVE, {P, B});
  KeyBlock *kb = static_cast<KeyBlock *>(key->block.last);
  kb->curval = 0.5f;
  QVI_str_copy_bounded(kb->vgroup, "G", sizeof(kb->vgroup));
  // "G" comes second on purpose of the index: its weight is stored under group 1, so a lookup that
  // took the first group would find no weight.
  add_group("Other");
  add_group("G");
  set_weight(0, 1, 0.5f);
  /* vertex 0: 0.25 (B - P); vertex 1 is not in the group */
  expect_values(evaluate(), {0.5f, 1, 0, 1, 0, 0});
  EXPECT_EQ(kb->weights, nullptr); /* run-time only */
}

TEST_F(KeyFixture, BlocksThatContributeNothing)
{
  struct Row {
    const char *name;
    void (*spoil)(KeyBlock *kb);
  };
  // Each row disables the block in one way. The value is set to 1 before spoil() runs, so a block
  // that still counted would give B instead of P.
  const Row rows[] = {
      {"muted", [](KeyBlock *kb) { kb->flag |= KEYBLOCK_MUTE; }},
      {"value 0", [](KeyBlock *kb) { kb->curval = 0.0f; }},
      {"other element count", [](KeyBlock *kb) { kb->totelem = 1; }},
      {"relative to no block", [](KeyBlock *kb) { kb->relative = 7; }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Key *key = mesh_key(KEY_RELATIVE, {P, B});
    KeyBlock *kb = static_cast<KeyBlock *>(key->block.last);
    kb->curval = 1.0f;
    row.spoil(kb);
    expect_values(evaluate(), P);
    // Detaches the key, so the next row starts from a mesh without one.
    mesh.key = nullptr;
  }
}

TEST_F(KeyFixture, MissingReferenceFallsBackToTheFirstBlock)
{
  Key *key = mesh_key(KEY_RELATIVE, {P, B});
  static_cast<KeyBlock *>(key->block.last)->curval = 1.0f;
  // Without a reference the first block, P, has to be the base: P + 1 * (B - P) = B.
  key->refkey = nullptr;
  expect_values(evaluate(), B);
}

TEST_F(KeyFixture, ShortBlockDataIsNeverReadPast)
{
  Key *key = mesh_key(KEY_NORMAL, {P});
  KeyBlock *kb = static_cast<KeyBlock *>(key->block.first);
  // Leaves a single element of three floats, while the mesh has two vertices.
  set_block_data(kb, {5, 6, 7});
  kb->totelem = 50; /* the count claims more than the data holds */
  /* Both vertices resample the one element there is. */
  expect_values(evaluate(), {5, 6, 7, 5, 6, 7});
}

TEST_F(KeyFixture, MismatchedElementSizeIsNotEvaluated)
{
  Key *key = mesh_key(KEY_RELATIVE, {P, B});
  // A mesh key holds 12-byte elements. Stepping through the same data by 16 would misplace every
  // element after the first, so the evaluation gives null.
  key->elemsize = 16;
  EXPECT_EQ(do_ob_key(scene, &ob), nullptr);
}

/* ---- Absolute evaluation ---- */

TEST_F(KeyFixture, AbsoluteBlocksAroundTheTime)
{
  Key *key = mesh_key(KEY_NORMAL, {P, B});
  // The blocks lie at 0.1 and 0.3, so time 0.2 falls half way and gives the average of P and B.
  static_cast<KeyBlock *>(key->block.first)->pos = 0.1f;
  static_cast<KeyBlock *>(key->block.last)->pos = 0.3f;

  scene->r.cfra = 20; /* time 20 / 100 */
  expect_values(evaluate(), {1, 2, 0, 1, 1, 1});
  // Before the first block and after the last, the nearest block is returned unchanged, hence the
  // exact comparison with P here and B below.
  scene->r.cfra = 0;
  EXPECT_EQ(evaluate(), P);
  scene->r.cfra = 90;
  EXPECT_EQ(evaluate(), B);

  /* A motion-blur sub-frame offset moves the time too. */
  scene->r.cfra = 19;
  // Frame 19 plus an offset of 1 evaluates as frame 20, so the result matches the first case.
  QKE_time_set_blur_offset(1.0f);
  expect_values(evaluate(), {1, 2, 0, 1, 1, 1});
  // The offset is global state that TearDown does not restore, so leaving it set would shift the
  // times of later tests.
  QKE_time_set_blur_offset(0.0f);
}

TEST_F(KeyFixture, SlurphDelaysLaterElements)
{
  Key *key = mesh_key(KEY_NORMAL, {P, B});
  static_cast<KeyBlock *>(key->block.first)->pos = 0.1f;
  static_cast<KeyBlock *>(key->block.last)->pos = 0.2f;
  key->slurph = 10; /* 5 frames per element of 2 */
  scene->r.cfra = 10;
  /* vertex 0 at time 0.10 (the first block), vertex 1 at 0.15 (half way) */
  expect_values(evaluate(), {0, 0, 0, 1, 1, 1});
}

/* ---- Shape lock ---- */

TEST_F(KeyFixture, ShapeLockShowsTheActiveBlockAlone)
{
  Key *key = mesh_key(KEY_RELATIVE, {P, B});
  KeyBlock *kb = static_cast<KeyBlock *>(key->block.last);
  // Locks the object to its active block. No value is set in this test, yet the result is B in
  // full, so the lock does not go by the block's value.
  ob.shapeflag = 1;
  ob.shapenr = 2;
  EXPECT_EQ(evaluate(), B);

  // A muted active block is not shown; the reference shape takes its place.
  kb->flag |= KEYBLOCK_MUTE;
  EXPECT_EQ(evaluate(), P);

  ob.shapenr = 0;
  EXPECT_EQ(evaluate(), P);
  // The evaluation writes to the object: with no active block it selects the first one.
  EXPECT_EQ(ob.shapenr, 1);

  kb->flag = 0;
  ob.shapenr = 2;
  QVI_str_copy_bounded(kb->vgroup, "G", sizeof(kb->vgroup));
  add_group("G");
  // The group weight still applies under the lock. Vertex 0 has no weight and stays at P, and
  // vertex 1 goes half way from (1, 0, 0) to (1, 2, 2).
  set_weight(1, 0, 0.5f);
  expect_values(evaluate(), {0, 0, 0, 1, 1, 1});
}

/* ---- Edit mode ---- */

TEST_F(KeyFixture, EditModeShowsTheEditedActiveShape)
{
  Key *key = mesh_key(KEY_RELATIVE, {P, B});
  KeyBlock *basis = static_cast<KeyBlock *>(key->block.first);
  const float edit_co[2][3] = {{9, 9, 9}, {8, 8, 8}};
  for (int i = 0; i < 2; i++) {
    std::memcpy(edit_verts[i].co, edit_co[i], sizeof(edit_co[i]));
  }
  mesh.edit_mesh = &edit;

  char *to_free = nullptr;
  // Basis is passed as the active block and as the block wanted. Its data is then built from the
  // edit vertices into a temporary buffer, which comes back in to_free and belongs to the caller.
  const float *data =
      reinterpret_cast<const float *>(key_block_get_data(key, basis, basis, &to_free));
  ASSERT_NE(to_free, nullptr);
  // Float 3 is the x of vertex 1, which is 8 in the edit mesh and 1 in the stored block.
  EXPECT_EQ(data[3], 8.0f);
  MEM_free_block(to_free);

  // With no active block the stored data is returned directly. to_free still holds the pointer
  // freed above, so the call itself has to reset it, or the caller would free it again.
  EXPECT_EQ(key_block_get_data(key, nullptr, basis, &to_free), basis->data);
  EXPECT_EQ(to_free, nullptr);
  edit.totvert = 3; /* the edit mesh no longer matches the block */
  EXPECT_EQ(key_block_get_data(key, basis, basis, &to_free), basis->data);
}

TEST_F(KeyFixture, EditModeGroupWeightsComeFromTheEditBlocks)
{
  add_group("G");
  // Mesh and edit mesh get different weights on different vertices, 0.1 on vertex 0 and 0.7 on
  // vertex 1, so the result shows which of the two was read.
  set_weight(0, 0, 0.1f);
  CustomData &vdata = edit.vdata;
  // The layer has no element array of its own, because every edit vertex carries its values in a
  // separate block, set up in the loop below.
  CustomData_insert_layer(&vdata, CDMDeformVert, CD_ZEROED, nullptr, 0, nullptr);
  for (EditMeshVert &eve : edit_verts) {
    CustomData_block_set_defaults(&vdata, &eve.data);
  }
  MDeformVert *edit_dv = static_cast<MDeformVert *>(
      CustomData_block_active_element(&vdata, edit_verts[1].data, CDMDeformVert));
  edit_dv->dw = MEM_calloc_array<MDeformWeight>(1, "test dw");
  edit_dv->dw[0] = {0, 0.7f};
  edit_dv->totweight = 1;

  // The result has one float per vertex, is owned by the caller, and holds 0 for a vertex outside
  // the group.
  float *weights = QKE_key_group_weights(&ob, "G");
  ASSERT_NE(weights, nullptr);
  EXPECT_EQ(weights[0], 0.1f);
  MEM_free_block(weights);

  mesh.edit_mesh = &edit;
  weights = QKE_key_group_weights(&ob, "G");
  ASSERT_NE(weights, nullptr);
  EXPECT_EQ(weights[0], 0.0f);
  EXPECT_EQ(weights[1], 0.7f);
  MEM_free_block(weights);

  // An unknown group gives null rather than an array of zeros, so callers can tell "no group" from
  // "no weight".
  EXPECT_EQ(QKE_key_group_weights(&ob, "Missing"), nullptr);
  EXPECT_EQ(QKE_key_group_weights(&ob, ""), nullptr);
  // TearDown only knows dverts, so the edit blocks are released here. They go before the layer
  // set, which describes what each block contains.
  for (EditMeshVert &eve : edit_verts) {
    CustomData_block_release(&vdata, &eve.data);
  }
  CustomData_release_set(&vdata, 0);
}

/* ---- Lattices ---- */

TEST_F(KeyFixture, LatticeKeysLeaveTheWeightOut)
{
  BPoint def[2] = {};
  def[1].vec[0] = 1.0f;
  def[1].vec[3] = 7.0f; /* w stays out of the key */
  Lattice lattice = {};
  set_code(&lattice.id, ID_LT, "Lattice");
  // 2 x 1 x 1 gives two points, so the shapes have the same six floats as the mesh tests.
  lattice.pntsu = 2;
  lattice.pntsv = lattice.pntsw = 1;
  lattice.def = def;
  ob.type = OB_LATTICE;
  ob.data = &lattice.id;

  Key *key = QKE_key_create_for_id(&lattice.id);
  key->type = KEY_RELATIVE;
  lattice.key = key;
  KeyBlock *basis = QKE_key_append_block(key, nullptr);
  QKE_key_block_fill_from_lattice(&lattice, basis);
  ASSERT_EQ(basis->totelem, 2);
  KeyBlock *shape = QKE_key_append_block(key, nullptr);
  set_block_data(shape, B);
  shape->curval = 1.0f;
  expect_values(evaluate(), B);

  // Writing a shape back copies x, y and z and leaves the fourth component as it was.
  QKE_key_block_to_lattice(shape, &lattice);
  EXPECT_EQ(def[1].vec[2], 2.0f);
  EXPECT_EQ(def[1].vec[3], 7.0f);
}

TEST_F(KeyFixture, InOutsideModeAKeyEvaluationRecomputesTheInnerPoints)
{
  /* 3 x 3 x 3 points of the grid -1..1; only the centre is an inner point. */
  BPoint def[27] = {};
  for (int w = 0; w < 3; w++) {
    for (int v = 0; v < 3; v++) {
      for (int u = 0; u < 3; u++) {
        // u runs fastest, then v, then w, so the centre (1, 1, 1) lies at (1 * 3 + 1) * 3 + 1 =
        // 13.
        BPoint &bp = def[(w * 3 + v) * 3 + u];
        bp.vec[0] = float(u - 1), bp.vec[1] = float(v - 1), bp.vec[2] = float(w - 1);
        bp.vec[3] = 1.0f;
      }
    }
  }
  BPoint &centre = def[13];
  Lattice lattice = {};
  set_code(&lattice.id, ID_LT, "Lattice");
  lattice.pntsu = lattice.pntsv = lattice.pntsw = 3;
  lattice.def = def;
  ob.type = OB_LATTICE;
  ob.data = &lattice.id;
  Key *key = QKE_key_create_for_id(&lattice.id);
  key->type = KEY_RELATIVE;
  lattice.key = key;
  QKE_key_block_fill_from_lattice(&lattice, QKE_key_append_block(key, nullptr));

  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "outside" : "plain");
    // The key was filled while the centre was at 0. Moving it to 5 afterwards shows whether an
    // evaluation touches the lattice itself: the plain mode leaves 5, and the outside mode
    // overwrites it and hides the point.
    centre.vec[0] = centre.vec[1] = centre.vec[2] = 5.0f;
    centre.hide = 0;
    lattice.flag = short(outside ? KEY_LATTICE_OUTSIDE : 0);
    // 27 points of three floats make 81.
    ASSERT_EQ(evaluate(81).size(), 81u);
    EXPECT_EQ(centre.hide, outside ? 1 : 0);
    EXPECT_FLOAT_EQ(centre.vec[0], outside ? 0.0f : 5.0f) << "the mean of the faces around it";
  }
}

/* ---- Meshes ---- */

TEST_F(KeyFixture, MeshConversions)
{
  Key *key = QKE_key_create_for_id(&mesh.id);
  mesh.key = key;
  KeyBlock *kb = QKE_key_append_block(key, nullptr);
  verts[1].co[2] = 3.0f;
  // The z of vertex 1 was changed after the block was appended, so finding 3 at float 5 shows that
  // the fill reads the current mesh.
  QKE_key_block_fill_from_mesh(&mesh, kb);
  ASSERT_EQ(kb->totelem, 2);
  EXPECT_EQ(static_cast<float *>(kb->data)[5], 3.0f);

  set_block_data(kb, {4, 4, 4}); /* one element: only the first vertex changes */
  QKE_key_block_to_mesh(kb, &mesh);
  EXPECT_EQ(verts[0].co[1], 4.0f);
  EXPECT_EQ(verts[1].co[2], 3.0f);

  // With no vertices the fill returns without touching the block, which keeps the single element
  // set above.
  mesh.totvert = 0;
  QKE_key_block_fill_from_mesh(&mesh, kb);
  EXPECT_EQ(kb->totelem, 1); /* nothing for a mesh without vertices */
}

/* ---- Curves ---- */

TEST_F(KeyFixture, CurveSplinesFollowOneAnother)
{
  BezTriple bezier[1] = {};
  for (int i = 0; i < 9; i++) {
    // Fills the three handle points with 1 to 9 in storage order, so a float's value tells its
    // position: stored[8] has to be 9.
    bezier[0].vec[i / 3][i % 3] = float(i + 1);
  }
  bezier[0].alfa = 0.5f;
  BPoint points[2] = {};
  points[0].vec[0] = 10, points[0].vec[1] = 11, points[0].vec[2] = 12, points[0].vec[3] = 1;
  points[0].alfa = 0.25f;
  points[1].vec[0] = 20, points[1].vec[1] = 21, points[1].vec[2] = 22, points[1].vec[3] = 1;
  points[1].alfa = 0.75f;
  Nurb bez_spline = {};
  bez_spline.type = CU_BEZIER;
  bez_spline.pntsu = 1;
  bez_spline.bezt = bezier;
  Nurb poly_spline = {};
  poly_spline.type = CU_POLY;
  poly_spline.pntsu = 2;
  poly_spline.pntsv = 1;
  poly_spline.bp = points;
  Nurb empty_spline = {}; /* neither points nor Bezier points */
  empty_spline.type = CU_POLY;
  // Claims five points without an array. Counting has to go by the pointer, or the block would get
  // five elements too many.
  empty_spline.pntsu = 5;
  empty_spline.pntsv = 1;
  Curve curve = {};
  set_code(&curve.id, ID_CU, "Curve");
  QVI_list_push_back(&curve.nurb, &bez_spline);
  // Placed between the two others, so that any space wrongly reserved for it would shift the data
  // of the poly spline.
  QVI_list_push_back(&curve.nurb, &empty_spline);
  QVI_list_push_back(&curve.nurb, &poly_spline);
  ob.type = OB_CURVE;
  ob.data = &curve.id;

  Key *key = QKE_key_create_for_id(&curve.id);
  key->type = KEY_RELATIVE;
  curve.key = key;
  KeyBlock *basis = QKE_key_append_block(key, nullptr);
  QKE_key_block_fill_from_curve(nullptr, basis, &curve.nurb);
  ASSERT_EQ(basis->totelem, 5); /* 3 for the Bezier point, 1 per control point */
  // With four floats per element the Bezier point takes floats 0 to 11: nine coordinates, alfa at
  // 9, and padding. Each control point then takes four, x, y, z and alfa, starting at 12 and 16.
  const float *stored = static_cast<const float *>(basis->data);
  EXPECT_EQ(stored[8], 9.0f);
  EXPECT_EQ(stored[9], 0.5f);
  EXPECT_EQ(stored[10], 0.0f);
  EXPECT_EQ(stored[12], 10.0f);
  EXPECT_EQ(stored[15], 0.25f);

  KeyBlock *shape = QKE_key_append_block(key, nullptr);
  shape->data = MEM_duplicate_block(basis->data);
  shape->totelem = basis->totelem;
  float *shape_data = static_cast<float *>(shape->data);
  shape_data[0] += 100.0f;     /* Bezier handle */
  shape_data[16 + 1] += 40.0f; /* second control point y */
  shape->curval = 0.5f;

  float *out = do_ob_key(scene, &ob);
  ASSERT_NE(out, nullptr);
  // The buffer has room for 40 bytes, or 10 floats, for each of the 3 points, although the items
  // are packed and fill only 10 + 4 + 4 = 18 floats.
  EXPECT_EQ(MEM_block_length(out), size_t(3 * 40));
  // Half of the shape's offset of 100 is added to the basis value 1. In the same way the y of the
  // second control point becomes 21 + 0.5 * 40 = 41.
  EXPECT_EQ(out[0], 51.0f);
  EXPECT_EQ(out[9], 0.5f);
  EXPECT_EQ(out[10], 10.0f); /* the second spline's items follow the first's 10 floats */
  EXPECT_EQ(out[13], 0.25f);
  EXPECT_EQ(out[15], 41.0f);
  EXPECT_EQ(out[17], 0.75f);
  MEM_free_block(out);

  // Copies the shape itself into the splines, without its value of 0.5: 1 + 100 = 101 and 21 + 40
  // = 61. Here too the empty spline must take up no elements.
  QKE_key_block_to_curve(shape, nullptr, &curve.nurb);
  EXPECT_EQ(bezier[0].vec[0][0], 101.0f);
  EXPECT_EQ(points[1].vec[1], 61.0f);
  EXPECT_EQ(points[1].vec[3], 1.0f); /* w is not part of the key */
}

/* ---- Data paths ---- */

char test_struct_type;
// Only the addresses of this byte and the one above are used, as opaque handles that the hooks
// pass along and never read.
char test_value_property;

TEST_F(KeyFixture, ValuePathComesFromTheDataAccessLayer)
{
  Key *key = mesh_key(KEY_RELATIVE, {P, B});
  KeyBlock *kb = static_cast<KeyBlock *>(key->block.last);
  // Without hooks there is no layer to ask, and the path is null instead of a guess.
  EXPECT_EQ(QKE_key_block_value_path(key, kb), nullptr);

  QKE_key_hooks.key_block_struct = reinterpret_cast<StructRNA *>(&test_struct_type);
  QKE_key_hooks.struct_lookup_property = [](PointerRNA *, const char *identifier) {
    return std::strcmp(identifier, "value") == 0
               ? reinterpret_cast<PropertyRNA *>(&test_value_property)
               : nullptr;
  };
  // Builds the path from the block found in ptr->data, so the test also shows that the block was
  // passed on. The caller owns the string and frees it as a guarded block.
  QKE_key_hooks.path_from_id_to_property = [](PointerRNA *ptr, PropertyRNA *) -> char * {
    const KeyBlock *block = static_cast<const KeyBlock *>(ptr->data);
    return QVI_str_dup((std::string("keys[\"") + block->name + "\"].value").c_str());
  };
  char *path = QKE_key_block_value_path(key, kb);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "keys[\"Key 1\"].value");
  MEM_free_block(path);
  EXPECT_EQ(QKE_key_block_value_path(key, nullptr), nullptr);
}

} // namespace
