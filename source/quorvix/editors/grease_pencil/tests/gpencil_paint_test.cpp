/* Painting grease-pencil strokes in an image editor area, replayed through exec as a script would
 * and sample by sample as the window manager would: filtering, straight lines, the eraser,
 * tablet samples and the stroke buffer filling up. */
#include "ED_gpencil.h"
#include "gpencil_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_gpencil.h"
#include "QKE_image.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "gpencil_types.h"
#include "image_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int kRegion = 200; /* region pixels each way */

class GpencilPaintTest : public ::testing::Test
{
protected:
  bContext *C = nullptr;
  Scene *scene = nullptr;
  wmWindowManager wm{};
  ReportList reports{};
  std::vector<wmOperator *> ops;
  ScrArea area{};
  ARegion region{};
  SpaceImage sima{};
  CTX_ServiceHooks saved_hooks{};
  UserDef saved_prefs{};

  static void SetUpTestSuite()
  {
    static bool started = false;
    if (!started) {
      QKE_kernel_init();
      started = true;
    }
  }
  void SetUp() override
  {
    QKE_globals_init();
    RNA_init();
    ED_gpencil_operatortypes();
    QKE_report_list_init(&reports, RPT_STORE);
    saved_hooks = CTX_hooks;
    CTX_hooks.area_spacetype = [](ScrArea *a) -> char { return a->spacetype; };
    CTX_hooks.area_spacedata = [](ScrArea *a) { return &a->spacedata; };
    saved_prefs = QKE_userdef;
    QKE_userdef.gp_manhattendist = 1;
    QKE_userdef.gp_euclideandist = 2;
    QKE_userdef.gp_eraser = 5;
    QKE_userdef.gp_settings = 0;

    scene = QKE_scene_add("Scene");
    scene->r.cfra = 1;
    area.spacetype = SPACE_IMAGE;
    sima.spacetype = SPACE_IMAGE;
    QVI_list_push_back(&area.spacedata, &sima);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = region.winy = kRegion;
    region.winrct = {0, kRegion - 1, 0, kRegion - 1};
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    CTX_set_scene(C, scene);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
    CTX_hooks = saved_hooks;
    QKE_userdef = saved_prefs;
  }
  wmOperator *draw_op(int mode)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent("GPENCIL_OT_draw");
    EXPECT_NE(ot, nullptr);
    wmOperator *made = ot ? wm_operator_instance_create(&wm, ot, nullptr, &reports) : nullptr;
    if (made) {
      ops.push_back(made);
      RNA_enum_set(made->ptr, "mode", mode);
    }
    return made;
  }
  static void add_sample(wmOperator *op, float x, float y, float pressure = 1.0f)
  {
    PointerRNA item;
    RNA_collection_add(op->ptr, "stroke", &item);
    const float mouse[2] = {x, y};
    RNA_float_set_array(&item, "mouse", mouse);
    RNA_float_set(&item, "pressure", pressure);
  }
  /* Runs exec over the samples (region pixels). */
  int paint(int mode, const std::vector<std::pair<float, float>> &samples)
  {
    wmOperator *op = draw_op(mode);
    for (const auto &s : samples) {
      add_sample(op, s.first, s.second);
    }
    return op->type->on_exec(C, op);
  }
  bGPDframe *frame()
  {
    bGPDlayer *layer = QKE_gpencil_layer_active_get(sima.gpd);
    return layer ? static_cast<bGPDframe *>(layer->frames.first) : nullptr;
  }
  std::vector<bGPDstroke *> strokes()
  {
    std::vector<bGPDstroke *> out;
    if (bGPDframe *f = frame()) {
      for (auto *s = static_cast<bGPDstroke *>(f->strokes.first); s; s = s->next) {
        out.push_back(s);
      }
    }
    return out;
  }
  /* Screen strokes keep percent of the region. */
  static float pct(float pixels) { return pixels / kRegion * 100.0f; }
  static int recorded(wmOperator *op)
  {
    int n = 0;
    CollectionIterator iter;
    RNA_collection_begin(op->ptr, "stroke", &iter);
    for (; iter.valid; RNA_property_collection_advance(&iter)) {
      n++;
    }
    RNA_property_collection_finish(&iter);
    return n;
  }
  /* A screen stroke of ten points along y = 100 px at x = 10, 30, ..., 190 px. */
  bGPDstroke *ten_point_stroke()
  {
    sima.gpd = QKE_gpencil_data_create("GPencil");
    bGPDlayer *layer = QKE_gpencil_layer_create(sima.gpd);
    bGPDframe *f = QKE_gpencil_frame_create(layer, 1);
    auto *s = MEM_calloc_struct<bGPDstroke>("gp_stroke");
    s->totpoints = 10;
    s->points = MEM_calloc_array<bGPDspoint>(10, "gp_stroke_points");
    for (int i = 0; i < 10; i++) {
      s->points[i] = {pct(float(10 + 20 * i)), pct(100), 0, 1};
    }
    s->thickness = 3;
    QVI_list_push_back(&f->strokes, s);
    return s;
  }
};

TEST_F(GpencilPaintTest, MovesWithinTheFilterDistancesAreDropped)
{
  /* Manhattan 1 wants both axes above 1 pixel, Euclidean 2 a distance above 2. */
  const struct {
    const char *name;
    float dx, dy;
    int points;
  } cases[] = {
      {"(1, 1) is too short either way", 1, 1, 1},
      {"(2, 2) passes the Manhattan test", 2, 2, 2},
      {"(2, 0) is exactly the Euclidean distance", 2, 0, 1},
      {"(0, 3) passes the Euclidean test", 0, 3, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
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

TEST_F(GpencilPaintTest, ErasingTheMiddleSplitsAndTheFirstSegmentShortens)
{
  bGPDstroke *stroke = ten_point_stroke();
  /* Within 5 px of the fifth point (x = 90): the segment into it is cut there. */
  ASSERT_EQ(paint(GP_PAINTMODE_ERASER, {{92, 100}}), OPERATOR_FINISHED);
  std::vector<bGPDstroke *> got = strokes();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], stroke);
  EXPECT_EQ(got[0]->totpoints, 3);
  EXPECT_EQ(got[1]->totpoints, 7);
  EXPECT_FLOAT_EQ(got[1]->points[0].x, pct(70));
  EXPECT_EQ(got[1]->thickness, 3);

  /* The first point goes; the stroke stays one. */
  ASSERT_EQ(paint(GP_PAINTMODE_ERASER, {{12, 100}}), OPERATOR_FINISHED);
  got = strokes();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->totpoints, 2);
  EXPECT_FLOAT_EQ(got[0]->points[0].x, pct(30));

  /* A two-point stroke touched anywhere goes altogether; far away nothing changes. */
  ASSERT_EQ(paint(GP_PAINTMODE_ERASER, {{150, 150}, {48, 101}}), OPERATOR_FINISHED);
  got = strokes();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->totpoints, 7);
}

TEST_F(GpencilPaintTest, TheFirstTabletSampleAtFullPressureIsIgnored)
{
  wmTabletData pen = {1, 1.0f, 0.0f, 0.0f};
  const struct {
    const char *name;
    bool tablet;
    float pressure;
    int recorded;
  } cases[] = {
      {"tablet at full pressure", true, 1.0f, 1},
      {"tablet pressing lightly", true, 0.5f, 2},
      {"mouse", false, 1.0f, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wmOperator *op = draw_op(GP_PAINTMODE_DRAW);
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
    bGPDstroke *last = got.back();
    ASSERT_EQ(last->totpoints, c.recorded);
    /* Event positions count from the region's corner plus one. */
    EXPECT_FLOAT_EQ(last->points[0].x, pct(c.recorded == 2 ? 41 : 61));
    EXPECT_FLOAT_EQ(last->points[0].pressure, c.pressure);
  }
}

TEST_F(GpencilPaintTest, AFullBufferContinuesInANewStroke)
{
  std::vector<std::pair<float, float>> samples;
  for (int k = 1; k <= GP_STROKE_BUFFER_MAX + 1; k++) {
    samples.push_back({float(3 * k), 10.0f});
  }
  ASSERT_EQ(paint(GP_PAINTMODE_DRAW, samples), OPERATOR_FINISHED);
  std::vector<bGPDstroke *> got = strokes();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->totpoints, GP_STROKE_BUFFER_MAX);
  ASSERT_EQ(got[1]->totpoints, 3);
  /* Samples 4999, 5000 and 5001. */
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(got[1]->points[i].x, pct(float(3 * (4999 + i)))) << i;
  }
}

TEST_F(GpencilPaintTest, BufferedPositionsAreClampedToSixteenBits)
{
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

TEST_F(GpencilPaintTest, NothingIsPaintedWithoutAPlaceOrOnALockedLayer)
{
  sima.gpd = QKE_gpencil_data_create("GPencil");
  bGPDlayer *layer = QKE_gpencil_layer_create(sima.gpd);
  layer->flag |= GP_LAYER_LOCKED;
  EXPECT_EQ(paint(GP_PAINTMODE_DRAW, {{10, 10}, {50, 50}}), OPERATOR_CANCELLED);
  EXPECT_EQ(layer->frames.first, nullptr);
  EXPECT_EQ(sima.gpd->sbuffer, nullptr);
  EXPECT_EQ(QKE_globals.flags & GP_GLOBAL_PAINTING, 0);

  area.spacetype = SPACE_INFO;
  wmOperator *op = draw_op(GP_PAINTMODE_DRAW);
  EXPECT_FALSE(op->type->on_poll(C));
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
  EXPECT_EQ(std::strlen(layer->info), sizeof(layer->info) - 1);
  EXPECT_EQ(layer->info[0], 'n');
}

} // namespace
