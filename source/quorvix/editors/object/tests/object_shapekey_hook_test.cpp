/* Shape-key commands (add, remove with re-basing, mirror, move), hooks (refusal, the group
 * instead of indices, names, selecting the listed vertices) and the bake checks with the world
 * setting put back. */

#include "object_data_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_key.h"
#include "QKE_world.h"
#include "QVI_editmesh_types.h"
#include "RE_bake.h"
#include "RE_pipeline.h"

#include "curve_types.h"
#include "key_types.h"
#include "lattice_types.h"
#include "modifier_types.h"
#include "world_types.h"

#include <algorithm>

namespace
{

using ShapeKeys = ObjectDataFixture;

// Returns copies in list order, so the order before an operator can be compared with the order
// after it.
std::vector<std::string> block_names(Key *key)
{
  std::vector<std::string> names;
  for (auto *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
    names.emplace_back(kb->name);
  }
  return names;
}

// The index counts from 0, while the object's shapenr counts from 1: shapenr 2 is block(key, 1).
KeyBlock *block(Key *key, int index)
{
  return static_cast<KeyBlock *>(QVI_list_link_at(&key->block, index));
}

TEST_F(ShapeKeys, AddingRemovingAndRebasing)
{
  Object *ob = mesh_object(3);
  Mesh *me = static_cast<Mesh *>(ob->data);
  // This operator is run again further down, so every block of the test is added with from_mix
  // off.
  wmOperator *add = op("OBJECT_OT_shape_key_add");
  RNA_boolean_set(add->ptr, "from_mix", 0);
  exec(add);
  ASSERT_NE(me->key, nullptr);
  EXPECT_EQ(ob->shapenr, 1);
  EXPECT_EQ(QVI_list_count(&me->key->block), 1);
  exec(op("OBJECT_OT_shape_key_remove"));
  EXPECT_EQ(me->key, nullptr) << "the only block gone, the key goes";

  for (int i = 0; i < 3; i++) {
    exec(add);
  }
  EXPECT_EQ(ob->shapenr, 3);
  Key *key = me->key;
  // The third block now refers to the second, and shapenr 2 makes that second block the one to be
  // removed. The third then slides from index 2 to 1, and its reference, whose target is gone,
  // falls back to 0.
  block(key, 2)->relative = 1;
  ob->shapenr = 2;
  // Copied before the removal, because the block will have another index afterwards.
  const std::string third = block(key, 2)->name;
  EXPECT_EQ(exec(op("OBJECT_OT_shape_key_remove")), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&key->block), 2);
  EXPECT_EQ(block(key, 1)->name, third);
  EXPECT_EQ(block(key, 1)->relative, 0) << "re-based on the first block";
  EXPECT_EQ(ob->shapenr, 1);

  /* A block relative to one after the removed block keeps naming that block. */
  exec(add);
  exec(add);
  ASSERT_EQ(QVI_list_count(&key->block), 4);
  // Block 3 refers to block 2, and shapenr 2 removes the block at index 1. The two move to indices
  // 2 and 1, so the stored reference has to drop from 2 to 1 to go on meaning the same block.
  block(key, 3)->relative = 2;
  const std::string named = block(key, 2)->name;
  ob->shapenr = 2;
  exec(op("OBJECT_OT_shape_key_remove"));
  // The reference is resolved to a name, so the check is about which block is meant and not about
  // a number.
  EXPECT_EQ(block(key, block(key, 2)->relative)->name, named);
}

TEST_F(ShapeKeys, MovingUpSwapsTheRelativeReferences)
{
  Object *ob = mesh_object(2);
  Mesh *me = static_cast<Mesh *>(ob->data);
  wmOperator *add = op("OBJECT_OT_shape_key_add");
  for (int i = 0; i < 3; i++) {
    exec(add);
  }
  Key *key = me->key;
  const std::vector<std::string> before = block_names(key);
  // Relative references are indices, so swapping two blocks must rewrite them. The block at index
  // 1 moves up to 0, and the third block's reference to it must change from 1 to 0 as well.
  block(key, 2)->relative = 1;
  ob->shapenr = 2;
  wmOperator *move = op("OBJECT_OT_shape_key_move");
  RNA_enum_set(move->ptr, "type", -1);
  EXPECT_EQ(exec(move), OPERATOR_FINISHED);
  EXPECT_EQ(block_names(key), (std::vector<std::string>{before[1], before[0], before[2]}));
  EXPECT_EQ(ob->shapenr, 1);
  EXPECT_EQ(block(key, 2)->relative, 0) << "follows the block it named";
  // The active block is first after the previous move, so running the same operator again has
  // nowhere to put it.
  EXPECT_EQ(exec(move), OPERATOR_CANCELLED) << "the first cannot go up";
}

TEST_F(ShapeKeys, MirrorNegatesXAndSwapsPartners)
{
  Object *ob = mesh_object(3);
  Mesh *me = static_cast<Mesh *>(ob->data);
  // Vertex 0 lies on the plane x = 0; vertices 1 and 2 are mirror images at x = 1 and x = -1.
  // Partners are found from these mesh positions, not from the block's, which are edited below.
  const float positions[3][3] = {{0.0f, 1.0f, 2.0f}, {1.0f, 0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}};
  std::memcpy(me->mvert[0].co, positions[0], sizeof(float[3]));
  std::memcpy(me->mvert[1].co, positions[1], sizeof(float[3]));
  std::memcpy(me->mvert[2].co, positions[2], sizeof(float[3]));
  exec(op("OBJECT_OT_shape_key_add"));
  // The block's data holds one float triple per vertex. The pointer is kept across the operator,
  // so the test expects the mirror to write into the same array.
  auto *co = static_cast<float(*)[3]>(block(me->key, 0)->data);
  co[0][0] = 0.25f; /* moved off the plane in the block only */
  // Gives the partners different y values. Their x values alone would look the same after the
  // mirror, since 1 and -1 swap and change sign at once. Vertex 1 at (1, 3, 0) must arrive in
  // vertex 2 as (-1, 3, 0), and vertex 1 takes over the y of 0.5.
  co[1][1] = 3.0f;
  EXPECT_EQ(exec(op("OBJECT_OT_shape_key_mirror")), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(co[0][0], -0.25f);
  EXPECT_FLOAT_EQ(co[0][1], 1.0f) << "only x of a vertex on the plane changes";
  EXPECT_FLOAT_EQ(co[0][2], 2.0f);
  EXPECT_FLOAT_EQ(co[2][0], -1.0f);
  EXPECT_FLOAT_EQ(co[2][1], 3.0f) << "the partners swapped";
  EXPECT_FLOAT_EQ(co[1][1], 0.5f);
}

using Hooks = ObjectDataFixture;

// Gives the hooks in modifier stack order, so hooks[0] is the first one added in these tests. The
// cast relies on the general modifier data being the first member of the hook's.
std::vector<HookModifierData *> hooks_of(Object *ob)
{
  std::vector<HookModifierData *> hooks;
  for (auto *md = static_cast<ModifierData *>(ob->modifiers.first); md; md = md->next) {
    if (md->type == MODIFIER_TYPE_HOOK) {
      hooks.push_back(reinterpret_cast<HookModifierData *>(md));
    }
  }
  return hooks;
}

// Puts a mesh of six vertices into edit mode beside an empty that can serve as the hook's target.
// Tests work on the edit mesh, so the vertex numbers they use are positions in its vertex list.
class HookEditing : public ObjectDataFixture
{
protected:
  Object *empty = nullptr;
  Object *ob = nullptr;
  EditMesh *em = nullptr;
  void SetUp() override
  {
    ObjectDataFixture::SetUp();
    // The empty comes first, so that the mesh is the last object made active and the one that
    // enters edit mode.
    empty = active(OB_EMPTY);
    ob = mesh_object(6);
    ED_object_editmode_enter(C, 0);
    em = static_cast<Mesh *>(ob->data)->edit_mesh;
    // A fatal failure in SetUp keeps the test body from running, so the tests can use em
    // unchecked.
    ASSERT_NE(em, nullptr);
  }
  void TearDown() override
  {
    // TearDown runs even when SetUp stopped early, hence the test on ob. Edit mode is left before
    // the parent's TearDown takes the scene apart.
    if (ob && scene->obedit) {
      ED_object_editmode_leave(C, EM_FREEDATA);
    }
    ObjectDataFixture::TearDown();
  }
  // Replaces the whole selection: vertices not listed are set to 0, and an empty list deselects
  // all. Only vertex flags are written, not those of edges or faces.
  void select(std::initializer_list<int> indices)
  {
    int i = 0;
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next, i++) {
      eve->select = std::find(indices.begin(), indices.end(), i) != indices.end() ? EM_SELECT : 0;
    }
  }
  std::vector<int> selected()
  {
    std::vector<int> out;
    int i = 0;
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next, i++) {
      if (eve->select & EM_SELECT) {
        out.push_back(i);
      }
    }
    return out;
  }
  // Changes the base's flag only; the object's own copy is left alone.
  void select_base(Object *object, bool on)
  {
    Base *base = QKE_scene_find_base(object, scene);
    base->flag = on ? (base->flag | BA_SELECT) : (base->flag & ~BA_SELECT);
  }
};

// The edited object is itself selected but does not count as a target for its own hook. The
// refusal must also leave the modifier stack empty.
TEST_F(HookEditing, NoOtherSelectedObjectIsRefused)
{
  select({0});
  select_base(ob, true);
  select_base(empty, false);
  EXPECT_EQ(exec(op("OBJECT_OT_hook_add_selob")), OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(),
            (std::vector<std::string>{"Can't add hook with no other selected objects."}));
  EXPECT_TRUE(hooks_of(ob).empty());
}

// The second hook has the same target, so its name gets a suffix to stay unique. The centre
// follows from the vertex positions: (2 + 5) / 2 = 3.5, which counts on mesh_object() placing
// vertex i at x = i.
TEST_F(HookEditing, TwoHooksToTheEmptyAndSelectingTheListedVertices)
{
  select_base(empty, true);
  select({2, 5});
  EXPECT_EQ(exec(op("OBJECT_OT_hook_add_selob")), OPERATOR_FINISHED);
  select({1});
  exec(op("OBJECT_OT_hook_add_selob"));
  std::vector<HookModifierData *> hooks = hooks_of(ob);
  ASSERT_EQ(hooks.size(), 2u);
  EXPECT_STREQ(hooks[0]->modifier.name, "Hook-Empty");
  EXPECT_STREQ(hooks[1]->modifier.name, "Hook-Empty.001");
  EXPECT_EQ(hooks[0]->object, empty);
  ASSERT_EQ(hooks[0]->totindex, 2);
  EXPECT_FLOAT_EQ(hooks[0]->cent[0], 3.5f) << "the mean of vertices 2 and 5";

  // With the selection emptied, the vertices found below can come only from the list stored in the
  // first hook.
  select({});
  wmOperator *pick = op("OBJECT_OT_hook_select");
  RNA_enum_set(pick->ptr, "modifier", 0);
  EXPECT_EQ(exec(pick), OPERATOR_FINISHED);
  EXPECT_EQ(selected(), (std::vector<int>{2, 5}));
}

TEST_F(HookEditing, WithoutSelectionTheActiveGroupIsHooked)
{
  select_base(empty, true);
  ED_vgroup_new_named(ob, "Handle");
  wmOperator *assign = op("OBJECT_OT_vertex_group_assign");
  // The vertices are selected just long enough to be assigned to the group, then deselected so
  // that the hook has to fall back on the group.
  select({3, 4});
  exec(assign);
  select({});
  EXPECT_EQ(exec(op("OBJECT_OT_hook_add_selob")), OPERATOR_FINISHED);
  std::vector<HookModifierData *> hooks = hooks_of(ob);
  ASSERT_EQ(hooks.size(), 1u);
  // A hook on a group stores the group's name and no index list, so both the count and the pointer
  // stay empty.
  EXPECT_EQ(hooks[0]->totindex, 0);
  EXPECT_EQ(hooks[0]->indexar, nullptr);
  EXPECT_STREQ(hooks[0]->name, "Handle");
  EXPECT_FLOAT_EQ(hooks[0]->cent[0], 3.5f) << "centred on the group's members";
}

TEST_F(Hooks, LatticePointsAreNumberedInArrayOrder)
{
  Object *empty = active(OB_EMPTY);
  Object *ob = active(OB_LATTICE);
  QKE_scene_find_base(empty, scene)->flag |= BA_SELECT;
  ED_object_editmode_enter(C, 0);
  // The points are changed in the edit lattice, which is fetched after edit mode is entered.
  Lattice *lt = static_cast<Lattice *>(ob->data)->editlatt;
  ASSERT_NE(lt, nullptr);
  const int total = int(lt->pntsu) * lt->pntsv * lt->pntsw;
  // The test uses points 0 to 3, so the lattice needs at least four.
  ASSERT_GE(total, 4);
  for (int i = 0; i < total; i++) {
    // Points 1, 2 and 3 are selected; with point 2 hidden on the next step, the stored list must
    // be 1 and 3, keeping their array positions and not being renumbered.
    lt->def[i].f1 = short(i == 1 || i == 3 || i == 2 ? 1 : 0);
  }
  lt->def[2].hide = 1; /* hidden points are left out */
  EXPECT_EQ(exec(op("OBJECT_OT_hook_add_selob")), OPERATOR_FINISHED);
  std::vector<HookModifierData *> hooks = hooks_of(ob);
  ASSERT_EQ(hooks.size(), 1u);
  ASSERT_EQ(hooks[0]->totindex, 2);
  EXPECT_EQ(hooks[0]->indexar[0], 1);
  EXPECT_EQ(hooks[0]->indexar[1], 3);
  for (int i = 0; i < total; i++) {
    lt->def[i].f1 = 0;
  }
  wmOperator *pick = op("OBJECT_OT_hook_select");
  exec(pick);
  std::vector<int> picked;
  for (int i = 0; i < total; i++) {
    if (lt->def[i].f1 & 1) {
      picked.push_back(i);
    }
  }
  EXPECT_EQ(picked, (std::vector<int>{1, 3}));
  // This test uses the plain object data fixture, so it leaves edit mode itself.
  ED_object_editmode_leave(C, EM_FREEDATA);
}

/* A Bezier curve numbers each triple as three elements, a poly curve each point as one. */
TEST_F(Hooks, CurveElementsCountHandlesSeparately)
{
  Object *empty = active(OB_EMPTY);
  Object *ob = active(OB_CURVE);
  QKE_scene_find_base(empty, scene)->flag |= BA_SELECT;
  Curve *cu = static_cast<Curve *>(ob->data);
  ASSERT_NE(cu, nullptr);
  // The two triples take elements 0 to 5, which puts the poly curve's points at 6 and 7.
  // Everything not set below stays zero, so only three elements have an x of their own.
  auto *bezier = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "test nurb"));
  bezier->type = CU_BEZIER;
  bezier->pntsu = 2;
  bezier->pntsv = 1;
  bezier->bezt =
      static_cast<BezTriple *>(MEM_alloc_block_zeroed(sizeof(BezTriple) * 2, "test bezt"));
  bezier->bezt[0].vec[2][0] = 1.0f; /* element 2: the first triple's second handle */
  bezier->bezt[1].vec[0][0] = 3.0f; /* element 3: the second triple's first handle */
  auto *poly = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "test nurb"));
  poly->type = CU_POLY;
  poly->pntsu = 2;
  poly->pntsv = 1;
  poly->bp = static_cast<BPoint *>(MEM_alloc_block_zeroed(sizeof(BPoint) * 2, "test bp"));
  poly->bp[1].vec[0] = 5.0f; /* element 7 */
  QVI_list_push_back(&cu->nurb, bezier);
  QVI_list_push_back(&cu->nurb, poly);
  // Entered only after both curves are in the list, since the edit copies are made from it.
  ED_object_editmode_enter(C, 0);
  ASSERT_NE(cu->editnurb, nullptr);
  auto *edit_bezier = static_cast<Nurb *>(cu->editnurb->first);
  auto *edit_poly = edit_bezier->next;
  // Each triple has a flag for its first handle, its centre and its second handle. Selecting f3 of
  // triple 0, f1 of triple 1 and point 1 of the poly curve gives elements 2, 3 and 7.
  edit_bezier->bezt[0].f3 = 1;
  edit_bezier->bezt[1].f1 = 1;
  edit_poly->bp[1].f1 = 1;
  EXPECT_EQ(exec(op("OBJECT_OT_hook_add_selob")), OPERATOR_FINISHED);
  std::vector<HookModifierData *> hooks = hooks_of(ob);
  ASSERT_EQ(hooks.size(), 1u);
  ASSERT_EQ(hooks[0]->totindex, 3);
  EXPECT_EQ(std::vector<int>(hooks[0]->indexar, hooks[0]->indexar + 3),
            (std::vector<int>{2, 3, 7}));
  // The mean of the three chosen x values, (1 + 3 + 5) / 3.
  EXPECT_FLOAT_EQ(hooks[0]->cent[0], 3.0f);

  edit_bezier->bezt[0].f3 = edit_bezier->bezt[1].f1 = 0;
  edit_poly->bp[1].f1 = 0;
  exec(op("OBJECT_OT_hook_select"));
  EXPECT_EQ(edit_bezier->bezt[0].f3 & 1, 1);
  // The neighbours of the chosen elements are checked too, because selecting a whole triple or
  // curve would also set the flags that are expected.
  EXPECT_EQ(edit_bezier->bezt[0].f2 & 1, 0);
  EXPECT_EQ(edit_bezier->bezt[1].f1 & 1, 1);
  EXPECT_EQ(edit_poly->bp[1].f1 & 1, 1);
  EXPECT_EQ(edit_poly->bp[0].f1 & 1, 0);
  ED_object_editmode_leave(C, EM_FREEDATA);
}

using Baking = ObjectDataFixture;

// Meets one condition of the bake after another, so each run gets as far as the next refusal.
// Reports are cleared in between, since each comparison expects a single message.
TEST_F(Baking, ChecksAndTheWorldSettingPutBack)
{
  wmOperator *bake = op("OBJECT_OT_bake_image");
  scene->r.renderer = 1;
  EXPECT_EQ(exec(bake), OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"Bake only supported for Internal Renderer"}));
  scene->r.renderer = 0;
  QKE_report_list_clear(&reports);
  scene->r.bake_mode = RE_BAKE_AO;
  EXPECT_EQ(exec(bake), OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"No world set up"}));

  QKE_report_list_clear(&reports);
  // Baking everything gets past the world check that stopped the ambient occlusion bake, so the
  // missing active object is what is reported.
  scene->r.bake_mode = RE_BAKE_ALL;
  scene->r.bake_flag = RE_BAKE_TO_ACTIVE;
  EXPECT_EQ(exec(bake), OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"No active object"}));

  QKE_report_list_clear(&reports);
  scene->r.bake_flag = 0;
  scene->r.bake_mode = RE_BAKE_AO;
  scene->world = QKE_world_create("World");
  ASSERT_NE(scene->world, nullptr);
  // Both bits are cleared beforehand, so finding them zero after the bake means that it left
  // neither switched on.
  scene->world->mode &= ~0x40;
  scene->r.mode &= ~0x10000;
  // A bake that finds no images still counts as finished; the report is the only sign that nothing
  // was baked.
  EXPECT_EQ(exec(bake), OPERATOR_FINISHED);
  EXPECT_EQ(report_texts(), (std::vector<std::string>{"No Images found to bake to"}));
  EXPECT_EQ(scene->world->mode & 0x40, 0) << "ambient occlusion off again";
  EXPECT_EQ(scene->r.mode & 0x10000, 0) << "ray tracing off again";
  // Ends the test with no render left over for the next one.
  RE_render_free_all();
}

} // namespace
