/* Operators defined by script classes, end to end: `quorvix -b doc.quorv -P op.py -- out.txt`
 * registering an Operator subclass, calling it through qpy.ops and saving what it changed. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

struct ScriptOperator : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_sop_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  /* Runs body on document with say() writing into out.txt; returns what it wrote. */
  std::string script(const std::string &document, const std::string &body, Outcome *r_outcome)
  {
    write_text_file(folder / "op.py",
                    "import sys, qpy\n"
                    "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n"
                    "def say(*a):\n"
                    "    out.write(' '.join(str(x) for x in a) + '\\n')\n" +
                        body + "\nout.close()\n");
    std::filesystem::remove(folder / "out.txt");
    *r_outcome = run_quorvix({"-b", document, "-P", "op.py", "--", "out.txt"}, folder);
    /* At exit no block is left and nothing still holds a reference into the interpreter. */
    EXPECT_EQ(r_outcome->out.find("Error Totblock"), std::string::npos) << r_outcome->out;
    EXPECT_EQ(r_outcome->err.find("freed while holding a python reference"), std::string::npos)
        << r_outcome->err;
    return read_text_file(folder / "out.txt");
  }
};

const char *const my_op_class =
    "class MyOp(qpy.types.Operator):\n"
    "    qv_idname = 'object.my_op'\n"
    "    qv_label = 'My Operator'\n"
    "    def execute(self, context):\n"
    "        context.scene.frame_current = 42\n"
    "        return {'FINISHED'}\n";

TEST_F(ScriptOperator, ExecuteChangesTheSavedDocument)
{
  Outcome r;
  std::string out = script("doc.quorv",
                           std::string(my_op_class) +
                               "qpy.types.register(MyOp)\n"
                               "say(hasattr(qpy.types, 'OBJECT_OT_my_op'))\n"
                               "say(sorted(qpy.ops.object.my_op()))\n"
                               "say(qpy.context.scene.frame_current)\n"
                               "say(sorted(qpy.ops.wm.save_mainfile(path=sys.argv[-1].replace('out.txt', 'out.quorv'))))\n",
                           &r);
  EXPECT_EQ(out, "True\n['FINISHED']\n42\n['FINISHED']\n") << r.err;
  ASSERT_TRUE(std::filesystem::exists(folder / "out.quorv")) << r.err;

  out = script("out.quorv", "say(qpy.context.scene.frame_current)\n", &r);
  EXPECT_EQ(out, "42\n") << r.err;
}

TEST_F(ScriptOperator, RegistrationForms)
{
  Outcome r;
  const std::string long_name(64, 'L');
  const std::string out = script(
      "doc.quorv",
      std::string(my_op_class) +
          "qpy.types.register(MyOp)\n"
          "first = qpy.types.OBJECT_OT_my_op\n"
          /* Registering the class again replaces the type. */
          "class MyOp2(qpy.types.Operator):\n"
          "    qv_idname = 'object.my_op'\n"
          "    qv_label = 'Again'\n"
          "    def execute(self, context):\n"
          "        context.scene.frame_current = 7\n"
          "        return {'CANCELLED'}\n"
          "qpy.types.register(MyOp2)\n"
          "say(sorted(qpy.ops.object.my_op()), qpy.context.scene.frame_current)\n"
          "say(qpy.types.OBJECT_OT_my_op is MyOp2)\n"
          /* An identifier without a dot stays as written. */
          "class Plain(qpy.types.Operator):\n"
          "    qv_idname = 'PLAIN_OT_thing'\n"
          "    qv_label = 'Plain'\n"
          "    def execute(self, context):\n"
          "        return {'FINISHED'}\n"
          "qpy.types.register(Plain)\n"
          "say(sorted(qpy.ops.plain.thing()))\n"
          /* A 64-character class name is refused. */
          "Long = type('" + long_name + "', (qpy.types.Operator,), {'qv_idname': 'object.long', 'qv_label': 'L'})\n"
          "try:\n"
          "    qpy.types.register(Long)\n"
          "except Exception as e:\n"
          "    say(e)\n"
          "say(hasattr(qpy.types, 'OBJECT_OT_long'))\n"
          /* Unregistering removes the type. */
          "qpy.types.unregister(MyOp2)\n"
          "say(hasattr(qpy.types, 'OBJECT_OT_my_op'))\n",
      &r);
  EXPECT_EQ(out, "['CANCELLED'] 7\n"
                 "True\n"
                 "['FINISHED']\n"
                 "Error: registering operator class: '" + long_name +
                     "' is too long, maximum length is 64.\n\n"
                 "False\n"
                 "False\n")
      << r.err;
}

/* Input properties defined in the class body reach the run through self.properties. */
TEST_F(ScriptOperator, InputPropertiesAndInvoke)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "class PropOp(qpy.types.Operator):\n"
      "    qv_idname = 'object.prop_op'\n"
      "    qv_label = 'Prop'\n"
      "    value = qpy.props.IntProperty(default=3)\n"
      "    def execute(self, context):\n"
      "        context.scene.frame_current = self.properties.value\n"
      "        return {'FINISHED'}\n"
      "qpy.types.register(PropOp)\n"
      "say(sorted(qpy.ops.object.prop_op()), qpy.context.scene.frame_current)\n"
      "say(sorted(qpy.ops.object.prop_op(value=9)), qpy.context.scene.frame_current)\n"
      "",
      &r);
  EXPECT_EQ(out, "['FINISHED'] 3\n"
                 "['FINISHED'] 9\n")
      << r.err;
}

/* A background script runs in no window, area, region or editor, though the document stored
 * windows; the first window's screen answers the context's objects; the data it has are there. */
TEST_F(ScriptOperator, BackgroundContextMembers)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "C = qpy.context\n"
      "say([getattr(C, n) is None for n in ('window', 'screen', 'area', 'region', 'space_data')])\n"
      "say(len(C.manager.windows) > 0)\n"
      "say(C.main is None, C.user_preferences is None, C.scene is None, C.mode)\n"
      "say(C.tool_settings.id_data == C.scene)\n"
      "say(len(C.manager.keyconfigs) == len(qpy.data.window_managers[0].keyconfigs))\n"
      "a = C.user_preferences.addons\n"
      "first, second = a.new(), a.new()\n"
      "say([x.module for x in a][-2:], a[-2] == first, a[-1] == second)\n",
      &r);
  EXPECT_EQ(out, "[True, False, True, True, True]\n"
                 "True\n"
                 "False False False OBJECT\n"
                 "True\n"
                 "True\n"
                 "['', ''] True True\n")
      << r.err;
}

/* The stored layout: a screen reads its scene until a switch is carried out, a maximised area
 * shows as full screen only for full 1, a fresh area shows its menus. */
TEST_F(ScriptOperator, ScreensAreasAndRegions)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "s = qpy.data.screens[0]\n"
      "old = s.scene\n"
      "other = qpy.data.scenes.new('Other')\n"
      "s.scene = other\n"
      "say(s.scene == old, s.fullscreen, s.animation_playing)\n"
      "area = s.areas[0]\n"
      "say(area.show_menus, area.type in ('EMPTY', 'VIEW_3D', 'TIMELINE', 'PROPERTIES', 'OUTLINER', 'INFO'))\n"
      "area.show_menus = False\n"
      "say(area.show_menus)\n"
      "reg = area.regions[0]\n"
      "say(reg.type in ('WINDOW', 'HEADER'), reg.width >= 0, len(s.areas) > 0)\n"
      "say(len(qpy.data.window_managers[0].windows))\n",
      &r);
  EXPECT_EQ(out, "True False False\n"
                 "True True\n"
                 "False\n"
                 "True True True\n"
                 "1\n")
      << r.err;
}

/* Without a window an invoke call still reaches the class's invoke, on an event with nothing
 * pressed; nothing can hold a modal operator there, so one that asks to run on ends at once. */
TEST_F(ScriptOperator, InvokeWithoutAWindow)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "class Inv(qpy.types.Operator):\n"
      "    qv_idname = 'object.inv'\n"
      "    qv_label = 'Inv'\n"
      "    def invoke(self, context, event):\n"
      "        say(event.type, event.value, repr(event.ascii), event.shift, event.mouse_x,\n"
      "            context.window, context.manager.add_modal_handler(self))\n"
      "        self.report({'WARNING'}, 'careful')\n"
      "        return {'RUNNING_MODAL'}\n"
      "    def modal(self, context, event):\n"
      "        say('modal')\n"
      "        return {'FINISHED'}\n"
      "    def execute(self, context):\n"
      "        say('execute')\n"
      "        return {'FINISHED'}\n"
      "qpy.types.register(Inv)\n"
      "say(sorted(qpy.ops.object.inv('INVOKE_DEFAULT')))\n"
      "say(sorted(qpy.ops.object.inv()))\n",
      &r);
  EXPECT_EQ(out, "NONE NOTHING '' False 0 None False\n"
                 "['CANCELLED']\n"
                 "execute\n"
                 "['FINISHED']\n")
      << r.err;
  /* Background mode prints reports instead of keeping them. */
  EXPECT_NE(r.out.find("Warning: careful\n"), std::string::npos) << r.out;
}

/* The window manager's popups from an invoke without a window: the properties popup runs the
 * operator's execute (cancelled when it has none); a dialog has nowhere to wait. */
TEST_F(ScriptOperator, PopupsWithoutAWindow)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "def op_class(name, invoke, execute=None):\n"
      "    body = {'qv_idname': 'object.' + name, 'qv_label': name, 'invoke': invoke}\n"
      "    if execute:\n"
      "        body['execute'] = execute\n"
      "    qpy.types.register(type(name, (qpy.types.Operator,), body))\n"
      "def ran(self, context):\n"
      "    say('execute')\n"
      "    return {'FINISHED'}\n"
      "op_class('popup', lambda self, c, e: c.manager.invoke_props_popup(self, e), ran)\n"
      "op_class('bare', lambda self, c, e: c.manager.invoke_props_popup(self, e))\n"
      "op_class('dialog', lambda self, c, e: c.manager.invoke_props_dialog(self, 200), ran)\n"
      "for name in ('popup', 'bare', 'dialog'):\n"
      "    say(name, sorted(getattr(qpy.ops.object, name)('INVOKE_DEFAULT')))\n",
      &r);
  EXPECT_EQ(out, "execute\n"
                 "popup ['FINISHED']\n"
                 "bare ['CANCELLED']\n"
                 "dialog ['CANCELLED']\n")
      << r.err;
}

/* A class registered again under its identifier replaces the type and empties the register of
 * executed operators. */
TEST_F(ScriptOperator, RegisteringAgainClearsTheOperatorRegister)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "def op_class(name, label):\n"
      "    return type(name, (qpy.types.Operator,), {'qv_idname': 'object.kept',\n"
      "        'qv_label': label, 'qv_options': {'REGISTER'},\n"
      "        'execute': lambda self, context: {'FINISHED'}})\n"
      "wm = qpy.context.manager\n"
      "qpy.types.register(op_class('First', 'Kept'))\n"
      "qpy.ops.object.kept()\n"
      "qpy.ops.object.kept()\n"
      "say([o.name for o in wm.operators], [type(o).__name__ for o in wm.operators])\n"
      "qpy.types.register(op_class('Second', 'Kept again'))\n"
      "say(len(wm.operators), qpy.types.OBJECT_OT_kept.__name__)\n"
      "qpy.ops.object.kept()\n"
      "say([o.name for o in wm.operators])\n"
      /* A registered type's cancelled run is not kept: its report list goes with the call. */
      "qpy.types.register(type('Refused', (qpy.types.Operator,), {'qv_idname': 'object.refused',\n"
      "    'qv_label': 'Refused', 'qv_options': {'REGISTER'},\n"
      "    'execute': lambda self, context: {'CANCELLED'}}))\n"
      "say(sorted(qpy.ops.object.refused()), len(wm.operators))\n",
      &r);
  EXPECT_EQ(out, "['Kept', 'Kept'] ['First', 'First']\n"
                 "0 Second\n"
                 "['Kept again']\n"
                 "['CANCELLED'] 1\n")
      << r.err;
}

/* A macro class gets its steps through the operator module once registered; each step runs its
 * operator with the values set on the step. */
TEST_F(ScriptOperator, MacroStepsRunInOrder)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "import _qpy\n"
      "class Step(qpy.types.Operator):\n"
      "    qv_idname = 'object.step'\n"
      "    qv_label = 'Step'\n"
      "    add = qpy.props.IntProperty(default=1)\n"
      "    def execute(self, context):\n"
      "        context.scene.frame_current += self.properties.add\n"
      "        return {'FINISHED'}\n"
      "class Twice(qpy.types.Macro):\n"
      "    qv_idname = 'object.twice'\n"
      "    qv_label = 'Twice'\n"
      /* Kept in the register with its steps, which share its report list, until exit. */
      "    qv_options = {'REGISTER'}\n"
      "qpy.types.register(Step)\n"
      "try:\n"
      "    _qpy.ops.macro_define(Twice, 'OBJECT_OT_step')\n"
      "except ValueError as e:\n"
      "    say(e)\n"
      "qpy.types.register(Twice)\n"
      "first = _qpy.ops.macro_define(Twice, 'OBJECT_OT_step')\n"
      "second = _qpy.ops.macro_define(Twice, 'OBJECT_OT_step')\n"
      "second.properties.add = 10\n"
      "say(type(first).__name__, first.properties.add, second.properties.add)\n"
      "qpy.context.scene.frame_current = 1\n"
      "say(sorted(qpy.ops.object.twice()), qpy.context.scene.frame_current)\n"
      "say([o.name for o in qpy.context.manager.operators])\n",
      &r);
  EXPECT_EQ(out, "Macro Define: 'Macro' is not a valid macro or hasn't been registered yet\n"
                 "OperatorTypeMacro 1 10\n"
                 "['FINISHED'] 12\n"
                 "['Twice']\n")
      << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

/* Script classes still registered at exit, and the classes made for operator properties a
 * script read, are released while the interpreter runs (the fixture checks what is left). */
TEST_F(ScriptOperator, ClassesAreReleasedBeforeTheInterpreterEnds)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "import _qpy\n"
      "class Mac(qpy.types.Macro):\n"
      "    qv_idname = 'object.mac'\n"
      "    qv_label = 'Mac'\n"
      "qpy.types.register(Mac)\n"
      "_qpy.ops.macro_define(Mac, 'WM_OT_save_mainfile')\n"
      "save = _qpy.ops.get_rna('WM_OT_save_mainfile')\n"
      "say(type(save).__name__, type(save).__mro__[1].__name__, 'OBJECT_OT_mac' in dir(qpy.types))\n",
      &r);
  EXPECT_EQ(out, "WM_OT_save_mainfile OperatorProperties True\n") << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

/* The interface's own operator types (its slot was installed after the modules' operator types
 * had been registered, so none of them existed in the running program). */
TEST_F(ScriptOperator, TheInterfacesOperatorsAreRegistered)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "import _qpy\n"
      "for n in ('UI_OT_eyedropper', 'UI_OT_reset_default_theme', 'UI_OT_copy_data_path_button',\n"
      "          'UI_OT_reset_default_button', 'UI_OT_copy_to_selected_button'):\n"
      "    say(n, _qpy.ops.get_rna(n) is not None)\n"
      "say(sorted(qpy.ops.ui.reset_default_theme()))\n",
      &r);
  EXPECT_EQ(out, "UI_OT_eyedropper True\nUI_OT_reset_default_theme True\nUI_OT_copy_data_path_button True\n"
                 "UI_OT_reset_default_button True\nUI_OT_copy_to_selected_button True\n['FINISHED']\n")
      << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

/* An operator may finish with an error report (a bake with no image to bake to): the call fails
 * with that error rather than answer FINISHED. */
TEST_F(ScriptOperator, AnErrorOfAFinishedOperatorFailsTheCall)
{
  Outcome r;
  const std::string out = script("doc.quorv",
                                 "try:\n"
                                 "    say(sorted(qpy.ops.object.bake_image()))\n"
                                 "except SystemError as e:\n"
                                 "    say(e)\n",
                                 &r);
  EXPECT_EQ(out, "Error: No Images found to bake to\n\n") << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

/* NaN is refused wherever a script hands a float property one, so that no operator or setter
 * writes it into the document; an infinity clamps to the range like any value beyond it. */
TEST_F(ScriptOperator, NaNIsRefusedAndInfinityClampsForFloatProperties)
{
  Outcome r;
  const std::string out = script(
      "doc.quorv",
      "import math\n"
      "nan, inf = float('nan'), float('inf')\n"
      "ob = qpy.context.object\n"
      "def attempt(what, fn):\n"
      "    try:\n"
      "        fn()\n"
      "        say(what, 'taken')\n"
      "    except ValueError as e:\n"
      "        say(what, 'ValueError', 'NaN' in str(e))\n"
      "def put(seq):\n"
      "    ob.location = seq\n"
      "def put_one():\n"
      "    ob.location[1] = nan\n"
      "def put_slice():\n"
      "    ob.location[0:2] = (nan, 1.0)\n"
      "def put_scalar():\n"
      "    qpy.context.scene.render.fps_base = nan\n"
      "attempt('sequence', lambda: put((nan, 0.0, 0.0)))\n"
      "attempt('element', put_one)\n"
      "attempt('slice', put_slice)\n"
      "attempt('scalar', put_scalar)\n"
      "attempt('operator', lambda: qpy.ops.object.add(location=(nan, 0.0, 0.0)))\n"
      "say('location', tuple(ob.location))\n"
      "put((inf, -inf, 1.0))\n"
      "say('clamped', all(math.isfinite(v) for v in ob.location), ob.location[2])\n"
      "say('objects finite', all(math.isfinite(v) for o in qpy.data.objects for v in o.location))\n",
      &r);
  EXPECT_EQ(out,
            "sequence ValueError True\n"
            "element ValueError True\n"
            "slice ValueError True\n"
            "scalar ValueError True\n"
            "operator ValueError True\n"
            "location (0.0, 0.0, 0.0)\n"
            "clamped True 1.0\n"
            "objects finite True\n")
      << r.err;
}

} // namespace
