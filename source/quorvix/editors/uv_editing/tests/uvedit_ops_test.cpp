/* The UV editing operators run through the window manager on an edit mesh in an image editor:
 * align, weld, stitch, the snaps, pin, hide, reveal, the 2D cursor and the tile. */
#include "uvedit_ops_fixture.h"

#include "ED_space_api.h"
#include "RNA_types.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace
{

// Both coordinates of all four corner slots are tested, for a triangle as well, whose fourth slot
// belongs to no vertex. The tests write a finite value into that slot, so it cannot fail the check
// by itself.
bool finite_uvs(const MTFace *tf)
{
  for (int i = 0; i < 4; i++) {
    if (!std::isfinite(tf->uv[i][0]) || !std::isfinite(tf->uv[i][1])) {
      return false;
    }
  }
  return true;
}

// Compares the registered operator types with a fixed table, then reads property defaults from
// fresh operator properties, and last checks that the startup hook slot holds the register
// function.
TEST_F(UvEditOps, RegisteredWithTheirNamesFlagsAndDefaults)
{
  // A row whose name and tip are null checks only the position of its operator; with a name, the
  // UI name, the tip and the flags are compared too.
  struct Row {
    const char *idname, *name, *tip;
  } rows[] = {
      {"UV_OT_select_all", "Select or Deselect All", "Change selection of all UV vertices"},
      {"UV_OT_select_inverse", "Select Inverse", "Select inverse of (un)selected UV vertices"},
      {"UV_OT_select", "Select", "Select UV vertice"},
      {"UV_OT_select_loop", "Loop Select", "Select a loop of connected UV vertices"},
      {"UV_OT_select_linked", "Select Linked",
       "Select all UV vertices linked to the active UV map"},
      {"UV_OT_select_linked_pick", "Select Linked Pick",
       "Select all UV vertices linked under the mouse"},
      {"UV_OT_unlink_selection", "Unlink Selection",
       "Unlink selected UV vertices from active UV map"},
      {"UV_OT_select_pinned", "Selected Pinned", "Select all pinned UV vertices"},
      {"UV_OT_select_border", "Border Select", "Select UV vertices using border selection"},
      {"UV_OT_circle_select", "Circle Select", "Select UV vertices using circle selection"},
      {"UV_OT_snap_cursor", "Snap Cursor", "Snap cursor to target type"},
      {"UV_OT_snap_selection", "Snap Selection", "Snap selected UV vertices to target type"},
      {"UV_OT_align", "Align", "Align selected UV vertices to an axis"},
      {"UV_OT_stitch", "Stitch", "Stitch selected UV vertices by proximity"},
      {"UV_OT_weld", "Weld", "Weld selected UV vertices together"},
      {"UV_OT_pin", "Pin",
       "Set/clear selected UV vertices as anchored between multiple unwrap operations"},
      /* the unwrap, projection, stretch, pack and average tools: only their place here */
      {"UV_OT_average_islands_scale", nullptr, nullptr},
      {"UV_OT_cube_project", nullptr, nullptr},
      {"UV_OT_cylinder_project", nullptr, nullptr},
      {"UV_OT_project_from_view", nullptr, nullptr},
      {"UV_OT_minimize_stretch", nullptr, nullptr},
      {"UV_OT_pack_islands", nullptr, nullptr},
      {"UV_OT_reset", nullptr, nullptr},
      {"UV_OT_sphere_project", nullptr, nullptr},
      {"UV_OT_unwrap", nullptr, nullptr},
      {"UV_OT_reveal", "Reveal Hidden", "Reveal all hidden UV vertices"},
      {"UV_OT_hide", "Hide Selected", "Hide (un)selected UV vertices"},
      {"UV_OT_cursor_set", "Set 2D Cursor", "Set 2D cursor location"},
      {"UV_OT_tile_set", "Set Tile", "Set UV image tile coordinates"},
  };
  /* Registration order is the list's order. */
  wmOperatorType *ot = WM_operatortype_list_head();
  // Types of other editors may come before the UV ones, so the walk starts at the first "UV_OT_"
  // name. If there is none, ot ends as null and the first row's assertion reports it.
  while (ot && std::strncmp(ot->idname, "UV_OT_", 6) != 0) {
    ot = ot->next;
  }
  // List and table advance together, one type per row, so the UV operators must stand next to each
  // other. A type inserted in between makes every later row fail; types after the last row are not
  // looked at.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.idname);
    // This has to be an ASSERT and not an EXPECT, because the next line reads through the pointer.
    ASSERT_NE(ot, nullptr);
    EXPECT_STREQ(ot->idname, row.idname);
    if (row.name) {
      EXPECT_STREQ(ot->ui_name, row.name);
      EXPECT_STREQ(ot->tip, row.tip);
      EXPECT_EQ(ot->flag, OPTYPE_REGISTER | OPTYPE_UNDO);
    }
    ot = ot->next;
  }

  // One PointerRNA serves three operators in turn. Each make call points it at new properties, so
  // the values read after it are the defaults of that operator.
  PointerRNA ptr;
  WM_op_properties_pointer_make(&ptr, "UV_OT_align");
  EXPECT_EQ(RNA_enum_get(&ptr, "axis"), 'a');
  WM_op_properties_pointer_make(&ptr, "UV_OT_stitch");
  EXPECT_TRUE(RNA_boolean_get(&ptr, "use_limit"));
  EXPECT_FLOAT_EQ(RNA_float_get(&ptr, "limit"), 0.01f);
  WM_op_properties_pointer_make(&ptr, "UV_OT_snap_selection");
  EXPECT_EQ(RNA_enum_get(&ptr, "target"), 0);

  // Only the stored function pointer is compared; the operators are not registered a second time
  // through the hook.
  ED_uvedit_hooks_install();
  EXPECT_EQ(ED_editor_hooks.operatortypes[ED_OPS_UV], ED_uvedit_register_operators);
}

// The two refusals differ in their result: a failed poll comes back as OPERATOR_PASS_THROUGH
// without the operator running, while one that runs and gives up returns OPERATOR_CANCELLED and
// can leave a report.
TEST_F(UvEditOps, PollNeedsUvsAndTheCursorOperatorsAnImageEditor)
{
  // The last argument leaves out the UV layer. A fourth index of 0 marks the face as a triangle.
  edit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}}, false);
  EXPECT_EQ(call("UV_OT_weld"), OPERATOR_PASS_THROUGH) << "no UV layer";
  // Adding the layer is the only change between the two weld calls, so the new result comes from
  // the poll finding UVs.
  EM_data_layer_add(em, &em->fdata, CDMTFace);
  EXPECT_EQ(call("UV_OT_weld"), OPERATOR_FINISHED);
  EXPECT_EQ(call("UV_OT_cursor_set"), OPERATOR_FINISHED);

  // From here on the context has no image editor. The weld still runs, as it needs only the mesh,
  // while the two cursor operators have no 2D cursor to work on.
  without_image_editor();
  EXPECT_EQ(call("UV_OT_weld"), OPERATOR_FINISHED);
  // Both ways in are tried, since execution and invocation must each be stopped by the poll before
  // the operator touches the space.
  for (const char *idname : {"UV_OT_cursor_set", "UV_OT_snap_cursor"}) {
    EXPECT_EQ(call(idname), OPERATOR_PASS_THROUGH) << idname;
    EXPECT_EQ(invoke_at(idname, 10, 10), OPERATOR_PASS_THROUGH) << idname;
  }
  /* Pixel and cursor snapping of the selection say why they cannot run. */
  EXPECT_EQ(call("UV_OT_snap_selection"), OPERATOR_CANCELLED);
  // No target was set, so the default 0 was used, which is the pixel grid. The grid depends on the
  // image shown, and there is no editor to ask for it.
  EXPECT_EQ(last_report, "Snapping to pixels needs an image editor");
  EXPECT_EQ(call("UV_OT_snap_selection", [](PointerRNA *p) { RNA_enum_set(p, "target", 1); }),
            OPERATOR_CANCELLED);
  EXPECT_EQ(last_report, "Snapping to the 2D cursor needs an image editor");
  // Target 2 takes its positions from the unselected UVs of the mesh, so it is the one target that
  // finishes without an editor.
  EXPECT_EQ(call("UV_OT_snap_selection", [](PointerRNA *p) { RNA_enum_set(p, "target", 2); }),
            OPERATOR_FINISHED);
}

// Runs align and weld on the same four UVs with three of them selected, and compares every
// selected coordinate, so that a change on the wrong axis shows as well.
TEST_F(UvEditOps, AlignAutoPicksTheAxisOfLeastSpreadAndWeldGoesToTheBoundsCentre)
{
  quad_and_triangle();
  // An axis of 0 means that the property is not set, as in the weld row. The u and v arrays hold
  // the expected values of the three selected corners.
  struct Case {
    const char *name, *idname;
    int axis;
    float u[3], v[3];
  } cases[] = {
      /* spread 0.2 in u, 0.5 in v: the v extent is larger, so u is aligned */
      {"auto", "UV_OT_align", 'a', {0.4f, 0.4f, 0.4f}, {0.0f, 0.5f, 0.3f}},
      {"y", "UV_OT_align", 'y', {0.3f, 0.5f, 0.4f}, {0.25f, 0.25f, 0.25f}},
      /* the bounds centre (0.4, 0.25), not the mean (0.4, 0.267) */
      {"weld", "UV_OT_weld", 0, {0.4f, 0.4f, 0.4f}, {0.25f, 0.25f, 0.25f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The operators move the UVs, so each case writes them again. The selected bounds are 0.3 to
    // 0.5 in u and 0 to 0.5 in v, with the centre at (0.4, 0.25). Counting the unselected corner
    // at 0.9 would move that centre to (0.6, 0.45).
    set_uvs(0, {{{0.3f, 0.0f}, {0.5f, 0.5f}, {0.4f, 0.3f}, {0.9f, 0.9f}}});
    select_corners(0, {0, 1, 2});
    // Notes left by an earlier case would satisfy the check at the end of this one, so the queue
    // is emptied before the call.
    notes_clear();
    EXPECT_EQ(call(c.idname,
                   [&](PointerRNA *p) {
                     if (c.axis) {
                       RNA_enum_set(p, "axis", c.axis);
                     }
                   }),
              OPERATOR_FINISHED);
    for (int i = 0; i < 3; i++) {
      EXPECT_FLOAT_EQ(tf(0)->uv[i][0], c.u[i]) << i;
      EXPECT_FLOAT_EQ(tf(0)->uv[i][1], c.v[i]) << i;
    }
    EXPECT_FLOAT_EQ(tf(0)->uv[3][0], 0.9f) << "unselected corner stays";
    EXPECT_TRUE(queued(UV_NOTE_DATA, obedit->data));
  }
}

// Checks that averages and bounds centres are computed without an overflow on the way, which would
// leave infinity or NaN in the mesh.
TEST_F(UvEditOps, UvsNearTheFloatLimitStayFinite)
{
  quad_and_triangle();
  struct Case {
    const char *name, *idname;
    bool use_limit;
  } cases[] = {
      {"weld", "UV_OT_weld", false},
      /* vertex 1's two UVs sum beyond the float range */
      {"stitch with limit", "UV_OT_stitch", true},
      {"stitch", "UV_OT_stitch", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Corner 1 of the quad and corner 0 of the triangle are the two UVs of vertex 1, both at
    // FLT_MAX. Adding them before halving gives infinity, though their mean is FLT_MAX itself.
    set_uvs(0, {{{0, 0}, {FLT_MAX, FLT_MAX}, {1, 1}, {0, 1}}});
    // For the weld, the selected u values run from 0.9 * FLT_MAX to FLT_MAX. The sum of these
    // bounds is also beyond the range, while their centre is inside it.
    set_uvs(1, {{{FLT_MAX, FLT_MAX}, {FLT_MAX * 0.9f, 0.5f}, {1, 1}, {0, 0}}});
    select_corners(0, {1});
    select_corners(1, {0, 1});
    EXPECT_EQ(call(c.idname,
                   [&](PointerRNA *p) {
                     // The property belongs to the stitch cases, so the weld leaves its properties
                     // as they are.
                     if (std::strcmp(c.idname, "UV_OT_stitch") == 0) {
                       RNA_boolean_set(p, "use_limit", c.use_limit);
                     }
                   }),
              OPERATOR_FINISHED);
    EXPECT_TRUE(finite_uvs(tf(0)));
    EXPECT_TRUE(finite_uvs(tf(1)));
    // The two UVs of vertex 1 started equal and must end equal. The comparison is exact, since one
    // result has to be written to both corners.
    EXPECT_EQ(tf(0)->uv[1][0], tf(1)->uv[0][0]);
  }
}

// The stitch works per mesh vertex: the selected UVs of one vertex are averaged, and with the
// limit on only those that lie close enough together.
TEST_F(UvEditOps, StitchWithALimitLeavesALoneCornerAndWithoutOneJoinsEveryVertex)
{
  quad_and_triangle();
  /* Vertex 1: quad corner 1 and triangle corner 0; vertex 2: quad corner 2, triangle corner 2. */
  struct Case {
    // The three numbers are the expected u of the two corners at vertex 1 and of the quad's corner
    // at vertex 2.
    const char *name;
    bool use_limit;
    float quad1_u, tri0_u, quad2_u;
  } cases[] = {
      /* 0.005 apart: one run, mean; 0.5 apart: two runs of one, unchanged */
      {"limit", true, 1.0025f, 1.0025f, 1.0f},
      {"no limit", false, 1.0025f, 1.0025f, 1.25f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Together with the triangle below, vertex 1 has u values 1.0 and 1.005, whose mean is 1.0025.
    // Vertex 2 has 1.0 and 1.5, which are further apart than the default limit of 0.01; without
    // the limit they meet at 1.25.
    set_uvs(0, {{{0, 0}, {1.0f, 0}, {1.0f, 1}, {0, 1}}});
    set_uvs(1, {{{1.005f, 0}, {2, 0.5f}, {1.5f, 1}, {0, 0}}});
    // Every corner is selected, so vertices 0, 3 and 4 take part with a single UV each and have
    // nothing to be joined to.
    select_corners(0, {0, 1, 2, 3});
    select_corners(1, {0, 1, 2});
    EXPECT_EQ(
        call("UV_OT_stitch", [&](PointerRNA *p) { RNA_boolean_set(p, "use_limit", c.use_limit); }),
        OPERATOR_FINISHED);
    EXPECT_FLOAT_EQ(tf(0)->uv[1][0], c.quad1_u);
    EXPECT_FLOAT_EQ(tf(1)->uv[0][0], c.tri0_u);
    EXPECT_FLOAT_EQ(tf(0)->uv[2][0], c.quad2_u);
  }

  /* Nothing selected in the mesh: no vertex map, cancelled. */
  EM_flag_clear_all(em, EM_SELECT);
  EXPECT_EQ(call("UV_OT_stitch"), OPERATOR_CANCELLED);
}

// With the same-image option on, a face counts as shown only if its own image is the one in the
// editor. All four operators have to skip the triangle, even though its corners are selected.
TEST_F(UvEditOps, SameImageFilterKeepsFacesOfAnotherImageUnchanged)
{
  quad_and_triangle();
  Image *shown = QKE_image_alloc("Shown", IMA_SRC_GENERATED, IMA_TYPE_IMAGE);
  Image *other = QKE_image_alloc("Other", IMA_SRC_GENERATED, IMA_TYPE_IMAGE);
  // The quad carries the image that the editor shows and the triangle a different one, so the
  // filter has one face to keep and one to drop.
  sima.image = shown;
  tf(0)->tpage = shown;
  tf(1)->tpage = other;
  scene->toolsettings->uv_flag = UV_SHOW_SAME_IMAGE;
  for (const char *idname : {"UV_OT_weld", "UV_OT_stitch", "UV_OT_snap_selection", "UV_OT_pin"}) {
    SCOPED_TRACE(idname);
    /* vertex 1's UVs lie within the stitch limit of each other */
    set_uvs(0, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    // Each operator would leave a mark here if it reached the triangle. Pixel snapping, for
    // example, would turn 1.001 into 1.0, as 1.001 * 256 + 0.5 is 256.756, and 2.3 into 589 / 256.
    set_uvs(1, {{{1.001f, 0.001f}, {2.3f, 0.5f}, {1, 1}, {0, 0}}});
    select_corners(0, {0, 1, 2, 3});
    select_corners(1, {0, 1, 2});
    tf(1)->unwrap = 0;
    // The result is not compared, since the quad may well be changed; what counts is that the
    // triangle's UVs and pins are as before.
    call(idname);
    EXPECT_FLOAT_EQ(tf(1)->uv[0][0], 1.001f);
    EXPECT_FLOAT_EQ(tf(1)->uv[1][0], 2.3f);
    EXPECT_EQ(tf(1)->unwrap, 0);
  }
}

// Covers both targets of the cursor snap: the pixel grid with and without an image, cursor values
// that are huge or not a number, and the centre of the selection.
TEST_F(UvEditOps, SnapCursorToPixelsAndToTheSelection)
{
  quad_and_triangle();
  /* No image: a 256 x 256 grid; the integer part of c * 256 + 0.5. */
  sima.cursor[0] = 0.1234f;
  // The negative value tells truncation from rounding down: -0.003 * 256 + 0.5 is -0.268, whose
  // integer part is 0, where a floor would give -1.
  sima.cursor[1] = -0.003f;
  EXPECT_EQ(call("UV_OT_snap_cursor"), OPERATOR_FINISHED);
  // 0.1234 * 256 + 0.5 is 32.09, so the cursor lands on pixel 32.
  EXPECT_FLOAT_EQ(sima.cursor[0], 32.0f / 256.0f);
  EXPECT_FLOAT_EQ(sima.cursor[1], 0.0f);
  EXPECT_TRUE(queued(UV_NOTE_IMAGE_SPACE, &sima));

  /* An 8 x 4 image: eighths in u, quarters in v. */
  Image *ima = QKE_image_alloc("Grid", IMA_SRC_GENERATED, IMA_TYPE_IMAGE);
  // The generated size sets the grid. In u, 0.3 * 8 + 0.5 is 2.9, which gives 2 / 8; in v, 0.4 * 4
  // + 0.5 is 2.1, which gives 2 / 4. The differing sides would expose swapped axes.
  ima->gen_x = 8;
  ima->gen_y = 4;
  sima.image = ima;
  sima.cursor[0] = 0.3f;
  sima.cursor[1] = 0.4f;
  EXPECT_EQ(call("UV_OT_snap_cursor"), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(sima.cursor[0], 0.25f);
  EXPECT_FLOAT_EQ(sima.cursor[1], 0.5f);
  sima.image = nullptr;

  // FLT_MAX times the grid size overflows a float, and its pixel number fits no integer. The snap
  // must still finish and leave a finite cursor.
  sima.cursor[0] = FLT_MAX;
  EXPECT_EQ(call("UV_OT_snap_cursor"), OPERATOR_FINISHED);
  EXPECT_TRUE(std::isfinite(sima.cursor[0]));
  // A NaN has no nearest pixel, so here the operator gives up with a report and does not choose a
  // position.
  sima.cursor[0] = NAN;
  EXPECT_EQ(call("UV_OT_snap_cursor"), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report, "The 2D cursor is not at a finite location");

  // For the cursor, target 1 is the selection; for the snap of the selection, the same number
  // means the cursor.
  auto to_selection = [](PointerRNA *p) { RNA_enum_set(p, "target", 1); };
  // Opposite corners of the quad put the centre at (0.5, 0.5). With two UVs the mean and the
  // bounds centre agree, so this step does not tell them apart.
  select_corners(0, {0, 2});
  select_corners(1, {});
  EXPECT_EQ(call("UV_OT_snap_cursor", to_selection), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(sima.cursor[0], 0.5f);
  EXPECT_FLOAT_EQ(sima.cursor[1], 0.5f);
  select_corners(0, {});
  // The cursor is moved away from 0.5 first, so that a write on the failing path could not go
  // unnoticed.
  sima.cursor[0] = 0.75f;
  EXPECT_EQ(call("UV_OT_snap_cursor", to_selection), OPERATOR_CANCELLED);
  EXPECT_FLOAT_EQ(sima.cursor[0], 0.75f);
}

// Goes through the three targets in the order of their numbers: 0 for pixels, 1 for the 2D cursor,
// 2 for the unselected UVs at the same vertex.
TEST_F(UvEditOps, SnapSelectionToPixelsCursorAndAdjacentUnselected)
{
  quad_and_triangle();
  // The inner lambda takes t by value, because it is used after the outer call has returned.
  auto target = [](int t) { return [t](PointerRNA *p) { RNA_enum_set(p, "target", t); }; };

  // Only u is off the grid: 0.5 * 256 is exactly 128, so v is in place already, while 0.1234 goes
  // to pixel 32.
  set_uvs(0, {{{0.1234f, 0.5f}, {1, 0}, {1, 1}, {0, 1}}});
  select_corners(0, {0});
  select_corners(1, {});
  EXPECT_EQ(call("UV_OT_snap_selection", target(0)), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(tf(0)->uv[0][0], 32.0f / 256.0f);
  EXPECT_TRUE(queued(UV_NOTE_DATA, obedit->data));

  sima.cursor[0] = 0.25f;
  sima.cursor[1] = 0.75f;
  EXPECT_EQ(call("UV_OT_snap_selection", target(1)), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(tf(0)->uv[0][0], 0.25f);
  EXPECT_FLOAT_EQ(tf(0)->uv[0][1], 0.75f);
  // One infinite coordinate is enough to refuse the cursor as a target. The check after the call
  // makes sure that it was not copied into the UVs first.
  sima.cursor[1] = INFINITY;
  EXPECT_EQ(call("UV_OT_snap_selection", target(1)), OPERATOR_CANCELLED);
  EXPECT_TRUE(finite_uvs(tf(0)));

  /* Vertex 1: quad corner 1 selected, triangle corner 0 not; vertex 3 only has quad corner 3. */
  set_uvs(0, {{{0, 0}, {0.9f, 0}, {1, 1}, {0.2f, 0.8f}}});
  set_uvs(1, {{{1.1f, 0.1f}, {2, 0.5f}, {1, 1}, {0, 0}}});
  // The triangle still has no selected corner from the earlier steps, so its UV at vertex 1 is the
  // one unselected neighbour, and the quad's corner takes its position unchanged.
  select_corners(0, {1, 3});
  EXPECT_EQ(call("UV_OT_snap_selection", target(2)), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(tf(0)->uv[1][0], 1.1f);
  EXPECT_FLOAT_EQ(tf(0)->uv[1][1], 0.1f);
  EXPECT_FLOAT_EQ(tf(0)->uv[3][0], 0.2f) << "no unselected UV of its vertex: stays";
  EXPECT_FLOAT_EQ(tf(0)->uv[3][1], 0.8f);

  /* No shown face (nothing selected in the mesh, unsynced): cancelled for every target. */
  EM_flag_clear_all(em, EM_SELECT);
  for (int t = 0; t < 3; t++) {
    EXPECT_EQ(call("UV_OT_snap_selection", target(t)), OPERATOR_CANCELLED) << t;
  }
}

// Corners are pinned by the face's own corner count, so a selection bit left over in the fourth
// place of a triangle must not turn into a pin.
TEST_F(UvEditOps, PinningATriangleNeverSetsTheFourthBit)
{
  quad_and_triangle();
  select_corners(0, {0, 3});
  select_corners(1, {0, 1, 2});
  tf(1)->flag |= UV_CORNER_SEL(3); /* a stray bit of the absent corner */
  EXPECT_EQ(call("UV_OT_pin"), OPERATOR_FINISHED);
  EXPECT_EQ(tf(0)->unwrap, UV_CORNER_PIN(0) | UV_CORNER_PIN(3));
  // The pins of corners 0 to 2 together are 0x70. Following the stray bit would have added 0x80.
  EXPECT_EQ(tf(1)->unwrap, 0x70);
  EXPECT_TRUE(queued(UV_NOTE_DATA, obedit->data));
  // The call replaces the triangle's earlier selection, so only corner 1 is cleared: 0x70 without
  // 0x20 is 0x50.
  select_corners(1, {1});
  EXPECT_EQ(call("UV_OT_pin", [](PointerRNA *p) { RNA_boolean_set(p, "clear", 1); }),
            OPERATOR_FINISHED);
  EXPECT_EQ(tf(1)->unwrap, 0x50);
}

/* Hide without sync selection: which mesh elements lose their selection. */
TEST_F(UvEditOps, HideUnsyncedDeselectsMeshElementsByModeAndSwap)
{
  // The mesh has five vertices: the quad uses 0 to 3, and the triangle uses 1, 4 and 2. The two
  // share vertices 1 and 2, which is why a change to one face can reach the other when the
  // selection is flushed.
  struct Case {
    const char *name;
    short selectmode;
    bool face_mode, swap;
    std::initializer_list<int> quad_uvs; /* selected UV corners of the quad; triangle: none */
    bool quad_selected, tri_selected;
    std::initializer_list<int> selected_verts;
  } cases[] = {
      /* vertex mode: the vertices of selected UVs, then flushed */
      {"vertex", SCE_SELECT_VERTEX, false, false, {0}, false, true, {1, 2, 3, 4}},
      {"vertex swap", SCE_SELECT_VERTEX, false, true, {0}, false, false, {0}},
      /* face select mode: faces with any selected UV (swap: none), re-selected and flushed */
      {"face", SCE_SELECT_FACE, false, false, {0}, false, true, {1, 2, 4}},
      {"face swap", SCE_SELECT_FACE, false, true, {0}, true, false, {0, 1, 2, 3}},
      /* face mode (0x40): a face goes when all its UVs are selected (swap: when not all) */
      /* the quad's vertices go with it, and the flush takes the triangle that shares two */
      {"face mode", SCE_SELECT_VERTEX, true, false, {0, 1, 2, 3}, false, false, {4}},
      {"face mode partial", SCE_SELECT_VERTEX, true, false, {0, 1}, true, true, {0, 1, 2, 3, 4}},
      {"face mode swap", SCE_SELECT_VERTEX, true, true, {0, 1}, false, false, {}},
      /* in face select mode only the face and its edges lose the flag */
      {"face mode, face select",
       SCE_SELECT_FACE,
       true,
       false,
       {0, 1, 2, 3},
       false,
       true,
       {0, 1, 2, 3, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    scene->toolsettings->selectmode = c.selectmode;
    quad_and_triangle();
    // Face mode is the bit 0x40 of the space's flags and is independent of the mesh select mode,
    // so the cases combine the two.
    sima.flag = c.face_mode ? 0x40 : 0;
    select_corners(0, c.quad_uvs);
    select_corners(1, {});
    notes_clear();
    EXPECT_EQ(call("UV_OT_hide", [&](PointerRNA *p) { RNA_boolean_set(p, "unselected", c.swap); }),
              OPERATOR_FINISHED);
    EXPECT_EQ(bool(face(0)->select & EM_SELECT), c.quad_selected);
    EXPECT_EQ(bool(face(1)->select & EM_SELECT), c.tri_selected);
    std::vector<int> verts;
    // The vertices are collected by index in ascending order, so that a failure prints the whole
    // set and not just one differing vertex.
    for (int i = 0; i < 5; i++) {
      if (vert(i)->select & EM_SELECT) {
        verts.push_back(i);
      }
    }
    EXPECT_EQ(verts, std::vector<int>(c.selected_verts));
    // This holds in every case, including the one where the quad stays selected in the mesh: its
    // UV bits are gone although the face remains shown.
    EXPECT_EQ(tf(0)->flag & UV_FACE_SEL_ALL, 0) << "UV bits of mesh-selected faces cleared";
    // Without sync selection a face is shown because it is selected in the mesh. Deselecting it is
    // enough to take it out of view, and the hide flag stays untouched.
    EXPECT_EQ(face(0)->hide, 0) << "nothing is hidden in the mesh";
    EXPECT_TRUE(queued(UV_NOTE_SELECT, obedit->data));
    edit_mesh_free(obedit);
  }
  // The last case has freed its edit mesh, so the pointer is cleared to keep later steps from
  // taking it for a live object.
  obedit = nullptr;
}

TEST_F(UvEditOps, FaceModeIsOffWithoutAnImageEditor)
{
  quad_and_triangle();
  // The bit is set and stays set. The test shows that it is ignored without an editor, not that it
  // is absent.
  sima.flag = 0x40;
  without_image_editor();
  /* Face mode would keep the quad (not all its UVs selected); without it vertex 0 goes. */
  select_corners(0, {0});
  select_corners(1, {});
  EXPECT_EQ(call("UV_OT_hide"), OPERATOR_FINISHED);
  EXPECT_FALSE(vert(0)->select & EM_SELECT);
  // The quad follows its vertex: once vertex 0 is deselected, the flush can't leave the face
  // selected.
  EXPECT_FALSE(face(0)->select & EM_SELECT);
}

TEST_F(UvEditOps, HideAndRevealInSyncSelectionHideMeshElements)
{
  quad_and_triangle();
  scene->toolsettings->uv_flag = UV_SYNC_SELECTION;
  EM_flag_clear_all(em, EM_SELECT);
  // Vertex 4 belongs to the triangle alone. Hiding it must take that face along and leave the quad
  // visible, although the faces share an edge.
  vert(4)->select |= EM_SELECT;
  EXPECT_EQ(call("UV_OT_hide"), OPERATOR_FINISHED);
  EXPECT_TRUE(vert(4)->hide);
  EXPECT_TRUE(face(1)->hide);
  EXPECT_FALSE(face(0)->hide);
  EXPECT_EQ(call("UV_OT_reveal"), OPERATOR_FINISHED);
  EXPECT_FALSE(face(1)->hide);
  EXPECT_TRUE(vert(4)->select & EM_SELECT) << "revealed elements come back selected";
  EXPECT_TRUE(queued(UV_NOTE_SELECT, obedit->data));
}

/* Reveal without sync selection: the unhidden, unselected faces come back. */
TEST_F(UvEditOps, RevealUnsyncedSelectsFacesAndTheirUvsByMode)
{
  // Sticky decides the outcome only in vertex mode together with face mode, which is why the last
  // two rows differ in that one value.
  struct Case {
    const char *name;
    short selectmode;
    bool face_mode;
    char sticky;
    int quad_flag; /* the quad's UV bits afterwards; the triangle stays selected throughout */
    bool quad_selected;
  } cases[] = {
      /* face select mode: all UVs and the face */
      {"face select", SCE_SELECT_FACE, false, 0, UV_FACE_SEL_ALL, true},
      {"face select, face mode", SCE_SELECT_FACE, true, 1, UV_FACE_SEL_ALL, true},
      /* vertex mode: the UVs of corners whose vertex was unselected (vertices 1, 2 are) */
      {"vertex", SCE_SELECT_VERTEX, false, 1, UV_CORNER_SEL(0) | UV_CORNER_SEL(3), true},
      {"vertex, face mode, sticky", SCE_SELECT_VERTEX, true, 0, UV_CORNER_SEL(0) | UV_CORNER_SEL(3),
       true},
      /* face mode without sticky: only faces none of whose vertices is selected */
      {"vertex, face mode, not sticky", SCE_SELECT_VERTEX, true, 1, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    scene->toolsettings->selectmode = c.selectmode;
    quad_and_triangle();
    EM_flag_clear_all(em, EM_SELECT);
    // Selecting the triangle also selects vertices 1, 4 and 2. The quad is left unselected but
    // with two selected vertices, the state that separates the vertex mode rules: only corners 0
    // and 3 gain UV bits, or the whole face is passed over.
    EM_face_select_flag_set(face(1), 1);
    select_corners(0, {});
    sima.flag = c.face_mode ? 0x40 : 0;
    sima.sticky = c.sticky;
    EXPECT_EQ(call("UV_OT_reveal"), OPERATOR_FINISHED);
    EXPECT_EQ(tf(0)->flag & UV_FACE_SEL_ALL, c.quad_flag);
    EXPECT_EQ(bool(face(0)->select & EM_SELECT), c.quad_selected);
    EXPECT_TRUE(face(1)->select & EM_SELECT);
    // Vertex 0 is not part of the triangle, so it can only have become selected through the quad.
    if (c.quad_selected) {
      EXPECT_TRUE(vert(0)->select & EM_SELECT) << "re-selected with its vertices";
    }
    edit_mesh_free(obedit);
  }
  obedit = nullptr;
}

// A value is taken as UV coordinates directly, also outside 0 to 1, while a click is first
// converted from region pixels through the view.
TEST_F(UvEditOps, CursorSetByValueAndByClick)
{
  quad_and_triangle();
  EXPECT_EQ(call("UV_OT_cursor_set",
                 [](PointerRNA *p) {
                   const float at[2] = {2.5f, -0.5f};
                   RNA_float_set_array(p, "location", at);
                 }),
            OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(sima.cursor[0], 2.5f);
  EXPECT_FLOAT_EQ(sima.cursor[1], -0.5f);
  EXPECT_TRUE(queued(UV_NOTE_IMAGE_SPACE, nullptr));

  // The region shows 100 pixels per UV unit here, so the click at (25, 60) means (0.25, 0.6).
  EXPECT_EQ(invoke_at("UV_OT_cursor_set", 25, 60), OPERATOR_FINISHED);
  EXPECT_FLOAT_EQ(sima.cursor[0], 0.25f);
  EXPECT_FLOAT_EQ(sima.cursor[1], 0.6f);

  EXPECT_EQ(call("UV_OT_cursor_set",
                 [](PointerRNA *p) {
                   const float at[2] = {NAN, 0.0f};
                   RNA_float_set_array(p, "location", at);
                 }),
            OPERATOR_CANCELLED);
  // The cursor still has the place set by the click, so the location is checked before any part of
  // it is stored.
  EXPECT_FLOAT_EQ(sima.cursor[0], 0.25f) << "a non-finite location is refused";
}

// A tile is given as column and row but kept as one index, row * columns + column, both on the
// face and in the space.
TEST_F(UvEditOps, TileSetNeedsATiledEditImageAndTagsSelectedFaces)
{
  quad_and_triangle();
  // The coordinates are captured by value, since the returned setter runs after this lambda has
  // ended.
  auto tile = [](int x, int y) {
    return [x, y](PointerRNA *p) {
      const int t[2] = {x, y};
      RNA_int_set_array(p, "tile", t);
    };
  };
  EXPECT_EQ(call("UV_OT_tile_set", tile(1, 1)), OPERATOR_CANCELLED) << "no edit image";
  Image *ima = tiled_edit_image(4, 2);
  // The image keeps its 4 x 2 division while its tile flag is off, so the division alone is not
  // enough for the operator to run.
  ima->tpageflag = 0;
  EXPECT_EQ(call("UV_OT_tile_set", tile(1, 1)), OPERATOR_CANCELLED) << "not tiled";
  ima->tpageflag = IMA_TILES;

  // The triangle is deselected in the mesh so that there is one face which must not be given the
  // tile.
  face(1)->select = 0;
  EXPECT_EQ(call("UV_OT_tile_set", tile(3, 1)), OPERATOR_FINISHED);
  EXPECT_EQ(tf(0)->tile, 4 * 1 + 3);
  EXPECT_EQ(tf(1)->tile, 0) << "unselected face keeps its tile";
  EXPECT_TRUE(queued(UV_NOTE_DATA, obedit->data));
  EXPECT_TRUE(queued(UV_NOTE_IMAGE_SPACE, nullptr));

  /* A click at (0.6, 0.7) of a 4 x 2 tiling: tile (2, 1), index 6. */
  EXPECT_EQ(invoke_at("UV_OT_tile_set", 60, 70), OPERATOR_FINISHED);
  // The click is scaled by the tiling and cut to whole numbers: 0.6 * 4 gives column 2, 0.7 * 2
  // gives row 1, and 1 * 4 + 2 is 6. The space remembers the index along with the face.
  EXPECT_EQ(sima.curtile, 6);
  EXPECT_EQ(tf(0)->tile, 6);

  /* Faces keep the index in a short: a larger one is refused, not wrapped. */
  EXPECT_EQ(call("UV_OT_tile_set", tile(0, INT_MAX)), OPERATOR_CANCELLED);
  // A row of INT_MAX times four columns exceeds even an int, so the range test can't rely on a
  // product that has already wrapped. The face keeps index 6 from the click.
  EXPECT_NE(last_report.find("out of range"), std::string::npos) << last_report;
  EXPECT_EQ(tf(0)->tile, 6);
}

} // namespace
