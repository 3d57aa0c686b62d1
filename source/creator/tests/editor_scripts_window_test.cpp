/* The editors' start-up scripts in the real program on a private X server: the start-up screen
 * shows every area's header and the outliner's list, and File > Save As opens the browser with
 * its side panels, writes the document under the typed name and puts it on File > Open Recent. */

#include "document_reader.h"
#include "run_program.h"

#include "QVO_readfile.h"

#include "object_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "program_window.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

[[maybe_unused]] testing::Environment *const reader_start_up =
    testing::AddGlobalTestEnvironment(new ReaderStartUp);

/* Draws of the headers and of the recent-files menu write their layout to result.txt, once per
 * class and draw count; the script's own globals are gone by the time they draw. */
const char *const probe_script = R"PY(
import qpy
__import__('builtins').seen = {}
def probe(cls, again=False):
    original = cls.draw
    def draw(self, context):
        original(self, context)
        seen = __import__('builtins').seen
        text = self.layout.introspect()
        if seen.get(cls.__name__) == text:
            return
        seen[cls.__name__] = text
        with open('result.txt', 'a') as f:
            f.write(cls.__name__ + ' ' + text + '\n')
    cls.draw = draw
for name in ('INFO_HT_header', 'TIME_HT_header', 'OUTLINER_HT_header', 'VIEW3D_HT_header',
             'FILE_HT_header', 'INFO_MT_file_open_recent'):
    probe(getattr(qpy.types, name))
# The widths the interface font gives the headers' labels (its widget style: 11 points, kerned).
def measure(cls):
    original = cls.draw
    def draw(self, context):
        original(self, context)
        import os, qvf
        if os.path.exists('widths.txt'):
            return
        qvf.size(0, 11, context.user_preferences.system.dpi)
        qvf.enable(0, qvf.KERNING_DEFAULT)
        with open('widths.txt', 'w') as f:
            for text in ('View', 'Frame', 'Playback', 'Select', 'Object', 'Object Mode', 'Solid',
                         'Bounding Box Center', 'File', 'Add', 'Render', 'Help'):
                f.write('%s\t%d\n' % (text, int(qvf.dimensions(0, text)[0])))
        qvf.disable(0, qvf.KERNING_DEFAULT)
    cls.draw = draw
measure(qpy.types.TIME_HT_header)
)PY";

class EditorScriptsWindow : public ProgramWindow
{
protected:
  /* The program on document with the probe script, until its 3D view shows and rests. */
  void start_probed(const fs::path &document, WindowShot *first, const char *script = probe_script,
                    bool shows_view3d = true)
  {
    write_text_file(folder / "probe.py", script);
    pid = QV_test_program_start(QV_QUORVIX_EXE, folder.string(),
                                {document.string(), "-P", "probe.py"});
    ASSERT_GE(pid, 0);
    window = QV_xvfb_top_window(display, 100, 30000);
    ASSERT_NE(window, 0u) << "no window opened\n" << output();
    Window child;
    ASSERT_TRUE(XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0,
                                      &origin_x, &origin_y, &child));
    ASSERT_TRUE(wait_for(
        [&](const WindowShot &shot) {
          return shows_view3d ? count_of(shot, 0x393939) > 100000 : shot.width > 0;
        },
        first))
        << "the window never showed\n" << output();
    settle(first);
  }
  std::string probed() const
  {
    return read_text_file(folder / "result.txt");
  }
  /* The last layout line class drew, or "" once none has. */
  std::string last_layout(const std::string &cls) const
  {
    const std::string said = probed();
    const size_t at = said.rfind(cls + " ");
    return at == std::string::npos ? "" : said.substr(at, said.find('\n', at) - at);
  }
  bool wait_layout(const std::string &cls, const std::string &text)
  {
    return QV_wait_until(
        [&] {
          QV_xtest_sync(display);
          return last_layout(cls).find(text) != std::string::npos;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(50));
  }
  /* Clicks and waits until the window shows something new and rests. */
  void click_and_settle(int x, int y, WindowShot *shot, const char *what)
  {
    const WindowShot before = *shot;
    click(x, y);
    EXPECT_TRUE(wait_changed(before, shot)) << what << " changed nothing\n" << output();
    settle(shot);
  }
  /* The rows of the outliner's striped list (19 pixels, two greys) holding dark text. */
  static int outliner_text_rows(const WindowShot &shot)
  {
    const uint32_t stripes[2] = {0x727272, 0x787878};
    auto striped = [&](uint32_t p) { return p == stripes[0] || p == stripes[1]; };
    /* The column with the most changes from one stripe grey to the other runs through the
     * list's background (other editors' panels may be of one of the greys). */
    int column = -1;
    long best = 0;
    for (int x = 0; x < shot.width; x++) {
      long n = 0;
      for (int y = 1; y < shot.height; y++) {
        const uint32_t a = shot.pixels[size_t(y - 1) * size_t(shot.width) + size_t(x)];
        const uint32_t b = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
        n += striped(a) && striped(b) && a != b;
      }
      if (n > best) {
        best = n, column = x;
      }
    }
    if (column < 0) {
      return 0;
    }
    int rows = 0;
    for (int y = 0; y < shot.height;) {
      const uint32_t colour = shot.pixels[size_t(y) * size_t(shot.width) + size_t(column)];
      int end = y;
      while (end < shot.height &&
             shot.pixels[size_t(end) * size_t(shot.width) + size_t(column)] == colour) {
        end++;
      }
      if (striped(colour) && end - y >= 15) {
        /* Text: dark pixels along the band, left of the column in the same area. */
        long dark = 0;
        for (int yy = y; yy < end; yy++) {
          for (int x = std::max(0, column - 200); x < column; x++) {
            const uint32_t p = shot.pixels[size_t(yy) * size_t(shot.width) + size_t(x)];
            dark += ((p >> 16) & 0xff) < 0x30 && ((p >> 8) & 0xff) < 0x30 && (p & 0xff) < 0x30;
          }
        }
        rows += dark > 20;
      }
      y = end;
    }
    return rows;
  }
  /* The runs of columns holding label text in rows y0..y1 from column x0 on, as (first column,
   * width): near-black text on the header, near-white text in buttons (whose outlines are
   * dark). Letters and the spaces of one label are at most 4 pixels apart, labels of
   * neighbouring buttons further. */
  static std::vector<std::pair<int, int>> text_runs(const WindowShot &shot, int x0, int y0,
                                                    int y1, bool light)
  {
    std::vector<std::pair<int, int>> runs;
    int last = -100;
    for (int x = x0; x < shot.width; x++) {
      bool text = false;
      for (int y = std::max(y0, 0); y <= std::min(y1, shot.height - 1) && !text; y++) {
        const uint32_t p = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
        const uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        text = light ? (r > 0xc0 && g > 0xc0 && b > 0xc0) : (r < 0x30 && g < 0x30 && b < 0x30);
      }
      if (!text) {
        continue;
      }
      if (x - last <= 5 && !runs.empty()) {
        runs.back().second = x - runs.back().first + 1;
      }
      else {
        runs.emplace_back(x, 1);
      }
      last = x;
    }
    return runs;
  }
  /* The probe's widths of the labels in the interface font (empty when it never wrote them). */
  std::map<std::string, int> font_widths() const
  {
    std::map<std::string, int> widths;
    if (!QV_wait_until([&] { return fs::exists(folder / "widths.txt"); },
                       std::chrono::seconds(30), std::chrono::milliseconds(50))) {
      return widths;
    }
    std::istringstream in(read_text_file(folder / "widths.txt"));
    std::string line;
    while (std::getline(in, line)) {
      const size_t tab = line.find('\t');
      widths[line.substr(0, tab)] = std::stoi(line.substr(tab + 1));
    }
    return widths;
  }
  /* "" when the runs hold each label, in order, as wide as the font makes it (within the
   * glyphs' side bearings); else the labels missing and the runs seen. */
  static std::string labels_not_drawn(const std::vector<std::pair<int, int>> &runs,
                                      const std::vector<std::string> &labels,
                                      const std::map<std::string, int> &widths)
  {
    std::string missing;
    size_t at = 0;
    for (const std::string &label : labels) {
      const int expected = widths.at(label);
      size_t found = at;
      while (found < runs.size() &&
             (runs[found].second < expected - 4 || runs[found].second > expected + 2)) {
        found++;
      }
      if (found == runs.size()) {
        missing += label + " (" + std::to_string(expected) + " pixels); ";
        continue;
      }
      at = found + 1;
    }
    if (missing.empty()) {
      return missing;
    }
    missing += "text runs:";
    for (const auto &[x, w] : runs) {
      /* Appended piece by piece: GCC 12 misreads `" " + std::to_string(…)` as an overlap. */
      missing += ' ';
      missing += std::to_string(x);
      missing += '+';
      missing += std::to_string(w);
    }
    return missing;
  }
  /* The rows of the header under the 3D view: below the last row mostly of its background. */
  static int view3d_header_top(const WindowShot &shot)
  {
    for (int y = shot.height - 1; y >= 0; y--) {
      long background = 0;
      for (int x = 0; x < shot.width; x++) {
        background += shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] == 0x393939;
      }
      if (background > shot.width / 2) {
        return y + 1;
      }
    }
    return -1;
  }
  static std::set<std::string> object_names(const fs::path &path)
  {
    std::set<std::string> names;
    QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
    if (!qfd) {
      return names;
    }
    for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      names.insert(ob->id.name + 2);
    }
    QVO_free_document_data(qfd);
    return names;
  }
};

/* The info, timeline, outliner and 3D view headers as they drew in the window, and the
 * outliner's list of the scene, its render layers, its world and its three objects. */
TEST_F(EditorScriptsWindow, TheStartUpScreenShowsEveryAreasHeaderAndTheOutlinersList)
{
  fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  WindowShot shot;
  start_probed(folder / "doc.quorv", &shot);
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char *header;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"INFO_HT_header", {"'''File'''", "'''Add'''", "'''Render'''", "'''Help'''"}},
      {"TIME_HT_header",
       {"'''View'''", "'''Frame'''", "'''Playback'''", "'''Start: 1'''", "'''End: 250'''",
        "Scene.frame_current", "qpy.ops.screen.animation_play()",
        "qpy.ops.screen.animation_play(reverse=True)", "qpy.ops.screen.frame_jump(end=True)",
        "qpy.ops.screen.keyframe_jump(next=False)"}},
      {"OUTLINER_HT_header", {"'''View'''", "SpaceOutliner.display_mode"}},
      {"VIEW3D_HT_header", {"'''View'''", "'''Select'''", "'''Object'''"}},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(wait_layout(c.header, "draw_string")) << c.header << " never drew\n" << output();
    const std::string layout = last_layout(c.header);
    for (const std::string &text : c.shown) {
      EXPECT_NE(layout.find(text), std::string::npos) << c.header << " lacks " << text << "\n"
                                                       << layout;
    }
  }
  /* Scene, RenderLayers, World, Camera, Cube and Lamp. */
  EXPECT_GE(outliner_text_rows(shot), 6);
  close_window();
  expect_clean_end(wait_exit());
}

/* Reload Scripts (F8), twice, over the properties area: the reload unregisters the operator
 * that runs it and the panel types the area's panels point at; the panels find their types
 * anew, answer keys and the pointer, and the program ends cleanly. */
TEST_F(EditorScriptsWindow, ReloadingTheScriptsKeepsTheProgramAndItsPanels)
{
  fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  WindowShot shot;
  start_probed(folder / "doc.quorv", &shot);
  ASSERT_FALSE(HasFatalFailure());
  const int x = shot.width * 7 / 8, y = shot.height * 3 / 5;
  pointer_to(x, y);
  for (int i = 0; i < 2; i++) {
    key(XK_F8);
    pointer_to(x + 10 * (i + 1), y);
    key(XK_a);
    settle(&shot);
  }
  EXPECT_EQ(output().find("AddressSanitizer"), std::string::npos) << output();
  close_window();
  expect_clean_end(wait_exit());
}

/* Every label of the timeline's and the 3D view's headers is drawn whole, in order: a run of
 * label text as wide as the font makes the label (within the glyphs' side bearings). Rows of
 * menus that fit were squeezed to 40 pixels each ("Playback" showed as "laybac"), and the 3D
 * view's shading and pivot menus showed one letter of their item. */
TEST_F(EditorScriptsWindow, HeaderLabelsAreDrawnWhole)
{
  fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  WindowShot shot;
  start_probed(folder / "doc.quorv", &shot);
  ASSERT_FALSE(HasFatalFailure());
  const std::map<std::string, int> font_width = font_widths();
  ASSERT_FALSE(font_width.empty()) << output();
  const int view3d_top = view3d_header_top(shot);
  ASSERT_GT(view3d_top, 0) << "no 3D view";
  struct Case {
    const char *header;
    int y0, y1;
    bool light;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"timeline menus", shot.height - 24, shot.height - 3, false, {"View", "Frame", "Playback"}},
      {"3D view menus", view3d_top + 2, view3d_top + 22, false, {"View", "Select", "Object"}},
      {"3D view buttons", view3d_top + 2, view3d_top + 22, true,
       {"Object Mode", "Solid", "Bounding Box Center"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(labels_not_drawn(text_runs(shot, 60, c.y0, c.y1, c.light), c.labels, font_width), "");
  }
  close_window();
  expect_clean_end(wait_exit());
}

/* File > Save As in the info header: the browser takes the window with its side panels; the
 * operator panel's Compress switch, a typed name and Return write the document compressed; it
 * reads back with the start-up objects and File > Open Recent lists it first. */
TEST_F(EditorScriptsWindow, SaveAsWritesTheTypedNameAndOpenRecentListsIt)
{
  fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  WindowShot shot;
  start_probed(folder / "doc.quorv", &shot);
  ASSERT_FALSE(HasFatalFailure());
  const WindowShot start = shot;
  /* File, then Save As... in its menu. */
  click_and_settle(82, 19, &shot, "File");
  click_and_settle(110, 165, &shot, "Save As...");
  ASSERT_TRUE(wait_layout("FILE_HT_header", "'''Hide Invisible'''")) << output();
  /* The browser covers the window: the 3D view's background is gone, and its side panels'
   * grey fills the strip on the left. */
  EXPECT_LT(count_of(shot, 0x393939), 1000) << start.difference(shot);
  long panel_grey = 0;
  for (int y = 60; y < shot.height; y++) {
    for (int x = 0; x < 220; x++) {
      panel_grey += shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] == 0x666666;
    }
  }
  EXPECT_GT(panel_grey, long(shot.height - 60) * 220 / 2) << "no side panels";
  /* The strip above the browser is the info editor with its header's menus (right of the menu
   * toggle: a maximized area has no editor-type button), not a blank area. */
  EXPECT_EQ(labels_not_drawn(text_runs(shot, 28, 3, 23, false), {"File", "Add", "Render", "Help"},
                             font_widths()),
            "");
  /* Compress, in the operator's panel. */
  click_and_settle(18, 288, &shot, "Compress");
  /* The file name: the click selects the whole name, typing replaces it, Return ends the edit;
   * Return over the list runs the save. */
  click_and_settle(400, 97, &shot, "the file name");
  type("saved.quorv");
  key(XK_Return);
  QV_xtest_sync(display);
  pointer_to(700, 500);
  QV_xtest_sync(display);
  key(XK_Return);
  const fs::path saved = folder / "saved.quorv";
  ASSERT_TRUE(QV_wait_until([&] { return fs::exists(saved) && fs::file_size(saved) > 0; },
                            std::chrono::seconds(30), std::chrono::milliseconds(50)))
      << output();
  QV_xtest_sync(display);
  settle(&shot);
  {
    std::ifstream in(saved, std::ios::binary);
    const int b0 = in.get(), b1 = in.get();
    EXPECT_TRUE(b0 == 0x1f && b1 == 0x8b) << "not compressed";
  }
  EXPECT_EQ(object_names(saved), (std::set<std::string>{"Camera", "Cube", "Lamp"}));
  /* The browser gave the window back. */
  EXPECT_GT(count_of(shot, 0x393939), 100000) << output();
  /* File again, resting on Open Recent... opens the list. */
  click_and_settle(82, 19, &shot, "File");
  pointer_to(110, 80);
  QV_xtest_sync(display);
  ASSERT_TRUE(wait_layout("INFO_MT_file_open_recent", saved.string()))
      << probed() << "\n" << output();
  const std::string recent = last_layout("INFO_MT_file_open_recent");
  EXPECT_NE(recent.find("qpy.ops.wm.open_mainfile(path=\"" + saved.string() + "\")"),
            std::string::npos)
      << recent;
  /* Most recent first. */
  EXPECT_LT(recent.find(saved.string()), recent.find((folder / "doc.quorv").string())) << recent;
  key(XK_Escape);
  close_window();
  expect_clean_end(wait_exit());
}

/* The 3D view's area turned into the editor the script's first assignment names, with the
 * layouts of the header or panel types it probes written as they draw. */
const char *const other_editor_script = R"PY(
import qpy
editor = 'TEXT_EDITOR'
probed = ('TEXT_PT_find',)
for area in qpy.context.screen.areas:
    if area.type == 'VIEW_3D':
        area.type = editor
        if editor == 'TEXT_EDITOR':
            area.spaces[0].text = qpy.data.texts.new("T.py")
# A closure: the script's own globals are gone by the time the type draws.
def probe(cls):
    original = cls.draw
    def draw(self, context):
        original(self, context)
        with open('result.txt', 'a') as f:
            f.write(cls.__name__ + ' ' + self.layout.introspect() + '\n')
    cls.draw = draw
for name in probed:
    if hasattr(qpy.types, name):
        probe(getattr(qpy.types, name))
)PY";

/* other_editor_script for editor (a quoted type) probing panels (quoted names); what a probed
 * type writes, when given, instead of its layout. */
std::string editor_script(const char *editor, const char *panels, const char *written = nullptr)
{
  std::string script = other_editor_script;
  script.replace(script.find("'TEXT_EDITOR'"), 13, editor);
  script.replace(script.find("'TEXT_PT_find'"), 14, panels);
  if (written) {
    script.replace(script.find("self.layout.introspect()"), 24, written);
  }
  return script;
}

TEST_F(EditorScriptsWindow, TheTextEditorsPropertiesRegionShowsFindAndReplace)
{
  fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  WindowShot shot;
  /* The text editor's properties region (Ctrl F) shows the find and replace panel, the only
   * way a user can type what to find. */
  start_probed(folder / "doc.quorv", &shot, other_editor_script, false);
  ASSERT_FALSE(HasFatalFailure());
  pointer_to(shot.width / 4, shot.height / 3);
  key(XK_f, {XK_Control_L});
  EXPECT_TRUE(wait_layout("TEXT_PT_find", "SpaceTextEditor.find_text"))
      << "no find panel drew\n" << output();
  const std::string layout = last_layout("TEXT_PT_find");
  for (const char *shown : {"SpaceTextEditor.replace_text", "qpy.ops.text.find()",
                            "qpy.ops.text.replace()"}) {
    EXPECT_NE(layout.find(shown), std::string::npos) << "lacks " << shown << "\n" << layout;
  }
  close_window();
  expect_clean_end(wait_exit());
}

/* The node editor's tree and texture kinds have no icons: their buttons must show their names. */
TEST_F(EditorScriptsWindow, TheNodeEditorsHeaderNamesTheTreeKinds)
{
  fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  const std::string script = editor_script("'NODE_EDITOR'", "'NODE_HT_header'");
  WindowShot shot;
  start_probed(folder / "doc.quorv", &shot, script.c_str(), false);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(wait_layout("NODE_HT_header", "SpaceNodeEditor.tree_type")) << output();
  const std::string layout = last_layout("NODE_HT_header");
  for (const char *shown : {"'''Material'''", "'''Texture'''", "'''Compositing'''"}) {
    EXPECT_NE(layout.find(shown), std::string::npos) << "lacks " << shown << "\n" << layout;
  }
  close_window();
  expect_clean_end(wait_exit());
}

/* The console's and the preferences window's headers take their rows: both were laid out 0
 * pixels high, so the console had no editor-type button and the preferences no header at all. */
TEST_F(EditorScriptsWindow, TheConsoleAndPreferencesHeadersAreLaidOutWhole)
{
  fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  std::string script = editor_script("'CONSOLE'", "'CONSOLE_HT_header', 'USERPREF_HT_header'",
                                     "'height %d' % context.region.height");
  script += "qpy.ops.screen.userpref_show('INVOKE_DEFAULT')\n";
  WindowShot shot;
  start_probed(folder / "doc.quorv", &shot, script.c_str(), false);
  ASSERT_FALSE(HasFatalFailure());
  for (const char *header : {"CONSOLE_HT_header", "USERPREF_HT_header"}) {
    EXPECT_TRUE(wait_layout(header, "height")) << header << " never drew\n" << output();
    EXPECT_EQ(last_layout(header), std::string(header) + " height 26") << probed();
  }
  close_window();
  expect_clean_end(wait_exit());
}

/* The image editor's scopes region (P) takes its width: it was laid out 1 pixel wide, so
 * showing it changed nothing a user could see. */
TEST_F(EditorScriptsWindow, TheImageEditorsScopesRegionOpensWide)
{
  fs::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  const std::string script =
      editor_script("'IMAGE_EDITOR'", "'IMAGE_HT_header'",
                    "' '.join('%s %d' % (r.type, r.width) for r in context.area.regions "
                    "if r.type == 'PREVIEW')");
  WindowShot shot;
  start_probed(folder / "doc.quorv", &shot, script.c_str(), false);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(wait_layout("IMAGE_HT_header", "PREVIEW")) << output();
  pointer_to(shot.width / 4, shot.height / 3);
  key(XK_p);
  EXPECT_TRUE(wait_layout("IMAGE_HT_header", "PREVIEW 220")) << probed();
  close_window();
  expect_clean_end(wait_exit());
}

} // namespace
