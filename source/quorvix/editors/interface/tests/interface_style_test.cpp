/*
 * Checks how the user preferences are turned into a usable font and style, and how a font style
 * measures and draws text. The tests share the global preferences and the font library: the base
 * fixture starts the library and sets the dpi, then empties the font and style lists again.
 * uiStyleInit fills those lists, so it has to run before a style is fetched or text has a width.
 * The drawing test sits in a derived fixture that needs a GL context, and reads its results from
 * the font's stored state, not from pixels.
 */
#include "UI_style.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "qvf_intern.h"
#include "rect_types.h"
#include "style_types.h"
#include "userdef_types.h"

#include "gpu_test_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

class StyleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    QKE_userdef.dpi = 72;
  }
  void TearDown() override
  {
    QVF_library_exit();
    // Both lists are emptied so that the next test starts with preferences that have neither font
    // nor style. The entries are freed too, including a font that a test added itself.
    QVI_list_free_links(&QKE_userdef.uifonts);
    QVI_list_free_links(&QKE_userdef.uistyles);
  }
};

// The dpi is kept within 72 to 240: 300 comes down to 240, 50 goes up to 72, and the two limits
// stay as they are.
TEST_F(StyleTest, DpiIsClamped)
{
  struct Case {
    int in, out;
  };
  for (const Case c : {Case{300, 240}, {50, 72}, {96, 96}, {240, 240}, {72, 72}}) {
    QKE_userdef.dpi = c.in;
    uiStyleInit();
    EXPECT_EQ(QKE_userdef.dpi, c.out) << c.in;
  }
}

TEST_F(StyleTest, EmptyPreferencesGetTheDefaultFontAndStyle)
{
  uiStyleInit();
  const uiFont *font = static_cast<uiFont *>(QKE_userdef.uifonts.first);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->next, nullptr);
  EXPECT_STREQ(font->filename, "default");
  EXPECT_EQ(font->uifont_id, 0);
  // The preferences hold the font library's own number for the font, which is found again by name
  // and is not negative for a loaded font.
  EXPECT_EQ(font->qvf_id, QVF_font_find("default"));
  EXPECT_GE(font->qvf_id, 0);

  const uiStyle *style = UI_style_get();
  ASSERT_NE(style, nullptr);
  EXPECT_STREQ(style->name, "Default Style");
  EXPECT_EQ(style->panelzoom, 1.0f);
  EXPECT_EQ(style->paneltitle.points, 12);
  EXPECT_EQ(style->paneltitle.shadow, 1);
  EXPECT_EQ(style->paneltitle.shady, -1);
  EXPECT_FLOAT_EQ(style->paneltitle.shadowalpha, 0.15f);
  EXPECT_EQ(style->grouplabel.shadow, 3);
  EXPECT_EQ(style->grouplabel.shadowcolor, 0.0f);
  EXPECT_EQ(style->widgetlabel.points, 11);
  EXPECT_EQ(style->widget.shadow, 0);
  EXPECT_EQ(style->widget.kerning, 1);
  EXPECT_EQ(style->columnspace, 8);
  EXPECT_EQ(style->templatespace, 5);
  EXPECT_EQ(style->boxspace, 5);
  EXPECT_EQ(style->buttonspacex, 8);
  EXPECT_EQ(style->buttonspacey, 2);
  EXPECT_EQ(style->panelspace, 8);
  EXPECT_EQ(style->panelouter, 4);

  // A second run finds the style already there and must not add another.
  uiStyleInit();
  EXPECT_EQ(QKE_userdef.uistyles.first, QKE_userdef.uistyles.last) << "no second style";
}

TEST_F(StyleTest, UnloadableFontFallsBackToTheBuiltInOne)
{
  // Taken from the guarded allocator because TearDown frees the list's entries. An object on the
  // stack could not be used here.
  uiFont *font = static_cast<uiFont *>(MEM_alloc_block_zeroed(sizeof(uiFont), "test font"));
  std::strcpy(font->filename, "/nonexistent/font.ttf");
  font->uifont_id = 1;
  QVI_list_push_back(&QKE_userdef.uifonts, font);
  ::testing::internal::CaptureStdout();
  uiStyleInit();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't find font: /nonexistent/font.ttf\n");
  // The entry stays in the list, but its number is that of the built-in font, so text set in it
  // can still be drawn.
  EXPECT_EQ(font->qvf_id, QVF_font_find("default"));
}

TEST_F(StyleTest, WidthUsesTheWidgetFontStyle)
{
  // The lists are still empty here, and measuring gives 0 instead of reading a missing style.
  EXPECT_EQ(UI_style_text_width("Render"), 0) << "no style yet";
  uiStyleInit();
  const int width = UI_style_text_width("Render");
  EXPECT_GT(width, 20);
  EXPECT_EQ(UI_style_text_width_padded("Render"), width + 15);
  // Changes the style in the list, not a copy, so the next measurement sees it. At the larger size
  // the word must be more than 1.9 times as wide, which leaves some slack for rounding glyph
  // widths.
  UI_style_get()->widget.points = 22;
  EXPECT_GT(UI_style_text_width("Render"), width * 19 / 10);
}

class StyleGLTest : public StyleTest
{
protected:
  void SetUp() override
  {
    std::string reason;
    // Skips the test where no GL context can be had, with the reason in the report.
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    StyleTest::SetUp();
  }
};

TEST_F(StyleGLTest, CentredTextWiderThanItsRectangle)
{
  uiStyleInit();
  // A copy, so that the alignment set below does not change the shared style.
  uiFontStyle fs = UI_style_get()->widget;
  fs.align = 1;
  const rcti rect = {100, 120, 10, 30};
  const char *text = "A long label wider than twenty pixels";
  UI_fontstyle_text_draw(&fs, &rect, text);
  const QVF_Font *font = qvf_font_get(fs.uifont_id);
  ASSERT_NE(font, nullptr);
  // The text is wider than the 20 pixel rectangle, so centring it starts it left of the
  // rectangle's edge at 100.
  EXPECT_LT(font->pen_pos[0], 100.0f) << "negative x offset";
  // The clipping rectangle is the given one grown by 1 at the sides and by 4 at top and bottom.
  EXPECT_EQ(font->clipping_rect.xmin, 99.0f);
  EXPECT_EQ(font->clipping_rect.xmax, 121.0f);
  EXPECT_EQ(font->clipping_rect.ymin, 6.0f);
  EXPECT_EQ(font->clipping_rect.ymax, 34.0f);
  // The options belong to the font, which other text shares. Left on, they would clip or shade
  // whatever is drawn next.
  EXPECT_EQ(font->options & (QVF_CLIPPING | QVF_SHADOW | QVF_KERNING_DEFAULT), 0)
      << "options are switched off after drawing";

  fs.align = 2;
  UI_fontstyle_text_draw(&fs, &rect, "ab");
  // Alignment 2 ends the text one pixel before the right edge: 120 less the text's width less 1.
  EXPECT_NEAR(font->pen_pos[0], 100.0f + 20.0f - QVF_text_width(fs.uifont_id, "ab") - 1.0f, 0.11f);
}

} // namespace
