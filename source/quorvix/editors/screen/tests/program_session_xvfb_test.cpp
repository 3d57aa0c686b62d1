/* A session in the program's window as a new user has it: saving the untitled start-up
 * document says why nothing was saved, and quitting through the "OK?" question, after editing,
 * a search or any way of leaving the question, ends with status 0 and no block left over. */

#include "program_window.h"

namespace
{

/* Over the 3D view, near the cube. */
constexpr int kViewX = 480, kViewY = 470;

class ProgramSession : public ProgramWindow
{
protected:
  WindowShot before;

  void start_in_view()
  {
    start(&before);
    if (HasFatalFailure()) {
      return;
    }
    pointer_to(kViewX, kViewY);
    settle(&before);
  }

  /* A key whose effect shows: waits for the picture to change and rest. */
  void key_shown(KeySym sym, std::initializer_list<KeySym> modifiers, const char *what)
  {
    WindowShot after;
    key(sym, modifiers);
    EXPECT_TRUE(wait_changed(before, &after)) << what << " changed nothing on screen";
    settle(&after);
    before = std::move(after);
  }

  /* Ctrl Q shows the question, Return answers it. */
  void quit_confirmed()
  {
    key_shown(XK_q, {XK_Control_L}, "ctrl Q");
    key(XK_Return);
    expect_clean_end(wait_exit());
  }
};

TEST_F(ProgramSession, SavingTheUntitledDocumentOpensTheFileBrowser)
{
  start_in_view();
  if (HasFatalFailure()) {
    return;
  }
  /* A document never saved has no file to save to: the browser opens to choose one, and
   * nothing is written until the user confirms. */
  key_shown(XK_s, {XK_Control_L}, "ctrl S");
  before.save(QV_SCREENSHOT_DIR "/program_untitled_save_browser.ppm");
  EXPECT_FALSE(std::filesystem::exists(folder / "untitled.quorv"));
  /* Quitting with the browser open releases the operator waiting in it. */
  quit_confirmed();
}

TEST_F(ProgramSession, QuitsCleanAfterEditingScalingDraggingAndASearch)
{
  start_in_view();
  if (HasFatalFailure()) {
    return;
  }
  key_shown(XK_Tab, {}, "Tab (edit mode)");
  key_shown(XK_a, {}, "A (select all)");
  key(XK_s);
  /* The scale follows the pointer; a click keeps it. */
  WindowShot scaled;
  for (int x = kViewX; x <= kViewX + 120; x += 30) {
    pointer_to(x, kViewY);
  }
  EXPECT_TRUE(wait_changed(before, &scaled)) << "S and a pointer move scaled nothing";
  button(1, true);
  button(1, false);
  settle(&scaled);
  before = scaled;
  /* A drag with the left button. */
  pointer_to(kViewX, kViewY + 30);
  button(1, true);
  for (int step = 1; step <= 5; step++) {
    pointer_to(kViewX - 10 * step, kViewY + 30 + 8 * step);
  }
  button(1, false);
  settle(&before);
  /* The operator search runs what it found. */
  key_shown(XK_space, {}, "space (the search)");
  type("subdivide");
  WindowShot found;
  EXPECT_TRUE(wait_changed(before, &found)) << "typing showed nothing in the search";
  settle(&found);
  before = found;
  key_shown(XK_Return, {}, "return in the search");
  quit_confirmed();
}

TEST_F(ProgramSession, TheQuitQuestionCanBeDeclinedAndLeftBeforeItIsConfirmed)
{
  start_in_view();
  if (HasFatalFailure()) {
    return;
  }
  const WindowShot view = before;
  WindowShot after;
  key_shown(XK_q, {XK_Control_L}, "ctrl Q");
  key(XK_Escape);
  EXPECT_TRUE(wait_for([&](const WindowShot &shot) { return shot == view; }, &after))
      << "escape did not close the question: " << after.difference(view);
  before = after;
  key_shown(XK_q, {XK_Control_L}, "ctrl Q");
  /* Far from the question, in the lower right area. */
  const WindowShot asking = before;
  pointer_to(before.width - 40, before.height - 40);
  EXPECT_TRUE(wait_changed(asking, &after)) << "leaving did not close the question";
  pointer_to(kViewX, kViewY);
  EXPECT_TRUE(wait_for([&](const WindowShot &shot) { return shot == view; }, &after))
      << after.difference(view);
  before = after;
  quit_confirmed();
}

/* Whatever a popup holds (the question's operator properties, a dialog's operator, a menu's
 * buttons) goes with the window. */
TEST_F(ProgramSession, ClosingTheWindowWithAPopupOpenQuitsClean)
{
  const struct {
    const char *name;
    KeySym sym;
    std::initializer_list<KeySym> modifiers;
  } rows[] = {
      {"the quit question", XK_q, {XK_Control_L}},
      {"the debug value dialog", XK_d, {XK_Control_L, XK_Alt_L}},
      {"the redraw timer menu", XK_t, {XK_Control_L, XK_Alt_L}},
      {"the operator search", XK_space, {}},
      {"the file browser of an untitled save", XK_s, {XK_Control_L}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    start_in_view();
    if (HasFatalFailure()) {
      return;
    }
    key_shown(row.sym, row.modifiers, row.name);
    close_window();
    expect_clean_end(wait_exit());
    QV_test_program_stop(&pid);
  }
}

} // namespace
