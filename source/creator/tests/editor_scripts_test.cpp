/* The editors' headers, menus and panels as the program's own scripts define them: every name the
 * program's code, its keymaps and the scripts' layouts call is registered, and every header and
 * menu draws only operators, operator properties, data properties and icons that exist. */

#include "run_program.h"

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string and no error,
// so the scans below simply find no names in it; the tests' own checks on known names have to
// catch that.
std::string read_all(const fs::path &path)
{
  std::ifstream in(path, std::ios::binary);
  // A default-constructed istreambuf_iterator marks the end of the stream, so the pair spans
  // everything from the first byte to the last.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/* The menu, panel and header names the program's code mentions, and the ones it defines itself
 * (a panel it adds, a type whose idname it sets). Tests are left out: they make up names. */
struct CodeNames {
  // The sets overlap: a definition spells its name as a quoted literal too, so it lands in
  // mentioned as well. Whoever wants the names that scripts must supply has to take defined out of
  // mentioned.
  std::set<std::string> mentioned, defined;
};

CodeNames code_names()
{
  CodeNames names;
  // Matches only a literal that is a name from quote to quote, such as "NODE_MT_add"; a name
  // inside a longer string does not count. The part before _MT_, _PT_ or _HT_ has no underscore.
  // Group 1 is the whole name, group 2 the two-letter kind.
  const std::regex name_re("\"([A-Z0-9]+_(MT|PT|HT)_[A-Za-z0-9_]+)\"");
  // Two ways to define a name. After panel_type_add( the text may run over several lines but not
  // past a semicolon, so the name belongs to the same statement. After idname no other quote may
  // come first, so in idname = "NODE_MT_add" the literal taken is the first one after the word.
  // Group 1 is this lead-in, which makes the name group 2.
  const std::regex defined_re(
      "(panel_type_add\\([^;]*|idname[^;\"]*)\"([A-Z0-9]+_(MT|PT|HT)_[A-Za-z0-9_]+)\"");
  // The iterator throws when a directory does not exist, so a wrong QV_SOURCE_DIR fails the test
  // instead of giving empty sets.
  for (const char *top : {"source", "intern"}) {
    for (const auto &entry : fs::recursive_directory_iterator(fs::path(QV_SOURCE_DIR) / top)) {
      const fs::path &path = entry.path();
      const std::string ext = path.extension().string();
      // The directory check also skips this very file. Its literals, such as
      // "LOGIC_MT_logicbricks_add", would otherwise count as mentioned by the program, and the
      // last loop of the second test would then prove nothing.
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".cc" && ext != ".h") ||
          path.string().find("/tests/") != std::string::npos) {
        continue;
      }
      // Kept in a variable because the regex iterators point into the string, which must outlive
      // both loops.
      const std::string text = read_all(path);
      for (std::sregex_iterator it(text.begin(), text.end(), name_re), end; it != end; ++it) {
        names.mentioned.insert((*it)[1]);
      }
      // A second pass over the same text, since a single match cannot tell a mere mention from a
      // definition. Matches do not overlap, so one panel_type_add statement yields one name.
      for (std::sregex_iterator it(text.begin(), text.end(), defined_re), end; it != end; ++it) {
        names.defined.insert((*it)[2]);
      }
    }
  }
  return names;
}

/* Every icon name the layouts may use. */
std::string icon_names()
{
  const std::string text =
      read_all(fs::path(QV_SOURCE_DIR) / "source/quorvix/editors/interface/UI_icons.h");
  std::string names;
  // Takes enumerators with an explicit value and drops the prefix: ICON_HELP = 1 would give HELP,
  // the form in which layouts pass icons. The spaces around the equals sign are part of the
  // pattern, so the header's formatting matters here.
  const std::regex icon_re("ICON_([A-Z0-9_]+) = ");
  for (std::sregex_iterator it(text.begin(), text.end(), icon_re), end; it != end; ++it) {
    // One name per line, which the walk script splits on white space. The match is turned into a
    // std::string first because a sub_match has no operator+.
    names += std::string((*it)[1]) + "\n";
  }
  return names;
}

/* Draws every header and menu the scripts registered into a layout that checks what it is
 * given: the context's editor is a stand-in of the header's (or the menu's) editor whose
 * members are that editor's data-access properties, so branches that read the editor run too. */
const char *const walk_script = R"PY(
from _qpy import ops as _ops
from qpy import utils
known_ops = set(_ops.dir())
icons = set(open('icons.txt').read().split()) | {'NONE'}
problems = []
menus_named = set()

editors = {
    'TIMELINE': 'SpaceTimeline', 'OUTLINER': 'SpaceOutliner', 'FILE_BROWSER': 'SpaceFileBrowser',
    'NODE_EDITOR': 'SpaceNodeEditor', 'SEQUENCE_EDITOR': 'SpaceSequenceEditor',
    'TEXT_EDITOR': 'SpaceTextEditor', 'CONSOLE': 'SpaceConsole',
    'USER_PREFERENCES': 'SpaceUserPreferences', 'DOPESHEET_EDITOR': 'SpaceDopeSheetEditor',
    'GRAPH_EDITOR': 'SpaceGraphEditor', 'NLA_EDITOR': 'SpaceNLA', 'IMAGE_EDITOR': 'SpaceImageEditor',
    'INFO': 'SpaceInfo', 'VIEW_3D': 'SpaceView3D', 'PROPERTIES': 'SpaceProperties',
    'LOGIC_EDITOR': 'SpaceLogicEditor',
}
prefixes = {
    'TIME': 'TIMELINE', 'OUTLINER': 'OUTLINER', 'FILE': 'FILE_BROWSER', 'NODE': 'NODE_EDITOR',
    'SEQUENCER': 'SEQUENCE_EDITOR', 'TEXT': 'TEXT_EDITOR', 'CONSOLE': 'CONSOLE',
    'USERPREF': 'USER_PREFERENCES', 'DOPESHEET': 'DOPESHEET_EDITOR', 'GRAPH': 'GRAPH_EDITOR',
    'NLA': 'NLA_EDITOR', 'IMAGE': 'IMAGE_EDITOR', 'INFO': 'INFO', 'VIEW3D': 'VIEW_3D',
    'LOGIC': 'LOGIC_EDITOR',
}

class Stub:
    """A struct whose members are its type's properties: a pointer is a stub, a switch is on
    (so that what it shows is drawn too), anything else None."""
    def __init__(self, struct, type_value=None):
        self._struct = struct
        self._props = {p.identifier: p for p in getattr(qpy.types, struct).qv_rna.properties}
        self.type = type_value
    def __getattr__(self, name):
        p = self._props.get(name)
        if p is None:
            raise AttributeError('%s has no %s' % (self._struct, name))
        if p.type == 'POINTER' and p.fixed_type is not None and name != 'rna_type':
            return Stub(p.fixed_type.identifier)
        return True if p.type == 'BOOLEAN' else None

class Context:
    def __init__(self, space):
        self.space_data = space
    def __getattr__(self, name):
        return getattr(qpy.context, name)

def has_prop(data, name):
    if isinstance(data, Stub):
        return name in data._props
    return hasattr(data, name)

class OperatorProps:
    def __init__(self, where, idname):
        object.__setattr__(self, '_where', where)
        object.__setattr__(self, '_idname', idname)
    def __setattr__(self, name, value):
        if self._idname in known_ops and not op_has(self._idname, name):
            problems.append('%s: %s has no property %s' % (self._where, self._idname, name))

def op_has(idname, prop):
    # The operator's description has no data behind it: its members are listed, not read.
    return prop in dir(_ops.get_rna(idname))

def op_idname(name):
    module, op = name.split('.', 1)
    return module.upper() + '_OT_' + op

class Layout:
    def __init__(self, where):
        object.__setattr__(self, 'where', where)
    def __setattr__(self, name, value):
        if name not in ('active', 'enabled', 'alignment', 'operator_context', 'scale_x',
                        'scale_y'):
            problems.append('%s: layout has no %s' % (self.where, name))
    def _icon(self, icon):
        if icon not in icons:
            problems.append('%s: no icon %s' % (self.where, icon))
    def _op(self, name, prop=None):
        idname = op_idname(name)
        if idname not in known_ops:
            problems.append('%s: no operator %s' % (self.where, name))
        elif prop is not None and not op_has(idname, prop):
            problems.append('%s: %s has no property %s' % (self.where, name, prop))
        return idname
    def _prop(self, data, name):
        if data is None:
            problems.append('%s: property %s of None' % (self.where, name))
        elif not has_prop(data, name):
            problems.append('%s: no property %s' % (self.where, name))
    def row(self, **kw):
        return self
    column = box = split = column_flow = row
    def separator(self):
        pass
    def label(self, text='', icon='NONE'):
        self._icon(icon)
    def menu(self, name, text='', icon='NONE'):
        self._icon(icon)
        menus_named.add((self.where, name))
    def operator(self, name, text='', icon='NONE', **kw):
        self._icon(icon)
        return OperatorProps(self.where, self._op(name))
    def operator_enums(self, name, prop):
        self._op(name, prop)
    def operator_menu_enum(self, name, prop, text='', icon='NONE'):
        self._icon(icon)
        self._op(name, prop)
    def prop(self, data, name, text='', icon='NONE', **kw):
        self._icon(icon)
        self._prop(data, name)
    def prop_menu_enum(self, data, name, text='', icon='NONE'):
        self._icon(icon)
        self._prop(data, name)
    def props_enum(self, data, name):
        self._prop(data, name)
    def prop_enum(self, data, name, value, text='', icon='NONE'):
        self._icon(icon)
        self._prop(data, name)
    def template_ID(self, data, name, new='', open='', unlink=''):
        self._prop(data, name)
        for op in (new, open, unlink):
            if op:
                self._op(op)
    def template_header(self, menus=True):
        pass
    def template_header_3D(self):
        pass
    def template_running_jobs(self):
        pass
    def template_image_layers(self, image, image_user):
        if image is None or image_user is None:
            problems.append('%s: image layers of None' % self.where)
    def template_dopesheet_filter(self, dopesheet):
        if dopesheet is None:
            problems.append('%s: dopesheet filter of None' % self.where)

class Drawn:
    def __init__(self, layout):
        self.layout = layout

registered = {}
for module, classes in utils._loaded.values():
    for cls in classes:
        registered[cls.__name__] = cls
drawn = 0
for name, cls in sorted(registered.items()):
    bases = [c.__name__ for c in cls.__mro__[1:]]
    if 'Menu' not in bases and 'Header' not in bases:
        continue
    editor = getattr(cls, 'qv_space_type', None) or prefixes.get(name.split('_')[0])
    spaces = [None]
    if editor in editors:
        spaces.append(Stub(editors[editor], editor))
    for space in spaces:
        try:
            cls.draw(Drawn(Layout(name)), Context(space))
            drawn += 1
        except Exception as e:
            problems.append('%s: draw failed with %s: %s' % (name, type(e).__name__, e))
for where, menu in sorted(menus_named):
    say('menu', menu, where)
for p in sorted(set(problems)):
    say('problem', p)
say('drawn', drawn > 60, drawn)
say('recent', [r.filepath for r in qpy.context.manager.recent_files])
)PY";

// Runs a Python body in the program on the start-up document and hands back what the body said.
// The body uses qpy and say without importing them, so it relies on the script helper to provide
// both. Each say call comes back as one line of words: say('menu', 'TEXT_MT_toolbox', 'X') reads
// "menu TEXT_MT_toolbox X".
struct EditorScripts : ScriptFolderTest {
  std::string run(const std::string &body, Outcome *r)
  {
    const std::string said = script({QV_STARTUP_DOC}, body, r);
    // These are EXPECTs so that the text is still returned after a failure and the caller can go
    // on to report the lines in it; an ASSERT could not be used in a function that returns a
    // value.
    EXPECT_EQ(r->status, 0) << r->err;
    // Looked for in the output separately, so that this message fails the test even when the exit
    // status is 0.
    EXPECT_EQ(r->out.find("Error Totblock"), std::string::npos) << r->out;
    return said;
  }
};

/* Each header and menu drawn with and without its editor: any operator, property or icon it
 * names that does not exist, or a draw that raises, is a problem. */
TEST_F(EditorScripts, HeadersAndMenusDrawOnlyWhatExists)
{
  // Must be there before the run: the walk script opens icons.txt by its bare name. It adds NONE
  // itself, the default of the layout calls.
  write_text_file(folder / "icons.txt", icon_names());
  /* One recent file, so that the recent-files menu draws its entries. */
  write_text_file(folder / ".Qlog", std::string(QV_STARTUP_DOC) + "\n");
  Outcome r;
  const std::string said = run(walk_script, &r);
  // The script prints whether more than 60 draws succeeded, then the number. A class with a known
  // editor is drawn twice, so 35 such classes give 70 draws and "drawn True 70". Without this
  // check, a walk that found no classes or stopped early would print no problems and pass.
  EXPECT_NE(said.find("drawn True "), std::string::npos) << said << r.err;
  // Compares with Python's way of printing a list, so the start-up document must be the only
  // recent file, not just one of several.
  EXPECT_NE(said.find("recent ['" + std::string(QV_STARTUP_DOC) + "']"), std::string::npos)
      << said;
  std::istringstream lines(said);
  std::string line;
  while (std::getline(lines, line)) {
    // Checked line by line without stopping, so one run reports every distinct problem.
    EXPECT_FALSE(line.starts_with("problem ")) << line;
  }
}

/* The names the program's code calls by name and does not define, the menus the keymaps open
 * and the menus the scripts' own layouts open: each is registered by the scripts or defined by
 * the program itself. */
TEST_F(EditorScripts, EveryNameTheProgramKeymapsAndLayoutsCallIsRegistered)
{
  // This test ignores the problem lines, but the walk script still opens the file and would raise
  // without it.
  write_text_file(folder / "icons.txt", icon_names());
  const CodeNames code = code_names();
  // Shows that the definition pattern still works; if it matched nothing, the program's own types
  // would be reported below as registered by no script.
  ASSERT_TRUE(code.defined.count("NODE_MT_add")) << "the scan found none of the program's types";
  ASSERT_TRUE(code.mentioned.count("INFO_MT_file_open_recent"));
  Outcome r;
  // The added lines run in the walk script's globals and reuse its registered table. Keymap menus
  // are said as the same "menu" kind as those from layouts, so one branch below takes both. Spaces
  // in a keymap's name become underscores because each line is split into words: "3D View" becomes
  // keymap:3D_View.
  const std::string said = run(std::string(walk_script) +
                                   "for kc in qpy.context.manager.keyconfigs:\n"
                                   "    for km in kc.keymaps:\n"
                                   "        for kmi in km.items:\n"
                                   "            if kmi.idname in ('wm.call_menu', "
                                   "'WM_OT_call_menu'):\n"
                                   "                say('menu', kmi.properties.name, "
                                   "'keymap:' + km.name.replace(' ', '_'))\n"
                                   "for name in sorted(registered):\n"
                                   "    say('registered', name)\n",
                               &r);
  std::set<std::string> registered;
  std::map<std::string, std::string> called; /* name -> who calls it */
  for (const std::string &name : code.mentioned) {
    if (!code.defined.count(name)) {
      // emplace keeps the first caller of a name. The program's code goes in first, so a menu that
      // a layout opens too is still reported as called by the code.
      called.emplace(name, "the program's code");
    }
  }
  std::istringstream lines(said);
  std::string line;
  while (std::getline(lines, line)) {
    // A "registered" line has no third word and leaves where empty. Lines of other kinds, such as
    // "drawn" and "problem", match neither branch and are dropped.
    std::istringstream words(line);
    std::string kind, name, where;
    words >> kind >> name >> where;
    if (kind == "registered") {
      registered.insert(name);
    }
    else if (kind == "menu") {
      called.emplace(name, where);
    }
  }
  // Stops here with the script's output and errors if it listed nothing; otherwise nearly every
  // called name would fail below and hide the cause.
  ASSERT_FALSE(registered.empty()) << said << r.err;
  for (const auto &[name, who] : called) {
    // defined is consulted again because only the names from the code were filtered by it; a
    // layout or keymap may open a menu that the program defines itself.
    EXPECT_TRUE(registered.count(name) || code.defined.count(name))
        << name << ", called by " << who << ", is registered by no script and not defined by the "
        << "program";
  }
  for (const char *name : {"SEQUENCER_MT_add", "TEXT_MT_toolbox", "LOGIC_MT_logicbricks_add",
                           "USERPREF_MT_splash", "INFO_MT_file_open_recent"}) {
    // Guards the collecting rather than the scripts: a name that is no longer gathered is not
    // checked by the loop above, which would then pass with less to look at.
    EXPECT_TRUE(called.count(name)) << name << " is called by nothing";
  }
}

} // namespace
