/* The selection flag of a base, below the data-access layer and the 3D view's picking that
 * both set it. */
#include "QKE_base_select.h"

#include "object_types.h"
#include "scene_types.h"

int ED_object_base_select_set(Base *base, int mode)
{
  if (!base) {
    return 0;
  }
  Object *ob = base->object;
  if (mode == 1 && !(ob && (ob->restrictflag & OB_RESTRICT_SELECT))) {
    base->flag |= BA_SELECT;
  }
  else if (mode == 0) {
    base->flag &= ~BA_SELECT;
  }
  if (ob) {
    ob->flag = static_cast<short>(base->flag);
  }
  return base->flag;
}
