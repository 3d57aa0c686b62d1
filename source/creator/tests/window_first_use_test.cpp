/* The program's window as a new user meets it, driven with XTest at 1280 x 1024: File > New
 * leaves the window following the pointer, the 3D header's mode menu changes the mode, the
 * tool shelf's redo panel re-runs the last operator with a changed value, and the title names
 * only a document that has a name. */

#include "run_program.h"

#include "QKE_document.h"
#include "QVO_readfile.h"

#include "brush_types.h"
#include "object_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <fstream>
#include <array>
#include <map>
#include <vector>
#include <string>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

/* Over the 3D view, above the cube. */
constexpr int kViewX = 400, kViewY = 300;
/* The info header's File menu; the 3D header's mode menu. */
constexpr int kFileX = 82, kFileY = 19, kModeX = 266, kModeY = 930;

/* Each draw of the 3D header writes the context's mode and the mode menu's label. */
const char *const header_probe = R"PY(
import qpy
cls = qpy.types.VIEW3D_HT_header
def draw(self, context, original=cls.draw):
    original(self, context)
    text = self.layout.introspect()
    at = text.find("'tip':'''Mode'''")
    label = text[text.rfind("'draw_string':'''", 0, at) + 17:].split("'''")[0]
    with open('header.txt', 'w') as f:
        f.write(context.mode + '|' + label.strip())
cls.draw = draw
)PY";

/* The colours of a saved document's brushes. */
std::vector<std::array<float, 3>> saved_brush_colours(const fs::path &path)
{
  std::vector<std::array<float, 3>> colours;
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return colours;
  }
  for (auto *brush = static_cast<Brush *>(qfd->main->brushes.first); brush;
       brush = static_cast<Brush *>(brush->id.next)) {
    colours.push_back({brush->rgb[0], brush->rgb[1], brush->rgb[2]});
  }
  QVO_free_document_data(qfd);
  return colours;
}

struct SavedObject {
  float location[3] = {};
  int mode = 0;
};

/* The objects of a saved document by name. */
std::map<std::string, SavedObject> saved_objects(const fs::path &path)
{
  std::map<std::string, SavedObject> objects;
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return objects;
  }
  for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    SavedObject &saved = objects[ob->id.name + 2];
    std::copy(ob->loc, ob->loc + 3, saved.location);
    saved.mode = ob->mode;
  }
  QVO_free_document_data(qfd);
  return objects;
}

class WindowFirstUse : public KernelProgramWindow
{
protected:
  fs::path document;

  /* The program on a copy of the start-up document (with the extra arguments), resting. */
  void open_document(WindowShot *shot, const std::vector<std::string> &extra = {})
  {
    document = folder / "start.quorv";
    {
      std::ofstream out(document, std::ios::binary);
      out.write(reinterpret_cast<const char *>(wm_startup_document_data),
                wm_startup_document_size);
    }
    write_text_file(folder / "probe.py", header_probe);
    std::vector<std::string> args = {document.string(), "-P", "probe.py"};
    args.insert(args.end(), extra.begin(), extra.end());
    open(args);
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(
        wait_for([](const WindowShot &s) { return count_of(s, 0x393939) > 100000; }, shot))
        << output();
    pointer_to(kViewX, kViewY);
    settle(shot);
  }
  /* The header probe's last line once it reads wanted (up to 30 s). */
  std::string header_when(const std::string &wanted)
  {
    std::string said;
    QV_wait_until(
        [&] {
          QV_xtest_sync(display);
          said = read_text_file(folder / "header.txt");
          return said == wanted;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(50));
    return said;
  }
  /* Clicks, and waits until the window shows something new and rests. */
  bool click_changes(int x, int y, WindowShot *shot)
  {
    const WindowShot before = *shot;
    click(x, y);
    const bool changed = wait_changed(before, shot);
    settle(shot);
    return changed;
  }
  /* A click the program sees as hover, press and release, each handled before the next: a
   * field takes the press only once the pointer has made it active. */
  void slow_click(int x, int y)
  {
    pointer_to(x - 1, y);
    QV_xtest_sync(display);
    click(x, y);
  }
  /* The mode menu's item n places above its button (Object Mode is 1). */
  void choose_mode(int n, WindowShot *shot)
  {
    ASSERT_TRUE(click_changes(kModeX, kModeY, shot)) << "the mode menu did not open";
    click(kModeX - 20, kModeY - n * 21);
    settle(shot);
  }
  /* File > New over the 3D view, its question answered. */
  void file_new(WindowShot *shot)
  {
    pointer_to(kViewX, kViewY);
    press(XK_n, {XK_Control_L});
    press(XK_Return);
    settle(shot);
  }
};

/* The box of the pixels in which two shots differ. */
struct Box {
  int x0, y0, x1, y1;
};
Box changed_box(const WindowShot &a, const WindowShot &b)
{
  Box box = {a.width, a.height, -1, -1};
  for (int y = 0; y < a.height; y++) {
    for (int x = 0; x < a.width; x++) {
      const size_t i = size_t(y) * size_t(a.width) + size_t(x);
      if (a.pixels[i] != b.pixels[i]) {
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x),
               std::max(box.y1, y)};
      }
    }
  }
  return box;
}
bool same_in(const WindowShot &a, const WindowShot &b, const Box &box)
{
  for (int y = box.y0; y <= box.y1; y++) {
    for (int x = box.x0; x <= box.x1; x++) {
      const size_t i = size_t(y) * size_t(a.width) + size_t(x);
      if (a.pixels[i] != b.pixels[i]) {
        return false;
      }
    }
  }
  return true;
}

/* The reloaded window used to keep the pointer where it was at the reload: the click on File
 * dropped the 3D cursor there instead of opening the menu. */
TEST_F(WindowFirstUse, AfterNewAClickOnFileOpensTheFileMenu)
{
  WindowShot shot;
  start(&shot);
  ASSERT_FALSE(HasFatalFailure());
  pointer_to(kViewX, kViewY);
  settle(&shot);
  const WindowShot rest = shot;
  ASSERT_TRUE(click_changes(kFileX, kFileY, &shot)) << "File opened nothing";
  const WindowShot menu = shot;
  const Box box = changed_box(rest, menu);
  /* The menu hangs below File, taller than a few items. */
  ASSERT_GT(box.y1 - box.y0, 200);
  key(XK_Escape);
  settle(&shot);

  file_new(&shot);
  ASSERT_TRUE(click_changes(kFileX, kFileY, &shot)) << "File opened nothing after New";
  shot.save(QV_SCREENSHOT_DIR "/first_use_after_new.ppm");
  EXPECT_TRUE(same_in(menu, shot, box))
      << "not the File menu after New: see " << QV_SCREENSHOT_DIR "/first_use_after_new.ppm";
  key(XK_Escape);
  close_window();
  expect_clean_end(wait_exit());
}

/* The menu's choice used to reach the mode setter without its value: every item asked for
 * object mode. */
TEST_F(WindowFirstUse, TheModeMenuEntersEditModeAndShowsIt)
{
  WindowShot shot;
  open_document(&shot);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(header_when("OBJECT|Object Mode"), "OBJECT|Object Mode");
  const WindowShot before = shot;
  choose_mode(2, &shot);
  EXPECT_EQ(header_when("EDIT_MESH|Edit Mode"), "EDIT_MESH|Edit Mode") << output();
  EXPECT_FALSE(shot == before);
  const auto objects = saved_objects(save_copy(document, "edit.quorv"));
  ASSERT_TRUE(objects.count("Cube")) << output();
  EXPECT_EQ(objects.at("Cube").mode & 1, 1);
  close_window();
  expect_clean_end(wait_exit());
}

/* The tool-properties region was hidden in the start-up layout, so the tool shelf showed no
 * redo panel. Shift A > Mesh > Plane, then the panel's Location X set to 3 moves the plane
 * without adding another. */
TEST_F(WindowFirstUse, TheRedoPanelShowsTheLastOperatorAndRedoesItWhenAValueChanges)
{
  WindowShot shot;
  open_document(&shot);
  ASSERT_FALSE(HasFatalFailure());
  press(XK_t);
  settle(&shot);
  const WindowShot shelf = shot;
  press(XK_a, {XK_Shift_L});
  settle(&shot);
  /* The Add menu opens with Mesh under the pointer; resting on it opens its sub-menu to the
   * right, whose first item is Plane. */
  const WindowShot menu = shot;
  pointer_to(kViewX - 30, kViewY + 1);
  ASSERT_TRUE(wait_changed(menu, &shot)) << "no Mesh sub-menu";
  settle(&shot);
  /* Plane lights up under the pointer before the click. */
  const WindowShot submenu = shot;
  pointer_to(kViewX + 50, kViewY + 1);
  ASSERT_TRUE(wait_changed(submenu, &shot)) << "Plane did not light up";
  settle(&shot);
  click(kViewX + 50, kViewY + 1);
  settle(&shot);
  shot.save(QV_SCREENSHOT_DIR "/first_use_added.ppm");
  auto objects = saved_objects(save_copy(document, "added.quorv"));
  ASSERT_EQ(objects.size(), 4u) << "no plane added: see " << QV_SCREENSHOT_DIR "/first_use_added.ppm";
  ASSERT_TRUE(objects.count("Mesh"));
  EXPECT_FLOAT_EQ(objects.at("Mesh").location[0], 0.0f);
  /* The panel fills the foot of the shelf. */
  EXPECT_FALSE(same_in(shelf, shot, {0, 780, 150, 900})) << "no redo panel";

  /* Location X: the first field under the Location label. */
  const int field_x = 71, field_y = 904;
  pointer_to(field_x - 1, field_y);
  QV_xtest_sync(display);
  click(field_x, field_y);
  type_text("3");
  key(XK_Return);
  QV_xtest_sync(display);
  settle(&shot);
  shot.save(QV_SCREENSHOT_DIR "/first_use_redone.ppm");
  objects = saved_objects(save_copy(document, "redone.quorv"));
  EXPECT_EQ(objects.size(), 4u) << "the redo added another plane";
  ASSERT_TRUE(objects.count("Mesh")) << output();
  EXPECT_FLOAT_EQ(objects.at("Mesh").location[0], 3.0f) << "see " << QV_SCREENSHOT_DIR "/first_use_redone.ppm";
  close_window();
  expect_clean_end(wait_exit());
}

/* Vertex paint had no brush settings in the window: the tool shelf's brush panel sets the
 * colour through its picker (green and blue to 0 make the white brush red). */
TEST_F(WindowFirstUse, TheBrushColourIsSetInVertexPaint)
{
  WindowShot shot;
  open_document(&shot);
  ASSERT_FALSE(HasFatalFailure());
  press(XK_t);
  settle(&shot);
  choose_mode(4, &shot);
  ASSERT_EQ(header_when("PAINT_VERTEX|Vertex Paint"), "PAINT_VERTEX|Vertex Paint") << output();
  settle(&shot);
  shot.save(QV_SCREENSHOT_DIR "/first_use_vertex_paint.ppm");
  /* The swatch heads the panel under the tool shelf's own; the picker opens below it with its
   * R, G and B fields. */
  const WindowShot before = shot;
  slow_click(71, 133);
  ASSERT_TRUE(wait_changed(before, &shot))
      << "no colour picker: see " << QV_SCREENSHOT_DIR "/first_use_vertex_paint.ppm";
  settle(&shot);
  for (const int y : {373, 393}) {
    slow_click(89, y);
    type_text("0");
    key(XK_Return);
    QV_xtest_sync(display);
  }
  /* A click on the info header's empty middle closes the picker, keeping the colour. */
  slow_click(shot.width / 2 + 100, 10);
  pointer_to(kViewX, kViewY);
  settle(&shot);
  shot.save(QV_SCREENSHOT_DIR "/first_use_brush_colour.ppm");
  const auto colours = saved_brush_colours(save_copy(document, "painted.quorv"));
  ASSERT_EQ(colours.size(), 1u) << output();
  EXPECT_FLOAT_EQ(colours[0][0], 1.0f);
  EXPECT_FLOAT_EQ(colours[0][1], 0.0f) << "see " << QV_SCREENSHOT_DIR "/first_use_brush_colour.ppm";
  EXPECT_FLOAT_EQ(colours[0][2], 0.0f);
  close_window();
  expect_clean_end(wait_exit());
}

/* Each draw of the file browser's header writes the folder it shows. */
const char *const browser_probe = R"PY(
import qpy
cls = qpy.types.FILE_HT_header
def draw(self, context, original=cls.draw):
    original(self, context)
    with open('folder.txt', 'w') as f:
        f.write(context.space_data.params.directory)
cls.draw = draw
)PY";

/* A double click is a click, which entered the parent, and then the double click, which
 * entered the parent of that from the ".." now under the pointer. */
TEST_F(WindowFirstUse, DoubleClickingTheParentEntryClimbsOneFolder)
{
  const fs::path inner = folder / "outer" / "inner";
  fs::create_directories(inner);
  fs::copy_file(QV_STARTUP_DOC, inner / "doc.quorv");
  write_text_file(folder / "browser.py", browser_probe);
  open({(inner / "doc.quorv").string(), "-P", "browser.py"});
  ASSERT_FALSE(HasFatalFailure());
  WindowShot shot;
  ASSERT_TRUE(
      wait_for([](const WindowShot &s) { return count_of(s, 0x393939) > 100000; }, &shot));
  pointer_to(kViewX, kViewY);
  settle(&shot);
  press(XK_o, {XK_Control_L});
  settle(&shot);
  auto shown = [&](const fs::path &dir) {
    const std::string wanted = dir.string() + "/";
    QV_wait_until(
        [&] {
          QV_xtest_sync(display);
          return read_text_file(folder / "folder.txt") == wanted;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(50));
    return read_text_file(folder / "folder.txt");
  };
  ASSERT_EQ(shown(inner), inner.string() + "/") << output();
  /* ".." is the list's first entry, at its top left. The first click is handled and drawn
   * before the second comes, as a hand's are. */
  click(290, 125);
  button(1, true);
  button(1, false);
  QV_xtest_sync(display);
  settle(&shot);
  EXPECT_EQ(shown(folder / "outer"), (folder / "outer").string() + "/");
  key(XK_Escape);
  close_window();
  expect_clean_end(wait_exit());
}

/* The start-up document has no name, so the title names none, at start-up and after New. */
TEST_F(WindowFirstUse, TheTitleNamesOnlyADocumentWithAName)
{
  WindowShot shot;
  open_document(&shot);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(title(), "Quorvix [" + document.string() + "]");
  file_new(&shot);
  EXPECT_TRUE(QV_wait_until([&] { return title() == "Quorvix"; }, std::chrono::seconds(30),
                            std::chrono::milliseconds(50)))
      << title();
  close_window();
  expect_clean_end(wait_exit());

  start(&shot);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(title(), "Quorvix");
  close_window();
  expect_clean_end(wait_exit());
}

} // namespace
