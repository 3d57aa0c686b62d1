/* Build-time tool: draws the built-in icon sheet and writes it as a PNG.
 *   qv_icon_sheet <output.png>
 * The cells sit where the program cuts them: 16 x 16 pixels every 21 pixels from (5, 5), 26 to
 * a row, counted from the bottom row up. */
#include "icon_canvas.h"
#include "icon_pictograms.h"

#include "UI_icons.h"

#include <cstdio>

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  IconCanvas canvas(602, 640);
  int icon_id = 0;
  for (int y = 5; y < 635; y += 21) {
    for (int x = 5; x <= 550; x += 21, icon_id++) {
      canvas.set_cell(x, y, 16, 16);
      icon_pictogram_draw(canvas, icon_id);
    }
  }
  if (icon_id != UI_ICON_SHEET_COUNT) {
    std::fprintf(stderr, "%s: %d cells drawn, expected %d\n", argv[0], icon_id,
                 UI_ICON_SHEET_COUNT);
    return 1;
  }
  return canvas.write_png(argv[1]) ? 0 : 1;
}
