/* The outliner as the context's area and region over a real kernel scene, for the operators:
 * rows are built and laid out as the draw does, operators run through their exec or invoke. */
#pragma once

#include "ED_outliner.h"
#include "edit_context_fixture.h"
#include "outliner_intern.h"

#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "UI_interface.h"
#include "WM_event_types.h"

#include "screen_types.h"
#include "space_types.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

class OutlinerOpsFixture : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    soops.spacetype = SPACE_OUTLINER;
    soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
    area.spacetype = SPACE_OUTLINER;
    QVI_list_push_back(&area.spacedata, &soops);
    region.v2d.cur = region.v2d.tot = {0, 400, -400, 0};
    region.v2d.mask = {0, 400, 0, 400};
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    CTX_set_main(C, QKE_globals.main);
    outliner_operatortypes_register();
  }
  void TearDown() override
  {
    if (block) {
      uiBlockFree(nullptr, block);
    }
    outliner_tree_free(&soops.tree);
    outliner_store_free(&soops);
    CTX_set_region(C, nullptr);
    CTX_set_area(C, nullptr);
    EditContextFixture::TearDown();
  }
  /* Rebuilds (twice when asked, so that rows opened since show their children) and lays out. */
  void rebuild()
  {
    soops.storeflag &= ~STOREFLAG_KEEP_TREE;
    outliner_tree_rebuild(&soops, QKE_globals.main, scene);
    int y = int(region.v2d.tot.ymax) - OUTLINER_ROW_HEIGHT;
    outliner_tree_layout(&soops, scene, &region.v2d, &soops.tree, 0, &y, false);
  }
  TreeStoreElem *store(const TreeElem *te) { return outliner_store_elem(&soops, te); }
  bool closed(const TreeElem *te) { return outliner_element_closed(&soops, te); }
  void open(const TreeElem *te) { store(te)->flag &= ~STORE_CLOSED; }
  void close(const TreeElem *te) { store(te)->flag |= STORE_CLOSED; }
  void select(const TreeElem *te) { store(te)->flag |= STORE_SELECTED; }
  bool selected(const TreeElem *te) { return store(te)->flag & STORE_SELECTED; }

  /* The first row named name, depth first over the whole tree. */
  TreeElem *row(const char *name, const ListBase *lb = nullptr)
  {
    for (auto *te = static_cast<TreeElem *>((lb ? lb : &soops.tree)->first); te; te = te->next) {
      if (te->name && std::strcmp(te->name, name) == 0) {
        return te;
      }
      if (TreeElem *found = row(name, &te->subtree)) {
        return found;
      }
    }
    return nullptr;
  }
  void each(const std::function<void(TreeElem *)> &fn, ListBase *lb = nullptr)
  {
    for (auto *te = static_cast<TreeElem *>((lb ? lb : &soops.tree)->first); te; te = te->next) {
      fn(te);
      each(fn, &te->subtree);
    }
  }
  int count_flag(short flag)
  {
    int n = 0;
    each([&](TreeElem *te) { n += (store(te)->flag & flag) != 0; });
    return n;
  }
  int count_rows()
  {
    int n = 0;
    each([&](TreeElem *) { n++; });
    return n;
  }
  Object *named(Object *ob, const char *name)
  {
    QVI_str_copy_bounded(ob->id.name + 2, name, 22);
    return ob;
  }
  /* Parent > (mesh, Child > mesh): three levels. */
  struct Family {
    Object *parent, *child;
  };
  Family family()
  {
    Object *parent = mesh("Parent");
    Object *child = mesh("Child");
    child->parent = parent;
    scene->basact = QKE_scene_find_base(parent, scene);
    return {parent, child};
  }
  Object *mesh(const char *name) { return named(QKE_object_add_of_type(scene, OB_MESH), name); }
  /* An event at the middle of te's row, x view pixels from the left. */
  wmEvent event_on(const TreeElem *te, float x)
  {
    wmEvent event = {};
    event.region_x = short(x);
    event.region_y = short(400 + int(te->ys) + OUTLINER_ROW_HEIGHT / 2);
    return event;
  }
  int invoke(wmOperator *o, const wmEvent &event) { return o->type->on_invoke(C, o, &event); }
  uiBlock *new_block()
  {
    if (block) {
      uiBlockFree(nullptr, block);
    }
    block = uiBlockCreate(nullptr, nullptr, "outliner test", EMBOSS_NORMAL);
    return block;
  }
  std::vector<uiBut *> buttons_on(const TreeElem *te)
  {
    std::vector<uiBut *> out;
    for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
      if (int(but->y1) == int(te->ys)) {
        out.push_back(but);
      }
    }
    return out;
  }
  static uiBut *with_tip(const std::vector<uiBut *> &buts, const char *tip)
  {
    for (uiBut *but : buts) {
      if (but->tip && std::strcmp(but->tip, tip) == 0) {
        return but;
      }
    }
    return nullptr;
  }
  /* What a click on a bit toggle does: flip the bit, then the button's function. */
  void click_toggle(uiBut *but)
  {
    const long long value = (long long)ui_but_get_value(but);
    ui_but_set_value(but, but->usebit ? double(value ^ (1LL << but->bitindex)) : value ? 0.0 : 1.0);
    if (but->callback) {
      but->callback(C, but->callback_arg1, but->callback_arg2);
    }
  }

  SpaceOops soops = {};
  ScrArea area = {};
  ARegion region = {};
  uiBlock *block = nullptr;
};
