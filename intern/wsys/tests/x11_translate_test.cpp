/*
 * Checks the translation steps of the X11 layer with plain values: keysyms, dropped URI lists,
 * selection text, tablet valuators, frame-buffer weights and mode rates. The tests call the
 * functions directly and open no display connection. Most are tables of input and expected output,
 * whose loops attach the row's label to a failure. File lists and converted text come back as
 * memory that the test has to release.
 */
#include "x11_translate.h"

#include "WSYS_IEvent.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstring>
#include <string>

TEST(WSYS_X11Keys, LevelZeroKeysymsMapToKeyCodes)
{
  // Letters and digits expect their upper-case ASCII code, so XK_q gives 81 ('Q') and XK_7 gives
  // 55. Numeric pad digits share one run whatever NumLock does: XK_KP_End, the 1 key, gives 280
  // and XK_KP_9 gives 288, eight further on. A keysym without a code gives -1.
  struct Row {
    const char *name;
    unsigned long keysym;
    int32_t key;
  } rows[] = {
      {"return", XK_Return, 13},
      {"numeric pad enter", XK_KP_Enter, 290},
      {"lower-case letter", XK_q, 81},
      {"digit", XK_7, 55},
      {"F24", XK_F24, 318},
      {"numeric pad 1 without NumLock", XK_KP_End, 280},
      {"numeric pad 9", XK_KP_9, 288},
      {"numeric pad period", XK_KP_Delete, 289},
      {"right shift", XK_Shift_R, 257},
      {"left control", XK_Control_L, 258},
      {"right alt (AltGr)", XK_ISO_Level3_Shift, 261},
      {"super", XK_Super_L, 262},
      {"international key", XK_less, 263},
      {"grave", XK_grave, 96},
      {"page down", XK_Next, 278},
      {"no code", XK_Num_Lock, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(wsys_x11_key_from_keysym(row.keysym), row.key);
  }
}

/* What a key types, as UTF-8: beyond Latin-1 too, nothing for controls and function keys. */
TEST(WSYS_X11Keys, KeysymsTypeTheirCharactersInUtf8)
{
  // Keysyms from 0x01000000 up carry a Unicode code point in their low 24 bits, so 0x0101f600 is
  // U+1F600 and takes four UTF-8 bytes. The expected return value is the byte count without the
  // terminator.
  struct Row {
    const char *name;
    unsigned long keysym;
    const char *text;
  } rows[] = {
      {"letter", XK_a, "a"},
      {"Latin-1 letter", XK_eacute, "\xc3\xa9"},
      {"sharp s", XK_ssharp, "\xc3\x9f"},
      {"euro sign, beyond Latin-1", XK_EuroSign, "\xe2\x82\xac"},
      {"a keysym naming its code point", 0x0101f600, "\xf0\x9f\x98\x80"},
      {"space", XK_space, " "},
      {"return", XK_Return, ""},
      {"backspace", XK_BackSpace, ""},
      {"delete", XK_Delete, ""},
      {"function key", XK_F1, ""},
      {"no symbol", 0, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Room for the longest UTF-8 sequence, four bytes, and the terminator. The junk makes the
    // empty rows meaningful: a call that returned 0 without writing a terminator would fail the
    // string comparison.
    char text[5] = "junk";
    EXPECT_EQ(wsys_x11_text_from_keysym(row.keysym, text), std::strlen(row.text));
    EXPECT_STREQ(text, row.text);
  }
}

namespace
{
// Copies the paths out before freeing the list, so the result outlives it and the caller must not
// use the list again. A null list gives an empty vector, which lets rows without local files
// compare equal either way.
std::vector<std::string> names_of(WSYS_FileList *list)
{
  std::vector<std::string> names;
  if (list) {
    for (int i = 0; i < list->count; i++) {
      names.emplace_back(list->strings[i]);
    }
  }
  WSYS_EventDragnDrop::freeFileList(list);
  return names;
}
} // namespace

TEST(WSYS_X11Drop, UriListKeepsLocalFilesOnly)
{
  // A rejected line drops only itself: the http entry and the bad escapes vanish while their
  // neighbours stay. An empty host and localhost count as local, any CRLF or LF ends a line, and
  // %20 is decoded to a space.
  struct Row {
    const char *name;
    const char *body;
    std::vector<std::string> files;
  } rows[] = {
      {"three files, one not nameable",
       "file:///tmp/a.quorv\r\nhttp://example.org/b.png\r\nfile:///tmp/c%20d.png\r\n",
       {"/tmp/a.quorv", "/tmp/c d.png"}},
      {"localhost and bare forms", "file://localhost/x\nfile:/y\n", {"/x", "/y"}},
      {"another machine", "file://elsewhere/z\n", {}},
      {"comment and blank lines", "# a comment\n\nfile:///k\n", {"/k"}},
      {"bad escape", "file:///bad%zz\nfile:///nul%00\nfile:///ok\n", {"/ok"}},
      {"no final newline", "file:///last", {"/last"}},
      {"nothing", "", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(names_of(wsys_uri_list_to_files(row.body, std::strlen(row.body))), row.files);
  }
}

TEST(WSYS_X11Text, SelectionTextBecomesUtf8)
{
  // U+FFFD, the replacement character, in UTF-8. Each byte that belongs to no valid sequence
  // yields one, so the two overlong forms, 2 + 3 bytes, expect five.
  const std::string r = "\xef\xbf\xbd";
  // The literal "a\x80" "b\xff" is split because a hex escape takes in every hex digit that
  // follows, and b is one.
  struct Row {
    const char *what;
    std::string in;
    bool latin1;
    std::string out;
  } rows[] = {
      {"Latin-1 above 127", "caf\xe9 \xff", true, "caf\xc3\xa9 \xc3\xbf"},
      {"Latin-1 ASCII only", "plain", true, "plain"},
      {"valid UTF-8 up to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", false,
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"stray continuation and invalid lead", "a\x80" "b\xff", false, "a" + r + "b" + r},
      {"lead cut by an ASCII byte", "\xe2(\xa1", false, r + "(" + r},
      {"overlong two and three bytes", "\xc0\xaf\xe0\x80\xaf", false, r + r + r + r + r},
      {"surrogate", "\xed\xa0\x80", false, r + r + r},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false, r + r + r + r},
      {"cut at the end", "ok\xe2\x82", false, "ok" + r + r},
      {"empty", "", false, ""},
  };
  for (const Row &row : rows) {
    // The input is a guarded block with a terminator that the length passed on does not count.
    // Only the returned text is freed here.
    auto *data = static_cast<unsigned char *>(MEM_alloc_block(row.in.size() + 1, "test text"));
    std::memcpy(data, row.in.c_str(), row.in.size() + 1);
    char *text = wsys_x11_text_to_utf8(data, row.in.size(), row.latin1);
    // Asserts rather than expects, because building a std::string from null below would be
    // undefined.
    ASSERT_NE(text, nullptr) << row.what;
    EXPECT_EQ(std::string(text), row.out) << row.what;
    MEM_free_block(text);
  }
}

TEST(WSYS_X11Text, Latin1ForStringRequestors)
{
  // Two-byte sequences up to U+00FF shrink to one byte: c3 a9 becomes e9.
  EXPECT_EQ(wsys_x11_text_to_latin1("caf\xc3\xa9 \xc2\xbd"), "caf\xe9 \xbd");
  /* Beyond Latin-1, and bytes that are no UTF-8. */
  EXPECT_EQ(wsys_x11_text_to_latin1("\xe2\x82\xac.\xff.\xc3"), "?.?.?");
}

TEST(WSYS_X11Tablet, MissingAxesReadFullPressureAndNoTilt)
{
  const WSYS_TabletAxis none = {false, 0, 0};
  const WSYS_TabletAxis pressure = {true, 0, 2048};
  const WSYS_TabletAxis tilt = {true, -64, 64};
  WSYS_TabletData data = {};

  // Absent axes ignore their values: pressure reads as full, so a device without it still draws at
  // full strength.
  wsys_tablet_from_valuators(none, none, none, 0, 0, 0, data);
  EXPECT_FLOAT_EQ(data.pressure, 1.0f);
  EXPECT_FLOAT_EQ(data.xtilt, 0.0f);

  // Pressure is scaled over its range, 512 / 2048 = 0.25, and tilt to -1..1, 32 / 64 = 0.5 and -64
  // / 64 = -1.
  wsys_tablet_from_valuators(pressure, tilt, tilt, 512, 32, -64, data);
  EXPECT_FLOAT_EQ(data.pressure, 0.25f);
  EXPECT_FLOAT_EQ(data.xtilt, 0.5f);
  EXPECT_FLOAT_EQ(data.ytilt, -1.0f);

  // 4096 lies past the maximum and is clamped to 1. The record still holds the tilt of the
  // previous call, so this also checks that it is reset.
  wsys_tablet_from_valuators(pressure, tilt, none, 4096, 32, 0, data); /* one tilt axis only */
  EXPECT_FLOAT_EQ(data.pressure, 1.0f);
  EXPECT_FLOAT_EQ(data.xtilt, 0.0f);
}

TEST(WSYS_X11FrameBuffer, WeightingAndChoice)
{
  const WSYS_FBConfigInfo good = {true, true, true, false, false, false, 32, 24};
  // Weights are compared only for order, and 0 marks an unusable configuration. From 33, being
  // slow costs 30 and swap by copy adds 16.
  EXPECT_EQ(wsys_fbconfig_weight(good), 33);
  WSYS_FBConfigInfo slow = good;
  slow.slow = true;
  EXPECT_EQ(wsys_fbconfig_weight(slow), 3);
  WSYS_FBConfigInfo copy = good;
  copy.swapCopy = true;
  EXPECT_EQ(wsys_fbconfig_weight(copy), 49);
  WSYS_FBConfigInfo single = good;
  single.doubleBuffer = false;
  EXPECT_EQ(wsys_fbconfig_weight(single), 0);
  WSYS_FBConfigInfo shallow = good;
  shallow.depthBits = 8;
  EXPECT_EQ(wsys_fbconfig_weight(shallow), 0);

  WSYS_FBConfigInfo stereo = good;
  stereo.stereo = true;
  stereo.depthBits = 32;
  const WSYS_FBConfigInfo list[] = {single, good, stereo, good};
  EXPECT_EQ(wsys_fbconfig_choose(list, 4, false), 1); /* first of equals, stereo apart */
  EXPECT_EQ(wsys_fbconfig_choose(list, 4, true), 2);
  const WSYS_FBConfigInfo mono_only[] = {single, good};
  EXPECT_EQ(wsys_fbconfig_choose(mono_only, 2, true), 1); /* second pass ignores stereo */
  // The only candidate weighs 0, so there is no index to return.
  EXPECT_EQ(wsys_fbconfig_choose(&single, 1, false), -1);
}

TEST(WSYS_X11Modes, RateIsDotClockOverTotals)
{
  // 148500000 / (2200 * 1125) is exactly 60; a zero total must give 0 instead of dividing by it.
  EXPECT_EQ(wsys_mode_rate(148500000, 2200, 1125), 60); /* CEA 1080p60 */
  EXPECT_EQ(wsys_mode_rate(65000000, 1344, 806), 60);   /* VESA 1024x768@60 */
  EXPECT_EQ(wsys_mode_rate(1000, 0, 10), 0);
}
