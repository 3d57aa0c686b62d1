/* The splash screen in the real program on a private X server: started without a document it
 * shows over the start-up screen (not with the preference off, not with a document named on the
 * command line); a click on its picture closes it and a click on a recent file opens that file. */

#include "run_program.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "program_window.h"

#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

/* The picture's colour ramps: strongly saturated pixels, which the start-up screen lacks. */
bool saturated(uint32_t p)
{
  const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
  return std::max({r, g, b}) - std::min({r, g, b}) > 180;
}

/* The picture's hue band, found as the rows with more saturated pixels than the other ramps
 * have (the band runs from x 20 to 481 of the picture, from y 226 to 180 counted up from its
 * bottom); the rows are empty when the window shows no such band. */
struct HueBand {
  int x0 = 0, y0 = -1, y1 = -1;
  bool found() const { return y1 - y0 > 30; }
  /* The picture's bottom edge in the window: the band's top is 226 above it. */
  int picture_bottom() const { return y0 + 226; }
};

HueBand hue_band(const WindowShot &shot)
{
  HueBand band;
  for (int y = 0; y < shot.height; y++) {
    int n = 0, first = -1;
    for (int x = 0; x < shot.width; x++) {
      if (saturated(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)])) {
        n++;
        first = first < 0 ? x : first;
      }
    }
    if (n > 400) {
      if (band.y0 < 0) {
        band.y0 = y, band.x0 = first;
      }
      band.y1 = y;
    }
  }
  return band;
}

bool splash_shown(const WindowShot &shot) { return hue_band(shot).found(); }

class SplashWindow : public ProgramWindow
{
protected:
  std::vector<fs::path> recent;

  /* Seven documents on the recent-files list, most recent first. */
  void write_recent_files()
  {
    std::string list;
    for (int i = 0; i < 7; i++) {
      recent.push_back(folder / ("recent" + std::to_string(i) + ".quorv"));
      fs::copy_file(QV_STARTUP_DOC, recent.back());
      list += recent.back().string() + "\n";
    }
    write_text_file(folder / ".Qlog", list);
  }
  /* The program with args until its window shows the start-up screen and rests. */
  void run(const std::vector<std::string> &args, WindowShot *shot)
  {
    open(args);
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(wait_for([&](const WindowShot &s) { return count_of(s, 0x393939) > 50000; }, shot))
        << "the 3D view never showed\n" << output();
    settle(shot);
  }
};

TEST_F(SplashWindow, ShowsOnlyWithoutADocumentAndWithThePreferenceOn)
{
  fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  write_text_file(folder / "off.py",
                  "import qpy\nqpy.context.user_preferences.view.show_splash = False\n");
  struct Case {
    const char *what;
    std::vector<std::string> args;
    bool shown;
  };
  const Case cases[] = {
      {"no document", {}, true},
      {"the preference off", {"-P", "off.py"}, false},
      {"a document named", {"doc.quorv"}, false},
  };
  for (const Case &c : cases) {
    WindowShot shot;
    run(c.args, &shot);
    ASSERT_FALSE(HasFatalFailure()) << c.what;
    EXPECT_EQ(splash_shown(shot), c.shown) << c.what << "\n" << output();
    if (c.shown) {
      shot.save(QV_SCREENSHOT_DIR "/splash_window.ppm");
    }
    QV_test_program_stop(&pid);
  }
}

TEST_F(SplashWindow, AClickOnThePictureClosesIt)
{
  WindowShot shot;
  run({}, &shot);
  ASSERT_FALSE(HasFatalFailure());
  const HueBand band = hue_band(shot);
  ASSERT_TRUE(band.found()) << output();
  click(band.x0 + 230, (band.y0 + band.y1) / 2);
  ASSERT_TRUE(wait_for([](const WindowShot &s) { return !splash_shown(s); }, &shot))
      << "the splash stayed\n" << output();
  EXPECT_GT(count_of(shot, 0x393939), 100000) << "the 3D view shows again";
  close_window();
  expect_clean_end(wait_exit());
}

TEST_F(SplashWindow, AClickOnARecentFileOpensIt)
{
  write_recent_files();
  WindowShot shot;
  run({}, &shot);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(splash_shown(shot)) << output();
  shot.save(QV_SCREENSHOT_DIR "/splash_window_recent.ppm");
  /* The second entry of the "Recent" column, in the right half below the picture: under the
   * splash menu's row, the column's label and the first entry, 22 pixels each. */
  const HueBand band = hue_band(shot);
  click(band.x0 + 350, band.picture_bottom() + 86);
  const std::string wanted = recent[1].string();
  EXPECT_TRUE(QV_wait_until([&] { return title().find(wanted) != std::string::npos; },
                            std::chrono::seconds(30), std::chrono::milliseconds(50)))
      << title() << "\n" << output();
  /* Reading the document closed the splash. */
  EXPECT_TRUE(wait_for([](const WindowShot &s) { return !splash_shown(s); }, &shot)) << output();
  close_window();
  expect_clean_end(wait_exit());
}

} // namespace
