/* The edit-mode context with the members the object-data operators read ("object", "modifier",
 * "constraint", "group") and small meshes with weights. */
#pragma once

#include "ED_object.h"
#include "ED_object_data.h"
#include "object_data_intern.h"

#include "../../curve/tests/edit_context_fixture.h"

#include "MOD_modifiertypes.h"
#include "QKE_customdata.h"
#include "QKE_object_hooks.h"
#include "QKE_softbody.h"
#include "QVI_listbase.h"
#include "WM_notifier_api.h"

#include "deform_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"

#include <string>
#include <vector>

namespace object_data_fixture
{

// Answers context lookups for the object-data operators from the test scene and from a set of
// members that tests fill in. The fixture puts provide into the screen's context slot, so an
// operator's lookup arrives there and falls through to the edit-mode provider for names it does
// not handle. The members are shared state, reset before and after each test. The remaining
// helpers build meshes and read back groups, reports and queued notifiers.
struct Members {
  ID *owner = nullptr;
  void *modifier = nullptr, *constraint = nullptr, *group = nullptr;
};

inline Members &members()
{
  // One instance for the whole program, since provide is a plain function and has no fixture to
  // read from.
  static Members m;
  return m;
}

inline int provide(const bContext *C, const char *member, ContextDataResult *result)
{
  Scene *scene = edit_fixture::current_scene();
  Members &m = members();
  if (std::strcmp(member, "object") == 0) {
    result->ptr.data = scene && scene->basact ? scene->basact->object : nullptr;
    result->ptr.owner_id = static_cast<ID *>(result->ptr.data);
    // Without an active object the answer is -1, and the edit-mode provider is not asked.
    return result->ptr.data ? 1 : -1;
  }
  void *data = std::strcmp(member, "modifier") == 0     ? m.modifier
               : std::strcmp(member, "constraint") == 0 ? m.constraint
               : std::strcmp(member, "group") == 0      ? m.group
                                                        : nullptr;
  // A member left null is not answered here; the lookup goes on to the provider at the end.
  if (data) {
    result->ptr.data = data;
    result->ptr.owner_id = m.owner;
    return 1;
  }
  if (std::strcmp(member, "selected_editable_objects") == 0 ||
      std::strcmp(member, "selected_objects") == 0) {
    // Both names give the same list, chosen by the base's flag. Without a scene the list is empty
    // but still counts as found.
    for (Base *base = scene ? static_cast<Base *>(scene->base.first) : nullptr; base;
         base = base->next) {
      if (base->flag & BA_SELECT) {
        CTX_data_list_add(result, &base->object->id, nullptr, base->object);
      }
    }
    CTX_result_set_type(result, CTX_RESULT_COLLECTION);
    return 1;
  }
  return edit_fixture::provide(C, member, result);
}

} // namespace object_data_fixture

class ObjectDataFixture : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    object_data_fixture::members() = {};
    // The slot is an untyped pointer, hence the cast. Set after the base set-up, so that this
    // provider is the one in place.
    screen.context = reinterpret_cast<void *>(&object_data_fixture::provide);
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_scene(C, scene);
    ED_object_operatortypes_register();
    QKE_modifier_types_fill();
    /* Soft-body modifiers bring settings, which the objects' freeing releases as the program's. */
    saved_softbody_free = QKE_object_hooks.softbody_free;
    QKE_object_hooks.softbody_free = QKE_softbody_free;
  }
  void TearDown() override
  {
    // The queue is emptied while the window manager is still attached to the context.
    wm_notifier_queue_free(&wm);
    CTX_set_window_manager(C, nullptr);
    object_data_fixture::members() = {};
    EditContextFixture::TearDown();
    // Put back last, because the base tear-down may still free objects whose soft bodies need the
    // function set above.
    QKE_object_hooks.softbody_free = saved_softbody_free;
  }
  void (*saved_softbody_free)(SoftBody *sb) = nullptr;
  /* The active mesh object with count zeroed vertices (and edges between neighbours when
   * asked). */
  Object *mesh_object(int count, bool chain = false)
  {
    Object *ob = active(OB_MESH);
    Mesh *me = static_cast<Mesh *>(ob->data);
    me->totvert = count;
    me->mvert = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, count));
    // Vertex i lies at (i, 0, 0), so all of them are on one line.
    for (int i = 0; i < count; i++) {
      me->mvert[i].co[0] = float(i);
    }
    // 3 vertices give the edges 0-1 and 1-2. A single vertex has no neighbour, and an empty edge
    // layer is not made.
    if (chain && count > 1) {
      me->totedge = count - 1;
      me->medge = static_cast<MEdge *>(
          CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, count - 1));
      for (int i = 0; i + 1 < count; i++) {
        me->medge[i].v1 = unsigned(i);
        me->medge[i].v2 = unsigned(i + 1);
      }
    }
    return ob;
  }
  bDeformGroup *group(Object *ob, int index)
  {
    return static_cast<bDeformGroup *>(QVI_list_link_at(&ob->defbase, index));
  }
  std::vector<std::string> group_names(Object *ob)
  {
    std::vector<std::string> names;
    for (auto *g = static_cast<bDeformGroup *>(ob->defbase.first); g; g = g->next) {
      names.emplace_back(g->name);
    }
    return names;
  }
  std::vector<std::string> report_texts()
  {
    // In the order of the list, with everything reported since it was last cleared.
    std::vector<std::string> texts;
    for (auto *r = static_cast<Report *>(reports.list.first); r; r = r->next) {
      texts.emplace_back(r->message);
    }
    return texts;
  }
  bool sent(unsigned int code)
  {
    for (auto *note = static_cast<wmNoticeEntry *>(wm.queue.first); note; note = note->next) {
      // The whole code must be equal; sharing some bits is not enough. Only notifiers still in the
      // queue are seen.
      if (WM_notifier_code(note) == code) {
        return true;
      }
    }
    return false;
  }
};
