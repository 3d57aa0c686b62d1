/* A 3D view's main region in a context with a scene whose bases hold whole object records, the
 * manipulator on (translate) and the default manipulator preferences. */
#pragma once

#include "transform.h"
#include "transform_test_view.h"

#include "QKE_global.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "object_types.h"
#include "scene_types.h"

#include <memory>
#include <vector>

/* Extends the 3D view context with objects and bases that the fixture owns and the scene links.
   manipulator_setup() must run before add_object(), because view_setup() assigns a fresh Scene and
   would drop bases linked earlier. manipulator_teardown() puts back the user preferences that the
   setup overwrote, then takes the context down. */
struct ManipulatorScene : TestViewContext {
  /* Held through pointers so that an object keeps its address when the vector grows; bases and the
     scene's list keep raw pointers to these records. */
  std::vector<std::unique_ptr<Object>> objects;
  std::vector<std::unique_ptr<Base>> bases;
  UserDef saved_userdef = {};

  void manipulator_setup()
  {
    view_setup();
    saved_userdef = QKE_userdef;
    QKE_userdef.tw_hotspot = 14;
    QKE_userdef.tw_handlesize = 25;
    QKE_userdef.tw_size = 5;
    scene->lay = 1;
    v3d.lay = 1;
    v3d.twflag = V3D_MANIP_ON;
    v3d.twtype = V3D_MANIP_TRANSLATE;
    v3d.around = V3D_AROUND_MEDIAN;
    QVI_m4_identity(rv3d.twmat);
  }
  void manipulator_teardown()
  {
    QKE_userdef = saved_userdef;
    view_teardown();
  }
  Object *add_object(float x, float y, float z, bool selected)
  {
    objects.push_back(std::make_unique<Object>());
    Object *ob = objects.back().get();
    ob->type = OB_EMPTY;
    ob->lay = 1;
    ob->rotmode = ROT_MODE_EUL;
    ob->size[0] = ob->size[1] = ob->size[2] = 1.0f;
    QVI_m4_identity(ob->obmat);
    ob->obmat[3][0] = x;
    ob->obmat[3][1] = y;
    ob->obmat[3][2] = z;
    bases.push_back(std::make_unique<Base>());
    Base *base = bases.back().get();
    base->object = ob;
    base->lay = 1;
    base->flag = selected ? BA_SELECT : 0;
    QVI_list_push_back(&scene->base, base);
    /* The first object added becomes the active one, whether or not it is selected. */
    if (!scene->basact) {
      scene->basact = base;
    }
    return ob;
  }
  int drawflag() const
  {
    return rv3d.twdrawflag & 0xffff;
  }
};
