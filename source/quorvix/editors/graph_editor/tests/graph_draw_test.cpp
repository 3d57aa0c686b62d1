/* What the curve drawing decides: Bezier segment counts, which parts are drawn over a curve's
 * line under its modifiers and protection, the muted colour, and making ghost curves. */
#include "graph_fixture.h"

#include "ED_screen.h"
#include "UI_resources.h"

#include <cstdio>

namespace
{

// The expected counts fit three times the square root of the length, kept between 1 and 32. A
// length of 16 gives 3 * 4 = 12, 0.2 gives about 1.34 and so 1, and 400 would give 60 but is held
// at 32. A driver curve gets 32 even at length 1.
TEST_F(GraphOps, BezierSegmentsGrowWithTheSquareRootOfTheirLength)
{
  const std::tuple<float, bool, int> cases[] = {
      {16.0f, false, 12}, {1.0f, false, 3}, {400.0f, false, 32}, {0.2f, false, 1},
      {1.0f, true, 32},
  };
  for (auto [dx, driver, segments] : cases) {
    EXPECT_EQ(graph_bezier_segment_count(dx, driver), segments) << dx << " " << driver;
  }
}

TEST_F(GraphOps, ModifiersAndProtectionDecideWhatIsDrawnOverTheLine)
{
  FCurve *cycles = curve(act, nullptr, "location", 0, {{1, 0}, {10, 1}}, FCURVE_VISIBLE);
  QKE_fmodifier_append(&cycles->modifiers, FMODIFIER_TYPE_CYCLES);
  // Cycles repeats the keys and does not replace them, so they stay visible along with their
  // handles.
  EXPECT_EQ(graph_fcurve_draw_parts(&sipo, cycles), GRAPH_DRAW_KEYS | GRAPH_DRAW_HANDLES);

  FCurve *generated = curve(act, nullptr, "location", 1, {{1, 0}, {10, 1}}, FCURVE_VISIBLE);
  QKE_fmodifier_append(&generated->modifiers, FMODIFIER_TYPE_GENERATOR);
  EXPECT_EQ(graph_fcurve_draw_parts(&sipo, generated), 0) << "a lone Generator hides the keys";
  // A muted modifier no longer affects the curve, so its keys come back.
  static_cast<FModifier *>(generated->modifiers.first)->flag |= FMODIFIER_FLAG_MUTED;
  EXPECT_EQ(graph_fcurve_draw_parts(&sipo, generated), GRAPH_DRAW_KEYS | GRAPH_DRAW_HANDLES);

  FCurve *envelope = curve(act, nullptr, "location", 2, {{1, 0}, {10, 1}}, FCURVE_VISIBLE);
  FModifier *env = QKE_fmodifier_append(&envelope->modifiers, FMODIFIER_TYPE_ENVELOPE);
  QKE_fmodifier_set_active(&envelope->modifiers, env);
  EXPECT_EQ(graph_fcurve_draw_parts(&sipo, envelope), 0);
  envelope->flag |= FCURVE_ACTIVE;
  // The envelope's own controls appear once the curve is active; before that neither they nor the
  // keys are drawn.
  EXPECT_EQ(graph_fcurve_draw_parts(&sipo, envelope), GRAPH_DRAW_ENVELOPE);

  FCurve *locked = curve(act, nullptr, "scale", 0, {{1, 0}, {10, 1}},
                         FCURVE_VISIBLE | FCURVE_PROTECTED);
  // The keys of a protected curve are shown but cannot be edited, so the handles are left out.
  EXPECT_EQ(graph_fcurve_draw_parts(&sipo, locked), GRAPH_DRAW_KEYS) << "no handles";
  EXPECT_TRUE(graph_fcurve_locked(locked));
  // The first argument stands for a protected curve and the second for the selected state, so a
  // locked curve swaps the vertex colours for the text ones.
  EXPECT_EQ(graph_vertex_color_id(true, 1), THC_TEXT_HI);
  EXPECT_EQ(graph_vertex_color_id(true, 0), THC_TEXT);
  EXPECT_EQ(graph_vertex_color_id(false, 1), THC_VERTEX_SELECT);

  FCurve *single = curve(act, nullptr, "scale", 1, {{1, 0}}, FCURVE_VISIBLE);
  EXPECT_EQ(graph_fcurve_draw_parts(&sipo, single), GRAPH_DRAW_KEYS) << "one key, no handles";
  sipo.flag = SIPO_NOHANDLES;
  EXPECT_EQ(graph_fcurve_draw_parts(&sipo, cycles), GRAPH_DRAW_KEYS);
  // Assigned and not or-ed, so this also drops the no-handles flag set above. Cycles is not
  // selected yet and loses its keys until the flag is added below.
  sipo.flag = SIPO_SELCUVERTSONLY;
  EXPECT_EQ(graph_fcurve_draw_parts(&sipo, cycles), 0) << "only selected curves show keys";
  cycles->flag |= FCURVE_SELECTED;
  EXPECT_NE(graph_fcurve_draw_parts(&sipo, cycles), 0);
}

// Selection changes just the alpha, from 0.25 to 1. Muting replaces the red, green and blue of the
// curve by the header colour shaded by 50, whatever colour the curve has.
TEST_F(GraphOps, MutedCurvesUseTheLightenedHeaderColour)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}}, FCURVE_VISIBLE);
  fcu->color[0] = 0.1f, fcu->color[1] = 0.2f, fcu->color[2] = 0.3f;
  float c[4];
  graph_fcurve_line_color(fcu, c);
  EXPECT_FLOAT_EQ(c[0], 0.1f);
  EXPECT_FLOAT_EQ(c[3], 0.25f) << "unselected curves are faint";
  fcu->flag |= FCURVE_SELECTED;
  graph_fcurve_line_color(fcu, c);
  EXPECT_FLOAT_EQ(c[3], 1.0f);
  fcu->flag |= FCURVE_MUTED;
  graph_fcurve_line_color(fcu, c);
  float header[3];
  UI_theme_color_get_shade_float3(THC_HEADER, 50, header);
  EXPECT_FLOAT_EQ(c[0], header[0]);
  EXPECT_FLOAT_EQ(c[1], header[1]);
  EXPECT_FLOAT_EQ(c[2], header[2]);
}

TEST_F(GraphOps, GhostsSampleEveryFrameOfARangeOrFailWithAMessage)
{
  FCurve *fcu = curve(act, nullptr, "location", 0, {{1, 0}, {3, 4}},
                      FCURVE_VISIBLE | FCURVE_SELECTED);
  // Left unselected, so it must not get a ghost.
  curve(act, nullptr, "location", 1, {{1, 0}, {3, 4}}, FCURVE_VISIBLE);
  fcu->color[0] = 0.5f;
  AnimFilterContext ac = context();
  graph_ghost_curves_create(&ac, 1, 3);
  ASSERT_EQ(QVI_list_count(&sipo.ghostCurves), 1) << "the selected curve only";
  auto *ghost = static_cast<FCurve *>(sipo.ghostCurves.first);
  // Both ends of the range count, so frames 1 to 3 make three samples. They are stored as plain
  // points, without Bezier keys or a path that would tie the ghost to a property.
  ASSERT_EQ(ghost->totvert, 3);
  EXPECT_EQ(ghost->bezt, nullptr);
  EXPECT_EQ(ghost->rna_path, nullptr);
  EXPECT_FLOAT_EQ(ghost->fpt[0].vec[0], 1.0f);
  EXPECT_FLOAT_EQ(ghost->fpt[2].vec[0], 3.0f);
  EXPECT_FLOAT_EQ(ghost->fpt[2].vec[1], 4.0f);
  // The ghost is darker than its curve by 0.07: 0.5 becomes 0.43.
  EXPECT_FLOAT_EQ(ghost->color[0], 0.43f);

  testing::internal::CaptureStdout();
  // A range that starts and ends on the same frame is refused. The message goes to stdout, hence
  // the capture, and the ghosts made above are removed even though no new ones follow.
  graph_ghost_curves_create(&ac, 1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: Frame range for Ghost F-Curve creation is inappropriate \n");
  EXPECT_EQ(sipo.ghostCurves.first, nullptr) << "the old ghosts are gone too";
}

TEST_F(GraphOps, GhostOperatorsCreateForTheViewAndClearOnlyWhatExists)
{
  curve(act, nullptr, "location", 0, {{1, 0}, {3, 4}}, FCURVE_VISIBLE | FCURVE_SELECTED);
  // The view's edges lie between frames and are cut down to whole ones: 0.7 becomes 0 and 10.9
  // becomes 10, which makes 11 samples with both ends counted.
  region.v2d.cur.xmin = 0.7f;
  region.v2d.cur.xmax = 10.9f;
  // With no ghosts there is nothing to clear, so the operator cancels instead of finishing.
  EXPECT_EQ(exec(op("GRAPH_OT_ghost_curves_clear")), OPERATOR_CANCELLED);
  EXPECT_EQ(exec(op("GRAPH_OT_ghost_curves_create")), OPERATOR_FINISHED);
  ASSERT_NE(sipo.ghostCurves.first, nullptr);
  EXPECT_EQ(static_cast<FCurve *>(sipo.ghostCurves.first)->totvert, 11) << "frames 0..10";
  EXPECT_EQ(exec(op("GRAPH_OT_ghost_curves_clear")), OPERATOR_FINISHED);
  EXPECT_EQ(sipo.ghostCurves.first, nullptr);
}

TEST_F(GraphOps, ViewAllWithoutCurvesShowsTheDefaultRangeWidened)
{
  scene->r.sfra = 1;
  scene->r.efra = 101;
  EXPECT_EQ(exec(op("GRAPH_OT_view_all")), OPERATOR_FINISHED);
  // The scene's range of 1 to 101 is 100 frames long and gets a tenth more on both sides, giving
  // -9 and 111. The values fit a default of -5 to 5 widened the same way by 1.
  EXPECT_FLOAT_EQ(region.v2d.cur.xmin, -9.0f);
  EXPECT_FLOAT_EQ(region.v2d.cur.xmax, 111.0f);
  EXPECT_FLOAT_EQ(region.v2d.cur.ymin, -6.0f);
  EXPECT_FLOAT_EQ(region.v2d.cur.ymax, 6.0f);
  AnimFilterContext ac = context();
  // Without a scene the extents come from fixed frame numbers, and no margin is added at this
  // level.
  ac.scene = nullptr;
  float x0, x1, y0, y1;
  graph_keyframe_extents(&ac, &x0, &x1, &y0, &y1);
  EXPECT_FLOAT_EQ(x0, -5.0f) << "no scene";
  EXPECT_FLOAT_EQ(x1, 100.0f);
}

TEST_F(GraphOps, ButtonsRegionIsMadeHiddenAfterTheMainRegionOnce)
{
  ARegion *buttons = graph_buttons_region_ensure(&area);
  ASSERT_NE(buttons, nullptr);
  // The new region goes directly behind the main one in the area's list, not just somewhere in it.
  EXPECT_EQ(region.next, buttons);
  EXPECT_EQ(buttons->regiontype, RGN_TYPE_UI);
  EXPECT_EQ(buttons->alignment, RGN_ALIGN_RIGHT);
  EXPECT_EQ(buttons->flag & RGN_FLAG_HIDDEN, RGN_FLAG_HIDDEN);
  EXPECT_EQ(graph_buttons_region_ensure(&area), buttons) << "found, not made again";
  EXPECT_EQ(QVI_list_count(&area.regionbase), 2);
  // The region was allocated by the call under test and linked into the fixture's area, so it is
  // taken out of the list before it is freed.
  QVI_list_unlink(&area.regionbase, buttons);
  MEM_free_block(buttons);
  // An area with no regions has no main region to insert after, so nothing is made and the result
  // is null.
  ScrArea empty = {};
  EXPECT_EQ(graph_buttons_region_ensure(&empty), nullptr) << "no main region";
}

} // namespace
