/* Adding strips: effect inputs from the selection, colour strips from the timeline, images and
 * movies from files (missing ones refused), scene strips, and the invokes outside a sequencer. */
#include "seq_ops_fixture.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "QKE_scene.h"
#include "WM_dragdrop_api.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The result ends in a slash, so callers append bare file names to it, and the image test compares
// it as it stands with the remembered directory. The path goes to the shell in single quotes, so a
// name must not contain one. Thanks to -p a directory left by an earlier run is no error.
std::string temp_dir(const char *name)
{
  const std::string dir = testing::TempDir() + name + "/";
  EXPECT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  return dir;
}

// Returns nothing because the ASSERT macros only compile in functions returning void; a failure
// ends this helper alone, and the calling test goes on.
void write_png(const std::string &path)
{
  ImBuf *picture = IMB_imbuf_create(4, 4, 32, IMBUF_BYTE_PIXELS);
  picture->file_type = IMBUF_FTYPE_PNG;
  ASSERT_TRUE(IMB_imbuf_save_file(picture, path.c_str(), IMBUF_BYTE_PIXELS));
  IMB_imbuf_release(picture);
}

// Gives back the path on success and an empty string when ffmpeg cannot be run or fails, so a
// caller can skip its test instead of failing it.
std::string make_movie(const std::string &path, int frames)
{
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) {
    return "";
  }
  // The tone has no end of its own; the frame count limits the picture and -shortest stops the
  // sound with it. The file therefore has a sound track, which tests that count strips must switch
  // off.
  const std::string command =
      "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i "
      "sine=frequency=440:sample_rate=22050 -frames:v " +
      std::to_string(frames) + " -c:v mjpeg -q:v 3 -c:a pcm_s16le -shortest '" + path + "'";
  return std::system(command.c_str()) == 0 ? path : "";
}

} // namespace

// Adds to the editing fixture what the add operators need: a path, a list of file names and a
// mouse position.
class SeqAdd : public SeqEdit
{
protected:
  // Without a path the property stays unset rather than being set to an empty string. A null
  // operator is passed on to the caller untouched.
  wmOperator *add_op(const char *idname, const std::string &path = "")
  {
    wmOperator *o = op(idname);
    if (o && !path.empty()) {
      RNA_string_set(o->ptr, "path", path.c_str());
    }
    return o;
  }
  // Once a list is given, it decides which files are used and "path" only supplies the directory:
  // path a.png with the list of the long name and b.png yields b.png alone.
  void add_file(wmOperator *o, const char *name)
  {
    PointerRNA item;
    RNA_collection_add(o->ptr, "files", &item);
    RNA_string_set(&item, "name", name);
  }
  // Calls the invoke callback directly with a made-up mouse position. One pixel stands for one
  // frame and ten for one channel: frame 30 and channel 2.5 become x 30 and y 25, which lands in
  // the middle of channel 2, away from its borders.
  int invoke_at(wmOperator *o, float frame, float channel)
  {
    wmEvent event = {};
    event.region_x = int(frame);
    event.region_y = int(channel * 10.0f);
    return o->type->on_invoke(C, o, &event);
  }
};

// Checks how selected strips are dealt out to the three input slots, then each refusal with its
// message. The slots depend on the number selected, so the same strip a is seq2 of two but seq3 of
// three.
TEST_F(SeqAdd, EffectInputsComeFromTheSelectionInOrder)
{
  Sequence *a = images(0, 20, 1);
  Sequence *b = images(0, 20, 2);
  Sequence *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
  const char *error = nullptr;
  ASSERT_TRUE(seqed_effect_inputs_from_selection(scene, SEQ_TYPE_CROSS, &s1, &s2, &s3, &error));
  EXPECT_EQ(s2, a) << "two selected, none active: the first is seq2";
  EXPECT_EQ(s1, b);
  EXPECT_EQ(s3, a);
  // New image strips arrive selected, so creating c is enough to make the selection three strips.
  Sequence *c = images(0, 20, 3);
  ASSERT_TRUE(seqed_effect_inputs_from_selection(scene, SEQ_TYPE_CROSS, &s1, &s2, &s3, &error));
  EXPECT_EQ(s3, a) << "three: the first found ends in seq3";
  EXPECT_EQ(s1, b);
  EXPECT_EQ(s2, c);

  struct Row {
    const char *what;
    int type;
    int selected; /* how many of a, b, c, d stay selected */
    const char *error;
  };
  Sequence *d = images(0, 20, 4);
  const std::vector<Row> rows = {
      {"four", SEQ_TYPE_CROSS, 4, "Can't apply effect to more than 3 sequence strips"},
      {"one for two inputs", SEQ_TYPE_CROSS, 1, "Need 2 selected sequence strips"},
      {"none for one input", SEQ_TYPE_GLOW, 0, "Need at least one selected sequence strip"},
  };
  Sequence *all[4] = {a, b, c, d};
  for (const Row &row : rows) {
    for (int i = 0; i < 4; i++) {
      // Overwrites the whole flag, so each row starts from a known selection: with 1 only a stays
      // selected, with 0 none does.
      all[i]->flag = i < row.selected ? SEQ_SELECT : 0;
    }
    EXPECT_FALSE(seqed_effect_inputs_from_selection(scene, row.type, &s1, &s2, &s3, &error))
        << row.what;
    EXPECT_STREQ(error, row.error) << row.what;
  }
  /* A selected sound strip fails every effect, even one without inputs. */
  for (Sequence *s : all) {
    s->flag = 0;
  }
  // All other strips were deselected above, so the sound strip is the whole selection and the only
  // possible reason for the refusal.
  Sequence *snd = strip(0, 20, 5, SEQ_SELECT, SEQ_TYPE_SOUND);
  for (int type : {SEQ_TYPE_CROSS, SEQ_TYPE_COLOR}) {
    wmOperator *o = add_op("SEQUENCER_OT_effect_strip_add");
    // The frames 1 to 20 are a valid range, which rules out the message about unset frames for the
    // colour effect.
    set_props(o, {{"type", type}, {"frame_start", 1}, {"frame_end", 20}});
    EXPECT_EQ(exec(o), OPERATOR_CANCELLED) << type;
    EXPECT_EQ(last_report(), "Can't apply effects to audio sequence strips");
  }
  snd->flag = 0;
}

// A colour strip has no inputs to take its length from, so it needs a frame range of its own or a
// mouse position to start from.
TEST_F(SeqAdd, ColourStripsSpanTheirFramesOrTwentyFiveFromTheMouse)
{
  wmOperator *o = add_op("SEQUENCER_OT_effect_strip_add");
  // Start and end are both 10, an empty range, and the operator must refuse it without leaving a
  // strip behind.
  set_props(o, {{"type", SEQ_TYPE_COLOR}, {"frame_start", 10}, {"frame_end", 10}});
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Start and end frame are not set");
  EXPECT_TRUE(level().empty());

  o = add_op("SEQUENCER_OT_effect_strip_add");
  set_props(o, {{"type", SEQ_TYPE_COLOR}});
  const float red[3] = {1.0f, 0.0f, 0.0f};
  RNA_float_set_array(o->ptr, "color", red);
  // No frames are set, so the mouse supplies them: x 30 gives the start, 30 + 25 = 55 the end, and
  // y 25 gives channel 2.
  ASSERT_EQ(invoke_at(o, 30, 2.5f), OPERATOR_FINISHED) << last_report();
  Sequence *seq = seq_active_strip(scene);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->type, SEQ_TYPE_COLOR);
  EXPECT_EQ(seq->machine, 2);
  EXPECT_EQ(seq->startdisp, 30);
  EXPECT_EQ(seq->enddisp, 55) << "25 frames after the mouse";
  // The first two characters of a strip's name are a prefix, so comparisons with the visible name
  // start behind them.
  EXPECT_STREQ(seq->name + 2, "Color");
  ASSERT_NE(seq->effectdata, nullptr);
  EXPECT_FLOAT_EQ(static_cast<SolidColorVars *>(seq->effectdata)->col[0], 1.0f);
  EXPECT_TRUE(seq->flag & SEQ_USE_EFFECT_DEFAULT_FADE);
  EXPECT_TRUE(wm_notifier_is_queued(&wm, NOTIFY_SCENE | NDATA_SEQUENCER, scene));
}

// No frames are given, so the effect takes the overlap of its inputs: a covers 0 to 20 and b
// covers 10 to 30, which leaves 10 to 20.
TEST_F(SeqAdd, CrossOverTwoSelectedStrips)
{
  Sequence *a = images(0, 20, 1);
  Sequence *b = images(10, 20, 2);
  wmOperator *o = add_op("SEQUENCER_OT_effect_strip_add");
  set_props(o, {{"type", SEQ_TYPE_CROSS}, {"channel", 3}});
  ASSERT_EQ(exec(o), OPERATOR_FINISHED) << last_report();
  Sequence *fx = seq_active_strip(scene);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->seq2, a);
  EXPECT_EQ(fx->seq1, b);
  EXPECT_EQ(fx->startdisp, 10);
  EXPECT_EQ(fx->enddisp, 20);
  EXPECT_FALSE(a->flag & SEQ_SELECT) << "replace_sel";
  EXPECT_EQ(level().back(), fx) << "effects sort last";
}

// The operators get neither a path nor other properties, so the report shows that the area is what
// the invoke objects to, not the missing file.
TEST_F(SeqAdd, InvokesNeedASequencerArea)
{
  area.spacetype = SPACE_VIEW3D;
  for (const char *idname :
       {"SEQUENCER_OT_scene_strip_add", "SEQUENCER_OT_movie_strip_add",
        "SEQUENCER_OT_sound_strip_add", "SEQUENCER_OT_image_strip_add",
        "SEQUENCER_OT_effect_strip_add"}) {
    EXPECT_EQ(invoke_at(add_op(idname), 10, 1.5f), OPERATOR_CANCELLED) << idname;
    EXPECT_EQ(last_report(), "Sequencer area not active") << idname;
  }
  area.spacetype = SPACE_SEQ;
}

// The source runs from frame 1 to 40 with both ends counted, so the strip is 40 - 1 + 1 = 40
// frames long. Placed at 5 it ends at 45, the first frame after it.
TEST_F(SeqAdd, SceneStripsShowTheWholeSourceScene)
{
  Scene *shot = QKE_scene_add("Shot");
  shot->r.sfra = 1;
  shot->r.efra = 40;
  wmOperator *o = add_op("SEQUENCER_OT_scene_strip_add");
  // "scene" is an index into the scenes, not a name: the fixture's own scene is 0 and the one just
  // added is 1. Index 7 below lies past the end and must be reported.
  set_props(o, {{"scene", 1}, {"frame_start", 5}, {"channel", 2}});
  ASSERT_EQ(exec(o), OPERATOR_FINISHED) << last_report();
  Sequence *seq = seq_active_strip(scene);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->scene, shot);
  EXPECT_EQ(seq->len, 40);
  EXPECT_EQ(seq->enddisp, 45);
  EXPECT_STREQ(seq->name + 2, "Shot");
  o = add_op("SEQUENCER_OT_scene_strip_add");
  set_props(o, {{"scene", 7}});
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "Scene not found");
}

/* A script may give any int as the start: it is kept within a scene's frames, so that start plus
 * length does not overflow. */
TEST_F(SeqAdd, StartFramesBeyondTheFrameRangeAreKeptInIt)
{
  Scene *shot = QKE_scene_add("Shot");
  shot->r.sfra = 1;
  shot->r.efra = 40;
  // The limit holds on both sides of zero. The end is worked out from the limited start, so
  // INT_MAX gives 300000 to 300040.
  const struct {
    int given, start;
  } rows[] = {{INT_MAX, 300000}, {INT_MIN, -300000}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.given);
    wmOperator *o = add_op("SEQUENCER_OT_scene_strip_add");
    set_props(o, {{"scene", 1}, {"frame_start", row.given}, {"channel", 2}});
    ASSERT_EQ(exec(o), OPERATOR_FINISHED) << last_report();
    Sequence *seq = seq_active_strip(scene);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->startdisp, row.start);
    EXPECT_EQ(seq->enddisp, row.start + 40);
  }
  wmOperator *o = add_op("SEQUENCER_OT_effect_strip_add");
  // Both values lie above the limit and become 300000, so the range is empty and is refused like
  // equal frames typed in by hand.
  set_props(o, {{"type", SEQ_TYPE_COLOR}, {"frame_start", INT_MAX - 5}, {"frame_end", INT_MAX}});
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED) << "both ends meet at the last frame";
}

// Goes through one held image, a list with a gap, a lone missing file and a name too long to
// store. Each case looks at the active strip or the strip count, so their order matters.
TEST_F(SeqAdd, ImagesFromFilesAndMissingOnes)
{
  const std::string dir = temp_dir("seq_add_images");
  for (const char *name : {"a.png", "b.png", "c.png"}) {
    write_png(dir + name);
  }
  /* One image held from frame 1 to 10. */
  wmOperator *o = add_op("SEQUENCER_OT_image_strip_add", dir + "a.png");
  // For images the end frame is counted in: 1 to 10 is ten frames, one from the file and nine
  // held, and enddisp is 1 + 1 + 9 = 11.
  set_props(o, {{"frame_start", 1}, {"frame_end", 10}, {"channel", 1}});
  ASSERT_EQ(exec(o), OPERATOR_FINISHED) << last_report();
  Sequence *single = seq_active_strip(scene);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->len, 1);
  EXPECT_EQ(single->endstill, 9) << "nine extra frames";
  EXPECT_EQ(single->startdisp, 1);
  EXPECT_EQ(single->enddisp, 11);
  EXPECT_EQ(std::string(ed->act_imagedir), dir);

  /* Several files, one of them missing: the readable ones make the strip. */
  o = add_op("SEQUENCER_OT_image_strip_add", dir + "a.png");
  set_props(o, {{"frame_start", 20}, {"channel", 2}});
  // The missing name stands in the middle so that the check sees the list close up: c.png must
  // move to index 1, with no empty entry between.
  for (const char *name : {"a.png", "gone.png", "c.png"}) {
    add_file(o, name);
  }
  ASSERT_EQ(exec(o), OPERATOR_FINISHED) << last_report();
  Sequence *seqn = seq_active_strip(scene);
  // The new strip must have become the active one, or the checks below would look at the single
  // image again.
  ASSERT_NE(seqn, single);
  EXPECT_EQ(seqn->len, 2);
  EXPECT_STREQ(seqn->strip->stripdata[0].name, "a.png");
  EXPECT_STREQ(seqn->strip->stripdata[1].name, "c.png");

  /* A missing file leaves nothing. */
  const size_t before = level().size();
  o = add_op("SEQUENCER_OT_image_strip_add", dir + "gone.png");
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "File \"" + dir + "gone.png\" could not be loaded");
  EXPECT_EQ(level().size(), before);

  /* A strip keeps file names of up to 79 characters: a longer one is refused by its path, as a
   * name alone or in a list, rather than kept cut to a name that never loads. */
  const std::string long_name = std::string(90, 'x') + ".png";
  // The name has 90 + 4 = 94 characters, and the file really exists, so the refusal can only come
  // from the length.
  write_png(dir + long_name);
  o = add_op("SEQUENCER_OT_image_strip_add", dir + long_name);
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(last_report(), "File \"" + dir + long_name + "\" could not be loaded");
  o = add_op("SEQUENCER_OT_image_strip_add", dir + "a.png");
  for (const std::string &name : {long_name, std::string("b.png")}) {
    add_file(o, name.c_str());
  }
  ASSERT_EQ(exec(o), OPERATOR_FINISHED) << last_report();
  Sequence *kept = seq_active_strip(scene);
  ASSERT_EQ(kept->len, 1);
  EXPECT_STREQ(kept->strip->stripdata[0].name, "b.png");
  // Counts over both cases since the count was taken: the refused files add nothing and the mixed
  // list adds one strip.
  EXPECT_EQ(level().size(), before + 1);
}

// Each movie of a list starts where the one before it ends, on the same channel.
TEST_F(SeqAdd, MoviesWithAdvanceLieEndToEnd)
{
  const std::string dir = temp_dir("seq_add_movies");
  if (make_movie(dir + "one.avi", 6).empty() || make_movie(dir + "two.avi", 4).empty()) {
    GTEST_SKIP() << "ffmpeg is not available";
  }
  wmOperator *o = add_op("SEQUENCER_OT_movie_strip_add", dir + "one.avi");
  // With sound on, the movies' tone could bring sound strips along, and the count of two would no
  // longer speak for the pictures alone.
  set_props(o, {{"frame_start", 3}, {"channel", 1}, {"sound", 0}});
  for (const char *name : {"one.avi", "two.avi"}) {
    add_file(o, name);
  }
  ASSERT_EQ(exec(o), OPERATOR_FINISHED) << last_report();
  std::vector<Sequence *> strips = level();
  ASSERT_EQ(strips.size(), 2u);
  // Six frames from 3 end at 9, where the second movie must start; its four frames end at 13.
  Sequence *first = at(3, 1), *second = at(9, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->enddisp, 9);
  EXPECT_EQ(second->startdisp, 9);
  EXPECT_EQ(second->enddisp, 13);

  /* A missing movie among them is skipped; only missing ones fail. */
  o = add_op("SEQUENCER_OT_movie_strip_add", dir + "gone.avi");
  set_props(o, {{"sound", 0}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  // The text is dropped, but the call is needed: it ends the capture and gives stderr back, and
  // googletest allows one stderr capture at a time.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(last_report(), "File \"" + dir + "gone.avi\" could not be loaded");
  EXPECT_EQ(level().size(), 2u);
}

// Compares the whole list of registered drop boxes, so an added, lost or reordered box fails the
// test as well as a wrong operator.
TEST_F(SeqAdd, DroppedFilesReachTheAddOperators)
{
  seqed_drop_boxes_register();
  ListBase *boxes = WM_dropbox_list_ensure("Sequencer", SPACE_SEQ, RGN_TYPE_WINDOW);
  std::vector<std::string> names;
  for (auto *box = static_cast<wmDropBox *>(boxes->first); box; box = box->next) {
    // A box without an operator is listed as a question mark, so it shows up as a mismatch instead
    // of crashing the test.
    names.emplace_back(box->ot ? box->ot->idname : "?");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SEQUENCER_OT_image_strip_add",
                                             "SEQUENCER_OT_movie_strip_add",
                                             "SEQUENCER_OT_sound_strip_add"}));
  // The boxes live outside the fixture, so they are freed here; left registered they would still
  // be there for later tests.
  WM_dropboxes_free_all();
}

namespace
{
/* A 16-bit mono PCM sound of frames samples at 8000 Hz. */
void write_wav(const std::string &path, int frames)
{
  std::string bytes = "RIFF";
  // WAV numbers are stored lowest byte first, whatever the machine's own order: 8000 is 0x1F40 and
  // is written in four bytes as 40 1F 00 00.
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; i++) {
      bytes += char((value >> (8 * i)) & 0xff);
    }
  };
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36, plus two bytes a sample. For 8000 samples that is 16036.
  put(36 + 2 * uint32_t(frames), 4);
  bytes += "WAVEfmt ";
  // The format chunk holds 16 bytes: PCM, one channel, 8000 samples a second, 8000 * 2 = 16000
  // bytes a second, 2 bytes a sample frame and 16 bits a sample.
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(8000, 4);
  put(16000, 4);
  put(2, 2);
  put(16, 2);
  bytes += "data";
  put(2 * uint32_t(frames), 4);
  // Zero frames append nothing, which leaves a well-formed file with an empty data chunk.
  bytes.append(size_t(2 * frames), '\x10');
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}
} // namespace

/* Added or pasted onto a strip of its channel, a strip goes to the first free channel above:
 * left in place one of the two would never show. */
TEST_F(SeqAdd, StripsAddedOrPastedOntoOthersGoToAFreeChannel)
{
  const std::string dir = temp_dir("seq_add_onto");
  write_png(dir + "a.png");
  write_wav(dir + "s.wav", 8000);
  QKE_scene_add("Shot");
  const struct {
    const char *name, *idname, *file;
  } rows[] = {
      {"image", "SEQUENCER_OT_image_strip_add", "a.png"},
      {"sound", "SEQUENCER_OT_sound_strip_add", "s.wav"},
      {"scene", "SEQUENCER_OT_scene_strip_add", nullptr},
      {"paste", "SEQUENCER_OT_paste", nullptr},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts with a new editor, so that the count of two and the free channel 3 do not
    // depend on the rows before. The fixture's pointer must be renewed, as the old editor is
    // freed.
    seq_editing_free(scene);
    scene->ed = nullptr;
    ed = seq_editing_ensure(scene, 1);
    // Covers frames 1 to 40 on channel 2, so a strip added there at frame 5 must collide with it.
    Sequence *below = images(1, 40, 2);
    if (std::strcmp(row.idname, "SEQUENCER_OT_paste") == 0) {
      // The current frame does not change between copy and paste, so the copy comes back exactly
      // over its original.
      ASSERT_EQ(run("SEQUENCER_OT_copy"), OPERATOR_FINISHED);
      ASSERT_EQ(run(row.idname), OPERATOR_FINISHED);
    } else {
      wmOperator *o = add_op(row.idname, row.file ? dir + row.file : "");
      set_props(o, {{"frame_start", 5}, {"channel", 2}});
      if (std::strcmp(row.idname, "SEQUENCER_OT_scene_strip_add") == 0) {
        set_props(o, {{"scene", 1}});
      }
      ASSERT_EQ(exec(o), OPERATOR_FINISHED) << last_report();
    }
    std::vector<Sequence *> strips = level();
    ASSERT_EQ(strips.size(), 2u);
    // Picks the strip that is not the old one, so the check does not rely on the order of the
    // list.
    Sequence *added = strips[0] == below ? strips[1] : strips[0];
    EXPECT_EQ(below->machine, 2);
    EXPECT_EQ(added->machine, 3);
    // The clipboard is global and outlives the editor, so the copied strip must not reach later
    // rows or tests.
    seq_clipboard_free();
  }
}

/* A sound file without samples would make a strip of no frames, which the timeline can neither
 * show nor select: it is refused like a file that cannot be decoded, leaving no sound behind. */
TEST_F(SeqAdd, SoundsWithoutSamplesAreRefused)
{
  const std::string dir = temp_dir("seq_add_empty_sound");
  write_wav(dir + "empty.wav", 0);
  // Taken before the operator runs, since the database may already hold sounds; only the
  // difference tells whether a refused sound was left behind.
  const int sounds = QVI_list_count(&QKE_globals.main->sounds);
  wmOperator *o = add_op("SEQUENCER_OT_sound_strip_add", dir + "empty.wav");
  testing::internal::CaptureStderr();
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            dir + "empty.wav: the sound holds no samples\n");
  EXPECT_EQ(last_report(), "File \"" + dir + "empty.wav\" could not be loaded");
  EXPECT_TRUE(level().empty());
  EXPECT_EQ(QVI_list_count(&QKE_globals.main->sounds), sounds);
}
