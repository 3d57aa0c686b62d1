/* Frame building: the input filters of a strip image, and the channel stack composited from
 * strips whose slot images are planted (or read from real files). */

#include "seq_test_fixture.h"

#include "SEQ_cache.h"
#include "SEQ_effects.h"
#include "SEQ_render.h"

#include "IMB_cache.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "QVI_listbase.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The planted images and the requested frames share this size, so the stack tests involve no
// scaling.
constexpr int W = 4, H = 4;

// Returns an image the caller owns until it is planted in a slot or released.
ImBuf *solid(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
  ImBuf *ibuf = IMB_imbuf_create(w, h, 32, IMBUF_BYTE_PIXELS);
  unsigned char *p = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int i = 0; i < w * h; i++, p += 4) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
  }
  return ibuf;
}

// Steps by the image's own width, so it stays right after a filter has changed the size. The
// pointer lasts only as long as the image does.
const unsigned char *px(const ImBuf *ibuf, int x, int y)
{
  return reinterpret_cast<const unsigned char *>(ibuf->byte_pixels) + 4 * (x + y * ibuf->width);
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int count_substr(const std::string &text, const std::string &part)
{
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    n++;
  }
  return n;
}

}  // namespace

// Builds strips whose slots already hold their pictures, so a test can render a frame without
// files and work out the result by hand.
class SeqRenderTest : public SeqTest {
 protected:
  /* Effects get a media record too, so that they have cache slots. */
  Sequence *effect(int type, const char *name, int channel, int start, int len)
  {
    Sequence *seq = strip(type, name, channel, start, len);
    seq->strip = MEM_calloc_struct<Strip>("strip");
    seq->strip->us = 1;
    seq->strip->len = len;
    // Init creates the settings block, and for alpha over it also exchanges the inputs. The tests
    // assign seq1 and seq2 after this call, so the order they write is the order the effect sees.
    seq_effect_get(seq).init(seq);
    return seq;
  }

  /* The slot image of seq at cfra; the slot takes the image. */
  TStripElem *plant(Sequence *seq, int cfra, ImBuf *ibuf)
  {
    TStripElem *slot = seq_tstripelem_get(seq, cfra);
    // Overwrites the pointer without releasing a former image, so the slot must be empty or its
    // image released first.
    slot->ibuf = ibuf;
    return slot;
  }

  // One separate opaque grey image for each frame from start to start + len - 1, so changing one
  // frame leaves the others alone.
  Sequence *image_strip(int channel, int start, int len, unsigned char value)
  {
    Sequence *seq = strip(SEQ_TYPE_IMAGE, "img", channel, start, len);
    for (int f = start; f < start + len; f++) {
      plant(seq, f, solid(W, H, value, value, value, 255));
    }
    return seq;
  }
};

/* The input filters. */

TEST_F(SeqRenderTest, MultiplierZeroIsOneAndOpacityScalesReplaceStrips)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 1);
  TStripElem *slot = plant(seq, 0, solid(W, H, 200, 100, 255, 255));
  seq->mul = 0.0f;
  // A multiplier of 0 asks for the filters even though the picture ends up the same, because the
  // strip has to be corrected.
  EXPECT_TRUE(seq_input_needs_preprocess(seq, slot, W, H));
  seq_input_preprocess(seq, slot, scene, W, H);
  EXPECT_EQ(seq->mul, 1.0f) << "a multiplier of 0 is stored as 1";
  EXPECT_EQ(px(slot->ibuf, 1, 1)[0], 200);

  seq->blend_opacity = 50.0f;
  EXPECT_TRUE(seq_input_needs_preprocess(seq, slot, W, H));
  seq_input_preprocess(seq, slot, scene, W, H);
  const unsigned char *p = px(slot->ibuf, 2, 3);
  // 50 percent becomes 128 of 256, so 200 gives 100, 100 gives 50 and 255 gives 127.
  EXPECT_EQ(p[0], (128 * 200) >> 8);
  EXPECT_EQ(p[1], (128 * 100) >> 8);
  EXPECT_EQ(p[2], (128 * 255) >> 8);
  EXPECT_EQ(p[3], (128 * 255) >> 8) << "alpha is halved too";

  seq->blend_mode = SEQ_TYPE_CROSS;
  seq->mul = 1.0f;
  // Opacity is still 50 here and no longer asks for a filter. Applying it in both places would
  // weaken the strip twice.
  EXPECT_FALSE(seq_input_needs_preprocess(seq, slot, W, H))
      << "opacity of a blended strip is the blend's factor, not a multiplier";
}

TEST_F(SeqRenderTest, CropAndOffset)
{
  // Equal to the target size of the offset checks below, so an offset of 5 there means exactly 5
  // columns.
  scene->r.xsch = 10;
  scene->r.ysch = 4;
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 1);
  seq->strip->crop = MEM_calloc_struct<StripCrop>("StripCrop");
  seq->strip->transform = MEM_calloc_struct<StripTransform>("StripTransform");

  /* A crop hiding every row leaves a black image. */
  TStripElem *slot = plant(seq, 0, solid(4, 20, 90, 90, 90, 255));
  seq->flag |= SEQ_USE_CROP;
  seq->strip->crop->top = 10;
  // 10 rows off the top and 10 off the bottom use up all 20, leaving no row to show.
  seq->strip->crop->bottom = 10;
  seq_input_preprocess(seq, slot, scene, 4, 20);
  for (int y = 0; y < 20; y++) {
    EXPECT_EQ(px(slot->ibuf, 2, y)[3], 0) << "row " << y;
  }
  // The strip records the size of the picture as it was before cropping.
  EXPECT_EQ(seq->strip->orx, 4);
  EXPECT_EQ(seq->strip->ory, 20);

  /* Crops a script may set up to the int maximum hide everything too, in place. */
  const StripCrop huge[] = {
      {INT_MAX, INT_MAX, 0, 0}, {1, INT_MAX, 0, 0}, {0, 0, INT_MAX, 1}, {0, 0, 2, INT_MAX}};
  // The order is top, bottom, left, right. In each case the two sides of one pair add up to more
  // than an int can hold, so a plain int sum would turn negative and look like a small crop.
  for (const StripCrop &crop : huge) {
    SCOPED_TRACE(testing::Message() << crop.top << " " << crop.bottom << " " << crop.left << " "
                                    << crop.right);
    *seq->strip->crop = crop;
    IMB_imbuf_release(slot->ibuf);
    ImBuf *image = slot->ibuf = solid(4, 20, 90, 90, 90, 255);
    seq_input_preprocess(seq, slot, scene, 4, 20);
    // The same image is blackened rather than replaced, so its address stays valid.
    EXPECT_EQ(slot->ibuf, image);
    EXPECT_EQ(px(slot->ibuf, 2, 5)[3], 0);
  }

  /* Offset (5, 0) on the render size: columns 5..7 hold the image, the rest is transparent. */
  seq->flag = SEQ_USE_TRANSFORM;
  IMB_imbuf_release(slot->ibuf);
  slot->ibuf = solid(3, 4, 200, 200, 200, 255);
  seq->strip->transform->xofs = 5;
  // The 3-pixel-wide picture is set on a new 10 x 4 image, so slot->ibuf may be another image
  // afterwards and must be read again from the slot.
  seq_input_preprocess(seq, slot, scene, 10, 4);
  ASSERT_EQ(slot->ibuf->width, 10);
  for (int x = 0; x < 10; x++) {
    const bool inside = x >= 5 && x < 8;
    EXPECT_EQ(px(slot->ibuf, x, 1)[0], inside ? 200 : 0) << "column " << x;
    EXPECT_EQ(px(slot->ibuf, x, 1)[3], inside ? 255 : 0) << "column " << x;
  }

  /* An offset past the target is black. */
  seq->strip->transform->xofs = 10;
  // The image is 10 wide and pushed 10 to the right, so its first column falls just outside.
  seq_input_preprocess(seq, slot, scene, 10, 4);
  EXPECT_EQ(px(slot->ibuf, 6, 1)[0], 0);
}

TEST_F(SeqRenderTest, NeutralColorBalanceKeepsBytes)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 1);
  StripColorBalance *cb = MEM_calloc_struct<StripColorBalance>("StripColorBalance");
  for (int c = 0; c < 3; c++) {
    // 1 is the neutral value of all three controls; the zeroed record would not be neutral.
    cb->lift[c] = cb->gamma[c] = cb->gain[c] = 1.0f;
  }
  seq->strip->color_balance = cb;
  seq->flag |= SEQ_USE_COLOR_BALANCE;
  // One pixel for each byte value, so the whole range is checked in a single row. Alpha 77 matches
  // no default and shows whether it was touched.
  ImBuf *ibuf = IMB_imbuf_create(256, 1, 32, IMBUF_BYTE_PIXELS);
  unsigned char *p = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int i = 0; i < 256; i++) {
    p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = (unsigned char)i;
    p[4 * i + 3] = 77;
  }
  TStripElem *slot = plant(seq, 0, ibuf);
  seq_input_preprocess(seq, slot, scene, 256, 1);
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(px(slot->ibuf, i, 0)[1], i);
    ASSERT_EQ(px(slot->ibuf, i, 0)[3], 77);
  }

  /* With a multiplier the balance folds it in; gain 0.5 halves. */
  for (int c = 0; c < 3; c++) {
    cb->gain[c] = 0.5f;
  }
  // Runs on the picture of the first pass, which still holds the plain ramp because that pass was
  // neutral. 255 * 0.5 = 127.5 is cut to 127.
  seq_input_preprocess(seq, slot, scene, 256, 1);
  EXPECT_EQ(px(slot->ibuf, 255, 0)[0], 127);
  EXPECT_EQ(px(slot->ibuf, 255, 0)[3], 77) << "alpha is not balanced";
}

TEST_F(SeqRenderTest, FloatConversionAndScaling)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 1);
  seq->flag |= SEQ_MAKE_FLOAT;
  TStripElem *slot = plant(seq, 0, solid(2, 2, 255, 0, 0, 255));
  // Asks for 6 x 4 from a 2 x 2 picture, so conversion and scaling happen in one call.
  seq_input_preprocess(seq, slot, scene, 6, 4);
  ASSERT_NE(slot->ibuf->float_pixels, nullptr);
  EXPECT_EQ(slot->ibuf->byte_pixels, nullptr) << "the bytes are dropped";
  EXPECT_EQ(slot->ibuf->width, 6);
  EXPECT_EQ(slot->ibuf->height, 4);
  // Byte 255 becomes 1.0. The source is one flat colour, so scaling cannot alter the value.
  EXPECT_FLOAT_EQ(slot->ibuf->float_pixels[0], 1.0f);
  EXPECT_FLOAT_EQ(slot->ibuf->float_pixels[1], 0.0f);
}

TEST_F(SeqRenderTest, SceneStripWithoutCameraOrStripsFailsAtOnce)
{
  /* A scene without camera and strips, and no scene at all (the strip's scene was deleted):
   * either frame fails, and says so once. */
  Scene *empty = QKE_scene_add("Empty");
  const struct {
    Scene *source;
    const char *message;
  } cases[] = {
      {empty, "Empty: the scene strip's scene has no camera and no strips to show\n"},
      {nullptr, "sc: the scene strip has no scene\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    Sequence *seq = strip(SEQ_TYPE_SCENE, "sc", 1, 0, 5);
    seq->scene = c.source;
    TStripElem *slot = seq_tstripelem_get(seq, 2);
    testing::internal::CaptureStderr();
    do_build_seq_ibuf(scene, seq, slot, 2, 100, W, H);
    // The first build marks the slot as failed. The second has to stop at that mark, or the
    // message would be captured twice.
    do_build_seq_ibuf(scene, seq, slot, 2, 100, W, H);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(slot->ok, 0);
    EXPECT_EQ(slot->ibuf, nullptr);
    // The failed strip is the only one on this frame, so there is nothing to composite.
    EXPECT_EQ(give_ibuf_seq_frame(scene, W, H, 2, 0, 100), nullptr);
    // Unlinked before it is freed, so the list never holds a released strip, and the next case
    // finds channel 1 empty.
    QVI_list_unlink(&ed->seqbase, seq);
    seq_sequence_free(scene, seq);
  }
}

TEST_F(SeqRenderTest, ImageFilesAreReadAndAMissingOneFailsItsSlotOnce)
{
  const std::string dir = testing::TempDir() + "seq_render_test/";
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  ImBuf *picture = solid(W, H, 10, 200, 30, 255);
  // The file type is set on the image itself, since saving takes the format from it.
  picture->file_type = IMBUF_FTYPE_PNG;
  ASSERT_TRUE(IMB_imbuf_save_file(picture, (dir + "f.png").c_str(), IMBUF_BYTE_PIXELS));
  IMB_imbuf_release(picture);

  Sequence *missing = strip(SEQ_TYPE_IMAGE, "gone", 1, 0, 3);
  QVI_str_copy_bounded(missing->strip->dir, dir.c_str(), 160);
  for (int i = 0; i < 3; i++) {
    QVI_str_copy_bounded(missing->strip->stripdata[i].name, "nothing.png", 80);
  }
  Sequence *file = strip(SEQ_TYPE_IMAGE, "file", 2, 0, 1);
  QVI_str_copy_bounded(file->strip->dir, dir.c_str(), 160);
  QVI_str_copy_bounded(file->strip->stripdata[0].name, "f.png", 80);
  // Alpha over needs the picture beneath it, so the renderer has to try the missing strip. Under a
  // strip that replaces everything, channel 1 would not be read at all.
  file->blend_mode = SEQ_TYPE_ALPHAOVER;

  testing::internal::CaptureStderr();
  ImBuf *out = give_ibuf_seq_frame(scene, W, H, 0, 0, 100);
  TStripElem *slot = seq_tstripelem_get(missing, 0);
  // A second build of the slot that already failed during the frame; the file must not be tried
  // again, hence the count of 1 below.
  do_build_seq_ibuf(scene, missing, slot, 0, 100, W, H);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(out, nullptr) << "the other strip still composites";
  EXPECT_EQ(px(out, 1, 2)[1], 200);
  EXPECT_EQ(slot->ok, 0);
  EXPECT_EQ(count_substr(err, "nothing.png: cannot read the image"), 1) << err;
}

/* The stack. */

TEST_F(SeqRenderTest, AnEmptyFrameIsNullEverywhere)
{
  // Covers frames 0 and 1 only, so frame 5 has no strip whichever entry point is asked.
  Sequence *seq = image_strip(1, 0, 2, 50);
  EXPECT_EQ(give_ibuf_seq_frame(scene, W, H, 5, 0, 100), nullptr);
  EXPECT_EQ(give_ibuf_seq_impl(scene, W, H, 5, 0, 100), nullptr);
  EXPECT_EQ(give_ibuf_seq_queued(scene, W, H, 5, 0, 100), nullptr);
  EXPECT_EQ(give_ibuf_seqbase(scene, W, H, 5, 0, 100, &ed->seqbase), nullptr);
  EXPECT_EQ(give_ibuf_seq_direct(scene, W, H, 5, 100, seq), nullptr);
  // Frame 0 does have a strip, on channel 1, but a request for a single channel must not fall back
  // to it.
  EXPECT_EQ(give_ibuf_seq_frame(scene, W, H, 0, 7, 100), nullptr) << "an empty channel";
  EXPECT_EQ(give_ibuf_seq_frame(scene, W, H, 0, 33, 100), nullptr);
  Scene *bare = QKE_scene_add("Bare");
  EXPECT_EQ(give_ibuf_seq_frame(bare, W, H, 0, 0, 100), nullptr) << "no editor";
}

TEST_F(SeqRenderTest, AFullCrossHidesTheStripBelowAnEmptyOneShowsItUnblended)
{
  // Given no picture on purpose: building it would fail and clear its ok mark.
  Sequence *below = strip(SEQ_TYPE_IMAGE, "below", 1, 0, 2);
  Sequence *above = image_strip(2, 0, 2, 180);
  above->blend_mode = SEQ_TYPE_CROSS;

  ImBuf *out = give_ibuf_seq_frame(scene, W, H, 0, 0, 100);
  ASSERT_NE(out, nullptr);
  // The very image of the upper strip comes back, so no composite is computed or copied.
  EXPECT_EQ(out, seq_tstripelem_get(above, 0)->ibuf);
  TStripElem *unbuilt = seq_tstripelem_get(below, 0);
  // Still 1, as a slot starts out; a build attempt without a picture would have left 0.
  EXPECT_EQ(unbuilt->ok, 1) << "channel 1 was never built";
  EXPECT_EQ(unbuilt->ibuf, nullptr);

  /* At 0% the composite of channel 2 is channel 1's. */
  plant(below, 1, solid(W, H, 40, 40, 40, 255));
  // Frame 1 is used for this half because frame 0 already has a cached result made at full
  // opacity.
  above->blend_opacity = 0.0f;
  out = give_ibuf_seq_frame(scene, W, H, 1, 0, 100);
  ASSERT_NE(out, nullptr);
  // Cross at factor 0 passes its lower input on, again as the same image rather than a copy.
  EXPECT_EQ(out, seq_tstripelem_get(below, 1)->ibuf);
  EXPECT_EQ(px(out, 0, 0)[0], 40);
}

TEST_F(SeqRenderTest, AlphaOverPassesTheUpperStripFirst)
{
  Sequence *below = image_strip(1, 0, 1, 0);
  // Channel 2 is left empty, so the search for a lower picture has to step over a gap.
  Sequence *above = strip(SEQ_TYPE_IMAGE, "over", 3, 0, 1);
  ImBuf *upper = solid(W, H, 200, 100, 50, 128);
  plant(above, 0, upper);
  above->blend_mode = SEQ_TYPE_ALPHAOVER;
  ImBuf *lower = seq_tstripelem_get(below, 0)->ibuf;

  // Both orders are worked out with the kernel itself. The upper picture is half transparent and
  // the lower opaque black, so exchanging them changes the bytes.
  std::vector<unsigned char> expect(W * H * 4), swapped(W * H * 4);
  alpha_over_byte(1.0f, 1.0f, W, H, reinterpret_cast<unsigned char *>(upper->byte_pixels),
                  reinterpret_cast<unsigned char *>(lower->byte_pixels), expect.data());
  alpha_over_byte(1.0f, 1.0f, W, H, reinterpret_cast<unsigned char *>(lower->byte_pixels),
                  reinterpret_cast<unsigned char *>(upper->byte_pixels), swapped.data());
  ASSERT_NE(expect, swapped) << "the fixture tells the orders apart";

  ImBuf *out = give_ibuf_seq_frame(scene, W, H, 0, 0, 100);
  ASSERT_NE(out, nullptr);
  // Compares all 64 bytes of the 4 x 4 frame, not just one pixel.
  EXPECT_EQ(std::vector<unsigned char>(px(out, 0, 0), px(out, 0, 0) + W * H * 4), expect);
}

TEST_F(SeqRenderTest, MutedStripsAreSkippedAndTheBaseSearchGoesOn)
{
  image_strip(1, 0, 1, 60);
  Sequence *muted = image_strip(2, 0, 1, 120);
  // Muted and set to replace: if it were still seen, it would hide channel 1 and become the base
  // of the sum.
  muted->flag |= SEQ_MUTE;
  Sequence *add = image_strip(3, 0, 1, 10);
  add->blend_mode = SEQ_TYPE_ADD;

  Sequence *visible[SEQ_RENDER_CHANNELS];
  // Strips come back from the lowest channel up, without a hole for the muted one, so visible[1]
  // is channel 3.
  ASSERT_EQ(seq_visible_strips_at_frame(&ed->seqbase, 0, 0, visible), 2);
  EXPECT_EQ(visible[0]->machine, 1);
  EXPECT_EQ(visible[1]->machine, 3);
  ImBuf *out = give_ibuf_seq_frame(scene, W, H, 0, 0, 100);
  ASSERT_NE(out, nullptr);
  // 60 from channel 1 plus 10 from channel 3; the muted 120 would have given 130.
  EXPECT_EQ(px(out, 3, 3)[0], 70);
}

TEST_F(SeqRenderTest, ASecondRequestReturnsTheCachedComposite)
{
  Sequence *base = image_strip(1, 0, 1, 60);
  Sequence *add = image_strip(2, 0, 1, 10);
  add->blend_mode = SEQ_TYPE_ADD;
  ImBuf *first = give_ibuf_seq_frame(scene, W, H, 0, 0, 100);
  ASSERT_NE(first, nullptr);
  /* Rebuilding would show the new pixels of channel 1; the cache answers instead. */
  ImBuf *lower = seq_tstripelem_get(base, 0)->ibuf;
  // Changes the input behind the cache's back. A rebuild would give 0 + 10 = 10 at this pixel,
  // while the cached composite still holds 60 + 10 = 70.
  reinterpret_cast<unsigned char *>(lower->byte_pixels)[0] = 0;
  ImBuf *second = give_ibuf_seq_frame(scene, W, H, 0, 0, 100);
  EXPECT_EQ(second, first);
  EXPECT_EQ(px(second, 0, 0)[0], 70);
  // With no hold left the cache may drop the image later, so a caller that wants to keep it must
  // take a hold of its own.
  EXPECT_EQ(IMB_cachelimit_holds(second), 0) << "the entry point drops its hold";
}

TEST_F(SeqRenderTest, SpeedStripsShowTheMappedInputFrame)
{
  Sequence *input = strip(SEQ_TYPE_IMAGE, "in", 1, 0, 5);
  // Red tells the frames apart: 0, 10, 20, 30, 40.
  for (int f = 0; f < 5; f++) {
    plant(input, f, solid(W, H, (unsigned char)(10 * f), 0, 0, 255));
  }
  Sequence *speed = effect(SEQ_TYPE_SPEED, "speed", 2, 0, 5);
  speed->seq1 = input;
  SpeedControlVars *vars = static_cast<SpeedControlVars *>(speed->effectdata);
  // The map has one entry for each of the strip's 5 frames, counted from its start, and holds the
  // input frame to show there.
  vars->frameMap = MEM_calloc_array<float>(5, "speedcontrol frameMap");
  vars->length = 5;
  vars->frameMap[1] = 2.5f;
  // The input ends at frame 4, so this entry points beyond it.
  vars->frameMap[3] = 7.0f;

  ImBuf *out = give_ibuf_seq_direct(scene, W, H, 1, 100, speed);
  ASSERT_NE(out, nullptr);
  // 2.5 is cut to input frame 2, whose red is 20. Blending would have mixed in frame 3 and given
  // 25.
  EXPECT_EQ(px(out, 0, 0)[0], 20) << "map 2.5 without blending shows start + 2";

  /* Outside the input: transparent black. */
  out = give_ibuf_seq_direct(scene, W, H, 3, 100, speed);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(px(out, 0, 0)[3], 0);

  /* Without an input there is no map: transparent black. */
  Sequence *orphan = effect(SEQ_TYPE_SPEED, "orphan", 3, 0, 5);
  out = give_ibuf_seq_direct(scene, W, H, 2, 100, orphan);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->width, W);
  EXPECT_EQ(px(out, 1, 1)[0], 0);
  EXPECT_EQ(px(out, 1, 1)[3], 0);
}

TEST_F(SeqRenderTest, EffectStripsBuildTheirInputs)
{
  Sequence *a = image_strip(1, 0, 2, 100);
  Sequence *b = image_strip(2, 0, 2, 20);
  Sequence *add = effect(SEQ_TYPE_ADD, "add", 3, 0, 2);
  add->seq1 = a;
  add->seq2 = b;
  add->seq3 = b;
  // Called after the inputs are set, because an effect's place on the timeline follows from them.
  seq_update_bounds(scene, add);
  add->effect_fader = 1.0f;
  ImBuf *out = give_ibuf_seq_frame(scene, W, H, 0, 0, 100);
  ASSERT_NE(out, nullptr);
  // 100 + 20 at full factor. Channel 3 is the top strip and replaces the input strips that lie
  // below it.
  EXPECT_EQ(px(out, 2, 2)[0], 120);
  for (Sequence *in : {a, b}) {
    // A hold left behind would keep the input in memory for good, as the cache cannot drop a held
    // image.
    EXPECT_EQ(IMB_cachelimit_holds(seq_tstripelem_get(in, 0)->ibuf), 0) << "inputs released";
  }

  /* At factor 0 the effect passes input 1's very image through. */
  add->effect_fader = 0.0f;
  // Asks for frame 1, since frame 0 holds the 120 computed at factor 1.
  ImBuf *passed = give_ibuf_seq_direct(scene, W, H, 1, 100, add);
  EXPECT_EQ(passed, seq_tstripelem_get(a, 1)->ibuf);
}

/* A fader curve past its keys or a damaged document gives factors outside [0, 1]: they work as
 * the nearest end, where the byte kernels used to wrap around and the gamma cross read outside
 * its tables. */
TEST_F(SeqRenderTest, FactorsOutsideZeroToOneWorkAsTheNearestEnd)
{
  const int types[] = {SEQ_TYPE_CROSS, SEQ_TYPE_GAMCROSS, SEQ_TYPE_ADD, SEQ_TYPE_SUB,
                       SEQ_TYPE_MUL, SEQ_TYPE_ALPHAOVER, SEQ_TYPE_ALPHAUNDER};
  const struct {
    // The factor under test and the end it must behave like. At 1.0e9 a factor scaled to 256ths no
    // longer fits an int. NAN fails every comparison, so a clamp must be written to send it to 0
    // on purpose.
    float odd, end;
  } factors[] = {{2.0f, 1.0f}, {1.0e9f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
  Sequence *a = image_strip(1, 0, 2, 200);
  Sequence *b = image_strip(2, 0, 2, 40);
  for (const int type : types) {
    for (const auto &f : factors) {
      SCOPED_TRACE(std::string(seq_type_name(type)) + " at " + std::to_string(f.odd));
      Sequence *fx = effect(type, "fx", 3, 0, 2);
      fx->seq1 = a;
      fx->seq2 = fx->seq3 = b;
      // The strip was made before its inputs were known, so its bounds are brought up to date for
      // each new one.
      seq_update_bounds(scene, fx);
      fx->effect_fader = f.end;
      ImBuf *want = give_ibuf_seq_direct(scene, W, H, 0, 100, fx);
      ASSERT_NE(want, nullptr);
      // The bytes are copied out before the next render, so the comparison does not depend on how
      // long the first image lives.
      const std::vector<unsigned char> end(px(want, 0, 0), px(want, 0, 0) + 4);
      fx->effect_fader = f.odd;
      // The odd factor is rendered on frame 1. Frame 0 would return the cached picture of the
      // valid factor and the test would pass without computing anything.
      ImBuf *got = give_ibuf_seq_direct(scene, W, H, 1, 100, fx);
      ASSERT_NE(got, nullptr);
      // Both inputs are flat, so any pixel of one frame may be compared with any pixel of the
      // other.
      EXPECT_EQ(std::vector<unsigned char>(px(got, 2, 2), px(got, 2, 2) + 4), end);
      // Each round puts a new strip on channel 3, so the former one has to go first.
      QVI_list_unlink(&ed->seqbase, fx);
      seq_sequence_free(scene, fx);
    }
  }

  /* The same for blend opacities of a damaged document, as percentages. */
  for (const int mode : types) {
    for (const auto &f : factors) {
      SCOPED_TRACE(std::string(seq_type_name(mode)) + " blend at " + std::to_string(f.odd));
      b->blend_mode = mode;
      b->blend_opacity = f.end * 100.0f;
      // A changed opacity does not by itself drop a cached composite. The reset does, but it takes
      // the planted pictures along, which is why they are planted again each time.
      seq_strip_cache_reset(a);
      seq_strip_cache_reset(b);
      plant(a, 0, solid(W, H, 200, 200, 200, 255));
      plant(b, 0, solid(W, H, 40, 40, 40, 255));
      ImBuf *want = give_ibuf_seq_frame(scene, W, H, 0, 0, 100);
      ASSERT_NE(want, nullptr);
      // Copied now, because the reset below may free the image that want points to.
      const std::vector<unsigned char> end(px(want, 0, 0), px(want, 0, 0) + 4);
      // 2.0 becomes 200 percent and -1.0 becomes -100 percent; NAN stays NAN after the
      // multiplication.
      b->blend_opacity = f.odd * 100.0f;
      seq_strip_cache_reset(a);
      seq_strip_cache_reset(b);
      plant(a, 0, solid(W, H, 200, 200, 200, 255));
      plant(b, 0, solid(W, H, 40, 40, 40, 255));
      ImBuf *got = give_ibuf_seq_frame(scene, W, H, 0, 0, 100);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(std::vector<unsigned char>(px(got, 2, 2), px(got, 2, 2) + 4), end);
    }
  }
}

TEST_F(SeqRenderTest, SuspiciousRefcountsArePrintedTwoAndMoreOnlyWithDebug)
{
  Sequence *seq = strip(SEQ_TYPE_IMAGE, "a", 1, 0, 1);
  TStripElem *slot = plant(seq, 0, solid(W, H, 1, 1, 1, 255));
  // The image must be known to the limiter before holds on it can be counted; the two calls that
  // follow bring the count to 2.
  IMB_cachelimit_add(slot->ibuf);
  IMB_cachelimit_hold(slot->ibuf);
  IMB_cachelimit_hold(slot->ibuf);
  const std::string message = "sequencer: (ibuf) tag: suspicious memcache limiter refcount: 2\n";

  testing::internal::CaptureStderr();
  seq_check_limiter_refcount(slot, "tag");
  // Two holds can be legitimate while several users share an image, so without debug nothing is
  // printed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  QKE_globals.flags |= QKE_GFLAG_DEBUG;
  testing::internal::CaptureStderr();
  seq_check_limiter_refcount(slot, "tag");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
  // The flag is global and would make later tests noisier.
  QKE_globals.flags &= ~QKE_GFLAG_DEBUG;

  IMB_cachelimit_release(slot->ibuf);
  IMB_cachelimit_release(slot->ibuf);
  testing::internal::CaptureStderr();
  seq_check_limiter_refcount(slot, "tag");
  // The composite refers to the same image, so both checks see its count of 0. That count is
  // reported without debug, since nobody protects an image that is supposedly in use.
  slot->ibuf_comp = IMB_imbuf_ref(slot->ibuf);
  seq_check_limiter_refcount_comp(slot, "comp");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "sequencer: (ibuf) tag: suspicious memcache limiter refcount: 0\n"
            "sequencer: (ibuf comp) comp: suspicious memcache limiter refcount: 0\n");
}
