/* A text editor area without windows: a text space over a text of given lines in a 400 x 200
 * main region, its context member answered, and the operator types registered. */
#pragma once

#include "ED_text.h"
#include "text_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_event_types.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "report_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

/* The area, region, window manager and reports are plain members, so nothing may free them; the
   space, the context and the operators are allocated and are released in TearDown. */
struct TextOpsFixture : TextFixture {
  bContext *C = nullptr;
  CTX_ServiceHooks saved_ctx{};
  ScrArea area{};
  SpaceType area_type{};
  ARegion region{};
  SpaceText *st = nullptr;
  Text *text = nullptr;
  wmWindowManager wm{};
  ReportList reports{};
  std::vector<wmOperator *> ops;

  void SetUp() override
  {
    TextFixture::SetUp();
    /* RNA has to be up before the operator types are registered, as they define their properties
       through it. */
    RNA_init();
    QKE_report_list_init(&reports, RPT_STORE);
    text_space_operatortypes();
    saved_ctx = CTX_hooks;
    st = reinterpret_cast<SpaceText *>(text_space_new(nullptr));
    area.spacetype = SPACE_TEXT;
    area_type.context = text_space_context;
    area.type = &area_type;
    area.regionbase = st->regionbase;
    /* The regions now belong to the area. Clearing the space's list keeps two list heads from
       owning the same regions. */
    st->regionbase = {};
    QVI_list_push_back(&area.spacedata, st);
    /* The fixture's region stands in for the space's main region, so that what reads the
     * area's regions (keeping the cursor in view) sees the same width. */
    for (auto *r = static_cast<ARegion *>(area.regionbase.first); r; r = r->next) {
      if (r->regiontype == RGN_TYPE_WINDOW) {
        QVI_list_insert_after(&area.regionbase, r, &region);
        QVI_list_unlink(&area.regionbase, r);
        MEM_free_block(r);
        /* r has been freed, so the loop must not go on to read r->next. */
        break;
      }
    }
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = 400;
    region.winy = 200;
    st->cwidth = 8;
    /* Page moves and the scroll limit are worked out from these 10 lines; the expected values in
       the tests depend on it. */
    st->viewlines = 10;
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    /* Each operator points to its type, so the instances go before WM_operatortypes_free_all. */
    for (wmOperator *o : ops) {
      WM_operator_release(o);
    }
    QKE_report_list_clear(&reports);
    WM_operatortypes_free_all();
    RNA_shutdown();
    CTX_free(C);
    CTX_hooks = saved_ctx;
    text_space_free(reinterpret_cast<SpaceLink *>(st));
    /* region is a member of the fixture and must leave the list before QVI_list_free_links frees
       what is linked there. The check allows for a test that took it out itself. */
    if (QVI_list_index_of(&area.regionbase, &region) >= 0) {
      QVI_list_unlink(&area.regionbase, &region);
    }
    QVI_list_free_links(&area.regionbase);
    MEM_free_block(st);
    TextFixture::TearDown();
  }
  Text *show(const std::vector<std::string> &lines, int flags = 0)
  {
    text = make_text(lines, flags);
    st->text = text;
    return text;
  }
  /* The instance writes to the fixture's reports, which is how last_report sees its messages, and
     it lives until TearDown, so a test may keep the pointer across several modal calls. */
  wmOperator *op(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    if (!ot) {
      return nullptr;
    }
    wmOperator *made = wm_operator_instance_create(&wm, ot, nullptr, &reports);
    ops.push_back(made);
    return made;
  }
  /* Runs idname's exec with enum (by identifier), int or string properties set. */
  int run(const char *idname,
          std::initializer_list<std::pair<const char *, const char *>> strs = {},
          std::initializer_list<std::pair<const char *, int>> ints = {})
  {
    /* Gives 0 for an unknown type and -1 when the poll refuses, and otherwise what exec returned.
       The poll runs after the properties are set, and invoke is not involved. */
    wmOperator *o = op(idname);
    if (!o) {
      return 0;
    }
    for (auto [name, value] : strs) {
      PropertyRNA *prop = RNA_struct_lookup_property(o->ptr, name);
      if (prop && RNA_property_value_type(prop) == PROP_ENUM) {
        int v = 0;
        EXPECT_TRUE(RNA_property_enum_value_by_identifier(C, o->ptr, prop, value, &v)) << value;
        RNA_enum_set(o->ptr, name, v);
      } else {
        RNA_string_set(o->ptr, name, value);
      }
    }
    for (auto [name, value] : ints) {
      PropertyRNA *prop = RNA_struct_lookup_property(o->ptr, name);
      if (prop && RNA_property_value_type(prop) == PROP_BOOLEAN) {
        RNA_boolean_set(o->ptr, name, value != 0);
      } else {
        RNA_int_set(o->ptr, name, value);
      }
    }
    if (o->type->on_poll && !o->type->on_poll(C)) {
      return -1;
    }
    return o->type->on_exec(C, o);
  }
  /* Neither polls nor sets properties; a test that needs a property set first calls op and
     on_invoke itself. */
  int invoke(const char *idname, const wmEvent &event)
  {
    wmOperator *o = op(idname);
    return o ? o->type->on_invoke(C, o, &event) : 0;
  }
  bool poll(const char *idname)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    /* A type without a poll counts as available, an unregistered one does not. */
    return ot && (!ot->on_poll || ot->on_poll(C));
  }
  std::string last_report()
  {
    auto *report = static_cast<Report *>(reports.list.last);
    return report ? report->message : "";
  }
  /* (line index, column) of the cursor and of the selection end. */
  std::pair<int, int> cursor() const
  {
    return {QVI_list_index_of(&text->lines, text->curl), text->curc};
  }
  std::pair<int, int> selection_end() const
  {
    return {QVI_list_index_of(&text->lines, text->sell), text->selc};
  }
};
