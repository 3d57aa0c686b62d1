/* Rebuilding, switching, deleting and maximizing screens, scene changes, the screen listener and
 * the region under the pointer. */

#include "screen_test_fixture.h"

#include "WM_notifier_api.h"
#include "WM_window_api.h"

#include "QKE_scene.h"

#include "scene_types.h"

#include <string>

namespace {

// Shows, switches, maximizes and deletes screens in the fixture's window and checks which screen
// the window ends up with and what state the others are left in. Most tests build their screens
// with two_area_screen(), which leaves them free, and then put one in the window with show(). A
// screen's winid ties it to a window, and 0 means it is free; switching and deleting pick their
// target by it. layout() turns the areas into text so that a layout can be compared before and
// after.
class ScreenShow : public ScreenTest {
 protected:
  /* A screen of two areas (3D view below, outliner above) for the window, one when it is too
   * low. */
  bScreen *two_area_screen(const char *name)
  {
    bScreen *screen = ED_screen_create(&win, nullptr, name);
    auto *lower = static_cast<ScrArea *>(screen->areabase.first);
    lower->spacetype = lower->butspacetype = SPACE_VIEW3D;
    screen_test_space_add(lower, SPACE_VIEW3D);
    screen_test_region_add(lower, RGN_TYPE_HEADER, RGN_ALIGN_BOTTOM);
    screen_test_region_add(lower, RGN_TYPE_WINDOW, RGN_ALIGN_NONE);
    // The split keeps the given area as the lower half and returns the new upper one, or null when
    // the screen is too low.
    ScrArea *upper = screen_area_divide(&win, screen, lower, 'h', 0.5f);
    CTX_set_window(C, &win);
    if (!upper) {
      return screen; /* too low for two */
    }
    upper->spacetype = upper->butspacetype = SPACE_OUTLINER;
    // The new area comes with a space taken over from the 3D view, so its type is changed to agree
    // with the area.
    static_cast<SpaceLink *>(upper->spacedata.first)->spacetype = SPACE_OUTLINER;
    // Marks the screen as shown by no window, so that a test can switch to it.
    screen->winid = 0;
    return screen;
  }

  void show(bScreen *screen)
  {
    // Both directions of the link, window to screen and screen to window id, are set before the
    // rebuild.
    win.screen = screen;
    screen->winid = short(win.winid);
    ED_screen_rebuild(&wm, &win);
    CTX_set_window(C, &win);
  }

  static std::string layout(bScreen *screen)
  {
    std::string text;
    // Each area gives its type and the heights of its lower and upper left corners, so a changed
    // order of areas shows up as well as a moved edge.
    for (auto *a = static_cast<ScrArea *>(screen->areabase.first); a; a = a->next) {
      text += std::to_string(a->spacetype) + "@" + std::to_string(a->v1->vec[1]) + "-" +
              std::to_string(a->v2->vec[1]) + " ";
    }
    return text;
  }
};

TEST_F(ScreenShow, RebuildFitsSetsUpAndInstallsTheContext)
{
  bScreen *screen = two_area_screen("Layout");
  show(screen);
  EXPECT_EQ(screen->do_refresh, 0);
  EXPECT_NE(screen->mainwin, 0);
  EXPECT_NE(screen->context, nullptr);
  auto *lower = static_cast<ScrArea *>(screen->areabase.first);
  EXPECT_EQ(lower->v4->vec[0], 1000);
  EXPECT_NE(static_cast<ARegion *>(lower->regionbase.first)->swinid, 0);
}

TEST_F(ScreenShow, MaximizingTwiceGivesBackTheLayout)
{
  bScreen *screen = two_area_screen("Layout");
  show(screen);
  const std::string before = layout(screen);
  auto *upper = static_cast<ScrArea *>(screen->areabase.last);

  ScrArea *shown = screen_area_maximize_toggle(C, &win, upper);
  ASSERT_NE(shown, nullptr);
  bScreen *temp = win.screen;
  ASSERT_NE(temp, screen);
  // The first two characters of an ID name are its type code.
  EXPECT_STREQ(temp->id.name + 2, "Layout-temp");
  EXPECT_EQ(temp->full, 1);
  EXPECT_EQ(screen->full, 1);
  EXPECT_EQ(screen->winid, 0);
  // The temporary screen holds the maximized editor and an info strip above it.
  ASSERT_EQ(count(temp->areabase), 2);
  auto *big = static_cast<ScrArea *>(temp->areabase.first);
  auto *info = static_cast<ScrArea *>(temp->areabase.last);
  EXPECT_EQ(big->spacetype, SPACE_OUTLINER);
  EXPECT_EQ(info->spacetype, SPACE_INFO);
  EXPECT_GE(info->v2->vec[1] - info->v1->vec[1], 27);
  // The big area remembers the screen it came from, which is how the second toggle finds its way
  // back.
  EXPECT_EQ(big->full, screen);
  EXPECT_TRUE(upper->flag & AREA_FLAG_MAXIMIZED);
  EXPECT_EQ(CTX_get_area(C), shown);

  ScrArea *back = screen_area_maximize_toggle(C, &win, big);
  EXPECT_EQ(win.screen, screen);
  EXPECT_EQ(back, screen->areabase.first);
  EXPECT_EQ(layout(screen), before);
  EXPECT_EQ(screen->full, 0);
  EXPECT_EQ(upper->full, nullptr);
  EXPECT_EQ(upper->flag & AREA_FLAG_MAXIMIZED, 0);
  EXPECT_EQ(count(bmain.screens), 1) << "the temporary screen is gone";
}

TEST_F(ScreenShow, MaximizedEditorsComeAndGoWithTheirTemporaryScreen)
{
  bScreen *screen = two_area_screen("Layout");
  show(screen);
  auto *upper = static_cast<ScrArea *>(screen->areabase.last);
  EXPECT_EQ(ED_screen_maximized_new_space(C, upper, SPACE_FILE), 1);
  ASSERT_NE(win.screen, screen);
  auto *big = static_cast<ScrArea *>(win.screen->areabase.first);
  EXPECT_EQ(big->spacetype, SPACE_FILE);
  // The file browser is put in front of the outliner, which stays in the list as the editor to
  // return to.
  ASSERT_EQ(count(big->spacedata), 2);

  ED_screen_maximized_restore(C, big); /* a file browser goes back to its previous editor */
  EXPECT_EQ(win.screen, screen);
  EXPECT_EQ(upper->spacetype, SPACE_OUTLINER);
  EXPECT_EQ(count(bmain.screens), 1);

  ED_screen_maximized_new_space(C, upper, SPACE_IMAGE);
  big = static_cast<ScrArea *>(win.screen->areabase.first);
  ED_screen_maximized_restore(C, big);
  EXPECT_NE(win.screen, screen) << "an image editor without its restore bits stays maximized";
  // Unlike the restore above, this call goes back whatever bits the image editor has.
  ED_screen_maximized_previous_space(C, big);
  EXPECT_EQ(win.screen, screen);
  EXPECT_EQ(upper->spacetype, SPACE_OUTLINER);
}

TEST_F(ScreenShow, MaximizedInfoStripIsAtLeast27PixelsHigh)
{
  // 56 and 57 are low windows near the limit, where the strip must still get its full height; 27
  // is one more than the 26-pixel header the fixture registers.
  for (int height : {56, 57, 100, 800}) {
    win.sizey = short(height);
    bScreen *screen = two_area_screen("Tall");
    show(screen);
    ASSERT_NE(screen_area_maximize_toggle(C, &win, nullptr), nullptr) << height;
    auto *info = static_cast<ScrArea *>(win.screen->areabase.last);
    EXPECT_GE(info->v2->vec[1] - info->v1->vec[1], 27) << height;
    screen_area_maximize_toggle(C, &win, static_cast<ScrArea *>(win.screen->areabase.first));
    EXPECT_EQ(win.screen, screen);
    // Each round frees its screen and clears the window's pointer to it, so the next height starts
    // without any screen.
    ED_screen_close(C, &win, screen);
    win.screen = nullptr;
    QKE_id_free_from_list(&bmain.screens, &screen->id);
  }
  win.sizey = 50;
  // At a height of 50 the toggle refuses and must leave the window and the screen's full flag
  // untouched.
  bScreen *low = two_area_screen("Low");
  show(low);
  EXPECT_EQ(screen_area_maximize_toggle(C, &win, nullptr), nullptr) << "no room for the strip";
  EXPECT_EQ(win.screen, low);
  EXPECT_EQ(low->full, 0);
}

TEST_F(ScreenShow, DeletingASecondScreenSwitchesToAFreeOne)
{
  // This window lives on the stack, so it has to be closed and unlinked before the test returns;
  // TearDown walks the window list.
  wmWindow other = {};
  other.winid = 2;
  other.sizex = 1000;
  other.sizey = 800;
  QVI_list_push_back(&wm.windows, &other);
  bScreen *s1 = two_area_screen("One");
  bScreen *s2 = two_area_screen("Two");
  bScreen *s3 = two_area_screen("Three");
  other.screen = s1;
  // The first screen in the list is taken by the other window, so deleting the second must skip it
  // and choose the third.
  s1->winid = 2;
  show(s2);
  ED_screen_remove(C, s2);
  EXPECT_EQ(win.screen, s3);
  EXPECT_EQ(other.screen, s1);
  EXPECT_EQ(QVI_list_index_of(&bmain.screens, s2), -1);
  EXPECT_EQ(count(bmain.screens), 2);

  CTX_set_window(C, &win);
  // Now the only other screen is shown elsewhere, so the deletion is refused.
  ED_screen_remove(C, s3);
  EXPECT_EQ(win.screen, s3) << "no screen is free: nothing happens";
  CTX_set_window(C, &other);
  ED_screen_close(C, &other, s1);
  other.screen = nullptr;
  wm_subwindows_release(&other);
  QVI_list_unlink(&wm.windows, &other);
  CTX_set_window(C, &win);
}

TEST_F(ScreenShow, SwitchingIgnoresScreensOfOtherWindowsAndPausesPlayback)
{
  bScreen *a = two_area_screen("A");
  bScreen *b = two_area_screen("B");
  show(a);
  a->animtimer = WM_window_timer_add(&wm, &win, 0x0111, 0.04);
  ED_screen_switch(C, b);
  EXPECT_EQ(win.screen, b);
  // Leaving a screen pauses its playback timer but does not remove it.
  ASSERT_NE(a->animtimer, nullptr);
  EXPECT_EQ(a->animtimer->paused, 1);
  EXPECT_EQ(a->winid, 0);
  EXPECT_EQ(b->winid, 1);
  ED_screen_switch(C, a);
  EXPECT_EQ(a->animtimer->paused, 0) << "playback resumes on the first screen";

  b->winid = 7; /* shown by another window */
  ED_screen_switch(C, b);
  EXPECT_EQ(win.screen, a);
  // Its winid is 0 like that of a free screen, but it is not in the main database, so the switch
  // is refused.
  bScreen not_in_main = {};
  ED_screen_switch(C, &not_in_main);
  EXPECT_EQ(win.screen, a);
  b->winid = 0;
  WM_window_timer_remove(&wm, &win, a->animtimer);
  a->animtimer = nullptr;
}

// A global because the hook is a plain function pointer, and a lambda that captures could not be
// stored in it.
Panel *g_panel_ended = nullptr;

TEST_F(ScreenShow, SwitchingAwayEndsThePanelHandlingOfItsRegions)
{
  /* The handler goes with the old screen's areas: its handling must end with it. */
  bScreen *a = two_area_screen("A");
  bScreen *b = two_area_screen("B");
  show(a);
  // The hooks are shared by the whole program, so they are copied and put back after the switch.
  const QKE_ScreenHooks saved = QKE_screen_hooks;
  QKE_screen_hooks.panel_handling_free = [](Panel *panel) {
    g_panel_ended = panel;
    panel->activedata = nullptr;
  };
  auto *area = static_cast<ScrArea *>(a->areabase.first);
  auto *region = static_cast<ARegion *>(area->regionbase.first);
  Panel panel = {};
  int handling = 0;
  // Any non-null pointer marks the panel as being handled; what it points to does not matter.
  panel.activedata = &handling;
  QVI_list_push_back(&region->panels, &panel);
  g_panel_ended = nullptr;
  ED_screen_switch(C, b);
  // The panel is a local variable and must leave the region's list before TearDown frees the
  // screen.
  QVI_list_unlink(&region->panels, &panel);
  QKE_screen_hooks = saved;
  EXPECT_EQ(win.screen, b);
  EXPECT_EQ(g_panel_ended, &panel);
  EXPECT_EQ(panel.activedata, nullptr);
}

TEST_F(ScreenShow, ScreenListenerTagsRefreshAndRedraw)
{
  bScreen *screen = two_area_screen("Layout");
  show(screen);
  // An edited screen needs both a refresh and a redraw, a window change or a file read only a
  // redraw. A saved file or a frame change leaves the screen itself alone.
  struct Case {
    unsigned int category, data, action;
    short draw, refresh;
  } cases[] = {{NOTIFY_SCREEN, 0, NOTIFY_ACTION_EDITED, 1, 1},
               {NOTIFY_WINDOW, 0, 0, 1, 0},
               {NOTIFY_WM, NDATA_FILE_READ, 0, 1, 0},
               {NOTIFY_WM, NDATA_FILE_SAVED, 0, 0, 0},
               {NOTIFY_SCENE, NDATA_FRAME, 0, 0, 0}};
  for (const Case &c : cases) {
    // The rebuild and the previous case leave their marks, so both are cleared each time.
    screen->do_draw = screen->do_refresh = 0;
    wmNoticeEntry note = {};
    note.category_part = c.category;
    note.data_part = c.data;
    note.action_part = c.action;
    ED_screen_notifier_listen(&win, &note);
    EXPECT_EQ(screen->do_draw, c.draw) << std::hex << c.category << c.data;
    EXPECT_EQ(screen->do_refresh, c.refresh) << std::hex << c.category << c.data;
  }
}

TEST_F(ScreenShow, PointerOnABorderBelongsToNoArea)
{
  bScreen *screen = two_area_screen("Layout");
  show(screen);
  auto *lower = static_cast<ScrArea *>(screen->areabase.first);
  auto *main_region = static_cast<ARegion *>(lower->regionbase.last);
  wmEvent event = {};
  // The window is 800 high and split in half, so y = 200 lies well inside the lower area, in the
  // main region above its header.
  event.win_x = 500;
  event.win_y = 200;
  ED_screen_active_region_update(&win, &event);
  EXPECT_EQ(screen->subwinactive, main_region->swinid);
  EXPECT_EQ(static_cast<ARegion *>(lower->regionbase.first)->do_draw, RGN_DRAW_FULL)
      << "the area's header shows the change";

  event.win_y = short(lower->totrct.ymax + 1); /* the one-pixel edge between the areas */
  ED_screen_active_region_update(&win, &event);
  // Over no area, the screen's own main subwindow becomes the active one.
  EXPECT_EQ(screen->subwinactive, screen->mainwin);
  event.win_y = short(lower->totrct.ymax);
  ED_screen_active_region_update(&win, &event);
  EXPECT_EQ(screen->subwinactive, screen->mainwin) << "the area's own bound is excluded too";
}

TEST_F(ScreenShow, SceneChangeReachesOnlyTheCurrentScreenWithoutGlobalScene)
{
  // The scene ID type is not part of the shared fixture and is needed to create scenes in the
  // list.
  QKE_scene_idtype_init();
  bScreen *a = two_area_screen("A");
  bScreen *b = two_area_screen("B");
  show(a);
  Scene *first = reinterpret_cast<Scene *>(QKE_id_create_in_list(&bmain.scenes, ID_SC, "One"));
  Scene *second = reinterpret_cast<Scene *>(QKE_id_create_in_list(&bmain.scenes, ID_SC, "Two"));
  // Both screens start with the same scene, so a change that reached the hidden one would show.
  a->scene = b->scene = first;
  ED_screen_scene_change(C, second);
  EXPECT_EQ(a->scene, second);
  EXPECT_EQ(b->scene, first);
  EXPECT_EQ(CTX_get_scene(C), second);

  ED_screen_scene_removed(C, second);
  EXPECT_EQ(a->scene, first) << "the scene before the removed one replaces it";
  EXPECT_EQ(count(bmain.scenes), 1);
  ED_screen_scene_removed(C, first);
  EXPECT_EQ(count(bmain.scenes), 1) << "the last scene stays";
  // The screens are freed later, in TearDown, so they must not keep a pointer to the scene freed
  // next. TearDown frees only the screens of bmain, so the scene has to go here.
  a->scene = b->scene = nullptr;
  QKE_id_free_from_list(&bmain.scenes, &first->id);
}

} // namespace
