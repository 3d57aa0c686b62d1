/* The strip types: option records made once and kept, the colour balance's neutral start,
 * animation offsets with the content reloaded, file paths split over two fields, the effect
 * settings over the strip's effect record, and the element list. */
#include "rna_sequencer_fixture.h"
#include "rna_prototypes_gen.h"

#include "IMB_avi.h"
#include "MEM_guardedalloc.h"
#include "QVI_string.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The buffer must hold the longest text read. The longest file path stored in these tests is 159 +
// 79 characters, which fits.
std::string read_string(PointerRNA *ptr, const char *name)
{
  char buf[512];
  RNA_string_get(ptr, name, buf);
  return buf;
}
}  // namespace

TEST_F(RNASequencerTest, OptionRecordsAreMadeOnceAndKeptWhenTurnedOff)
{
  Sequence *seq = add(SEQ_TYPE_IMAGE, "Images", 1, 1, 10, 10);
  Strip *strip = seq->strip;
  const struct {
    const char *option, *record;
    int bit;
  } cases[] = {
      {"use_crop", "crop", SEQ_USE_CROP},
      {"use_translation", "transform", SEQ_USE_TRANSFORM},
      {"use_proxy", "proxy", SEQ_USE_PROXY},
      {"use_color_balance", "color_balance", SEQ_USE_COLOR_BALANCE},
  };
  // Each option goes through the same steps: no record at first, none made by writing false, one
  // made by the first true, and that same record found again after the option is switched off and
  // on.
  for (const auto &c : cases) {
    PointerRNA ptr = strip_ptr(seq);
    EXPECT_EQ(RNA_pointer_get(&ptr, c.record).data, nullptr) << c.record;
    set_bool(seq, c.option, 0);
    EXPECT_EQ(RNA_pointer_get(&ptr, c.record).data, nullptr) << "false while off makes none";
    EXPECT_FALSE(RNA_boolean_get(&ptr, c.option));
    set_bool(seq, c.option, 1);
    PointerRNA record = RNA_pointer_get(&ptr, c.record);
    ASSERT_NE(record.data, nullptr) << c.record;
    // The record is reached through the strip but belongs to the scene, like the strip itself.
    EXPECT_EQ(record.owner_id, &scene->id);
    EXPECT_TRUE(seq->flag & c.bit);
    set_bool(seq, c.option, 0);
    EXPECT_FALSE(seq->flag & c.bit);
    set_bool(seq, c.option, 1);
    // The same address means the record was kept and not made anew, so its settings and any
    // pointer to it survive.
    EXPECT_EQ(RNA_pointer_get(&ptr, c.record).data, record.data) << "the same record";
  }
  EXPECT_NE(strip->crop, nullptr);
}

TEST_F(RNASequencerTest, CropValuesSurviveTurningItOffAndOn)
{
  Sequence *seq = add(SEQ_TYPE_MOVIE, "Movie", 1, 1, 10, 1);
  set_bool(seq, "use_crop", 1);
  PointerRNA ptr = strip_ptr(seq);
  PointerRNA crop = RNA_pointer_get(&ptr, "crop");
  RNA_int_set(&crop, "top", 12);
  // The negative value clamps to 0 on writing, while the other side keeps its 12 through the off
  // and on below.
  RNA_int_set(&crop, "left", -3);
  set_bool(seq, "use_crop", 0);
  set_bool(seq, "use_crop", 1);
  EXPECT_EQ(seq->strip->crop->top, 12);
  EXPECT_EQ(seq->strip->crop->left, 0) << "an unsigned side clamps at 0";
}

TEST_F(RNASequencerTest, NewColorBalanceIsNeutral)
{
  Sequence *seq = add(SEQ_TYPE_SCENE, "Shot", 1, 1, 10);
  set_bool(seq, "use_color_balance", 1);
  PointerRNA ptr = strip_ptr(seq);
  PointerRNA balance = RNA_pointer_get(&ptr, "color_balance");
  // A record that was merely zeroed would hold 0 in these values, so 1.0 in each channel shows
  // that they are filled in when the record is made.
  for (const char *name : {"lift", "gamma", "gain"}) {
    float values[3] = {};
    RNA_float_get_array(&balance, name, values);
    EXPECT_EQ(values[0], 1.0f) << name;
    EXPECT_EQ(values[1], 1.0f) << name;
    EXPECT_EQ(values[2], 1.0f) << name;
  }
  EXPECT_EQ(seq->strip->color_balance->flag, 0);
  RNA_boolean_set(&balance, "inverse_gamma", 1);
  EXPECT_EQ(seq->strip->color_balance->flag, SEQ_COLOR_BALANCE_INVERSE_GAMMA);
}

TEST_F(RNASequencerTest, AnimationOffsetsGrowByAtMostTheLengthAndReloadTheContent)
{
  Sequence *seq = add(SEQ_TYPE_IMAGE, "Images", 1, 10, 10, 10);
  // The limit is the old offset plus the current length: 0 + 10 = 10, so 25 is cut to 10 and no
  // frames remain.
  set_int(seq, "animation_start_offset", 25);
  EXPECT_EQ(seq->anim_startofs, 10) << "length 10 past the old offset 0";
  EXPECT_EQ(seq->len, 0);
  // Now the limit is 10 + 0 = 10, so 3 is accepted. The length is counted again from the ten
  // images, which is how it grows back from 0 to 7.
  set_int(seq, "animation_start_offset", 3);
  EXPECT_EQ(seq->anim_startofs, 3);
  EXPECT_EQ(seq->len, 7) << "ten images less three";
  // Both offsets count: 10 - 3 - 2 = 5 frames, and the strip ends at 10 + 5 = 15.
  set_int(seq, "animation_end_offset", 2);
  EXPECT_EQ(seq->len, 5);
  EXPECT_EQ(seq->enddisp, 15);
  set_int(seq, "animation_end_offset", -4);
  EXPECT_EQ(seq->anim_endofs, 0);

  // The source scene runs from 1 to 50, which is 50 frames. An end offset of 10 leaves 40, so a
  // strip starting at 1 ends at 41.
  Scene *source = QKE_scene_add("Source");
  source->r.sfra = 1;
  source->r.efra = 50;
  Sequence *shot = add(SEQ_TYPE_SCENE, "Shot", 2, 1, 50);
  PointerRNA ptr = strip_ptr(shot);
  PointerRNA source_ptr = id_pointer(&source->id);
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "scene"), source_ptr);
  EXPECT_EQ(shot->scene, source);
  set_int(shot, "animation_end_offset", 10);
  EXPECT_EQ(shot->len, 40);
  EXPECT_EQ(shot->enddisp, 41);
}

/* A 42-frame movie of 4 x 4 plain RGB frames. */
static void write_movie(const std::string &path)
{
  // A failed ASSERT leaves only this function; the calling test continues and then fails on the
  // length it expects.
  AviMovieHandle movie;
  ASSERT_EQ(avi_writer_open(path.c_str(), &movie, 1, int(AVI_FORMAT_RGB24)), AVI_ERROR_NONE);
  int size = 4;
  double rate = 25.0;
  ASSERT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_WIDTH, &size), AVI_ERROR_NONE);
  ASSERT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_HEIGHT, &size), AVI_ERROR_NONE);
  ASSERT_EQ(avi_writer_set_option(&movie, 0, 0, AVI_OPTION_FRAMERATE, &rate), AVI_ERROR_NONE);
  for (int f = 0; f < 42; f++) {
    // Each frame gets its own zeroed buffer of 4 * 4 * 3 = 48 bytes, which is handed to the writer
    // and not freed here.
    unsigned char *pixels = MEM_calloc_array<unsigned char>(4 * 4 * 3, "frame");
    ASSERT_EQ(avi_writer_write_frame(&movie, f, int(AVI_FORMAT_RGB24), pixels, 4 * 4 * 3),
              AVI_ERROR_NONE);
  }
  ASSERT_EQ(avi_writer_close(&movie), AVI_ERROR_NONE);
}

TEST_F(RNASequencerTest, MediaLengthComesFromTheSequencerForMovies)
{
  const std::string path = testing::TempDir() + "rna_sequencer_long.avi";
  write_movie(path);
  // The strip starts with a length of 5 that does not match the file, so the 42 can only come from
  // reading the movie. Starting at 10, it then ends at 52.
  Sequence *movie = add(SEQ_TYPE_MOVIE, "Movie", 1, 10, 5, 1);
  PointerRNA ptr = strip_ptr(movie);
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "filepath");
  RNA_property_string_write(&ptr, prop, path.c_str());
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  EXPECT_EQ(movie->len, 42);
  EXPECT_EQ(movie->enddisp, 52);
  // One frame is dropped at the start: 42 - 1 = 41, and the end moves to 10 + 41 = 51.
  set_int(movie, "animation_start_offset", 1);
  EXPECT_EQ(movie->len, 41);
  EXPECT_EQ(movie->enddisp, 51);

  /* A movie that cannot be read keeps its length. */
  testing::internal::CaptureStderr();
  // The error text is captured so that it can be checked. The length stays at 41, the value from
  // before the path changed.
  RNA_property_string_write(&ptr, prop, "//clips/missing.avi");
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("cannot open the movie"), std::string::npos) << printed;
  EXPECT_EQ(movie->len, 41);
  std::remove(path.c_str());
}

TEST_F(RNASequencerTest, FilePathsJoinAndSplitOverDirectoryAndFileName)
{
  Sequence *movie = add(SEQ_TYPE_MOVIE, "Movie", 1, 1, 10, 1);
  // The directory has no closing slash here, so reading the path has to add one: 7 + 1 + 8 = 16
  // characters.
  QVI_str_copy_bounded(movie->strip->dir, "//media", sizeof(movie->strip->dir));
  QVI_str_copy_bounded(movie->strip->stripdata->name, "clip.avi", sizeof(StripElem::name));
  PointerRNA ptr = strip_ptr(movie);
  EXPECT_EQ(read_string(&ptr, "filepath"), "//media/clip.avi");
  EXPECT_EQ(RNA_property_string_length_get(&ptr, RNA_struct_lookup_property(&ptr, "filepath")),
            16);

  // The split falls after the last separator, slash or backslash, and the directory keeps it.
  // Without a separator the whole text is the file name and the directory is empty; with one at
  // the end the file name is empty. Reading back must give the text as written, with no slash
  // added.
  const struct {
    const char *value, *dir, *file;
  } cases[] = {
      {"/tmp/a/b.mov", "/tmp/a/", "b.mov"},
      {"plain.mov", "", "plain.mov"},
      {"C:\\films\\x.avi", "C:\\films\\", "x.avi"},
      {"/only/dir/", "/only/dir/", ""},
  };
  for (const auto &c : cases) {
    RNA_string_set(&ptr, "filepath", c.value);
    EXPECT_STREQ(movie->strip->dir, c.dir) << c.value;
    EXPECT_STREQ(movie->strip->stripdata->name, c.file) << c.value;
    EXPECT_EQ(read_string(&ptr, "filepath"), c.value);
  }
  // Both parts are longer than their fields. The directory of 202 characters is cut to 159 and the
  // name of 100 to 79, each leaving room for the terminator.
  const std::string long_dir = "/" + std::string(200, 'd') + "/";
  RNA_string_set(&ptr, "filepath", (long_dir + std::string(100, 'f')).c_str());
  EXPECT_EQ(strlen(movie->strip->dir), 159u);
  EXPECT_EQ(strlen(movie->strip->stripdata->name), 79u);

  /* A sound strip read without its element gets one for the file. */
  Sequence *sound = add(SEQ_TYPE_SOUND, "Sound", 2, 1, 10, 0);
  // With no element the path reads as empty; the write then has to create the element before it
  // can store the name.
  PointerRNA sound_ptr = strip_ptr(sound);
  EXPECT_EQ(read_string(&sound_ptr, "filepath"), "");
  RNA_string_set(&sound_ptr, "filepath", "//sfx/boom.wav");
  ASSERT_NE(sound->strip->stripdata, nullptr);
  EXPECT_STREQ(sound->strip->stripdata->name, "boom.wav");

  set_bool(movie, "use_proxy", 1);
  PointerRNA proxy = RNA_pointer_get(&ptr, "proxy");
  // The proxy has a directory and file of its own and splits paths in the same way, leaving the
  // strip's fields alone.
  RNA_string_set(&proxy, "filepath", "/proxies/p.avi");
  EXPECT_STREQ(movie->strip->proxy->dir, "/proxies/");
  EXPECT_STREQ(movie->strip->proxy->file, "p.avi");
  EXPECT_EQ(read_string(&proxy, "filepath"), "/proxies/p.avi");
}

TEST_F(RNASequencerTest, EffectSettingsLiveInTheEffectRecord)
{
  Sequence *glow = add(SEQ_TYPE_GLOW, "Glow", 1, 1, 10);
  // The strips are built by hand, so each one needs the record that matches its type before its
  // settings can be written. TearDown frees the records with the strips.
  glow->effectdata = MEM_calloc_struct<GlowVars>("glowvars");
  Sequence *wipe = add(SEQ_TYPE_WIPE, "Wipe", 2, 1, 10);
  wipe->effectdata = MEM_calloc_struct<WipeVars>("wipevars");
  Sequence *speed = add(SEQ_TYPE_SPEED, "Speed", 3, 1, 10);
  speed->effectdata = MEM_calloc_struct<SpeedControlVars>("speedcontrolvars");
  Sequence *colour = add(SEQ_TYPE_COLOR, "Colour", 4, 1, 10);
  colour->effectdata = MEM_calloc_struct<SolidColorVars>("solidcolor");
  Sequence *bare = add(SEQ_TYPE_TRANSFORM, "Bare", 5, 1, 10);
  Sequence *small = add(SEQ_TYPE_TRANSFORM, "Small", 6, 1, 10);
  small->effectdata = MEM_calloc_struct<WipeVars>("too small for TransformVars");

  PointerRNA p = strip_ptr(glow);
  // Values outside the range are clamped before they reach the record: 9 becomes 5, and the
  // distance 0.1 becomes 0.5.
  RNA_int_set(&p, "quality", 9);
  RNA_float_set(&p, "blur_distance", 0.1f);
  RNA_boolean_set(&p, "only_boost", 1);
  const GlowVars *g = static_cast<GlowVars *>(glow->effectdata);
  EXPECT_EQ(g->dQuality, 5);
  EXPECT_EQ(g->dDist, 0.5f);
  EXPECT_EQ(g->bNoComp, 1);

  p = strip_ptr(wipe);
  RNA_float_set(&p, "angle", 120.0f);
  RNA_enum_set_identifier(&p, "transition_type", "CLOCK");
  RNA_enum_set_identifier(&p, "direction", "IN");
  const WipeVars *w = static_cast<WipeVars *>(wipe->effectdata);
  EXPECT_EQ(w->angle, 90.0f);
  EXPECT_EQ(w->wipetype, 5);
  EXPECT_EQ(w->forward, 1);

  p = strip_ptr(speed);
  // Two bits are set and one is cleared again. The 0x4 that remains belongs to curve_compress_y,
  // so clearing one bit leaves the other.
  RNA_boolean_set(&p, "frame_blending", 1);
  RNA_boolean_set(&p, "curve_compress_y", 1);
  RNA_boolean_set(&p, "frame_blending", 0);
  EXPECT_EQ(static_cast<SpeedControlVars *>(speed->effectdata)->flags, 0x4);

  p = strip_ptr(colour);
  const float red[3] = {1.0f, 0.0f, 0.0f};
  RNA_float_set_array(&p, "color", red);
  EXPECT_EQ(static_cast<SolidColorVars *>(colour->effectdata)->col[0], 1.0f);

  // One strip has no effect record and the other has one too small for its type. For both the
  // write must be dropped and the read must give 0.
  for (Sequence *missing : {bare, small}) {
    p = strip_ptr(missing);
    RNA_float_set(&p, "rotation_start", 45.0f);
    EXPECT_EQ(RNA_float_get(&p, "rotation_start"), 0.0f) << name_of(missing);
  }
  // Shows that the dropped write did not land in the smaller record either.
  EXPECT_EQ(static_cast<WipeVars *>(small->effectdata)->angle, 0.0f);
}

TEST_F(RNASequencerTest, ElementsAreBoundedByTheRecordsHeld)
{
  Sequence *seq = add(SEQ_TYPE_IMAGE, "Images", 1, 1, 3, 3);
  seq->strip->len = 50; /* more than the allocation holds */
  PointerRNA ptr = strip_ptr(seq);
  PropertyRNA *elements = RNA_struct_lookup_property(&ptr, "elements");
  // The count follows the memory actually held, 3 elements, and not the length of 50. Index 2 is
  // therefore the last one found, and index 3 is refused.
  EXPECT_EQ(RNA_property_collection_count(&ptr, elements), 3);
  PointerRNA last = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, elements, 2, &last));
  EXPECT_EQ(last.type, &RNA_SequenceElement);
  EXPECT_EQ(read_string(&last, "filename"), "f002.png");
  EXPECT_FALSE(RNA_property_is_editable(&last, RNA_struct_lookup_property(&last, "filename")));
  PointerRNA past = {};
  EXPECT_FALSE(RNA_property_collection_find_by_index(&ptr, elements, 3, &past));

  QVI_str_copy_bounded(seq->strip->dir, "//frames/", sizeof(seq->strip->dir));
  EXPECT_EQ(read_string(&ptr, "directory"), "//frames/");
}
