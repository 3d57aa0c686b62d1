/*
 * Checks the names, widths, drawn pixels and memory use of the interface icons. IconTest gives
 * every drawing test a grey canvas, a temporary HOME and a theme that can name an icon file;
 * SheetPathTest adds a white sheet and a choice between texture and pixel copies, and
 * PreviewIconTest a renderer that records its calls. A test first sets the theme's file or the GPU
 * flag, then starts the icons, draws, and measures the result with changed or pixel. The icons,
 * preferences, GPU flags and render hook are global, so what one test leaves set would reach the
 * next.
 */
#include "UI_interface_icons.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_icons.h"
#include "QVI_listbase.h"
#include "id_types.h"
#include "image_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "texture_types.h"
#include "theme_types.h"
#include "world_types.h"

#include "gpu_intern.h"
#include "interface_gl_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr int kCanvas = 128;

// Smallest rectangle around the changed pixels, with both ends included, so x 30 to 45 is 16 wide.
// It starts inside out, which makes the first pixel set all four sides; while count is 0 the
// corners mean nothing and both sizes are 0.
struct Box {
  int x0 = kCanvas, y0 = kCanvas, x1 = -1, y1 = -1;
  int count = 0;
  int width() const { return count ? x1 - x0 + 1 : 0; }
  int height() const { return count ? y1 - y0 + 1 : 0; }
};

/* A cell's rectangle in a sheet, as the program cuts it. */
struct Cell {
  int x, y;
};

// Cells are 16 pixels wide with 5 between them, 26 to a row. Icon 5 starts at (110, 5), icon 131
// at (26, 110), and the last one, 779, at (530, 614).
Cell cell_of(int icon_id)
{
  return {5 + 21 * (icon_id % 26), 5 + 21 * (icon_id / 26)};
}

/* Writes a w x h PNG that is transparent except the cell of paint_id (or everything when
 * paint_id < 0), which is opaque (r, g, b). */
void write_sheet(const std::string &path, int w, int h, int paint_id, unsigned char r,
                 unsigned char g, unsigned char b)
{
  ImBuf *ibuf = IMB_imbuf_create(w, h, 32, IMBUF_BYTE_PIXELS);
  // A failed ASSERT returns from this helper only; the test that called it goes on.
  ASSERT_NE(ibuf, nullptr);
  unsigned char *px = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  // The painted cell is not clipped against the sheet, so w and h have to reach past it. The cell
  // of icon 5 ends at x 125 and y 20, well inside the sheets used here.
  const Cell cell = paint_id >= 0 ? cell_of(paint_id) : Cell{0, 0};
  const int cw = paint_id >= 0 ? 16 : w, ch = paint_id >= 0 ? 16 : h;
  for (int y = cell.y; y < cell.y + ch; y++) {
    for (int x = cell.x; x < cell.x + cw; x++) {
      unsigned char *p = px + 4 * (size_t(y) * size_t(w) + size_t(x));
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = 255;
    }
  }
  ibuf->file_type = IMBUF_FTYPE_PNG;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1);
  IMB_imbuf_release(ibuf);
}

/* GL drawing of icons into a grey canvas, with the image library started, HOME pointing at a
 * temporary folder and one whole theme in the preferences. */
class IconTest : public InterfaceGLTest<kCanvas>
{
protected:
  // Stays null until SetUp has got past the GL start and the temporary folder. The TearDown
  // methods use it to tell whether there is anything to undo.
  bTheme *theme = nullptr;
  std::string home;
  std::string old_home;
  // Kept apart from old_home so that a HOME that was not set at all is unset again afterwards, and
  // not left as an empty string.
  bool had_home = false;
  size_t blocks_before = 0;

  void SetUp() override
  {
    InterfaceGLTest<kCanvas>::SetUp();
    // The base class may skip or fail the test. The rest must then not run, and the early return
    // leaves theme null for TearDown.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    IMB_library_init();
    std::string pattern = (fs::temp_directory_path() / "qv_icons_XXXXXX").string();
    // mkdtemp replaces the six X in place, which is why the pattern is a writable string and home
    // is filled only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = pattern;
    fs::create_directories(fs::path(home) / "icons");
    if (const char *h = getenv("HOME")) {
      had_home = true;
      old_home = h;
    }
    setenv("HOME", home.c_str(), 1);
    theme = static_cast<bTheme *>(MEM_alloc_block_zeroed(sizeof(bTheme), "test theme"));
    // Put at the front of the list so that this theme, and with it the name set by use_icon_file,
    // is the one the icons read.
    QVI_list_push_front(&QKE_userdef.themes, theme);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
  }
  void TearDown() override
  {
    if (theme) {
      // The icons go first, while the theme and the image library they were made with still exist.
      UI_icons_free();
      QVI_list_unlink(&QKE_userdef.themes, theme);
      MEM_free_block(theme);
      IMB_library_exit();
      if (had_home) {
        setenv("HOME", old_home.c_str(), 1);
      } else {
        unsetenv("HOME");
      }
      fs::remove_all(home);
      // Some tests turn debug messages on and leave it to this line to turn them off.
      QKE_globals.flags &= ~QKE_GFLAG_DEBUG;
    }
    InterfaceGLTest<kCanvas>::TearDown();
  }

  // The name is read when the icons are started, so this has to be called before UI_icons_init.
  void use_icon_file(const char *name) { std::strcpy(theme->tui.iconfile, name); }
  std::string icon_path(const char *name) const { return home + "/icons/" + name; }

  // Rows come bottom first, as glReadPixels gives them, so a pixel's index follows from the same x
  // and y that were passed to the drawing call.
  std::vector<unsigned char> read()
  {
    std::vector<unsigned char> px(size_t(kCanvas) * kCanvas * 4);
    glFinish();
    glReadPixels(0, 0, kCanvas, kCanvas, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  void clear()
  {
    glClear(GL_COLOR_BUFFER_BIT);
  }
  /* The pixels that differ from the grey background. */
  Box changed()
  {
    const std::vector<unsigned char> px = read();
    Box box;
    for (int y = 0; y < kCanvas; y++) {
      for (int x = 0; x < kCanvas; x++) {
        const unsigned char *p = &px[4 * (size_t(y) * kCanvas + size_t(x))];
        // A clear to 0.5 may be stored as 127 or 128, so differences of up to 2 still count as
        // background.
        if (std::abs(p[0] - 128) > 2 || std::abs(p[1] - 128) > 2 || std::abs(p[2] - 128) > 2) {
          box.x0 = std::min(box.x0, x);
          box.y0 = std::min(box.y0, y);
          box.x1 = std::max(box.x1, x);
          box.y1 = std::max(box.y1, y);
          box.count++;
        }
      }
    }
    return box;
  }
  // Alpha is left out. Each call reads the whole canvas back, and x and y must lie between 0 and
  // 127.
  std::array<int, 3> pixel(int x, int y)
  {
    const std::vector<unsigned char> px = read();
    const unsigned char *p = &px[4 * (size_t(y) * kCanvas + size_t(x))];
    return {p[0], p[1], p[2]};
  }
};

// EDITMODE_HLT is the name of both 131, a sheet icon, and 783, a vector icon, so a name alone does
// not identify an icon. The ids run from 0 to 789, and one step outside on either end gives null.
TEST(IconIdentifiers, NamesOfBuiltinIds)
{
  struct Row {
    int id;
    const char *name;
  } rows[] = {
      {0, "QUORVIX"},          {5, "TRIA_DOWN"},           {7, "TRIA_UP"},
      {92, "BLANK042"},        {103, "BLANK052b"},         {131, "EDITMODE_HLT"},
      {779, "BLANK346b"},      {780, "VIEW3D_VEC"},        {783, "EDITMODE_HLT"},
      {789, "SMALL_TRI_RIGHT_VEC"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.id);
    ASSERT_NE(UI_icon_identifier(row.id), nullptr);
    EXPECT_STREQ(UI_icon_identifier(row.id), row.name);
  }
  EXPECT_EQ(UI_icon_identifier(-1), nullptr);
  EXPECT_EQ(UI_icon_identifier(790), nullptr);
  EXPECT_EQ(ICON_EDITMODE_HLT, 131);
  EXPECT_EQ(ICON_EDITMODE_VEC_HLT, 783);
}

// Counts the allocated blocks around starting and freeing. The count after a free must be exactly
// the one from before the start, and a second start without a free must not raise it.
TEST_F(IconTest, BuiltinIconsHaveWidthsAndFreeingReturnsEveryBlock)
{
  const size_t before = MEM_blocks_in_use();
  UI_icons_init(UI_ICON_PREVIEW_FIRST);
  EXPECT_GT(MEM_blocks_in_use(), before);
  // The ids sit at the seams: the first icon, the last of the first row and the first of the
  // second, the last sheet cell, and the first and last vector icon.
  for (int id : {0, 25, 26, 779, 780, 789}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(UI_icon_get_width(id), 16);
  }
  EXPECT_EQ(UI_icon_get_width(790), 0);
  EXPECT_EQ(UI_icon_get_width(-3), 0);
  /* Starting again replaces the icons rather than adding to them. */
  const size_t defined = MEM_blocks_in_use();
  UI_icons_init(UI_ICON_PREVIEW_FIRST);
  EXPECT_EQ(MEM_blocks_in_use(), defined);
  UI_icons_free();
  EXPECT_EQ(MEM_blocks_in_use(), before);
  EXPECT_EQ(UI_icon_get_width(0), 0);
}

// An icon drawn at (20, 20) may only touch x and y from 20 to 35. The count above 10 makes sure
// that something was drawn, since an empty box would pass neither it nor the lower bounds by
// accident.
TEST_F(IconTest, BuiltinSheetDrawsItsUsedCellsAndNotItsBlankOnes)
{
  UI_icons_init(UI_ICON_PREVIEW_FIRST);
  for (int id : {int(ICON_QUORVIX), int(ICON_TRIA_DOWN), int(ICON_PLUS), int(ICON_X)}) {
    SCOPED_TRACE(id);
    clear();
    UI_icon_draw_at(20, 20, id);
    const Box box = changed();
    EXPECT_GT(box.count, 10);
    EXPECT_GE(box.x0, 20);
    EXPECT_GE(box.y0, 20);
    EXPECT_LE(box.x1, 35);
    EXPECT_LE(box.y1, 35);
  }
  clear();
  UI_icon_draw_at(20, 20, ICON_BLANK042);
  EXPECT_EQ(changed().count, 0);
}

/* Which sheet the theme's icon file gives: its own (a green cell at TRIA_DOWN's place) or the
 * built-in one (no green there). */
TEST_F(IconTest, ThemeIconFileIsTakenWhenLargeEnough)
{
  // The sheet has to be at least 600 by 640. One pixel less either way, 599 or 639, is turned down
  // with a message, while 600 by 640 itself and anything larger is used. A file that is missing or
  // is no picture falls back without this message.
  struct Row {
    const char *name;
    int w, h;   /* 0: no file written; -1: a file that is not a picture */
    bool taken;
    bool warns; /* the too-small message in debug mode */
  } rows[] = {
      {"taller.png", 640, 700, true, false},  {"narrow.png", 599, 640, false, true},
      {"short.png", 600, 639, false, true},   {"least.png", 600, 640, true, false},
      {"missing.png", 0, 0, false, false},    {"garbage.png", -1, 0, false, false},
  };
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    if (row.w > 0) {
      write_sheet(icon_path(row.name), row.w, row.h, ICON_TRIA_DOWN, 0, 255, 0);
    } else if (row.w < 0) {
      FILE *f = std::fopen(icon_path(row.name).c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs("not a picture at all", f);
      std::fclose(f);
    }
    use_icon_file(row.name);
    // The message is printed while the icons start, so only that call is captured.
    testing::internal::CaptureStdout();
    UI_icons_init(UI_ICON_PREVIEW_FIRST);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string warning = "\n***WARNING***\nIcons file " + icon_path(row.name) +
                                " too small.\nUsing built-in Icons instead\n";
    EXPECT_EQ(out.find(warning) != std::string::npos, row.warns) << out;
    clear();
    UI_icon_draw_at(40, 40, ICON_TRIA_DOWN);
    const std::array<int, 3> green = {0, 255, 0};
    // These two points lie one pixel inside opposite corners of the icon, which covers 40 to 55.
    // Both are green only if the whole cell was cut from the right place.
    EXPECT_EQ(pixel(41, 41) == green && pixel(54, 54) == green, row.taken);
    // The icons are freed in every round so that the next start reads the next file.
    UI_icons_free();
  }
}

// The same size that gives the message above, but with the debug flag off: nothing at all may be
// printed.
TEST_F(IconTest, TooSmallFileIsSilentWithoutDebugMode)
{
  write_sheet(icon_path("small.png"), 599, 640, -1, 0, 255, 0);
  use_icon_file("small.png");
  testing::internal::CaptureStdout();
  UI_icons_init(UI_ICON_PREVIEW_FIRST);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

/* Sheet icons come from one texture, or from a pixel copy per icon when the GPU layer takes no
 * textures of any size; both draw alike. */
struct SheetPath {
  // Names the path in failure messages; npot is the value put into has_npot, which says whether
  // textures may have sides that are not powers of two.
  const char *name;
  int npot;
};
constexpr SheetPath kSheetPaths[] = {{"texture", 1}, {"pixel copies", 0}};

class SheetPathTest : public IconTest
{
protected:
  int saved_npot = 0;
  void SetUp() override
  {
    IconTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    saved_npot = gpu_platform.has_npot;
    // With every pixel white, each icon is a solid 16 by 16 square whose drawn size and colour can
    // be checked exactly. Neither 602 nor 640 is a power of two, so the sheet fits a texture only
    // when has_npot is on.
    write_sheet(icon_path("white.png"), 602, 640, -1, 255, 255, 255);
    use_icon_file("white.png");
  }
  void TearDown() override
  {
    // A null theme means that SetUp stopped before saved_npot was filled, so writing it back would
    // put a wrong value into the platform data.
    if (theme) {
      gpu_platform.has_npot = saved_npot;
    }
    IconTest::TearDown();
  }
  void init_with(const SheetPath &path)
  {
    // The flag has to be set first, because the choice between the texture and the copies is made
    // while the icons start.
    gpu_platform.has_npot = path.npot;
    UI_icons_init(UI_ICON_PREVIEW_FIRST);
  }
};

TEST_F(SheetPathTest, AspectScalesSheetIconsButNotVectorIcons)
{
  struct Row {
    float aspect;
    // The size is 16 divided by the aspect with the fraction dropped: 16 / 2 is 8, 16 / 0.5 is 32,
    // and 16 / 3 is 5.33, drawn as 5.
    int size;
  } rows[] = {{1.0f, 16}, {2.0f, 8}, {0.5f, 32}, {3.0f, 5}};
  for (const SheetPath &path : kSheetPaths) {
    SCOPED_TRACE(path.name);
    init_with(path);
    for (const Row &row : rows) {
      SCOPED_TRACE(row.aspect);
      clear();
      UI_icon_draw_scaled(30, 30, ICON_PLUS, row.aspect, 1.0f);
      const Box box = changed();
      EXPECT_EQ(box.x0, 30);
      EXPECT_EQ(box.y0, 30);
      EXPECT_EQ(box.width(), row.size);
      EXPECT_EQ(box.height(), row.size);
      // The count equals the full square only if scaling left no gaps and no half mixed holes
      // inside the box.
      EXPECT_EQ(box.count, row.size * row.size);
    }

    for (int id = UI_ICON_VECTOR_FIRST; id < UI_ICON_PREVIEW_FIRST; id++) {
      SCOPED_TRACE(UI_icon_identifier(id));
      clear();
      UI_icon_draw_at(30, 30, id);
      // The plain drawing is the reference; scaled and tinted drawings must match it byte for
      // byte, since vector icons ignore aspect, alpha and tint.
      const std::vector<unsigned char> plain = read();
      const Box box = changed();
      EXPECT_GT(box.count, 0);
      // Vector drawings may reach two pixels past the 16 pixel cell on each side, which leaves
      // room for outlines and smoothed edges.
      EXPECT_GE(box.x0, 30 - 2);
      EXPECT_LE(box.x1, 30 + 16 + 1);
      EXPECT_GE(box.y0, 30 - 2);
      EXPECT_LE(box.y1, 30 + 16 + 1);
      clear();
      const float red[3] = {1.0f, 0.0f, 0.0f};
      UI_icon_draw_scaled(30, 30, id, 2.0f, 0.25f);
      EXPECT_TRUE(read() == plain) << "aspect and alpha changed a vector icon";
      clear();
      UI_icon_draw_tinted(30, 30, id, 2.0f, red);
      EXPECT_TRUE(read() == plain) << "a tint changed a vector icon";
    }
    UI_icons_free();
  }
}

// The sheet is white, so a tint shows up as the tint itself: 1, 0 and 0.5 become 255, 0 and about
// 128. At half alpha white over the grey gives about (255 + 128) / 2, or 191, and at alpha 0
// nothing is drawn.
TEST_F(SheetPathTest, TintAndAlphaApplyToSheetIcons)
{
  for (const SheetPath &path : kSheetPaths) {
    SCOPED_TRACE(path.name);
    init_with(path);
    clear();
    const float rgb[3] = {1.0f, 0.0f, 0.5f};
    UI_icon_draw_tinted(10, 10, ICON_PLUS, 1.0f, rgb);
    const std::array<int, 3> tinted = pixel(15, 15);
    EXPECT_EQ(tinted[0], 255);
    EXPECT_EQ(tinted[1], 0);
    EXPECT_NEAR(tinted[2], 128, 1);

    clear();
    UI_icon_draw_scaled(10, 10, ICON_PLUS, 1.0f, 0.5f);
    EXPECT_NEAR(pixel(15, 15)[0], 191, 2);
    clear();
    UI_icon_draw_scaled(10, 10, ICON_PLUS, 1.0f, 0.0f);
    EXPECT_EQ(changed().count, 0);
    /* Later pixel drawing of others must not inherit the icon's scales. */
    for (GLenum scale : {GL_ALPHA_SCALE, GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE}) {
      float value = 0.0f;
      glGetFloatv(scale, &value);
      EXPECT_EQ(value, 1.0f);
    }
    UI_icons_free();
  }
}

// Uses only the second path, where each icon owns its pixels. At four blocks for each cell that is
// at least 3120 more than before the start, and freeing has to return them all.
TEST_F(SheetPathTest, PixelCopiesAreFreedWithTheIcons)
{
  const size_t before = MEM_blocks_in_use();
  init_with(kSheetPaths[1]);
  /* A record, drawing data, image and pixels for each of the 780 cells. */
  EXPECT_GE(MEM_blocks_in_use(), before + 4 * 780);
  UI_icons_free();
  EXPECT_EQ(MEM_blocks_in_use(), before);
}

/* Points inside each vector drawing at (30, 30), over a blue background: the colours the
 * drawings give there. */
TEST_F(IconTest, VectorIconsDrawTheirShapes)
{
  UI_icons_init(UI_ICON_PREVIEW_FIRST);
  struct Row {
    int id;
    int x, y;
    std::array<int, 3> rgb;
    // The smoothed strokes of the X do not reach full black in the middle, hence its wide margin
    // of 40; flat fills need only 1 or 2.
    int tolerance;
  } rows[] = {
      {ICON_EDIT_VEC, 32, 32, {255, 255, 0}, 1},         /* corner square */
      {ICON_EDIT_VEC, 43, 43, {255, 255, 0}, 1},
      {ICON_EDITMODE_VEC_HLT, 38, 37, {128, 128, 128}, 2}, /* filled triangle */
      {ICON_EDITMODE_VEC_HLT, 32, 33, {255, 255, 0}, 1},
      {ICON_EDITMODE_VEC_DEHLT, 38, 37, {0, 0, 255}, 1},   /* outline only */
      {ICON_EDITMODE_VEC_DEHLT, 32, 33, {230, 230, 230}, 2},
      {ICON_SMALL_TRI_RIGHT_VEC, 33, 38, {51, 51, 51}, 2},
      {ICON_X_VEC, 38, 38, {0, 0, 0}, 40},
      {ICON_X_VEC, 38, 33, {0, 0, 255}, 1},
  };
  // Blue tells the outline icon, whose middle stays background, from the filled one. clear() takes
  // over this colour, but changed() still compares with grey, so only pixel() is used in this
  // test.
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << UI_icon_identifier(row.id) << " at " << row.x << ", "
                                    << row.y);
    clear();
    UI_icon_draw_at(30, 30, row.id);
    const std::array<int, 3> got = pixel(row.x, row.y);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(got[i], row.rgb[i], row.tolerance) << "channel " << i;
    }
  }
  /* The disclosure triangles are shaded greys between 0.3 and 0.8 inside. */
  for (auto [id, x, y] : {std::array<int, 3>{ICON_DISCLOSURE_TRI_RIGHT_VEC, 37, 38},
                          std::array<int, 3>{ICON_DISCLOSURE_TRI_DOWN_VEC, 38, 39}}) {
    SCOPED_TRACE(UI_icon_identifier(id));
    clear();
    UI_icon_draw_at(30, 30, id);
    const std::array<int, 3> got = pixel(x, y);
    // Equal red and blue means grey, so the blue background does not show through. The limits are
    // 0.3 and 0.8 of 255, about 76 and 204, with one added at the top for rounding.
    EXPECT_EQ(got[0], got[2]);
    EXPECT_GE(got[0], 76);
    EXPECT_LE(got[0], 205);
  }
}

// Every vector icon is drawn once with blending on and once with it off. The caller's setting has
// to survive, and line smoothing and line width have to be back at off and 1 afterwards.
TEST_F(IconTest, VectorIconsKeepTheCallersMixingState)
{
  UI_icons_init(UI_ICON_PREVIEW_FIRST);
  for (bool mixing : {true, false}) {
    for (int id = UI_ICON_VECTOR_FIRST; id < UI_ICON_PREVIEW_FIRST; id++) {
      SCOPED_TRACE(testing::Message() << UI_icon_identifier(id) << (mixing ? " mixing" : ""));
      if (mixing) {
        glEnable(GL_BLEND);
      } else {
        glDisable(GL_BLEND);
      }
      UI_icon_draw_at(30, 30, id);
      EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, mixing);
      EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH), GL_FALSE);
      float width = 0.0f;
      glGetFloatv(GL_LINE_WIDTH, &width);
      EXPECT_EQ(width, 1.0f);
    }
  }
}

TEST_F(IconTest, UnknownIdsDrawNothing)
{
  UI_icons_init(UI_ICON_PREVIEW_FIRST);
  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  // One id below the range, the first one past the built-in icons, and one far beyond. The message
  // appears in debug mode and the canvas must stay untouched.
  for (int id : {-1, 790, 5000}) {
    SCOPED_TRACE(id);
    clear();
    testing::internal::CaptureStdout();
    UI_icon_draw_at(10, 10, id);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("icon_draw_mipmap: Internal error, no icon for icon ID: " +
                       std::to_string(id)),
              std::string::npos);
    EXPECT_EQ(changed().count, 0);
  }
}

/* Preview renders recorded by the test's renderer, which fills the pixels it is given. */
struct RenderCall {
  ID *id;
  int w, h;
};
// The renderer is a plain function without state of its own, so it leaves its calls here, and
// takes the colour to fill with from the variable below. SetUp empties the list for each test.
std::vector<RenderCall> g_renders;
unsigned int g_render_fill = 0;

// Writes w times h pixels of 32 bits, so the buffer handed to it must already have that size.
void record_render(bContext *, PreviewImage *, ID *id, unsigned int *rect, int w, int h)
{
  g_renders.push_back({id, w, h});
  for (int i = 0; i < w * h; i++) {
    rect[i] = g_render_fill;
  }
}

/* Whole data-block records, as the previews read them. */
template <typename T> T *make_block(const char *name)
{
  T *block = MEM_calloc_struct<T>("test block");
  // Copies at most one byte less than the field holds. The block starts out zeroed, so the last
  // byte stays a terminator even for a name that is too long.
  std::strncpy(block->id.name, name, sizeof(block->id.name) - 1);
  return block;
}

// The icon is removed first, while the id it was made for still exists, then the preview, then the
// block itself. It needs a type with a preview member, so the mesh and the object are freed
// directly.
template <typename T> void free_block(T *block)
{
  QKE_icon_delete(&block->id);
  QKE_previewimg_free(&block->preview);
  MEM_free_block(block);
}

class PreviewIconTest : public IconTest
{
protected:
  void SetUp() override
  {
    IconTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    g_renders.clear();
    UI_icon_hooks.preview_render_start = record_render;
    QKE_globals.background = 0;
    UI_icons_init(UI_ICON_PREVIEW_FIRST);
  }
  void TearDown() override
  {
    // The hook goes before the base class frees the icons, so that no later test renders into this
    // recorder.
    UI_icon_hooks.preview_render_start = nullptr;
    IconTest::TearDown();
  }
};

// Five kinds of block own a preview and get an icon. Mesh and object do not: they give 0, as a
// null block does, and no icon id is stored in them.
TEST_F(PreviewIconTest, OnlyBlocksWithPreviewsGetIcons)
{
  Material *ma = make_block<Material>("MAStone");
  Tex *te = make_block<Tex>("TEClouds");
  Image *im = make_block<Image>("IMPhoto");
  World *wo = make_block<World>("WOSky");
  Lamp *la = make_block<Lamp>("LALamp");
  Mesh *me = MEM_calloc_struct<Mesh>("test mesh");
  std::strcpy(me->id.name, "MECube");
  Object *ob = MEM_calloc_struct<Object>("test object");
  std::strcpy(ob->id.name, "OBCube");

  ID *with[] = {&ma->id, &te->id, &im->id, &wo->id, &la->id};
  // Starts at 789, the last built-in id. Each new block must get a higher id than the one before,
  // which also proves that no two share one.
  int previous = UI_ICON_PREVIEW_FIRST - 1;
  for (ID *id : with) {
    SCOPED_TRACE(id->name);
    const int icon = UI_id_icon_get(nullptr, id, 0);
    EXPECT_GT(icon, previous);
    previous = icon;
    EXPECT_EQ(UI_id_icon_get(nullptr, id, 0), icon) << "the same block keeps its id";
    EXPECT_EQ(UI_icon_get_width(icon), 16);
  }
  EXPECT_EQ(UI_id_icon_get(nullptr, &me->id, 1), 0);
  EXPECT_EQ(UI_id_icon_get(nullptr, &ob->id, 1), 0);
  EXPECT_EQ(UI_id_icon_get(nullptr, nullptr, 1), 0);
  EXPECT_EQ(me->id.icon_id, 0);

  free_block(ma);
  free_block(te);
  free_block(im);
  free_block(wo);
  free_block(la);
  MEM_free_block(me);
  MEM_free_block(ob);
}

// A preview has two levels, index 0 at 32 pixels and index 1 at 96. The first request allocates
// and renders the small one only, and later requests render only what has been marked as changed.
TEST_F(PreviewIconTest, MissingPreviewPixelsAreAllocatedAndRendered)
{
  Material *ma = make_block<Material>("MAStone");
  const int icon = UI_id_icon_get(nullptr, &ma->id, 0);
  ASSERT_GE(icon, UI_ICON_PREVIEW_FIRST);
  PreviewImage *prv = ma->preview;
  ASSERT_NE(prv, nullptr);
  ASSERT_EQ(g_renders.size(), 1u);
  EXPECT_EQ(g_renders[0].id, &ma->id);
  EXPECT_EQ(g_renders[0].w, 32);
  EXPECT_EQ(g_renders[0].h, 32);
  EXPECT_NE(prv->rect[0], nullptr);
  EXPECT_EQ(prv->w[0], 32);
  EXPECT_EQ(prv->rect[1], nullptr) << "the large size waits until it is asked for";
  EXPECT_EQ(prv->changed[0], 0);

  /* Up to date: nothing more is rendered. */
  UI_id_icon_get(nullptr, &ma->id, 1);
  EXPECT_EQ(g_renders.size(), 1u);

  /* Changed: both sizes when the large one is asked for. */
  QKE_icon_changed(icon);
  UI_id_icon_get(nullptr, &ma->id, 1);
  // One earlier call and two new ones, the small level first and then the large.
  ASSERT_EQ(g_renders.size(), 3u);
  EXPECT_EQ(g_renders[1].w, 32);
  EXPECT_EQ(g_renders[2].w, 96);
  EXPECT_EQ(g_renders[2].h, 96);
  EXPECT_EQ(prv->w[1], 96);
  EXPECT_EQ(prv->changed[0], 0);
  EXPECT_EQ(prv->changed[1], 1) << "the large size stays marked until its render lands";
  free_block(ma);
}

// Without a hook the buffers are still allocated, but nobody fills them. The large level, 96 by
// 96, must then read as zero throughout.
TEST_F(PreviewIconTest, WithoutRendererPixelsStayZeroed)
{
  UI_icon_hooks.preview_render_start = nullptr;
  Lamp *la = make_block<Lamp>("LALamp");
  const int icon = UI_id_icon_get(nullptr, &la->id, 1);
  ASSERT_GE(icon, UI_ICON_PREVIEW_FIRST);
  ASSERT_NE(la->preview->rect[1], nullptr);
  for (int i = 0; i < 96 * 96; i++) {
    ASSERT_EQ(la->preview->rect[1][i], 0);
  }
  free_block(la);
}

// Which level is drawn depends on the requested size: 16 comes from the small one, 48 and 96 from
// the large one. A level that has no pixels yet draws nothing and does not fall back to the other.
TEST_F(PreviewIconTest, PreviewsDrawTheirRenderedLevel)
{
  g_render_fill = 0xFF0000FFu; /* opaque red, bytes R G B A in memory */
  World *wo = make_block<World>("WOSky");
  const int icon = UI_id_icon_get(nullptr, &wo->id, 0);
  ASSERT_GE(icon, UI_ICON_PREVIEW_FIRST);

  /* The large level has not been rendered yet. */
  UI_icon_draw_preview_sized(10, 10, icon, 1.0f, 48);
  EXPECT_EQ(changed().count, 0);

  /* The small level at 16 pixels, scaled down from its 32. */
  UI_icon_draw_at(10, 10, icon);
  Box box = changed();
  EXPECT_EQ(box.x0, 10);
  EXPECT_EQ(box.y0, 10);
  EXPECT_EQ(box.width(), 16);
  EXPECT_EQ(box.height(), 16);
  EXPECT_EQ(pixel(15, 15), (std::array<int, 3>{255, 0, 0}));

  // The large level is rendered only after the icon is marked as changed and then asked for in
  // that size; the draws below depend on both steps.
  QKE_icon_changed(icon);
  UI_id_icon_get(nullptr, &wo->id, 1);
  struct Row {
    float aspect;
    // The drawn side is the size divided by the aspect, so 48 at aspect 2 gives 24. The largest,
    // 96 from position 10, ends at 105 and still fits the canvas.
    int size, drawn;
  } rows[] = {{1.0f, 48, 48}, {2.0f, 48, 24}, {1.0f, 96, 96}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.drawn);
    clear();
    UI_icon_draw_preview_sized(10, 10, icon, row.aspect, row.size);
    box = changed();
    EXPECT_EQ(box.width(), row.drawn);
    EXPECT_EQ(box.height(), row.drawn);
    EXPECT_EQ(box.count, row.drawn * row.drawn);
  }
  // Drawing a preview has to leave the usual alpha blending factors in place for whatever is drawn
  // next.
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  free_block(wo);
}

TEST_F(PreviewIconTest, FreeingReleasesPreviewIconRecords)
{
  Material *ma = make_block<Material>("MAStone");
  const int icon = UI_id_icon_get(nullptr, &ma->id, 1);
  ASSERT_GE(icon, UI_ICON_PREVIEW_FIRST);
  UI_icon_get_width(icon); /* gives it drawing data of its own */
  // Counted after the width call, so the drawing data it created is among the blocks that freeing
  // has to give back.
  const size_t blocks = MEM_blocks_in_use();
  UI_icons_free();
  EXPECT_LT(MEM_blocks_in_use(), blocks);
  // free_block would otherwise ask for the deletion of an icon whose record UI_icons_free has
  // already released.
  ma->id.icon_id = 0; /* the registry is gone with its records */
  free_block(ma);
}

} // namespace
