/* Particle edit mode's hit tests and selection through the 3D view's real projection and depth
 * buffer, and its selection operators run through the window manager. */
#include "particle_view_fixture.h"

#include "WM_event_types.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Hairs are set up in a HairEdit, shown in the fixture's view, and then reached through the hit
// tests, the selection calls or the registered operators. Results are read from the edit data's
// flags, mostly as text with one character per key and a bar between hairs, and from the hair keys
// that the edit keys point into. This list gathers the keys a hit test reports, in the order of
// the visits. It outlives a single call, so it has to be cleared before each new collection.
std::vector<std::pair<int, int>> visited;
// Has the signature of the hit test's callback. It takes indices and leaves the flags alone, so
// the same keys can be tested again in another mode.
void record(ParticleEditToolData *, int p, int k)
{
  visited.emplace_back(p, k);
}

TEST_F(ParticleView, TheCircleIncludesItsEdgeAndTheRectangleExcludesIt)
{
  HairEdit h({{30, 0, 0}}, 2);
  use(h);
  // The mouse stands on the world origin, so the key at x 30 falls on pixel 158, exactly 30 away.
  const short mouse[2] = {128, 128};
  ParticleEditToolData data = tool(mouse, 30.0f);
  const float on_circle[3] = {30, 0, 0}, outside[3] = {31, 0, 0};
  // Starts at a value no distance can have, so that the check below proves it was written. The
  // later calls pass null, which the test accepts when the distance is not wanted.
  float dist = -1.0f;
  EXPECT_EQ(pe_key_in_circle(&data, on_circle, 30.0f, &dist), 1);
  EXPECT_FLOAT_EQ(dist, 30.0f);
  EXPECT_EQ(pe_key_in_circle(&data, outside, 30.0f, nullptr), 0);
  // The bounds are x from and to, then y from and to. The key's x of 158 equals the first lower
  // bound and is left out, while 157 lets it in; its y of 128 is well inside both.
  const rcti edge = {158, 200, 100, 160}, around = {157, 200, 100, 160};
  data.rect = &edge;
  EXPECT_EQ(pe_key_in_rect(&data, on_circle), 0) << "x 158 on the edge";
  data.rect = &around;
  EXPECT_EQ(pe_key_in_rect(&data, on_circle), 1);
  // World x 200 is pixel 328, outside the region, so the key is no hit even though the radius of
  // 1000 would reach it.
  const float off_region[3] = {200, 0, 0};
  EXPECT_EQ(pe_key_in_circle(&data, off_region, 1000.0f, nullptr), 0);
}

TEST_F(ParticleView, KeysBehindTheDepthBufferAreHitOnlyWithoutOcclusion)
{
  HairEdit h({{0, 0, 0}}, 2);
  use(h);
  // Set after use(h), so the values the test works on are these.
  std::fill(depth_values.begin(), depth_values.end(), 0.0f); /* the emitter in front */
  const float key[3] = {0, 0, 0};
  struct Case {
    const char *what;
    short drawtype, flag;
    int visible;
  };
  const Case cases[] = {
      {"solid, occluding", OB_SOLID, V3D_ZBUF_SELECT, 0},
      {"wireframe", OB_WIRE, V3D_ZBUF_SELECT, 1},
      {"solid, occlusion off", OB_SOLID, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    v3d.drawtype = c.drawtype;
    v3d.flag = c.flag;
    const short mouse[2] = {128, 128};
    ParticleEditToolData data = tool(mouse, 5.0f);
    // The depth test and the circle test are checked together: the key is on the mouse, so the
    // circle can turn it down for its depth alone.
    EXPECT_EQ(pe_key_depth_visible(&data, key), c.visible);
    EXPECT_EQ(pe_key_in_circle(&data, key, 5.0f, nullptr), c.visible);
  }
  // Equal depth counts as visible. A strict comparison would hide keys that lie exactly on the
  // surface, such as roots on the emitter.
  depth_values.assign(depth_values.size(), 0.5f); /* level with the key */
  ParticleEditToolData data = tool(nullptr, 0.0f);
  v3d.flag = V3D_ZBUF_SELECT;
  EXPECT_EQ(pe_key_depth_visible(&data, key), 1);
}

TEST_F(ParticleView, SelectModesDecideWhatSelectionAndBrushesReach)
{
  HairEdit h({{0, 0, 0}, {3, 0, 0}}, 3);
  use(h);
  PTCacheEdit *edit = h.psys.edit;
  const short mouse[2] = {128, 128};
  // Runs one hit test in the given mode and returns a copy of what was visited. A nonzero nearest
  // reports the closest key instead of every key in the circle.
  auto hits = [&](int mode, int nearest) {
    h.ts.particle.selectmode = mode;
    visited.clear();
    ParticleEditToolData data = tool(mouse, 10.0f);
    pe_foreach_hit_key_select(&data, record, nearest);
    return visited;
  };
  using Hits = std::vector<std::pair<int, int>>;
  EXPECT_EQ(hits(PE_SELECT_PATH, 0), Hits{}) << "path mode selects nothing";
  EXPECT_EQ(hits(PE_SELECT_POINT, 0), (Hits{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
  edit->points[1].keys[2].flag |= EDIT_KEY_HIDDEN;
  // Tip mode looks at the last key of a hair and passes over its hidden flag, while point mode
  // skips the hidden key and visits 6 - 1 = 5.
  EXPECT_EQ(hits(PE_SELECT_TIP, 0), (Hits{{0, 2}, {1, 2}})) << "a hidden tip is reached";
  EXPECT_EQ(hits(PE_SELECT_POINT, 0).size(), 5u) << "a hidden key is not";
  edit->points[1].keys[2].flag &= ~EDIT_KEY_HIDDEN;

  /* Keys of both hairs at the same distance: the last visited wins. */
  HairEdit tie({{-3, 0, 0}, {3, 0, 0}}, 1);
  use(tie);
  // Both keys are 3 pixels from the mouse. The comparison lets an equal distance replace the
  // earlier find, so hair 1 is reported.
  EXPECT_EQ(hits(PE_SELECT_POINT, 1), (Hits{{1, 0}}));

  /* Brushes: with nothing selected, or in path mode, every key in the circle. */
  use(h);
  edit->points[0].keys[1].flag |= EDIT_KEY_SELECTED;
  for (int mode : {PE_SELECT_PATH, PE_SELECT_POINT}) {
    h.ts.particle.selectmode = mode;
    // The count decides whom a brush reaches: 0 stands for no restriction. Path mode counts 0 even
    // though a key is flagged, so all 6 keys are visited, while point mode counts 1 and visits
    // that key alone.
    const int selected = pe_count_selected_keys(&h.scene, edit);
    EXPECT_EQ(selected, mode == PE_SELECT_PATH ? 0 : 1);
    visited.clear();
    ParticleEditToolData data = tool(mouse, 10.0f);
    pe_foreach_hit_key(
        &data,
        [](ParticleEditToolData *, float[4][4], float[4][4], int p, int k, PTCacheEditKey *) {
          visited.emplace_back(p, k);
        },
        selected);
    EXPECT_EQ(visited.size(), mode == PE_SELECT_PATH ? 6u : 1u);
  }
}

TEST_F(ParticleView, PickingBoxAndCircleSelectThroughTheView)
{
  HairEdit h({{0, 0, 0}, {20, 0, 0}}, 2);
  use(h);
  PTCacheEdit *edit = h.psys.edit;
  const short mouse[2] = {10, 250};
  // The pixel (10, 250) is about 170 from the nearer hair, so nothing is picked, yet the call
  // finishes and does not cancel.
  EXPECT_EQ(PE_select_nearest(C, mouse, 0), OPERATOR_FINISHED);
  EXPECT_EQ(selection(edit), "..|..") << "no key within 75 pixels";
  // One pixel above hair 1, whose two keys share pixel (148, 128). With the distance tied, the key
  // visited last wins, which is the tip.
  const short on_key[2] = {148, 129};
  PE_select_nearest(C, on_key, 0);
  EXPECT_EQ(selection(edit), "..|.x");
  // The selection is also kept in the hair keys themselves, so it is there when the edit data is
  // made anew.
  EXPECT_EQ(h.psys.particles[1].hair[1].editflag & EDIT_KEY_SELECTED, EDIT_KEY_SELECTED)
      << "saved into the hair";
  EXPECT_TRUE(h.psys.flag & PSYS_EDITED);
  PE_select_nearest(C, on_key, 1);
  EXPECT_EQ(selection(edit), "..|..") << "an extended pick of a selected key deselects it";

  const rcti left = {120, 136, 100, 140};
  // The last two arguments are select and extend. Selecting without extend first clears what was
  // selected, which is why the tip of hair 1 does not need clearing by hand.
  PE_select_in_box(C, &left, 1, 0);
  EXPECT_EQ(selection(edit), "xx|..");
  const rcti right = {140, 156, 100, 140};
  // With extend set, the keys from the left box stay selected.
  PE_select_in_box(C, &right, 1, 1);
  EXPECT_EQ(selection(edit), "xx|xx");
  PE_select_in_box(C, &left, 0, 0);
  EXPECT_EQ(selection(edit), "..|xx") << "deselecting keeps the rest";
  /* Keys rise in z, so both keys of a hair share its pixel. */
  const short lasso[4][2] = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
  h.ts.particle.selectmode = PE_SELECT_PATH;
  PE_select_in_lasso(C, lasso, 4, 1);
  EXPECT_EQ(selection(edit), "..|xx") << "the lasso selects nothing in path mode";
  h.ts.particle.selectmode = PE_SELECT_POINT;
  PE_select_in_lasso(C, lasso, 4, 1);
  EXPECT_EQ(selection(edit), "xx|xx");
  const short centre[2] = {148, 128};
  // The first number says deselect. A radius of 0.5 is enough, since the centre is on the hair's
  // own pixel.
  PE_select_in_circle(C, 0, centre, 0.5f);
  EXPECT_EQ(selection(edit), "xx|..");

  // This object is shown without being put through use(), so there is no edit to work on. Nearest
  // and box report that as cancelled, the circle as finished.
  HairEdit none({{0, 0, 0}}, 2);
  show(none);
  EXPECT_EQ(PE_select_nearest(C, mouse, 0), OPERATOR_CANCELLED);
  EXPECT_EQ(PE_select_in_box(C, &left, 1, 0), OPERATOR_CANCELLED);
  EXPECT_EQ(PE_select_in_circle(C, 1, mouse, 5.0f), OPERATOR_FINISHED);
}

TEST_F(ParticleView, SelectionOperators)
{
  HairEdit h({{0, 0, 0}, {20, 0, 0}, {40, 0, 0}}, 3);
  use(h);
  PTCacheEdit *edit = h.psys.edit;
  // Writes a selection in the notation that selection() reads. The index i moves once per key, and
  // once more after each hair to step over the bar, so the text needs exactly one character per
  // key. Hidden flags are left as they are.
  auto set = [&](const char *sel) {
    for (int p = 0, i = 0; p < edit->point_count; p++, i++) {
      for (int k = 0; k < edit->points[p].key_count; k++, i++) {
        PTCacheEditKey &key = edit->points[p].keys[k];
        key.flag = short(sel[i] == 'x' ? (key.flag | EDIT_KEY_SELECTED) :
                                         (key.flag & ~EDIT_KEY_SELECTED));
      }
    }
  };
  /* Only hidden (faded) keys selected: toggle selects all. */
  set("x..|...|...");
  edit->points[0].keys[0].flag |= EDIT_KEY_HIDDEN;
  // Action 0 toggles and looks at visible keys alone. The selected key is hidden, so nothing
  // counts as selected and everything visible gets selected; the second call finds it all selected
  // and clears it.
  EXPECT_EQ(call("PARTICLE_OT_select_all", "action", 0), OPERATOR_FINISHED);
  EXPECT_EQ(selection(edit), "xxx|xxx|xxx");
  call("PARTICLE_OT_select_all", "action", 0);
  EXPECT_EQ(selection(edit), "x..|...|...") << "the hidden key keeps its selection";
  edit->points[0].keys[0].flag &= ~EDIT_KEY_HIDDEN;

  set("x..|..x|.x.");
  call("PARTICLE_OT_select_more");
  // A key is added when a direct neighbour on its hair is selected. It goes one key per call: in
  // the first hair key 1 is added and key 2 is not.
  EXPECT_EQ(selection(edit), "xx.|.xx|xxx");
  call("PARTICLE_OT_select_less");
  // Less removes selected keys that have an unselected neighbour, so it undoes More on the first
  // two hairs. The third was filled completely and stays full, so Less is not a strict inverse.
  EXPECT_EQ(selection(edit), "x..|..x|xxx") << "a fully selected hair has no edge";

  /* Every hair partly selected: hiding the unselected ones hides nothing. */
  call("PARTICLE_OT_hide", "unselected", 1);
  // Hiding the unselected works on whole hairs and takes those without any selected key; one
  // selected key is enough to keep a hair in view.
  for (int p = 0; p < 3; p++) {
    EXPECT_FALSE(edit->points[p].flag & EDIT_POINT_HIDDEN);
  }
  set("x..|...|...");
  call("PARTICLE_OT_hide", "unselected", 1);
  EXPECT_TRUE(edit->points[1].flag & EDIT_POINT_HIDDEN);
  EXPECT_FALSE(edit->points[0].flag & EDIT_POINT_HIDDEN);
  call("PARTICLE_OT_reveal");
  // Hair 0 was never hidden, so revealing leaves its selection as it was.
  EXPECT_EQ(selection(edit), "x..|xxx|xxx") << "revealed hairs come back selected";
  call("PARTICLE_OT_hide");
  // Without the option, hairs with a selected key are hidden and lose their selection, so a hidden
  // hair does not stay selected unseen.
  EXPECT_EQ(selection(edit), "...|...|...");
  EXPECT_TRUE(edit->points[0].flag & EDIT_POINT_HIDDEN);
  call("PARTICLE_OT_reveal");

  // The last reveal left everything selected. Action 2 clears that, so the result below shows the
  // roots by themselves.
  call("PARTICLE_OT_select_all", "action", 2);
  call("PARTICLE_OT_select_roots");
  EXPECT_EQ(selection(edit), "x..|x..|x..");
  call("PARTICLE_OT_select_inverse");
  EXPECT_EQ(selection(edit), ".xx|.xx|.xx");

  HairEdit lone({{0, 0, 0}}, 1);
  use(lone);
  // With one key there is neither a previous nor a next one to look at; both operators have to
  // leave the key alone and stay within the array.
  lone.psys.edit->points[0].keys[0].flag |= EDIT_KEY_SELECTED;
  call("PARTICLE_OT_select_more");
  call("PARTICLE_OT_select_less");
  EXPECT_EQ(selection(lone.psys.edit), "x") << "a single-key hair has no neighbours";

  HairEdit none({{0, 0, 0}}, 2);
  none.ob.mode = 0;
  show(none);
  EXPECT_NE(call("PARTICLE_OT_select_all"), OPERATOR_FINISHED) << "outside the mode";
}

}  // namespace

namespace {

// Sets the flag on hidden keys too, and on the edit keys alone; the hair keys are not touched.
void select_everything(PTCacheEdit *edit)
{
  for (int p = 0; p < edit->point_count; p++) {
    for (int k = 0; k < edit->points[p].key_count; k++) {
      edit->points[p].keys[k].flag |= EDIT_KEY_SELECTED;
    }
  }
}

TEST_F(ParticleView, RemoveDoublesCollapsesRootsToTheHighestIndex)
{
  // The roots are 0.0001 apart, so with a threshold of 0.00015 hairs 0 and 1 are doubles and so
  // are 1 and 2, but 0 and 2 at 0.0002 are not. The chain still collapses to one hair.
  HairEdit h({{0, 0, 0}, {0.0001f, 0, 0}, {0.0002f, 0, 0}, {5, 0, 0}}, 2);
  use(h);
  h.psys.particles[2].hair[1].co[1] = 7.0f; /* marks the survivor */
  select_everything(h.psys.edit);
  EXPECT_EQ(run(C, "PARTICLE_OT_remove_doubles",
                [](PointerRNA *ptr) { RNA_float_set(ptr, "threshold", 0.00015f); }),
            OPERATOR_FINISHED);
  ASSERT_EQ(h.psys.totpart, 2);
  EXPECT_EQ(h.psys.edit->point_count, 2);
  // The marked hair 2 has moved to index 0 and the hair from x 5 follows at index 1: the order of
  // the survivors is kept.
  EXPECT_FLOAT_EQ(h.psys.particles[0].hair[1].co[1], 7.0f);
  EXPECT_FLOAT_EQ(h.psys.particles[1].hair[0].co[0], 5.0f);
  // Removing hairs moves the rest to other indices, so the edit keys have to point at the
  // coordinates of the hairs as they are now.
  EXPECT_EQ(h.psys.edit->points[1].keys[0].position, h.psys.particles[1].hair[0].co);
  /* A registered operator's reports end up with the window manager's. */
  bool reported = false;
  for (const Report *r = static_cast<const Report *>(wm.reports.list.first); r; r = r->next) {
    reported |= r->type == RPT_INFO && std::string(r->message) == "Remove 2 double particles.";
  }
  EXPECT_TRUE(reported);

  EXPECT_EQ(run(C, "PARTICLE_OT_remove_doubles", [](PointerRNA *) {}), OPERATOR_CANCELLED)
      << "no doubles left";
}

TEST_F(ParticleView, WeightSetBlendsTowardsTheBrushStrength)
{
  HairEdit h({{0, 0, 0}}, 3);
  use(h);
  for (int k = 0; k < 3; k++) {
    h.psys.particles[0].hair[k].weight = 0.2f;
  }
  h.psys.edit->points[0].keys[1].flag |= EDIT_KEY_SELECTED;
  h.ts.particle.brushtype = PE_BRUSH_WEIGHT;
  h.ts.particle.brush[PE_BRUSH_WEIGHT].strength = 0.9f;
  // Makes the property setter for run(). The inner lambda holds its own copy of f, so it can be
  // used after this one has returned.
  auto factor = [](float f) { return [f](PointerRNA *ptr) { RNA_float_set(ptr, "factor", f); }; };
  run(C, "PARTICLE_OT_weight_set", factor(0.0f));
  EXPECT_FLOAT_EQ(h.psys.particles[0].hair[1].weight, 0.2f);
  run(C, "PARTICLE_OT_weight_set", factor(1.0f));
  // The factor runs from the old weight at 0 to the brush strength at 1, so full factor gives 0.9
  // whatever the weight was.
  EXPECT_FLOAT_EQ(h.psys.particles[0].hair[1].weight, 0.9f);
  EXPECT_FLOAT_EQ(h.psys.particles[0].hair[0].weight, 0.2f) << "unselected keys keep theirs";
  h.ts.particle.brushtype = -1;
  // Neither the old weight nor the brush strength, so a write by the cancelled operator would
  // show.
  h.psys.particles[0].hair[1].weight = 0.5f;
  EXPECT_EQ(run(C, "PARTICLE_OT_weight_set", factor(1.0f)), OPERATOR_CANCELLED);
  EXPECT_FLOAT_EQ(h.psys.particles[0].hair[1].weight, 0.5f) << "no brush, no change";
}

TEST_F(ParticleView, DeletingKeysAndParticles)
{
  HairEdit h({{0, 0, 0}, {10, 0, 0}}, 3);
  use(h);
  // The object is moved after the edit data was made, so the world positions checked below are
  // right only if the delete works them out again: local x 0 plus 1 gives 1.
  h.ob.obmat[3][0] = 1.0f;
  PTCacheEdit *edit = h.psys.edit;
  /* Hair 0 loses its middle key; hair 1 would keep one key and goes. */
  edit->points[0].keys[1].flag |= EDIT_KEY_SELECTED;
  edit->points[1].keys[0].flag |= EDIT_KEY_SELECTED;
  edit->points[1].keys[2].flag |= EDIT_KEY_SELECTED;
  // Type 0 deletes whole particles and type 1 deletes keys.
  auto type = [](int t) { return [t](PointerRNA *ptr) { RNA_enum_set(ptr, "type", t); }; };
  EXPECT_EQ(run(C, "PARTICLE_OT_delete", type(1)), OPERATOR_FINISHED);
  ASSERT_EQ(h.psys.totpart, 1);
  ASSERT_EQ(edit->points[0].key_count, 2);
  // The old tip at height 2 moves down to index 1, and the first segment now spans the gap with
  // length 2.
  EXPECT_FLOAT_EQ(h.psys.particles[0].hair[1].co[2], 2.0f);
  EXPECT_EQ(edit->points[0].keys[1].position, h.psys.particles[0].hair[1].co);
  EXPECT_FLOAT_EQ(edit->points[0].keys[1].world_position[0], 1.0f) << "drawn where it is";
  EXPECT_FLOAT_EQ(edit->points[0].keys[1].world_position[2], 2.0f);
  EXPECT_FLOAT_EQ(edit->points[0].keys[0].length, 2.0f);

  select_everything(edit);
  run(C, "PARTICLE_OT_delete", type(0));
  EXPECT_EQ(h.psys.totpart, 0);
  // With the last hair gone, the arrays are freed and their pointers cleared, while the edit
  // struct itself stays valid with a count of 0.
  EXPECT_EQ(h.psys.particles, nullptr);
  EXPECT_EQ(edit->point_count, 0);
  EXPECT_EQ(edit->points, nullptr);
}

/* X, Delete and Backspace run the delete's invoke, which shows a menu of its type or, with the
 * type given, deletes at once; without the enum named it only printed that none was set. */
TEST_F(ParticleView, DeletingThroughTheInvokeOfTheKeys)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("PARTICLE_OT_delete");
  ASSERT_NE(ot, nullptr);
  ASSERT_NE(ot->menu_prop, nullptr);
  EXPECT_STREQ(RNA_property_identifier_get(ot->menu_prop), "type");
  HairEdit h({{0, 0, 0}, {10, 0, 0}}, 3);
  use(h);
  h.psys.edit->points[0].keys[1].flag |= EDIT_KEY_SELECTED;
  // The operator lives on the stack and not with the window manager, so the test makes its
  // properties here and frees them below, the contents before the pointer that leads to them.
  wmOperator op{};
  WM_op_item_properties_ensure(&op.ptr, &op.properties, "PARTICLE_OT_delete");
  // With the type already set, the invoke has nothing to ask and deletes at once, so it returns
  // finished with no menu involved.
  RNA_enum_set(op.ptr, "type", 1);
  op.type = ot;
  const wmEvent event{};
  EXPECT_EQ(ot->on_invoke(C, &op, &event), OPERATOR_FINISHED);
  WM_op_properties_release(op.ptr);
  MEM_free_block(op.ptr);
  EXPECT_EQ(h.psys.edit->points[0].key_count, 2);
}

}  // namespace

namespace {

TEST_F(ParticleView, RekeyAndSubdivideResampleTheSelectedHairs)
{
  HairEdit h({{0, 0, 0}, {10, 0, 0}}, 5);
  use(h);
  PTCacheEdit *edit = h.psys.edit;
  // One selected key anywhere on the hair is enough for Rekey to resample the whole hair.
  edit->points[0].keys[2].flag |= EDIT_KEY_SELECTED;
  run(C, "PARTICLE_OT_rekey", [](PointerRNA *ptr) { RNA_int_set(ptr, "keys", 2); });
  ParticleData &pa = h.psys.particles[0];
  ASSERT_EQ(pa.totkey, 2);
  ASSERT_EQ(edit->points[0].key_count, 2);
  EXPECT_FLOAT_EQ(pa.hair[0].co[2], 0.0f);
  EXPECT_FLOAT_EQ(pa.hair[0].time, 0.0f);
  // The five keys stood at heights 0 to 4 and times 0 to 100. With two keys, the new hair has just
  // the ends: height 0 at time 0 and height 4 at time 100.
  EXPECT_FLOAT_EQ(pa.hair[1].co[2], 4.0f) << "root and tip kept";
  EXPECT_FLOAT_EQ(pa.hair[1].time, 100.0f);
  EXPECT_EQ(edit->points[0].keys[1].position, pa.hair[1].co);
  EXPECT_EQ(h.psys.particles[1].totkey, 5) << "unselected hairs stay";

  /* Keys 0, 1, 2 of hair 1 selected: two new keys between them. */
  for (int k = 0; k < 3; k++) {
    edit->points[1].keys[k].flag |= EDIT_KEY_SELECTED;
  }
  run(C, "PARTICLE_OT_subdivide", [](PointerRNA *) {});
  ParticleData &pb = h.psys.particles[1];
  // Two neighbouring pairs are selected, 0-1 and 1-2, so 5 keys become 7. The old times are 0, 25,
  // 50, 75 and 100; the new keys sit halfway at 12.5 and 37.5, which makes them keys 1 and 3 and
  // moves the tip to index 6.
  ASSERT_EQ(pb.totkey, 7);
  ASSERT_EQ(edit->points[1].key_count, 7);
  EXPECT_FLOAT_EQ(pb.hair[1].time, 12.5f);
  /* On the kernel's path between its neighbours. */
  EXPECT_GT(pb.hair[1].co[2], 0.0f);
  EXPECT_LT(pb.hair[1].co[2], 1.0f);
  EXPECT_NEAR(pb.hair[1].co[0], 10.0f, 1e-5f);
  EXPECT_FLOAT_EQ(pb.hair[1].weight, 0.0f);
  // New keys come in selected, so another run would split the same stretch further.
  EXPECT_TRUE(edit->points[1].keys[1].flag & EDIT_KEY_SELECTED);
  EXPECT_FLOAT_EQ(pb.hair[3].time, 37.5f);
  EXPECT_FLOAT_EQ(pb.hair[6].co[2], 4.0f);
  EXPECT_EQ(h.psys.particles[0].totkey, 2) << "a hair without a selected pair stays";

  /* Keys 0 and 2 alone: no neighbouring pair, nothing inserted. */
  HairEdit g({{0, 0, 0}}, 3);
  use(g);
  g.psys.edit->points[0].keys[0].flag |= EDIT_KEY_SELECTED;
  g.psys.edit->points[0].keys[2].flag |= EDIT_KEY_SELECTED;
  run(C, "PARTICLE_OT_subdivide", [](PointerRNA *) {});
  // Subdivide needs two selected keys next to each other; the unselected key 1 separates these.
  EXPECT_EQ(g.psys.particles[0].totkey, 3);
}

}  // namespace

namespace {

TEST_F(ParticleView, TheToggleEntersWithEditDataAndABrushCursorAndLeaves)
{
  HairEdit h({{0, 0, 0}}, 2);
  // Starts outside the mode and uses show() instead of use(), so the edit data checked below is
  // made by the toggle itself.
  h.ob.mode = 0;
  show(h);
  h.ts.particle.brushtype = PE_BRUSH_COMB;
  EXPECT_EQ(run(C, "PARTICLE_OT_particle_edit_toggle", [](PointerRNA *) {}), OPERATOR_FINISHED);
  EXPECT_EQ(h.ob.mode, OB_MODE_PARTICLE_EDIT);
  ASSERT_NE(h.psys.edit, nullptr) << "edit data made on entering";
  EXPECT_NE(h.psys.edit->emitter_tree, nullptr);
  EXPECT_NE(h.ts.particle.paintcursor, nullptr);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x04090A00u, nullptr));

  // The same operator leaves the mode, judged by the object's current mode. The cursor is removed
  // with it, so it is not drawn outside the mode.
  run(C, "PARTICLE_OT_particle_edit_toggle", [](PointerRNA *) {});
  EXPECT_EQ(h.ob.mode, 0);
  EXPECT_EQ(h.ts.particle.paintcursor, nullptr);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x04090100u, nullptr));
  EXPECT_NE(h.psys.edit, nullptr) << "the edit data stays with its system";
}

}  // namespace
