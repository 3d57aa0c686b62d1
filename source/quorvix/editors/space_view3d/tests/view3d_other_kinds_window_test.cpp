/* A wireframe view of objects of the other kinds drawn by the per-object drawing into a window
 * of the tests' private X server, read back with glReadPixels: each object shows in the colour
 * its selection state gives it. */
#include "view3d_other_kinds_fixture.h"

#include "curve_fixture.h"

#include "QKE_curve.h"
#include "QVI_listbase.h"

#include <string>

namespace
{

using RGB = std::array<int, 3>;

class OtherKindsWindowTest : public OtherKindsDrawTest
{
protected:
  std::vector<unsigned char> shot;

  void view_draw(std::initializer_list<Base *> bases)
  {
    unsigned char back[4];
    UI_theme_color_get_bytes4(THC_BACK, back);
    glClearColor(back[0] / 255.0f, back[1] / 255.0f, back[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    v3d.drawtype = OB_WIRE;
    for (Base *base : bases) {
      glLoadMatrixf(&rv3d.viewmat[0][0]);
      view3d_object_draw(scene, &region, &v3d, base, 0);
    }
    glFinish();
    shot.assign(size_t(kOtherKindsSize) * kOtherKindsSize * 4, 0);
    glReadPixels(0, 0, kOtherKindsSize, kOtherKindsSize, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
  }
  RGB at(int x, int y) const
  {
    if (x < 0 || y < 0 || x >= kOtherKindsSize || y >= kOtherKindsSize) {
      return {-1, -1, -1};
    }
    const unsigned char *p = &shot[(size_t(y) * kOtherKindsSize + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  /* Whether the pixel of a world point or one of its neighbours shows colour. */
  ::testing::AssertionResult shows(const float world[3], RGB colour) const
  {
    float win[2];
    ED_view3d_project_float_noclip(const_cast<ARegion *>(&region), world, win);
    const int x = int(win[0]), y = int(win[1]);
    for (int dy = -1; dy <= 1; dy++) {
      for (int dx = -1; dx <= 1; dx++) {
        if (at(x + dx, y + dy) == colour) {
          return ::testing::AssertionSuccess();
        }
      }
    }
    const RGB c = at(x, y);
    return ::testing::AssertionFailure()
           << "at (" << x << ", " << y << ") the view shows (" << c[0] << ", " << c[1] << ", "
           << c[2] << ")";
  }
};

TEST_F(OtherKindsWindowTest, WireframeShowsEachKindInItsSelectionColour)
{
  Base *empty = add(OB_EMPTY);
  empty->object->obmat[3][0] = -2.0f;

  Base *curve = add(OB_CURVE);
  Curve *cu = curve_of(curve);
  QVI_list_push_back(&cu->nurb, curve_test::bezier_new({{1, -1, 0}, {3, 1, 0}}, false));
  QKE_curve_build_displists(scene, curve->object, 0);
  curve->flag |= BA_SELECT;
  curve->object->flag |= BA_SELECT;
  scene->basact = curve;

  view_draw({empty, curve});
  const float empty_axis[3] = {-1.5f, 0.0f, 0.0f};
  const float curve_middle[3] = {2.0f, 0.0f, 0.0f};
  EXPECT_TRUE(shows(empty_axis, {0, 0, 0}));
  EXPECT_TRUE(shows(curve_middle, {255, 140, 25}));
  scene->basact = nullptr;
}

}  // namespace
