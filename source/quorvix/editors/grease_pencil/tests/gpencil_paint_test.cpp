/* Painting grease-pencil strokes in an image editor area, replayed through exec as a script would
 * and sample by sample as the window manager would: filtering, straight lines, the eraser,
 * tablet samples and the stroke buffer filling up. */
#include "gpencil_test_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_gpencil.h"
#include "RNA_access.h"
#include "WM_event_types.h"

#include "gpencil_types.h"
#include "node_types.h"

#include <cstring>
#include <string>

namespace
{

// Paints through the draw operator and checks the strokes left in the grease-pencil data. Most
// tests give sample lists to paint(), which runs exec, and read the result back with strokes();
// the tablet test calls init, apply-event and exit itself. The expected numbers rest on the filter
// distances 1 and 2, the eraser radius 5 and the 200-pixel region set by the fixture. Strokes
// gather in sima.gpd from one paint() to the next within a test, so cases that need a fresh start
// set it to null.
class GpencilPaintTest : public GpencilImageAreaTest
{
};

TEST_F(GpencilPaintTest, MovesWithinTheFilterDistancesAreDropped)
{
  /* Manhattan 1 wants both axes above 1 pixel, Euclidean 2 a distance above 2. */
  const struct {
    const char *name;
    float dx, dy;
    // 1 when the second sample is dropped, 2 when kept. Passing either test is enough: (2, 2) has
    // both axes above 1 and (0, 3) is 3 long, while (1, 1) is only about 1.41 long and fails both.
    int points;
  } cases[] = {
      {"(1, 1) is too short either way", 1, 1, 1},
      {"(2, 2) passes the Manhattan test", 2, 2, 2},
      {"(2, 0) is exactly the Euclidean distance", 2, 0, 1},
      {"(0, 3) passes the Euclidean test", 0, 3, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the operator create new data for each case; otherwise strokes would pile up and the
    // count of one below would fail.
    sima.gpd = nullptr;
    ASSERT_EQ(paint(GP_PAINTMODE_DRAW, {{50, 50}, {50 + c.dx, 50 + c.dy}}), OPERATOR_FINISHED);
    ASSERT_NE(sima.gpd, nullptr);
    std::vector<bGPDstroke *> got = strokes();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->totpoints, c.points);
    EXPECT_FLOAT_EQ(got[0]->points[0].x, pct(50));
    EXPECT_EQ(got[0]->flag, 0) << "no image shown: a screen stroke";
    EXPECT_EQ(got[0]->thickness, 3);
  }
  EXPECT_EQ(QKE_globals.flags & GP_GLOBAL_PAINTING, 0);
  /* With no image to stick to, the data stops asking for view-aligned strokes. */
  EXPECT_EQ(sima.gpd->flag & GP_DATA_VIEWALIGN, 0);
  EXPECT_EQ(sima.gpd->sbuffer, nullptr);
}

TEST_F(GpencilPaintTest, StraightLinesKeepTheFirstAndLastSample)
{
  ASSERT_EQ(paint(GP_PAINTMODE_DRAW_STRAIGHT, {{20, 30}}), OPERATOR_FINISHED);
  // Goes into the same data and frame as the one-point stroke above, hence second in the list. The
  // samples between first and last leave no point.
  ASSERT_EQ(paint(GP_PAINTMODE_DRAW_STRAIGHT, {{20, 30}, {60, 80}, {90, 10}, {150, 120}}),
            OPERATOR_FINISHED);
  std::vector<bGPDstroke *> got = strokes();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->totpoints, 1);
  ASSERT_EQ(got[1]->totpoints, 2);
  EXPECT_FLOAT_EQ(got[1]->points[0].x, pct(20));
  EXPECT_FLOAT_EQ(got[1]->points[0].y, pct(30));
  EXPECT_FLOAT_EQ(got[1]->points[1].x, pct(150));
  EXPECT_FLOAT_EQ(got[1]->points[1].y, pct(120));
}

TEST_F(GpencilPaintTest, SmoothingAndSimplifyingFollowThePreferences)
{
  const struct {
    const char *name;
    short settings;
    int mode, samples, points;
    // From samples at 10, 20, 30 and 40, smoothing moves the first towards its neighbour, to 14;
    // simplifying leaves their mean, (10 + 20 + 30 + 40) / 4 = 25.
    float first_x; /* pixels */
  } cases[] = {
      {"smoothed: each point pulled towards its neighbours", GP_PAINT_DOSMOOTH,
       GP_PAINTMODE_DRAW, 4, 4, 14},
      {"simplified: four points become one", GP_PAINT_DOSIMPLIFY, GP_PAINTMODE_DRAW, 4, 1, 25},
      {"three points are kept, not simplified away", GP_PAINT_DOSIMPLIFY, GP_PAINTMODE_DRAW, 3,
       3, 10},
      {"straight lines are left alone", GP_PAINT_DOSMOOTH | GP_PAINT_DOSIMPLIFY,
       GP_PAINTMODE_DRAW_STRAIGHT, 4, 2, 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QKE_userdef.gp_settings = c.settings;
    sima.gpd = nullptr;
    std::vector<std::pair<float, float>> samples;
    for (int k = 1; k <= c.samples; k++) {
      // Steps of 10 px exceed the Euclidean distance of 2, so the filter drops none and the counts
      // show only the setting's effect.
      samples.push_back({float(10 * k), 10.0f});
    }
    ASSERT_EQ(paint(c.mode, samples), OPERATOR_FINISHED);
    std::vector<bGPDstroke *> got = strokes();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->totpoints, c.points);
    EXPECT_FLOAT_EQ(got[0]->points[0].x, pct(c.first_x));
  }
}

TEST_F(GpencilPaintTest, ErasingTheMiddleSplitsAndTheFirstSegmentShortens)
{
  bGPDstroke *stroke = ten_point_stroke();
  /* Within 5 px of the fifth point (x = 90): the segment into it is cut there. */
  ASSERT_EQ(paint(GP_PAINTMODE_ERASER, {{92, 100}}), OPERATOR_FINISHED);
  std::vector<bGPDstroke *> got = strokes();
  ASSERT_EQ(got.size(), 2u);
  // All ten points survive the cut: 10, 30 and 50 stay in the original stroke, 70 to 190 go to a
  // new one behind it.
  EXPECT_EQ(got[0], stroke);
  EXPECT_EQ(got[0]->totpoints, 3);
  EXPECT_EQ(got[1]->totpoints, 7);
  EXPECT_FLOAT_EQ(got[1]->points[0].x, pct(70));
  EXPECT_EQ(got[1]->thickness, 3);

  /* The first point goes; the stroke stays one. */
  ASSERT_EQ(paint(GP_PAINTMODE_ERASER, {{12, 100}}), OPERATOR_FINISHED);
  // Collected anew, because erasing changes the list and can remove strokes that the old pointers
  // name.
  got = strokes();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->totpoints, 2);
  EXPECT_FLOAT_EQ(got[0]->points[0].x, pct(30));

  /* A two-point stroke touched anywhere goes altogether; far away nothing changes. */
  ASSERT_EQ(paint(GP_PAINTMODE_ERASER, {{150, 150}, {48, 101}}), OPERATOR_FINISHED);
  got = strokes();
  ASSERT_EQ(got.size(), 1u);
  // (150, 150) is 50 px off the line y = 100, far outside the radius of 5; (48, 101) is about 2.2
  // px from the point at 50 and takes the stroke of 30 and 50.
  EXPECT_EQ(got[0]->totpoints, 7);
}

TEST_F(GpencilPaintTest, TheFirstTabletSampleAtFullPressureIsIgnored)
{
  wmTabletData pen = {1, 1.0f, 0.0f, 0.0f};
  const struct {
    const char *name;
    bool tablet;
    float pressure;
    // Samples stored in the operator and points in the finished stroke alike; 1 means the first
    // event was skipped.
    int recorded;
  } cases[] = {
      {"tablet at full pressure", true, 1.0f, 1},
      {"tablet pressing lightly", true, 0.5f, 2},
      {"mouse", false, 1.0f, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wmOperator *op = draw_op(GP_PAINTMODE_DRAW);
    // Driven by hand because tablet data arrives with events, which paint() does not use.
    ASSERT_TRUE(gp_draw_init(C, op));
    EXPECT_NE(QKE_globals.flags & GP_GLOBAL_PAINTING, 0);
    pen.pressure = c.pressure;
    wmEvent event{};
    event.kind = LEFTMOUSE;
    event.win_x = 40;
    event.win_y = 40;
    if (c.tablet) {
      event.data_kind = WM_EVENT_DATA_TABLET;
      event.data = &pen;
    }
    gp_draw_apply_event(op, &event);
    event.kind = MOUSEMOVE;
    event.win_x = 60;
    event.win_y = 60;
    gp_draw_apply_event(op, &event);
    EXPECT_EQ(recorded(op), c.recorded);
    gp_draw_exit(C, op);
    std::vector<bGPDstroke *> got = strokes();
    ASSERT_FALSE(got.empty());
    // Strokes of earlier cases are still in sima.gpd, so the newest is at the back.
    bGPDstroke *last = got.back();
    ASSERT_EQ(last->totpoints, c.recorded);
    /* Event positions count from the region's corner plus one. */
    EXPECT_FLOAT_EQ(last->points[0].x, pct(c.recorded == 2 ? 41 : 61));
    // The move event still carries the pen, so full pressure is refused for the first sample only.
    EXPECT_FLOAT_EQ(last->points[0].pressure, c.pressure);
  }
}

TEST_F(GpencilPaintTest, AFullBufferContinuesInANewStroke)
{
  std::vector<std::pair<float, float>> samples;
  // One sample more than the buffer holds. Steps of 3 px pass the filter, and the last x, 3 * 5001
  // = 15003, stays below the 16-bit limit of 32767.
  for (int k = 1; k <= GP_STROKE_BUFFER_MAX + 1; k++) {
    samples.push_back({float(3 * k), 10.0f});
  }
  ASSERT_EQ(paint(GP_PAINTMODE_DRAW, samples), OPERATOR_FINISHED);
  std::vector<bGPDstroke *> got = strokes();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->totpoints, GP_STROKE_BUFFER_MAX);
  // The new stroke repeats the last two samples of the full one before the sample that did not
  // fit, so the pieces overlap: 2 + 1 = 3.
  ASSERT_EQ(got[1]->totpoints, 3);
  /* Samples 4999, 5000 and 5001. */
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(got[1]->points[i].x, pct(float(3 * (4999 + i)))) << i;
  }
}

TEST_F(GpencilPaintTest, BufferedPositionsAreClampedToSixteenBits)
{
  // Each coordinate is limited on its own: 100000, 40000 and 70000 become 32767, and -100000
  // becomes -32768.
  ASSERT_EQ(paint(GP_PAINTMODE_DRAW, {{100000, -100000}, {40000, 70000}}), OPERATOR_FINISHED);
  std::vector<bGPDstroke *> got = strokes();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0]->totpoints, 2);
  EXPECT_FLOAT_EQ(got[0]->points[0].x, pct(32767));
  EXPECT_FLOAT_EQ(got[0]->points[0].y, pct(-32768));
  EXPECT_FLOAT_EQ(got[0]->points[1].x, pct(32767));
  EXPECT_FLOAT_EQ(got[0]->points[1].y, pct(32767));
}

TEST_F(GpencilPaintTest, StrokesStickToAShownImageInItsView)
{
  const float black[4] = {0, 0, 0, 1};
  sima.image = QKE_image_add_generated("Shown", 8, 8, 0, IMA_GENTYPE_BLANK, black);
  ASSERT_NE(sima.image, nullptr);
  // The view spans 0 to 1 over 200 px, so 50 px is 50 / 200 = 0.25 and 150 px is 0.75; the
  // tolerance of 0.01 is 2 px.
  region.v2d.cur = {0.0f, 1.0f, 0.0f, 1.0f};
  region.v2d.mask = {0, kRegion, 0, kRegion};
  ASSERT_EQ(paint(GP_PAINTMODE_DRAW, {{50, 150}}), OPERATOR_FINISHED);
  sima.image = nullptr;
  std::vector<bGPDstroke *> got = strokes();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->flag, GP_STROKE_2DSPACE);
  EXPECT_NEAR(got[0]->points[0].x, 0.25f, 0.01f);
  EXPECT_NEAR(got[0]->points[0].y, 0.75f, 0.01f);
  EXPECT_NE(sima.gpd->flag & GP_DATA_VIEWALIGN, 0);
}

TEST_F(GpencilPaintTest, NodeEditorStrokesLiveInItsTreeAndView)
{
  bNodeTree tree{};
  SpaceNode snode{};
  snode.spacetype = SPACE_NODE;
  snode.nodetree = &tree;
  ScrArea node_area{};
  node_area.spacetype = SPACE_NODE;
  QVI_list_push_back(&node_area.spacedata, &snode);
  CTX_set_area(C, &node_area);
  CTX_set_region(C, &region);
  // 200 units over 200 px, starting at -100: 100 px lands on 0 and 150 px on 50.
  region.v2d.cur = {-100.0f, 100.0f, -100.0f, 100.0f};
  region.v2d.mask = {0, kRegion, 0, kRegion};
  ASSERT_EQ(paint(GP_PAINTMODE_DRAW, {{100, 150}, {150, 150}}), OPERATOR_FINISHED);
  ASSERT_NE(tree.gpd, nullptr);
  EXPECT_EQ(sima.gpd, nullptr);
  // The tree's lists are walked by hand because strokes() reads only the image space.
  auto *layer = static_cast<bGPDlayer *>(tree.gpd->layers.first);
  ASSERT_NE(layer, nullptr);
  auto *stroke = static_cast<bGPDstroke *>(static_cast<bGPDframe *>(layer->frames.first)->strokes.first);
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(stroke->flag, GP_STROKE_2DSPACE);
  EXPECT_NEAR(stroke->points[0].x, 0.0f, 1.0f);
  EXPECT_NEAR(stroke->points[0].y, 50.0f, 1.0f);
  EXPECT_NEAR(stroke->points[1].x, 50.0f, 1.0f);
}

TEST_F(GpencilPaintTest, NothingIsPaintedWithoutAPlaceOrOnALockedLayer)
{
  sima.gpd = QKE_gpencil_data_create("GPencil");
  bGPDlayer *layer = QKE_gpencil_layer_create(sima.gpd);
  layer->flag |= GP_LAYER_LOCKED;
  EXPECT_EQ(paint(GP_PAINTMODE_DRAW, {{10, 10}, {50, 50}}), OPERATOR_CANCELLED);
  // The refusal comes before a frame is made and leaves neither a buffer nor the painting flag
  // behind.
  EXPECT_EQ(layer->frames.first, nullptr);
  EXPECT_EQ(sima.gpd->sbuffer, nullptr);
  EXPECT_EQ(QKE_globals.flags & GP_GLOBAL_PAINTING, 0);

  area.spacetype = SPACE_INFO;
  wmOperator *op = draw_op(GP_PAINTMODE_DRAW);
  EXPECT_FALSE(op->type->on_poll(C));
  // Called although poll said no: exec must refuse by itself.
  EXPECT_EQ(op->type->on_exec(C, op), OPERATOR_CANCELLED);
}

TEST_F(GpencilPaintTest, LayerNamesStayWithinTheirField)
{
  sima.gpd = QKE_gpencil_data_create("GPencil");
  bGPDlayer *layer = QKE_gpencil_layer_create(sima.gpd);
  PointerRNA ptr;
  RNA_pointer_make(&sima.gpd->id, RNA_struct_find("GPencilLayer"), layer, &ptr);
  const std::string long_name(300, 'n');
  RNA_string_set(&ptr, "info", long_name.c_str());
  // The 300 characters are cut to the array's size, less one byte for the terminating zero.
  EXPECT_EQ(std::strlen(layer->info), sizeof(layer->info) - 1);
  EXPECT_EQ(layer->info[0], 'n');
}

} // namespace
