/* The console's main region drawn off-screen through its registered region type. */
#include "ED_console.h"
#include "console_fixture.h"
#include "gpu_offscreen_fixture.h"

#include "GPU_extensions.h"
#include "QKE_screen.h"

#include <GL/gl.h>

namespace
{

// Side length in pixels of both the off-screen target and the region, so that they match.
constexpr int kSize = 128;

class ConsoleDrawGL : public GPUOffscreenFixture<ConsoleTest, kSize>
{
protected:
  ARegionType *main_type = nullptr;

  void SetUp() override
  {
    GPUOffscreenFixture<ConsoleTest, kSize>::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked before going on.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    ED_spacetype_console();
    SpaceType *st = QKE_spacetype_find_by_id(SPACE_CONSOLE);
    ASSERT_NE(st, nullptr);
    main_type = QKE_regiontype_find_by_id(st, RGN_TYPE_WINDOW);
    region.winx = region.winy = kSize;
    region.v2d.cur = {0.0f, float(kSize), 0.0f, float(kSize)};
    // The mask holds inclusive pixel indices, 0 to 127, while cur spans the full width from 0 to
    // 128.
    region.v2d.mask = {0, kSize - 1, 0, kSize - 1};
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    // Undoes the registration from SetUp, so each test starts by registering its own console type.
    QKE_spacetypes_free();
    GPUOffscreenFixture<ConsoleTest, kSize>::TearDown();
  }
};

TEST_F(ConsoleDrawGL, AnEmptyScrollbackCallsTheBannerOnEveryDraw)
{
  ASSERT_NE(main_type, nullptr);
  main_type->draw(C, &region);
  main_type->draw(C, &region);
  // The banner call adds no line in this test, so the second draw finds the scrollback empty
  // again.
  EXPECT_EQ(banners, 2);
  console_scrollback_append(sc, "something", CONSOLE_LINE_OUTPUT);
  main_type->draw(C, &region);
  EXPECT_EQ(banners, 2) << "not once the scrollback has a line";
  sc->type = CONSOLE_TYPE_REPORT;
  // Empties the scrollback again, so that only the console type can hold the banner back.
  console_clear(sc, true, false);
  main_type->draw(C, &region);
  EXPECT_EQ(banners, 2) << "nor in a report console";
}

} // namespace
