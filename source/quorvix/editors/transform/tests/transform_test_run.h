/* A whole run record in a 3D view's main region (identity view, orthographic, 200 x 100
 * pixels at window origin 0) with a number of elements that point at locations the fixture
 * owns, as the conversion would build them. */
#pragma once

#include "transform.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "WM_event_types.h"

#include "object_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <cstring>
#include <string>
#include <vector>

/* Builds a TransInfo by hand, without starting a run from an event, so tests can call single
   transform functions on it. The run points into the fixture's region, views and location array,
   so the fixture must outlive every use of t. HeaderArea adds an area to such a run, and the event
   helpers make zeroed input events with just the given fields filled in. */
struct TestRun {
  ARegion region = {};
  RegionView3D rv3d = {};
  View3D v3d = {};
  TransInfo *t = nullptr;
  /* Three floats per element. It is sized once in the constructor; resizing it later would leave
     each element's loc dangling. */
  std::vector<float> locs;

  explicit TestRun(int count = 0, char spacetype = SPACE_VIEW3D)
  {
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = 200;
    region.winy = 100;
    region.winrct = {0, 199, 0, 99};
    region.regiondata = &rv3d;
    for (int i = 0; i < 4; i++) {
      rv3d.persmat[i][i] = rv3d.persinv[i][i] = rv3d.viewinv[i][i] = rv3d.viewmat[i][i] = 1.0f;
    }
    rv3d.zfac = 1.0f;
    v3d.far = 100.0f;
    t = static_cast<TransInfo *>(MEM_alloc_block_zeroed(sizeof(TransInfo), "TransInfo data"));
    t->spacetype = spacetype;
    t->region = &region;
    t->view = spacetype == SPACE_VIEW3D ? static_cast<void *>(&v3d)
                                              : static_cast<void *>(&region.v2d);
    t->state = TRANS_RUNNING;
    t->value_index_max = 2;
    t->start_button = -1;
    QVI_m3_identity(t->orient_matrix);
    QVI_m3_identity(t->last_matrix);
    /* The run gets copies of the matrices, so a test that changes rv3d afterwards must change the
       run's matrices too. */
    std::memcpy(t->viewmat, rv3d.viewmat, sizeof(t->viewmat));
    std::memcpy(t->viewinv, rv3d.viewinv, sizeof(t->viewinv));
    std::memcpy(t->persmat, rv3d.persmat, sizeof(t->persmat));
    std::memcpy(t->persinv, rv3d.persinv, sizeof(t->persinv));
    numeric_input_clear(&t->numeric);
    t->numeric.index_max = 2;
    locs.assign(size_t(count) * 3, 0.0f);
    /* With a count of 0 the elements pointer stays null. */
    if (count > 0) {
      t->count = count;
      t->elements = static_cast<TransData *>(
          MEM_alloc_block_zeroed(sizeof(TransData) * size_t(count), "TransObData(Object)"));
      for (int i = 0; i < count; i++) {
        TransData *td = &t->elements[i];
        td->loc = &locs[size_t(i) * 3];
        td->flag = TDF_SELECTED;
        td->factor = 1.0f;
        QVI_m3_identity(td->axes);
        QVI_m3_identity(td->to_global);
        QVI_m3_identity(td->from_global);
      }
    }
  }
  ~TestRun()
  {
    /* A test that frees the run itself must set t to null, or it is freed a second time here. */
    if (t) {
      trans_free(nullptr, t);
      MEM_free_block(t);
    }
  }
  /* A copy would share t and point at the region, views and locations of the first fixture. */
  TestRun(const TestRun &) = delete;
  TestRun &operator=(const TestRun &) = delete;
};

inline wmEvent test_event(int kind, int state, int x = 0, int y = 0)
{
  wmEvent e = {};
  e.kind = short(kind);
  e.state = short(state);
  e.win_x = short(x);
  e.win_y = short(y);
  return e;
}

inline wmEvent test_press(int kind, bool shift = false, bool alt = false)
{
  wmEvent e = test_event(kind, WM_EVENT_PRESS);
  e.shift_key = shift ? 1 : 0;
  e.alt_key = alt ? 1 : 0;
  return e;
}

/* A run's area with a header region, so the headers can be read back. */
struct HeaderArea {
  ScrArea area = {};
  ARegion header = {};
  explicit HeaderArea(TransInfo *t)
  {
    header.regiontype = RGN_TYPE_HEADER;
    QVI_list_push_back(&area.regionbase, &header);
    /* The run keeps a plain pointer to this area, so the run must not use it once the HeaderArea
       is gone. */
    t->area = &area;
  }
  ~HeaderArea()
  {
    if (header.headerstr) {
      MEM_free_block(header.headerstr);
    }
  }
  std::string text() const
  {
    return header.headerstr ? header.headerstr : "";
  }
};
