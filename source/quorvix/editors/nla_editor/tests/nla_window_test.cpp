/* The NLA editor in the real program: the start-up document with its 3D view turned into an NLA
 * editor and the cube holding one track with a strip of a keyed action, made here. The strip
 * and its hold band must show, and the program end clean. */

#include "ED_keyframing.h"
#include "ED_nla.h"
#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_nla_strips.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <cstring>
#include <filesystem>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

class NlaWindow : public KernelProgramWindow
{
protected:
  void install_hooks() override { QKE_anim_hooks_install(); }

  /* The cube's strip plays its location keys (1..10) from frame 20 to 60, marked as the tweaked
   * action's user so that its body has a fixed red. */
  fs::path document_with_strip()
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    Object *cube = nullptr;
    for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      if (std::strcmp(ob->id.name + 2, "Cube") == 0) {
        cube = ob;
      }
    }
    ScrArea *view = nullptr;
    for (auto *area = static_cast<ScrArea *>(qfd->curscreen->areabase.first); area;
         area = area->next) {
      if (area->spacetype == SPACE_VIEW3D) {
        view = area;
      }
    }
    EXPECT_NE(cube, nullptr);
    EXPECT_NE(view, nullptr);
    if (!cube || !view) {
      QKE_globals.main = saved_main;
      QVO_free_document_data(qfd);
      return {};
    }
    bAction *act = ANIM_id_action_ensure(&cube->id, true);
    FCurve *fcu = ANIM_action_fcurve_ensure(act, nullptr, "location", 0, true);
    for (float frame : {1.0f, 10.0f}) {
      ANIM_fcurve_key_insert(fcu, frame, frame, KEYINS_FAST);
    }
    NlaStrip *strip = QKE_nla_add_action_strip(cube->adt, act);
    EXPECT_NE(strip, nullptr);
    if (strip) {
      strip->start = 20.0f;
      strip->end = 60.0f;
      strip->flag = NLASTRIP_FLAG_TWEAKUSER;
      strip->extendmode = NLASTRIP_EXTEND_HOLD;
    }

    bContext *C = CTX_create();
    CTX_set_area(C, view);
    SpaceLink *sl = nla_space_new(C);
    CTX_free(C);
    auto *v3d = static_cast<SpaceLink *>(view->spacedata.first);
    v3d->regionbase = view->regionbase;
    view->regionbase = sl->regionbase;
    sl->regionbase = {nullptr, nullptr};
    QVI_list_push_front(&view->spacedata, sl);
    view->spacetype = view->butspacetype = SPACE_NLA;
    for (auto *region = static_cast<ARegion *>(view->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_WINDOW) {
        region->v2d.cur = region->v2d.tot = {0.0f, 100.0f, -200.0f, 0.0f};
      }
    }
    const fs::path document = folder / "nla.quorv";
    EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return document;
  }

  /* Pixels of the strip's red body. */
  long red_pixels()
  {
    WindowShot shot;
    if (!read(&shot)) {
      return 0;
    }
    long count = 0;
    for (uint32_t p : shot.pixels) {
      const int r = int(p >> 16) & 0xff, g = int(p >> 8) & 0xff, b = int(p) & 0xff;
      count += r > 200 && g < 130 && b < 130 && std::abs(g - b) < 8;
    }
    return count;
  }
};

TEST_F(NlaWindow, TheStripOfATrackShowsAndTheProgramEndsClean)
{
  const fs::path document = document_with_strip();
  ASSERT_FALSE(document.empty());
  open(document.string());
  if (HasFatalFailure()) {
    return;
  }
  long red = 0;
  QV_wait_until(
      [&] {
        QV_xtest_sync(display);
        red = red_pixels();
        return red > 200;
      },
      std::chrono::seconds(30), std::chrono::milliseconds(100));
  EXPECT_GT(red, 200) << "the strip never showed\n" << output();
  close_window();
  expect_clean_end(wait_exit());
}

} // namespace
