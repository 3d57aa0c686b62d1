/* A scene without windows for sculpting: a flat n x n quad grid in the z = 0 plane (unit
 * spacing, centred on the origin) as the active object in sculpt mode, one brush in the sculpt
 * settings and the sculpt operators registered. Without a region the brush radius in pixels is
 * its object-space radius. */
#pragma once

#include "ED_mesh.h"
#include "ED_sculpt.h"
#include "edit_context_fixture.h"
#include "paint_stroke.h"
#include "sculpt_intern.h"

#include "MOD_modifiertypes.h"
#include "QKE_anim.h"
#include "QKE_brush.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_paint.h"
#include "QVI_listbase.h"
#include "WM_notifier_api.h"

#include <cmath>

#include "brush_types.h"
#include "mesh_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

class SculptFixture : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    QKE_anim_hooks_install();
    QKE_modifier_types_fill();
    wm_operator_hooks_install(); /* the radial control's operator values */
    ED_sculpt_hooks_install();
    ED_sculpt_register_operators();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
    ob = active(OB_MESH);
    grid_fill(static_cast<Mesh *>(ob->data), grid_quads());
    brush = QKE_brush_create("Brush");
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(exec(op("SCULPT_OT_sculptmode_toggle")), OPERATOR_FINISHED);
    sd = scene->toolsettings->sculpt;
    ASSERT_NE(sd, nullptr);
    ASSERT_EQ(sculpt_active_brush(sd), brush);
    ss = ob->sculpt;
    ASSERT_NE(ss, nullptr);
    ASSERT_NE(ss->pbvh, nullptr);
  }
  void TearDown() override
  {
    if (ob->sculpt) {
      QKE_object_release_sculpt_session(ob);
    }
    QVI_list_free_links(&wm.paintcursors);
    QVI_list_free_links(&wm.timers);
    QVI_list_free_links(&win.modalhandlers);
    CTX_set_region(C, nullptr);
    wm_notifier_queue_free(&wm);
    ED_paint_undo_free_all();
    if (sd) {
      QKE_paint_release_slots(&sd->paint);
    }
    EditContextFixture::TearDown();
  }

  virtual int grid_quads() const { return 6; }

  /* n x n quads of unit size, vertices row after row from (-n/2, -n/2). */
  static void grid_fill(Mesh *me, int n)
  {
    const int side = n + 1;
    me->totvert = side * side;
    me->totface = n * n;
    auto *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (int y = 0; y < side; y++) {
      for (int x = 0; x < side; x++) {
        mv[y * side + x].co[0] = float(x) - float(n) / 2.0f;
        mv[y * side + x].co[1] = float(y) - float(n) / 2.0f;
      }
    }
    auto *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    for (int y = 0; y < n; y++) {
      for (int x = 0; x < n; x++) {
        MFace &f = mf[y * n + x];
        f.v1 = y * side + x;
        f.v2 = y * side + x + 1;
        f.v3 = (y + 1) * side + x + 1;
        f.v4 = (y + 1) * side + x;
      }
    }
    QKE_mesh_refresh_layer_pointers(me);
    QKE_mesh_build_edges(me, 0);
    QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
  }

  /* A 100 x 100 main region looking down the z axis at the grid: orthographic, 10 pixels a
   * unit, the origin at pixel (50, 50). */
  void view_setup()
  {
    region.regiontype = RGN_TYPE_WINDOW;
    region.winrct = {0, 99, 0, 99};
    region.winx = region.winy = 100;
    region.regiondata = &rv3d;
    rv3d.persp = RV3D_ORTHO;
    for (int k = 0; k < 4; k++) {
      const float s = k < 3 ? 0.2f : 1.0f;
      rv3d.viewmat[k][k] = rv3d.viewinv[k][k] = 1.0f;
      rv3d.winmat[k][k] = rv3d.persmat[k][k] = s;
      rv3d.persinv[k][k] = 1.0f / s;
    }
    CTX_set_region(C, &region);
  }
  /* Window pixel of a grid position. */
  static short pixel(float coordinate) { return short(50.0f + coordinate * 10.0f); }

  Mesh *mesh() { return static_cast<Mesh *>(ob->data); }
  MVert *vert(int x, int y)
  {
    const int side = int(std::lround(std::sqrt(double(mesh()->totvert))));
    return &mesh()->mvert[y * side + x];
  }

  /* A stroke cache as the stroke start leaves it, for driving the tools directly. */
  SculptStrokeCache *cache_begin(int tool, float radius, const float location[3])
  {
    brush->sculpt_tool = char(tool);
    sculpt_refresh_mesh_arrays(scene, ob, tool == SCULPT_TOOL_SMOOTH);
    sculpt_stroke_cache_free(ss);
    ss->stroke_cache = MEM_calloc_struct<SculptStrokeCache>("stroke cache");
    SculptStrokeCache *cache = ss->stroke_cache;
    cache->brush = brush;
    cache->radius = radius;
    cache->scale[0] = cache->scale[1] = cache->scale[2] = 1.0f;
    cache->pressure = 1.0f;
    for (int c = 0; c < 3; c++) {
      cache->dab_location[c] = cache->pass_location[c] = location[c];
    }
    cache->first_dab = 1;
    sculpt_undo_step_begin(sd);
    return cache;
  }
  void cache_end()
  {
    sculpt_stroke_cache_free(ss);
    sculpt_undo_step_finish();
  }
  /* One pass of the brush's tool at the cache's pass location with the given strength. */
  void tool_pass(float strength)
  {
    SculptStrokeCache *cache = ss->stroke_cache;
    cache->dab_strength = strength;
    PBVHTreeNode **nodes = nullptr;
    int count = 0;
    QVI_pbvh_gather_nodes(ss->pbvh, nullptr, nullptr, &nodes, &count);
    sculpt_tool_apply(ss, sd, nodes, count);
    MEM_free_block(nodes);
  }
  int undo_record_count()
  {
    ListBase *list = ED_paint_undo_tile_list(SCULPT_UNDO_KIND);
    return list ? QVI_list_count(list) : 0;
  }

  ARegion region{};
  RegionView3D rv3d{};
  Object *ob = nullptr;
  Brush *brush = nullptr;
  Sculpt *sd = nullptr;
  SculptSession *ss = nullptr;
};
