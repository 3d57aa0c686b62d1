/* The timeline's sizes and texts: the total rectangle, strip rectangles, labels by kind, handle
 * numbers, and the parts drawn only with content (waveforms, meta boxes). */
#include "seq_ops_fixture.h"

#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_string.h"

#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "sound_types.h"

#include <cstring>
#include <vector>

TEST_F(SeqOps, TotalRectSpansStripsFramesAndEightChannels)
{
  View2D v2d = {};
  seqed_timeline_total_rect_update(scene, &v2d);
  EXPECT_FLOAT_EQ(v2d.tot.xmin, 0.0f);
  EXPECT_FLOAT_EQ(v2d.tot.xmax, 101.0f) << "the scene's end frame + 1";
  EXPECT_FLOAT_EQ(v2d.tot.ymax, 8.0f) << "at least 8 channels";
  // Channel 3 alone would stay within the minimum of 8; channel 12 is what raises the top, to 12 +
  // 2 = 14. Sideways the rectangle keeps one frame of margin: -20 gives -21 and 140 gives 141.
  strip(-20, 10, 3);
  strip(90, 140, 12);
  seqed_timeline_total_rect_update(scene, &v2d);
  EXPECT_FLOAT_EQ(v2d.tot.xmin, -21.0f);
  EXPECT_FLOAT_EQ(v2d.tot.xmax, 141.0f);
  EXPECT_FLOAT_EQ(v2d.tot.ymin, 0.0f);
  EXPECT_FLOAT_EQ(v2d.tot.ymax, 14.0f);
  /* Without a sequence editor nothing changes. */
  seq_editing_free(scene);
  scene->ed = nullptr;
  // Marker values in the order xmin, xmax, ymin, ymax: xmax must still be 2 after the call.
  v2d.tot = {1, 2, 3, 4};
  seqed_timeline_total_rect_update(scene, &v2d);
  EXPECT_FLOAT_EQ(v2d.tot.xmax, 2.0f);
  // The editing was freed above, so the fixture's pointer gets a new one instead of dangling.
  ed = seq_editing_ensure(scene, 1);
}

TEST_F(SeqOps, StripRectStartsAtTheContentUnderStills)
{
  // Channel 2 covers 2 to 3 in view units; the strip fills it from 0.2 to 0.8, leaving a gap to
  // its neighbours.
  Sequence *seq = strip(20, 40, 2);
  rctf r;
  seqed_strip_rect_get(seq, &r);
  EXPECT_FLOAT_EQ(r.xmin, 20.0f);
  EXPECT_FLOAT_EQ(r.xmax, 40.0f);
  EXPECT_FLOAT_EQ(r.ymin, 2.2f);
  EXPECT_FLOAT_EQ(r.ymax, 2.8f);
  seq->startstill = 5;
  seq->endstill = 3;
  // The stills only reach startdisp through this update: 20 - 5 = 15. The rectangle keeps to
  // 20..40, so it is not built from the display range.
  seq_update_display_range(scene, seq);
  seqed_strip_rect_get(seq, &r);
  EXPECT_EQ(seq->startdisp, 15);
  EXPECT_FLOAT_EQ(r.xmin, 20.0f);
  EXPECT_FLOAT_EQ(r.xmax, 40.0f);
}

TEST_F(SeqOps, LabelsFollowTheirKindsFormats)
{
  Scene *source = QKE_scene_add("Shot");
  Object *cam = QKE_object_add_of_type(source, OB_CAMERA);
  // The name proper starts at the third character, so the copy leaves the first two alone and its
  // bound shrinks by 2. Strip names below follow the same layout.
  QVI_str_copy_bounded(cam->id.name + 2, "Cam1", sizeof(cam->id.name) - 2);
  bSound sound = {};
  QVI_str_copy_bounded(sound.name, "//a.wav", sizeof(sound.name));
  // Effect labels print the inputs' channels, so these sit on 1, 2 and 3 to be told apart.
  Sequence *in1 = strip(0, 10, 1);
  Sequence *in2 = strip(0, 10, 2);
  Sequence *in3 = strip(0, 10, 3);

  struct Row {
    const char *what;
    int type;
    const char *name;
    const char *expected;
  };
  // The leading 10 is the strip's len. Multicam is the exception: its label shows multicam_source
  // and neither length nor name.
  const std::vector<Row> rows = {
      {"meta", SEQ_TYPE_META, "Group", "10 | Group"},
      {"scene and camera", SEQ_TYPE_SCENE, "S", "10 | S: Shot (Cam1)"},
      {"scene only", SEQ_TYPE_SCENE, "S", "10 | S: Shot"},
      {"no scene", SEQ_TYPE_SCENE, "S", "10 | S"},
      {"multicam", SEQ_TYPE_MULTICAM, "M", "Cam: 3"},
      {"image", SEQ_TYPE_IMAGE, "I", "10 | //img/f0001.png"},
      {"sound", SEQ_TYPE_SOUND, "A", "10 | //a.wav"},
      {"cross of two", SEQ_TYPE_CROSS, "X", "10 | X: 1>2"},
      {"cross of three", SEQ_TYPE_CROSS, "X3", "10 | X3: 1>2 (use 3)"},
      {"effect without inputs", SEQ_TYPE_COLOR, "C", "10 | C"},
      {"old plugin", SEQ_TYPE_PLUGIN, "P", "10 | P: 1>2 No float, upgrade plugin!"},
  };
  // An image label joins the folder of Strip with the file name of its element.
  StripElem elem = {};
  QVI_str_copy_bounded(elem.name, "f0001.png", sizeof(elem.name));
  Strip media = {};
  QVI_str_copy_bounded(media.dir, "//img/", sizeof(media.dir));
  media.stripdata = &elem;
  for (const Row &row : rows) {
    // Zeroed and never linked into the editing, so each row starts without inputs or media and
    // nothing needs freeing.
    Sequence seq = {};
    seq.type = row.type;
    seq.len = 10;
    seq.multicam_source = 3;
    QVI_str_copy_bounded(seq.name + 2, row.name, sizeof(seq.name) - 2);
    if (std::strcmp(row.what, "scene and camera") == 0) {
      seq.scene = source;
      source->camera = cam;
    } else if (std::strcmp(row.what, "scene only") == 0) {
      seq.scene = source;
      // The source scene is shared between rows and still holds the camera set by the row before.
      source->camera = nullptr;
    }
    if (row.type == SEQ_TYPE_IMAGE) {
      seq.strip = &media;
    }
    if (row.type == SEQ_TYPE_SOUND) {
      seq.sound = &sound;
    }
    if (row.type == SEQ_TYPE_CROSS || row.type == SEQ_TYPE_PLUGIN) {
      seq.seq1 = in1;
      seq.seq2 = in2;
      // A third input equal to the second counts as two inputs; only a different one, in3, brings
      // out "(use 3)".
      seq.seq3 = std::strcmp(row.name, "X3") == 0 ? in3 : in2;
    }
    char text[256];
    seqed_strip_label_text(&seq, text, sizeof(text));
    EXPECT_STREQ(text, row.expected) << row.what;
  }
  Sequence plain = {};
  plain.type = SEQ_TYPE_SOUND_LEGACY;
  // Starts non-empty, so the check proves that the call clears the buffer.
  char text[64] = "x";
  seqed_strip_label_text(&plain, text, sizeof(text));
  EXPECT_STREQ(text, "") << "other kinds have no label";
}

TEST_F(SeqOps, HandleNumbersShowTheFirstAndLastFrames)
{
  Sequence *seq = strip(20, 50, 2);
  char buf[32];
  float x, y;
  seqed_strip_handle_number(seq, SEQED_SIDE_LEFT, 8.0f, buf, sizeof(buf), &x, &y);
  EXPECT_STREQ(buf, "20");
  EXPECT_FLOAT_EQ(x, 20.0f);
  // The left number sits below the strip, whose bottom edge is at 2.2.
  EXPECT_FLOAT_EQ(y, 2.2f - 0.45f);
  seqed_strip_handle_number(seq, SEQED_SIDE_RIGHT, 8.0f, buf, sizeof(buf), &x, &y);
  EXPECT_STREQ(buf, "49") << "enddisp - 1, the last frame covered";
  EXPECT_FLOAT_EQ(x, 50.0f - 6.0f);
  // The right number sits just above the top edge at 2.8, so the two numbers do not share a row.
  EXPECT_FLOAT_EQ(y, 2.85f);
}

TEST_F(SeqOps, UncachedSoundsAndEmptyMetasDrawNothing)
{
  /* Both return before touching GL, so no context is needed. */
  bSound sound = {};
  Sequence *snd = strip(0, 40, 1, 0, SEQ_TYPE_SOUND);
  snd->sound = &sound;
  // Counted once the strip exists, so its own allocation is not mistaken for a sample buffer.
  const size_t blocks = MEM_blocks_in_use();
  EXPECT_EQ(seqed_sound_waveform_draw(snd, 0, 1.2f, 40, 1.8f, 1.0f), 0);
  EXPECT_EQ(MEM_blocks_in_use(), blocks) << "no sample buffer for an uncached sound";
  // The sound is a local while the strip stays in the editing, so the pointer is cleared before
  // the local goes away.
  snd->sound = nullptr;
  Sequence *meta = strip(0, 40, 2, 0, SEQ_TYPE_META);
  EXPECT_EQ(seqed_meta_contents_draw(meta, scene, 10, 2.35f, 30, 2.65f), 0);
}

TEST_F(SeqOps, StripColoursByKind)
{
  Sequence seq = {};
  unsigned char c[3];
  seq.type = SEQ_TYPE_COLOR;
  seqed_strip_color_get(&seq, scene, c);
  EXPECT_EQ(c[0], 128) << "grey without settings";
  SolidColorVars vars = {{1.0f, 0.5f, 0.0f}, 0.0f};
  seq.effectdata = &vars;
  seqed_strip_color_get(&seq, scene, c);
  EXPECT_EQ(c[0], 255);
  // 0.5 * 255 is 127.5, and the conversion cuts off the fraction instead of rounding.
  EXPECT_EQ(c[1], 127);
  EXPECT_EQ(c[2], 0);
  // The settings live on the stack, so the strip lets go of them before it changes kind.
  seq.effectdata = nullptr;
  seq.type = SEQ_TYPE_SOUND_LEGACY;
  seqed_strip_color_get(&seq, scene, c);
  EXPECT_EQ(c[0], 10);
  EXPECT_EQ(c[1], 255);
  EXPECT_EQ(c[2], 40);
}
