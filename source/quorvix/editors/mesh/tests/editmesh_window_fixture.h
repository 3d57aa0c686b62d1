/* The real program for the mesh editor's window tests: a temporary folder, the Xvfb display, the
 * start-up document with the whole cube selected, the program started on it with the pointer in
 * the middle of its window (the start-up layout's 3D view), keys by XTest and saves by Ctrl+S. */
#pragma once

#include "qv_test_xvfb.h"

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

/* After gtest: Xlib's macros would clash with its names. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <unistd.h>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

inline Object *mesh_window_find_object(Main *main, const char *name)
{
  for (Object *ob = static_cast<Object *>(main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (std::strcmp(ob->id.name + 2, name) == 0) {
      return ob;
    }
  }
  return nullptr;
}

class MeshWindowTest : public ::testing::Test
{
protected:
  std::filesystem::path folder;
  Display *display = nullptr;
  pid_t pid = -1;
  Window window = 0;
  XWindowAttributes attributes{};
  int origin_x = 0, origin_y = 0; /* the window's top left on the screen */

  void SetUp() override
  {
    QV_XVFB_REQUIRE();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qv_mesh_window_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    folder = std::filesystem::canonical(pattern);
    display = XOpenDisplay(QV_xvfb_display().c_str());
    ASSERT_NE(display, nullptr);
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
  }
  void TearDown() override
  {
    QV_test_program_stop(&pid);
    if (display) {
      XCloseDisplay(display);
      QKE_free_all();
      QKE_userdef_free();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  /* folder/cube.quorv: the start-up document with every element of the cube selected, in
   * vertex select mode. */
  std::filesystem::path selected_cube_document()
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    Object *cube = mesh_window_find_object(qfd->main, "Cube");
    EXPECT_NE(cube, nullptr);
    if (cube && cube->data) {
      Mesh *me = static_cast<Mesh *>(cube->data);
      EXPECT_EQ(me->totvert, 8);
      for (int i = 0; i < me->totvert; i++) {
        me->mvert[i].flag |= 1;
      }
      for (int i = 0; i < me->totedge; i++) {
        me->medge[i].flag |= 1;
      }
      for (int i = 0; i < me->totface; i++) {
        me->mface[i].flag |= 2;
      }
    }
    if (qfd->curscene && qfd->curscene->toolsettings) {
      qfd->curscene->toolsettings->selectmode = 1; /* vertices */
    }
    const std::filesystem::path document = folder / "cube.quorv";
    EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    QVO_free_document_data(qfd);
    return document;
  }

  /* Starts the program on document and puts the pointer in the middle of its window. */
  void open(const std::filesystem::path &document)
  {
    using namespace std::chrono_literals;
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), document.string());
    ASSERT_GE(pid, 0);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u) << "no window opened";
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    Window child;
    ASSERT_TRUE(XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0,
                                      &origin_x, &origin_y, &child));
    std::this_thread::sleep_for(2s);
    XTestFakeMotionEvent(display, -1, origin_x + attributes.width / 2,
                         origin_y + attributes.height / 2, 0);
    XSync(display, False);
    std::this_thread::sleep_for(500ms);
  }

  /* selected_cube_document opened; empty when either failed. */
  std::filesystem::path open_selected_cube()
  {
    const std::filesystem::path document = selected_cube_document();
    if (document.empty()) {
      return {};
    }
    open(document);
    return HasFatalFailure() ? std::filesystem::path() : document;
  }

  void key(KeySym sym, std::initializer_list<unsigned long> modifiers = {})
  {
    QV_xtest_key(display, sym, modifiers);
  }

  void type(const char *text)
  {
    for (const char *c = text; *c; c++) {
      if (std::isupper(static_cast<unsigned char>(*c))) {
        key(XK_a + KeySym(std::tolower(*c) - 'a'), {XK_Shift_L});
      }
      else {
        key(*c == ' ' ? XK_space : KeySym(static_cast<unsigned char>(*c)));
      }
    }
  }

  /* Ctrl+S, then a copy of the document once it has been written anew (empty: it was not). */
  std::filesystem::path save_copy(const std::filesystem::path &document, const char *name)
  {
    return QV_xtest_save_copy(display, document.string(), (folder / name).string());
  }

  std::string program_output()
  {
    std::ifstream in(folder / "out.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};
