/* The program's own scripts as the program loads them beside the executable: operators called
 * through qpy.ops add to the document, every menu and operator the keymaps name is there, and a
 * broken interface script is reported with its path and line while the program starts without
 * it. */

#include "run_program.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace
{

namespace fs = std::filesystem;

struct StartupScripts : ScriptFolderTest {
  /* On the built-in start-up document (key configurations and all) or on document. */
  std::string run(const std::string &body, Outcome *r, const char *document = nullptr)
  {
    std::vector<std::string> before;
    if (document) {
      before.push_back(document);
    }
    const std::string said = script(before, body, r);
    EXPECT_EQ(r->status, 0) << r->err;
    EXPECT_EQ(r->out.find("Error Totblock"), std::string::npos) << r->out;
    return said;
  }
};

TEST_F(StartupScripts, OperatorCallsAddObjects)
{
  /* The start-up document holds the cube, the lamp and the camera. */
  struct Case {
    const char *call;
    const char *said;
  };
  const Case cases[] = {
      {"", "3\n"},
      {"qpy.ops.mesh.primitive_cube_add()", "4 MESH 8\n"},
      /* 32 segments and 16 rings: 32 x 15 ring vertices and the two poles. */
      {"qpy.ops.mesh.primitive_uv_sphere_add()", "4 MESH 482\n"},
      {"qpy.ops.mesh.primitive_uv_sphere_add(segments=8, rings=4)", "4 MESH 26\n"},
  };
  for (const Case &c : cases) {
    Outcome r;
    const std::string said = run(std::string("before = set(o.name for o in qpy.data.objects)\n") +
                                     c.call +
                                     "\n"
                                     "new = [o for o in qpy.data.objects if o.name not in before]\n"
                                     "if new:\n"
                                     "    say(len(qpy.data.objects), new[0].type, "
                                     "len(new[0].data.verts))\n"
                                     "else:\n"
                                     "    say(len(qpy.data.objects))\n",
                                 &r, QV_STARTUP_DOC);
    EXPECT_EQ(said, c.said) << c.call << "\n" << r.err;
    /* Called from a background script, the operators see the active object's scene. */
    EXPECT_EQ(r.err.find("context is incorrect"), std::string::npos) << r.err;
  }
}

/* Sizes and factors scripts may set up to the float range: an operator whose result would hold
 * inf or NaN coordinates is refused with the report and leaves the document as it was (no new
 * object, the edit mesh as before, the cube still active); one in range still finishes. */
TEST_F(StartupScripts, ResultsPastTheFloatRangeAreRefused)
{
  struct Case {
    const char *call;
    bool in_edit_mode;
    const char *said;
  };
  const char *const refused = "{'CANCELLED'} 3 True Cube\n";
  const Case cases[] = {
      {"qpy.ops.mesh.primitive_grid_add(size=F)", false, refused},
      {"qpy.ops.mesh.primitive_uv_sphere_add(size=F)", false, refused},
      {"qpy.ops.mesh.primitive_ico_sphere_add(size=F)", true, refused},
      {"qpy.ops.mesh.primitive_grid_add(size=F)", true, refused},
      {"qpy.ops.mesh.subdivide(smoothness=F)", true, refused},
      {"qpy.ops.mesh.subdivide(fractal=F)", true, refused},
      {"qpy.ops.mesh.solidify(thickness=F)", true, refused},
      {"qpy.ops.mesh.solidify(thickness=-F)", true, refused},
      {"qpy.ops.mesh.subdivide(smoothness=1.0)", true, "{'FINISHED'} 3 False Cube\n"},
  };
  for (const Case &c : cases) {
    Outcome r;
    const std::string said =
        run(std::string("F = 3.4028234663852886e+38\n"
                        "cube = qpy.data.objects['Cube']\n"
                        "def state():\n"
                        "    return len(qpy.data.objects), sorted(tuple(v.co) for v in "
                        "cube.data.verts)\n"
                        "before = state()\n") +
                (c.in_edit_mode ? "qpy.ops.object.mode_set(mode='EDIT')\n"
                                  "qpy.ops.mesh.select_all(action='SELECT')\n"
                                : "") +
                "result = " + c.call +
                "\n"
                "if qpy.context.edit_object:\n"
                "    qpy.ops.object.mode_set(mode='OBJECT')\n"
                "after = state()\n"
                "say(result, after[0], after == before, qpy.context.active_object.name)\n",
            &r, QV_STARTUP_DOC);
    EXPECT_EQ(said, c.said) << c.call << (c.in_edit_mode ? " in edit mode\n" : "\n") << r.err;
    const bool was_refused = std::string(c.said) == refused;
    EXPECT_EQ(r.out.find("Result would have non-finite coordinates") != std::string::npos,
              was_refused)
        << c.call << "\n"
        << r.out;
  }
}

/* The whole sweep: every primitive, edit-mesh operator and modifier at the ends of its float
 * properties' hard ranges, from a fresh cube each; none may leave a non-finite coordinate behind
 * while reporting success. */
TEST_F(StartupScripts, FloatRangeEndsLeaveEveryCoordinateFinite)
{
  const Outcome r = run_quorvix({"-b", "-P", QV_NONFINITE_SWEEP}, folder);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("SWEEP done"), std::string::npos) << r.out << r.err;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("BAD"), std::string::npos) << line;
  }
  EXPECT_EQ(r.out.find("Error Totblock"), std::string::npos) << r.out;
}

/* What the keymaps name and no editor defines: the scripts' own menus and operators. */
const std::set<std::string> script_defined = {
    "INFO_MT_add", "INFO_MT_file_open_recent", "INFO_MT_mesh_add", "LOGIC_MT_logicbricks_add",
    "OBJECT_OT_select_hierarchy", "OBJECT_OT_subdivision_set", "RENDER_OT_play_rendered_anim",
    "SEQUENCER_MT_add", "TEXT_MT_toolbox",
    "VIEW3D_MT_armature_specials", "VIEW3D_MT_edit_curve_specials", "VIEW3D_MT_edit_mesh_edges",
    "VIEW3D_MT_edit_mesh_extrude", "VIEW3D_MT_edit_mesh_faces",
    "VIEW3D_MT_edit_mesh_selection_mode", "VIEW3D_MT_edit_mesh_specials",
    "VIEW3D_MT_edit_mesh_vertices", "VIEW3D_MT_hook", "VIEW3D_MT_make_links",
    "VIEW3D_MT_make_single_user", "VIEW3D_MT_object_apply", "VIEW3D_MT_object_specials",
    "VIEW3D_MT_particle_specials",
    "VIEW3D_MT_pose_apply", "VIEW3D_MT_pose_group", "VIEW3D_MT_snap", "VIEW3D_MT_uv_map",
    "VIEW3D_MT_vertex_group", "VIEW3D_OT_edit_mesh_extrude_move_normal",
    "VIEW3D_OT_edit_mesh_extrude_individual_move", "WM_OT_context_cycle_enum",
    "WM_OT_context_toggle_enum",
    "WM_OT_reload_scripts",
};

/* Walks every item of every keymap of every key configuration: each menu or operator the
 * scripts are to define is named by some item and is registered. What the editors define and
 * have not registered yet is theirs; it is listed on the error stream. */
TEST_F(StartupScripts, EveryKeymapItemOfTheScriptsFindsItsMenuOrOperator)
{
  Outcome r;
  const std::string said = run(
      "from _qpy import ops as _ops\n"
      "known = set(_ops.dir())\n"
      "def idname(name):\n"
      "    if '_OT_' in name or '.' not in name:\n"
      "        return name\n"
      "    module, op = name.split('.', 1)\n"
      "    return module.upper() + '_OT_' + op\n"
      "def is_menu(name):\n"
      "    cls = getattr(qpy.types, name, None)\n"
      "    return isinstance(cls, type) and 'Menu' in [c.__name__ for c in cls.__mro__[1:]]\n"
      "items = 0\n"
      "for kc in qpy.context.manager.keyconfigs:\n"
      "    for km in kc.keymaps:\n"
      "        if km.modal:\n"
      "            continue\n"
      "        for kmi in km.items:\n"
      "            items += 1\n"
      "            name = idname(kmi.idname)\n"
      "            if name == 'WM_OT_call_menu':\n"
      "                name = kmi.properties.name\n"
      "                say('named', name, is_menu(name))\n"
      "            else:\n"
      "                say('named', name, name in known)\n"
      "say('items', items > 500)\n",
      &r);
  std::istringstream lines(said);
  std::string line;
  std::set<std::string> named, missing;
  bool counted = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, name, found;
    words >> kind >> name >> found;
    if (kind == "items") {
      counted = name == "True";
      continue;
    }
    named.insert(name);
    if (found != "True") {
      missing.insert(name);
    }
  }
  EXPECT_TRUE(counted) << said << r.err;
  for (const std::string &name : script_defined) {
    EXPECT_TRUE(named.count(name)) << name << " is named by no keymap item";
    EXPECT_FALSE(missing.count(name)) << name << " is not registered";
  }
  for (const std::string &name : missing) {
    if (!script_defined.count(name)) {
      std::fprintf(stderr, "named by a keymap, not registered by its editor: %s\n", name.c_str());
    }
  }
}

/* The script-defined operators that keymaps and menus bind, called from a script. */
TEST_F(StartupScripts, ContextOperatorsChangeTheirPath)
{
  Outcome r;
  const std::string said =
      run("ts = qpy.context.tool_settings\n"
          "call = qpy.ops.wm\n"
          "say(sorted(call.context_set_enum(path='tool_settings.proportional_editing', "
          "value='ENABLED')), ts.proportional_editing)\n"
          "say(sorted(call.context_toggle_enum(path='tool_settings.proportional_editing', "
          "value_1='DISABLED', value_2='CONNECTED')), ts.proportional_editing)\n"
          "say(sorted(call.context_toggle_enum(path='tool_settings.proportional_editing', "
          "value_1='DISABLED', value_2='CONNECTED')), ts.proportional_editing)\n"
          "first = ts.proportional_editing_falloff\n"
          "call.context_cycle_enum(path='tool_settings.proportional_editing_falloff')\n"
          "say(ts.proportional_editing_falloff != first)\n"
          "call.context_cycle_enum(path='tool_settings.proportional_editing_falloff', "
          "reverse=True)\n"
          "say(ts.proportional_editing_falloff == first)\n"
          "before = ts.use_snap if hasattr(ts, 'use_snap') else ts.snap\n"
          "name = 'use_snap' if hasattr(ts, 'use_snap') else 'snap'\n"
          "call.context_toggle(path='tool_settings.' + name)\n"
          "say(getattr(ts, name) != before)\n"
          "say(sorted(call.context_set_value(path='tool_settings.mesh_selection_mode', "
          "value='(False, True, False)')), tuple(ts.mesh_selection_mode))\n"
          /* Refused: a path that leads nowhere, a name that is not a plain attribute, a value
           * that is not a literal (it would run code). */
          "say(sorted(call.context_toggle(path='tool_settings.no_such_thing')))\n"
          "say(sorted(call.context_toggle(path='tool_settings.__class__')))\n"
          "say(sorted(call.context_set_value(path='tool_settings.mesh_selection_mode', "
          "value='__import__(\"os\").getcwd()')), tuple(ts.mesh_selection_mode))\n",
          &r);
  EXPECT_EQ(said, "['FINISHED'] ENABLED\n"
                  "['FINISHED'] DISABLED\n"
                  "['FINISHED'] CONNECTED\n"
                  "True\n"
                  "True\n"
                  "True\n"
                  "['FINISHED'] (False, True, False)\n"
                  "['CANCELLED']\n"
                  "['CANCELLED']\n"
                  "['CANCELLED'] (False, True, False)\n")
      << r.err;
  /* Background mode prints the reports. */
  for (const char *report : {"Error: Context path 'tool_settings.no_such_thing' not found\n",
                             "Error: Context path 'tool_settings.__class__' not found\n",
                             "Error: '__import__(\"os\").getcwd()' is not a literal value\n"}) {
    EXPECT_NE(r.out.find(report), std::string::npos) << report << r.out;
  }
}

/* The 3D view's keys for the parent hierarchy and the subdivision level, called as its keymap
 * calls them, on the start-up cube under a new empty. */
TEST_F(StartupScripts, HierarchyAndSubdivisionOperatorsOfTheViewsKeys)
{
  Outcome r;
  const std::string said =
      run("sc = qpy.context.scene\n"
          "cube = qpy.data.objects['Cube']\n"
          "call = qpy.ops.object\n"
          "def levels():\n"
          "    return [(m.type, m.levels) for m in cube.modifiers]\n"
          "say(sorted(call.subdivision_set(level=2)), levels())\n"
          "say(sorted(call.subdivision_set(level=1, relative=True)), levels())\n"
          "say(sorted(call.subdivision_set(level=-9, relative=True)), levels())\n"
          "say(sorted(call.subdivision_set(level=0)), levels())\n"
          "say(sorted(call.select_hierarchy(direction='PARENT')))\n"
          "p = qpy.data.objects.new('P', None)\n"
          "sc.objects.link(p)\n"
          "cube.parent = p\n"
          "sc.update()\n"
          "def state():\n"
          "    return sorted(o.name for o in sc.objects if o.selected), sc.objects.active.name\n"
          "say(sorted(call.select_hierarchy(direction='PARENT')), state())\n"
          "say(sorted(call.select_hierarchy(direction='CHILD', extend=True)), state())\n"
          "say(sorted(call.select_hierarchy(direction='CHILD')), state())\n"
          "say(sorted(call.select_hierarchy(direction='CHILD')), state())\n",
          &r);
  EXPECT_EQ(said, "['FINISHED'] [('SUBSURF', 2)]\n"
                  "['FINISHED'] [('SUBSURF', 3)]\n"
                  "['FINISHED'] [('SUBSURF', 0)]\n"
                  "['FINISHED'] [('SUBSURF', 0)]\n"
                  "['CANCELLED']\n"
                  "['FINISHED'] (['P'], 'P')\n"
                  "['FINISHED'] (['Cube', 'P'], 'Cube')\n"
                  "['FINISHED'] (['Cube'], 'Cube')\n"
                  "['CANCELLED'] (['Cube'], 'Cube')\n")
      << r.err << r.out;
}

/* A parent the scene does not show (not linked to it, or on a hidden layer) is not taken: the
 * call cancels and the selection and the active object stay. Taking it deselected the child,
 * selected an object the scene does not hold and left the scene with no active object. */
TEST_F(StartupScripts, SelectHierarchySkipsParentsTheSceneDoesNotShow)
{
  Outcome r;
  const std::string said =
      run("sc = qpy.context.scene\n"
          "cube = qpy.data.objects['Cube']\n"
          "def state():\n"
          "    return sorted(o.name for o in sc.objects if o.selected), sc.objects.active.name\n"
          "for o in sc.objects:\n"
          "    o.selected = o.name == 'Cube'\n"
          "sc.objects.active = cube\n"
          "p = qpy.data.objects.new('P', None)\n"
          "cube.parent = p\n"
          "say(sorted(qpy.ops.object.select_hierarchy(direction='PARENT')), state(), p.selected)\n"
          "sc.objects.link(p)\n"
          "p.layers = [i == 19 for i in range(20)]\n"
          "sc.update()\n"
          "say(sorted(qpy.ops.object.select_hierarchy(direction='PARENT')), state())\n"
          "p.layers = sc.layers\n"
          "sc.update()\n"
          "say(sorted(qpy.ops.object.select_hierarchy(direction='PARENT')), state())\n",
          &r);
  EXPECT_EQ(said, "['CANCELLED'] (['Cube'], 'Cube') False\n"
                  "['CANCELLED'] (['Cube'], 'Cube')\n"
                  "['FINISHED'] (['P'], 'P')\n")
      << r.err << r.out;
}

/* A script registers the same kinds of class the start-up loader does, also after it asked for
 * the base type's class again, and the refusals for what cannot register still hold. */
TEST_F(StartupScripts, ScriptRegistersWhatTheLoaderRegisters)
{
  struct Case {
    const char *body;
    const char *said;
  };
  const Case cases[] = {
      /* The properties editor's shared base, after the loader registered its panels with it. */
      {"import properties_panels\n"
       "qpy.types.Panel\n"
       "class OBJECT_PT_probe(properties_panels.PropertiesPanel):\n"
       "    qv_label = 'Probe'\n"
       "    qv_context = 'object'\n"
       "    def draw(self, context):\n"
       "        self.layout.label(text='probe')\n"
       "qpy.types.register(OBJECT_PT_probe)\n"
       "say(qpy.types.OBJECT_PT_probe is OBJECT_PT_probe,\n"
       "    issubclass(OBJECT_PT_probe, qpy.types.Panel))\n"
       "qpy.types.unregister(OBJECT_PT_probe)\n"
       "qpy.types.register(OBJECT_PT_probe)\n"
       "say('again')\n",
       "True True\nagain\n"},
      /* A direct subclass defined after the base's class was let go of by registering. */
      {"class VIEW3D_MT_probe(qpy.types.Menu):\n"
       "    qv_label = 'Probe'\n"
       "    def draw(self, context):\n"
       "        pass\n"
       "class VIEW3D_MT_probe_2(qpy.types.Menu):\n"
       "    qv_label = 'Probe 2'\n"
       "    def draw(self, context):\n"
       "        pass\n"
       "qpy.types.register(VIEW3D_MT_probe)\n"
       "qpy.types.Menu\n"
       "qpy.types.register(VIEW3D_MT_probe_2)\n"
       "say(qpy.types.Menu is VIEW3D_MT_probe.__bases__[0])\n",
       "True\n"},
      {"class Probe(qpy.types.Object):\n"
       "    pass\n"
       "fails(lambda: qpy.types.register(Probe))\n",
       "ValueError: qpy.types.register(...): expected a Type subclassed from a registerable rna "
       "type (no register supported).\n"},
      {"import properties_panels\n"
       "class OBJECT_PT_probe(properties_panels.PropertiesPanel):\n"
       "    qv_label = 'Probe'\n"
       "    def draw(self):\n"
       "        pass\n"
       "fails(lambda: qpy.types.register(OBJECT_PT_probe))\n",
       "AttributeError: expected Panel, OBJECT_PT_probe class \"draw\" function to have 2 args, "
       "found 1\n"},
  };
  for (const Case &c : cases) {
    Outcome r;
    EXPECT_EQ(run(c.body, &r, QV_STARTUP_DOC), c.said) << c.body << "\n" << r.err;
  }
}

/* Every class the loader registered is freed by the time the program has quit: what their
 * types and modules held of them is let go of. */
TEST_F(StartupScripts, QuittingFreesEveryScriptClass)
{
  Outcome r;
  const std::string watched = run(
      "import ctypes, os, weakref, qpy.utils\n"
      "fd = os.open('freed.txt', os.O_WRONLY | os.O_CREAT | os.O_TRUNC)\n"
      "refs = []\n"
      "for module, classes in qpy.utils._loaded.values():\n"
      "    for cls in classes:\n"
      "        say(cls.__name__)\n"
      "        refs.append(weakref.ref(cls, lambda r, n=cls.__name__, w=os.write, fd=fd:\n"
      "                                w(fd, (n + '\\n').encode())))\n"
      "# The watchers outlive the interpreter's own teardown.\n"
      "ctypes.pythonapi.Py_IncRef(ctypes.py_object(refs))\n",
      &r, QV_STARTUP_DOC);
  auto lines = [](const std::string &text) {
    std::multiset<std::string> names;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      names.insert(line);
    }
    return names;
  };
  const std::multiset<std::string> registered = lines(watched);
  EXPECT_GT(registered.count("DATA_PT_empty"), 0u) << watched;
  EXPECT_EQ(lines(read_text_file(folder / "freed.txt")), registered) << r.err;
}

/* A copy of the program beside a copy of its scripts, one of which is broken. */
TEST_F(StartupScripts, BrokenInterfaceScriptIsReportedAndLeftOut)
{
  const fs::path program = fs::path(QV_QUORVIX_EXE);
  const fs::path copy = folder / "program";
  fs::create_directories(copy);
  fs::copy_file(program, copy / "quorvix");
  fs::copy(program.parent_path() / "release", copy / "release", fs::copy_options::recursive);
  const fs::path broken = copy / "release" / "scripts" / "ui" / "space_broken.py";
  write_text_file(broken, "import qpy\n\ndef draw(self, context:\n    pass\n");

  write_text_file(folder / "script.py",
                  "import qpy\n"
                  "with open('out.txt', 'w') as out:\n"
                  "    out.write('%s %s %s\\n' % (hasattr(qpy.types, 'INFO_MT_add'),\n"
                  "              hasattr(qpy.types, 'VIEW3D_MT_snap'),\n"
                  "              'qpy_ui_space_broken' in __import__('sys').modules))\n");
  const Outcome r = run_program((copy / "quorvix").string(),
                                {"-b", QV_STARTUP_DOC, "-P", "script.py"}, folder);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("qpy: " + fs::canonical(broken).string() + ":3: SyntaxError: "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_text_file(folder / "out.txt"), "True True False\n") << r.err;
}

} // namespace

namespace
{

/* The splash's links: each help operator hands its fixed address to the user's browser (here a
 * recorder named by BROWSER, which the browser module runs without a shell); a browser that
 * fails is reported and the call cancelled. */
TEST_F(StartupScripts, HelpOperatorsOpenTheProjectsPagesInTheBrowser)
{
  write_text_file(folder / "record.sh", "#!/bin/sh\necho \"$1\" >> urls.txt\n");
  fs::permissions(folder / "record.sh", fs::perms::owner_all);
  Outcome r;
  const std::string said =
      run("import os\n"
          "os.environ['BROWSER'] = os.path.abspath('record.sh') + ' %s'\n"
          "for name in ('release_logs', 'manual', 'quorvix_website', 'user_community',\n"
          "             'python_api'):\n"
          "    say(name, getattr(qpy.ops.help, name)())\n"
          "say(open('urls.txt').read())\n",
          &r);
  EXPECT_EQ(said,
            "release_logs {'FINISHED'}\nmanual {'FINISHED'}\nquorvix_website {'FINISHED'}\n"
            "user_community {'FINISHED'}\npython_api {'FINISHED'}\n"
            "https://www.quorvix.org/release/2.52\nhttps://www.quorvix.org/manual\n"
            "https://www.quorvix.org\nhttps://www.quorvix.org/community\n"
            "https://www.quorvix.org/api/2.52\n\n")
      << r.err;

  write_text_file(folder / "fail.sh", "#!/bin/sh\nexit 1\n");
  fs::permissions(folder / "fail.sh", fs::perms::owner_all);
  const std::string failed =
      run("import os\n"
          "os.environ['BROWSER'] = os.path.abspath('fail.sh') + ' %s'\n"
          "fails(lambda: say(qpy.ops.help.manual()))\n",
          &r);
  EXPECT_EQ(failed, "{'CANCELLED'}\n");
  EXPECT_NE((r.out + r.err).find("No web browser to open https://www.quorvix.org/manual"),
            std::string::npos)
      << r.out << r.err;
}

} // namespace

namespace
{

/* Ctrl+F11 on a saved document rendering every second frame of 2..6 to "//frames/f_": each
 * preset starts the player (here a recorder of its arguments, which is not waited for) on the
 * frames there are, or on the movie; a player that cannot start, or no first frame, is reported
 * and starts nothing. */
TEST_F(StartupScripts, PlayRenderedAnimationStartsThePlayerOnTheRenderedFrames)
{
  write_text_file(folder / "record.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" . >> argv.txt\n");
  fs::permissions(folder / "record.sh", fs::perms::owner_all);
  write_text_file(folder / "not_executable.sh", "#!/bin/sh\n");
  Outcome r;
  const std::string said =
      run("import os, time\n"
          "sc = qpy.context.scene\n"
          "rd = sc.render\n"
          "paths = qpy.context.user_preferences.filepaths\n"
          "qpy.ops.wm.save_mainfile(path=os.path.abspath('doc.quorv'))\n"
          "rd.output_path = '//frames/f_'\n"
          "rd.file_format = 'PNG'\n"
          "sc.frame_start, sc.frame_end, sc.frame_step = 2, 6, 2\n"
          "def play(preset, player):\n"
          "    paths.animation_player_preset = preset\n"
          "    paths.animation_player = player and os.path.abspath(player)\n"
          "    return sorted(qpy.ops.render.play_rendered_anim())\n"
          "def record(run):\n"
          "    for _ in range(1000):\n"
          "        if os.path.exists('argv.txt'):\n"
          "            runs = open('argv.txt').read().split('\\n.\\n')\n"
          "            if len(runs) > run:\n"
          "                return runs[run - 1].replace(os.getcwd() + '/', '').split('\\n')\n"
          "        time.sleep(0.01)\n"
          "say(play('CUSTOM', 'record.sh'))\n"
          "os.mkdir('frames')\n"
          "for frame in (2, 3, 4):\n"
          "    open(rd.frame_path(frame=frame), 'w').close()\n"
          "say(play('CUSTOM', 'no_such_player'))\n"
          "say(play('CUSTOM', 'not_executable.sh'))\n"
          "say(play('CUSTOM', ''))\n"
          "say(play('QUORVIX24', ''))\n"
          "presets = ('CUSTOM', 'DJV', 'FRAMECYCLER', 'RV', 'MPLAYER', 'QUORVIX24')\n"
          "for run, preset in enumerate(presets, 1):\n"
          "    say(preset, play(preset, 'record.sh'), record(run))\n"
          /* The padding the path gives, with text after it. */
          "rd.output_path = '//frames/s_##_b'\n"
          "open(rd.frame_path(frame=2), 'w').close()\n"
          "say('padded', play('FRAMECYCLER', 'record.sh'), record(len(presets) + 1))\n"
          "rd.file_format = 'AVI_JPEG'\n"
          "open(rd.frame_path(), 'w').close()\n"
          "for run, preset in enumerate(('CUSTOM', 'MPLAYER'), len(presets) + 2):\n"
          "    say('movie', preset, play(preset, 'record.sh'), record(run))\n",
          &r);
  EXPECT_EQ(said, "['CANCELLED']\n"
                  "['CANCELLED']\n"
                  "['CANCELLED']\n"
                  "['CANCELLED']\n"
                  "['CANCELLED']\n"
                  "CUSTOM ['FINISHED'] ['frames/f_0002.png', 'frames/f_0004.png']\n"
                  "DJV ['FINISHED'] ['frames/f_0002.png', '-playback_speed', '25']\n"
                  "FRAMECYCLER ['FINISHED'] ['frames/f_####.png', '2-6']\n"
                  "RV ['FINISHED'] ['-fps', '25', '-play', 'frames/f_2-6@@@@.png']\n"
                  "MPLAYER ['FINISHED'] ['mf://frames/f_????.png', '-mf', 'fps=25', '-loop', "
                  "'0']\n"
                  "QUORVIX24 ['FINISHED'] ['-a', '-f', '25', '1', '-j', '2', "
                  "'frames/f_0002.png']\n"
                  "padded ['FINISHED'] ['frames/s_##_b.png', '2-6']\n"
                  "movie CUSTOM ['FINISHED'] ['frames/s_02_06_b.avi']\n"
                  "movie MPLAYER ['FINISHED'] ['frames/s_02_06_b.avi', '-loop', '0']\n")
      << r.out << r.err;
  const std::string folder_path = folder.string() + "/";
  for (const std::string &report :
       {"Error: Cannot play the animation: the rendered file " + folder_path +
            "frames/f_0002.png does not exist\n",
        "Error: Cannot start the animation player " + folder_path +
            "no_such_player: No such file or directory\n",
        "Error: Cannot start the animation player " + folder_path +
            "not_executable.sh: Permission denied\n",
        std::string("Error: No animation player executable set for the CUSTOM preset\n"),
        "Error: " + std::string(QV_QUORVIX_EXE) +
            " has no animation playback (\"-a\" without -b quits); set the Animation Player to "
            "a Quorvix 2.4 program or choose another preset\n"}) {
    EXPECT_NE(r.out.find(report), std::string::npos) << report << r.out;
  }
  /* One run for each call that finished: the refused ones started nothing. */
  const std::string runs = read_text_file(folder / "argv.txt");
  size_t count = 0;
  for (size_t at = runs.find("\n.\n"); at != std::string::npos; at = runs.find("\n.\n", at + 1)) {
    count++;
  }
  EXPECT_EQ(count, 9u) << runs;
}

} // namespace
