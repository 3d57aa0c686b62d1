/* A hand-made 3D view for particle edit mode's tests: the real projection, ray and depth buffer
 * of space_view3d on one region, with the context lookups the window manager's start-up teaches,
 * and the particle operators registered. */
#pragma once

#include "../../quorvix/editors/physics/tests/particle_edit_fixture.h"
#include "ED_particle_ops.h"
#include "ED_particle_tool.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "MEM_guardedalloc.h"
#include "QKE_particle_path.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "rect_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

/* A 256 x 256 orthographic 3D view in which world (x, y) lands on pixel (128 + x, 128 + y) and
 * a point at height z has window depth (z + 1) / 2. */
struct ParticleView : testing::Test {
  bContext *C = nullptr;
  /* From here on the structs are members that SetUp links to one another by address, so they must
     stay in place until TearDown. */
  wmWindowManager wm = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  View3D v3d = {};
  RegionView3D rv3d = {};
  ViewDepths depths = {};
  /* Pixels start at 1.0, the far end of the depth range. Writing smaller values here reaches the
     view directly, but resizing the vector would leave depths.values dangling. */
  std::vector<float> depth_values = std::vector<float>(256 * 256, 1.0f);

  static void SetUpTestSuite()
  {
    ED_view3d_hooks_install();
  }
  void SetUp() override
  {
    /* RNA has to be up before the operator types are registered; TearDown undoes the two in
       reverse order. */
    RNA_init();
    for (auto define : {PARTICLE_OT_select_all, PARTICLE_OT_select_more, PARTICLE_OT_select_less,
                        PARTICLE_OT_hide, PARTICLE_OT_reveal, PARTICLE_OT_select_roots,
                        PARTICLE_OT_select_inverse, PARTICLE_OT_remove_doubles,
                        PARTICLE_OT_delete, PARTICLE_OT_weight_set, PARTICLE_OT_rekey,
                        PARTICLE_OT_subdivide, PARTICLE_OT_particle_edit_toggle,
                        PARTICLE_OT_brush_edit, PARTICLE_OT_brush_radial_control,
                        PARTICLE_OT_mirror}) {
      WM_operatortype_register(define);
    }
    area.spacetype = SPACE_VIEW3D;
    v3d.spacetype = SPACE_VIEW3D;
    v3d.drawtype = OB_SOLID;
    QVI_list_push_back(&area.spacedata, &v3d);
    QVI_list_push_back(&area.regionbase, &region);
    region.regiontype = RGN_TYPE_WINDOW;
    region.regiondata = &rv3d;
    region.winx = region.winy = 256;
    /* The bounds are inclusive, so 0 to 255 makes the 256 pixels of winx and winy. */
    region.winrct = {0, 255, 0, 255};
    rv3d.persp = RV3D_ORTHO;
    for (int i = 0; i < 4; i++) {
      rv3d.viewmat[i][i] = rv3d.viewinv[i][i] = rv3d.winmat[i][i] = 1.0f;
      /* World x = 64 becomes 64 / 128 = 0.5 in clip space, which is pixel (0.5 + 1) * 128 = 192,
         or 128 + 64. The off-diagonal entries stay zero from the initialiser, and persinv has to
         remain the exact inverse. */
      rv3d.persmat[i][i] = i < 3 ? 1.0f / 128.0f : 1.0f;
      rv3d.persinv[i][i] = i < 3 ? 128.0f : 1.0f;
    }
    depths.width = depths.height = 256;
    depths.values = depth_values.data();
    rv3d.depths = &depths;
    screen.context = reinterpret_cast<void *>(ED_screen_context_lookup);
    QVI_list_push_back(&screen.areabase, &area);
    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    /* The depths belong to the fixture, so the view lets go of them before anything is freed. */
    rv3d.depths = nullptr;
    /* Needs the context and the operator types, so it comes before both are freed. */
    WM_operator_stack_empty(C);
    QVI_list_free_links(&wm.queue);
    QKE_report_list_clear(&wm.reports);
    CTX_free(C);
    WM_operatortypes_free_all();
    RNA_shutdown();
  }
  /* The assertion only leaves this function, not the calling test. Call show() directly for a case
     where edit() may be null. */
  void use(HairEdit &h) { show(h); ASSERT_NE(h.edit(), nullptr); }
  /* Screen and context must name the same scene. Both keep its address, so h has to outlive the
     calls that follow. */
  void show(HairEdit &h)
  {
    screen.scene = &h.scene;
    CTX_set_scene(C, &h.scene);
  }
  /* Call show() first, since the init reads the context. Mouse and radius are set after it so that
     their values stand; the mouse array is kept by pointer and must outlive the result. */
  ParticleEditToolData tool(const short *mouse, float rad)
  {
    ParticleEditToolData data;
    pe_tool_data_init(&data, C);
    data.mouse = mouse;
    data.rad = rad;
    return data;
  }
  int call(const char *idname, const char *prop = nullptr, int value = 0);
};

/* Runs idname with properties set by set_props. */
template <typename F> inline int run(bContext *C, const char *idname, F set_props)
{
  PointerRNA *ptr = nullptr;
  IDProperty *properties = nullptr;
  WM_op_item_properties_ensure(&ptr, &properties, idname);
  set_props(ptr);
  /* Executes directly with the given properties, so no mouse or key event is needed. */
  const int result = WM_operator_call_by_name(C, idname, WM_OP_EXEC_DEFAULT, ptr);
  WM_op_properties_release(ptr);
  MEM_free_block(ptr);
  return result;
}

/* Only "action" is set as an enum and other names as booleans; a property of another type needs
   run() with its own setter. Without prop, value is ignored and the operator keeps its defaults. */
inline int ParticleView::call(const char *idname, const char *prop, int value)
{
  return run(C, idname, [&](PointerRNA *ptr) {
    if (prop && std::string(prop) == "action") {
      RNA_enum_set(ptr, prop, value);
    }
    else if (prop) {
      RNA_boolean_set(ptr, prop, value);
    }
  });
}

/* The selection of every key, point by point ("x" selected, "." not, "|" between points). */
inline std::string selection(const PTCacheEdit *edit)
{
  /* Two points with three and two keys, only the very first selected, give "x..|.."; no points
     give an empty string. */
  std::string s;
  for (int p = 0; p < edit->point_count; p++) {
    if (p) {
      s += '|';
    }
    for (int k = 0; k < edit->points[p].key_count; k++) {
      s += (edit->points[p].keys[k].flag & EDIT_KEY_SELECTED) ? 'x' : '.';
    }
  }
  return s;
}
