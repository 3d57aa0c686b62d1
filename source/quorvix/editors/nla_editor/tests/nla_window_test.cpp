/* The NLA editor in the real program: the start-up document with its 3D view turned into an NLA
 * editor and the cube holding tracks of strips of a keyed action, made here. The strip and its
 * hold band must show; Y splits at the current frame, Page Up moves strips up where there is
 * room, Ctrl+Z takes that back and Shift+D duplicates into the track above or a new one, each
 * state saved with Ctrl+S and read back; the program must end clean. */

#include "ED_keyframing.h"
#include "ED_anim_api.h"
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
#include <functional>
#include <tuple>
#include <vector>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

class NlaWindow : public KernelProgramWindow
{
protected:
  void install_hooks() override { QKE_anim_hooks_install(); }

  /* The start-up document, the 3D view's area showing an NLA editor over frames 0..100, and
   * the cube's location keyed at 1 and last_key, whose tracks come from tracks(). */
  fs::path document_with(const char *name, float last_key,
                         const std::function<void(Scene *, AnimData *, bAction *)> &tracks)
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
    ScrArea *view = view3d_area(qfd->curscreen);
    EXPECT_NE(cube, nullptr);
    EXPECT_NE(view, nullptr);
    if (!cube || !view) {
      QKE_globals.main = saved_main;
      QVO_free_document_data(qfd);
      return {};
    }
    bAction *act = ANIM_id_action_ensure(&cube->id, true);
    FCurve *fcu = ANIM_action_fcurve_ensure(act, nullptr, "location", 0, true);
    for (float frame : {1.0f, last_key}) {
      ANIM_fcurve_key_insert(fcu, frame, frame, KEYINS_FAST);
    }
    tracks(qfd->curscene, cube->adt, act);

    bContext *C = CTX_create();
    CTX_set_area(C, view);
    SpaceLink *sl = nla_space_new(C);
    CTX_free(C);
    show_space(view, sl, SPACE_NLA);
    for (auto *region = static_cast<ARegion *>(view->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_WINDOW) {
        region->v2d.cur = region->v2d.tot = {0.0f, 100.0f, -200.0f, 0.0f};
      }
    }
    const fs::path document = folder / name;
    EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return document;
  }

  /* Pixels of the strips' red bodies; the lowest one's window position in r_low. */
  long red_pixels(int *r_low_x = nullptr, int *r_low_y = nullptr)
  {
    WindowShot shot;
    if (!read(&shot)) {
      return 0;
    }
    long count = 0;
    for (int y = 0; y < shot.height; y++) {
      for (int x = 0; x < shot.width; x++) {
        const uint32_t p = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
        const int r = int(p >> 16) & 0xff, g = int(p >> 8) & 0xff, b = int(p) & 0xff;
        if (r > 200 && g < 130 && b < 130 && std::abs(g - b) < 8) {
          count++;
          if (r_low_x && r_low_y) {
            *r_low_x = x;
            *r_low_y = y;
          }
        }
      }
    }
    return count;
  }
};

TEST_F(NlaWindow, TheStripOfATrackShowsAndTheProgramEndsClean)
{
  /* The strip plays the keys from frame 20 to 60, marked as the tweaked action's user so that
   * its body has a fixed red. */
  const fs::path document = document_with("nla.quorv", 10, [](Scene *, AnimData *adt,
                                                             bAction *act) {
    NlaStrip *strip = QKE_nla_add_action_strip(adt, act);
    ASSERT_NE(strip, nullptr);
    strip->start = 20.0f;
    strip->end = 60.0f;
    strip->flag = NLASTRIP_FLAG_TWEAKUSER;
    strip->extendmode = NLASTRIP_EXTEND_HOLD;
  });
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

/* Each track of the cube from the bottom up, as its strips' (start, end, action start, action
 * end); empty when the document could not be read. */
using Strips = std::vector<std::tuple<float, float, float, float>>;
std::vector<Strips> read_tracks(const fs::path &path)
{
  std::vector<Strips> out;
  QuorvFileData *qfd = path.empty() ? nullptr : QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return out;
  }
  for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (std::strcmp(ob->id.name + 2, "Cube") != 0 || !ob->adt) {
      continue;
    }
    for (auto *nlt = static_cast<NlaTrack *>(ob->adt->nla_tracks.first); nlt; nlt = nlt->next) {
      Strips strips;
      for (auto *s = static_cast<NlaStrip *>(nlt->strips.first); s; s = s->next) {
        strips.emplace_back(s->start, s->end, s->actstart, s->actend);
      }
      out.push_back(strips);
    }
  }
  QVO_free_document_data(qfd);
  return out;
}

TEST_F(NlaWindow, SplitMoveUpUndoAndDuplicateByKeys)
{
  /* At frame 30 the lower track's selected strip plays the keys 1..41 over 20..60; the upper
   * track holds a strip over 45..70. Both are marked as the tweaked action's users so that
   * their bodies have a fixed red. */
  const fs::path document = document_with("strips.quorv", 41, [](Scene *scene, AnimData *adt,
                                                                  bAction *act) {
    scene->r.cfra = 30;
    NlaTrack *low = QKE_nlatrack_create(adt, nullptr);
    NlaTrack *high = QKE_nlatrack_create(adt, nullptr);
    for (auto [nlt, start, end, flag] :
         {std::tuple{low, 20.0f, 60.0f, NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_TWEAKUSER},
          std::tuple{high, 45.0f, 70.0f, NLASTRIP_FLAG_TWEAKUSER}}) {
      NlaStrip *strip = QKE_nlastrip_create(act);
      ASSERT_NE(strip, nullptr);
      strip->start = start;
      strip->end = end;
      strip->actend = 1.0f + (end - start);
      strip->flag = flag;
      ASSERT_TRUE(QKE_nlatrack_insert_strip(nlt, strip));
      QKE_nlastrip_make_name_unique(adt, strip);
    }
  });
  ASSERT_FALSE(document.empty());
  ASSERT_EQ(read_tracks(document),
            (std::vector<Strips>{{{20, 60, 1, 41}}, {{45, 70, 1, 26}}}));
  open(document.string());
  if (HasFatalFailure()) {
    return;
  }
  int x = -1, y = -1;
  QV_wait_until(
      [&] {
        QV_xtest_sync(display);
        return red_pixels(&x, &y) > 200;
      },
      std::chrono::seconds(30), std::chrono::milliseconds(100));
  ASSERT_GE(x, 0) << "the strips never showed\n" << output();
  pointer_to(x, y); /* the lower strip's body: keys go to the strips' region */
  QV_xtest_sync(display);

  press(XK_y);
  const fs::path split = save_copy(document, "split.quorv");
  press(XK_Page_Up);
  const fs::path moved = save_copy(document, "moved.quorv");
  press(XK_z, {XK_Control_L});
  const fs::path undone = save_copy(document, "undone.quorv");
  press(XK_d, {XK_Shift_L});
  press(XK_Return); /* ends the move that follows the duplicate where it started */
  const fs::path duplicated = save_copy(document, "duplicated.quorv");
  close_window();
  expect_clean_end(wait_exit());

  const std::vector<Strips> after_split = {{{20, 30, 1, 11}, {30, 60, 11, 41}},
                                           {{45, 70, 1, 26}}};
  EXPECT_EQ(read_tracks(split), after_split)
      << "split at frame 30, the action range at its mapped frame 11\n" << output();
  EXPECT_EQ(read_tracks(moved),
            (std::vector<Strips>{{{30, 60, 11, 41}}, {{20, 30, 1, 11}, {45, 70, 1, 26}}}))
      << "only the half with room above moved up";
  EXPECT_EQ(read_tracks(undone), after_split);
  EXPECT_EQ(read_tracks(duplicated),
            (std::vector<Strips>{{{20, 30, 1, 11}, {30, 60, 11, 41}},
                                 {{30, 60, 11, 41}},
                                 {{20, 30, 1, 11}, {45, 70, 1, 26}}}))
      << "the first half's copy fits the track above; the second's gets a new track between";
}

/* Each track of the cube from the bottom up as (selected, active); empty when the document could
 * not be read. */
std::vector<std::pair<bool, bool>> read_track_flags(const fs::path &path)
{
  std::vector<std::pair<bool, bool>> out;
  QuorvFileData *qfd = path.empty() ? nullptr : QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return out;
  }
  for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (std::strcmp(ob->id.name + 2, "Cube") == 0 && ob->adt) {
      for (auto *nlt = static_cast<NlaTrack *>(ob->adt->nla_tracks.first); nlt; nlt = nlt->next) {
        out.emplace_back((nlt->flag & NLATRACK_SELECTED) != 0, (nlt->flag & NLATRACK_ACTIVE) != 0);
      }
    }
  }
  QVO_free_document_data(qfd);
  return out;
}

/* Shift+A over the track list adds a track at the top that is the one selected and active; the
 * track it was added for is no longer selected, so a second add does not add for it again. */
TEST_F(NlaWindow, AddTracksByKeysSelectsOnlyTheNewTrack)
{
  const fs::path document =
      document_with("tracks.quorv", 41, [](Scene *, AnimData *adt, bAction *act) {
        NlaTrack *low = QKE_nlatrack_create(adt, nullptr);
        NlaStrip *strip = QKE_nlastrip_create(act);
        ASSERT_NE(strip, nullptr);
        strip->start = 20.0f;
        strip->end = 60.0f;
        strip->flag = NLASTRIP_FLAG_TWEAKUSER;
        ASSERT_TRUE(QKE_nlatrack_insert_strip(low, strip));
        low->flag = NLATRACK_SELECTED;
      });
  ASSERT_FALSE(document.empty());
  open(document.string());
  if (HasFatalFailure()) {
    return;
  }
  int x = -1, y = -1;
  QV_wait_until(
      [&] {
        QV_xtest_sync(display);
        return red_pixels(&x, &y) > 200;
      },
      std::chrono::seconds(30), std::chrono::milliseconds(100));
  ASSERT_GE(x, 0) << "the strip never showed\n" << output();
  /* The track list lies left of the strips, on the track's row. */
  pointer_to(NLA_CHANNEL_WIDTH / 2, y);
  QV_xtest_sync(display);
  press(XK_a, {XK_Shift_L});
  const fs::path added = save_copy(document, "added.quorv");
  close_window();
  expect_clean_end(wait_exit());
  EXPECT_EQ(read_track_flags(added),
            (std::vector<std::pair<bool, bool>>{{false, false}, {true, true}}))
      << output();
}

} // namespace
