/* Build-time tool: draws the file browser's sheet of large file icons and writes it as a PNG.
 *   qv_file_icon_sheet <output.png>
 * 192 x 192 pixels, a 4 x 4 grid of 48 x 48 cells; icon k sits in the cell starting at row
 * 48 * (k / 4) and column 48 * (k % 4), rows counted from the bottom as the image buffers store
 * them. The last five cells stay empty. */
#include "icon_canvas.h"

#include <cstdio>

namespace
{

constexpr int CELL = 48;
constexpr int ICON_COUNT = 11;

constexpr IconColor OUTLINE = {0.15f, 0.15f, 0.15f, 1.0f};
constexpr IconColor PAPER = {0.96f, 0.96f, 0.94f, 1.0f};
constexpr IconColor FOLD = {0.72f, 0.72f, 0.70f, 1.0f};
constexpr IconColor FOLDER_BACK = {0.86f, 0.62f, 0.18f, 1.0f};
constexpr IconColor FOLDER_FRONT = {0.98f, 0.80f, 0.30f, 1.0f};
constexpr IconColor INK = {0.30f, 0.30f, 0.32f, 1.0f};
constexpr IconColor ORANGE = {0.95f, 0.50f, 0.10f, 1.0f};
constexpr IconColor BLUE = {0.25f, 0.45f, 0.85f, 1.0f};
constexpr IconColor SKY = {0.55f, 0.75f, 0.95f, 1.0f};
constexpr IconColor GREEN = {0.30f, 0.65f, 0.30f, 1.0f};
constexpr IconColor YELLOW = {1.0f, 0.88f, 0.25f, 1.0f};
constexpr IconColor FILM = {0.18f, 0.18f, 0.20f, 1.0f};
constexpr IconColor PURPLE = {0.55f, 0.35f, 0.80f, 1.0f};
constexpr IconColor TEAL = {0.15f, 0.60f, 0.60f, 1.0f};

void folder(IconCanvas &c)
{
  c.polygon({{4, 8}, {44, 8}, {44, 36}, {22, 36}, {18, 40}, {4, 40}}, FOLDER_BACK);
  c.polygon({{4, 8}, {44, 8}, {42, 32}, {6, 32}}, FOLDER_FRONT);
  c.line(4, 8, 44, 8, 1.5f, OUTLINE);
}

/* A sheet of paper with a folded corner, its body from (10, 4) to (38, 44). */
void page(IconCanvas &c)
{
  c.polygon({{10, 4}, {38, 4}, {38, 34}, {28, 44}, {10, 44}}, PAPER);
  c.polygon({{28, 44}, {28, 34}, {38, 34}}, FOLD);
  c.line(10, 4, 38, 4, 1.2f, OUTLINE);
  c.line(38, 4, 38, 34, 1.2f, OUTLINE);
  c.line(38, 34, 28, 44, 1.2f, OUTLINE);
  c.line(28, 44, 10, 44, 1.2f, OUTLINE);
  c.line(10, 44, 10, 4, 1.2f, OUTLINE);
}

void text_lines(IconCanvas &c, int lines)
{
  for (int i = 0; i < lines; i++) {
    const float y = 30.0f - float(i) * 5.0f;
    c.line(14, y, i % 3 == 2 ? 26.0f : 34.0f, y, 1.6f, INK);
  }
}

void parent_folder(IconCanvas &c)
{
  folder(c);
  c.polygon({{24, 30}, {32, 20}, {27, 20}, {27, 12}, {21, 12}, {21, 20}, {16, 20}}, OUTLINE);
}

void this_folder(IconCanvas &c)
{
  folder(c);
  c.disk(24, 20, 4, OUTLINE);
}

void document(IconCanvas &c)
{
  page(c);
  /* The program's mark: an orange ring around a blue core. */
  c.ring(24, 20, 8, 3, ORANGE);
  c.disk(24, 20, 4, BLUE);
}

void sound(IconCanvas &c)
{
  c.polygon({{8, 18}, {15, 18}, {24, 10}, {24, 38}, {15, 30}, {8, 30}}, INK);
  c.ring(24, 24, 9, 2, TEAL);
  c.ring(24, 24, 15, 2, TEAL);
}

void movie(IconCanvas &c)
{
  c.rect(6, 8, 42, 40, FILM);
  for (int i = 0; i < 5; i++) {
    const float x = 9.0f + float(i) * 7.0f;
    c.rect(x, 10, x + 3, 13, PAPER);
    c.rect(x, 35, x + 3, 38, PAPER);
  }
  c.rect(9, 16, 39, 32, SKY);
  c.polygon({{20, 19}, {30, 24}, {20, 29}}, PAPER);
}

void script(IconCanvas &c)
{
  page(c);
  c.text(14, 24, "PY", 3.0f, PURPLE);
  c.line(14, 14, 34, 14, 1.6f, INK);
  c.line(14, 9, 28, 9, 1.6f, INK);
}

void text_file(IconCanvas &c)
{
  page(c);
  text_lines(c, 5);
}

void font(IconCanvas &c)
{
  c.rect(6, 6, 42, 42, PAPER);
  c.rect_outline(6, 6, 42, 42, 1.2f, OUTLINE);
  c.text(14, 12, "A", 5.0f, INK);
  c.text(30, 12, "A", 2.4f, INK);
}

void other_file(IconCanvas &c)
{
  page(c);
}

void image_waiting(IconCanvas &c)
{
  c.rect(5, 9, 43, 39, PAPER);
  c.rect(8, 12, 40, 36, SKY);
  c.polygon({{8, 12}, {20, 28}, {30, 12}}, GREEN);
  c.polygon({{22, 12}, {32, 22}, {40, 12}}, GREEN);
  c.disk(33, 30, 3.5f, YELLOW);
  c.rect_outline(5, 9, 43, 39, 1.2f, OUTLINE);
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  /* In icon order: folder, "..", ".", document, sound, movie, script, text, font, other file,
   * image without its thumbnail yet. */
  void (*const icons[ICON_COUNT])(IconCanvas &) = {
      folder, parent_folder, this_folder, document, sound, movie,
      script, text_file,     font,        other_file, image_waiting,
  };
  IconCanvas canvas(4 * CELL, 4 * CELL);
  for (int k = 0; k < ICON_COUNT; k++) {
    canvas.set_cell(CELL * (k % 4), CELL * (k / 4), CELL, CELL);
    icons[k](canvas);
  }
  return canvas.write_png(argv[1]) ? 0 : 1;
}
