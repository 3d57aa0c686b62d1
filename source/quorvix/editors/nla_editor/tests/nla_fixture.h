/* An NLA area over the scene's animation: its main region 100 pixels square over frames 0..100
 * and rows 0..-100, one selected empty with animation data but no tracks yet, and the NLA
 * operators registered. */
#pragma once

#include "ED_fmodifier_ui.h"
#include "ED_nla.h"
#include "anim_fixture.h"
#include "nla_intern.h"

#include "QKE_nla.h"
#include "QKE_nla_strips.h"
#include "QKE_report.h"
#include "RNA_access.h"
#include "WM_event_types.h"
#include "WM_types.h"

#include "anim_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class NlaOps : public AnimFixture
{
protected:
  void SetUp() override
  {
    AnimFixture::SetUp();
    nla_operatortypes();
    snla.spacetype = SPACE_NLA;
    area.spacetype = SPACE_NLA;
    QVI_list_push_back(&area.spacedata, &snla);
    region.regiontype = RGN_TYPE_WINDOW;
    region.v2d.cur = {0, 100, -100, 0};
    region.v2d.mask = {0, 100, 0, 100};
    region.winx = region.winy = 101;
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    /* the editor polls look at the area's space */
    ob = object(OB_EMPTY, true);
    adt = QKE_animdata_ensure(&ob->id);
  }
  void TearDown() override
  {
    ANIM_fmodifier_buffer_free();
    nla_space_free(reinterpret_cast<SpaceLink *>(&snla));
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    AnimFixture::TearDown();
  }
  /* A new action keyed from `from` to `to`. */
  bAction *action(const char *name, float from, float to)
  {
    bAction *act = QKE_action_create(name);
    curve(act, nullptr, "location", 0, {{from, 0.0f}, {to, 1.0f}});
    return act;
  }
  /* A new top track of the empty with only flag set; it takes the active flag off the others. */
  NlaTrack *track(short flag = 0)
  {
    NlaTrack *nlt = QKE_nlatrack_create(adt, nullptr);
    nlt->flag = flag;
    return nlt;
  }
  /* A clip over start..end of an action keyed over 0..end-start, put at the end of the track. */
  NlaStrip *strip(NlaTrack *nlt, float start, float end, int flag = NLASTRIP_FLAG_SELECT,
                  bAction *act = nullptr)
  {
    NlaStrip *s = QKE_nlastrip_create(act ? act : action("Clip", 0.0f, end - start));
    s->start = start;
    s->end = end;
    s->flag = flag;
    QVI_list_push_back(&nlt->strips, s);
    QKE_nlastrip_make_name_unique(adt, s);
    return s;
  }
  int run(const char *idname, std::initializer_list<std::pair<const char *, int>> props = {})
  {
    wmOperator *o = op(idname);
    if (!o) {
      return 0;
    }
    for (auto [name, value] : props) {
      PropertyRNA *prop = RNA_struct_lookup_property(o->ptr, name);
      if (prop && RNA_property_value_type(prop) == PROP_BOOLEAN) {
        RNA_boolean_set(o->ptr, name, value != 0);
      } else if (prop && RNA_property_value_type(prop) == PROP_ENUM) {
        RNA_enum_set(o->ptr, name, value);
      } else {
        RNA_int_set(o->ptr, name, value);
      }
    }
    return exec(o);
  }
  /* Invokes idname with the pointer at region pixel (x, y). */
  int invoke(const char *idname, int x, int y,
             std::initializer_list<std::pair<const char *, int>> props = {})
  {
    wmOperator *o = op(idname);
    if (!o) {
      return 0;
    }
    for (auto [name, value] : props) {
      PropertyRNA *prop = RNA_struct_lookup_property(o->ptr, name);
      if (prop && RNA_property_value_type(prop) == PROP_BOOLEAN) {
        RNA_boolean_set(o->ptr, name, value != 0);
      } else {
        RNA_enum_set(o->ptr, name, value);
      }
    }
    wmEvent event = {};
    event.region_x = x;
    event.region_y = y;
    return o->type->on_invoke(C, o, &event);
  }
  /* The drawn row index of a channel (track or animation data's action line). */
  int row_of(const void *channel, int type)
  {
    AnimFilterContext ac;
    EXPECT_TRUE(ANIM_filter_context_get(C, &ac));
    int index = 0;
    for (bAnimListElem *ale : filter(&ac, NLA_FILTER_DRAWN_ROWS, ac.data, ac.datatype)) {
      if (ale->type == type && (ale->data == channel || ale->adt == channel)) {
        return index;
      }
      index++;
    }
    return -1;
  }
  /* Region pixel y of a row's centre (one pixel per unit, the view's top at 100). */
  static int row_pixel_y(int row)
  {
    return 100 + int(NLACHANNEL_FIRST - NLACHANNEL_STEP * float(row));
  }
  static std::vector<std::pair<float, float>> extents(const NlaTrack *nlt)
  {
    std::vector<std::pair<float, float>> out;
    for (auto *s = static_cast<NlaStrip *>(nlt->strips.first); s; s = s->next) {
      out.emplace_back(s->start, s->end);
    }
    return out;
  }
  SpaceNla snla = {};
  ScrArea area = {};
  ARegion region = {};
  Object *ob = nullptr;
  AnimData *adt = nullptr;
};
