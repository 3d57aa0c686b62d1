/* Grease-pencil operators run in a context with a scene, as the window manager would run them;
 * and an image editor area of 200 x 200 pixels in which the draw operator paints through exec
 * over region-pixel samples. */
#pragma once

#include "ED_gpencil.h"
#include "gpencil_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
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

/* Builds the surroundings a grease-pencil operator needs and takes them down after each test. The
   base fixture makes the global data, a scene and a context, and keeps the operators that op()
   creates. The derived one puts an image editor area and region into that context, fixes the
   preferences, and adds paint() to run the draw operator and helpers to read the strokes back.
   Operators, types, context and global data refer to one another, so the order in TearDown
   matters. kRegion sizes the region and is also the divisor in pct(), which keeps expected
   positions in step with it. */
inline constexpr int kRegion = 200; /* region pixels each way */

/* A scene in a context, grease-pencil operator instances made as the window manager makes them
 * and the last error they reported. */
class GpencilOperatorTest : public ::testing::Test
{
protected:
  bContext *C = nullptr;
  Scene *scene = nullptr;
  wmWindowManager wm{};
  ReportList reports{};
  /* Filled by op() and released in TearDown, so tests must not release them. */
  std::vector<wmOperator *> ops;

  static void SetUpTestSuite()
  {
    /* Googletest runs this once for each suite; the static flag limits the kernel start-up to once
       per process. */
    static bool started = false;
    if (!started) {
      QKE_kernel_init();
      QKE_geometry_init();
      started = true;
    }
  }
  void SetUp() override
  {
    QKE_globals_init();
    RNA_init();
    ED_gpencil_operatortypes();
    QKE_report_list_init(&reports, RPT_STORE);
    scene = QKE_scene_add("Scene");
    scene->r.cfra = 1;
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    CTX_set_scene(C, scene);
  }
  void TearDown() override
  {
    /* Operators go first, since they point to their types and were made with the report list, both
       torn down next. */
    for (wmOperator *op : ops) {
      WM_operator_release(op);
    }
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
  }
  wmOperator *op(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    /* Does not stop the test, so callers must expect null for an unregistered name. */
    EXPECT_NE(ot, nullptr) << idname;
    wmOperator *made = ot ? wm_operator_instance_create(&wm, ot, nullptr, &reports) : nullptr;
    if (made) {
      ops.push_back(made);
    }
    return made;
  }
  int exec(wmOperator *o) { return o->type->on_exec(C, o); }
  std::string last_error() const
  {
    auto *r = static_cast<Report *>(reports.list.last);
    /* Only the newest report counts: an error followed by a warning gives an empty string. */
    return r && r->type == RPT_ERROR ? r->message : "";
  }
};

class GpencilImageAreaTest : public GpencilOperatorTest
{
protected:
  ScrArea area{};
  ARegion region{};
  SpaceImage sima{};
  CTX_ServiceHooks saved_hooks{};
  UserDef saved_prefs{};

  void SetUp() override
  {
    GpencilOperatorTest::SetUp();
    saved_hooks = CTX_hooks;
    saved_prefs = QKE_userdef;
    /* Fixed values, so that expected point counts do not depend on the default preferences;
       settings of 0 turn smoothing and simplifying off. */
    QKE_userdef.gp_manhattendist = 1;
    QKE_userdef.gp_euclideandist = 2;
    QKE_userdef.gp_eraser = 5;
    QKE_userdef.gp_settings = 0;

    area.spacetype = SPACE_IMAGE;
    sima.spacetype = SPACE_IMAGE;
    QVI_list_push_back(&area.spacedata, &sima);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = region.winy = kRegion;
    /* The maxima are inclusive: 0 to 199 makes 200 pixels. */
    region.winrct = {0, kRegion - 1, 0, kRegion - 1};
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    /* The base goes first, so operators are released under the hooks and preferences the test ran
       with. */
    GpencilOperatorTest::TearDown();
    CTX_hooks = saved_hooks;
    QKE_userdef = saved_prefs;
  }
  wmOperator *draw_op(int mode)
  {
    wmOperator *made = op("GPENCIL_OT_draw");
    if (made) {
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
    /* Calls exec without poll; the operator stays alive in ops until TearDown. */
    return op->type->on_exec(C, op);
  }
  bGPDframe *frame()
  {
    bGPDlayer *layer = QKE_gpencil_layer_active_get(sima.gpd);
    /* Looks at the active layer's first frame only, which is enough while the scene stays at frame
       1. */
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
    /* Ends the iteration begun above, also when the collection was empty. */
    RNA_property_collection_finish(&iter);
    return n;
  }
  /* A screen stroke of ten points along y = 100 px at x = 10, 30, ..., 190 px. */
  bGPDstroke *ten_point_stroke()
  {
    sima.gpd = QKE_gpencil_data_create("GPencil");
    bGPDlayer *layer = QKE_gpencil_layer_create(sima.gpd);
    /* The same number as the scene's current frame, so the eraser works on this stroke. */
    bGPDframe *f = QKE_gpencil_frame_create(layer, 1);
    /* Zeroed memory leaves flag at 0, a screen stroke, which is why the points are stored in
       percent. */
    auto *s = MEM_calloc_struct<bGPDstroke>("gp_stroke");
    s->totpoints = 10;
    s->points = MEM_calloc_array<bGPDspoint>(10, "gp_stroke_points");
    for (int i = 0; i < 10; i++) {
      /* For i = 4, x is 90 px, stored as 45; y is stored as 50 throughout. */
      s->points[i] = {pct(float(10 + 20 * i)), pct(100), 0, 1};
    }
    s->thickness = 3;
    /* The frame's list holds the stroke from here on; the returned pointer is only for comparison
       and must not be freed. */
    QVI_list_push_back(&f->strokes, s);
    return s;
  }
};
