/* The effects with settings blocks or without inputs: wipe, transform, glow, colour, multicam. */

#include "seq_test_fixture.h"

#include "SEQ_cache.h"
#include "SEQ_effects.h"
#include "SEQ_render.h"
#include "seq_effects_intern.h"

#include "IMB_imbuf.h"

#include <vector>

namespace {

using Pixels = std::vector<unsigned char>;

// Each channel runs with its own slope, so a swapped channel or a shifted pixel changes the bytes:
// pixel 1 is 7, 18, 254, 255. Values past 255 wrap, so red at pixel 40 is 280 - 256 = 24. Alpha
// stays opaque.
Pixels gradient(int w, int h)
{
  Pixels p(size_t(w) * h * 4);
  for (int i = 0; i < w * h; i++) {
    p[4 * i] = (unsigned char)(i * 7);
    p[4 * i + 1] = (unsigned char)(i * 13 + 5);
    p[4 * i + 2] = (unsigned char)(255 - i);
    p[4 * i + 3] = 255;
  }
  return p;
}

// The copy is bounded by p and not by the image, so p must hold exactly w * h * 4 bytes. The
// caller owns the image until it releases it or hands it to a slot.
ImBuf *image_of(const Pixels &p, int w, int h)
{
  ImBuf *ibuf = IMB_imbuf_create(w, h, 32, IMBUF_BYTE_PIXELS);
  std::copy(p.begin(), p.end(), reinterpret_cast<unsigned char *>(ibuf->byte_pixels));
  return ibuf;
}

// A copy of the bytes, so the result stays usable after the image is released.
Pixels pixels_of(const ImBuf *ibuf)
{
  const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  return Pixels(p, p + size_t(ibuf->width) * ibuf->height * 4);
}

}  // namespace

TEST(SeqWipe, WeightsByKind)
{
  WipeVars wipe = {};
  wipe.forward = 1;
  // Prepared once while the kind is still 0; the clock checks further down use the same geometry.
  const WipeGeometry g = wipe_zone_prepare(&wipe, 100, 100);
  for (int y = 0; y < 100; y++) {
    for (int x : {0, 37, 99}) {
      // At factor 0.5 of 100 rows the edge lies at row 50, which itself still weighs 0; row 51 is
      // the first to weigh 1. The column plays no part.
      ASSERT_EQ(wipe_zone_weight(g, float(x), float(y), &wipe, 0.5f), y > 50 ? 1.0f : 0.0f)
          << "single wipe at (" << x << ", " << y << ")";
    }
  }

  wipe.wipetype = 5;
  wipe.forward = 0;
  // The exact centre has no direction from itself, so no angle can decide its weight. It follows
  // the forward setting alone.
  EXPECT_EQ(wipe_zone_weight(g, 50.0f, 50.0f, &wipe, 0.3f), 1.0f) << "clock centre";
  wipe.forward = 1;
  EXPECT_EQ(wipe_zone_weight(g, 50.0f, 50.0f, &wipe, 0.3f), 0.0f) << "clock centre, forward";

  /* Kinds 2 and 3 show input 2 at every factor between the early outs. */
  const Pixels a = gradient(8, 8), b = Pixels(8 * 8 * 4, 9);
  for (short kind : {2, 3}) {
    wipe.wipetype = kind;
    for (float fac : {0.1f, 0.5f, 0.9f}) {
      Pixels out(a.size());
      // Input 2 is a flat 9, so a single byte taken from the gradient would show.
      wipe_byte(&wipe, fac, 8, 8, a.data(), b.data(), out.data());
      EXPECT_EQ(out, b) << "kind " << kind << " at " << fac;
    }
  }

  /* Without input 2 the uncovered part is opaque black. */
  wipe.wipetype = 0;
  Pixels out(a.size());
  wipe_byte(&wipe, 0.5f, 8, 8, a.data(), nullptr, out.data());
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 255);
}

TEST(SeqTransform, DefaultsReproduceTheInputAndRotationTurnsAboutTheCentre)
{
  TransformVars t = {};
  // The zeroed block has scale 0, so both scales must be set to 1 before the transform can
  // reproduce its input.
  t.ScalexIni = t.ScaleyIni = 1.0f;
  t.percent = 1;
  t.interpolation = 1;
  const int w = 8, h = 6;
  const Pixels in = gradient(w, h);
  ImBuf *src = image_of(in, w, h);
  ImBuf *dst = IMB_imbuf_create(w, h, 32, IMBUF_BYTE_PIXELS);
  transform_image_apply(transform_params(&t, nullptr, w, h), t.interpolation, w, h, src, dst);
  EXPECT_EQ(pixels_of(dst), in);

  t.rotIni = 90.0f;
  const SeqTransformParams p = transform_params(&t, nullptr, w, h);
  float u, v;
  // The mapping runs from output to input. One pixel right of the centre, (5, 3), is fetched from
  // one pixel below it, (4, 2), which turns the picture counterclockwise with y counted upward.
  transform_source_point(p, w / 2 + 1, h / 2, &u, &v);
  EXPECT_NEAR(u, w / 2, 1e-5f);
  EXPECT_NEAR(v, h / 2 - 1, 1e-5f);

  /* Unknown interpolation leaves the output untouched. */
  Pixels zero(in.size(), 0);
  ImBuf *untouched = image_of(zero, w, h);
  // The destination starts all zero and the source is the gradient, so any write would be seen.
  transform_image_apply(p, 7, w, h, src, untouched);
  EXPECT_EQ(pixels_of(untouched), zero);
  for (ImBuf *ibuf : {src, dst, untouched}) {
    IMB_imbuf_release(ibuf);
  }
}

TEST(SeqGlow, ThresholdNoCompAndDistance)
{
  const int w = 9, h = 9;
  Pixels in(size_t(w) * h * 4, 0);
  for (int i = 0; i < w * h; i++) {
    in[4 * i + 3] = 255;
  }
  unsigned char *centre = in.data() + 4 * (4 + 4 * w);
  // The one bright pixel sits at (4, 4) and sums to 750. That is under the threshold of 765 in the
  // first check and well over a quarter of it, 191.25, in the later ones.
  centre[0] = centre[1] = centre[2] = 250;

  GlowVars glow = {0.25f, 1.0f, 0.5f, 3.0f, 3, 0};

  /* Threshold 765: nothing is a highlight, the output is all zero before the blur. */
  Pixels out(in.size(), 77);
  // The output is filled with 77 beforehand, so an all-zero result proves that every byte is
  // written, alpha included.
  glow_highlights_byte(in.data(), out.data(), size_t(w) * h, 1.0f, 0.5f, 1.0f);
  EXPECT_EQ(out, Pixels(in.size(), 0));

  /* dDist 0: the highlights stay sharp. */
  glow.dDist = 0.0f;
  glow.bNoComp = 1;
  glow_byte(&glow, 1.0f, w, h, in.data(), out.data());
  Pixels sharp(in.size());
  glow_highlights_byte(in.data(), sharp.data(), size_t(w) * h, 0.25f, 0.5f, 1.0f);
  EXPECT_EQ(out, sharp);
  EXPECT_GT(out[4 * (4 + 4 * w)], 0);
  EXPECT_EQ(out[4 * (3 + 4 * w)], 0) << "a neighbour has no highlight";

  /* bNoComp 1: only the blurred highlights, which spread to the neighbours. */
  glow.dDist = 1.0f;
  glow_byte(&glow, 1.0f, w, h, in.data(), out.data());
  EXPECT_GT(out[4 * (3 + 4 * w)], 0);
  // Blurring takes light from the centre to feed the neighbours, so the centre must end up darker
  // than its sharp highlight.
  EXPECT_LT(out[4 * (4 + 4 * w)], sharp[4 * (4 + 4 * w)]);
  EXPECT_EQ(out[4 * (3 + 4 * w) + 3], 0) << "alpha is not blurred";
  EXPECT_EQ(out[0], 0) << "the dark input is not added";

  /* With compositing the input comes back on top. */
  glow.bNoComp = 0;
  glow_byte(&glow, 1.0f, w, h, in.data(), out.data());
  // The highlights have alpha 0 in this corner, so the 255 can only come from the input.
  EXPECT_EQ(out[3], 255);
}

class SeqGeneratorTest : public SeqTest {
 protected:
  // The media record is given the strip's length of 2 so that both frames have a slot. The type is
  // already set when init is looked up, since the table is chosen by it.
  Sequence *effect(int type, int channel)
  {
    Sequence *seq = strip(type, "fx", channel, 0, 2);
    seq->strip = MEM_calloc_struct<Strip>("strip");
    seq->strip->us = 1;
    seq->strip->len = 2;
    seq_effect_get(seq).init(seq);
    return seq;
  }
};

TEST_F(SeqGeneratorTest, ColourFillsRowsByField)
{
  Sequence *color = effect(SEQ_TYPE_COLOR, 1);
  SolidColorVars *c = static_cast<SolidColorVars *>(color->effectdata);
  c->col[0] = 1.0f;
  c->col[1] = 0.5f;
  c->col[2] = 0.0f;
  ImBuf *out = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  // Row 0 weighs with 1.0 and row 1 with 0.5. In a 2-pixel-wide image row 1 starts at byte 8, and
  // 255 * 0.5 = 127.5 is cut to 127.
  color_execute(scene, color, 0, 1.0f, 0.5f, 2, 2, 100, nullptr, nullptr, nullptr, out);
  const unsigned char *p = reinterpret_cast<unsigned char *>(out->byte_pixels);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 127);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(p[8], 127) << "the second row weighs with facf";
  IMB_imbuf_release(out);

  /* Through the stack: the colour strip needs no input; the constant default factor is 1. */
  color->flag |= SEQ_USE_EFFECT_DEFAULT_FADE;
  ImBuf *frame = give_ibuf_seq_frame(scene, 3, 3, 0, 0, 100);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(reinterpret_cast<unsigned char *>(frame->byte_pixels)[0], 255);
}

TEST_F(SeqGeneratorTest, MulticamShowsTheSourceChannel)
{
  Sequence *cam = strip(SEQ_TYPE_IMAGE, "cam", 1, 0, 2);
  // The slot takes over the image, so it is not released here.
  seq_tstripelem_get(cam, 0)->ibuf = image_of(Pixels(3 * 3 * 4, 66), 3, 3);
  Sequence *multicam = effect(SEQ_TYPE_MULTICAM, 2);

  // The strip lies on channel 2 and names channel 2 as its source. Following that would lead back
  // to itself, so the frame must come out empty rather than recurse.
  multicam->multicam_source = 2;
  ImBuf *own = give_ibuf_seq_frame(scene, 3, 3, 0, 0, 100);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(pixels_of(own), Pixels(3 * 3 * 4, 0)) << "its own channel adds nothing";

  // Without the reset the second request for frame 0 could be answered with the empty picture
  // already cached.
  seq_strip_cache_reset(multicam);
  multicam->multicam_source = 1;
  ImBuf *shown = give_ibuf_seq_frame(scene, 3, 3, 0, 0, 100);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(pixels_of(shown), Pixels(3 * 3 * 4, 66));
}
