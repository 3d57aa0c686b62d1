/*
 * Checks the window manager's bookkeeping of known, active and full-screen windows, then the
 * display manager's choice among settings. Ordinary windows stay owned by the test, while a window
 * accepted for full screen is deleted by the manager when full screen ends.
 */
#include "WSYS_DisplayManager.h"
#include "WSYS_SystemNull.h"
#include "WSYS_WindowManager.h"

#include <gtest/gtest.h>

/* Windows here are null-system windows: the manager only keeps pointers. */
class WSYS_WindowManagerTest : public testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(system.start()); }
  // The caller owns the result and has to delete it, unless enterFullScreenWith accepts it.
  WSYS_IWindow *make()
  {
    return new WSYS_WindowNull(&system, "w", 0, 0, 100, 100, WSYS_WINDOW_STATE_NORMAL,
                               WSYS_DRAWING_CONTEXT_NONE, false, 0);
  }
  WSYS_SystemNull system;
};

TEST_F(WSYS_WindowManagerTest, AddKnowsRemove)
{
  WSYS_WindowManager manager;
  WSYS_IWindow *w = make();
  EXPECT_FALSE(manager.add(nullptr));
  EXPECT_TRUE(manager.add(w));
  EXPECT_FALSE(manager.add(w));
  EXPECT_TRUE(manager.knows(w));
  EXPECT_TRUE(manager.activate(w));
  EXPECT_EQ(manager.activeWindow(), w);
  EXPECT_EQ(manager.windowOfNative(w->osWindow()), w);
  EXPECT_TRUE(manager.remove(w));
  EXPECT_EQ(manager.activeWindow(), nullptr);
  EXPECT_FALSE(manager.remove(w));
  EXPECT_FALSE(manager.activate(w));
  delete w;
}

TEST_F(WSYS_WindowManagerTest, RemovingTheFullScreenWindowEndsFullScreen)
{
  WSYS_WindowManager manager;
  WSYS_IWindow *normal = make();
  manager.add(normal);
  manager.activate(normal);
  WSYS_IWindow *full = make();
  // No add is needed before this: entering full screen makes the window known and active.
  EXPECT_TRUE(manager.enterFullScreenWith(full, false));
  WSYS_IWindow *second = make();
  EXPECT_FALSE(manager.enterFullScreenWith(second, false));
  // The refused window was not taken over, so it is still the test's to delete.
  delete second;
  EXPECT_EQ(manager.activeWindow(), full);
  EXPECT_TRUE(manager.knows(full));

  // Returns false although the window is gone, unlike the removal of an ordinary window. `full`
  // dangles from here on.
  EXPECT_FALSE(manager.remove(full)); /* deletes it */
  EXPECT_FALSE(manager.inFullScreen());
  // The window that was active before full screen becomes active again.
  EXPECT_EQ(manager.activeWindow(), normal);
  EXPECT_FALSE(manager.exitFullScreen());
  manager.remove(normal);
  delete normal;
}

namespace
{
const WSYS_DisplaySetting offered[] = {
    {1024, 768, 32, 75},
    {1024, 768, 32, 70},
    {800, 600, 32, 60},
};
}

TEST(WSYS_DisplayManager, BestMatchByDistance)
{
  WSYS_DisplayManagerNull manager(offered, 3);
  ASSERT_TRUE(manager.initialize());
  WSYS_DisplaySetting match;
  ASSERT_TRUE(manager.bestMatch(0, {1024, 768, 32, 60}, match));
  // The distances are squares: (70 - 60)² = 100 and (75 - 60)² = 225. The 800 x 600 entry has the
  // exact frequency but loses on its size.
  EXPECT_EQ(match.frequency, 70); /* 100 against 225 */

  const WSYS_DisplaySetting with60[] = {{1024, 768, 32, 60}, {1024, 768, 32, 75}};
  WSYS_DisplayManagerNull exact(with60, 2);
  exact.initialize();
  ASSERT_TRUE(exact.bestMatch(0, {1024, 768, 32, 60}, match));
  EXPECT_EQ(match.frequency, 60);

  const WSYS_DisplaySetting tie[] = {{1024, 768, 32, 65}, {1024, 768, 32, 55}};
  WSYS_DisplayManagerNull tied(tie, 2);
  tied.initialize();
  ASSERT_TRUE(tied.bestMatch(0, {1024, 768, 32, 60}, match));
  // Both are 5 away from 60, so the order of the list decides.
  EXPECT_EQ(match.frequency, 65); /* first enumerated */
  EXPECT_FALSE(tied.bestMatch(1, {1024, 768, 32, 60}, match));
}

TEST(WSYS_DisplayManager, InitializeEnumeratesOnce)
{
  WSYS_DisplayManagerNull manager(offered, 3);
  EXPECT_TRUE(manager.initialize());
  EXPECT_TRUE(manager.initialize());
  EXPECT_EQ(manager.enumerations, 1);
  int32_t count = 0;
  // The qualified name bypasses any override and calls the base class version, which answers from
  // the enumerated list.
  EXPECT_TRUE(manager.WSYS_DisplayManager::settingCount(0, count));
  EXPECT_EQ(count, 3);
  WSYS_DisplaySetting s;
  // Index 3 is one past the last of the three settings; the next line asks for a second display,
  // which is not there.
  EXPECT_FALSE(manager.WSYS_DisplayManager::setting(0, 3, s));
  EXPECT_FALSE(manager.WSYS_DisplayManager::setting(1, 0, s));
  EXPECT_TRUE(manager.applySetting(0, {800, 600, 32, 60}));
  ASSERT_TRUE(manager.currentSetting(0, s));
  EXPECT_EQ(s.xPixels, 800);
}
