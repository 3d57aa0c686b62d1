#include "image_fixture.h"

#include "QKE_global.h"
#include "QKE_image_stamp.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Gives the tests a scene named "Shot" at 25 frames per second that ends at frame 250, so frame
// numbers have three digits unless a test changes the end.
struct StampTest : ImageFixture {
  Scene *scene = nullptr;

  void SetUp() override
  {
    ImageFixture::SetUp();
    scene = reinterpret_cast<Scene *>(add_bare_block(list(ID_SC), ID_SC, "Shot"));
    scene->r.frs_sec = 25;
    scene->r.efra = 250;
  }

  void TearDown() override
  {
    // The markers hang on the scene, so they are freed before the base class takes its turn.
    QVI_list_free_links(&scene->markers);
    ImageFixture::TearDown();
  }

  // Markers come from the guarded allocator because the list frees its links itself at the end.
  // The name is copied without a length check and has to fit the field.
  void add_marker(int frame, const char *name)
  {
    TimeMarker *marker = MEM_calloc_struct<TimeMarker>("test marker");
    marker->frame = frame;
    std::strcpy(marker->name, name);
    QVI_list_push_back(&scene->markers, marker);
  }
};

TEST_F(StampTest, TimeAndFrameTexts)
{
  struct Row {
    const char *name;
    int cfra, frs_sec, efra;
    const char *time;
    const char *frame;
  };
  // The time is whole seconds plus the frames left over: 93128 at 25 fps is 3725 seconds and 3
  // frames, or 01:02:05.03. The frame is padded to the digits of the end frame but not cut, so
  // 93128 stays whole with an end of 250. A rate of 0 counts as one frame per second, which turns
  // frame 30 into 30 seconds.
  const Row rows[] = {
      {"first frame", 1, 25, 250, "00:00:00.01", "001"},
      {"hours, minutes, seconds", 25 * 3725 + 3, 25, 250, "01:02:05.03", "93128"},
      {"three digits of frames above 99 fps", 250, 100, 250, "00:00:02.050", "250"},
      {"end frame of one digit", 4, 25, 9, "00:00:00.04", "4"},
      {"end frame 10 has two digits", 4, 25, 10, "00:00:00.04", "04"},
      {"no frame rate in a broken record", 30, 0, 250, "00:00:30.00", "030"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    scene->r.stamp = QKE_STAMP_TIME | QKE_STAMP_FRAME;
    scene->r.cfra = row.cfra;
    scene->r.frs_sec = short(row.frs_sec);
    scene->r.efra = row.efra;
    StampTexts stamp;
    QKE_stamp_data_fill(&stamp, scene, 0);
    EXPECT_STREQ(stamp.time, row.time);
    EXPECT_STREQ(stamp.frame, row.frame);
    // The same struct is filled again, now with labels, so the earlier texts must be replaced and
    // not extended.
    QKE_stamp_data_fill(&stamp, scene, 1);
    EXPECT_EQ(std::string(stamp.time), std::string("Time ") + row.time);
    EXPECT_EQ(std::string(stamp.frame), std::string("Frame ") + row.frame);
  }
}

TEST_F(StampTest, NamedFields)
{
  scene->r.stamp = QKE_STAMP_ALL;
  scene->r.cfra = 12;
  std::strcpy(scene->r.stamp_udata, "take 3");
  add_marker(5, "intro");
  add_marker(20, "end");
  Object *camera = reinterpret_cast<Object *>(add_bare_block(list(ID_OB), ID_OB, "Cam"));

  StampTexts stamp;
  QKE_stamp_data_fill(&stamp, scene, 1);
  EXPECT_STREQ(stamp.file, "File <untitled>");
  EXPECT_STREQ(stamp.note, "take 3") << "the note has no label";
  EXPECT_STREQ(stamp.marker, "Marker intro") << "the nearest marker before the frame";
  EXPECT_STREQ(stamp.camera, "Camera <none>");
  EXPECT_STREQ(stamp.scene, "Scene Shot");
  EXPECT_STREQ(stamp.strip, "Strip <none>");
  EXPECT_STREQ(stamp.rendertime, "") << "no render of the scene";
  EXPECT_EQ(std::strncmp(stamp.date, "Date ", 5), 0);
  // The date follows the clock, so just its length is compared with a sample.
  EXPECT_EQ(std::strlen(stamp.date), std::strlen("Date 2024/01/31 12:00:00"));

  scene->camera = camera;
  QKE_globals.relbase_valid = 1;
  std::strcpy(QKE_globals.document_path, "/proj/shot.quorv");
  // Frame 4 lies before both markers, at 5 and 20, so there is no marker to name.
  scene->r.cfra = 4;
  QKE_stamp_data_fill(&stamp, scene, 0);
  EXPECT_STREQ(stamp.file, "/proj/shot.quorv");
  EXPECT_STREQ(stamp.camera, "Cam");
  EXPECT_STREQ(stamp.marker, "<none>");

  // Fields that are now off must be emptied, or the texts of the previous fill would linger in the
  // reused struct.
  scene->r.stamp = QKE_STAMP_SCENE;
  QKE_stamp_data_fill(&stamp, scene, 1);
  EXPECT_STREQ(stamp.file, "");
  EXPECT_STREQ(stamp.camera, "");
  scene->camera = nullptr;
}

TEST_F(StampTest, MetadataKeysWithoutLabels)
{
  scene->r.stamp = QKE_STAMP_FRAME | QKE_STAMP_NOTE | QKE_STAMP_SEQSTRIP;
  scene->r.cfra = 3;
  std::strcpy(scene->r.stamp_udata, "note");
  ImBuf *ibuf = IMB_imbuf_create(1, 1, 32, 0);
  // An old value is put in first: the stamp has to overwrite it, leaving a single "Frame" key.
  IMB_metadata_set(ibuf, "Frame", "old");
  QKE_stamp_info_to_metadata(scene, ibuf);
  std::vector<std::string> keys, values;
  for (const ImMetaData *info = ibuf->meta_list; info; info = info->next) {
    keys.push_back(info->key);
    values.push_back(info->value);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Frame", "Note", "Strip"}));
  EXPECT_EQ(values, (std::vector<std::string>{"003", "note", "<none>"}));
  IMB_imbuf_release(ibuf);
}

/* A stand-in buffer font: every text measures 10 x 8 and "--" is 6 wide. */
struct DrawCall {
  std::string what;
  // For a "buffer" call a and b are the width and height, for a text the pen position; c and d
  // stay 0.
  int a, b, c, d;
};
static std::vector<DrawCall> calls;
// The draw function receives no position, so the last one set is kept here for it to record.
static float pen_x = 0.0f, pen_y = 0.0f;

static int font_load(const char *, const unsigned char *, int)
{
  return 3;
}
static float font_width(int, const char *text)
{
  return std::strcmp(text, "--") == 0 ? 6.0f : 10.0f;
}
// The width has a fraction so that a layout that did not truncate it would move the expected
// positions.
static void font_measure(int, const char *, float *w, float *h)
{
  *w = 10.5f;
  *h = 8.0f;
}
static void font_pen(int, float x, float y, float)
{
  pen_x = x;
  pen_y = y;
}
static void font_buffer(int, float *, unsigned int *, int w, int h, int)
{
  calls.push_back({"buffer", w, h, 0, 0});
}
static void font_draw(int, const char *text)
{
  calls.push_back({text, int(pen_x), int(pen_y), 0, 0});
}
TEST_F(StampTest, DrawingLaysTextsAroundTheEdges)
{
  static const unsigned char font_data[4] = {0, 1, 2, 3};
  QKE_image_font_hooks.load_from_memory = font_load;
  QKE_image_font_hooks.text_width = font_width;
  QKE_image_font_hooks.text_width_and_height = font_measure;
  QKE_image_font_hooks.pen_position_set = font_pen;
  QKE_image_font_hooks.buffer_set = font_buffer;
  QKE_image_font_hooks.draw_into_buffer = font_draw;
  QKE_image_font_hooks.monospace_data = font_data;
  QKE_image_font_hooks.monospace_size = 4;
  calls.clear();

  scene->r.stamp = QKE_STAMP_FILENAME | QKE_STAMP_NOTE | QKE_STAMP_TIME | QKE_STAMP_FRAME |
                   QKE_STAMP_SCENE | QKE_STAMP_SEQSTRIP;
  std::strcpy(scene->r.stamp_udata, "n");
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  // Opaque grey at 0.5 has to arrive as byte 128, so this path rounds 127.5 up.
  std::copy(grey, grey + 4, scene->r.bg_stamp);
  unsigned char pixels[100 * 50 * 4] = {};
  // With the sizes given below, the file name sits at 50 - 8 = 42, the frame starts at 10 + 6 = 16
  // and the strip at 100 - 10 - 6 = 84. The current frame was not set, hence frame 000. The last
  // call, with size 0 x 0, detaches the font from the pixels.
  QKE_stamp_draw_into_buffer(scene, pixels, nullptr, 100, 50, 4);

  /* Sizes are truncated: w = 10, h = 8, pad = 6. */
  const std::vector<DrawCall> expected = {
      {"buffer", 100, 50, 0, 0},
      {"File <untitled>", 0, 42, 0, 0},
      {"n", 0, 31, 0, 0},
      {"Time 00:00:00.00", 0, 3, 0, 0},
      {"Frame 000", 16, 3, 0, 0},
      {"Scene Shot", 88, 3, 0, 0},
      {"Strip <none>", 84, 42, 0, 0},
      {"buffer", 0, 0, 0, 0},
  };
  // A fatal check, because the loop below indexes both lists by the same count.
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].what, expected[i].what);
    EXPECT_EQ(calls[i].a, expected[i].a);
    EXPECT_EQ(calls[i].b, expected[i].b);
    EXPECT_EQ(calls[i].c, expected[i].c);
    EXPECT_EQ(calls[i].d, expected[i].d);
  }
  /* Each text sits on a box of the background colour (columns x1..x2-1, rows y1..y2-1, cut at
   * the buffer's edges); the middle of the picture is not touched. */
  const int boxes[][4] = {{0, 39, 13, 53},  {0, 28, 13, 40},  {0, 0, 12, 11},
                          {16, 0, 28, 11}, {88, 0, 101, 11}, {84, 39, 100, 53}};
  auto red = [&](int x, int y) { return pixels[4 * (y * 100 + x)]; };
  for (const auto &box : boxes) {
    SCOPED_TRACE(box[0] * 1000 + box[1]);
    EXPECT_EQ(red(box[0], box[1]), 128);
    // Looks at the corner opposite the first one, cut to the picture: the box {0, 39, 13, 53} is
    // read at (12, 49).
    EXPECT_EQ(red(std::min(box[2], 100) - 1, std::min(box[3], 50) - 1), 128);
  }
  EXPECT_EQ(red(50, 25), 0);
}

TEST_F(StampTest, SmallFontSizeIsRaisedAndNothingDrawsWithoutTheFont)
{
  scene->r.stamp = QKE_STAMP_ALL;
  scene->r.stamp_font_id = 5;
  unsigned char pixels[16 * 16 * 4] = {};
  QKE_stamp_draw_into_buffer(scene, pixels, nullptr, 16, 16, 4);
  // The size is raised in the scene itself, and this happens even though no font is there to draw
  // with.
  EXPECT_EQ(scene->r.stamp_font_id, 12);
  for (unsigned char p : pixels) {
    ASSERT_EQ(p, 0);
  }
  scene->r.stamp_font_id = 20;
  QKE_stamp_draw_into_buffer(scene, pixels, nullptr, 16, 16, 4);
  EXPECT_EQ(scene->r.stamp_font_id, 20);

  // Without pixels the function has to return before it raises the size, so the 5 must survive.
  scene->r.stamp_font_id = 5;
  QKE_stamp_draw_into_buffer(scene, nullptr, nullptr, 16, 16, 4);
  EXPECT_EQ(scene->r.stamp_font_id, 5) << "no pixels: nothing at all";
}
