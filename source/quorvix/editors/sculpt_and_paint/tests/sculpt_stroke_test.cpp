/* Sculpt strokes driven through the brush stroke operator with window-manager events over an
 * orthographic view of the grid, and replayed through its exec. */
#include "sculpt_fixture.h"

#include "ED_screen.h"
#include "QKE_key.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "QKE_multires.h"
#include "RNA_access.h"
#include "WM_event_types.h"

#include "event_codes.h"
#include "key_types.h"
#include "modifier_types.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <vector>

// Drives the operator's callbacks as a user's pointer would. A stroke is one begin(), then
// MOUSEMOVE sends, then a LEFTMOUSE send with WM_EVENT_RELEASE. Both helpers take world x and y,
// so 2.0, 0.0 lands on vert(5, 3) of the seven by seven vertex grid, which spans -3 to 3.
class SculptStroke : public SculptFixture
{
protected:
  void SetUp() override
  {
    SculptFixture::SetUp();
    view_setup();
    // Tests start with no brush flags, so one that sets BRUSH_SUBDIV or BRUSH_PERSISTENT gets that
    // behaviour alone.
    brush->flag = 0;
    brush->size = 1; /* without a 3D view area the pixel radius is taken as is */
    brush->alpha = 1.0f;
    brush->sculpt_tool = SCULPT_TOOL_DRAW;
  }
  /* A multires modifier on the object, subdivided once and at that level for sculpting. */
  MultiresModifierData *add_multires_level_one()
  {
    ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_MULTIRES);
    // The multires struct begins with its ModifierData, which is why this cast works and why
    // callers get the same pointer back as &mmd->modifier. Callers also have to unlink and destroy
    // it.
    auto *mmd = reinterpret_cast<MultiresModifierData *>(md);
    QVI_list_push_back(&ob->modifiers, md);
    QKE_multires_subdivide(mmd, ob, 0, 0);
    // Both levels are equal because toggling sculpt mode tags a recalculation when they differ.
    mmd->lvl = mmd->sculptlvl = 1;
    return mmd;
  }
  int send(wmOperator *o, int kind, float x, float y, int state = WM_EVENT_PRESS)
  {
    wmEvent ev{};
    ev.kind = short(kind);
    ev.state = short(state);
    ev.win_x = pixel(x);
    ev.win_y = pixel(y);
    // Calls the modal callback directly rather than through the window's handlers, so the return
    // value is the operator's own decision.
    return o->type->on_modal(C, o, &ev);
  }
  int begin(wmOperator *o, float x, float y)
  {
    wmEvent ev{};
    ev.kind = LEFTMOUSE;
    ev.state = WM_EVENT_PRESS;
    ev.win_x = pixel(x);
    ev.win_y = pixel(y);
    return o->type->on_invoke(C, o, &ev);
  }
  // Flat x, y, z triples in vertex order, so vertex i starts at index 3 * i. Tests compare these
  // vectors with ==, which makes undo and replay checks exact to the bit.
  std::vector<float> positions()
  {
    std::vector<float> out;
    for (int i = 0; i < mesh()->totvert; i++) {
      out.insert(out.end(), mesh()->mvert[i].co, mesh()->mvert[i].co + 3);
    }
    return out;
  }
  // Same layout as positions(), so a key block and the mesh can be compared directly. The length
  // follows totelem at the time of the call, not the size of the allocation.
  static std::vector<float> block_positions(const KeyBlock *kb)
  {
    const float *data = static_cast<const float *>(kb->data);
    return std::vector<float>(data, data + kb->totelem * 3);
  }
  /* A copy of o's recorded stroke and properties in a new brush-stroke operator. */
  wmOperator *copy_stroke(wmOperator *o)
  {
    wmOperator *replay = op("SCULPT_OT_brush_stroke");
    for (const char *name : {"scale", "clip_tolerance", "initial_mouse"}) {
      // Three floats fit the longest of these properties; initial_mouse fills only two of them.
      float v[3] = {};
      RNA_float_get_array(o->ptr, name, v);
      RNA_float_set_array(replay->ptr, name, v);
    }
    RNA_int_set(replay->ptr, "flag", RNA_int_get(o->ptr, "flag"));
    CollectionIterator iter;
    RNA_collection_begin(o->ptr, "stroke", &iter);
    // Dabs are appended in the recorded order, which matters because a later dab works on the
    // shape the earlier ones left.
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      PointerRNA item;
      RNA_collection_add(replay->ptr, "stroke", &item);
      float v[3];
      RNA_float_get_array(&iter.ptr, "location", v);
      RNA_float_set_array(&item, "location", v);
      RNA_float_get_array(&iter.ptr, "mouse", v);
      RNA_float_set_array(&item, "mouse", v);
      RNA_float_set(&item, "pressure", RNA_float_get(&iter.ptr, "pressure"));
      RNA_boolean_set(&item, "flip", RNA_boolean_get(&iter.ptr, "flip"));
    }
    // Pairs with RNA_collection_begin and has to run after the loop, once iter.ptr is no longer
    // read.
    RNA_property_collection_finish(&iter);
    return replay;
  }
};

TEST_F(SculptStroke, BegunBesideTheMeshItStartsWhereThePointerReachesIt)
{
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  // 4.5 and 4.2 lie beyond the grid's edge at 3, so the operator keeps running and waits without a
  // stroke cache. The move to 2.0 is the first over the mesh, and only there do the cache and the
  // undo step appear.
  EXPECT_EQ(begin(o, 4.5f, 0.0f), OPERATOR_RUNNING_MODAL);
  send(o, MOUSEMOVE, 4.2f, 0.0f);
  EXPECT_EQ(ED_paint_undo_tile_list(SCULPT_UNDO_KIND), nullptr) << "no step before the start";
  EXPECT_EQ(ss->stroke_cache, nullptr);
  send(o, MOUSEMOVE, 2.0f, 0.0f);
  EXPECT_NE(ED_paint_undo_tile_list(SCULPT_UNDO_KIND), nullptr);
  EXPECT_GT(vert(5, 3)->co[2], 0.0f) << "the dab where the pointer met the mesh";
  // The vertex at (-2, 0) mirrors the sculpted one; it stays flat because no symmetry is on.
  EXPECT_EQ(vert(1, 3)->co[2], 0.0f);
  EXPECT_EQ(ss->partial_redraw_pending, 1);
  EXPECT_EQ(region.do_draw, RGN_DRAW_PARTIAL);
  EXPECT_EQ(send(o, LEFTMOUSE, 2.0f, 0.0f, WM_EVENT_RELEASE), OPERATOR_FINISHED);
  EXPECT_EQ(ss->stroke_cache, nullptr);
  EXPECT_EQ(ss->partial_redraw_pending, 0);
}

TEST_F(SculptStroke, IgnoringBackgroundClicksPassesThem)
{
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  // The opposite of the test above: with this property a press off the mesh is refused at invoke.
  // No customdata and no modal handler may remain, since no later event would come to clean them
  // up.
  RNA_boolean_set(o->ptr, "ignore_background_click", 1);
  EXPECT_EQ(begin(o, 4.5f, 0.0f), OPERATOR_PASS_THROUGH);
  EXPECT_EQ(o->customdata, nullptr);
  EXPECT_EQ(QVI_list_count(&win.modalhandlers), 0);
}

TEST_F(SculptStroke, ReplayFromTheSameShapeEqualsTheInteractiveStroke)
{
  // Each round ends on the shape it began with, so the mirrored round starts from the same flat
  // grid as the plain one.
  for (int symmetry : {0, SCULPT_SYMM_X}) {
    SCOPED_TRACE(symmetry);
    sd->flags = symmetry;
    const std::vector<float> before = positions();
    wmOperator *o = op("SCULPT_OT_brush_stroke");
    begin(o, 1.0f, 1.0f);
    send(o, MOUSEMOVE, 1.5f, 1.0f);
    send(o, MOUSEMOVE, 2.0f, 1.2f);
    send(o, LEFTMOUSE, 2.0f, 1.2f, WM_EVENT_RELEASE);
    const std::vector<float> interactive = positions();
    // Guards the comparisons below: had the stroke moved nothing, they would all hold trivially.
    ASSERT_NE(interactive, before);
    // A last argument of 1 undoes one step and -1 redoes one.
    ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
    ASSERT_EQ(positions(), before);
    // The finished operator still holds its recorded dabs, so they can be copied after the
    // release. The undo had to come first, because the replay must meet the same start shape.
    EXPECT_EQ(exec(copy_stroke(o)), OPERATOR_FINISHED);
    EXPECT_EQ(positions(), interactive);
    ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
    EXPECT_EQ(positions(), before) << "the replay is one undo step";
  }
  sd->flags = 0;
}

TEST_F(SculptStroke, HierarchyBoxesAreExactAgainWhenTheStrokeEnds)
{
  /* Up, then flipped back down: the boxes the dabs grew are wider than the result. */
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  const float one[3] = {1.0f, 1.0f, 1.0f};
  RNA_float_set_array(o->ptr, "scale", one);
  // The two dabs share location and pressure and differ only in flip, so the second pulls back
  // what the first raised.
  for (bool flip : {false, true}) {
    PointerRNA item;
    RNA_collection_add(o->ptr, "stroke", &item);
    const float co[3] = {1.0f, 1.0f, 0.0f};
    RNA_float_set_array(&item, "location", co);
    RNA_float_set(&item, "pressure", 1.0f);
    RNA_boolean_set(&item, "flip", flip);
  }
  ASSERT_EQ(exec(o), OPERATOR_FINISHED);
  PBVHTreeNode **nodes = nullptr;
  int count = 0;
  QVI_pbvh_gather_nodes(ss->pbvh, nullptr, nullptr, &nodes, &count);
  ASSERT_GT(count, 0);
  for (int n = 0; n < count; n++) {
    int *indices = nullptr, unique = 0, total = 0;
    MVert *verts = nullptr;
    QVI_pbvh_node_vertex_arrays(ss->pbvh, nodes[n], &indices, &verts);
    // The total includes vertices shared with other leaves as well as those this node owns. The
    // box has to hold them all, so the loop below runs to total and not to unique.
    QVI_pbvh_node_vertex_counts(ss->pbvh, nodes[n], &unique, &total);
    // An inside-out box: the first vertex replaces both bounds on each axis.
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < total; i++) {
      for (int c = 0; c < 3; c++) {
        lo[c] = std::min(lo[c], verts[indices[i]].co[c]);
        hi[c] = std::max(hi[c], verts[indices[i]].co[c]);
      }
    }
    float min[3], max[3], start_min[3], start_max[3];
    QVI_pbvh_node_box(nodes[n], min, max);
    QVI_pbvh_node_start_box(nodes[n], start_min, start_max);
    for (int c = 0; c < 3; c++) {
      // Equality is the point here. A box still as wide as the first dab made it would contain
      // every vertex and pass a containment check, but it fails this one.
      EXPECT_EQ(min[c], lo[c]) << c;
      EXPECT_EQ(max[c], hi[c]) << c;
      EXPECT_EQ(start_min[c], lo[c]) << c;
      EXPECT_EQ(start_max[c], hi[c]) << c;
    }
    EXPECT_FALSE(nodes[n]->flag & PBVH_UPDATE_GROWN_BB);
  }
  // The gather call allocates the array and leaves it to the caller; the nodes in it belong to the
  // hierarchy.
  MEM_free_block(nodes);
}

TEST_F(SculptStroke, LockedShapeKeyReceivesEveryPass)
{
  Key *key = QKE_key_create_for_id(&mesh()->id);
  ASSERT_NE(key, nullptr);
  mesh()->key = key;
  KeyBlock *basis = QKE_key_append_block(key, nullptr);
  KeyBlock *shape = QKE_key_append_block(key, "Key 1");
  // Both blocks are filled from the flat mesh, so whatever differs in them afterwards came from
  // the stroke.
  QKE_key_block_fill_from_mesh(mesh(), basis);
  QKE_key_block_fill_from_mesh(mesh(), shape);
  // shapenr counts from 1: the reference block is 1 and "Key 1" is 2.
  ob->shapenr = 2;
  ob->shapeflag |= OB_SHAPE_LOCK;
  sd->flags = SCULPT_SYMM_X;
  const std::vector<float> rest = positions();
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  begin(o, 2.0f, 0.0f);
  send(o, LEFTMOUSE, 2.0f, 0.0f, WM_EVENT_RELEASE);
  const std::vector<float> sculpted = block_positions(shape);
  // Vertex index is column + row * 7. The stroke at (2, 0) hits column 5 of row 3, index 26, whose
  // z is float 80; its mirror image is column 1, index 22, with z at float 68.
  const int right = 5 + 3 * 7, left = 1 + 3 * 7;
  EXPECT_GT(sculpted[size_t(right * 3 + 2)], 0.0f);
  EXPECT_GT(sculpted[size_t(left * 3 + 2)], 0.0f) << "the mirrored pass reached the key too";
  EXPECT_EQ(block_positions(basis), rest);
  EXPECT_EQ(positions(), rest) << "the mesh shows the reference key again";
  sd->flags = 0;
}

TEST_F(SculptStroke, ShapeKeyOfAnotherVertexCountIsLeftAlone)
{
  Key *key = QKE_key_create_for_id(&mesh()->id);
  mesh()->key = key;
  KeyBlock *basis = QKE_key_append_block(key, nullptr);
  QKE_key_block_fill_from_mesh(mesh(), basis);
  // Only the count changes, to 48 against the mesh's 49. The data still holds 49 triples, so
  // reading 48 of them stays in bounds.
  basis->totelem -= 1;
  ob->shapenr = 1;
  ob->shapeflag |= OB_SHAPE_LOCK;
  const std::vector<float> stored = block_positions(basis);
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  begin(o, 0.0f, 0.0f);
  send(o, LEFTMOUSE, 0.0f, 0.0f, WM_EVENT_RELEASE);
  EXPECT_EQ(block_positions(basis), stored);
  // Unlike the locked key of matching size above, where the mesh goes back to the reference shape,
  // the result here stays in the mesh.
  EXPECT_GT(vert(3, 3)->co[2], 0.0f) << "the mesh itself is sculpted";
  // Makes the count agree with the allocated data again before the fixture is torn down.
  basis->totelem += 1;
}

TEST_F(SculptStroke, PersistentBaseIsTakenAgainForAnotherVertexCount)
{
  brush->sculpt_tool = SCULPT_TOOL_LAYER;
  brush->flag = BRUSH_PERSISTENT;
  // A base of three entries against a mesh of 49 vertices. If the layer tool kept it, any vertex
  // index above 2 would read past its end.
  ss->layer_base = static_cast<float(*)[3]>(MEM_alloc_block_zeroed(sizeof(float[3]) * 3, "old"));
  ss->layer_base_count = 3;
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  begin(o, 0.0f, 0.0f);
  send(o, LEFTMOUSE, 0.0f, 0.0f, WM_EVENT_RELEASE);
  EXPECT_EQ(ss->layer_base_count, mesh()->totvert);
  ASSERT_NE(ss->layer_base, nullptr);
  // Index 48 is the corner at x = 3. The old zeroed base could not give that value even if it were
  // long enough.
  EXPECT_EQ(ss->layer_base[48][0], 3.0f) << "the last vertex's stroke-start position";
}

TEST_F(SculptStroke, DynamicSubdivisionCutsTheLongEdgesAtSculptedVertices)
{
  brush->flag = BRUSH_SUBDIV;
  brush->detail = 0.25f;
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  begin(o, 0.0f, 0.0f);
  send(o, LEFTMOUSE, 0.0f, 0.0f, WM_EVENT_RELEASE);
  /* The centre vertex alone moved: its four edges get a vertex each, and each of its four quads,
   * cut on two adjacent sides, an inner vertex. */
  EXPECT_EQ(mesh()->totvert, 49 + 4 + 4);
  // More than the 36 faces of the uncut grid.
  EXPECT_GT(mesh()->totface, 36);
  EXPECT_EQ(mesh()->edit_mesh, nullptr);
  EXPECT_EQ(ss->totvert, mesh()->totvert) << "the session follows the new mesh";
  EXPECT_NE(ss->pbvh, nullptr);
  for (int i = 0; i < mesh()->totvert; i++) {
    EXPECT_EQ(mesh()->mvert[i].flag & 1, 0) << i;
  }
  const std::vector<float> subdivided = positions();
  // The stroke's records describe 49 vertices while the mesh now has 57, so this step has to leave
  // the mesh untouched.
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
  EXPECT_EQ(positions(), subdivided) << "records of the old vertex count do not apply";
}

TEST_F(SculptStroke, MultiresGridsAreSculptedAndUndone)
{
  // The fixture starts in sculpt mode, so this first toggle leaves it. The session is then built
  // anew with the modifier in place, and the fixture's ss has to be fetched again from the object.
  ASSERT_EQ(exec(op("SCULPT_OT_sculptmode_toggle")), OPERATOR_FINISHED);
  MultiresModifierData *mmd = add_multires_level_one();
  ModifierData *md = &mmd->modifier;
  QKE_mesh_caches_clear(ob); /* what the modifier change's update does */
  ASSERT_EQ(exec(op("SCULPT_OT_sculptmode_toggle")), OPERATOR_FINISHED);
  ss = ob->sculpt;
  ASSERT_NE(ss, nullptr);
  ASSERT_EQ(ss->multires, mmd);
  ASSERT_NE(ss->pbvh, nullptr);
  // One grid per face corner: 36 quads with 4 corners each make 144.
  ASSERT_EQ(ss->pbvh->totgrid, 36 * 4) << "the hierarchy is over the grids";

  // Reads ss->pbvh on each call instead of keeping a grid pointer, so it follows whatever the
  // session holds at that time.
  auto grid_positions = [&]() {
    std::vector<float> out;
    for (int g = 0; g < ss->pbvh->totgrid; g++) {
      for (int i = 0; i < ss->pbvh->gridsize * ss->pbvh->gridsize; i++) {
        out.insert(out.end(), ss->pbvh->grids[g][i].co, ss->pbvh->grids[g][i].co + 3);
      }
    }
    return out;
  };
  const std::vector<float> before = grid_positions();
  const std::vector<float> mesh_before = positions();
  // Smooth runs second so that it finds the bump from the draw stroke. The two strokes make two
  // undo steps, hence the paired undo and redo calls below.
  for (int tool : {SCULPT_TOOL_DRAW, SCULPT_TOOL_SMOOTH}) {
    SCOPED_TRACE(tool);
    brush->sculpt_tool = char(tool);
    wmOperator *o = op("SCULPT_OT_brush_stroke");
    begin(o, 0.0f, 0.0f);
    send(o, LEFTMOUSE, 0.0f, 0.0f, WM_EVENT_RELEASE);
  }
  const std::vector<float> sculpted = grid_positions();
  EXPECT_NE(sculpted, before);
  EXPECT_EQ(positions(), mesh_before) << "the base mesh is not sculpted";
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
  EXPECT_EQ(grid_positions(), before);
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, -1);
  ED_paint_undo_step(C, SCULPT_UNDO_KIND, -1);
  EXPECT_EQ(grid_positions(), sculpted);

  // Leaves sculpt mode first, because the session's multires pointer refers to the modifier
  // destroyed below.
  ASSERT_EQ(exec(op("SCULPT_OT_sculptmode_toggle")), OPERATOR_FINISHED);
  QVI_list_unlink(&ob->modifiers, md);
  QKE_modifier_destroy(md);
}

/* With a modifier after the multires the grids are not what is sculpted, yet the hierarchy the
 * derived mesh gave is over them: cache clearing between dabs must not keep it past the grids. */
TEST_F(SculptStroke, HierarchyOverGridsGoesWithTheCachesMidStroke)
{
  ASSERT_EQ(exec(op("SCULPT_OT_sculptmode_toggle")), OPERATOR_FINISHED);
  MultiresModifierData *mmd = add_multires_level_one();
  ModifierData *md = &mmd->modifier;
  // The mirror behind the multires makes ss->multires null while ss->pbvh->grids stays set, the
  // combination this test needs.
  ModifierData *mirror = QKE_modifier_create(MODIFIER_TYPE_MIRROR);
  QVI_list_push_back(&ob->modifiers, mirror);
  QKE_mesh_caches_clear(ob);
  ASSERT_EQ(exec(op("SCULPT_OT_sculptmode_toggle")), OPERATOR_FINISHED);
  ss = ob->sculpt;
  ASSERT_NE(ss, nullptr);
  ASSERT_EQ(ss->multires, nullptr);
  ASSERT_NE(ss->pbvh, nullptr);
  ASSERT_NE(ss->pbvh->grids, nullptr);
  wmOperator *o = op("SCULPT_OT_brush_stroke");
  begin(o, 0.0f, 0.0f);
  ASSERT_NE(ss->stroke_cache, nullptr);
  QKE_mesh_caches_clear(ob);
  EXPECT_EQ(ss->pbvh, nullptr);
  // The release arrives with the hierarchy already gone, so ending the stroke must not depend on
  // the one it began with.
  send(o, LEFTMOUSE, 0.0f, 0.0f, WM_EVENT_RELEASE);

  ASSERT_EQ(exec(op("SCULPT_OT_sculptmode_toggle")), OPERATOR_FINISHED);
  for (ModifierData *m : {mirror, md}) {
    QVI_list_unlink(&ob->modifiers, m);
    QKE_modifier_destroy(m);
  }
}

/* A script's stroke may put the pointer anywhere a float reaches: the anchored radius, the rake
 * angle and the grab motion it feeds are taken without overflowing and leave the mesh finite. */
TEST_F(SculptStroke, PointerFarOutsideTheWindowKeepsTheMeshFinite)
{
  const struct {
    const char *name;
    int flag;
    int tool;
  } rows[] = {
      {"anchored", BRUSH_ANCHORED, SCULPT_TOOL_DRAW},
      {"rake", BRUSH_RAKE, SCULPT_TOOL_DRAW},
      {"grab", 0, SCULPT_TOOL_GRAB},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    brush->flag = row.flag;
    brush->sculpt_tool = char(row.tool);
    wmOperator *o = op("SCULPT_OT_brush_stroke");
    // 3.0e38 is just below the largest float, about 3.4e38, so its square is infinite, and so is
    // the difference of two such values of opposite sign. 1.0e9 squares to 1.0e18, which still
    // fits a float. The last position returns from the extreme one, so the motion between dabs is
    // huge too.
    const float mice[][2] = {{50.0f, 50.0f}, {-1.0e9f, -1.0e9f}, {3.0e38f, -3.0e38f},
                             {1.0e9f, 1.0e9f}};
    for (const auto &mouse : mice) {
      PointerRNA item;
      RNA_collection_add(o->ptr, "stroke", &item);
      // The location stays on the centre vertex; only the pointer position is extreme.
      const float co[3] = {0.0f, 0.0f, 0.0f};
      RNA_float_set_array(&item, "location", co);
      RNA_float_set_array(&item, "mouse", mouse);
      RNA_float_set(&item, "pressure", 1.0f);
    }
    ASSERT_EQ(exec(o), OPERATOR_FINISHED);
    for (float c : positions()) {
      ASSERT_TRUE(std::isfinite(c));
    }
    // Takes the row's stroke back before the next flag and tool are tried.
    ED_paint_undo_step(C, SCULPT_UNDO_KIND, 1);
  }
}
