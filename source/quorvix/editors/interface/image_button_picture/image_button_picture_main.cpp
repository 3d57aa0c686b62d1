/* Build-time tool: draws the picture that image buttons show and writes it as a PNG.
 *   qv_image_button_picture <output.png>
 * 501 x 282 RGBA: a rounded dark card with a hue band, saturation and value ramps, a grey
 * step scale and the program's name. The strip along the top is left plain: the splash writes
 * the version and revision there. */
#include "icon_sheet/icon_canvas.h"

#include <cmath>
#include <cstdio>

namespace
{

constexpr int WIDTH = 501;
constexpr int HEIGHT = 282;

IconColor hsv(float h, float s, float v, float a = 1.0f)
{
  const float i = std::floor(h * 6.0f);
  const float f = h * 6.0f - i;
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  switch (int(i) % 6) {
    case 0:
      return {v, t, p, a};
    case 1:
      return {q, v, p, a};
    case 2:
      return {p, v, t, a};
    case 3:
      return {p, q, v, a};
    case 4:
      return {t, p, v, a};
    default:
      return {v, p, q, a};
  }
}

/* A band of one-pixel columns from x0 to x1 whose colour runs with the column's fraction. */
template <typename Color> void ramp(IconCanvas &canvas, int x0, int x1, float y0, float y1,
                                    Color color)
{
  for (int x = x0; x < x1; x++) {
    canvas.rect(float(x), y0, float(x + 1), y1, color(float(x - x0) / float(x1 - x0 - 1)));
  }
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  IconCanvas canvas(WIDTH, HEIGHT);
  canvas.set_cell(0, 0, WIDTH, HEIGHT);
  const IconColor card = {0.16f, 0.16f, 0.18f, 0.92f};
  const IconColor frame = {0.55f, 0.55f, 0.6f, 1.0f};
  canvas.rect(6, 6, WIDTH - 6, HEIGHT - 6, card);
  canvas.rect_outline(6, 6, WIDTH - 6, HEIGHT - 6, 2.0f, frame);

  ramp(canvas, 20, WIDTH - 20, 180, 226, [](float f) { return hsv(f, 1.0f, 1.0f); });
  ramp(canvas, 20, WIDTH - 20, 138, 172, [](float f) { return hsv(0.6f, f, 1.0f); });
  ramp(canvas, 20, WIDTH - 20, 96, 130, [](float f) { return hsv(0.05f, 0.9f, f); });
  for (int step = 0; step < 11; step++) {
    const float grey = float(step) / 10.0f;
    const float x0 = 20.0f + float(step) * float(WIDTH - 40) / 11.0f;
    canvas.rect(x0, 56, x0 + float(WIDTH - 40) / 11.0f, 86, {grey, grey, grey, 1.0f});
  }
  const char *name = "QUORVIX";
  const float scale = 6.0f;
  const float tx = (float(WIDTH) - IconCanvas::text_width(name, scale)) / 2.0f;
  canvas.text(tx, 16, name, scale, {0.92f, 0.92f, 0.95f, 1.0f});
  return canvas.write_png(argv[1]) ? 0 : 1;
}
