/*
 * Tests brush blocks: their defaults, copies and user counts, selection through a reference,
 * falloff, stamp images, the radial control, and making library brushes local. The fixture's
 * Bezier helpers give falloff curves real tables, while texture samples return what the test last
 * stored in fake_texture(), which also counts calls and keeps the last coordinate. User counts are
 * compared exactly, the fake user counting as one. Images and texel arrays that the tested
 * functions hand out belong to the test, which releases them.
 */
#include "QKE_brush.h"

#include "brush_fixture.h"

#include "IMB_imbuf.h"

namespace
{

// Adds nothing to the base; it gives these tests a suite name of their own.
struct BrushTest : BrushFixture {
};

TEST_F(BrushTest, NewBrushHasTheDefaults)
{
  Brush *brush = QKE_brush_create("Brush");
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->id.us, 2) << "one user and the fake user";
  EXPECT_TRUE(brush->id.flag & ID_FLAG_FAKEUSER);
  struct Row {
    const char *name;
    float value, expected;
  };
  // Integers are turned into floats so that one table serves both kinds. The flag row compares the
  // whole word, so BRUSH_SPACE must be the only bit set.
  const Row rows[] = {
      {"rgb", brush->rgb[1], 1.0f},
      {"flag use_space", float(brush->flag), float(BRUSH_SPACE)},
      {"alpha", brush->alpha, 0.2f},
      {"size", float(brush->size), 25},
      {"spacing", brush->spacing, 3.5f},
      {"smooth_stroke_radius", float(brush->smooth_stroke_radius), 75},
      {"sculpt_tool DRAW", float(brush->sculpt_tool), 1},
      {"smooth_stroke_factor", brush->smooth_stroke_factor, 0.9f},
      {"rate", brush->rate, 0.1f},
      {"jitter", brush->jitter, 0.0f},
      {"clone alpha", brush->clone.alpha, 0.5f},
      {"detail", brush->detail, 0.25f},
      {"slot texco ORCO", float(brush->mtex.texco), 1},
      {"slot size", brush->mtex.size[0], 1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.value, row.expected);
  }
  ASSERT_NE(brush->curve, nullptr);
  EXPECT_EQ(brush->curve->cm[0].totpoint, 4) << "the smooth preset";
  EXPECT_FALSE(brush->curve->cm[0].flag & CUMA_EXTEND_EXTRAPOLATE);
}

TEST_F(BrushTest, CopyOwnsItsCurveAndCountsItsTexture)
{
  Brush *brush = textured_brush("Brush");
  Tex *tex = brush->mtex.tex;
  Brush *copy = QKE_brush_duplicate(brush);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->id.us, 2);
  EXPECT_TRUE(copy->id.flag & ID_FLAG_FAKEUSER);
  ASSERT_NE(copy->curve, nullptr);
  EXPECT_NE(copy->curve, brush->curve);
  EXPECT_EQ(copy->curve->cm[0].totpoint, 4);
  // Each of the two brushes counts as one user of the shared texture.
  EXPECT_EQ(tex->id.us, 2);
  // This gives up what the copy holds but not the block itself, so its fields can still be read
  // below.
  QKE_brush_release_contents(copy);
  EXPECT_EQ(copy->curve, nullptr);
  EXPECT_EQ(tex->id.us, 1);
}

TEST_F(BrushTest, PickByPosition)
{
  Brush *first = QKE_brush_create("A");
  Brush *second = QKE_brush_create("B");
  Brush *ref = first;
  // Selecting another brush takes a user away from the old one, so a reference set by hand must be
  // counted by hand. The count is now 3.
  first->id.us++; /* the reference's user */

  // Positions count from 1.
  EXPECT_EQ(QKE_brush_pick_by_position(&ref, 1, "unused"), 0) << "already the current brush";
  // The reference's user moves along with it: A goes from 3 to 2 and B from 2 to 3.
  EXPECT_EQ(QKE_brush_pick_by_position(&ref, 2, "unused"), 1);
  EXPECT_EQ(ref, second);
  EXPECT_EQ(first->id.us, 2);
  EXPECT_EQ(second->id.us, 3);

  /* Past the list: a copy of the current brush, which the reference holds. */
  EXPECT_EQ(QKE_brush_pick_by_position(&ref, 9, "unused"), 1);
  ASSERT_NE(ref, second);
  EXPECT_STREQ(ref->id.name, "BRB.001");
  EXPECT_EQ(ref->id.us, 2) << "fake user and the reference";
  EXPECT_EQ(second->id.us, 2);

  /* Nothing current: a new brush named after the argument. */
  Brush *none = nullptr;
  // The new brush ends with 2 users, the fake user and the reference, so the user it was created
  // with does not remain as a third.
  EXPECT_EQ(QKE_brush_pick_by_position(&none, 9, "Fresh"), 1);
  ASSERT_NE(none, nullptr);
  EXPECT_STREQ(none->id.name, "BRFresh");
  EXPECT_EQ(none->id.us, 2);
}

TEST_F(BrushTest, EnsureTakesTheFirstBrush)
{
  Brush *first = QKE_brush_create("First");
  Brush *ref = nullptr;
  QKE_brush_ensure(&ref, "Brush");
  EXPECT_EQ(ref, first);
  // An existing brush is taken as it is and gains the reference as its third user. The name
  // argument plays no part.
  EXPECT_EQ(first->id.us, 3);
  QKE_brush_ensure(&ref, "Brush");
  EXPECT_EQ(first->id.us, 3) << "a set reference is kept";
}

/* The smooth preset falls from 1 at the centre to 0 at the rim; from the radius on the curve
 * is read at its end. */
TEST_F(BrushTest, FalloffReadsTheCurveEndFromTheRadiusOn)
{
  Brush *brush = QKE_brush_create("Brush");
  struct Row {
    const char *name;
    float distance, length, expected;
  };
  // At half the radius the curve is read at 0.5. With zero radius, distance 0 already counts as
  // the rim, so the result is the curve's end and 0 / 0 is never formed.
  const Row rows[] = {
      {"centre", 0.0f, 10.0f, 1.0f},
      {"half way (the preset is point-symmetric)", 5.0f, 10.0f, 0.5f},
      {"on the rim", 10.0f, 10.0f, 0.0f},
      {"beyond the rim", 30.0f, 10.0f, 0.0f},
      {"zero radius", 0.0f, 0.0f, 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The curve is read from a sampled table, hence the tolerance.
    EXPECT_NEAR(QKE_brush_falloff_clamped(brush, row.distance, row.length), row.expected, 1e-3f);
    EXPECT_NEAR(QKE_brush_falloff(brush, row.distance, row.length), row.expected, 1e-3f);
  }
}

TEST_F(BrushTest, FalloffOfACurveRisingAtTheRim)
{
  /* Preset 3 is flat at 1; moving its end to 2 shows the clamped and the plain reading. */
  Brush *brush = QKE_brush_create("Brush");
  QKE_brush_falloff_preset_apply(brush, 3);
  EXPECT_EQ(brush->curve->preset, 3);
  // With exactly two points, curve[1] is the end that the rim reads.
  ASSERT_EQ(brush->curve->cm[0].totpoint, 2);
  brush->curve->cm[0].curve[1].y = 2.0f;
  brush->curve->flag = 0; /* no clipping of the moved point */
  // Rebuilds the table from the edited points; until then the falloff would still be read from the
  // old one.
  QKE_curvemapping_changed(brush->curve, 0);
  EXPECT_NEAR(QKE_brush_falloff(brush, 10.0f, 10.0f), 2.0f, 1e-3f);
  EXPECT_NEAR(QKE_brush_falloff_clamped(brush, 10.0f, 10.0f), 1.0f, 1e-6f);
}

TEST_F(BrushTest, BrushWithoutCurvePaintsAtFullStrength)
{
  Brush *brush = QKE_brush_create("Brush");
  QKE_curvemapping_destroy(brush->curve);
  // The pointer has to be cleared as well, since null is what marks a brush without a curve.
  brush->curve = nullptr;
  EXPECT_EQ(QKE_brush_falloff_clamped(brush, 3.0f, 10.0f), 1.0f);
  QKE_brush_falloff_preset_apply(brush, 0);
  EXPECT_NE(brush->curve, nullptr) << "a preset gives it a curve again";
}

TEST_F(BrushTest, TextureSample)
{
  Brush *brush = QKE_brush_create("Brush");
  float rgba[4] = {};
  const float xy[2] = {6.0f, -3.0f};
  QKE_brush_texture_sample(brush, xy, rgba);
  EXPECT_EQ(rgba[0], 1.0f) << "no texture: white";
  EXPECT_EQ(rgba[3], 1.0f);
  // Without a texture the sampler is not even called.
  EXPECT_EQ(fake_texture().calls, 0);

  brush->mtex.tex = QKE_texture_add("Tex");
  fake_texture() = {1, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, {}, 0};
  QKE_brush_texture_sample(brush, xy, rgba);
  EXPECT_EQ(rgba[2], 0.3f);
  EXPECT_EQ(rgba[3], 0.4f);
  /* Offsets are scaled by half the size in whole pixels: 25 / 2 = 12. */
  EXPECT_FLOAT_EQ(fake_texture().last_co[0], 0.5f);
  EXPECT_FLOAT_EQ(fake_texture().last_co[1], -0.25f);
  EXPECT_EQ(fake_texture().last_co[2], 0.0f);

  // Without colour the intensity fills red, green and blue, and alpha becomes 1.
  fake_texture().has_colour = 0;
  fake_texture().intensity = 0.6f;
  QKE_brush_texture_sample(brush, xy, rgba);
  EXPECT_EQ(rgba[0], 0.6f);
  EXPECT_EQ(rgba[1], 0.6f);
  EXPECT_EQ(rgba[3], 1.0f);

  // The integer division 1 / 2 gives 0, which must not be used as the divisor for the offsets.
  brush->size = 1; /* half of it is 0 */
  QKE_brush_texture_sample(brush, xy, rgba);
  EXPECT_TRUE(std::isfinite(fake_texture().last_co[0]));

  // The brush still has its texture; only the hook is gone. The fixture's SetUp installs it again
  // for the next test.
  QKE_texture_hooks.texture_slot_sample = nullptr;
  QKE_brush_texture_sample(brush, xy, rgba);
  EXPECT_EQ(rgba[0], 1.0f) << "without texture evaluation the texture counts as absent";
}

TEST_F(BrushTest, ByteStampHasColourAndFalloff)
{
  Brush *brush = QKE_brush_create("Brush");
  ImBuf *ibuf = nullptr;
  QKE_brush_stamp_image_fill(brush, 0, QKE_BRUSH_STAMP_FALLOFF, 25, &ibuf);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_NE(ibuf->byte_pixels, nullptr);
  EXPECT_EQ(ibuf->width, 25);
  const unsigned char *px = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  // Pixels are stored row by row with four bytes each, and index 3 is the strength.
  auto at = [&](int x, int y) { return px + (y * 25 + x) * 4; };
  /* Pixel 12 is the centre (offset 0.5 - 12.5 = -12): strength 0.2 -> 51. */
  EXPECT_EQ(at(12, 12)[0], 255);
  EXPECT_EQ(at(12, 12)[3], 51);
  EXPECT_EQ(at(0, 12)[3], 0) << "the rim at half the size";
  EXPECT_EQ(at(24, 24)[3], 0);
  // Six pixels from the centre is about half the radius, so the value lies near half of 51. Only
  // the open range is checked.
  EXPECT_GT(at(12, 6)[3], 0);
  EXPECT_LT(at(12, 6)[3], 51);
  IMB_imbuf_release(ibuf);
}

TEST_F(BrushTest, FloatStampMixesTextureColourAndStrength)
{
  Brush *brush = textured_brush("Brush");
  brush->rgb[1] = 0.5f;
  fake_texture() = {1, 0.0f, 0.8f, 0.8f, 0.8f, 0.5f, {}, 0};
  ImBuf *ibuf = nullptr;
  QKE_brush_stamp_image_fill(brush, 1, QKE_BRUSH_STAMP_TEXTURE_FALLOFF, 25, &ibuf);
  ASSERT_NE(ibuf, nullptr);
  ASSERT_NE(ibuf->float_pixels, nullptr);
  // The pointer is used again after the second fill, which relies on an image of matching size and
  // type being refilled in place.
  const float *centre = ibuf->float_pixels + (12 * 25 + 12) * 4;
  // The sample is multiplied by the brush colour, 0.8 x 1.0 and 0.8 x 0.5, and its alpha 0.5 by
  // the brush strength 0.2.
  EXPECT_FLOAT_EQ(centre[0], 0.8f);
  EXPECT_FLOAT_EQ(centre[1], 0.4f);
  EXPECT_FLOAT_EQ(centre[3], 0.5f * 0.2f);

  QKE_brush_stamp_image_fill(brush, 1, QKE_BRUSH_STAMP_TEXTURE, 25, &ibuf);
  // In this mode neither the brush colour nor the strength is applied.
  EXPECT_FLOAT_EQ(centre[1], 0.8f) << "the plain sample";
  EXPECT_FLOAT_EQ(centre[3], 0.5f);
  IMB_imbuf_release(ibuf);
}

TEST_F(BrushTest, StampFillsAnImageOfAnotherSize)
{
  Brush *brush = QKE_brush_create("Brush");
  // Neither side is 25 and the pixels are bytes, so the fill has to go by the image's own size and
  // add a float buffer.
  ImBuf *ibuf = IMB_imbuf_create(40, 30, 32, IMBUF_BYTE_PIXELS);
  QKE_brush_stamp_image_fill(brush, 1, QKE_BRUSH_STAMP_FALLOFF, 25, &ibuf);
  ASSERT_NE(ibuf->float_pixels, nullptr) << "float pixels were added to fill";
  // The last pixel, x = 39 and y = 29, at float index (29 x 40 + 39) x 4 = 4796.
  const float *corner = ibuf->float_pixels + (29 * 40 + 39) * 4;
  EXPECT_EQ(corner[0], 1.0f) << "the last row filled (the sanitizer checks the rest)";
  IMB_imbuf_release(ibuf);

  ImBuf *none = nullptr;
  // An image of 40000 x 40000 pixels with 4 bytes each would need 6.4 billion bytes. The pointer
  // stays null, so there is nothing to release.
  QKE_brush_stamp_image_fill(brush, 0, QKE_BRUSH_STAMP_FALLOFF, 40000, &none);
  EXPECT_EQ(none, nullptr) << "too large an image is not made";
}

TEST_F(BrushTest, TextureBytesHoldTheIntensity)
{
  Brush *brush = QKE_brush_create("Brush");
  EXPECT_EQ(QKE_brush_texture_bytes(brush, 4), nullptr) << "no texture";
  brush->mtex.tex = QKE_texture_add("Tex");
  struct Row {
    const char *name;
    FakeTextureAnswer answer;
    unsigned char expected;
  };
  // Results are cut, not rounded: 0.5 x 255 = 127.5 gives 127 and 0.35 x 255 = 89.25 gives 89.
  // When the sample has colour, the separate intensity, here 0.9, is ignored.
  const Row rows[] = {
      {"intensity", {0, 0.5f, 0, 0, 0, 0, {}, 0}, 127},
      {"colour gives 0.35 r + 0.45 g + 0.2 b", {1, 0.9f, 1.0f, 0.0f, 0.0f, 1.0f, {}, 0}, 89},
      {"bright saturates", {0, 3.0f, 0, 0, 0, 0, {}, 0}, 255},
      {"negative is 0", {0, -0.5f, 0, 0, 0, 0, {}, 0}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Assigning the row's answer also sets the call counter back to 0.
    fake_texture() = row.answer;
    // The argument is half the side, so 4 gives 8 x 8 = 64 texels with coordinates from -1 in
    // steps of 0.25.
    unsigned int *texels = QKE_brush_texture_bytes(brush, 4);
    ASSERT_NE(texels, nullptr);
    EXPECT_EQ(MEM_block_length(texels), 64 * sizeof(unsigned int));
    EXPECT_EQ(fake_texture().calls, 64);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&texels[63]);
    for (int c = 0; c < 4; c++) {
      EXPECT_EQ(bytes[c], row.expected);
    }
    /* The last texel is at (-1 + 7 / 4, -1 + 7 / 4). */
    EXPECT_FLOAT_EQ(fake_texture().last_co[0], 0.75f);
    MEM_free_block(texels);
  }
}

TEST_F(BrushTest, RadialFalloffImage)
{
  Brush *brush = QKE_brush_create("Brush");
  ImBuf *ibuf = QKE_brush_radial_falloff_image(brush);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 128);
  EXPECT_EQ(ibuf->height, 128);
  // This image holds one float per pixel, not four, so pixels are indexed without a factor of 4.
  EXPECT_EQ(MEM_block_length(ibuf->float_pixels), 128 * 128 * sizeof(float));
  // Pixel (64, 64) is the centre and reads the start of the curve; pixel (0, 64) is 64 away, the
  // full radius, and reads its end.
  EXPECT_NEAR(ibuf->float_pixels[64 * 128 + 64], 1.0f, 1e-4f);
  EXPECT_NEAR(ibuf->float_pixels[64 * 128 + 0], 0.0f, 1e-4f);
  IMB_imbuf_release(ibuf);

  /* A texture whose texels are 204 (0.8) darkens the centre to 0.8. */
  brush->mtex.tex = QKE_texture_add("Tex");
  fake_texture() = {0, 0.8f, 0, 0, 0, 0, {}, 0};
  ibuf = QKE_brush_radial_falloff_image(brush);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_NEAR(ibuf->float_pixels[64 * 128 + 64], 204.0f / 255.0f, 1e-4f);
  IMB_imbuf_release(ibuf);
}

/* The operator properties as the data-access layer would keep them. */
struct FakeOperator {
  // Tests pass the address of this struct as a wmOperator pointer, so only the hooks below, which
  // cast it back, may look inside.
  int mode;
  float initial_value, new_value;
  void *customdata;
};

TEST_F(BrushTest, RadialControlBeginAndApply)
{
  // The hooks ignore the property name: the control reads one integer and one float and writes one
  // float, so each hook has a single field to serve.
  QKE_texture_hooks.operator_int_get = [](wmOperator *op, const char *) {
    return reinterpret_cast<FakeOperator *>(op)->mode;
  };
  QKE_texture_hooks.operator_float_get = [](wmOperator *op, const char *) {
    return reinterpret_cast<FakeOperator *>(op)->new_value;
  };
  QKE_texture_hooks.operator_float_set = [](wmOperator *op, const char *, float value) {
    reinterpret_cast<FakeOperator *>(op)->initial_value = value;
  };
  QKE_texture_hooks.operator_customdata_set = [](wmOperator *op, void *data) {
    reinterpret_cast<FakeOperator *>(op)->customdata = data;
  };
  Brush *brush = QKE_brush_create("Brush");
  brush->mtex.rot = 0.5f;
  struct Row {
    const char *name;
    int mode;
    float weight, initial, new_value;
    int size;
    float alpha, rot;
  };
  // The rows share one brush, so each starts from what the last one left. The second finds size
  // 40: with weight 2 the initial value is 40 x 2 = 80, and the new value 10 gives 10 x 2 = 20. An
  // angle of 90 degrees is stored as pi / 2, and an unknown mode starts at 0 and changes nothing.
  const Row rows[] = {
      {"size keeps the integer part", QKE_RADIAL_CONTROL_SIZE, 1.0f, 25.0f, 40.7f, 40, 0.2f, 0.5f},
      {"size by weight", QKE_RADIAL_CONTROL_SIZE, 2.0f, 80.0f, 10.0f, 20, 0.2f, 0.5f},
      {"strength", QKE_RADIAL_CONTROL_STRENGTH, 1.0f, 0.2f, 0.7f, 20, 0.7f, 0.5f},
      {"angle in degrees", QKE_RADIAL_CONTROL_ANGLE, 1.0f, 0.5f, 90.0f, 20, 0.7f, 1.5707964f},
      {"unknown mode", 7, 1.0f, 0.0f, 3.0f, 20, 0.7f, 1.5707964f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FakeOperator op = {row.mode, -1.0f, row.new_value, nullptr};
    wmOperator *wm_op = reinterpret_cast<wmOperator *>(&op);
    QKE_brush_radial_control_begin(wm_op, brush, row.weight);
    EXPECT_FLOAT_EQ(op.initial_value, row.initial);
    ASSERT_NE(op.customdata, nullptr);
    // The begin call hands over a newly made image through customdata, and releasing it falls to
    // the test.
    IMB_imbuf_release(static_cast<ImBuf *>(op.customdata));
    EXPECT_EQ(QKE_brush_radial_control_apply(wm_op, brush, row.weight), 4);
    EXPECT_EQ(brush->size, row.size);
    EXPECT_FLOAT_EQ(brush->alpha, row.alpha);
    EXPECT_FLOAT_EQ(brush->mtex.rot, row.rot);
  }
  // Converting a float beyond the range of int is undefined in C++, so the value has to be limited
  // before the conversion.
  FakeOperator huge = {QKE_RADIAL_CONTROL_SIZE, 0.0f, 1e30f, nullptr};
  QKE_brush_radial_control_apply(reinterpret_cast<wmOperator *>(&huge), brush, 1.0f);
  EXPECT_EQ(brush->size, 2147483647) << "saturated, not undefined";
}

/* Making local: the scenes whose texture painting uses the brush. */
TEST_F(BrushTest, LocalizeByScenes)
{
  struct Row {
    const char *name;
    int local_scenes, library_scenes;
    bool becomes_local, copied;
  };
  const Row rows[] = {
      {"no scene uses it", 0, 0, false, false},
      {"library scenes only", 0, 1, false, false},
      {"local scenes only", 2, 0, true, false},
      {"both", 2, 1, false, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Brush *brush = QKE_brush_create("Brush");
    link(&brush->id);
    brush->id.flag = ID_FLAG_EXTERN;
    // Starting from zero leaves only the users that the scenes add below.
    brush->id.us = 0;
    std::vector<Scene *> local, library;
    for (int a = 0; a < row.local_scenes + row.library_scenes; a++) {
      Scene *scene = QKE_scene_add("Scene");
      QKE_paint_select_brush(&scene->toolsettings->imapaint.paint, brush);
      (a < row.local_scenes ? local : library).push_back(scene);
      // The first local_scenes scenes stay local and the rest are marked as library data.
      if (a >= row.local_scenes) {
        link(&scene->id);
      }
    }
    const int users = brush->id.us;
    QKE_brush_localize(brush);
    EXPECT_EQ(brush->id.lib == nullptr, row.becomes_local);
    if (row.becomes_local) {
      EXPECT_TRUE(brush->id.flag & ID_FLAG_FAKEUSER);
      // The brush itself changes sides and gains a fake user; the scenes' own references stay as
      // they were.
      EXPECT_EQ(brush->id.us, users + 1);
    }
    // With users on both sides the library brush stays for the library scene, and the two local
    // scenes share one copy.
    if (row.copied) {
      Paint *paint = &local[0]->toolsettings->imapaint.paint;
      Brush *copy = QKE_paint_active_brush(paint);
      ASSERT_NE(copy, brush);
      EXPECT_EQ(paint->brush_count, 2) << "the old brush keeps its slot";
      EXPECT_EQ(QKE_paint_active_brush(&local[1]->toolsettings->imapaint.paint), copy);
      EXPECT_EQ(QKE_paint_active_brush(&library[0]->toolsettings->imapaint.paint), brush);
      EXPECT_TRUE(copy->id.flag & ID_FLAG_FAKEUSER);
      EXPECT_EQ(copy->id.us, 1 + 2 * 2) << "fake user, and per scene the slot and one more";
      // Each local scene gives up one user when its active brush changes and keeps the one for the
      // slot, so two are lost.
      EXPECT_EQ(brush->id.us, users - 2);
    }
    // The marks that link() made are taken off the scenes before the database is destroyed.
    for (Scene *scene : library) {
      scene->id.lib = nullptr;
    }
    // A new database for each row keeps scenes of earlier rows from counting as users of the next
    // brush.
    QKE_main_destroy(QKE_globals.main);
    QKE_globals_init();
  }
}

TEST_F(BrushTest, LocalizeMakesALibraryCloneImageLocal)
{
  Brush *brush = QKE_brush_create("Brush");
  Image *ima = reinterpret_cast<Image *>(add_bare_block(list(ID_IM), ID_IM, "Clone"));
  link(&ima->id);
  // The flag must end at 0, so making the image local also clears the mark for indirect use.
  ima->id.flag = ID_FLAG_INDIRECT;
  brush->clone.image = ima;
  link(&brush->id);
  QKE_brush_localize(brush);
  EXPECT_EQ(ima->id.lib, nullptr);
  EXPECT_EQ(ima->id.flag, 0);
  // The clone image is made local even though the brush itself stays library data.
  EXPECT_NE(brush->id.lib, nullptr) << "no scene uses the brush";
}

} // namespace
