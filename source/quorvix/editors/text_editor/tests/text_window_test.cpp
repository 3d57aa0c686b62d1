/* The text editor in the real program: the start-up document with its 3D view turned into a
 * text editor showing a file with CR LF lines and a final line feed. Its lines must be drawn;
 * typing, Return, copy and paste, a click, Ctrl+Z and Alt+S must reach the file, which keeps its
 * CR bytes and final line feed; live edit must wait for the user's leave to run scripts; the
 * program must end clean. */

#include "ED_text.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_text.h"
#include "QVI_listbase.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "text_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

/* The index of the line holding the text's cursor. */
int text_line_of_cursor(const SpaceText *st)
{
  int index = 0;
  for (auto *l = static_cast<const TextLine *>(st->text->lines.first); l; l = l->next, index++) {
    if (l == st->text->curl) {
      return index;
    }
  }
  return -1;
}

class TextWindow : public KernelProgramWindow
{
protected:
  /* The start-up document whose 3D view shows the text loaded from file. */
  fs::path document_showing(const fs::path &file, bool live_edit = false, bool word_wrap = false)
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    ScrArea *view = view3d_area(qfd->curscreen);
    Text *text = QKE_text_load(file.c_str(), nullptr);
    EXPECT_NE(view, nullptr);
    EXPECT_NE(text, nullptr);
    fs::path document;
    if (view && text) {
      SpaceLink *sl = text_space_new(nullptr);
      auto *st = reinterpret_cast<SpaceText *>(sl);
      st->text = text;
      st->showlinenrs = 1;
      st->live_edit = live_edit ? 1 : 0;
      st->wordwrap = word_wrap ? 1 : 0;
      show_space(view, sl, SPACE_TEXT);
      document = folder / "text.quorv";
      EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    }
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return document;
  }

  /* The program on the document showing file, once the text editor has replaced the 3D view
   * and the picture rests (*shot). */
  void open_text_showing(const fs::path &file, WindowShot *shot, bool word_wrap = false)
  {
    const fs::path document = document_showing(file, false, word_wrap);
    ASSERT_FALSE(document.empty());
    open(document.string());
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(wait_for(
        [&](const WindowShot &s) { return count_of(s, 0x393939) < 1000 && s.width > 0; }, shot))
        << "the 3D view stayed\n"
        << output();
    settle(shot);
  }

  /* As open_text_showing, then the pointer over the middle of the text's background. */
  void open_text_pointed_at(const fs::path &file, bool word_wrap = false)
  {
    WindowShot shot;
    open_text_showing(file, &shot, word_wrap);
    if (HasFatalFailure()) {
      return;
    }
    int cx = 0, cy = 0;
    background(shot, &cx, &cy);
    pointer_to(cx, cy);
    QV_xtest_sync(display);
  }

  static std::string read_file(const fs::path &path)
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  /* The most common colour of the shot (the text editor's background, filling most of the
   * window) and the centre of its pixels. */
  static uint32_t background(const WindowShot &shot, int *r_x, int *r_y)
  {
    std::map<uint32_t, long> counts;
    for (uint32_t p : shot.pixels) {
      counts[p & 0xffffff]++;
    }
    uint32_t best = 0;
    long most = 0;
    for (auto [colour, n] : counts) {
      if (n > most) {
        best = colour;
        most = n;
      }
    }
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < shot.height; y++) {
      for (int x = 0; x < shot.width; x++) {
        if ((shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] & 0xffffff) == best) {
          sx += x;
          sy += y;
          n++;
        }
      }
    }
    *r_x = n ? int(sx / n) : 0;
    *r_y = n ? int(sy / n) : 0;
    return best;
  }

  /* Pixels in the top-left quarter around the text's first lines that are not background. */
  static long ink_near_top(const WindowShot &shot, uint32_t back, int cx, int cy)
  {
    long ink = 0;
    for (int y = 0; y < cy; y++) {
      for (int x = 0; x < cx; x++) {
        if ((shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] & 0xffffff) != back) {
          ink++;
        }
      }
    }
    return ink;
  }
};

TEST_F(TextWindow, TypingAndAltSReachTheFileWithItsLineEndsKept)
{
  const fs::path file = folder / "notes.txt";
  std::ofstream(file, std::ios::binary) << "one\r\ntwo\r\n";
  WindowShot shot;
  open_text_showing(file, &shot);
  if (HasFatalFailure()) {
    return;
  }
  int cx = 0, cy = 0;
  const uint32_t back = background(shot, &cx, &cy);
  const long before = ink_near_top(shot, back, cx, cy);
  EXPECT_GT(before, 50) << "the gutter and the first lines show\n" << output();

  pointer_to(cx, cy);
  QV_xtest_sync(display);
  press(XK_x);
  press(XK_Return);
  press(XK_s, {XK_Alt_L});
  QV_xtest_sync(display);
  std::string saved;
  QV_wait_until(
      [&] {
        saved = read_file(file);
        return saved != "one\r\ntwo\r\n";
      },
      std::chrono::seconds(20), std::chrono::milliseconds(100));
  EXPECT_EQ(saved, "x\none\r\ntwo\r\n") << output();

  WindowShot after;
  read(&after);
  EXPECT_NE(ink_near_top(after, back, cx, cy), before) << "the typed line is drawn";

  /* Through the window manager's clipboard, which trades CR LF for LF; then a click below the
   * last line puts the cursor at that line's end. */
  press(XK_a, {XK_Control_L});
  press(XK_c, {XK_Control_L});
  press(XK_Page_Down);
  press(XK_v, {XK_Control_L});
  click_at(cx, cy, 1);
  press(XK_y);
  press(XK_s, {XK_Alt_L});
  QV_xtest_sync(display);
  const std::string pasted = "x\none\r\nx\none\ntwotwo\ry\n";
  QV_wait_until([&] { return read_file(file) == pasted; }, std::chrono::seconds(20),
                std::chrono::milliseconds(100));
  EXPECT_EQ(read_file(file), pasted) << output();

  /* The global undo inside a text editor steps the text's own history: the typed y goes. */
  press(XK_z, {XK_Control_L});
  press(XK_s, {XK_Alt_L});
  QV_xtest_sync(display);
  const std::string undone = "x\none\r\nx\none\ntwotwo\r\n";
  QV_wait_until([&] { return read_file(file) == undone; }, std::chrono::seconds(20),
                std::chrono::milliseconds(100));
  EXPECT_EQ(read_file(file), undone) << output();
  close_window();
  expect_clean_end(wait_exit());
}

TEST_F(TextWindow, LiveEditRunsNothingUnlessScriptsMayRunButRunScriptDoes)
{
  /* A document asking for live edit, opened while the user does not allow automatic script
   * execution: typing must not run the text; Alt+P, the user's own action, must. */
  const fs::path marker = folder / "ran.txt";
  const fs::path file = folder / "script.py";
  std::ofstream(file, std::ios::binary)
      << "# writes a marker\nopen(r'" << marker.string() << "', 'w').write('ran')\n";
  const fs::path document = document_showing(file, true);
  ASSERT_FALSE(document.empty());
  /* -y: the user does not let scripts run by themselves. */
  pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), {"-y", document.string()});
  ASSERT_GE(pid, 0);
  window = QV_xvfb_top_window(display, 100, 30000);
  ASSERT_NE(window, 0u) << "no window opened\n" << output();
  Window child;
  ASSERT_TRUE(XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &origin_x,
                                    &origin_y, &child));
  WindowShot shot;
  ASSERT_TRUE(wait_for(
      [&](const WindowShot &s) { return count_of(s, 0x393939) < 1000 && s.width > 0; }, &shot))
      << output();
  settle(&shot);
  int cx = 0, cy = 0;
  background(shot, &cx, &cy);
  pointer_to(cx, cy);
  QV_xtest_sync(display);
  press(XK_numbersign, {XK_Shift_L});
  press(XK_s, {XK_Alt_L});
  QV_xtest_sync(display);
  QV_wait_until([&] { return read_file(file).starts_with("##"); }, std::chrono::seconds(20),
                std::chrono::milliseconds(100));
  ASSERT_TRUE(read_file(file).starts_with("##")) << "the typed character was saved\n" << output();
  EXPECT_FALSE(fs::exists(marker)) << "typing ran the text\n" << output();

  press(XK_p, {XK_Alt_L});
  QV_xtest_sync(display);
  QV_wait_until([&] { return fs::exists(marker); }, std::chrono::seconds(20),
                std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::exists(marker)) << "Alt+P ran nothing\n" << output();
  close_window();
  expect_clean_end(wait_exit());
}

/* Characters beyond ASCII, typed on keys of a national layout, reach the file whole as UTF-8;
 * the cursor, backspace and delete step over whole characters, and one undo step takes back a
 * whole one. */
TEST_F(TextWindow, CharactersBeyondAsciiReachTheFileWhole)
{
  const fs::path file = folder / "words.txt";
  std::ofstream(file, std::ios::binary) << "one\n";
  open_text_pointed_at(file);
  if (HasFatalFailure()) {
    return;
  }
  const auto saved_as = [&](const std::string &want) {
    press(XK_s, {XK_Alt_L});
    QV_xtest_sync(display);
    QV_wait_until([&] { return read_file(file) == want; }, std::chrono::seconds(20),
                  std::chrono::milliseconds(100));
    return read_file(file);
  };
  for (KeySym sym : {KeySym(XK_eacute), KeySym(XK_EuroSign), KeySym(XK_ssharp)}) {
    press(sym);
  }
  EXPECT_EQ(saved_as("\xc3\xa9\xe2\x82\xac\xc3\x9fone\n"), "\xc3\xa9\xe2\x82\xac\xc3\x9fone\n")
      << output();
  press(XK_Left);
  press(XK_BackSpace); /* the euro sign, before the sharp s */
  press(XK_Left);
  press(XK_Delete); /* the e acute */
  press(XK_x);
  EXPECT_EQ(saved_as("x\xc3\x9fone\n"), "x\xc3\x9fone\n") << output();
  press(XK_z, {XK_Control_L}); /* the x */
  press(XK_z, {XK_Control_L}); /* the e acute, whole */
  EXPECT_EQ(saved_as("\xc3\xa9\xc3\x9fone\n"), "\xc3\xa9\xc3\x9fone\n") << output();
  close_window();
  expect_clean_end(wait_exit());
}

/* With word wrap the view scrolls by rows: moving the cursor down through a line far taller than
 * the view brings the cursor's row into view, the top row then lying inside that line. */
TEST_F(TextWindow, AWrappedLineTallerThanTheViewScrollsRowByRow)
{
  const fs::path file = folder / "long.txt";
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 3000; i++) {
      out << "word ";
    }
    out << "\nend\n";
  }
  open_text_pointed_at(file, true);
  if (HasFatalFailure()) {
    return;
  }
  constexpr int rows_down = 90;
  for (int i = 0; i < rows_down; i++) {
    press(XK_Down);
  }
  const fs::path document = folder / "text.quorv";
  const fs::path saved = save_copy(document, "scrolled.quorv");
  close_window();
  expect_clean_end(wait_exit());
  ASSERT_FALSE(saved.empty()) << output();
  QuorvFileData *qfd = QVO_read_document_file(saved.c_str(), nullptr);
  ASSERT_NE(qfd, nullptr);
  const SpaceText *st = nullptr;
  for (auto *area = static_cast<ScrArea *>(qfd->curscreen->areabase.first); area;
       area = area->next) {
    if (area->spacetype == SPACE_TEXT) {
      st = static_cast<const SpaceText *>(area->spacedata.first);
    }
  }
  ASSERT_NE(st, nullptr);
  const int top = st->top, viewlines = st->viewlines,
            line = st->text ? text_line_of_cursor(st) : -1;
  QVO_free_document_data(qfd);
  EXPECT_EQ(line, 0) << "the cursor stays in the long line";
  ASSERT_GT(viewlines, 5);
  ASSERT_LT(viewlines, rows_down) << "the line must be taller than the view";
  /* The cursor's row is rows_down from the text's first row. */
  EXPECT_LE(top, rows_down);
  EXPECT_GT(top + viewlines, rows_down) << "top " << top << ", " << viewlines << " rows in view";
}

} // namespace
