/* A logic editor area without windows: the space in its area and main region over the scene of
 * the edit fixture, the brick operators registered; bricks are made with the kernel, context
 * members ("sensor", ...) come from a context store. */
#pragma once

#include "logic_intern.h"

#include "edit_context_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_sca.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_interface.h"
#include "WM_notifier_api.h"

#include "logic_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <string>
#include <utility>
#include <vector>

class LogicEditorTest : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    logic_register_brick_operators();
    logic_operatortypes();
    slogic.spacetype = SPACE_LOGIC;
    slogic.scaflag = LOGIC_SCAFLAG_ALL;
    area.spacetype = SPACE_LOGIC;
    QVI_list_push_back(&area.spacedata, &slogic);
    region.regiontype = RGN_TYPE_WINDOW;
    region.winx = 1280;
    region.winy = 240;
    region.v2d.cur = {0, 1280, 0, 240};
    region.v2d.mask = {0, 1279, 0, 239};
    region.winrct = {0, 1279, 0, 239};
    region.v2d.winx = 1280;
    region.v2d.winy = 240;
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win); /* the manager's change forgot the window */
    CTX_set_scene(C, scene);
    CTX_set_main(C, QKE_globals.main);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  void TearDown() override
  {
    UI_region_blocks_free(C, &region);
    CTX_set_store(C, nullptr);
    CTX_store_free_list(&stores);
    QVI_list_free_links(&wm.queue);
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    CTX_set_window_manager(C, nullptr);
    QKE_globals.debug_value = 0;
    EditContextFixture::TearDown();
  }
  /* A new object of type on layer lay, selected when asked. */
  Object *object(int type, bool selected = false, int lay = 1)
  {
    /* adding selects the new base alone: keep the others as they were */
    Base *prev_active = scene->basact;
    std::vector<std::pair<Base *, int>> flags;
    for (auto *b = static_cast<Base *>(scene->base.first); b; b = b->next) {
      flags.emplace_back(b, b->flag);
    }
    Object *ob = active(type, lay);
    for (auto &[b, flag] : flags) {
      b->flag = flag;
    }
    Base *base = QKE_scene_find_base(ob, scene);
    if (selected) {
      base->flag |= BA_SELECT;
    }
    else {
      base->flag &= ~BA_SELECT;
    }
    scene->basact = prev_active;
    return ob;
  }
  void make_active(Object *ob)
  {
    scene->basact = ob ? QKE_scene_find_base(ob, scene) : nullptr;
  }
  /* The context member name (a brick's struct type) points at data owned by ob. */
  void member(const char *name, const char *struct_name, Object *ob, void *data)
  {
    PointerRNA ptr;
    RNA_pointer_make(&ob->id, RNA_struct_find(struct_name), data, &ptr);
    CTX_set_store(C, CTX_store_add(&stores, name, &ptr));
  }
  static bSensor *sensor(Object *ob, int type, const char *name)
  {
    bSensor *sens = QKE_sensor_new(type);
    QVI_str_copy_bounded(sens->name, name, sizeof(sens->name));
    QVI_list_push_back(&ob->sensors, sens);
    return sens;
  }
  static bController *controller(Object *ob, int type, const char *name, int state_mask = 1)
  {
    bController *cont = QKE_controller_new(type);
    QVI_str_copy_bounded(cont->name, name, sizeof(cont->name));
    cont->state_mask = state_mask;
    QVI_list_push_back(&ob->controllers, cont);
    return cont;
  }
  static bActuator *actuator(Object *ob, int type, const char *name)
  {
    bActuator *act = QKE_actuator_new(type);
    QVI_str_copy_bounded(act->name, name, sizeof(act->name));
    QVI_list_push_back(&ob->actuators, act);
    return act;
  }
  /* Appends target to a link array as the toolkit's link drag does. */
  template <typename T> static void link(T ***links, short *count, T *target)
  {
    T **grown = MEM_calloc_array<T *>(size_t(*count) + 1, "new link");
    for (int i = 0; i < *count; i++) {
      grown[i] = (*links)[i];
    }
    grown[*count] = target;
    if (*links) {
      MEM_free_block(*links);
    }
    *links = grown;
    (*count)++;
  }
  static void link(bSensor *sens, bController *cont) { link(&sens->links, &sens->totlinks, cont); }
  static void link(bController *cont, bActuator *act) { link(&cont->links, &cont->totlinks, act); }
  /* Names of the gathered objects, in order. */
  std::vector<std::string> gathered(short filter)
  {
    int count = 0;
    Object **objects = logic_gather_objects(C, &count, filter);
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
      names.push_back(objects[i]->id.name + 2);
    }
    if (objects) {
      MEM_free_block(objects);
    }
    return names;
  }
  bool logic_notice_queued()
  {
    for (auto *note = static_cast<wmNoticeEntry *>(wm.queue.first); note; note = note->next) {
      if (WM_notifier_code(note) == NOTIFY_LOGIC) {
        return true;
      }
    }
    return false;
  }
  /* The buttons of the region's blocks. */
  std::vector<uiBut *> buttons()
  {
    std::vector<uiBut *> all;
    for (auto *block = static_cast<uiBlock *>(region.uiblocks.first); block; block = block->next) {
      for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
        all.push_back(but);
      }
    }
    return all;
  }
  uiBut *button_labelled(const std::string &label)
  {
    for (uiBut *but : buttons()) {
      if (but->label && label == but->label) {
        return but;
      }
    }
    return nullptr;
  }
  uiBut *button_tipped(const std::string &tip)
  {
    for (uiBut *but : buttons()) {
      if (but->tip && tip == but->tip) {
        return but;
      }
    }
    return nullptr;
  }
  uiBut *button_on(const void *data)
  {
    for (uiBut *but : buttons()) {
      if (but->data == data) {
        return but;
      }
    }
    return nullptr;
  }
  static void press(bContext *C, uiBut *but)
  {
    if (but && but->callback) {
      but->callback(C, but->callback_arg1, but->callback_arg2);
    }
  }
  /* Redraws the brick editor in the drawing of debug value debug. */
  void draw(int debug)
  {
    UI_region_blocks_free(C, &region);
    QKE_globals.debug_value = short(debug);
    logic_draw_bricks(C, &region);
  }

  SpaceLogic slogic = {};
  ScrArea area = {};
  ARegion region = {};
  ListBase stores = {};
};
