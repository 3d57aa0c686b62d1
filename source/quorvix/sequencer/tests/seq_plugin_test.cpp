/* Plug-in effects loaded from libraries the tests build, one per interface version. */

#include "seq_test_fixture.h"

#include "SEQ_cache.h"
#include "SEQ_effects.h"
#include "SEQ_plugin.h"
#include "SEQ_render.h"

#include "IMB_imbuf.h"
#include "QVI_dynlib.h"

#include <cstring>

// Loads plug-in strips from test libraries, renders or copies them, and checks what the plug-in
// itself saw. The fixture opens the version 5 library on its own as well, so that seen() reads the
// same globals the strip's plug-in writes. Loading is refused unless documents may run code, so
// SetUp grants that before any strip is built. A test then puts a plug-in strip over a planted
// image and goes through the effect table or the frame renderer.
class SeqPluginTest : public SeqTest {
 protected:
  // Held open for the whole test, so the plug-in's globals can still be read after a strip has
  // closed its own handle.
  QVIDynLib *library = nullptr;

  void SetUp() override
  {
    SeqTest::SetUp();
    QKE_globals.flags |= QKE_GFLAG_SCRIPT_AUTOEXEC;
    library = QVI_dynlib_open(QV_SEQ_TEST_PLUGIN_V5);
    ASSERT_NE(library, nullptr);
  }

  void TearDown() override
  {
    // The flag is global and would otherwise carry over into other tests. Clearing it again after
    // a test has already done so is harmless.
    QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
    QVI_dynlib_close(library);
    SeqTest::TearDown();
  }

  // T must be the type the library declares for that symbol, since nothing checks the cast. The
  // reference points into the library and ends with TearDown.
  template<typename T> T &seen(const char *name)
  {
    return *static_cast<T *>(QVI_dynlib_symbol(library, name));
  }

  /* An image strip on channel 1 with a planted 2 x 2 image, a plug-in strip over it. */
  Sequence *plugin_over_image(const char *path, ImBuf **r_input)
  {
    Sequence *image = strip(SEQ_TYPE_IMAGE, "img", 1, 0, 1);
    ImBuf *in = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
    // 16 bytes are 2 x 2 pixels of 4 channels, alpha included.
    std::memset(in->byte_pixels, 200, 16);
    seq_tstripelem_get(image, 0)->ibuf = in;
    *r_input = in;
    Sequence *fx = strip(SEQ_TYPE_PLUGIN, "fx", 2, 0, 1);
    fx->strip = MEM_calloc_struct<Strip>("strip");
    fx->strip->us = 1;
    fx->strip->len = 1;
    fx->seq1 = fx->seq2 = fx->seq3 = image;
    // This can leave fx->plugin null when the library is refused, so each caller checks it first.
    seq_effect_get(fx).plugin_init(fx, path);
    return fx;
  }
};

TEST_F(SeqPluginTest, AVersionFivePluginReceivesTheImageRecords)
{
  ImBuf *input;
  Sequence *fx = plugin_over_image(QV_SEQ_TEST_PLUGIN_V5, &input);
  ASSERT_NE(fx->plugin, nullptr);
  EXPECT_EQ(fx->plugin->version, 5);
  EXPECT_FLOAT_EQ(fx->plugin->data[0], 0.5f);
  int count;
  // The data slots are floats, but an integer setting keeps its int bits in one. Reading it as a
  // float would give a meaningless number, so the bytes are copied.
  std::memcpy(&count, &fx->plugin->data[1], sizeof(count));
  EXPECT_EQ(count, 2) << "an integer default of 2.7 starts at 2";
  EXPECT_STREQ(seq_display_name(fx), "Scale");
  // The symbol is a char array; seen() yields its first character, and its address is the string.
  EXPECT_STREQ(&seen<char>("seqname"), "fx");

  ImBuf *out = give_ibuf_seq_frame(scene, 2, 2, 0, 0, 100);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(seen<ImBuf *>("plugin_seen_in1"), input) << "the record itself, not a view into it";
  EXPECT_EQ(seen<ImBuf *>("plugin_seen_out"), out);
  // The input byte of 200 times the default scale of 0.5.
  EXPECT_EQ(reinterpret_cast<unsigned char *>(out->byte_pixels)[0], 100);
  EXPECT_FLOAT_EQ(seen<float>("plugin_seen_frame"), 0.0f);
  EXPECT_NE(seen<void *>("plugin_private_data"), nullptr);

  // Compared by difference, so the check does not depend on frees counted earlier.
  const int frees = seen<int>("plugin_private_frees");
  seq_effect_get(fx).free(fx);
  EXPECT_EQ(fx->plugin, nullptr);
  EXPECT_EQ(seen<int>("plugin_private_frees"), frees + 1);
}

TEST_F(SeqPluginTest, RefusedLibrariesLeaveNoRecordOrABlackPluginStrip)
{
  testing::internal::CaptureStdout();
  EXPECT_EQ(seq_plugin_new(QV_SEQ_TEST_PLUGIN_V7, "x"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Plugin returned unrecognized version number\n");

  /* Versions 2 to 4 expect image records less two words, which these records do not keep. */
  testing::internal::CaptureStdout();
  EXPECT_EQ(seq_plugin_new(QV_SEQ_TEST_PLUGIN_V3, "x"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("version 3 is not supported"),
            std::string::npos);

  testing::internal::CaptureStdout();
  EXPECT_EQ(seq_plugin_new("/nonexistent/plugin.so", "x"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("var1: /nonexistent/plugin.so"),
            std::string::npos);

  /* Without permission to run code from documents nothing is opened. */
  QKE_globals.flags &= ~QKE_GFLAG_SCRIPT_AUTOEXEC;
  testing::internal::CaptureStdout();
  EXPECT_EQ(seq_plugin_new(QV_SEQ_TEST_PLUGIN_V5, "x"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("not loaded: automatic execution"),
            std::string::npos);

  /* A strip read from a document whose library cannot be used: "Plugin", transparent black. */
  ImBuf *input;
  // Running code is still switched off here, so the strip is built but its plug-in stays null.
  Sequence *fx = plugin_over_image(QV_SEQ_TEST_PLUGIN_V5, &input);
  ASSERT_EQ(fx->plugin, nullptr);
  // Built by hand as a document would leave it: a record that knows the library's name but has
  // nothing opened.
  fx->plugin = MEM_calloc_struct<PluginSeq>("PluginSeq");
  QVI_str_copy_bounded(fx->plugin->name, QV_SEQ_TEST_PLUGIN_V5, sizeof(fx->plugin->name));
  // With this flag the load runs when the renderer looks up the effect, and the refusal must then
  // leave a strip that can still be drawn.
  fx->flag |= SEQ_EFFECT_NOT_LOADED;
  testing::internal::CaptureStdout();
  ImBuf *out = give_ibuf_seq_frame(scene, 2, 2, 0, 0, 100);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(seq_display_name(fx), "Plugin");
  ASSERT_NE(out, nullptr);
  const unsigned char *p = reinterpret_cast<unsigned char *>(out->byte_pixels);
  for (int i = 0; i < 16; i++) {
    // All 16 bytes are zero, so neither the input's 200 nor an opaque black gets through.
    ASSERT_EQ(p[i], 0);
  }
}

TEST_F(SeqPluginTest, CopiesOpenTheLibraryThemselves)
{
  ImBuf *input;
  Sequence *fx = plugin_over_image(QV_SEQ_TEST_PLUGIN_V5, &input);
  ASSERT_NE(fx->plugin, nullptr);
  // Differs from the default of 0.5, so a copy that merely started afresh would be told apart.
  fx->plugin->data[0] = 1.5f;
  Sequence copy = *fx;
  // The struct copy still points to fx's record. It is cleared so that the two strips never share
  // one.
  copy.plugin = nullptr;
  seq_effect_get(fx).copy(&copy, fx);
  ASSERT_NE(copy.plugin, nullptr);
  EXPECT_NE(copy.plugin, fx->plugin);
  EXPECT_FLOAT_EQ(copy.plugin->data[0], 1.5f) << "the values are the strip's";
  EXPECT_NE(copy.plugin->doit, nullptr);
  EXPECT_NE(copy.plugin->instance_private_data, fx->plugin->instance_private_data);
  // Releases only the copy's record; fx keeps its own library handle and private data.
  plugin_effect_free(&copy);
  EXPECT_EQ(copy.plugin, nullptr);
}
