/* Helpers for the window-layout tests: screens, areas, regions, spaces and window managers built
 * by hand in the current main database, saved as documents and read back with the reader, and
 * the blocks of a saved screen listed by their struct names. Everything built and read is freed
 * through the kernel's per-type frees, as the program frees it. */
#pragma once

#include "datablock_fixture.h"
#include "record_builders.h"

#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "readfile_intern.h"
#include "screen_io.h"

#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "SDNA.h"

#include "object_types.h"
#include "outliner_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qvo_screentest
{

using qvo_records::add_area;
using qvo_records::add_edge;
using qvo_records::add_region;
using qvo_records::add_vert;

using qvo_dbtest::block_of;
using qvo_dbtest::record_of;
using qvo_dbtest::serialize;
using qvo_dbtest::store_address;

/* A guarded text of exactly content's length plus its terminator. */
inline char *make_text(const std::string &content, const char *tag)
{
  char *text = static_cast<char *>(MEM_alloc_block_zeroed(content.size() + 1, tag));
  std::memcpy(text, content.data(), content.size());
  return text;
}

/* The label of every block from the first window-manager or screen record on: "SN" and "WM" for
 * the records, the struct name for struct blocks, "raw <length>" for raw blocks; up to the next
 * block that is neither a screen, a window manager nor "DATA". With heads, each label is
 * followed by the block's length and record count. */
inline std::vector<std::string> layout_blocks(const Document &doc, bool heads = false)
{
  SDNA *sdna = SDNA_from_program_blob();
  std::vector<std::string> out;
  bool inside = false;
  for (const Block &block : doc.blocks) {
    std::string suffix;
    if (heads) {
      suffix.append(" ").append(std::to_string(block.head.len));
      suffix.append(" ").append(std::to_string(block.head.nr));
    }
    if (block.code == "SN" || block.code == "WM") {
      inside = true;
      out.push_back(block.code + suffix);
      continue;
    }
    if (!inside) {
      continue;
    }
    if (block.code != "DATA") {
      break;
    }
    if (block.head.SDNAnr == 0) {
      out.push_back("raw " + std::to_string(block.head.len) + suffix);
    } else {
      const short *entry = sdna->struct_table[block.head.SDNAnr];
      std::string name = sdna->type_names[entry[0]];
      if (block.head.nr != 1 && !heads) {
        name += " x" + std::to_string(block.head.nr);
      }
      out.push_back(name + suffix);
    }
  }
  SDNA_free(sdna);
  return out;
}

/* Kernel frees and reader slots installed, a current main database the test fills, and the
 * reads of the test; everything is freed through the kernel afterwards. */
struct ScreenFixture : testing::Test {
  Main *main = nullptr;
  TempDir dir;
  std::vector<QuorvFileData *> reads;
  QVO_ReadHooks saved_read_hooks = {};

  void SetUp() override
  {
    QKE_kernel_init();
    QVO_register_datablock_types();
    QVO_install_pose_releases();
    saved_read_hooks = QVO_read_hooks;
    QKE_globals_init();
    main = QKE_globals.main;
  }

  void TearDown() override
  {
    for (QuorvFileData *qfd : reads) {
      QKE_main_destroy(qfd->main);
      if (qfd->user) {
        MEM_free_block(qfd->user);
      }
      MEM_free_block(qfd);
    }
    QKE_main_destroy(main);
    QKE_globals.main = nullptr;
    QVO_settings_folder_set(nullptr);
    QVO_read_hooks = saved_read_hooks;
  }

  /* A zeroed data block of struct T with one user, appended to its list of m. */
  template <typename T> static T *add_to(Main *m, short code, const char *name)
  {
    return qvo_records::add_id_block<T>(m, code, name);
  }
  template <typename T> T *add(short code, const char *name) { return add_to<T>(main, code, name); }

  bScreen *add_screen(const char *name) { return add<bScreen>(ID_SR, name); }

  static RegionView3D *add_view_state(ARegion *region, float dist)
  {
    RegionView3D *rv3d = MEM_calloc_struct<RegionView3D>("test RegionView3D");
    rv3d->dist = dist;
    rv3d->persp = RV3D_PERSP;
    rv3d->viewquat[0] = 1.0f;
    region->regiondata = rv3d;
    return rv3d;
  }

  /* A zeroed space of struct T and spacetype, appended to the area's spaces. */
  template <typename T> static T *add_space(ScrArea *area, int spacetype)
  {
    T *space = MEM_calloc_struct<T>("test space");
    reinterpret_cast<SpaceLink *>(space)->spacetype = spacetype;
    QVI_list_push_back(&area->spacedata, space);
    return space;
  }

  static View3D *add_view3d(ScrArea *area)
  {
    View3D *v3d = add_space<View3D>(area, SPACE_VIEW3D);
    v3d->dist = 10.0f;
    v3d->viewquat[0] = 1.0f;
    v3d->persp = RV3D_PERSP;
    v3d->lay = 1;
    v3d->layact = 1;
    return v3d;
  }

  static ConsoleLine *add_console_line(ListBase *lines, const std::string &text)
  {
    ConsoleLine *cl = MEM_calloc_struct<ConsoleLine>("test ConsoleLine");
    cl->line = make_text(text, "test console text");
    cl->len = int(text.size());
    cl->len_alloc = int(text.size());
    cl->cursor = int(text.size());
    QVI_list_push_back(lines, cl);
    return cl;
  }

  wmWindowManager *add_windowmanager(const char *name) { return add<wmWindowManager>(ID_WM, name); }

  static wmWindow *add_window(wmWindowManager *wm, bScreen *screen, int winid)
  {
    wmWindow *win = MEM_calloc_struct<wmWindow>("test wmWindow");
    win->screen = screen;
    win->winid = winid;
    win->sizex = 800;
    win->sizey = 600;
    QVI_list_push_back(&wm->windows, win);
    return win;
  }

  /* The main saved as a document file, as a reader sees its bytes. */
  Bytes save(Main *m = nullptr)
  {
    const std::string path = (dir / "layout.quorv").string();
    EXPECT_EQ(QVO_write_file(m ? m : main, path.c_str(), 0, nullptr), 1);
    return read_document_file(path);
  }

  /* A whole read from memory; the fixture frees the result. */
  QuorvFileData *read_result(const Bytes &bytes)
  {
    QuorvFileData *qfd = qvo_dbtest::read_memory(bytes);
    if (qfd) {
      reads.push_back(qfd);
    }
    return qfd;
  }
  Main *read(const Bytes &bytes)
  {
    QuorvFileData *qfd = read_result(bytes);
    return qfd ? qfd->main : nullptr;
  }

  template <typename T> static T *nth(ListBase &list, int n = 0)
  {
    return static_cast<T *>(QVI_list_link_at(&list, n));
  }
};

} // namespace qvo_screentest
