/* Colour fields: the wheel's position-to-colour mapping, where the cursors of the wheel, the
 * squares and the value strip sit, and what the wheel and the gradients draw. */
#include "UI_draw.h"
#include "interface_draw.h"
#include "interface_gl_fixture.h"

#include "QVI_math_color.h"
#include "UI_interface.h"
#include "rect_types.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

// A button with its colour and block held in one object. data and block point back into the object
// itself, so it must be used where it was built; a copy would still refer to the first one's
// colour and block.
struct ColorButton {
  float rgb[3];
  uiBlock block = {};
  uiBut but = {};
  ColorButton(int type, float r, float g, float b, float extra1 = 0.0f)
  {
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
    but.type = short(type);
    but.data = rgb;
    but.datatype = DATA_FLOAT;
    but.extra1 = extra1;
    but.soft_max = 1.0f;
    but.block = &block;
  }
};

const rcti k_field = {0, 100, 0, 100};

TEST(ColorWheel, PositionsMapToHueAndSaturation)
{
  struct Case {
    const char *name;
    float x, y, hue, saturation;
  };
  // With centre (50, 50) and radius 50, hue goes clockwise from straight down: 0.25 left, 0.5 up,
  // 0.75 right, and 1.0, not 0, at the bottom. Saturation is distance over radius, (50 - 10) / 50
  // = 0.8, and is held at 1 outside the rim.
  const Case cases[] = {
      {"straight up on the rim", 50, 100, 0.5f, 1.0f},
      {"outside, straight up", 50, 180, 0.5f, 1.0f},
      {"outside, to the right", 400, 50, 0.75f, 1.0f},
      {"half way to the left", 25, 50, 0.25f, 0.5f},
      {"straight down", 50, 10, 1.0f, 0.8f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    float h, s;
    UI_color_wheel_hs_at(&h, &s, &k_field, c.x, c.y);
    EXPECT_NEAR(h, c.hue, 1e-5f);
    EXPECT_NEAR(s, c.saturation, 1e-5f);
  }
}

TEST(ColorWheel, CursorSitsWhereTheMappingGivesTheColour)
{
  struct Case {
    float r, g, b;
  };
  for (const Case c : {Case{1, 0, 0}, {0.2f, 0.9f, 0.4f}, {0.1f, 0.1f, 0.6f}, {1, 1, 0}}) {
    ColorButton cb(BTYPE_HSVCIRCLE, c.r, c.g, c.b);
    float h, s, v, x, y, ph, ps;
    QVI_color_rgb_to_hsv(c.r, c.g, c.b, &h, &s, &v);
    ui_color_wheel_cursor(&cb.but, &k_field, &x, &y);
    UI_color_wheel_hs_at(&ph, &ps, &k_field, x, y);
    // Red has hue 0, but its place straight down maps to 1.0; fmod folds the two together.
    EXPECT_NEAR(std::fmod(ph, 1.0f), h, 1e-4f) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(ps, s, 1e-4f);
  }
}

TEST(ColorWheel, GreySitsAtTheCentre)
{
  // Greys have no saturation, so neither an arbitrary hue nor the brightness, black included, may
  // move the cursor off the centre.
  for (float grey : {0.0f, 0.5f, 1.0f}) {
    ColorButton cb(BTYPE_HSVCIRCLE, grey, grey, grey);
    float x, y;
    ui_color_wheel_cursor(&cb.but, &k_field, &x, &y);
    EXPECT_NEAR(x, 50.0f, 1e-4f) << grey;
    EXPECT_NEAR(y, 50.0f, 1e-4f) << grey;
  }
}

TEST(ColorSquare, CursorKeepsThreePixelsInside)
{
  struct Case {
    const char *name;
    int layout;
    float r, g, b;
    float x, y;
  };
  // In layout 0, x follows the value and y the saturation: white, with value 1 and saturation 0,
  // would sit at (100, 0) and is held at (97, 3). Layout 2 has hue along x and saturation along y.
  const Case cases[] = {
      {"white on saturation/value: right edge, bottom", 0, 1, 1, 1, 97, 3},
      {"black on saturation/value: left edge", 0, 0, 0, 0, 3, 3},
      {"full red on hue/saturation: top", 2, 1, 0, 0, 3, 97},
      {"half value strip: middle", 5, 0.5f, 0, 0, 50, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ColorButton cb(BTYPE_HSVCUBE, c.r, c.g, c.b, float(c.layout));
    float x, y;
    ui_hsv_square_cursor(&cb.but, &k_field, &x, &y);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
  }
}

TEST(ValueStrip, CursorFollowsTheValueInDisplayTerms)
{
  struct Case {
    const char *name;
    float value;
    int managed;
    float y;
  };
  // Linear 0.214 encoded as sRGB is about 0.5, so under colour management it lands at the same
  // height as an unmanaged 0.5.
  const Case cases[] = {
      {"black sits 3 pixels above the bottom", 0.0f, 0, 3.0f},
      {"plain half", 0.5f, 0, 50.0f},
      {"linear 0.214 shows near display half", 0.2140f, 1, 50.0f},
      {"white sits 3 pixels below the top", 1.0f, 1, 97.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ColorButton cb(BTYPE_HSVCUBE, c.value, c.value, c.value, 9.0f);
    cb.block.colormanaged = c.managed;
    float x, y;
    ui_value_strip_cursor(&cb.but, &k_field, &x, &y);
    EXPECT_FLOAT_EQ(x, 50.0f);
    EXPECT_NEAR(y, c.y, 0.3f);
  }
}

using Rgb = GLRgb;

Rgb pixel(int x, int y) { return gl_pixel_rgb(x, y); }

using ColorFieldDrawTest = InterfaceGLTest<128>;

TEST_F(ColorFieldDrawTest, LockedWheelDrawsAtFullValue)
{
  struct Case {
    const char *name;
    float extra2;
    int centre_min, centre_max;
  };
  const Case cases[] = {{"at the colour's value", 0.0f, 0, 40},
                        {"locked at full value", 1.0f, 240, 255}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    glClear(GL_COLOR_BUFFER_BIT);
    ColorButton cb(BTYPE_HSVCIRCLE, 0.1f, 0.0f, 0.0f);
    cb.but.extra2 = c.extra2;
    uiWidgetColors colors = {};
    widget_color_wheel_draw(&cb.but, &colors, &k_field);
    /* Away from the cursor (it sits at the bottom, red): the wheel's middle. */
    const Rgb centre = pixel(50, 60);
    // The probe is 10 above the centre, at hue 0.5 and saturation 0.2: a pale cyan whose green
    // equals the value, about 0.1 * 255 = 25 normally and 255 when extra2 locks it. Red would
    // already be a fifth lower.
    EXPECT_GE(centre[1], c.centre_min);
    EXPECT_LE(centre[1], c.centre_max);
  }
}

TEST_F(ColorFieldDrawTest, HueStripRunsRedToRed)
{
  ColorButton cb(BTYPE_HSVCUBE, 1, 0, 0, 3.0f);
  const rcti strip = {0, 120, 0, 20};
  UI_hsv_gradient_draw(&strip, cb.rgb, 3, 1.0f);
  // Hue is x / 120, so 40 is a third, pure green, and 118 is 0.98, red again with a trace of blue.
  const Rgb start = pixel(1, 10), third = pixel(40, 10), end = pixel(118, 10);
  EXPECT_GT(start[0], 200);
  EXPECT_LT(start[1], 40);
  EXPECT_GT(third[1], 200) << "green a third of the way";
  EXPECT_GT(end[0], 200);
  EXPECT_LT(end[1], 40);
}

} // namespace
