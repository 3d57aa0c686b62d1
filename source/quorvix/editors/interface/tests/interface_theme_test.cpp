/*
 * Checks how theme colours are looked up, shaded and mixed, and how the default theme is built or
 * reset. Most tests put a bTheme in the global list QKE_userdef.themes, choose a space and region
 * with UI_theme_set, and read a colour id back as bytes, floats or GL state. That choice is global
 * and lasts until the next one, so its order relative to the lookups matters. The list is global
 * too, and the fixtures take their themes out again because one test needs it empty. The mixing
 * and axis tests work on plain byte arrays and need no theme.
 */
#include "UI_resources.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "theme_types.h"
#include "userdef_types.h"

#include "gpu_test_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{

using Rgba = std::array<int, 4>;

// Reads four bytes, so a three-byte colour must not be passed. Widening to int lets a failed
// comparison print numbers instead of characters.
Rgba rgba(const unsigned char *c)
{
  return {c[0], c[1], c[2], c[3]};
}

// The casts keep only the low eight bits, so arguments belong in 0 to 255.
void set(unsigned char *c, int r, int g, int b, int a = 255)
{
  c[0] = static_cast<unsigned char>(r);
  c[1] = static_cast<unsigned char>(g);
  c[2] = static_cast<unsigned char>(b);
  c[3] = static_cast<unsigned char>(a);
}

/* One whole theme record in the preferences' list, as drawing finds it. */
class ThemeTest : public ::testing::Test
{
protected:
  bTheme *theme = nullptr;
  void SetUp() override
  {
    theme = static_cast<bTheme *>(MEM_alloc_block_zeroed(sizeof(bTheme), "test theme"));
    // The front of the list matters, as lookups use the first theme.
    QVI_list_push_front(&QKE_userdef.themes, theme);
  }
  void TearDown() override
  {
    QVI_list_unlink(&QKE_userdef.themes, theme);
    MEM_free_block(theme);
  }
  // The result depends on the space and region last given to UI_theme_set.
  Rgba current(int colorid)
  {
    unsigned char out[4];
    UI_theme_color_get_bytes4(colorid, out);
    return rgba(out);
  }
};

TEST(ThemeLookup, NoThemeGivesTheErrorColourForEveryId)
{
  // Holds only if the tests run before this one took their themes out of the list.
  ASSERT_EQ(QKE_userdef.themes.first, nullptr);
  UI_theme_set(4, 0);
  // Runs one step past both ends, so ids outside the valid range are covered as well.
  for (int id = -1; id <= THC_LAST + 1; id++) {
    unsigned char out[4];
    UI_theme_color_get_bytes4(id, out);
    EXPECT_EQ(rgba(out), (Rgba{240, 0, 240, 255})) << id;
  }
}

TEST_F(ThemeTest, BackTextAndTitleFollowTheRegion)
{
  set(theme->tbuts.back, 1, 1, 1);
  set(theme->tbuts.header, 2, 2, 2);
  set(theme->tbuts.list, 3, 3, 3);
  set(theme->tbuts.button, 4, 4, 4);
  set(theme->tbuts.header_text, 20, 20, 20);
  set(theme->tbuts.list_title, 30, 30, 30);
  set(theme->tbuts.button_text_hi, 40, 40, 40);
  struct Case {
    int region, colorid, expect;
  };
  // Each field was given its own number, so the red channel alone tells which one was picked.
  // Region 1 with THC_BACK gives 2, the header colour, while regions 3 and 4 both give 4, the
  // button colour.
  const Case cases[] = {
      {0, THC_BACK, 1},
      {1, THC_BACK, 2},
      {2, THC_BACK, 3},
      {3, THC_BACK, 4} /* tool region */,
      {4, THC_BACK, 4} /* properties region */,
      {1, THC_TEXT, 20},
      {2, THC_TITLE, 30},
      {5, THC_TEXT_HI, 40},
  };
  for (const Case &c : cases) {
    UI_theme_set(4, c.region);
    EXPECT_EQ(current(c.colorid)[0], c.expect) << c.region << " " << c.colorid;
  }
}

TEST_F(ThemeTest, SpaceTypesPickTheirThemeSpace)
{
  set(theme->tv3d.grid, 1, 0, 0);
  set(theme->tbuts.grid, 4, 0, 0);
  set(theme->text.grid, 9, 0, 0);
  set(theme->tconsole.grid, 18, 0, 0);
  set(theme->tuserpref.grid, 19, 0, 0);
  set(theme->tv3d.back, 57, 57, 57);
  set(theme->tv3d.header, 99, 99, 99);
  struct Case {
    int spacetype, expect;
  };
  // Each grid's red is the number of its space type. Types 14 and 42 expect 1, the 3D view's grid,
  // which serves as the fallback.
  for (const Case c : {Case{1, 1}, {4, 4}, {9, 9}, {14, 1}, {18, 18}, {19, 19}, {42, 1}}) {
    UI_theme_set(c.spacetype, 0);
    EXPECT_EQ(current(THC_GRID)[0], c.expect) << c.spacetype;
  }
  // Region 1 would normally pick the header colour, 99. The expected 57 shows that space 0
  // overrides the region along with the space.
  UI_theme_set(0, 1);
  EXPECT_EQ(current(THC_BACK), (Rgba{57, 57, 57, 255})) << "space 0: 3D view, main region";

  unsigned char out[4];
  UI_theme_set(1, 0);
  // The space passed here wins over the selected one: space 1 is current, yet the result is 9 and
  // not 1.
  UI_theme_color_get_bytes4_space(THC_GRID, 9, out);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(UI_theme_color_ptr(theme, 18, THC_GRID)[0], 18);
}

TEST_F(ThemeTest, RenamedAndDerivedEntries)
{
  ThemeSpace &ts = theme->tnode;
  set(ts.syntaxl, 11, 0, 0);
  set(ts.syntaxc, 15, 0, 0);
  set(ts.movie, 74, 0, 0);
  set(ts.meta, 81, 0, 0);
  set(ts.header, 5, 200, 12, 7);
  ts.vertex_size = 3;
  ts.facedot_size = 4;
  ts.handle_vertex_size = 8;
  set(ts.edge_crease, 90, 0, 0);
  // Space type 16 reads from theme->tnode, the record filled above.
  UI_theme_set(16, 0);
  // These ids have no field of their own name here: THC_NODE reads syntaxl, for instance, and
  // THC_NODE_GROUP reads syntaxc.
  EXPECT_EQ(current(THC_NODE)[0], 11);
  EXPECT_EQ(current(THC_NODE_GROUP)[0], 15);
  EXPECT_EQ(current(THC_SEQ_MOVIE)[0], 74);
  EXPECT_EQ(current(THC_SEQ_META)[0], 81);
  EXPECT_EQ(current(THC_EDGE_CREASE)[0], 90);
  // A fixed colour: nothing in the zeroed theme was set to it.
  EXPECT_EQ(current(THC_ALERT), (Rgba{240, 60, 60, 255}));
  // Each channel of the header is lowered by 10 and stops at 0: 5, 200, 12 becomes 0, 190, 2. The
  // alpha is 255 whatever the theme holds, here 7.
  EXPECT_EQ(current(THC_HEADER_DESEL), (Rgba{0, 190, 2, 255}));
  EXPECT_EQ(UI_theme_value_get(THC_VERTEX_SIZE), 3);
  EXPECT_EQ(UI_theme_value_get(THC_FACEDOT_SIZE), 4);
  EXPECT_EQ(UI_theme_value_get(THC_HANDLE_VERTEX_SIZE), 8);

  float f[3];
  set(ts.grid, 250, 100, 0);
  // The offset is added in byte units before scaling to 0 to 1: 250 + 10 is cut to 255 and gives
  // 1.0, while 100 + 10 gives 110 / 255.
  UI_theme_color_get_shade_float3(THC_GRID, 10, f);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_FLOAT_EQ(f[1], 110.0f / 255.0f);
  EXPECT_FLOAT_EQ(f[2], 10.0f / 255.0f);
}

TEST(ThemeMix, FactorAndChannelsAreClamped)
{
  const unsigned char c1[3] = {0, 100, 250};
  const unsigned char c2[3] = {200, 50, 255};
  struct Case {
    float fac;
    int offset;
    Rgba expect;
  };
  // A factor of 1.5 acts as 1 and -1 as 0. Halfway between 250 and 255 is 252.5, which is
  // truncated to 252; the offset is added after mixing, so -120 turns 0, 100, 250 into 0, 0, 130.
  // The fourth number is filler, as the function writes three channels.
  const Case cases[] = {
      {1.5f, 0, {200, 50, 255, 0}},  {-1.0f, 0, {0, 100, 250, 0}}, {0.5f, 0, {100, 75, 252, 0}},
      {0.5f, 10, {110, 85, 255, 0}}, {0.0f, -120, {0, 0, 130, 0}},
  };
  for (const Case &c : cases) {
    unsigned char out[3];
    UI_color_mix_shade(c1, c2, out, c.fac, c.offset);
    EXPECT_EQ((Rgba{out[0], out[1], out[2], 0}), c.expect) << c.fac << " " << c.offset;
  }
}

TEST(ThemeAxis, AxisColoursShiftAndClamp)
{
  struct Case {
    char axis;
    Rgba source, expect;
  };
  // The axis's own channel rises and the other two fall, each held within 0 to 255. For X, 100
  // becomes 136 and the others 74; for Y, a green of 100 becomes 166 and a blue of 50 becomes 14.
  // Both letter cases are accepted.
  const Case cases[] = {
      {'X', {100, 100, 100, 0}, {136, 74, 74, 0}}, {'x', {230, 20, 20, 0}, {255, 0, 0, 0}},
      {'Y', {40, 200, 46, 0}, {0, 255, 10, 0}},    {'y', {45, 100, 50, 0}, {0, 166, 14, 0}},
      {'Z', {20, 26, 220, 0}, {0, 0, 255, 0}},
  };
  for (const Case &c : cases) {
    const unsigned char src[3] = {static_cast<unsigned char>(c.source[0]),
                                  static_cast<unsigned char>(c.source[1]),
                                  static_cast<unsigned char>(c.source[2])};
    unsigned char out[3];
    UI_theme_axis_color_make(src, out, c.axis);
    EXPECT_EQ((Rgba{out[0], out[1], out[2], 0}), c.expect) << c.axis;
  }
}

TEST_F(ThemeTest, FillDefaultsSetsOnlyUnsetColours)
{
  set(theme->tv3d.button, 10, 20, 30, 40);
  // The record was zeroed, so apart from the button colour set above every colour counts as unset.
  UI_theme_spaces_fill_defaults(theme);
  EXPECT_EQ(rgba(theme->tv3d.button), (Rgba{10, 20, 30, 40}));
  EXPECT_EQ(rgba(theme->tconsole.button), (Rgba{145, 145, 145, 245}));
  EXPECT_EQ(rgba(theme->tbuts.list), (Rgba{165, 165, 165, 255}));
  EXPECT_EQ(rgba(theme->tfile.header_text_hi), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(rgba(theme->tuserpref.panel_title), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(rgba(theme->tv3d.back), (Rgba{0, 0, 0, 0})) << "backs are left alone";
}

class ThemeGLTest : public ThemeTest
{
protected:
  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    ThemeTest::SetUp();
  }
  Rgba gl_color()
  {
    float c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    // GL returns floats, and adding 0.5 rounds to the nearest byte; plain truncation could turn 20
    // into 19 when the float falls just short.
    return {int(c[0] * 255.0f + 0.5f), int(c[1] * 255.0f + 0.5f), int(c[2] * 255.0f + 0.5f),
            int(c[3] * 255.0f + 0.5f)};
  }
};

TEST_F(ThemeGLTest, HelpersSetTheGLColour)
{
  set(theme->tv3d.wire, 10, 20, 30, 40);
  set(theme->tv3d.select, 210, 220, 230, 250);
  UI_theme_set(1, 0);
  // Starts from a colour that no check below expects, so a helper that does nothing cannot pass.
  glColor4ub(1, 2, 3, 4);
  // The plain helper ignores the stored alpha of 40 and sets 255; the alpha variant after it keeps
  // 40.
  UI_theme_color_apply(THC_WIRE);
  EXPECT_EQ(gl_color(), (Rgba{10, 20, 30, 255}));
  UI_theme_color_apply_alpha(THC_WIRE);
  EXPECT_EQ(gl_color(), (Rgba{10, 20, 30, 40}));
  // 210 + 40 is 250, the other two channels stop at 255, and the alpha of 250 is not shaded.
  UI_theme_color_apply_shade(THC_SELECT, 40);
  EXPECT_EQ(gl_color(), (Rgba{250, 255, 255, 250}));
  // Colour and alpha have separate offsets: 10, 20, 30 less 15 gives 0, 5, 15, and 40 + 300 stops
  // at 255.
  UI_theme_color_apply_shade_alpha(THC_WIRE, -15, 300);
  EXPECT_EQ(gl_color(), (Rgba{0, 5, 15, 255}));
  UI_theme_color_mix_apply(THC_WIRE, THC_SELECT, 1.5f);
  EXPECT_EQ(gl_color(), (Rgba{210, 220, 230, 255}));
  // The halfway colour is 110, 120, 130, and the offset then takes 10 from each channel.
  UI_theme_color_mix_shade_apply(THC_WIRE, THC_SELECT, 0.5f, -10);
  EXPECT_EQ(gl_color(), (Rgba{100, 110, 120, 255}));
  UI_theme_clear_color(THC_SELECT);
  float clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 210.0f / 255.0f);
  EXPECT_EQ(clear[3], 0.0f);
}

} // namespace

namespace {

class DefaultThemeTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Frees every theme in the list, both those the test allocated and any that
    // UI_theme_default_init added.
    QVI_list_free_links(&QKE_userdef.themes);
  }
};

TEST_F(DefaultThemeTest, FreshDefaultTheme)
{
  // The list is empty at this point, so the call has to create the theme, not just reset one.
  UI_theme_default_init();
  bTheme *theme = static_cast<bTheme *>(QKE_userdef.themes.first);
  ASSERT_NE(theme, nullptr);
  EXPECT_STREQ(theme->name, "Default");
  EXPECT_EQ(rgba(theme->tv3d.back), (Rgba{57, 57, 57, 255}));
  EXPECT_EQ(rgba(theme->tnode.back), (Rgba{57, 57, 57, 255})) << "copied from the 3D view";
  EXPECT_EQ(rgba(theme->tnode.edge_select), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(rgba(theme->tact.strip), (Rgba{12, 10, 10, 128}));
  EXPECT_EQ(rgba(theme->tact.ds_channel), (Rgba{82, 96, 110, 255})) << "from the graph editor";
  EXPECT_EQ(rgba(theme->ttime.shade1), (Rgba{173, 173, 173, 255})) << "from the sound space";
  EXPECT_EQ(rgba(theme->tima.preview_back), (Rgba{114, 114, 114, 255}));
  EXPECT_EQ(theme->tima.facedot_size, 3);
  EXPECT_EQ(theme->tv3d.facedot_size, 4);
  EXPECT_EQ(rgba(theme->tui.wcol_num.inner), (Rgba{180, 180, 180, 255}));
  EXPECT_EQ(theme->tui.wcol_num.shadetop, -20);
  EXPECT_EQ(rgba(theme->tui.wcol_state.inner_key), (Rgba{240, 235, 100, 255}));
  EXPECT_EQ(theme->tui.wcol_state.blend, 0.5f);
  const bTheme zero = {};
  // Compares the whole array with a zeroed theme, so a single byte set in any bone colour set
  // would show.
  EXPECT_EQ(std::memcmp(theme->tarm, zero.tarm, sizeof(zero.tarm)), 0) << "no bone colour sets";
  UI_theme_set(16, 0);
  unsigned char out[4];
  UI_theme_color_get_bytes4(THC_NODE_IO, out);
  EXPECT_EQ(rgba(out), (Rgba{100, 100, 100, 255}));
}

TEST_F(DefaultThemeTest, ResettingADefaultThatIsNotFirst)
{
  bTheme *first = static_cast<bTheme *>(MEM_alloc_block_zeroed(sizeof(bTheme), "test theme"));
  std::strcpy(first->name, "Mine");
  set(first->tv3d.back, 1, 2, 3);
  bTheme *mine = static_cast<bTheme *>(MEM_alloc_block_zeroed(sizeof(bTheme), "test theme"));
  std::strcpy(mine->name, "Default");
  set(mine->tv3d.back, 9, 9, 9);
  set(mine->tarm[0].solid, 7, 7, 7);
  mine->active_theme_area = 3;
  // The order is the point of the test: the theme named "Default" comes second, so it must be
  // found by name and not by position.
  QVI_list_push_back(&QKE_userdef.themes, first);
  QVI_list_push_back(&QKE_userdef.themes, mine);

  UI_theme_default_init();
  // Same pointer, still last: the theme was reset in place, and pointers to it stay valid.
  EXPECT_EQ(QKE_userdef.themes.last, mine) << "no theme added";
  EXPECT_EQ(rgba(mine->tv3d.back), (Rgba{57, 57, 57, 255}));
  EXPECT_EQ(mine->tarm[0].solid[0], 7) << "bone colours are kept";
  EXPECT_EQ(mine->active_theme_area, 3);
  unsigned char out[4];
  // The reset theme now has 57 as its back colour, so 1, 2, 3 can only come from the theme at the
  // head of the list.
  UI_theme_color_get_bytes4(THC_BACK, out);
  EXPECT_EQ(rgba(out), (Rgba{1, 2, 3, 255})) << "lookups keep the first theme";
}

}  // namespace
