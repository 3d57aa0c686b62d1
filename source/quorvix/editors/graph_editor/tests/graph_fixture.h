/* A graph editor area over the scene's animation: the space in curve mode, its main region 100
 * pixels square over frames 0..100 and values 0..100, one selected empty with an action, and
 * the graph editor's operators registered. */
#pragma once

#include "ED_graph.h"
#include "anim_fixture.h"
#include "graph_intern.h"

#include "QKE_report.h"
#include "RNA_access.h"

#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <gtest/gtest.h>

#include <string>

class GraphOps : public AnimFixture
{
protected:
  void SetUp() override
  {
    AnimFixture::SetUp();
    graphedit_operatortypes();
    sipo.spacetype = SPACE_IPO;
    area.spacetype = SPACE_IPO;
    QVI_list_push_back(&area.spacedata, &sipo);
    region.regiontype = RGN_TYPE_WINDOW;
    region.v2d.cur = {0, 100, 0, 100};
    region.v2d.mask = {0, 100, 0, 100};
    region.winx = region.winy = 101;
    QVI_list_push_back(&area.regionbase, &region);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    ob = object(OB_EMPTY, true);
    act = action_of(&ob->id);
  }
  void TearDown() override
  {
    QKE_fcurve_list_destroy(&sipo.ghostCurves);
    if (sipo.ads) {
      QVI_list_free_links(&sipo.ads->chanbase);
      MEM_free_block(sipo.ads);
      sipo.ads = nullptr;
    }
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    AnimFixture::TearDown();
  }
  AnimFilterContext context()
  {
    AnimFilterContext ac;
    EXPECT_TRUE(ANIM_filter_context_get(C, &ac));
    return ac;
  }
  SpaceIpo sipo = {};
  ScrArea area = {};
  ARegion region = {};
  Object *ob = nullptr;
  bAction *act = nullptr;
};
