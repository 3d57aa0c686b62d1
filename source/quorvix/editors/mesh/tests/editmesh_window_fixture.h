/* The real program for the mesh editor's window tests (on the kernel program window): the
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
#include "QVI_math_matrix.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

/* After the data types: it brings Xlib, whose macros would clash with their names. */
#include "kernel_program_window.h"

#include <gtest/gtest.h>

/* After gtest: Xlib's macros would clash with its names. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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

/* The 3D view's main region of a document, as the program last drew it. */
struct MeshWindowView {
  rcti winrct{};
  short winx = 0, winy = 0;
  float persmat[4][4] = {};
  float viewquat[4] = {};
  bool found = false;
};

/* The main region of the document's 3D view (the last one, with several), or null. */
inline ARegion *mesh_window_view_region(const QuorvFileData *qfd)
{
  ARegion *found = nullptr;
  for (ScrArea *area = qfd->curscreen ? static_cast<ScrArea *>(qfd->curscreen->areabase.first)
                                      : nullptr;
       area; area = area->next) {
    for (ARegion *r = static_cast<ARegion *>(area->regionbase.first);
         area->spacetype == SPACE_VIEW3D && r; r = r->next) {
      if (r->regiontype == RGN_TYPE_WINDOW && r->regiondata) {
        found = r;
      }
    }
  }
  return found;
}

inline MeshWindowView mesh_window_view(const QuorvFileData *qfd)
{
  MeshWindowView view;
  if (const ARegion *r = mesh_window_view_region(qfd)) {
    const RegionView3D *rv3d = static_cast<const RegionView3D *>(r->regiondata);
    view.winrct = r->winrct;
    view.winx = r->winx;
    view.winy = r->winy;
    std::memcpy(view.persmat, rv3d->persmat, sizeof(view.persmat));
    std::memcpy(view.viewquat, rv3d->viewquat, sizeof(view.viewquat));
    view.found = true;
  }
  return view;
}

/* The region pixel (from the bottom left) of a world position and its depth; false behind the
 * eye. */
inline bool mesh_window_project(const MeshWindowView &view, const float world[3], float *x,
                                float *y, float *depth = nullptr)
{
  float p[4];
  for (int j = 0; j < 4; j++) {
    p[j] = world[0] * view.persmat[0][j] + world[1] * view.persmat[1][j] +
           world[2] * view.persmat[2][j] + view.persmat[3][j];
  }
  if (p[3] <= 0.0f) {
    return false;
  }
  *x = float(view.winx / 2) * (1.0f + p[0] / p[3]);
  *y = float(view.winy / 2) * (1.0f + p[1] / p[3]);
  if (depth) {
    *depth = p[2] / p[3];
  }
  return true;
}

/* The cube of a saved document: its vertices in object and world space, its edges with their
 * selection, its face count and the 3D view as drawn. */
struct MeshWindowCube {
  std::vector<std::array<float, 3>> local, world;
  std::vector<std::array<int, 2>> edges;
  std::vector<bool> edge_selected;
  int faces = -1;
  MeshWindowView view;
};

inline bool mesh_window_read_cube(const std::filesystem::path &path, MeshWindowCube *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  Object *cube = mesh_window_find_object(qfd->main, "Cube");
  if (const Mesh *me = cube ? static_cast<const Mesh *>(cube->data) : nullptr; me && me->mvert) {
    for (int i = 0; i < me->totvert; i++) {
      std::array<float, 3> l = {me->mvert[i].co[0], me->mvert[i].co[1], me->mvert[i].co[2]}, w;
      QVI_m4_transform_point_to(w.data(), cube->obmat, l.data());
      out->local.push_back(l);
      out->world.push_back(w);
    }
    for (int i = 0; me->medge && i < me->totedge; i++) {
      out->edges.push_back({int(me->medge[i].v1), int(me->medge[i].v2)});
      out->edge_selected.push_back((me->medge[i].flag & 1) != 0);
    }
    out->faces = me->totface;
  }
  out->view = mesh_window_view(qfd);
  QVO_free_document_data(qfd);
  return cube != nullptr;
}

class MeshWindowTest : public KernelProgramWindow
{
protected:
  XWindowAttributes attributes{};

  /* The start-up document, read; the caller frees it. */
  QuorvFileData *startup_document()
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    return qfd;
  }

  /* Writes qfd to folder/name and frees it; empty when it was not written. */
  std::filesystem::path write_document(QuorvFileData *qfd, const char *name)
  {
    const std::filesystem::path document = folder / name;
    const bool written = QVO_write_file(qfd->main, document.c_str(), 0, nullptr) == 1;
    EXPECT_TRUE(written) << document;
    QVO_free_document_data(qfd);
    return written ? document : std::filesystem::path();
  }

  /* Moves the pointer to a region pixel (from the bottom left) of the 3D view. */
  void point_at(const MeshWindowView &view, int x, int y)
  {
    using namespace std::chrono_literals;
    const int wx = view.winrct.xmin + x, wy = view.winrct.ymin + y;
    XTestFakeMotionEvent(display, -1, origin_x + wx, origin_y + attributes.height - 1 - wy, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }

  /* folder/cube.quorv: the start-up document with every element of the cube selected, in
   * vertex select mode. */
  std::filesystem::path selected_cube_document()
  {
    QuorvFileData *qfd = startup_document();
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
    return write_document(qfd, "cube.quorv");
  }

  /* selected_cube_document read back, changed by edit (on the read document) and written as
   * folder/name; empty when any step failed. */
  template <typename Edit>
  std::filesystem::path edited_cube_document(const char *name, Edit &&edit)
  {
    if (selected_cube_document().empty()) {
      return {};
    }
    QuorvFileData *qfd = QVO_read_document_file((folder / "cube.quorv").c_str(), nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    edit(qfd);
    return write_document(qfd, name);
  }

  /* Starts the program on document (then the extra arguments) and puts the pointer in the
   * middle of its window. */
  void open(const std::filesystem::path &document, const std::vector<std::string> &extra = {})
  {
    using namespace std::chrono_literals;
    std::vector<std::string> args = {document.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), args);
    ASSERT_GE(pid, 0);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u) << "no window opened\n" << program_output();
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    Window child;
    ASSERT_TRUE(XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0,
                                      &origin_x, &origin_y, &child));
    ASSERT_TRUE(QV_xtest_sync(display)) << "the program never answered";
    XTestFakeMotionEvent(display, -1, origin_x + attributes.width / 2,
                         origin_y + attributes.height / 2, 0);
    XSync(display, False);
    QV_xtest_sync(display);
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
