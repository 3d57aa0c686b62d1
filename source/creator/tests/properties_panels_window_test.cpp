/* The properties editor's script panels in the real program at 1280 x 1024: the object tab
 * shows the Cube's transform, whose location fields read 0, 0, 0; typing 2 into X moves the cube
 * and Ctrl+Z takes it back; the material tab's diffuse colour changes the cube's material, which
 * a background render then shows; on every tab no panel is wider than its region, and closing
 * and opening a panel keeps the others in their order. Each state is saved with Ctrl+S and read
 * back. */

#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_node.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"

#include "object_types.h"
#include "material_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include "UI_panel.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <algorithm>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

extern const unsigned char wm_startup_document_data[];
extern const int wm_startup_document_size;

namespace
{

namespace fs = std::filesystem;

struct SavedPanel {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0, flag = 0, order = 0;
};

/* What a saved document holds of the properties editor, its panels and the cube. */
struct Saved {
  int mainb = -1, pathflag = 0;
  rcti header = {}, main = {};
  rctf header_cur = {}, main_cur = {};
  int main_width = 0;
  std::vector<SavedPanel> panels;
  float cube_location[3] = {};
  float cube_colour[3] = {};
  bool found = false;

  const SavedPanel *panel(const std::string &name) const
  {
    for (const SavedPanel &p : panels) {
      if (p.name == name) {
        return &p;
      }
    }
    return nullptr;
  }
};

bool read_saved(const fs::path &path, Saved *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  *out = Saved();
  for (auto *area =
           static_cast<ScrArea *>(qfd->curscreen ? qfd->curscreen->areabase.first : nullptr);
       area; area = area->next) {
    auto *sbuts = static_cast<SpaceButs *>(area->spacedata.first);
    if (area->spacetype != SPACE_BUTS || !sbuts) {
      continue;
    }
    out->found = true;
    out->mainb = sbuts->mainb;
    out->pathflag = sbuts->pathflag;
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_HEADER) {
        out->header = region->winrct;
        out->header_cur = region->v2d.cur;
      }
      else if (region->regiontype == RGN_TYPE_WINDOW) {
        out->main = region->winrct;
        out->main_cur = region->v2d.cur;
        out->main_width = region->winrct.xmax - region->winrct.xmin + 1;
        for (auto *p = static_cast<Panel *>(region->panels.first); p; p = p->next) {
          out->panels.push_back(
              {p->panelname, p->ofsx, p->ofsy, p->sizex, p->sizey, p->flag, p->sortorder});
        }
      }
    }
  }
  for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (std::string(ob->id.name + 2) == "Cube") {
      std::copy(ob->loc, ob->loc + 3, out->cube_location);
    }
  }
  for (auto *ma = static_cast<Material *>(qfd->main->materials.first); ma;
       ma = static_cast<Material *>(ma->id.next)) {
    out->cube_colour[0] = ma->r;
    out->cube_colour[1] = ma->g;
    out->cube_colour[2] = ma->b;
  }
  QVO_free_document_data(qfd);
  return true;
}

const int header_order[] = {0, 1, 2, 3, 12, 10, 4, 9, 13, 5, 6, 7, 8};

class PanelsWindow : public KernelProgramWindow
{
protected:
  fs::path document;

  void open_startup(const std::vector<std::string> &script = {})
  {
    document = folder / "start.quorv";
    {
      std::ofstream out(document, std::ios::binary);
      out.write(reinterpret_cast<const char *>(wm_startup_document_data),
                wm_startup_document_size);
    }
    std::vector<std::string> args = {document.string()};
    args.insert(args.end(), script.begin(), script.end());
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(), args);
    ASSERT_GE(pid, 0);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u) << "no window opened\n" << output();
    Window child;
    ASSERT_TRUE(XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0,
                                      &origin_x, &origin_y, &child));
  }
  bool click_tab(const Saved &saved, int tab, int window_height)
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
  /* Opens the start-up document (with the extra arguments) and waits for its first picture. */
  void start_showing(WindowShot *shot, const std::vector<std::string> &script = {})
  {
    open_startup(script);
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(
        wait_for([&](const WindowShot &s) { return count_of(s, 0x393939) > 100000; }, shot))
        << output();
    settle(shot);
  }
  /* Clicks at (dx, dy) pixels from the top left of the panel's contents (dy down; negative is
   * in its header) in the saved main region; the window point in *r_x, *r_y. */
  void click_in_panel(const Saved &saved, const SavedPanel &panel, int dx, int dy,
                      int window_height, int *r_x = nullptr, int *r_y = nullptr)
  {
    const int x = saved.main.xmin + int(float(panel.x) - saved.main_cur.xmin) + dx;
    const int y =
        saved.main.ymin + int(float(panel.y + panel.height - dy) - saved.main_cur.ymin);
    if (r_x) {
      *r_x = x;
      *r_y = window_height - 1 - y;
    }
    slow_click(x, window_height - 1 - y);
  }
  /* A click the program sees as hover, press and release, each handled before the next: a
   * field takes the press only once the pointer has made it active. */
  void slow_click(int x, int y)
  {
    pointer_to(x, y);
    QV_xtest_sync(display);
    pointer_to(x + 1, y);
    QV_xtest_sync(display);
    button(1, true);
    QV_xtest_sync(display);
    button(1, false);
    QV_xtest_sync(display);
  }
  /* The file's text once it holds text, waiting up to 10 s. */
  std::string read_when(const char *name, const std::string &text)
  {
    std::string said;
    for (int i = 0; i < 200; i++) {
      std::ifstream in(folder / name);
      said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (said.find(text) != std::string::npos) {
        break;
      }
      QV_xtest_sync(display);
      usleep(50000);
    }
    return said;
  }
  Saved save(const char *name)
  {
    Saved saved;
    const fs::path copy = save_copy(document, name);
    EXPECT_FALSE(copy.empty()) << output();
    if (!copy.empty()) {
      EXPECT_TRUE(read_saved(copy, &saved));
    }
    return saved;
  }
};

/* The probe: after each draw of the object's transform panel its layout's buttons go to
 * transform.txt. */
const char *const probe_script =
    "import qpy\n"
    "cls = qpy.types.OBJECT_PT_transform\n"
    /* The script's globals go when it ends; the draws come later. */
    "def draw(self, context, original=cls.draw):\n"
    "    original(self, context)\n"
    "    with open('transform.txt', 'w') as f:\n"
    "        f.write(self.layout.introspect())\n"
    "cls.draw = draw\n";

/* The drawn text of the button of data-access path rna (e.g. "Object.location[0]"). */
std::string drawn_text(const std::string &introspection, const std::string &rna)
{
  const size_t at = introspection.find("'rna':'" + rna + "'");
  if (at == std::string::npos) {
    return "";
  }
  const std::string marker = "'draw_string':'''";
  const size_t from = introspection.rfind(marker, at);
  if (from == std::string::npos) {
    return "";
  }
  const size_t start = from + marker.size();
  return introspection.substr(start, introspection.find("'''", start) - start);
}

/* How many rendered pixels are plainly red. */
long red_pixels(const ImBuf *ibuf)
{
  long count = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  for (int i = 0; i < ibuf->width * ibuf->height; i++, p += 4) {
    if (p[0] > 40 && p[0] > 3 * p[1] && p[0] > 3 * p[2]) {
      count++;
    }
  }
  return count;
}

TEST_F(PanelsWindow, ObjectTransformFieldsMoveTheCubeAndUndoTakesItBack)
{
  {
    std::ofstream out(folder / "probe.py");
    out << probe_script;
  }
  WindowShot shot;
  start_showing(&shot, {"-P", "probe.py"});
  if (HasFatalFailure()) {
    return;
  }
  const Saved first = save("first.quorv");
  ASSERT_TRUE(first.found);
  ASSERT_TRUE(click_tab(first, 3, shot.height)) << "pathflag " << first.pathflag;
  settle(&shot);
  const Saved object = save("object.quorv");
  EXPECT_EQ(object.mainb, 3);
  const std::string shown = read_when("transform.txt", "Object.location[2]");
  for (const char *rna : {"Object.location[0]", "Object.location[1]", "Object.location[2]"}) {
    const std::string text = drawn_text(shown, rna);
    EXPECT_TRUE(text.size() > 3 && text.substr(3) == "0.000") << rna << "\n" << shown;
  }
  const SavedPanel *transform = object.panel("OBJECT_PT_transform");
  ASSERT_TRUE(transform) << "no transform panel";
  ASSERT_FALSE(transform->flag & PANEL_CLOSED_MASK);

  /* Location X: the first column's field under its label, the label row and half a field
   * below the top of the panel's contents. */
  click_in_panel(object, *transform, 50, 39, shot.height);
  type_text("2");
  key(XK_Return);
  QV_xtest_sync(display);
  settle(&shot);
  shot.save((folder / "moved.ppm").string());
  const Saved moved = save("moved.quorv");
  EXPECT_FLOAT_EQ(moved.cube_location[0], 2.0f) << "see " << (folder / "moved.ppm");
  EXPECT_FLOAT_EQ(moved.cube_location[1], 0.0f);
  EXPECT_EQ(drawn_text(read_when("transform.txt", "X: 2.000"), "Object.location[0]"),
            "X: 2.000");

  /* Undo from over the 3D view. */
  pointer_to(300, 300);
  press(XK_z, {XK_Control_L});
  settle(&shot);
  const Saved undone = save("undone.quorv");
  EXPECT_FLOAT_EQ(undone.cube_location[0], 0.0f);

  close_window();
  expect_clean_end(wait_exit());
  EXPECT_EQ(output().find("Traceback"), std::string::npos) << output();
  EXPECT_EQ(output().find("not found"), std::string::npos) << output();
}

/* A new user's fluid domain: a start-up script gives the Cube a fluid domain of resolution 10
 * without grid levels, and the physics tab's Fluid panel shows its memory estimate, 10^3 cells
 * in 118 KB. */
const char *const fluid_probe_script =
    "import qpy\n"
    "m = qpy.data.objects['Cube'].modifiers.new('Fluid', 'FLUID_SIMULATION')\n"
    "m.settings.type = 'DOMAIN'\n"
    "m.settings.resolution = 10\n"
    "m.settings.grid_levels = 0\n"
    "cls = qpy.types.PHYSICS_PT_fluid\n"
    "def draw(self, context, original=cls.draw):\n"
    "    original(self, context)\n"
    "    with open('fluid.txt', 'w') as f:\n"
    "        f.write(self.layout.introspect())\n"
    "cls.draw = draw\n";

TEST_F(PanelsWindow, FluidDomainPanelShowsTheMemoryEstimate)
{
  {
    std::ofstream out(folder / "fluid.py");
    out << fluid_probe_script;
  }
  WindowShot shot;
  start_showing(&shot, {"-P", "fluid.py"});
  if (HasFatalFailure()) {
    return;
  }
  const Saved first = save("first.quorv");
  ASSERT_TRUE(first.found);
  ASSERT_TRUE(click_tab(first, 8, shot.height)) << "pathflag " << first.pathflag;
  settle(&shot);
  const std::string shown = read_when("fluid.txt", "118 KB");
  EXPECT_NE(shown.find("118 KB"), std::string::npos) << shown;
  close_window();
  expect_clean_end(wait_exit());
  EXPECT_EQ(output().find("Traceback"), std::string::npos) << output();
}

TEST_F(PanelsWindow, MaterialDiffuseColourChangesTheRenderedCube)
{
  WindowShot shot;
  start_showing(&shot);
  if (HasFatalFailure()) {
    return;
  }
  const Saved first = save("first.quorv");
  ASSERT_TRUE(click_tab(first, 5, shot.height)) << "pathflag " << first.pathflag;
  settle(&shot);
  const Saved material = save("material.quorv");
  EXPECT_EQ(material.mainb, 5);
  const SavedPanel *diffuse = material.panel("MATERIAL_PT_diffuse");
  ASSERT_TRUE(diffuse) << "no diffuse panel";
  /* The colour swatch: the first row of the panel's left half. */
  int swatch_x = 0, swatch_y = 0;
  click_in_panel(material, *diffuse, 40, 14, shot.height, &swatch_x, &swatch_y);
  WindowShot picker;
  ASSERT_TRUE(wait_changed(shot, &picker)) << "no colour picker opened";
  settle(&picker);
  picker.save((folder / "picker.ppm").string());
  /* The picker's R, G and B sliders sit above the swatch, each starting with a row of their
   * lightest grey: green and blue are set to 0. */
  std::vector<int> tops;
  for (int y = swatch_y - 1; y > swatch_y - 200 && y > 0 && tops.size() < 3; y--) {
    const uint32_t p = picker.pixels[size_t(y) * size_t(picker.width) + size_t(swatch_x)];
    const uint32_t below =
        picker.pixels[size_t(y + 1) * size_t(picker.width) + size_t(swatch_x)];
    if (p == 0x7f7f7f && below != 0x7f7f7f) {
      tops.push_back(y);
    }
  }
  ASSERT_EQ(tops.size(), 3u) << "no R, G and B sliders; see " << (folder / "picker.ppm");
  for (int top : {tops[0], tops[1]}) {
    slow_click(swatch_x, top + 9);
    type_text("0");
    key(XK_Return);
    QV_xtest_sync(display);
  }
  /* A click on the info header's empty middle closes the popup, keeping the colour. */
  slow_click(shot.width / 2 + 100, 10);
  pointer_to(300, 300);
  settle(&shot);
  shot.save((folder / "coloured.ppm").string());
  const Saved coloured = save("coloured.quorv");
  EXPECT_NEAR(coloured.cube_colour[0], 0.8f, 1e-4f) << "see " << (folder / "coloured.ppm");
  EXPECT_NEAR(coloured.cube_colour[1], 0.0f, 1e-4f);
  EXPECT_NEAR(coloured.cube_colour[2], 0.0f, 1e-4f);
  close_window();
  expect_clean_end(wait_exit());

  /* The background render of the saved document shows the red cube; the start-up one none. */
  long red[2] = {};
  const char *const docs[2] = {"first.quorv", "coloured.quorv"};
  for (int i = 0; i < 2; i++) {
    const std::string name = std::string("render") + char('0' + i) + "_";
    const Outcome o = run_quorvix(
        {"-b", (folder / docs[i]).string(), "-o", "//" + name, "-F", "PNG", "-f", "1"}, folder);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    ImBuf *ibuf = IMB_imbuf_load_file((folder / (name + "0001.png")).c_str(), 0);
    ASSERT_NE(ibuf, nullptr) << o.out;
    red[i] = red_pixels(ibuf);
    IMB_imbuf_release(ibuf);
  }
  EXPECT_EQ(red[0], 0);
  EXPECT_GT(red[1], 1000);
}

TEST_F(PanelsWindow, PanelsFitTheirRegionAndKeepTheirOrderWhenOneClosesAndOpens)
{
  WindowShot shot;
  start_showing(&shot);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_EQ(shot.width, 1280);
  EXPECT_EQ(shot.height, 1024);
  Saved saved = save("first.quorv");
  /* Every tab the cube's context gives, in the header's order. */
  int tabs = 0;
  for (int tab : header_order) {
    if (!(saved.pathflag & (1 << tab))) {
      continue;
    }
    ASSERT_TRUE(click_tab(saved, tab, shot.height));
    settle(&shot);
    saved = save(("tab" + std::to_string(tab) + ".quorv").c_str());
    EXPECT_EQ(saved.mainb, tab);
    for (const SavedPanel &p : saved.panels) {
      EXPECT_GE(p.x - saved.main_cur.xmin, 0) << p.name << " on tab " << tab;
      EXPECT_LE(p.x - saved.main_cur.xmin + p.width, saved.main_width)
          << p.name << " on tab " << tab << " is wider than its region";
    }
    tabs++;
  }
  EXPECT_GE(tabs, 9) << "pathflag " << saved.pathflag;
  /* Each tab's panels drew without a script error or a name the interface did not know. */
  EXPECT_EQ(output().find("Traceback"), std::string::npos) << output();
  EXPECT_EQ(output().find("not found"), std::string::npos) << output();

  /* Back on the object tab: its transform panel closes and opens by its header. */
  ASSERT_TRUE(click_tab(saved, 3, shot.height));
  settle(&shot);
  const Saved before = save("before.quorv");
  const SavedPanel *transform = before.panel("OBJECT_PT_transform");
  ASSERT_TRUE(transform);
  /* The header's triangle: further right a press drags the panel instead. */
  const int in_header = -PANEL_HEADER_HEIGHT / 2, triangle = 12;
  click_in_panel(before, *transform, triangle, in_header, shot.height);
  settle(&shot);
  const Saved closed = save("closed.quorv");
  ASSERT_TRUE(closed.panel("OBJECT_PT_transform"));
  EXPECT_TRUE(closed.panel("OBJECT_PT_transform")->flag & PANEL_CLOSED_Y);
  click_in_panel(closed, *closed.panel("OBJECT_PT_transform"), triangle, in_header,
                 shot.height);
  settle(&shot);
  const Saved opened = save("opened.quorv");
  ASSERT_TRUE(opened.panel("OBJECT_PT_transform"));
  EXPECT_FALSE(opened.panel("OBJECT_PT_transform")->flag & PANEL_CLOSED_MASK);
  close_window();
  expect_clean_end(wait_exit());

  /* The object tab's panels from the top down, in each state. */
  auto order = [](const Saved &s) {
    std::vector<std::pair<int, std::string>> shown;
    for (const SavedPanel &p : s.panels) {
      if (p.name.rfind("OBJECT_PT_", 0) == 0 || p.name == "BUTTONS_PT_context") {
        shown.push_back({-(p.y + p.height), p.name});
      }
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> names;
    for (const auto &entry : shown) {
      names.push_back(entry.second);
    }
    return names;
  };
  EXPECT_EQ(order(closed), order(before));
  EXPECT_EQ(order(opened), order(before));
  EXPECT_GT(order(before).size(), 5u);
  /* Closed, the panels below it moved up; opened, they are back. */
  const SavedPanel *display_before = before.panel("OBJECT_PT_display");
  ASSERT_TRUE(display_before && closed.panel("OBJECT_PT_display") &&
              opened.panel("OBJECT_PT_display"));
  EXPECT_GT(closed.panel("OBJECT_PT_display")->y, display_before->y);
  EXPECT_EQ(opened.panel("OBJECT_PT_display")->y, display_before->y);
}

/* A material switched to nodes gets a tree whose active material node holds no material: the
 * editor then leaves the texture slot out of its context, and the texture tab's mapping and
 * influence panels read it as an absent member (a script error on every draw). */
/* Reads back documents whose material has a node tree, which the node library frees. */
class NodeMaterialPanelsWindow : public PanelsWindow
{
protected:
  void install_hooks() override { QKE_node_hooks_install(); }
};

TEST_F(NodeMaterialPanelsWindow, TheTextureTabOfANodeMaterialDrawsWithoutAScriptError)
{
  {
    std::ofstream out(folder / "nodes.py");
    out << "import qpy\n"
           "qpy.data.objects['Cube'].active_material.use_nodes = True\n";
  }
  WindowShot shot;
  start_showing(&shot, {"-P", "nodes.py"});
  if (HasFatalFailure()) {
    return;
  }
  const Saved first = save("first.quorv");
  ASSERT_TRUE(click_tab(first, 6, shot.height)) << "pathflag " << first.pathflag;
  settle(&shot);
  const Saved texture = save("texture.quorv");
  EXPECT_EQ(texture.mainb, 6);
  close_window();
  expect_clean_end(wait_exit());
  EXPECT_EQ(output().find("Traceback"), std::string::npos) << output();
}

/* The program answers the Return that accepts saving over the document only once the save has
 * run: the chosen item flashes first, and the input queued behind it used to be answered
 * unhandled, so the harness sent Return again under load and it folded the panel under the
 * pointer. */
TEST_F(PanelsWindow, SavingOverTheDocumentHasWrittenItWhenTheReturnIsAnswered)
{
  WindowShot shot;
  start_showing(&shot);
  if (HasFatalFailure()) {
    return;
  }
  std::error_code ec;
  const auto before = fs::last_write_time(document, ec);
  ASSERT_FALSE(ec);
  QV_xtest_key(display, XK_s, {XK_Control_L});
  EXPECT_EQ(fs::last_write_time(document, ec), before) << "saved over without asking";
  QV_xtest_key(display, XK_Return);
  EXPECT_NE(fs::last_write_time(document, ec), before)
      << "the save had not run when the program answered the Return\n" << output();
  EXPECT_FALSE(ec);
  close_window();
  expect_clean_end(wait_exit());
}

} // namespace
