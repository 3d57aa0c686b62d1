/*
 * Sets or clears a base's selection and mirrors its flags to the object; select-restricted objects
 * can't be selected but can be deselected.
 */
#include "ED_view3d_select.h"

#include "object_types.h"
#include "scene_types.h"

static constexpr short OB_RESTRICT_SELECT_BIT = 0x2;

void ED_object_base_select_set(Base *base, int select)
{
  if (!base) {
    return;
  }
  Object *ob = base->object;
  if (select) {
    if (ob && (ob->restrictflag & OB_RESTRICT_SELECT_BIT)) {
      return;
    }
    base->flag |= BA_SELECT;
  }
  else {
    base->flag &= ~BA_SELECT;
  }
  if (ob) {
    ob->flag = static_cast<short>(base->flag);
  }
}
