/* A context without windows for the animation layer: one scene on layer 1, objects made active
 * or selected, actions with groups and curves built by hand, and the animation operators
 * registered. */
#pragma once

#include "ED_anim_api.h"
#include "ED_anim_install.h"
#include "ED_keyframing.h"
#include "edit_context_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "pose_types.h"

#include <string>
#include <vector>

namespace anim_fixture
{
inline int provide(const bContext *C, const char *member, ContextDataResult *result)
{
  Scene *scene = edit_fixture::current_scene();
  if (std::strcmp(member, "selected_objects") == 0) {
    for (Base *base = scene ? static_cast<Base *>(scene->base.first) : nullptr; base;
         base = base->next) {
      if (base->flag & BA_SELECT) {
        CTX_data_id_list_add(result, &base->object->id);
      }
    }
    CTX_result_set_type(result, CTX_RESULT_COLLECTION);
    return 1;
  }
  return edit_fixture::provide(C, member, result);
}
} // namespace anim_fixture

class AnimFixture : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    QKE_anim_hooks_install();
    screen.context = reinterpret_cast<void *>(&anim_fixture::provide);
    ED_anim_operatortypes();
    ED_markers_operatortypes();
    QKE_userdef.autokey_flag = 0;
    QKE_userdef.ipo_new = 2;
    QKE_userdef.keyhandles_new = 4;
  }
  void TearDown() override
  {
    QVI_list_free_links(&list);
    ANIM_keyingset_kinds_free_all();
    EditContextFixture::TearDown();
  }
  /* A new object of type on layer 1, selected when asked (adding one deselects the others). */
  Object *object(int type = OB_EMPTY, bool selected = false)
  {
    Object *ob = QKE_object_add_of_type(scene, type);
    QKE_scene_find_base(ob, scene)->lay = ob->lay = 1;
    select(ob, selected);
    return ob;
  }
  void select(Object *ob, bool selected)
  {
    Base *base = QKE_scene_find_base(ob, scene);
    base->flag = selected ? (base->flag | BA_SELECT) : (base->flag & ~BA_SELECT);
    ob->flag = short(selected ? (ob->flag | BA_SELECT) : (ob->flag & ~BA_SELECT));
  }
  /* Every key of fcu with its handles selected, or none. */
  static void select_all(FCurve *fcu, bool select)
  {
    for (int i = 0; i < fcu->totvert; i++) {
      fcu->bezt[i].f1 = fcu->bezt[i].f2 = fcu->bezt[i].f3 = select ? BEZT_SELECT : 0;
    }
  }
  bAction *action_of(ID *id)
  {
    return ANIM_id_action_ensure(id, true);
  }
  /* An F-curve with path and index, in group (null: ungrouped), with the keys (frame, value). */
  FCurve *curve(bAction *act, const char *group, const char *path, int index,
                std::vector<std::pair<float, float>> keys = {}, short flag = 0)
  {
    FCurve *fcu = ANIM_action_fcurve_ensure(act, group, path, index, true);
    fcu->flag = flag;
    for (auto [f, v] : keys) {
      ANIM_fcurve_key_insert(fcu, f, v, KEYINS_FAST);
    }
    return fcu;
  }
  std::vector<bAnimListElem *> filter(AnimFilterContext *ac, int flags, void *data, int datatype)
  {
    QVI_list_free_links(&list);
    ANIM_animdata_filter(ac, &list, flags, data, datatype);
    std::vector<bAnimListElem *> out;
    for (auto *ale = static_cast<bAnimListElem *>(list.first); ale; ale = ale->next) {
      out.push_back(ale);
    }
    return out;
  }
  ListBase list = {};
  void free_list()
  {
    QVI_list_free_links(&list);
  }
};
