/* The properties editor of the start-up screen in the real program: its panels arranged by the
 * area's shape, its header's tab buttons where the header puts them, clicks on the world,
 * texture and material tabs showing them with the world-texture bit in step, the context panel's
 * pin keeping the material, and the right-click popup arranging the panels; each state saved
 * with Ctrl+S and read back. */

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

/* What a saved document holds of the properties editor and its header. */
struct SavedButtons {
  int mainb = -1, mainbuser = -1, flag = 0, align = 0, pathflag = 0;
  std::string pin; /* the pinned block's name with its code */
  rcti header = {};
  rctf header_cur = {};
  bool found = false;
};

bool read_buttons(const fs::path &path, SavedButtons *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  *out = SavedButtons();
  for (auto *area =
           static_cast<ScrArea *>(qfd->curscreen ? qfd->curscreen->areabase.first : nullptr);
       area; area = area->next) {
    auto *sbuts = static_cast<SpaceButs *>(area->spacedata.first);
    if (area->spacetype != SPACE_BUTS || !sbuts) {
      continue;
    }
    out->found = true;
    out->mainb = sbuts->mainb;
    out->mainbuser = sbuts->mainbuser;
    out->flag = sbuts->flag;
    out->align = sbuts->align;
    out->pathflag = sbuts->pathflag;
    out->pin = sbuts->pinid ? sbuts->pinid->name : "";
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_HEADER) {
        out->header = region->winrct;
        out->header_cur = region->v2d.cur;
      }
    }
  }
  QVO_free_document_data(qfd);
  return true;
}

/* The header's order of the tabs. */
const int header_order[] = {0, 1, 2, 3, 12, 10, 4, 9, 13, 5, 6, 7, 8};

class ButtonsWindow : public KernelProgramWindow
{
protected:
  /* The middle of the red pin icon below the header, in window pixels (the leftmost red: the
   * material's icon may follow it); false when none shows. */
  static bool find_pin(const WindowShot &shot, const SavedButtons &saved, int *r_x, int *r_y)
  {
    const int top = std::max(shot.height - 1 - saved.header.ymin + 1, 0);
    auto red = [&](int x, int y) {
      const uint32_t p = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
      return int((p >> 16) & 0xff) > 160 && int((p >> 8) & 0xff) < 90 && int(p & 0xff) < 90;
    };
    const int right = std::min(saved.header.xmax, shot.width - 1);
    int left = right + 1;
    for (int y = top; y < shot.height; y++) {
      for (int x = saved.header.xmin; x <= right; x++) {
        if (red(x, y)) {
          left = std::min(left, x);
        }
      }
    }
    long sx = 0, sy = 0, n = 0;
    for (int y = top; y < shot.height; y++) {
      for (int x = left; x <= std::min(left + 16, right); x++) {
        if (red(x, y)) {
          sx += x;
          sy += y;
          n++;
        }
      }
    }
    if (n == 0) {
      return false;
    }
    *r_x = int(sx / n);
    *r_y = int(sy / n);
    return true;
  }
  /* Clicks the tab's button in the header that saved lays out; false when it has none. */
  bool click_tab(const SavedButtons &saved, int tab, int window_height)
  {
    int x = 46;
    for (int t : header_order) {
      if (!(saved.pathflag & (1 << t))) {
        continue;
      }
      if (t == tab) {
        const int px = saved.header.xmin + int(float(x + 12) - saved.header_cur.xmin);
        const int py = saved.header.ymin + int(15.0f - saved.header_cur.ymin);
        click_at(px, window_height - 1 - py, 1);
        return true;
      }
      x += 24;
    }
    return false;
  }
};

TEST_F(ButtonsWindow, TabsPinAndArrangementInTheStartUpScreen)
{
  const fs::path document = folder / "start.quorv";
  {
    std::ofstream out(document, std::ios::binary);
    out.write(reinterpret_cast<const char *>(wm_startup_document_data), wm_startup_document_size);
  }
  open(document.string());
  if (HasFatalFailure()) {
    return;
  }
  WindowShot shot;
  ASSERT_TRUE(wait_for([&](const WindowShot &s) { return count_of(s, 0x393939) > 100000; }, &shot))
      << "the start-up screen never showed\n"
      << output();
  settle(&shot);
  shot.save((folder / "start.ppm").string());

  SavedButtons before;
  const fs::path first = save_copy(document, "first.quorv");
  ASSERT_FALSE(first.empty()) << output();
  ASSERT_TRUE(read_buttons(first, &before));
  ASSERT_TRUE(before.found) << "the start-up screen has a properties editor";
  /* The area is higher than wide. */
  EXPECT_EQ(before.align, 2);
  /* Drawn: the scene's tabs are known, the user's render tab shown. */
  EXPECT_EQ(before.pathflag & 0x7, 0x7);
  EXPECT_EQ(before.mainb, 0);

  ASSERT_TRUE(click_tab(before, 2, shot.height));
  SavedButtons world;
  const fs::path after_world = save_copy(document, "world.quorv");
  ASSERT_TRUE(read_buttons(after_world, &world)) << output();
  ASSERT_TRUE(click_tab(world, 6, shot.height)) << "pathflag " << world.pathflag;
  SavedButtons texture;
  const fs::path after_texture = save_copy(document, "texture.quorv");
  ASSERT_TRUE(read_buttons(after_texture, &texture)) << output();
  settle(&shot);
  shot.save((folder / "texture.ppm").string());
  /* The start-up cube has a material. */
  ASSERT_TRUE(click_tab(texture, 5, shot.height)) << "pathflag " << texture.pathflag;
  SavedButtons material;
  const fs::path after_material = save_copy(document, "material.quorv");
  ASSERT_TRUE(read_buttons(after_material, &material)) << output();

  /* The pin keeps the material, the deepest block of the material tab's chain. */
  settle(&shot);
  int pin_x = 0, pin_y = 0;
  ASSERT_TRUE(find_pin(shot, material, &pin_x, &pin_y)) << "no pin icon in the context panel";
  click_at(pin_x, pin_y, 1);
  SavedButtons pinned;
  const fs::path after_pin = save_copy(document, "pinned.quorv");
  ASSERT_TRUE(read_buttons(after_pin, &pinned)) << output();

  /* Right-click opens the arrangement popup under the pointer; its first item is horizontal.
   * The click goes to the empty end of the context panel's row, just below the header: the
   * tab's other panels are full of buttons that answer a right-click with their own menu. */
  settle(&shot);
  const int menu_x = pinned.header.xmax - 40;
  const int menu_y = shot.height - 1 - (pinned.header.ymin - 24);
  click_at(menu_x, menu_y, 3);
  WindowShot popup;
  ASSERT_TRUE(wait_changed(shot, &popup)) << "no popup opened";
  settle(&popup);
  popup.save((folder / "popup.ppm").string());
  click_at(menu_x, menu_y, 1);
  SavedButtons arranged;
  const fs::path after_align = save_copy(document, "arranged.quorv");
  ASSERT_TRUE(read_buttons(after_align, &arranged)) << output();

  close_window();
  expect_clean_end(wait_exit());

  EXPECT_EQ(world.mainb, 2) << "see " << (folder / "start.ppm");
  EXPECT_EQ(world.mainbuser, 2);
  EXPECT_TRUE(world.flag & 0x4) << "the world tab sets world textures";
  EXPECT_EQ(texture.mainb, 6);
  EXPECT_TRUE(texture.flag & 0x4) << "the texture tab keeps them";
  EXPECT_EQ(material.mainb, 5);
  EXPECT_FALSE(material.flag & 0x4) << "the material tab clears them";
  EXPECT_TRUE(pinned.flag & 0x2) << "pinned";
  EXPECT_EQ(pinned.pin.substr(0, 2), "MA") << pinned.pin;
  EXPECT_EQ(arranged.align, 1) << "see " << (folder / "popup.ppm");
}

} // namespace
