/* A dopesheet area over the scene's animation: the space in dopesheet mode, its main region
 * 100 pixels square over frames 0..100 and rows 0..-100, one selected empty with an action,
 * and the dopesheet's operators registered. */
#pragma once

#include "ED_dopesheet.h"
#include "ED_keyframes_general.h"
#include "anim_fixture.h"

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

class DopesheetOps : public AnimFixture
{
protected:
  void SetUp() override
  {
    AnimFixture::SetUp();
    dopesheet_operatortypes();
    saction.spacetype = SPACE_ACTION;
    saction.mode = 3;
    area.spacetype = SPACE_ACTION;
    QVI_list_push_back(&area.spacedata, &saction);
    region.v2d.cur = {0, 100, -100, 0};
    region.v2d.mask = {0, 100, 0, 100};
    region.winx = region.winy = 101;
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    ob = object(OB_EMPTY, true);
    act = action_of(&ob->id);
  }
  void TearDown() override
  {
    ANIM_keyframe_copybuf_free();
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    AnimFixture::TearDown();
  }
  int run(const char *idname, int type = -1)
  {
    wmOperator *o = op(idname);
    if (o && type >= 0) {
      RNA_enum_set(o->ptr, "type", type);
    }
    return exec(o);
  }
  SpaceAction saction = {};
  ScrArea area = {};
  ARegion region = {};
  Object *ob = nullptr;
  bAction *act = nullptr;
};

