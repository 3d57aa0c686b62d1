/* Scripts run end to end: `quorvix -b doc.quorv -P s.py -- out.txt`, each case its own program
 * run (one interpreter per process). The script writes what it sees into out.txt. */

#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Drives the Python interface of the program from outside: each case writes one or more scripts
// into a private temporary folder, starts the program there in background mode and compares files,
// console text and exit status. The script helper wraps a body with shared Python functions and
// returns what the body wrote to out.txt; cases that need several scripts, or a different
// document, call write and run_quorvix themselves. Expected strings are compared in full, so the
// wording of error messages is part of what is held fixed. SetUp must have filled the folder
// before any helper is used, and TearDown deletes it.
struct ScriptRun : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string
    // and not a temporary path.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_py_XXXXXX").string();
    // canonical resolves symbolic links in the temporary path, so that paths built from folder can
    // match full paths the program prints, as in the missing-file case.
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
    std::filesystem::copy_file(QV_STARTUP_DOC, folder / "doc.quorv");
  }
  void TearDown() override
  {
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void write(const std::string &name, const std::string &text)
  {
    write_text_file(folder / name, text);
  }
  std::string read(const std::string &name)
  {
    return read_text_file(folder / name);
  }
  /* Runs body (script lines that may write to `out`) and returns what it wrote. */
  std::string script(const std::string &body, Outcome *r_outcome = nullptr,
                     const std::string &name = "s.py")
  {
    // The output path is whatever follows '--' on the command line. A body that raises never
    // reaches the closing line, and cube() finds its object by name, so it needs the start-up
    // document's 'Cube'.
    write(name, std::string("import sys, qpy\n"
                            "out = open(sys.argv[sys.argv.index('--') + 1], 'w')\n") +
                    QV_SCRIPT_SAY_AND_FAILS +
                    "def cube():\n"
                    "    return [o for o in qpy.data.objects if o.name == 'Cube'][0]\n" +
                    body + "\nout.close()\n");
    // The program runs with folder as its working directory, which is why the document, script and
    // output can be given as bare names.
    const Outcome r = run_quorvix({"-b", "doc.quorv", "-P", name, "--", "out.txt"}, folder);
    if (r_outcome) {
      *r_outcome = r;
    }
    return read("out.txt");
  }
};

bool contains(const std::string &text, const std::string &part)
{
  return text.find(part) != std::string::npos;
}

// The two debug switches are separate: setting qpy.data.debug to True leaves qpy.app.debug False.
// The latter is read-only, and the type of qpy.app refuses to make a second instance.
TEST_F(ScriptRun, AppInformationAndTheDebugSwitches)
{
  Outcome r;
  const std::string out = script("say(qpy.app.version_string, qpy.app.version)\n"
                                 "qpy.data.debug = True\n"
                                 "say(qpy.data.debug, qpy.app.debug, qpy.app.background)\n"
                                 "fails(lambda: setattr(qpy.app, 'debug', True))\n"
                                 "fails(lambda: type(qpy.app)())\n"
                                 "say(qpy.home_paths('scripts')[1].endswith('release/scripts'))\n",
                                 &r);
  EXPECT_EQ(out,
            "2.52 (sub 5) (2, 52, 5)\n"
            "True False True\n"
            "AttributeError: readonly attribute\n"
            "TypeError: cannot create 'qpy.app' instances\n"
            "True\n")
      << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

// Calls run_quorvix directly because the script helper passes a single -P.
TEST_F(ScriptRun, TwoRunsAreCountedAndAMissingFileIsReported)
{
  write("s.py", "pass\n");
  Outcome r = run_quorvix({"-b", "doc.quorv", "-P", "s.py", "-P", "s.py"}, folder);
  // The total counts executions, not distinct files: s.py named twice gives 2.
  EXPECT_TRUE(contains(r.out, "*qpy stats* - tot exec: 2,  ")) << r.out;
  EXPECT_EQ(r.status, 0);

  // The script is named relative to the folder, yet the message is expected to carry its full
  // path.
  r = run_quorvix({"-b", "doc.quorv", "-P", "none.py"}, folder);
  const std::string path = (folder / "none.py").string();
  EXPECT_TRUE(contains(r.err, "SystemError: Python file \"" + path +
                                  "\" could not be opened: No such file or directory"))
      << r.err;
  EXPECT_NE(r.status, 0);
}

/* What a run defines outlives the run: an operator a script registers (as a text run from the
 * text editor does) still finds the script's own names when a later run calls it. */
TEST_F(ScriptRun, ClassesARunRegistersKeepTheRunsNames)
{
  // ADDED and objects() are globals of this run, looked up when the operator is called from the
  // second script. The poll turns the call down if ADDED has become None, so a namespace emptied
  // after the run shows up there as well as in execute.
  write("define.py", "import qpy\n"
                     "ADDED = 'from the run'\n"
                     "def objects():\n"
                     "    return len(qpy.data.objects)\n"
                     "class SCRIPT_OT_remembers(qpy.types.Operator):\n"
                     "    qv_idname = 'script.remembers'\n"
                     "    qv_label = 'Remembers'\n"
                     "    def poll(self, context):\n"
                     "        return ADDED is not None\n"
                     "    def execute(self, context):\n"
                     "        print('said', ADDED, objects())\n"
                     "        return {'FINISHED'}\n"
                     "qpy.types.register(SCRIPT_OT_remembers)\n");
  write("call.py", "import qpy\nprint('called', qpy.ops.script.remembers())\n");
  const Outcome r = run_quorvix({"-b", "doc.quorv", "-P", "define.py", "-P", "call.py"}, folder);
  // The 3 is the number of objects in the start-up document, so objects() must have reached both
  // its own global qpy and the live data.
  EXPECT_TRUE(contains(r.out, "said from the run 3\n")) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "called {'FINISHED'}\n")) << r.out << r.err;
  EXPECT_FALSE(contains(r.err, "Error")) << r.err;
  // Keeping a finished run's names alive must not end in a report of leftover blocks when the
  // program quits.
  EXPECT_FALSE(contains(r.out, "Error Totblock")) << r.out;
  EXPECT_EQ(r.status, 0) << r.err;
}

/* The path is the file's name, never code: a quote in it cannot end a string and run the rest. */
TEST_F(ScriptRun, QuotesInTheScriptPathCannotInject)
{
  // Pasted into single-quoted source text, the first quote would close the string, the middle
  // would run as a print call, and the last quote would open a new string to keep the syntax
  // whole.
  const std::string name = "it's'),print('INJECTED'),('.py";
  Outcome r;
  // __file__ must still end in the characters after the last quote, which shows the name arrived
  // unsplit.
  const std::string out = script("say('ran', __file__.endswith(\"('.py\"))\n", &r, name);
  EXPECT_EQ(out, "ran True\n") << r.err;
  EXPECT_FALSE(contains(r.out, "INJECTED"));
}

// The quit message shows that the program went through its own shutdown after the exception, and
// the non-zero status tells the caller that the script failed.
TEST_F(ScriptRun, ExceptionsBecomeReportsAndAFailedRun)
{
  Outcome r;
  script("say('before')\nraise ValueError('from the script')\n", &r);
  EXPECT_TRUE(contains(r.err, "ValueError: from the script")) << r.err;
  EXPECT_TRUE(contains(r.out, "Quorvix quit")) << r.out;
  EXPECT_NE(r.status, 0);
  // What was said before the exception is kept, although the closing line of the script was
  // skipped.
  EXPECT_EQ(read("out.txt"), "before\n");
}

/* A script cannot end the program: SystemExit is a failed run like any other exception. */
TEST_F(ScriptRun, SystemExitDoesNotEndTheProgram)
{
  Outcome r;
  // sys.exit skips the closing line, hence the explicit flush.
  script("say('before')\nout.flush()\nsys.exit(3)\n", &r);
  EXPECT_TRUE(contains(r.err, "SystemExit: 3")) << r.err;
  EXPECT_TRUE(contains(r.out, "*qpy stats* - tot exec: 1,")) << r.out;
  EXPECT_TRUE(contains(r.out, "Quorvix quit")) << r.out;
  // The status must be neither the script's 3, which would mean sys.exit had ended the process,
  // nor 0, which would hide the failure.
  EXPECT_NE(r.status, 3);
  EXPECT_NE(r.status, 0);
}

// Separate lookups of one object give wrappers that compare equal and hash alike, so they can
// serve as dictionary keys, but they have no order.
TEST_F(ScriptRun, StructWrapper)
{
  Outcome r;
  // Location has components 0 to 2, so index 3 is out of range, while pass_index is no array and
  // refuses even index 0. keys() is empty although location exists: it lists custom ID properties,
  // not built-in ones, and get falls back to the given 7.
  const std::string out = script(
      "c = cube()\n"
      "say(repr(c), c == cube(), c != cube(), hash(c) == hash(cube()), type(c).__name__)\n"
      "fails(lambda: c < cube())\n"
      "fails(lambda: setattr(c, 'type', 'MESH'))\n"
      "fails(lambda: c['nothing'])\n"
      "fails(lambda: c.keyframe_insert('location', 3))\n"
      "fails(lambda: c.keyframe_insert('pass_index', 0))\n"
      "fails(lambda: c.keyframe_insert('nothing'))\n"
      "say(c.path_from_id('location'), c.id_data == c, 'location' in dir(c))\n"
      "say(c.get('nothing', 7), c.keys(), 'x' in c)\n"
      "fails(lambda: setattr(c, 'not_a_property', 1))\n",
      &r);
  EXPECT_EQ(out,
            "<qpy_struct, Object(\"Cube\")> True False True Object\n"
            "TypeError: '<' not supported between instances of 'Object' and 'Object'\n"
            "AttributeError: qpy_struct: attribute \"type\" from \"Object\" is read-only\n"
            "KeyError: qpy_struct[key]: key \"nothing\" not found\n"
            "TypeError: qpy_struct.keyframe_insert() index out of range \"location\", given 3, "
            "array length is 3\n"
            "TypeError: qpy_struct.keyframe_insert() index 0 was given while property "
            "\"pass_index\" "
            "is not an array\n"
            "TypeError: qpy_struct.keyframe_insert() property \"nothing\" not found\n"
            "location True True\n"
            "7 [] False\n"
            "AttributeError: 'Object' object has no attribute 'not_a_property'\n")
      << r.err;
}

/* Keys and drivers through the least calls over the animation kernel. */
TEST_F(ScriptRun, KeysAndDrivers)
{
  Outcome r;
  // Deleting reports whether a key was there: the second delete at frame 5 is False, and so is
  // pass_index at frame 3, because its key sits at frame 2. A driver added to the whole of
  // location returns a list of 3 curves, one added to a single index returns the curve itself.
  // Removing index 2 and then the rest succeeds, after which nothing is left to remove.
  const std::string out = script(
      "c = cube()\n"
      "c.location = (1, 2, 3)\n"
      "say(c.keyframe_insert('location', frame=5), c.keyframe_insert('pass_index', -1, 2.0, 'G'))\n"
      "say(c.keyframe_delete('location', frame=5), c.keyframe_delete('location', frame=5))\n"
      "say(c.keyframe_delete('pass_index', frame=3))\n"
      "d = c.driver_add('location')\n"
      "say(len(d), type(c.driver_add('color', 1)).__name__)\n"
      "say(c.driver_remove('location', 2), c.driver_remove('location'), c.driver_remove('location'))\n"
      "fails(lambda: c.driver_add('location', 4))\n"
      "ad = c.animation_data\n"
      "fails(lambda: ad['x'])\n"
      "fails(lambda: ad.keys())\n"
      "fails(lambda: ad.path_from_id())\n"
      "fails(lambda: ad.keyframe_insert('x'))\n"
      "say('x' in dir(ad), ad == c.animation_data)\n",
      &r);
  // The animation data block has no custom properties, so item access and keys() raise a TypeError
  // here instead of the KeyError or empty list an object gives.
  EXPECT_EQ(out,
            "True True\n"
            "True False\n"
            "False\n"
            "3 FCurve\n"
            "True True False\n"
            "TypeError: qpy_struct.driver_add(): index out of range \"location\", given 4, array "
            "length is 3\n"
            "TypeError: this type doesn't support IDProperties\n"
            "TypeError: qpy_struct.keys(): this type doesn't support IDProperties\n"
            "TypeError: AnimData.path_from_id() does not support path creation for this type\n"
            "TypeError: qpy_struct.keyframe_insert() property \"x\" not found\n"
            "False True\n")
      << r.err;
}

// Numbers outside a property's range are clamped, whereas values of the wrong type or shape are
// refused and leave the property as it was.
TEST_F(ScriptRun, ValueConversion)
{
  Outcome r;
  // For pass_index, 40000 becomes 32767 and -5 becomes 0. Both bad matrices hold 12 numbers, but
  // three rows of 4 fail on the total of 16 and four rows of 3 fail on the row length. A single
  // flag rejects 2 and its message allows 0 or 1, yet the layers array rejects plain ints
  // altogether.
  const std::string out = script(
      "c = cube()\n"
      "fails(lambda: setattr(c, 'selected', 2))\n"
      "c.selected = True\n"
      "say(c.selected)\n"
      "c.pass_index = 40000\n"
      "say(c.pass_index)\n"
      "c.pass_index = -5\n"
      "say(c.pass_index)\n"
      "fails(lambda: setattr(c, 'pass_index', 'x'))\n"
      "fails(lambda: setattr(c, 'matrix', [[1, 0, 0, 0]] * 3))\n"
      "fails(lambda: setattr(c, 'matrix', [[1, 0, 0]] * 4))\n"
      "c.matrix = [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [2, 3, 4, 1]]\n"
      "say(c.matrix[3][0:3])\n"
      "c.location = (1, 2.5, 3)\n"
      "say(c.location)\n"
      "fails(lambda: setattr(c, 'location', 5))\n"
      "fails(lambda: setattr(c, 'layers', [1] * 20))\n"
      "fails(lambda: setattr(c, 'parent', c))\n"
      "fails(lambda: setattr(c, 'parent', 3))\n"
      "fails(lambda: setattr(c, 'rotation_mode', 'NOT_A_MODE'))\n"
      "say(c.rotation_mode)\n",
      &r);
  // The last line shows that the refused enum value left the rotation mode at XYZ.
  EXPECT_EQ(out,
            "TypeError: qpy_struct: item.attr = val: Object.selected expected True/False or 0/1\n"
            "True\n"
            "32767\n"
            "0\n"
            "TypeError: qpy_struct: item.attr = val: Object.pass_index expected an int type\n"
            "ValueError: qpy_struct: item.attr = val: sequence must have 16 items total\n"
            "ValueError: qpy_struct: item.attr = val: sequences of dimension 1 should contain 4 "
            "items\n"
            "[2.0, 3.0, 4.0]\n"
            "Vector((1.0, 2.5, 3.0))\n"
            "TypeError: qpy_struct: item.attr = val: RNA array assignment to Object.location "
            "expected a sequence instead of int instance.\n"
            "TypeError: sequence items should be of type boolean\n"
            "TypeError: qpy_struct: item.attr = val: Object.parent ID type does not support "
            "assignment to its self\n"
            "TypeError: qpy_struct: item.attr = val: Object.parent expected a Object type\n"
            "TypeError: qpy_struct: item.attr = val: enum \"NOT_A_MODE\" not found in ('QUATERNION', "
            "'XYZ', 'XZY', 'YXZ', 'YZX', 'ZXY', 'ZYX', 'AXIS_ANGLE')\n"
            "XYZ\n")
      << r.err;
}

// Groups are live views of the owner's data: popping 'k' through g also removes it from c['d'].
TEST_F(ScriptRun, IdProperties)
{
  Outcome r;
  // A list mixing ints and floats is stored as floats, so 1 reads back as 1.0 and the 4 assigned
  // later as 4.0, while [1, 2] stays ints. A name of 31 characters is accepted and one of 32
  // refused. The refused 'b' must leave nothing behind, which the sorted key list confirms.
  const std::string out = script(
      "c = cube()\n"
      "c['a'] = [1, 2.5]\n"
      "say(c['a'].type, c['a'].convert_to_pyobject(), len(c['a']))\n"
      "fails(lambda: c.__setitem__('b', [1, {'x': 1}]))\n"
      "fails(lambda: c.__setitem__('x' * 32, 1))\n"
      "c['x' * 31] = 1\n"
      "c['d'] = {'k': [1, 2], 's': 'text'}\n"
      "g = c['d']\n"
      "say(g['k'].type, g['k'].len, g['s'], sorted(g.keys()), 'k' in g, repr(g))\n"
      "say(g.pop('k'), sorted(c['d'].convert_to_pyobject().items()))\n"
      "say(sorted(c.keys()), c.get('d').name)\n"
      "fails(lambda: g['missing'])\n"
      "fails(lambda: g.__delitem__('missing'))\n"
      "fails(lambda: c['a'].__setitem__(5, 1))\n"
      "c['a'][0] = 4\n"
      "say(c['a'][0], list(iter(g)), list(g.iteritems()))\n",
      &r);
  EXPECT_EQ(out,
            "8 [1.0, 2.5] 2\n"
            "KeyError: only floats, ints and dicts are allowed in ID property arrays\n"
            "KeyError: the length of IDProperty names is limited to 31 characters\n"
            "1 2 text ['k', 's'] True <qpy ID property from \"OBCube\">\n"
            "[1, 2] [('s', 'text')]\n"
            "['a', 'd', 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'] d\n"
            "KeyError: key not in subgroup dict\n"
            "KeyError: property not found in group\n"
            "RuntimeError: index out of range!\n"
            "4.0 ['s'] [('s', 'text')]\n")
      << r.err;
}


/* A script adds an object, moves it through its Vector view, meets the operator call's errors
 * and saves through the save-as operator: in background mode the script runs without a window,
 * and saving to a given path needs none. A second run reads the saved file back. */
TEST_F(ScriptRun, AddedObjectIsSavedThroughAnOperator)
{
  Outcome r;
  const std::string saved = (folder / "saved.quorv").string();
  // The location is read back through a new lookup, so a Vector that was merely a copy would show
  // zeros. In the mesh case the chain of 'and' creates mesh M, gives it to object U and passes
  // that mesh to remove, which then finds one user and refuses.
  std::string out = script("ob = qpy.data.objects.new('Added', None)\n"
                           "ob.location.xyz = (1, 2, 3)\n"
                           "say(tuple(qpy.data.objects['Added'].location))\n"
                           /* A new object has no user until a scene links it: without one
                            * the writer leaves it out. */
                           "ob.fake_user = True\n"
                           "fails(lambda: qpy.ops.wm.save_mainfile(nothing=1))\n"
                           "fails(lambda: qpy.ops.wm.save_mainfile('EXEC_NOWHERE'))\n"
                           "fails(lambda: qpy.data.meshes.remove(qpy.data.meshes.new('M') and "
                           "qpy.data.objects.new('U', qpy.data.meshes['M']).data))\n"
                           "say(qpy.ops.wm.save_as_mainfile(path=r'" + saved + "'))\n",
                           &r);
  EXPECT_EQ(out,
            "(1.0, 2.0, 3.0)\n"
            "TypeError: Converting py args to operator properties: keyword \"nothing\" "
            "unrecognized\n"
            "TypeError: Calling operator \"qpy.ops.WM_OT_save_mainfile\" error, expected a string "
            "enum in ('INVOKE_DEFAULT', 'INVOKE_REGION_WIN', 'INVOKE_REGION_CHANNELS', "
            "'INVOKE_REGION_PREVIEW', 'INVOKE_AREA', 'INVOKE_SCREEN', 'EXEC_DEFAULT', "
            "'EXEC_REGION_WIN', 'EXEC_REGION_CHANNELS', 'EXEC_REGION_PREVIE)\n"
            "SystemError: Error: Mesh \"M\" must have zero users to be removed, found 1.\n\n"
            "{'FINISHED'}\n")
      << r.err;
  // Operators run without a window here, and the save must not complain about the context it
  // lacks.
  EXPECT_FALSE(contains(r.err, "running with missing context data")) << r.err;
  // A missing object is written as the text None, so the comparison below fails with a readable
  // value and not through a script error.
  write("check.py", "import sys, qpy\n"
                    "ob = qpy.data.objects.get('Added')\n"
                    "open(sys.argv[sys.argv.index('--') + 1], 'w').write("
                    "str((ob.name, tuple(ob.location)) if ob else None))\n");
  // A new process loads the saved file by its full path, so nothing can be left over in memory
  // from the first run.
  r = run_quorvix({"-b", saved, "-P", "check.py", "--", "out.txt"}, folder);
  EXPECT_EQ(read("out.txt"), "('Added', (1.0, 2.0, 3.0))") << r.err << r.out;
}

/* A keying-set kind defined by a script class: registered as its own type, refused with the
 * program's message for a 64-character class name or without a label, and gone once
 * unregistered. */
TEST_F(ScriptRun, KeyingSetInfoClassesRegister)
{
  Outcome r;
  // Each refused class breaks one rule: the 64-character one has a label, and KS_none has a short
  // name but no label. Listing the types before and after unregistering shows the name appear and
  // go.
  const std::string out = script(
      "class KS_location(qpy.types.KeyingSetInfo):\n"
      "    qv_label = 'Location'\n"
      "    insertkey_needed = True\n"
      "    def poll(ksi, context):\n"
      "        return True\n"
      "    def generate(ksi, context, ks, data):\n"
      "        pass\n"
      "qpy.types.register(KS_location)\n"
      "say('KS_location' in dir(qpy.types))\n"
      "fails(lambda: qpy.types.register(type('K' * 64, (qpy.types.KeyingSetInfo,), "
      "{'qv_label': 'Long'})))\n"
      "fails(lambda: qpy.types.register(type('KS_none', (qpy.types.KeyingSetInfo,), {})))\n"
      "qpy.types.unregister(KS_location)\n"
      "say('KS_location' in dir(qpy.types))\n",
      &r);
  EXPECT_EQ(out, "True\n"
                 "SystemError: Error: registering keying set info class: '" +
                     std::string(64, 'K') +
                     "' is too long, maximum length is 64.\n\n"
                     "AttributeError: expected KeyingSetInfo, KS_none class to have an "
                     "\"qv_label\" attribute\n"
                     "False\n")
      << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

/* Keys made through the data-access collections of an action: the peak of 0, 10, 0 keeps level
 * automatic handles, a replace-only key at an empty frame adds nothing, and the action's own
 * refusals reach the script as errors. */
TEST_F(ScriptRun, ActionCurvesAndKeysThroughDataAccess)
{
  Outcome r;
  // Adding (10, 10) a second time overwrites the existing key, so the count stays 3. After the
  // loop k still stands for the key at frame 20, hence the new lookup of index 1. At the peak both
  // handles stay at height 10 and reach more than one frame to either side.
  const std::string out = script(
      "act = qpy.data.actions.new('Bounce')\n"
      "fc = act.fcurves.new('location', 2, 'Moves')\n"
      "for f, v in ((1, 0), (10, 10), (20, 0)):\n"
      "    k = fc.keyframe_points.add(f, v)\n"
      "    k.handle1_type = k.handle2_type = 'AUTO'\n"
      "fc.keyframe_points.add(10, 10)\n"
      "k = fc.keyframe_points[1]\n"
      "say(tuple(k.co), k.handle1[1], k.handle2[1], k.handle1[0] < 9, k.handle2[0] > 11)\n"
      "say(fc.keyframe_points.add(5, 1, replace=True), len(fc.keyframe_points))\n"
      "say(fc.group.name, act.groups[0].name, tuple(fc.range()), tuple(act.get_frame_range()))\n"
      "fails(lambda: act.fcurves.new('location', 2))\n"
      "say(fc.modifiers.new('FILTER'), len(fc.modifiers))\n",
      &r);
  // The curve's range comes back as floats and the action's as whole frames. A FILTER modifier is
  // turned down without an exception: new returns None and the count stays 0.
  EXPECT_EQ(out,
            "(10.0, 10.0) 10.0 10.0 True True\n"
            "None 3\n"
            "Moves Moves (1.0, 20.0) (1, 20)\n"
            "SystemError: Error: FCurve 'location[2]' alredy exists in action 'Bounce'\n\n"
            "None 0\n")
      << r.err;
}

} // namespace

/* Background mode has no window to hear notifiers: a script selecting through operators in a
 * loop, and one adding and moving objects through data access, leave none queued behind them
 * (the next run's memory statistics list no notifier blocks; they listed one for every
 * notifier of every call). */
TEST_F(ScriptRun, BackgroundScriptsLeaveNoNotifiersQueued)
{
  // TOGGLE changes the selection on every pass, and creating and moving 50 objects covers the
  // data-access route, which calls no operator.
  write("loop.py", "import qpy\n"
                   "for i in range(500):\n"
                   "    qpy.ops.object.select_all(action='TOGGLE')\n"
                   "for i in range(50):\n"
                   "    qpy.data.objects.new('Moved', None).location.x = i\n");
  // Both scripts run in one process, so anything the loop left queued would still be allocated
  // when the statistics are printed.
  write("stats.py", "import qpy\nqpy.ops.wm.memory_statistics()\n");
  const Outcome r = run_quorvix({"-b", "doc.quorv", "-P", "loop.py", "-P", "stats.py"}, folder);
  // The table heading must be present, otherwise the search for notifier lines below would succeed
  // on empty output.
  EXPECT_TRUE(contains(r.out, " TYPE\n")) << r.out << r.err;
  EXPECT_FALSE(contains(r.out, ") notifier\n")) << r.out;
  EXPECT_EQ(r.status, 0) << r.err;
}
