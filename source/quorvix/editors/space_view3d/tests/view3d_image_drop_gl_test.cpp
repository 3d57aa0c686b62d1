/* The image drop box's poll under a real GL context on the private X server: an empty drawn
 * by the object drawing at the region's centre is found by the GL pick under the event's
 * position, and only an image block or a picture path dropped over it is taken. */

#include "view3d_draw_object.h"
#include "view3d_gl_scene_fixture.h"

#include "QKE_context.h"
#include "QKE_object.h"

#include "WM_dragdrop_api.h"
#include "WM_event_types.h"
#include "WM_types.h"

#include "object_types.h"
#include "space_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

class ImageDropPollGL : public View3DGLSceneTest
{
protected:
  bContext *C = nullptr;
  ScrArea area{};
  CTX_ServiceHooks saved_hooks{};

  void SetUp() override
  {
    View3DGLSceneTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    saved_hooks = CTX_hooks;
    // The pick finds objects by drawing them, so without this slot filled there would be nothing
    // under the pointer.
    view3d_draw_slots.object_draw = view3d_object_draw;
    Object *empty = QKE_object_add_of_type(scene, OB_EMPTY);
    ASSERT_NE(empty, nullptr);
    // The base and the object both carry layers, and both have to match the view's layer 1 for the
    // empty to be drawn.
    QKE_scene_find_base(empty, scene)->lay = empty->lay = 1;
    QVI_m4_identity(empty->obmat);
    region.regiontype = RGN_TYPE_WINDOW;
    // The region starts at the window's origin, so the projected region coordinates can be used
    // directly as the event's window position.
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    rv3d.persp = RV3D_ORTHO;
    // The base fixture set up a perspective view, so the matrices are computed again after the
    // change to orthographic.
    view3d_matrices_setup(nullptr, nullptr, &v3d, scene, &region);
    v3d.spacetype = SPACE_VIEW3D;
    area.spacetype = SPACE_VIEW3D;
    area.spacedata.first = area.spacedata.last = &v3d;
    C = CTX_create();
    CTX_set_scene(C, scene);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
  }
  // The context goes first, while the scene it refers to still exists; the base class frees that
  // scene last.
  void TearDown() override
  {
    if (!IsSkipped()) {
      CTX_free(C);
      view3d_draw_slots.object_draw = nullptr;
      CTX_hooks = saved_hooks;
    }
    View3DGLSceneTest::TearDown();
  }
};

TEST_F(ImageDropPollGL, AnImageIsTakenOnlyOverAnObject)
{
  float centre[2];
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  ED_view3d_project_float_noclip(&region, origin, centre);
  ID image = {}, material = {};
  // The first two letters of an ID's name give its type, and they are all that tells the image
  // from the material here.
  std::strcpy(image.name, "IMpicture");
  std::strcpy(material.name, "MAmaterial");
  struct Row {
    const char *name;
    int type;
    int icon;
    ID *id;
    bool over_object;
    bool taken;
  };
  // The path is the same picture in every row, so for dropped files the icon decides: the image
  // icon and no icon are taken, another icon is refused. The last two rows repeat accepted drags
  // away from the object.
  const Row rows[] = {
      {"a picture file over the empty", WM_DRAG_PATH, ED_VIEW3D_ICON_FILE_IMAGE, nullptr, true,
       true},
      {"a path without an icon", WM_DRAG_PATH, 0, nullptr, true, true},
      {"a movie file", WM_DRAG_PATH, 697, nullptr, true, false},
      {"an image block", WM_DRAG_ID, 0, &image, true, true},
      {"a material block", WM_DRAG_ID, 0, &material, true, false},
      {"a picture file over empty space", WM_DRAG_PATH, ED_VIEW3D_ICON_FILE_IMAGE, nullptr, false,
       false},
      {"an image block over empty space", WM_DRAG_ID, 0, &image, false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    wmDragData drag = {};
    drag.type = row.type;
    drag.icon = row.icon;
    drag.poin = row.id;
    std::strcpy(drag.path, "/tmp/picture.png");
    wmEvent event = {};
    // Position 4, 4 lies near the corner of the 128 pixel region, far from the empty at its
    // centre.
    event.win_x = short(row.over_object ? std::lround(centre[0]) : 4);
    event.win_y = short(row.over_object ? std::lround(centre[1]) : 4);
    EXPECT_EQ(view3d_image_drop_poll(C, &drag, &event), row.taken);
  }
}

} // namespace
