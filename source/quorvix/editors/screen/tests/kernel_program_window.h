/* The real program in a window, with the kernel also started in the test itself, for tests that
 * build documents for the program and read back what it saved. */
#pragma once

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "screen_types.h"
#include "space_types.h"

#include "program_window.h"

#include <filesystem>
#include <initializer_list>

class KernelProgramWindow : public ProgramWindow
{
protected:
  void SetUp() override
  {
    ProgramWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    install_hooks();
    QVO_register_datablock_types();
  }
  void TearDown() override
  {
    const bool made = display != nullptr;
    ProgramWindow::TearDown();
    if (made) {
      QKE_free_all();
      QKE_userdef_free();
    }
  }
  /* The modules above the kernel whose behaviour the test's documents need. */
  virtual void install_hooks() {}

  /* Presses the key and waits until the program has handled it. */
  void press(KeySym sym, std::initializer_list<unsigned long> modifiers = {})
  {
    QV_xtest_key(display, sym, modifiers);
  }
  void click_at(int x, int y, unsigned int which)
  {
    pointer_to(x, y);
    QV_xtest_sync(display);
    button(which, true);
    button(which, false);
    QV_xtest_sync(display);
  }
  /* The last area of screen (may be null) that shows a 3D view; null when none does. */
  static ScrArea *view3d_area(bScreen *screen)
  {
    ScrArea *view = nullptr;
    for (auto *area = static_cast<ScrArea *>(screen ? screen->areabase.first : nullptr); area;
         area = area->next) {
      if (area->spacetype == SPACE_VIEW3D) {
        view = area;
      }
    }
    return view;
  }
  /* The area shows sl, a new space of type spacetype, in front of its 3D view, which keeps its
   * regions as a space an area no longer shows does. */
  static void show_space(ScrArea *area, SpaceLink *sl, int spacetype)
  {
    auto *v3d = static_cast<SpaceLink *>(area->spacedata.first);
    v3d->regionbase = area->regionbase;
    area->regionbase = sl->regionbase;
    sl->regionbase = {nullptr, nullptr};
    QVI_list_push_front(&area->spacedata, sl);
    area->spacetype = area->butspacetype = char(spacetype);
  }
  /* The start-up document saved as name in the test's folder with its 3D view's area showing
   * the space make creates (of type spacetype); empty when that failed. */
  std::filesystem::path startup_document_showing(SpaceLink *(*make)(const bContext *),
                                                 int spacetype, const char *name)
  {
    extern const unsigned char wm_startup_document_data[];
    extern const int wm_startup_document_size;
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    if (!qfd) {
      return {};
    }
    ScrArea *view = view3d_area(qfd->curscreen);
    std::filesystem::path document;
    if (view) {
      bContext *C = CTX_create();
      CTX_set_area(C, view);
      SpaceLink *sl = make(C);
      CTX_free(C);
      show_space(view, sl, spacetype);
      document = folder / name;
      Main *saved_main = QKE_globals.main;
      QKE_globals.main = qfd->main;
      if (QVO_write_file(qfd->main, document.c_str(), 0, nullptr) != 1) {
        document.clear();
      }
      QKE_globals.main = saved_main;
    }
    QVO_free_document_data(qfd);
    return document;
  }
  /* Runs the program on the start-up document showing that space in its 3D view's area and
   * waits until the window's picture rests (*shot). */
  void open_showing(SpaceLink *(*make)(const bContext *), int spacetype, WindowShot *shot)
  {
    const std::filesystem::path document = startup_document_showing(make, spacetype,
                                                                     "showing.quorv");
    ASSERT_FALSE(document.empty());
    open(document.string());
    if (testing::Test::HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(wait_for([](const WindowShot &s) { return s.width > 0; }, shot));
    settle(shot);
  }
  /* Types text through the keys of a US keyboard that make its characters (printable ASCII). */
  void type_text(const std::string &text)
  {
    static const std::string shifted = "~!@#$%^&*()_+{}|:\"<>?", base = "`1234567890-=[]\\;',./";
    for (char c : text) {
      const size_t at = shifted.find(c);
      if (c >= 'A' && c <= 'Z') {
        key(KeySym(c - 'A' + 'a'), {XK_Shift_L});
      }
      else if (at != std::string::npos) {
        key(KeySym((unsigned char)base[at]), {XK_Shift_L});
      }
      else {
        key(c == ' ' ? XK_space : KeySym((unsigned char)c));
      }
    }
    QV_xtest_sync(display);
  }

  /* Ctrl+S, then a copy of the saved document under name in the test's folder; empty when the
   * program wrote nothing. */
  std::filesystem::path save_copy(const std::filesystem::path &document, const char *name)
  {
    return QV_xtest_save_copy(display, document.string(), (folder / name).string());
  }
};
