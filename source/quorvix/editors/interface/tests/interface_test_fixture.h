/* A context with a window and screen (a main sub-window of 600 x 400 pixels), a region of that
 * window, and a lamp data block whose test type carries the properties the buttons bind to. */
#pragma once

#include "UI_interface.h"
#include "UI_hooks.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_draw_api.h"
#include "rna_internal_types.h"

#include "action_types.h"
#include "anim_types.h"
#include "lamp_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

/* The default of 1 for mode matches the first row of ui_test_mode_items, so a fresh record already
   holds a value that the enum knows. */
struct UITestValues {
  int count = 0;
  float factor = 0.0f;
  int mode = 1;
  float location[3] = {0, 0, 0};
};

/* The function-local static in an inline function gives the test program one shared map, whichever
   source file includes this header. Records are keyed by the address in PointerRNA::data. Lookups
   use operator[], so an address without a record gets a default one instead of failing. */
inline std::map<void *, UITestValues> &ui_test_values()
{
  static std::map<void *, UITestValues> values;
  return values;
}

/* The row with the null identifier must stay last: the array is handed to
   RNA_def_property_enum_items without a length. */
inline const EnumPropertyItem ui_test_mode_items[] = {
    {1, "A", 0, "A", "first"},
    {0, "", 0, "G", ""},
    {2, "B", 5, "B", "second"},
    {0, nullptr, 0, nullptr, nullptr},
};

/* The window, screen, scene and region are plain members that live as long as the fixture; the
   sub-window, the lamp and the context are allocated in SetUp and released in TearDown. */
class InterfaceTest : public ::testing::Test {
 protected:
  bContext *C = nullptr;
  wmWindow win = {};
  bScreen screen = {};
  Scene scene = {};
  ARegion region = {};
  Lamp *lamp = nullptr;
  PointerRNA ptr = {};
  StructRNA *lamp_type = nullptr;
  /* Copy of the global UI_hooks taken before the test body, so a test may replace hooks without
     affecting the next one. */
  UI_ToolkitHooks saved_hooks = {};

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    RNA_init();
    saved_hooks = UI_hooks;
    define_test_type();

    auto *swin = MEM_calloc_struct<wmSubWindow>("swinopen");
    /* The id 1 ties three records together: this sub-window, screen.mainwin and region.swinid must
       agree. */
    swin->sub_id = 1;
    swin->win_rect = {0, 599, 0, 399};
    QVI_list_push_back(&win.subwindows, swin);
    screen.mainwin = 1;
    win.screen = &screen;
    region.swinid = 1;
    /* Rectangle bounds are inclusive: 0 to 599 is 600 pixels, which is why winx is one more than
       the largest x. */
    region.winrct = {0, 599, 0, 399};
    region.winx = 600;
    region.winy = 400;
    scene.r.cfra = 1;
    scene.r.frs_sec = 25;
    scene.r.frs_sec_base = 1.0f;
    scene.unit.scale_length = 1.0f;

    C = CTX_create();
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_scene(C, &scene);
    CTX_set_region(C, &region);

    lamp = MEM_calloc_struct<Lamp>("test lamp");
    /* Seven bytes are the six characters of the name and its terminator. */
    memcpy(lamp->id.name, "LAlamp", 7);
    ui_test_values()[lamp] = {};
    /* Made by hand: refining would turn the lamp into the landed lamp type. */
    ptr.owner_id = &lamp->id;
    ptr.type = lamp_type;
    ptr.data = lamp;
  }

  void TearDown() override
  {
    /* Blocks go first, while the context, the lamp and the RNA type behind their buttons still
       exist. The hooks are put back last, so those a test installed stay in force during the whole
       teardown. */
    uiBlocksFree(C, &region.uiblocks);
    if (lamp->adt) {
      release_animdata(lamp->adt);
    }
    MEM_free_block(lamp);
    ui_test_values().clear();
    CTX_free(C);
    QVI_list_free_links(&win.subwindows);
    RNA_shutdown();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    UI_hooks = saved_hooks;
  }

  /* Test animation data: an action made by the test (not in a database) and drivers. */
  static void release_animdata(AnimData *adt)
  {
    if (adt->action) {
      /* The curve list's head lies inside the action, so the curves are freed before the block
         that holds it. */
      QKE_fcurve_list_destroy(&adt->action->curves);
      MEM_free_block(adt->action);
    }
    QKE_fcurve_list_destroy(&adt->drivers);
    MEM_free_block(adt);
  }

  /* Returns the very record that the property callbacks read and write, so a test can prepare a
     value or check what a button stored. */
  UITestValues &values() { return ui_test_values()[lamp]; }

  static PropertyRNA *def_prop(StructRNA *srna, const char *name, int type, int subtype = 0)
  {
    PropertyRNA *prop = RNA_def_property(srna, name, type, subtype);
    /* The values come from the callbacks set in define_test_type, so the property is not to be
       backed by an ID property. */
    RNA_def_property_remove_flag(prop, PF_ID_PROPERTY_BACKED);
    RNA_def_property_add_flag(prop, PF_EDITABLE | PF_ANIMATABLE);
    return prop;
  }

  void define_test_type()
  {
    lamp_type = RNA_def_struct(&QUORVIX_RNA, "UITestLamp", "ID");
    PropertyRNA *count = def_prop(lamp_type, "count", PROP_INT);
    RNA_def_property_range(count, 0, 10000);
    /* The range for the interface, 0 to 100, is narrower than the hard range of 0 to 10000 set
       above. */
    RNA_def_property_ui_range(count, 0, 100, 1, 0);
    /* The cast reaches the typed callbacks and is valid only because the property was defined as
       PROP_INT; each cast below has to match its property's type in the same way. */
    auto *icount = reinterpret_cast<IntPropertyRNA *>(count);
    /* The callbacks capture nothing, so they cannot see the fixture and find their record through
       p->data. */
    icount->get = [](PointerRNA *p) { return ui_test_values()[p->data].count; };
    icount->set = [](PointerRNA *p, int v) { ui_test_values()[p->data].count = v; };

    PropertyRNA *factor = def_prop(lamp_type, "factor", PROP_FLOAT, PROP_PERCENTAGE);
    RNA_def_property_range(factor, 0, 100);
    auto *ffactor = reinterpret_cast<FloatPropertyRNA *>(factor);
    ffactor->get = [](PointerRNA *p) { return ui_test_values()[p->data].factor; };
    ffactor->set = [](PointerRNA *p, float v) { ui_test_values()[p->data].factor = v; };

    PropertyRNA *mode = def_prop(lamp_type, "mode", PROP_ENUM);
    RNA_def_property_ui_text_set(mode, "Mode", "The mode");
    RNA_def_property_enum_items(mode, ui_test_mode_items);
    auto *emode = reinterpret_cast<EnumPropertyRNA *>(mode);
    emode->get = [](PointerRNA *p) { return ui_test_values()[p->data].mode; };
    emode->set = [](PointerRNA *p, int v) { ui_test_values()[p->data].mode = v; };

    PropertyRNA *location = def_prop(lamp_type, "location", PROP_FLOAT);
    RNA_def_property_array(location, 3);
    auto *floc = reinterpret_cast<FloatPropertyRNA *>(location);
    /* Copies three floats at once, so the caller's array must have room for the length given to
       RNA_def_property_array. */
    floc->getarray = [](PointerRNA *p, float *v) {
      memcpy(v, ui_test_values()[p->data].location, sizeof(float[3]));
    };
    floc->setarray = [](PointerRNA *p, const float *v) {
      memcpy(ui_test_values()[p->data].location, v, sizeof(float[3]));
    };
  }

  uiBlock *region_block(const char *name = "test")
  {
    return uiBlockCreate(C, &region, name, EMBOSS_NORMAL);
  }
};
