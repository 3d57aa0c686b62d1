/* A scene of objects for the relation, selection and transform commands: the context answers
 * the visible, selectable and selected base lists from the scene's layers and flags. */
#pragma once

#include "object_data_fixture.h"

#include "object_intern.h"

#include "QKE_anim.h"
#include "QKE_id.h"
#include "UI_interface.h"
#include "UI_popup.h"
#include "WM_handler_api.h"
#include "space_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <initializer_list>

namespace relations_fixture
{

// A base passes when its layer bits share at least one bit with the scene's and viewing is not
// restricted: layers 0b101 pass against a scene layer of 0b100, 0b001 does not. The layers of a 3D
// view play no part here.
inline bool visible(const Scene *scene, const Base *base)
{
  return (unsigned(base->lay) & scene->lay) && !(base->object->restrictflag & OB_RESTRICT_VIEW);
}

// Looks the member name up among the four base lists and hands every other name on to the object
// data fixture. Without a current scene the four names are handed on too. A known name answers 1
// even when no base passes, so the caller gets an empty collection rather than no answer.
inline int provide(const bContext *C, const char *member, ContextDataResult *result)
{
  Scene *scene = edit_fixture::current_scene();
  struct List {
    const char *name;
    bool (*keep)(const Scene *, const Base *);
  };
  static const List lists[] = {
      {"visible_bases", [](const Scene *s, const Base *b) { return visible(s, b); }},
      {"selectable_bases",
       [](const Scene *s, const Base *b) {
         return visible(s, b) && !(b->object->restrictflag & OB_RESTRICT_SELECT);
       }},
      {"selected_bases",
       [](const Scene *s, const Base *b) { return visible(s, b) && (b->flag & BA_SELECT); }},
      {"selected_editable_bases",
       [](const Scene *s, const Base *b) {
         return visible(s, b) && (b->flag & BA_SELECT) && !b->object->id.lib;
       }},
  };
  for (const List &list : lists) {
    if (scene && std::strcmp(member, list.name) == 0) {
      for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
        if (list.keep(scene, base)) {
          // The entries are bases, not objects, with the scene's ID as their owner.
          CTX_data_list_add(result, &scene->id, nullptr, base);
        }
      }
      CTX_result_set_type(result, CTX_RESULT_COLLECTION);
      return 1;
    }
  }
  return object_data_fixture::provide(C, member, result);
}

} // namespace relations_fixture

// Builds on the object data fixture by replacing its context callback and adding helpers that keep
// each base's flag and the object's copy of it in step. Tests read selection from the base, so a
// helper that changes selection has to write both.
class ObjectRelationsFixture : public ObjectDataFixture
{
protected:
  ScrArea area{};
  View3D v3d{};
  /* The context area becomes a 3D view showing the scene's layers. */
  void use_view3d()
  {
    area.spacetype = SPACE_VIEW3D;
    v3d.spacetype = SPACE_VIEW3D;
    v3d.lay = int(scene->lay);
    // The view is a member of the fixture, not a heap block, so this one-entry list must not be
    // freed.
    area.spacedata.first = area.spacedata.last = &v3d;
    CTX_set_area(C, &area);
  }
  void SetUp() override
  {
    ObjectDataFixture::SetUp();
    // Set after the parent's SetUp so that this callback is the one left in place; it falls back
    // on the parent's provider itself.
    screen.context = reinterpret_cast<void *>(&relations_fixture::provide);
    CTX_set_main(C, QKE_globals.main);
    QKE_anim_hooks_install(); /* armatures, poses and constraints */
  }
  /* A new object of type named name on layers lay, selected when asked; it becomes active. */
  Object *add(int type, const char *name, bool selected = false, int lay = 1)
  {
    // The flags of the bases already in the scene are saved around active(), so whatever that call
    // does to their selection does not reach the test.
    std::vector<std::pair<Base *, int>> kept;
    for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      kept.emplace_back(base, base->flag);
    }
    Object *ob = active(type, lay);
    for (auto &[base, flag] : kept) {
      base->flag = flag;
      base->object->flag = short(flag);
    }
    QKE_id_rename(&ob->id, name);
    // Relies on active() leaving the new object's base as the active one.
    Base *base = scene->basact;
    base->flag = selected ? (base->flag | BA_SELECT) : (base->flag & ~BA_SELECT);
    ob->flag = short(base->flag);
    return ob;
  }
  Base *base_of(Object *ob) { return QKE_scene_find_base(ob, scene); }
  bool selected(Object *ob) { return base_of(ob)->flag & BA_SELECT; }
  void make_active(Object *ob) { scene->basact = base_of(ob); }
  // Replaces the selection whatever the layers or restrictions of the bases; an empty list
  // deselects everything. The active base stays as it was.
  void select_only(std::initializer_list<Object *> objects)
  {
    for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      base->flag &= ~BA_SELECT;
      base->object->flag = short(base->flag);
    }
    for (Object *ob : objects) {
      base_of(ob)->flag |= BA_SELECT;
      ob->flag = short(base_of(ob)->flag);
    }
  }
  /* The labels of the newest popup menu (title and items), then the menu closed unanswered. */
  std::vector<std::string> take_popup_labels()
  {
    std::vector<std::string> labels;
    // The last region of the screen is taken as the newest popup. With no region or no block the
    // result is empty.
    auto *region = static_cast<ARegion *>(screen.regionbase.last);
    auto *block = region ? static_cast<uiBlock *>(region->uiblocks.first) : nullptr;
    for (auto *but = block ? static_cast<uiBut *>(block->buttons.first) : nullptr; but;
         but = but->next) {
      if (but->label[0]) {
        labels.emplace_back(but->label);
      }
    }
    WM_handlers_release(C, &win.modalhandlers);
    QVI_list_free_links(&win.queue);
    return labels;
  }
  std::vector<std::string> selected_names()
  {
    std::vector<std::string> names;
    for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      if (base->flag & BA_SELECT) {
        // The name starts after the two-character type code of the ID.
        names.emplace_back(base->object->id.name + 2);
      }
    }
    // Sorted, so expectations do not depend on the order of the bases.
    std::sort(names.begin(), names.end());
    return names;
  }
};
