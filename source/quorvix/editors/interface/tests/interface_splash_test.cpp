/* The splash block opened through the window manager's splash operator: the picture that
 * closes it, the version over it, and the recent files, at most five of them. */
#include "interface_handler_fixture.h"

#include "UI_layout.h"
#include "UI_popup.h"
#include "UI_splash.h"

#include "QKE_global.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "WM_api.h"
#include "WM_file_commands_api.h"
#include "WM_operator_api.h"

#include "windowmanager_types.h"

#include <string>
#include <vector>

namespace
{

// Fixture for the splash. It swaps the global recent files for an empty list, registers the
// operators the tests use, and puts the globals back afterwards.
class SplashTest : public InterfaceHandlerTest
{
protected:
  WM_FileCommandHooks saved_file_hooks = {};
  ListBase saved_recent = {};

  void SetUp() override
  {
    InterfaceHandlerTest::SetUp();
    saved_file_hooks = WM_file_command_hooks;
    // Copying the list's head sets the existing entries aside without copying them. With the
    // global list emptied, a test sees no entries but its own.
    saved_recent = QKE_globals.recent_files;
    QKE_globals.recent_files = {};
    UI_splash_hooks_install();
    // The splash operator opens the block, and the recent files' buttons refer to the open
    // operator by its registered type.
    for (auto define : {WM_OT_splash, WM_OT_open_mainfile, WM_OT_recover_last_session}) {
      WM_operatortype_register(define);
    }
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
  }
  void TearDown() override
  {
    for (const char *name : {"WM_OT_splash", "WM_OT_open_mainfile", "WM_OT_recover_last_session"}) {
      WM_operatortype_unregister(name);
    }
    // Frees the test's entries from the global list. It has to run before the saved list is put
    // back, or it would free those entries instead.
    wm_recent_files_free();
    QKE_globals.recent_files = saved_recent;
    InterfaceHandlerTest::TearDown();
    // Checked after the base fixture's teardown, so a region it should have freed is covered too.
    EXPECT_EQ(screen.regionbase.first, nullptr) << "the splash's region was freed";
    WM_file_command_hooks = saved_file_hooks;
  }

  // Adds a file at the end of the global list, which owns the entry and its path until
  // wm_recent_files_free. The order of the calls is the order in which the splash lists the files.
  void add_recent(const std::string &path)
  {
    auto *file = MEM_calloc_struct<RecentFile>("RecentFile");
    file->filepath = QVI_str_dup(path.c_str());
    QVI_list_push_back(&QKE_globals.recent_files, file);
  }
  ARegion *splash_region() { return static_cast<ARegion *>(screen.regionbase.last); }
  // The block in the newest region, or null once the splash is closed.
  uiBlock *splash_block()
  {
    return splash_region() ? static_cast<uiBlock *>(splash_region()->uiblocks.first) : nullptr;
  }
  void open_splash()
  {
    WM_operator_call_by_name(C, "WM_OT_splash", WM_OP_INVOKE_DEFAULT, nullptr);
    // Set again because running the operator can change the context that later events and the
    // dismissal work with.
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
  }
  // Does nothing if the splash is already closed.
  void close_splash()
  {
    if (uiBlock *block = splash_block()) {
      uiPupBlockDismiss(C, block);
    }
  }
};

/* label, "path" of every open-file button, in order. */
std::vector<std::pair<std::string, std::string>> recent_buttons(uiBlock *block)
{
  std::vector<std::pair<std::string, std::string>> found;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    // Buttons without an operator are passed over. Any open-file button found counts as a recent
    // file, so the case with no recent files also shows that the splash has no other such button.
    if (but->op_type && strcmp(but->op_type->idname, "WM_OT_open_mainfile") == 0) {
      char path[256] = "";
      if (but->op_props) {
        RNA_string_get(but->op_props, "path", path);
      }
      /* Run at once: invoked, the open operator would ask for a file again. */
      EXPECT_EQ(but->op_context, WM_OP_EXEC_REGION_WIN) << path;
      // A std::string cannot be made from a null label, so that becomes an empty one.
      found.emplace_back(but->label ? but->label : "", path);
    }
  }
  return found;
}

// The counts 5 and 7 lie at and beyond the limit. With seven files the first five of the list are
// shown and the last two are left out.
TEST_F(SplashTest, ListsAtMostFiveRecentFilesByTheirNames)
{
  struct Case {
    int recent;
    int listed;
  };
  for (const Case c : {Case{0, 0}, Case{3, 3}, Case{5, 5}, Case{7, 5}}) {
    SCOPED_TRACE(c.recent);
    for (int i = 0; i < c.recent; i++) {
      // Folder and file have different names, so a label can match only if it is the last part of
      // the path. The space in the folder checks that the path reaches the operator whole.
      add_recent("/docs/take " + std::to_string(i) + "/shot" + std::to_string(i) + ".quorv");
    }
    open_splash();
    uiBlock *block = splash_block();
    ASSERT_NE(block, nullptr);
    const auto listed = recent_buttons(block);
    ASSERT_EQ(int(listed.size()), c.listed);
    for (int i = 0; i < c.listed; i++) {
      EXPECT_EQ(listed[size_t(i)].first, "shot" + std::to_string(i) + ".quorv");
      EXPECT_EQ(listed[size_t(i)].second,
                "/docs/take " + std::to_string(i) + "/shot" + std::to_string(i) + ".quorv");
    }
    close_splash();
    // Without this the next count would be added to the files of the one before.
    wm_recent_files_free();
  }
}

TEST_F(SplashTest, ThePictureClosesTheSplashAndTheVersionSitsOverIt)
{
  open_splash();
  uiBlock *block = splash_block();
  ASSERT_NE(block, nullptr);
  uiBut *picture = nullptr, *version = nullptr;
  for (auto *but = static_cast<uiBut *>(block->buttons.first); but; but = but->next) {
    // Both searches run over the whole block, so if several buttons matched, the last would be
    // kept.
    picture = but->type == BTYPE_IMAGE ? but : picture;
    version = but->label && strcmp(but->label, "2.52.5") == 0 ? but : version;
  }
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(int(picture->x2 - picture->x1), 501);
  EXPECT_EQ(int(picture->y2 - picture->y1), 282);
  ASSERT_NE(version, nullptr);
  /* Right-aligned 7 pixels inside the picture's right edge, near its top. */
  EXPECT_EQ(int(version->x2 - picture->x1), 494);
  EXPECT_EQ(int(version->y1 - picture->y1), 248);

  // The picture's middle in window coordinates: the button's place in the block plus the region's
  // corner.
  const int x = splash_region()->winrct.xmin + int((picture->x1 + picture->x2) / 2);
  const int y = splash_region()->winrct.ymin + int((picture->y1 + picture->y2) / 2);
  send(MOUSEMOVE, 0, x, y);
  EXPECT_NE(splash_region(), nullptr) << "the pointer over it keeps it open";
  // The click is sent as press and release, after a move that has already brought the pointer over
  // the picture.
  send(LEFTMOUSE, WM_EVENT_PRESS, x, y);
  send(LEFTMOUSE, WM_EVENT_RELEASE, x, y);
  EXPECT_EQ(splash_region(), nullptr) << "a click on the picture closed it";
}

} // namespace
