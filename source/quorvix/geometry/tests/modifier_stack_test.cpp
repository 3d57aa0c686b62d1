/*
 * Checks how an object's modifier list is evaluated into derived meshes, in object mode and in
 * edit mode. The fixture registers small test types, puts a four-vertex mesh on a local object and
 * fills its modifier list; a test then asks the evaluator for a mesh and compares vertex
 * positions. The callbacks of Displace, Softbody, Subsurf, Build, ShapeKey and Armature also log
 * into one shared record, which shows which of them ran, in what order and how often. Types and
 * hooks are global, so types must be registered before modifiers are made and everything is put
 * back on teardown.
 */
#include "QKE_modifier_stack.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_key.h"
#include "QKE_modifier.h"
#include "mesh_fixture.h"

#include "QKE_depsgraph.h"
#include "QKE_object_eval_hooks.h"
#include "QKE_object_hooks.h"
#include "object_types.h"
#include "scene_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/* ---- Test modifier types standing in for the modifier module ----
 *
 * "Displace": deform-only, moves every position by +1 in x.
 * "Softbody": deform-only and needs original data, moves by +1 in z.
 * "Subsurf": constructive with mapping, returns a copy of its input.
 * "Build": non-constructive without mapping, returns a copy of its input.
 * "ShapeKey", "Armature": deform-only, log their order only. */

struct Calls {
  std::vector<std::string> order; /* type names in call order */
  int builds = 0;                 /* apply calls of Subsurf and Build */
};

// The callbacks are plain functions and reach the test only through this record. A test that
// evaluates more than once resets it in between, or counts on the running total.
static Calls calls;

// Adds to the positions in place, so the effect builds up: three Displace modifiers in a row move
// a vertex by 3.
static void move_by(float (*positions)[3], int count, int axis)
{
  for (int i = 0; i < count; i++) {
    positions[i][axis] += 1.0f;
  }
}

static void displace_deform(ModifierData *md, Object *, DerivedMesh *, float (*positions)[3],
                            int count, int, int)
{
  // Logs the modifier's own name, which add() makes unique. The tests that check the order use
  // each type at most once, so there the name is that of the type.
  calls.order.push_back(md->name);
  move_by(positions, count, 0);
}

static void displace_matrices(ModifierData *md, Object *, EditMesh *, DerivedMesh *,
                              float (*positions)[3], float (*matrices)[3][3], int count)
{
  calls.order.push_back(md->name);
  move_by(positions, count, 0);
  for (int i = 0; i < count; i++) {
    // Scales the matrix instead of setting it, so a second modifier shows up as a factor of 4 and
    // a skipped one as 2.
    matrices[i][0][0] *= 2.0f;
  }
}

static void softbody_deform(ModifierData *md, Object *, DerivedMesh *, float (*positions)[3],
                            int count, int, int)
{
  calls.order.push_back(md->name);
  move_by(positions, count, 2);
}

static void log_deform(ModifierData *md, Object *, DerivedMesh *, float (*)[3], int, int, int)
{
  calls.order.push_back(md->name);
}

// Returns a new mesh and leaves its input alone, so a result with unchanged positions is still a
// built one. The builds counter is how the cache tests tell a rebuild from a reuse.
static DerivedMesh *copy_apply(ModifierData *md, Object *, DerivedMesh *dm, int, int)
{
  calls.order.push_back(md->name);
  calls.builds++;
  return CDDM_copy(dm);
}

// The record starts zeroed, so a callback that is not set is null. The size of
// ArmatureModifierData serves all the test types except ShapeKey, which puts in its own.
static ModifierTypeRecord make_type(const char *name, int kind, int flags)
{
  ModifierTypeRecord record = {};
  QVI_str_copy_bounded(record.name, name, sizeof(record.name));
  QVI_str_copy_bounded(record.structName, "TestModifierData", sizeof(record.structName));
  record.structSize = int(sizeof(ArmatureModifierData));
  record.kind = kind;
  record.flags = flags;
  return record;
}

// Takes and returns the record by value, so that a constant at file scope can be put together in
// one expression.
static ModifierTypeRecord with_deform(ModifierTypeRecord r,
                                      void (*fn)(ModifierData *, Object *, DerivedMesh *,
                                                 float (*)[3], int, int, int))
{
  r.deformVerts = fn;
  return r;
}

static ModifierTypeRecord with_apply(ModifierTypeRecord r)
{
  r.apply = copy_apply;
  return r;
}

static ModifierTypeRecord displace_type()
{
  ModifierTypeRecord r = with_deform(make_type("Displace", 1, 0xb), displace_deform);
  // Displace is the one test type with this callback, which the deform matrix test in edit mode
  // relies on.
  r.deformMatricesEdit = displace_matrices;
  return r;
}

// The records are registered by address, so they have static storage and outlive every test that
// uses them.
static const ModifierTypeRecord displace_record = displace_type();
static const ModifierTypeRecord softbody_record =
    with_deform(make_type("Softbody", 1, 0xaa), softbody_deform);
static const ModifierTypeRecord subsurf_record = with_apply(make_type("Subsurf", 2, 0x1f));
static const ModifierTypeRecord build_record = with_apply(make_type("Build", 3, 0x3));
static ModifierTypeRecord shapekey_type()
{
  ModifierTypeRecord r = with_deform(make_type("ShapeKey", 1, 0xa), log_deform);
  r.structSize = int(sizeof(ShapeKeyModifierData));
  return r;
}

static const ModifierTypeRecord shapekey_record = shapekey_type();
static const ModifierTypeRecord armature_record =
    with_deform(make_type("Armature", 1, 0xa), log_deform);

// ob is a plain member and is in no main database. Its caches and modifiers are therefore freed by
// hand in TearDown.
class ModifierStackTest : public MeshTest
{
protected:
  void SetUp() override
  {
    MeshTest::SetUp();
    QKE_modifier_type_register(MODIFIER_TYPE_DISPLACE, &displace_record);
    QKE_modifier_type_register(MODIFIER_TYPE_SOFTBODY, &softbody_record);
    QKE_modifier_type_register(MODIFIER_TYPE_SUBSURF, &subsurf_record);
    QKE_modifier_type_register(MODIFIER_TYPE_BUILD, &build_record);
    QKE_modifier_type_register(MODIFIER_TYPE_SHAPEKEY, &shapekey_record);
    QKE_modifier_type_register(MODIFIER_TYPE_ARMATURE, &armature_record);
    // Saved before a test can change them; the cloth test replaces one of these hooks.
    saved_stack_hooks = QKE_modifier_stack_hooks;
    calls = Calls();

    // A square of side 2 in the z = 0 plane, made of two counter-clockwise triangles; the 0 in the
    // fourth place marks a triangle.
    me = make_mesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, {{0, 1, 2, 0}, {1, 3, 2, 0}});
    ob.type = OB_MESH;
    ob.data = me;
  }

  // Undoes the setup from the last step back. The caches go first, then the modifiers while their
  // types are still registered, and only then the types.
  void TearDown() override
  {
    QKE_mesh_caches_clear(&ob);
    clear_stack();
    QKE_modifier_stack_hooks = saved_stack_hooks;
    // Clears every slot and not just the six filled in SetUp, because the cloth test registers one
    // more.
    for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
      QKE_modifier_type_register(type, nullptr);
    }
    MeshTest::TearDown();
  }

  // Unlinks each modifier before destroying it, since the list may not lead through freed memory.
  // The call record is reset too, so a loop over rows starts each one from zero.
  void clear_stack()
  {
    while (ModifierData *md = static_cast<ModifierData *>(ob.modifiers.first)) {
      QVI_list_unlink(&ob.modifiers, md);
      QKE_modifier_destroy(md);
    }
    calls = Calls();
  }

  // The modifier joins the list before its name is made unique among the others there. The
  // returned pointer belongs to the list; tests use it to set mode flags or read the error.
  ModifierData *add(int type)
  {
    ModifierData *md = QKE_modifier_create(type);
    QVI_list_push_back(&ob.modifiers, md);
    QKE_modifier_make_name_unique(&ob.modifiers, md);
    return md;
  }

  void add_stack(const std::vector<int> &types)
  {
    for (int type : types) {
      add(type);
    }
  }

  // Copies the positions out, so that they can still be compared after the mesh is released. Plain
  // equality will do, because the tests move whole numbers by whole numbers, which floats hold
  // exactly.
  static std::vector<std::array<float, 3>> positions(DerivedMesh *dm)
  {
    std::vector<std::array<float, 3>> out(size_t(dm->vertCount(dm)));
    for (size_t i = 0; i < out.size(); i++) {
      dm->vertCo(dm, int(i), out[i].data());
    }
    return out;
  }

  /* The mesh's vertices moved by (dx, 0, dz). */
  std::vector<std::array<float, 3>> mesh_moved(float dx, float dz) const
  {
    // Reads the mesh at the time of the call, so the result follows any change made to the mesh
    // itself.
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < me->totvert; i++) {
      out.push_back({me->mvert[i].co[0] + dx, me->mvert[i].co[1], me->mvert[i].co[2] + dz});
    }
    return out;
  }

  Mesh *me = nullptr;
  Object ob = {};
  QKE_ModifierStackHooks saved_stack_hooks = {};
};

TEST_F(ModifierStackTest, LeadingDeformOnlyModifiersMovePositionsNotTheMesh)
{
  add_stack({MODIFIER_TYPE_DISPLACE, MODIFIER_TYPE_DISPLACE, MODIFIER_TYPE_DISPLACE});
  // Taken before the evaluation. Without this snapshot, a modifier that wrote into the mesh would
  // shift both sides of the later comparison and go unseen.
  const std::vector<std::array<float, 3>> before = mesh_moved(0, 0);
  DerivedMesh *dm = QKE_mesh_view_derived(nullptr, &ob, CD_MASK_BAREMESH);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->kind, DM_KIND_CDDM);
  // This mesh is in no cache, so the caller owns it and its release frees it.
  EXPECT_EQ(dm->freeOnRelease, 1);
  EXPECT_EQ(positions(dm), mesh_moved(3, 0));
  EXPECT_EQ(mesh_moved(0, 0), before);
  dm->release(dm);
}

TEST_F(ModifierStackTest, ModifierNeedingOriginalDataRunsOnlyBeforeAMeshIsBuilt)
{
  struct Row {
    const char *name;
    std::vector<int> stack;
    const char *error; /* on the Softbody modifier */
    float dz;
  };
  // In the second row Subsurf has already built a mesh when Softbody's turn comes. Softbody is
  // then skipped with an error and the rest of the result stands, so dz is 0.
  const Row rows[] = {
      {"before a constructive modifier",
       {MODIFIER_TYPE_SOFTBODY, MODIFIER_TYPE_SUBSURF},
       nullptr,
       1.0f},
      {"after a constructive modifier",
       {MODIFIER_TYPE_SUBSURF, MODIFIER_TYPE_SOFTBODY},
       "Modifier requires original data, bad stack position.",
       0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    add_stack(row.stack);
    DerivedMesh *dm = QKE_mesh_view_derived(nullptr, &ob, CD_MASK_BAREMESH);
    // Looked up after the evaluation, which is what sets or leaves out the error.
    ModifierData *softbody = QKE_modifier_find_of_type(&ob, MODIFIER_TYPE_SOFTBODY);
    if (row.error) {
      EXPECT_STREQ(softbody->error, row.error);
    } else {
      EXPECT_EQ(softbody->error, nullptr);
    }
    EXPECT_EQ(positions(dm), mesh_moved(0, row.dz));
    dm->release(dm);
    clear_stack();
  }
}

TEST_F(ModifierStackTest, CacheIsRebuiltOnlyForAMissingLayer)
{
  add_stack({MODIFIER_TYPE_DISPLACE, MODIFIER_TYPE_SUBSURF});
  DerivedMesh *first = QKE_object_final_derived(nullptr, &ob, CD_MASK_BAREMESH);
  ASSERT_NE(first, nullptr);
  // The object holds this mesh, so it is marked not to be freed on release. Only clearing or
  // rebuilding the cache ends its life.
  EXPECT_EQ(first->freeOnRelease, 0);
  /* A consumer's release leaves the cached mesh alive. */
  EXPECT_EQ(first->release(first), 0);
  EXPECT_EQ(QKE_object_final_derived(nullptr, &ob, CD_MASK_BAREMESH), first);
  EXPECT_EQ(calls.builds, 1);

  // The cache was built without this layer, so the request builds again. The pointer in first must
  // not be used from here on.
  QKE_object_final_derived(nullptr, &ob, CD_MASK_BAREMESH | CD_MASK_OF(CDMTFace));
  EXPECT_EQ(calls.builds, 2);
  /* A subset of what the cache was built for reuses it. */
  QKE_object_final_derived(nullptr, &ob, CD_MASK_OF(CDMVert));
  EXPECT_EQ(calls.builds, 2);

  /* The deform-only mesh has the mesh's topology and the leading modifier's positions. */
  DerivedMesh *deform = QKE_object_deform_derived(nullptr, &ob, CD_MASK_BAREMESH);
  ASSERT_NE(deform, nullptr);
  // The deform-only mesh was made along with the final one, so asking for it builds nothing.
  EXPECT_EQ(calls.builds, 2);
  // Only the Displace in front of Subsurf counts, hence 1.
  EXPECT_EQ(positions(deform), mesh_moved(1, 0));
  EXPECT_EQ(deform->topologyUnchanged, 1);
}

TEST_F(ModifierStackTest, IndexStopsEvaluationAfterThatModifier)
{
  add_stack({MODIFIER_TYPE_DISPLACE, MODIFIER_TYPE_DISPLACE, MODIFIER_TYPE_SUBSURF,
             MODIFIER_TYPE_DISPLACE});
  struct Row {
    const char *name;
    int index;
    float dx;
    int builds;
  };
  // The index is a position in the list, and that modifier still runs. Index 1 gives two moves and
  // no build; index 2 adds the build but no move; -1 runs all four, so 3 moves and 1 build.
  const Row rows[] = {
      {"first of the leading deform-only modifiers", 0, 1.0f, 0},
      {"last of them", 1, 2.0f, 0},
      {"the constructive modifier", 2, 2.0f, 1},
      {"no index", -1, 3.0f, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The stack stays the same for all rows, so only the record is reset.
    calls = Calls();
    DerivedMesh *dm = QKE_mesh_render_derived_upto(nullptr, &ob, CD_MASK_BAREMESH, row.index);
    EXPECT_EQ(positions(dm), mesh_moved(row.dx, 0));
    EXPECT_EQ(calls.builds, row.builds);
    dm->release(dm);
  }
}

TEST_F(ModifierStackTest, SculptModeStopsViewportEvaluationAfterTheFirstMainModifier)
{
  add_stack({MODIFIER_TYPE_SUBSURF, MODIFIER_TYPE_BUILD});
  ob.mode = 0x2;
  int session = 0;
  // Stands for a session only by being non-null. It points at an int, so the evaluation may test
  // the pointer but must not read through it.
  ob.sculpt = reinterpret_cast<SculptSession *>(&session);

  DerivedMesh *dm = QKE_mesh_view_derived(nullptr, &ob, CD_MASK_BAREMESH);
  EXPECT_EQ(calls.order, (std::vector<std::string>{"Subsurf"}));
  dm->release(dm);

  calls = Calls();
  // The render evaluation takes no notice of the sculpt session and runs both modifiers.
  dm = QKE_mesh_render_derived(nullptr, &ob, CD_MASK_BAREMESH);
  EXPECT_EQ(calls.order, (std::vector<std::string>{"Subsurf", "Build"}));
  dm->release(dm);
  // The int dies with this function, so the pointer to it is dropped before TearDown works on the
  // object.
  ob.sculpt = nullptr;
}

TEST_F(ModifierStackTest, MappingSkipsModifiersWithoutItAndNumbersTheFirstMesh)
{
  add_stack({MODIFIER_TYPE_BUILD, MODIFIER_TYPE_SUBSURF});
  Scene *scene = MEM_calloc_struct<Scene>("test scene");
  Base base = {};
  base.object = &ob;
  // The evaluation learns from the scene which object is active, so the base must point at ob for
  // the weight paint row to apply.
  scene->basact = &base;

  struct Row {
    const char *name;
    int mode;
    std::vector<std::string> order;
  };
  const Row rows[] = {
      {"weight paint on the active object", 0x8, {"Subsurf"}},
      {"object mode", 0, {"Build", "Subsurf"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    calls = Calls();
    ob.mode = row.mode;
    QKE_mesh_build_derived(&ob, scene, CD_MASK_BAREMESH);
    EXPECT_EQ(calls.order, row.order);
    // For each vertex of the final mesh, the number of the mesh vertex it came from.
    const int *index = static_cast<const int *>(DM_vert_layer_array(ob.derivedFinal, CDOrigIndex));
    // Only the paint row needs this mapping. Build cannot provide it and is left out there; object
    // mode runs Build, so nothing is expected of the layer.
    if (row.mode) {
      ASSERT_NE(index, nullptr);
      EXPECT_EQ(std::vector<int>(index, index + 4), (std::vector<int>{0, 1, 2, 3}));
    }
  }
  QKE_mesh_caches_clear(&ob);
  MEM_free_block(scene);
}

TEST_F(ModifierStackTest, OrcoLayerHoldsUndeformedPositionsInTextureSpace)
{
  add_stack({MODIFIER_TYPE_DISPLACE, MODIFIER_TYPE_SUBSURF});
  // Must come before the evaluation, because the layer is scaled by the texture space computed
  // here.
  QKE_mesh_texture_space_auto(me);
  DerivedMesh *dm = QKE_mesh_view_derived(nullptr, &ob, CD_MASK_BAREMESH | CD_MASK_OF(CDOrco));
  ASSERT_NE(dm, nullptr);
  // The positions carry the Displace move, while the layer checked below must not: the first
  // vertex sits at x = 1 but keeps its orco x of 0 - 1 = -1.
  EXPECT_EQ(positions(dm), mesh_moved(1, 0));
  /* The mesh spans (0, 0, 0) to (2, 2, 0): texture space centre (1, 1, 0), half size (1, 1, 1)
   * (a flat axis gets size 1), so orco = position - (1, 1, 0). */
  const float(*orco)[3] = static_cast<const float(*)[3]>(DM_vert_layer_array(dm, CDOrco));
  ASSERT_NE(orco, nullptr);
  const float expected[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    for (int c = 0; c < 3; c++) {
      EXPECT_FLOAT_EQ(orco[i][c], expected[i][c]);
    }
  }
  dm->release(dm);
}

/* "Cloth" records the rest positions its input carries. */
static std::vector<std::array<float, 3>> cloth_input_rest;

// Tells the evaluator that the input of this modifier must carry the rest positions; without the
// request there is nothing for cloth_apply to record.
static CustomDataMask cloth_layers(Object *, ModifierData *)
{
  return CD_MASK_OF(CDClothOrco);
}

static DerivedMesh *cloth_apply(ModifierData *, Object *, DerivedMesh *dm, int, int)
{
  const float(*rest)[3] = static_cast<const float(*)[3]>(DM_vert_layer_array(dm, CDClothOrco));
  cloth_input_rest.clear();
  // A missing layer leaves the list empty, which the test can tell from a layer full of zeros.
  for (int i = 0; rest && i < dm->numVerts; i++) {
    cloth_input_rest.push_back({rest[i][0], rest[i][1], rest[i][2]});
  }
  // Null means that no new mesh was made, and the evaluation goes on with its input. The tests
  // still get a mesh to release.
  return nullptr;
}

// Index 1 is the key block named Rest, the second one that the test appends.
static int rest_shape_one(ModifierData *)
{
  return 1;
}

TEST_F(ModifierStackTest, ClothInputCarriesTheRestShapeKeyPositions)
{
  // Static, because the type stays registered until TearDown, which runs after the locals of this
  // body are gone.
  static ModifierTypeRecord cloth = make_type("Cloth", 3, 0xc1);
  cloth.requiredLayers = cloth_layers;
  cloth.apply = cloth_apply;
  QKE_modifier_type_register(MODIFIER_TYPE_CLOTH, &cloth);
  QKE_modifier_stack_hooks.cloth_rest_shape_index = rest_shape_one;
  add(MODIFIER_TYPE_CLOTH);

  me->key = QKE_key_create_for_id(&me->id);
  // This first block takes index 0, so that Rest becomes index 1, the one the hook reports.
  QKE_key_block_fill_from_mesh(me, QKE_key_append_block(me->key, nullptr));
  KeyBlock *rest = QKE_key_append_block(me->key, "Rest");
  QKE_key_block_fill_from_mesh(me, rest);
  float(*rest_cos)[3] = static_cast<float(*)[3]>(rest->data);
  for (int i = 0; i < 4; i++) {
    // The mesh is flat at z = 0, so heights of 1 to 4 can only have come from the Rest block, and
    // they also show the vertex order.
    rest_cos[i][2] = float(i + 1);
  }
  DerivedMesh *dm = QKE_mesh_view_derived(nullptr, &ob, CD_MASK_BAREMESH);
  dm->release(dm);
  std::vector<std::array<float, 3>> expected = mesh_moved(0, 0);
  for (int i = 0; i < 4; i++) {
    expected[size_t(i)][2] = float(i + 1);
  }
  EXPECT_EQ(cloth_input_rest, expected);

  /* A rest key shorter than the mesh fills what it has; the other vertices stay zero. */
  MEM_free_block(rest->data);
  rest->data = MEM_alloc_block_zeroed(sizeof(float[3]) * 2, "short rest key");
  // Only the second of the two positions is set. Vertices 2 and 3 have no entry in the block, so a
  // read past its end would show up as anything but zero.
  static_cast<float(*)[3]>(rest->data)[1][0] = 7.0f;
  dm = QKE_mesh_view_derived(nullptr, &ob, CD_MASK_BAREMESH);
  dm->release(dm);
  EXPECT_EQ(cloth_input_rest,
            (std::vector<std::array<float, 3>>{{0, 0, 0}, {7, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

TEST_F(ModifierStackTest, VirtualModifiersRunBeforeTheObjectsOwn)
{
  // A key on the mesh is enough for the evaluation to put a ShapeKey modifier in front; the
  // object's own list never holds one.
  me->key = QKE_key_create_for_id(&me->id);
  ASSERT_NE(me->key, nullptr);
  Object armature = {};
  armature.type = OB_ARMATURE;
  ob.parent = &armature;
  // The armature as parent together with this parent type adds the Armature modifier in the same
  // way.
  ob.partype = PARSKEL;
  add(MODIFIER_TYPE_DISPLACE);

  DerivedMesh *dm = QKE_mesh_view_derived(nullptr, &ob, CD_MASK_BAREMESH);
  EXPECT_EQ(calls.order, (std::vector<std::string>{"ShapeKey", "Armature", "Displace"}));
  dm->release(dm);

  /* Without virtual modifiers only the object's own run. */
  calls = Calls();
  dm = QKE_mesh_derived_without_virtual(nullptr, &ob, nullptr, CD_MASK_BAREMESH);
  EXPECT_EQ(calls.order, (std::vector<std::string>{"Displace"}));
  dm->release(dm);
  // The armature is a local of this function, so the object must not keep it as its parent.
  ob.parent = nullptr;
}

TEST_F(ModifierStackTest, WithoutDeformRunsNoDeformOnlyModifierAndTakesInputPositions)
{
  add_stack({MODIFIER_TYPE_DISPLACE, MODIFIER_TYPE_SUBSURF});
  float(*input)[3] = static_cast<float(*)[3]>(MEM_alloc_block_zeroed(sizeof(float[3]) * 4, "in"));
  // Vertex 3 lies at (2, 2, 0) in the mesh, so a result of (0, 0, 5) proves that the positions
  // came from this array.
  input[3][2] = 5.0f;
  DerivedMesh *dm = QKE_mesh_derived_without_deform(nullptr, &ob, input, CD_MASK_BAREMESH);
  // Displace is enabled but only deforms, so it does not run, even though it stands first.
  EXPECT_EQ(calls.order, (std::vector<std::string>{"Subsurf"}));
  EXPECT_EQ(positions(dm)[3], (std::array<float, 3>{0, 0, 5}));
  dm->release(dm);
  /* The caller's positions stay the caller's. */
  MEM_free_block(input);
}

TEST_F(ModifierStackTest, DerivedForOneModifier)
{
  ModifierData *displace = add(MODIFIER_TYPE_DISPLACE);
  ModifierData *subsurf = add(MODIFIER_TYPE_SUBSURF);
  DerivedMesh *dm = QKE_mesh_derived_for_modifier(nullptr, &ob, displace);
  EXPECT_EQ(positions(dm), mesh_moved(1, 0));
  dm->release(dm);
  dm = QKE_mesh_derived_for_modifier(nullptr, &ob, subsurf);
  EXPECT_EQ(calls.builds, 1);
  // Subsurf is evaluated on the mesh alone. The Displace before it in the list does not count, so
  // the positions are unmoved.
  EXPECT_EQ(positions(dm), mesh_moved(0, 0));
  dm->release(dm);
  // Overwrites the mode, so the modifier is left on for rendering only and no mesh is made for it.
  subsurf->mode = MOD_MODE_RENDER;
  EXPECT_EQ(QKE_mesh_derived_for_modifier(nullptr, &ob, subsurf), nullptr);
}

/* A script may set a corner to any vertex number; evaluating the mesh must not read past its
 * vertices. The corners are mended in the mesh itself, so every later reader is safe too. */
TEST_F(ModifierStackTest, CornersNamingNoVertexAreMendedBeforeEvaluation)
{
  // face and edge are the corners written into the mesh, and the members ending in _after are what
  // must stand there once it has been evaluated. A faces_after of 0 means that edges and faces are
  // both gone, so the other two are not read.
  struct Row {
    const char *name;
    std::vector<std::array<float, 3>> cos;
    std::array<int, 4> face;
    std::array<int, 2> edge;
    bool for_one_modifier; /* evaluated for the subsurf alone, as applying it does */
    const char *message;
    int faces_after;
    std::array<int, 4> face_after;
    std::array<int, 2> edge_after;
  };
  const std::vector<std::array<float, 3>> four = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
  // One bad corner sends all corners of its edge or face to vertex 0: the edge (5, 1) becomes (0,
  // 0), and not (0, 1). The message names the first one found, edges before faces, and then counts
  // them all. With no vertices there is no vertex 0 to fall back on, so everything is removed.
  const Row rows[] = {
      {"in range", four, {1, 3, 2, 0}, {0, 3}, false, "", 1, {1, 3, 2, 0}, {0, 3}},
      {"face corner far past", four, {0, 1, 2000000000, 0}, {0, 1}, false,
       "Mesh \"Grid\": face 0 uses vertex 2000000000, the mesh has 4 vertices; the corners of 1 "
       "of its edges and faces now use vertex 0\n",
       1, {0, 0, 0, 0}, {0, 1}},
      {"fourth corner one past", four, {0, 1, 2, 4}, {0, 1}, true,
       "Mesh \"Grid\": face 0 uses vertex 4, the mesh has 4 vertices; the corners of 1 of its "
       "edges and faces now use vertex 0\n",
       1, {0, 0, 0, 0}, {0, 1}},
      {"edge and face", four, {0, 9, 2, 0}, {5, 1}, false,
       "Mesh \"Grid\": edge 0 uses vertex 5, the mesh has 4 vertices; the corners of 2 of its "
       "edges and faces now use vertex 0\n",
       1, {0, 0, 0, 0}, {0, 0}},
      {"no vertices", {}, {0, 1, 2, 0}, {0, 1}, false,
       "Mesh \"Grid\": edge 0 uses vertex 0, the mesh has 0 vertices; its 2 edges and faces are "
       "removed\n",
       0, {}, {}},
  };
  ModifierData *subsurf = add(MODIFIER_TYPE_SUBSURF);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Mesh *mesh = make_mesh(row.cos, {row.face});
    // The message quotes this name, so it has to be the same for each row.
    QVI_str_copy_bounded(mesh->id.name + 2, "Grid", sizeof(mesh->id.name) - 2);
    auto *edge = static_cast<MEdge *>(
        CustomData_add_layer_of_type(&mesh->edata, CDMEdge, CD_ZEROED, nullptr, 1));
    mesh->totedge = 1;
    edge->v1 = row.edge[0];
    edge->v2 = row.edge[1];
    mesh->flag |= ME_CORNERS_UNCHECKED; /* as the data API's corner writes leave it */
    // The edge layer was added after the mesh was made, so the direct pointers of the mesh are
    // brought up to date before anything reads medge.
    QKE_mesh_refresh_layer_pointers(mesh);
    // The caches were built from the mesh of the row before and would otherwise be served for the
    // new one.
    QKE_mesh_caches_clear(&ob);
    ob.data = mesh;

    testing::internal::CaptureStderr();
    DerivedMesh *dm = row.for_one_modifier ? QKE_mesh_derived_for_modifier(nullptr, &ob, subsurf)
                                           : QKE_mesh_view_derived(nullptr, &ob, CD_MASK_BAREMESH);
    // The text is compared whole, so the row with corners in range also proves that a good mesh
    // prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.message);
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->faceCount(dm), row.faces_after);
    // The counts of the mesh itself are checked beside those of the result, since the mending has
    // to reach the stored data.
    EXPECT_EQ(mesh->totface, row.faces_after);
    dm->release(dm);
    if (row.faces_after > 0) {
      const MFace &f = mesh->mface[0];
      EXPECT_EQ((std::array<int, 4>{f.v1, f.v2, f.v3, f.v4}), row.face_after);
      EXPECT_EQ((std::array<int, 2>{mesh->medge[0].v1, mesh->medge[0].v2}), row.edge_after);
    } else {
      EXPECT_EQ(mesh->totedge, 0);
    }
    // Once mended, the mesh no longer asks to be checked, until corners are written again.
    EXPECT_EQ(mesh->flag & ME_CORNERS_UNCHECKED, 0);
  }
  // Puts the fixture's own mesh back for TearDown.
  ob.data = me;
}

TEST_F(ModifierStackTest, MappedPositionsAndNormalsOfTheFinalMesh)
{
  add(MODIFIER_TYPE_DISPLACE);
  // Returns six floats per vertex, the position followed by the normal, so vertex i starts at i *
  // 6 and the z of its normal is at i * 6 + 5.
  float *map = QKE_mesh_mapped_vert_cos_nos(nullptr, &ob);
  ASSERT_NE(map, nullptr);
  const std::vector<std::array<float, 3>> moved = mesh_moved(1, 0);
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ((std::array<float, 3>{map[i * 6], map[i * 6 + 1], map[i * 6 + 2]}), moved[size_t(i)]);
    /* Counter-clockwise faces in the z = 0 plane: the stored normal (0, 0, 32767), unscaled. */
    EXPECT_EQ(map[i * 6 + 5], 32767.0f);
  }
  MEM_free_block(map);
}

TEST_F(ModifierStackTest, WeightRampColours)
{
  struct Row {
    const char *name;
    float weight;
    std::array<float, 3> rgb;
  };
  /* b = 0.5 + 0.5 w, the four quarter ramps evaluated by hand. */
  const Row rows[] = {
      {"zero is dark blue", 0.0f, {0.0f, 0.0f, 0.5f}},
      {"a quarter is cyan", 0.25f, {0.0f, 0.625f, 0.625f}},
      {"a half is green", 0.5f, {0.0f, 0.75f, 0.0f}},
      {"three quarters is yellow", 0.75f, {0.875f, 0.875f, 0.0f}},
      {"one is red", 1.0f, {1.0f, 0.0f, 0.0f}},
      {"above one writes nothing", 1.5f, {-1.0f, -1.0f, -1.0f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // No ramp gives -1, so a value left at -1 proves that nothing was written for the weight above
    // one.
    std::array<float, 3> rgb = {-1.0f, -1.0f, -1.0f};
    QKE_weight_ramp_color(row.weight, &rgb[0], &rgb[1], &rgb[2]);
    for (int c = 0; c < 3; c++) {
      EXPECT_FLOAT_EQ(rgb[size_t(c)], row.rgb[size_t(c)]);
    }
  }
}

// Adds an empty weight layer to the fixture's mesh. The tests then fill single vertices, and the
// others stay without any weight.
class WeightColourTest : public ModifierStackTest
{
protected:
  void SetUp() override
  {
    ModifierStackTest::SetUp();
    dvert = static_cast<MDeformVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMDeformVert, CD_ZEROED, nullptr, 4));
    // The layer was added behind the mesh's back, so its direct pointers are refreshed before the
    // evaluation looks for weights.
    QKE_mesh_refresh_layer_pointers(me);
  }

  /* Gives vertex v weights as (group, weight) pairs. */
  void weights(int v, const std::vector<std::pair<int, float>> &entries)
  {
    MDeformVert *dv = &dvert[v];
    // The test does not free this array; it goes with the weight layer of the mesh.
    dv->dw = static_cast<MDeformWeight *>(
        MEM_alloc_block_zeroed(sizeof(MDeformWeight) * entries.size(), "test weights"));
    dv->totweight = int(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
      dv->dw[i].def_nr = entries[i].first;
      dv->dw[i].weight = entries[i].second;
    }
  }

  // Reads the colour in memory order, so the expected values do not depend on the field names of
  // MCol.
  static std::array<int, 4> bytes(const MCol &col)
  {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(&col);
    return {b[0], b[1], b[2], b[3]};
  }

  // Points into the mesh's layer and owns nothing.
  MDeformVert *dvert = nullptr;
};

TEST_F(WeightColourTest, ColourOfTheActiveGroupsWeight)
{
  weights(0, {{0, 0.25f}, {1, 0.5f}});
  // The same group twice: 0.75 + 0.75 = 1.5, which is past the end of the ramp and must be cut to
  // 1 before it is looked up.
  weights(1, {{1, 0.75f}, {1, 0.75f}});
  // The active group is counted from 1. Vertex 0 therefore shows its 0.5 and not the 0.25 it has
  // in group 0.
  ob.actdef = 2; /* group index 1 */
  struct Row {
    const char *name;
    int vertex;
    std::array<int, 4> bytes; /* alpha, blue, green, red */
  };
  // The ramp value times 255, rounded down: green at weight 0.5 is 0.75 * 255 = 191.25, so 191,
  // and blue at weight 0 is 0.5 * 255 = 127.5, so 127.
  const Row rows[] = {
      {"weight 0.5 is green", 0, {255, 0, 191, 0}},
      {"a sum above one is clamped to red", 1, {255, 0, 0, 255}},
      {"no weight is dark blue", 2, {255, 127, 0, 0}},
      {"a vertex past the mesh counts as no weight", 9, {255, 127, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MCol col = {};
    QKE_weight_paint_colour(row.vertex, &ob, nullptr, &col);
    EXPECT_EQ(bytes(col), row.bytes);
  }
}

TEST_F(WeightColourTest, WeightPaintModeAddsOneColourPerFaceCorner)
{
  weights(3, {{0, 1.0f}});
  ob.actdef = 1;
  ob.mode = 0x8;
  DerivedMesh *dm =
      QKE_mesh_view_derived(nullptr, &ob, CD_MASK_BAREMESH | CD_MASK_OF(CDWeightMCol));
  // Four colours are stored for each face, so corner c of face f is at 4 * f + c.
  const MCol *colours = static_cast<const MCol *>(DM_face_layer_array(dm, CDWeightMCol));
  ASSERT_NE(colours, nullptr);
  /* Face 1 is (1, 3, 2): its second corner is the weighted vertex; a triangle's fourth corner
   * keeps the fill bytes. */
  EXPECT_EQ(bytes(colours[4 + 0]), (std::array<int, 4>{255, 127, 0, 0}));
  EXPECT_EQ(bytes(colours[4 + 1]), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(bytes(colours[4 + 3]), (std::array<int, 4>{0x55, 0x55, 0x55, 0x55}));
  dm->release(dm);
}

/* ---- Edit mode ---- */

class EditModeStackTest : public ModifierStackTest
{
protected:
  // Builds an edit mesh of one triangle by hand. Its x range is 0 to 1 while the object's mesh
  // spans 0 to 2, so a result also shows which of the two was evaluated.
  void SetUp() override
  {
    ModifierStackTest::SetUp();
    em = MEM_calloc_struct<EditMesh>("test edit mesh");
    EditMeshVert *v[3];
    const float cos[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; i++) {
      v[i] = MEM_calloc_struct<EditMeshVert>("test edit vert");
      std::memcpy(v[i]->co, cos[i], sizeof(cos[i]));
      v[i]->no[2] = 1.0f;
      QVI_list_push_back(&em->verts, v[i]);
    }
    EditMeshEdge *e[3];
    for (int i = 0; i < 3; i++) {
      e[i] = MEM_calloc_struct<EditMeshEdge>("test edit edge");
      e[i]->v1 = v[i];
      // The modulo closes the ring: the edges are 0-1, 1-2 and 2-0, the same order in which the
      // face takes them up below.
      e[i]->v2 = v[(i + 1) % 3];
      QVI_list_push_back(&em->edges, e[i]);
    }
    EditMeshFace *f = MEM_calloc_struct<EditMeshFace>("test edit face");
    f->v1 = v[0];
    f->v2 = v[1];
    f->v3 = v[2];
    f->e1 = e[0];
    f->e2 = e[1];
    f->e3 = e[2];
    f->n[2] = 1.0f;
    QVI_list_push_back(&em->faces, f);
    // Pushing onto the lists counts nothing, so the total is set by hand to agree with the vertex
    // list.
    em->totvert = 3;
  }

  // The cached meshes go first, because the cage can be a view of the edit mesh and may not
  // outlive its vertices.
  void TearDown() override
  {
    drop_edit_cache();
    QVI_list_free_links(&em->verts);
    QVI_list_free_links(&em->edges);
    QVI_list_free_links(&em->faces);
    MEM_free_block(em);
    ModifierStackTest::TearDown();
  }

  // Cage and final may be one and the same mesh, which must be released once. Cached meshes ignore
  // a plain release, so each is first marked to be freed by it. Both pointers end up null, so a
  // second call does nothing.
  void drop_edit_cache()
  {
    if (em->derived_final && em->derived_final != em->derived_cage) {
      em->derived_final->freeOnRelease = 1;
      em->derived_final->release(em->derived_final);
    }
    if (em->derived_cage) {
      em->derived_cage->freeOnRelease = 1;
      em->derived_cage->release(em->derived_cage);
    }
    em->derived_final = em->derived_cage = nullptr;
  }

  // For meshes the caller owns. The cage may be null or the same mesh as the final one; the final
  // one must exist.
  static void release_pair(DerivedMesh *cage, DerivedMesh *final_dm)
  {
    if (cage && cage != final_dm) {
      cage->release(cage);
    }
    final_dm->release(final_dm);
  }

  /* x range of dm's vertices. */
  static std::array<float, 2> x_range(DerivedMesh *dm)
  {
    // The bounds start inside out, so that the first vertex replaces both of them.
    float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
    dm->minMax(dm, min, max);
    return {min[0], max[0]};
  }

  EditMesh *em = nullptr;
};

TEST_F(EditModeStackTest, CageOnALeadingDeformModifierIsAnEditMeshViewOfItsPositions)
{
  ModifierData *displace = add(MODIFIER_TYPE_DISPLACE);
  // Only the first Displace is on the cage. The cage stops after one move, 0..1 becoming 1..2, and
  // the final mesh takes the second move to 2..3.
  displace->mode |= MOD_MODE_EDITMODE | MOD_MODE_ON_CAGE;
  add(MODIFIER_TYPE_DISPLACE)->mode |= MOD_MODE_EDITMODE;

  DerivedMesh *cage = nullptr, *final_dm = nullptr;
  QKE_editmesh_modifiers_evaluate(nullptr, &ob, em, &cage, &final_dm, CD_MASK_BAREMESH);
  ASSERT_NE(cage, nullptr);
  ASSERT_NE(final_dm, nullptr);
  EXPECT_EQ(cage->kind, DM_KIND_EDITMESH);
  EXPECT_EQ(x_range(cage), (std::array<float, 2>{1.0f, 2.0f}));
  EXPECT_EQ(x_range(final_dm), (std::array<float, 2>{2.0f, 3.0f}));
  release_pair(cage, final_dm);
}

TEST_F(EditModeStackTest, WithoutACageModifierTheCageIsTheUndeformedEditMesh)
{
  add(MODIFIER_TYPE_DISPLACE)->mode |= MOD_MODE_EDITMODE;
  // No edit mode flag is set here, yet the one build counted below shows that a new Subsurf
  // already runs in edit mode.
  add(MODIFIER_TYPE_SUBSURF);
  DerivedMesh *cage = nullptr, *final_dm = nullptr;
  QKE_editmesh_modifiers_evaluate(nullptr, &ob, em, &cage, &final_dm, CD_MASK_BAREMESH);
  EXPECT_EQ(cage->kind, DM_KIND_EDITMESH);
  EXPECT_EQ(x_range(cage), (std::array<float, 2>{0.0f, 1.0f}));
  EXPECT_EQ(final_dm->kind, DM_KIND_CDDM);
  EXPECT_EQ(x_range(final_dm), (std::array<float, 2>{1.0f, 2.0f}));
  EXPECT_EQ(calls.builds, 1);
  release_pair(cage, final_dm);
}

TEST_F(EditModeStackTest, CageOnAConstructiveModifierIsKeptWhenLaterModifiersRun)
{
  add(MODIFIER_TYPE_SUBSURF)->mode |= MOD_MODE_ON_CAGE;
  add(MODIFIER_TYPE_DISPLACE)->mode |= MOD_MODE_EDITMODE;
  DerivedMesh *cage = nullptr, *final_dm = nullptr;
  QKE_editmesh_modifiers_evaluate(nullptr, &ob, em, &cage, &final_dm, CD_MASK_BAREMESH);
  // Displace moves positions after the cage was taken, so the two must be separate meshes or the
  // cage would move along.
  ASSERT_NE(cage, final_dm);
  EXPECT_EQ(x_range(cage), (std::array<float, 2>{0.0f, 1.0f}));
  EXPECT_EQ(x_range(final_dm), (std::array<float, 2>{1.0f, 2.0f}));
  release_pair(cage, final_dm);
}

TEST_F(EditModeStackTest, ModifierNeedingOriginalDataAfterAMeshGetsTheError)
{
  add(MODIFIER_TYPE_SUBSURF);
  ModifierData *softbody = add(MODIFIER_TYPE_SOFTBODY);
  softbody->mode |= MOD_MODE_EDITMODE;
  DerivedMesh *final_dm = nullptr;
  // The cage is optional: null asks for the final mesh alone.
  QKE_editmesh_modifiers_evaluate(nullptr, &ob, em, nullptr, &final_dm, CD_MASK_BAREMESH);
  EXPECT_STREQ(softbody->error, "Modifier requires original data, bad stack position.");
  final_dm->release(final_dm);
}

TEST_F(EditModeStackTest, EditCacheIsRebuiltOnlyForAMissingLayer)
{
  add(MODIFIER_TYPE_SUBSURF);
  DerivedMesh *final_dm = nullptr;
  DerivedMesh *cage =
      QKE_editmesh_cage_and_final_derived(nullptr, &ob, em, &final_dm, CD_MASK_BAREMESH);
  ASSERT_NE(cage, nullptr);
  ASSERT_NE(final_dm, nullptr);
  // The edit mesh holds both of these, so the test does not release them; drop_edit_cache does.
  EXPECT_EQ(cage->freeOnRelease, 0);
  EXPECT_EQ(final_dm->freeOnRelease, 0);
  EXPECT_EQ(QKE_editmesh_cage_derived(nullptr, &ob, em, CD_MASK_BAREMESH), cage);
  EXPECT_EQ(calls.builds, 1);
  // Asks for a layer that the cache lacks, which rebuilds it. The cage and final pointers from
  // above are stale after this.
  QKE_editmesh_cage_derived(nullptr, &ob, em, CD_MASK_BAREMESH | CD_MASK_OF(CDMTFace));
  EXPECT_EQ(calls.builds, 2);
}

TEST_F(EditModeStackTest, FirstDeformMatricesOfTheLeadingDeformModifiers)
{
  ModifierData *first = add(MODIFIER_TYPE_DISPLACE);
  first->mode |= MOD_MODE_EDITMODE;
  ModifierData *cage = add(MODIFIER_TYPE_DISPLACE);
  cage->mode |= MOD_MODE_EDITMODE | MOD_MODE_ON_CAGE;

  float(*matrices)[3][3] = nullptr;
  float(*cos)[3] = nullptr;
  EXPECT_EQ(QKE_editmesh_first_deform_matrices(nullptr, &ob, em, &matrices, &cos), 0);
  ASSERT_NE(matrices, nullptr);
  ASSERT_NE(cos, nullptr);
  /* Both ran: x scaled twice, positions moved twice. */
  EXPECT_EQ(matrices[1][0][0], 4.0f);
  // The y entry is still 1, so the matrices start as the identity and only x was scaled.
  EXPECT_EQ(matrices[1][1][1], 1.0f);
  // Vertex 1 starts at x = 1, and two moves bring it to 3.
  EXPECT_EQ(cos[1][0], 3.0f);
  MEM_free_block(matrices);
  MEM_free_block(cos);

  /* Without a cage there is nothing to correct. */
  cage->mode &= ~MOD_MODE_ON_CAGE;
  EXPECT_EQ(QKE_editmesh_first_deform_matrices(nullptr, &ob, em, &matrices, &cos), 0);
  // Both pointers still held the blocks freed above, so this also checks that the call sets them
  // to null and does not just leave them alone.
  EXPECT_EQ(matrices, nullptr);
  EXPECT_EQ(cos, nullptr);
}

/* ---- Kernel slots ---- */

TEST_F(ModifierStackTest, ObjectUpdateSlotBuildsTheCaches)
{
  // Registering writes into these three global hook tables, and the fixture restores only the
  // modifier stack hooks, so the test keeps its own copies.
  const QKE_ObjectEvalHooks saved_eval = QKE_object_eval_hooks;
  const QKE_ObjectHooks saved_object = QKE_object_hooks;
  const QKE_DagHooks saved_dag = QKE_dag_hooks;
  QKE_modifiers_register_kernel_hooks();
  add(MODIFIER_TYPE_SUBSURF);

  QKE_object_eval_hooks.mesh_make_derived(nullptr, &ob, nullptr, int(CD_MASK_BAREMESH));
  // This slot returns nothing; its work shows only in the cache and the bounding box on the
  // object.
  EXPECT_NE(ob.derivedFinal, nullptr);
  EXPECT_NE(ob.bb, nullptr);
  DerivedMesh *render = QKE_object_eval_hooks.mesh_render_derived(nullptr, &ob, 0x19);
  ASSERT_NE(render, nullptr);
  // The render mesh is made apart from the viewport cache, so the caller has to release it.
  EXPECT_NE(render, ob.derivedFinal);
  render->release(render);

  QKE_object_eval_hooks = saved_eval;
  QKE_object_hooks = saved_object;
  QKE_dag_hooks = saved_dag;
}

} // namespace
