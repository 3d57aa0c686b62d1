/*
 * Draws text through GL into a 64 by 64 offscreen buffer and checks which glyphs reach texture
 * pages, how many quads are sent and which pixels get ink. The fixture sets up context, font
 * library, font and buffer in that order, with a projection that makes one unit one pixel. Tests
 * then look into the slot's current cache, or compare qvf_quads_drawn before and after a draw,
 * since that counter is never reset.
 */
#include "QVF_api.h"

#include "qvf_intern.h"

#include "GPU_extensions.h"
#include "gpu_test_context.h"

#include <GL/glew.h>

#include <vector>

namespace
{

class GlyphTest : public GPUContextTest
{
protected:
  int slot = -1;
  GPUOffScreen *ofs = nullptr;
  void SetUp() override
  {
    GPUContextTest::SetUp();
    // A skip in the base set-up only leaves that function, so this one has to stop as well. slot
    // and ofs then keep their starting values, which tell TearDown there is nothing to undo.
    if (IsSkipped()) {
      return;
    }
    ASSERT_EQ(QVF_library_init(11, 72), 0);
    slot = QVF_font_load_from_memory("default", QVF_builtin_font_data(), QVF_builtin_font_size());
    ASSERT_EQ(slot, 0);
    QVF_size_set(slot, 11, 72);
    ofs = gpu_test_offscreen_begin(64);
    ASSERT_NE(ofs, nullptr);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1, 1, 1, 1);
    // Empties the GL error queue so that later checks see only errors raised by the test's own
    // drawing.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override
  {
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    if (slot != -1) {
      QVF_library_exit();
    }
  }
  QVF_Font *font() { return qvf_font_get(slot); }
  std::vector<unsigned char> read_red()
  {
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<unsigned char> red(64 * 64);
    for (int i = 0; i < 64 * 64; i++) {
      red[size_t(i)] = rgba[size_t(i) * 4];
    }
    return red;
  }
};

TEST_F(GlyphTest, SpaceAdvancesButIsNeverUploaded)
{
  QVF_pen_position_set(slot, 4, 20, 0);
  QVF_text_draw(slot, " ");
  QVF_GlyphCache *cache = font()->current_cache;
  QVF_Glyph *space = qvf_glyph_lookup(cache, ' ');
  ASSERT_NE(space, nullptr);
  EXPECT_GT(space->advance, 0.0f);
  EXPECT_EQ(space->built, 0);
  EXPECT_EQ(space->texture, 0u);
  EXPECT_EQ(cache->current_texture, -1) << "no page for a text of spaces";

  QVF_text_draw(slot, "i i");
  QVF_Glyph *i_glyph = qvf_glyph_lookup(cache, 'i');
  ASSERT_NE(i_glyph, nullptr);
  EXPECT_EQ(i_glyph->built, 1);
  // Only the i used up a place; the space is cached without one.
  EXPECT_EQ(cache->glyphs_left, cache->face_glyph_count - 1);
  std::vector<unsigned char> red = read_red();
  int columns_inked = 0;
  for (int x = 0; x < 64; x++) {
    bool inked = false;
    for (int y = 0; y < 64; y++) {
      inked |= red[size_t(y * 64 + x)] > 128;
    }
    columns_inked += inked;
  }
  EXPECT_GE(columns_inked, 2) << "two separate i's";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlyphTest, ClippingDrawsWholeGlyphsOnly)
{
  QVF_option_enable(slot, QVF_CLIPPING);
  QVF_pen_position_set(slot, 10, 10, 0);
  /* The rectangle ends in the middle of the second glyph. */
  QVF_clipping_set(slot, 0, 0, 22, 64);
  const long before = qvf_quads_drawn;
  QVF_text_draw(slot, "HHH");
  EXPECT_EQ(qvf_quads_drawn - before, 1);
  std::vector<unsigned char> red = read_red();
  for (int y = 0; y < 64; y++) {
    // The first H starts at 10 and must end before column 19; the second would cross 22 and is
    // dropped whole.
    for (int x = 19; x < 64; x++) {
      EXPECT_EQ(red[size_t(y * 64 + x)], 0) << x << "," << y;
    }
  }
  QVF_Glyph *h = qvf_glyph_lookup(font()->current_cache, 'H');
  EXPECT_EQ(qvf_glyph_draw(font(), h, 20, 0), 0);
}

TEST_F(GlyphTest, ShadowAndBlurKernels)
{
  struct Case {
    int shadow_option, shadow_level, blur_level;
    long quads;
  };
  // Level 3 draws 9 quads, level 5 draws 25 and level 0 just one. Shadow quads add to those of the
  // text, so shadow 5 with blur 3 is 25 + 9 = 34.
  const Case cases[] = {
      {0, 0, 0, 1},           {QVF_SHADOW, 0, 0, 2}, {QVF_SHADOW, 3, 0, 10},
      {QVF_SHADOW, 5, 3, 34}, {0, 0, 5, 25},
  };
  for (const Case &c : cases) {
    // Enabling 0 sets nothing, so the option left by the case before has to be cleared first.
    QVF_option_disable(slot, QVF_SHADOW);
    QVF_option_enable(slot, c.shadow_option);
    QVF_shadow_set(slot, c.shadow_level, 1, 0, 0, 1);
    QVF_blur_set(slot, c.blur_level);
    glColor4f(0, 1, 0, 1);
    const long before = qvf_quads_drawn;
    QVF_text_draw(slot, "x");
    EXPECT_EQ(qvf_quads_drawn - before, c.quads) << c.shadow_level << " " << c.blur_level;
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 0.0f);
    EXPECT_EQ(color[1], 1.0f);
    EXPECT_EQ(color[3], 1.0f) << "the text colour is restored";
  }
}

/* A page no bigger than the largest GL texture the font allows: glyphs spill onto new pages,
 * and a glyph larger than a page is cut to it rather than written past its edge. */
TEST_F(GlyphTest, SmallPagesSpillOverAndHoldEveryGlyph)
{
  QVF_Font *f = font();
  // Set before the size changes, so that the new cache for 12 points takes its page size from this
  // limit.
  f->max_texture_size = 32;
  QVF_size_set(slot, 12, 72);
  QVF_text_draw(slot, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  QVF_GlyphCache *cache = f->current_cache;
  // Pages count from 0, so 1 means the alphabet needed a second page.
  EXPECT_GE(cache->current_texture, 1);
  EXPECT_EQ(cache->page_width, 32);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  QVF_size_set(slot, 120, 72);
  cache = f->current_cache;
  // Glyph cells at 120 points are wider than the 32-pixel page, so plain division would give 0;
  // the count is held at 1.
  EXPECT_EQ(qvf_glyph_cells_per_row(cache, 32), 1);
  QVF_text_draw(slot, "W");
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  QVF_Glyph *w = qvf_glyph_lookup(cache, 'W');
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->built, 1);
}

} // namespace
