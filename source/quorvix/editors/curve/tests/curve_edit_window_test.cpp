/* Curve and text editing in the real program driven by XTest: typing into a text object with a
 * bold selection and emptying it with Ctrl+Backspace; on a Bezier curve a click on its last
 * point, Ctrl+click adding a point after it, select all and Alt+C closing it. Each state is
 * saved with Ctrl+S and read back. */

#include "qv_test_xvfb.h"

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"

#include "curve_types.h"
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

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

/* What a saved document holds of the object named "Edited". */
struct SavedEdited {
  bool found = false;
  int mode = 0;
  std::string text;
  std::string bold; /* '1' per bold character */
  int splines = 0, points = 0, flagu = 0;
  std::string selected; /* '1' per Bezier point with its centre selected */
};

bool read_edited(const fs::path &path, SavedEdited *out)
{
  *out = SavedEdited{};
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  for (Object *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (std::strcmp(ob->id.name + 2, "Edited") != 0 || !ob->data) {
      continue;
    }
    out->found = true;
    out->mode = ob->mode;
    const Curve *cu = static_cast<const Curve *>(ob->data);
    out->text = cu->str ? cu->str : "";
    for (int i = 0; cu->strinfo && i < cu->len; i++) {
      out->bold += (cu->strinfo[i].flag & 1) ? '1' : '0';
    }
    out->splines = QVI_list_count(&cu->nurb);
    if (const Nurb *nu = static_cast<const Nurb *>(cu->nurb.first); nu && nu->bezt) {
      out->points = nu->pntsu;
      out->flagu = nu->flagu;
      for (int i = 0; i < nu->pntsu; i++) {
        out->selected += (nu->bezt[i].f2 & 1) ? '1' : '0';
      }
    }
  }
  QVO_free_document_data(qfd);
  return true;
}

/* The point the start-up 3D view turns about, which it draws at the middle of its region. */
void view_centre(QuorvFileData *qfd, float r_centre[3])
{
  r_centre[0] = r_centre[1] = r_centre[2] = 0.0f;
  bScreen *screen = qfd->curscreen;
  for (ScrArea *area = screen ? static_cast<ScrArea *>(screen->areabase.first) : nullptr; area;
       area = area->next) {
    if (area->spacetype != SPACE_VIEW3D) {
      continue;
    }
    for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_WINDOW && region->regiondata) {
        const RegionView3D *rv3d = static_cast<const RegionView3D *>(region->regiondata);
        for (int i = 0; i < 3; i++) {
          r_centre[i] = -rv3d->ofs[i];
        }
        return;
      }
    }
  }
}

/* The middle of the 3D view's main region of a document saved by the running program, in
 * window pixels with the origin at the top left (window height h). */
bool saved_view_middle(const fs::path &path, int h, int *r_x, int *r_y)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  bool found = false;
  for (ScrArea *area = qfd->curscreen ? static_cast<ScrArea *>(qfd->curscreen->areabase.first)
                                      : nullptr;
       area && !found; area = area->next) {
    if (area->spacetype != SPACE_VIEW3D) {
      continue;
    }
    for (ARegion *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_WINDOW && region->winrct.xmax > region->winrct.xmin) {
        *r_x = (region->winrct.xmin + region->winrct.xmax) / 2;
        *r_y = h - 1 - (region->winrct.ymin + region->winrct.ymax) / 2;
        found = true;
        break;
      }
    }
  }
  QVO_free_document_data(qfd);
  return found;
}

class CurveEditWindow : public KernelProgramWindow
{
protected:
  int x = 0, y = 0, left = 0, top = 0, height = 0;

  void key(KeySym sym, std::initializer_list<unsigned long> modifiers = {})
  {
    QV_xtest_key(display, sym, modifiers);
  }
  void move(int px, int py)
  {
    XTestFakeMotionEvent(display, -1, px, py, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
  void click(unsigned int button, std::initializer_list<unsigned long> modifiers = {})
  {
    for (unsigned long m : modifiers) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, 0);
    }
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    for (unsigned long m : modifiers) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), False, 0);
    }
    XSync(display, False);
    QV_xtest_sync(display);
  }
  fs::path save_copy(const fs::path &document, const char *name)
  {
    return QV_xtest_save_copy(display, document.string(), (folder / name).string());
  }
  std::string program_output()
  {
    std::ifstream in(folder / "out.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  /* The start-up document with a new object "Edited" of type, the only selected and active
   * one; fill builds its data. */
  template <typename Fill> fs::path document_with(int type, Fill fill)
  {
    QuorvFileData *qfd =
        QVO_read_document_memory(wm_startup_document_data, wm_startup_document_size, nullptr);
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return {};
    }
    Main *saved_main = QKE_globals.main;
    QKE_globals.main = qfd->main;
    Scene *scene = qfd->curscene;
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      base->flag &= ~1;
      if (base->object) {
        base->object->flag = short(base->flag);
      }
    }
    Object *ob = QKE_object_add_of_type(scene, type);
    EXPECT_NE(ob, nullptr);
    QKE_id_rename(&ob->id, "Edited");
    Base *base = QKE_scene_find_base(ob, scene);
    base->lay = ob->lay = scene->lay;
    base->flag |= 1;
    ob->flag = short(base->flag);
    scene->basact = base;
    float centre[3];
    view_centre(qfd, centre);
    fill(ob, centre);
    const fs::path document = folder / "edited.quorv";
    EXPECT_EQ(QVO_write_file(qfd->main, document.c_str(), 0, nullptr), 1);
    QKE_globals.main = saved_main;
    QVO_free_document_data(qfd);
    return document;
  }
  /* The program on a document of an empty text object, written as *document. */
  void start_on_an_empty_text(fs::path *document)
  {
    *document = document_with(OB_TEXT, [](Object *ob, const float *) {
      Curve *cu = static_cast<Curve *>(ob->data);
      cu->str[0] = 0;
      cu->len = 0;
      cu->pos = 0;
    });
    ASSERT_FALSE(document->empty());
    start(*document);
  }
  void start(const fs::path &document)
  {
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), document.string());
    ASSERT_GE(pid, 0);
    const Window window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u) << "no window opened";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    ASSERT_TRUE(QV_xtest_sync(display)) << "the program never answered";
    x = attributes.x + attributes.width / 2;
    y = attributes.y + attributes.height / 2;
    top = attributes.y;
    left = attributes.x;
    height = attributes.height;
    move(x, y);
  }
};

TEST_F(CurveEditWindow, TypingBoldingAndEmptyingAText)
{
  fs::path document;
  start_on_an_empty_text(&document);
  if (HasFatalFailure()) {
    return;
  }
  key(XK_Tab);
  key(XK_a);
  key(XK_b);
  key(XK_c);
  key(XK_Left, {XK_Shift_L});
  key(XK_Left, {XK_Shift_L});
  key(XK_b, {XK_Control_L});
  key(XK_Tab);
  const fs::path bolded = save_copy(document, "bolded.quorv");
  key(XK_Tab);
  key(XK_BackSpace, {XK_Control_L});
  key(XK_Tab);
  const fs::path emptied = save_copy(document, "emptied.quorv");
  QV_test_program_stop(&pid);

  SavedEdited state;
  ASSERT_FALSE(bolded.empty()) << "nothing saved after typing; program output:\n"
                               << program_output();
  ASSERT_TRUE(read_edited(bolded, &state));
  ASSERT_TRUE(state.found);
  EXPECT_EQ(state.text, "abc");
  EXPECT_EQ(state.bold, "011") << "Ctrl+B bolds the two selected characters";
  EXPECT_FALSE(state.mode & OB_MODE_EDIT);

  ASSERT_FALSE(emptied.empty()) << "nothing saved after Ctrl+Backspace";
  ASSERT_TRUE(read_edited(emptied, &state));
  EXPECT_EQ(state.text, "") << "Ctrl+Backspace empties the text";
}

/* Keys of a national layout typing into a 3D text: each character goes in whole, the euro sign
 * beyond Latin-1 too, Backspace takes one whole, and the saved text is their UTF-8. */
TEST_F(CurveEditWindow, TypingCharactersBeyondAsciiIntoAText)
{
  fs::path document;
  start_on_an_empty_text(&document);
  if (HasFatalFailure()) {
    return;
  }
  key(XK_Tab);
  for (KeySym sym : {KeySym(XK_v), KeySym(XK_eacute), KeySym(XK_EuroSign), KeySym(XK_ssharp),
                     KeySym(XK_EuroSign)}) {
    key(sym);
  }
  key(XK_BackSpace);
  key(XK_Tab);
  const fs::path typed = save_copy(document, "typed.quorv");
  QV_test_program_stop(&pid);

  SavedEdited state;
  ASSERT_FALSE(typed.empty()) << "nothing saved after typing; program output:\n"
                              << program_output();
  ASSERT_TRUE(read_edited(typed, &state));
  ASSERT_TRUE(state.found);
  EXPECT_EQ(state.text, "v\xc3\xa9\xe2\x82\xac\xc3\x9f");
}

TEST_F(CurveEditWindow, ClickCtrlClickSelectAllAndCyclic)
{
  /* Two points: the last at the middle of the view, the first far off to the side. */
  const fs::path document = document_with(OB_CURVE, [](Object *ob, const float *centre) {
    Curve *cu = static_cast<Curve *>(ob->data);
    cu->flag |= CU_3D;
    Nurb *nu = MEM_calloc_struct<Nurb>("test nurb");
    nu->type = CU_BEZIER;
    nu->pntsu = 2;
    nu->pntsv = 1;
    nu->resolu = nu->resolv = 12;
    nu->bezt = MEM_calloc_array<BezTriple>(2, "test bezt");
    for (int i = 0; i < 2; i++) {
      BezTriple &b = nu->bezt[i];
      for (int k = 0; k < 3; k++) {
        b.vec[k][0] = centre[0] + (i == 0 ? -40.0f : 0.0f) + float(k - 1) * 1.5f;
        b.vec[k][1] = centre[1];
        b.vec[k][2] = centre[2];
      }
      b.h1 = b.h2 = HD_ALIGN;
      b.radius = b.weight = 1.0f;
    }
    QVI_list_push_back(&cu->nurb, nu);
  });
  ASSERT_FALSE(document.empty());
  start(document);
  key(XK_Tab);
  const fs::path editing = save_copy(document, "editing.quorv");
  ASSERT_FALSE(editing.empty()) << "nothing saved after Tab; program output:\n"
                                << program_output();
  int mx = 0, my = 0;
  ASSERT_TRUE(saved_view_middle(editing, height, &mx, &my)) << "no 3D view in the document";
  x = left + mx;
  y = top + my;
  move(x, y);
  /* Selecting is on the right button. */
  click(3);
  const fs::path picked = save_copy(document, "picked.quorv");
  move(x + 60, y - 40);
  click(1, {XK_Control_L});
  move(x, y);
  const fs::path added = save_copy(document, "added.quorv");
  /* With the new point selected A deselects, a second A selects every point. */
  key(XK_a);
  key(XK_a);
  key(XK_c, {XK_Alt_L});
  const fs::path closed = save_copy(document, "closed.quorv");
  QV_test_program_stop(&pid);

  SavedEdited state;
  ASSERT_FALSE(picked.empty()) << "nothing saved after the click; program output:\n"
                               << program_output();
  ASSERT_TRUE(read_edited(picked, &state));
  ASSERT_TRUE(state.found);
  EXPECT_TRUE(state.mode & OB_MODE_EDIT);
  EXPECT_EQ(state.selected, "01") << "the click picks the last point";

  ASSERT_FALSE(added.empty()) << "nothing saved after Ctrl+click";
  ASSERT_TRUE(read_edited(added, &state));
  EXPECT_EQ(state.points, 3) << "Ctrl+click adds a point";
  EXPECT_EQ(state.selected, "001") << "after the last one, selected alone";

  ASSERT_FALSE(closed.empty()) << "nothing saved after Alt+C";
  ASSERT_TRUE(read_edited(closed, &state));
  EXPECT_EQ(state.selected, "111");
  EXPECT_TRUE(state.flagu & CU_NURB_CYCLIC) << "Alt+C makes the spline cyclic";
}

} // namespace
