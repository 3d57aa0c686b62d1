/* The scripting layer in the process: one interpreter per process, so every case runs in a
 * forked child that starts the kernels and the interpreter, does its work, ends both and checks
 * that no guarded block is left. The parent checks the child's status and printed text. */

#include "QPY_api.h"
#include "qpy_intern.h"
#define QPY_TEST_PROGRAM_SUPPRESSIONS
#include "qpy_script_eval.h"
#include "qpy_test_session.h"

#include "RNA_access.h"
#include "WM_operator_api.h"
#include "WM_types.h"
#include "WM_api.h"
#include "WM_keymap_api.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_animsys.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_nla_strips.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QKE_screen.h"
#include "QKE_text.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"

#include "event_codes.h"
#include "action_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "image_types.h"
#include "node_types.h"
#include "idprop_types.h"
#include "object_types.h"
#include "report_types.h"
#include "script_types.h"
#include "space_types.h"
#include "space_editors_types.h"
#include "text_types.h"
#include "windowmanager_types.h"
#include "userdef_types.h"
#include "screen_types.h"

#include <gtest/gtest.h>

#ifdef QV_WITH_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <deque>
#include <fstream>
#include <map>
#include <vector>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{


// Both calls return 0, which stands for nothing run here, where a script that succeeds returns 1.
// The run count appears only in the text the child prints, so the parent checks it after in_child
// has returned; a total of 0 shows that neither the null pointer nor the empty string was counted
// as a run.
TEST(Interpreter, NothingToRunTakesNoLockAndReturnsZero)
{
  const ChildRun run = in_child([] {
    Session s;
    EXPECT_EQ(QPY_script_run(s.C, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(QPY_script_run(s.C, "", nullptr, nullptr), 0);
  });
  EXPECT_CHILD_OK(run);
  EXPECT_TRUE(contains(run.out, "*qpy stats* - tot exec: 0,  ")) << run.out;
}

// The compiled code is kept on the text in t->compiled. The same pointer after the second run
// shows that it was used again, and a null pointer after the write shows that editing throws it
// away. The next run then compiles the new text and fails only while executing.
TEST(Interpreter, TextCompilesOnceAndAgainAfterAnEdit)
{
  const ChildRun run = in_child([] {
    Session s;
    Text *t = s.text("run.py", "import qpy\nqpy.data.debug = True\n");
    ReportList reports;
    // RPT_STORE keeps the messages in the list, so the error of the third run can be read back as
    // text below.
    QKE_report_list_init(&reports, RPT_STORE);
    EXPECT_EQ(QPY_script_run(s.C, nullptr, t, &reports), 1);
    void *first = t->compiled;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QPY_script_run(s.C, nullptr, t, &reports), 1);
    EXPECT_EQ(t->compiled, first);
    QKE_text_write(t, "\nraise ValueError('edited')\n");
    EXPECT_EQ(t->compiled, nullptr);
    EXPECT_EQ(QPY_script_run(s.C, nullptr, t, &reports), 0);
    // The raise happens while the code runs, after it compiled, so the new compiled code stays on
    // the text although the run returned 0.
    EXPECT_NE(t->compiled, nullptr);
    char *text = QKE_report_list_to_string(&reports, RPT_ERROR);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(contains(text, "ValueError: edited")) << text;
    EXPECT_TRUE(contains(text, "location:run.py:4\n")) << text;
    // The string is a guarded allocation of its own that the caller releases, and clearing the
    // list releases the stored reports. The child is checked for guarded blocks left over, so each
    // needs its own release.
    MEM_free_block(text);
    QKE_report_list_clear(&reports);
    EXPECT_TRUE(QKE_globals.flags & QKE_GFLAG_DEBUG);
  });
  EXPECT_CHILD_OK(run);
  // All three runs count towards the total, the one that raised included.
  EXPECT_TRUE(contains(run.out, "tot exec: 3,  ")) << run.out;
}

/* The compiler stops at the first zero byte, so a script holding one ran cut short there and
 * counted as a success. A file and a text alike are refused, naming themselves and the line. */
TEST(Interpreter, SourceHoldingANullByteIsRefused)
{
  // The process number keeps test programs running side by side off each other's file. The path is
  // worked out before the fork, so the child and the parent, which removes the file, use the same
  // name.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qv_null_" + std::to_string(getpid()) + ".py"))
          .string();
  const char source[] = "import builtins\nbuiltins.ran = 1\0\nraise ValueError\n";
  std::ofstream(path, std::ios::binary) << std::string(source, sizeof(source) - 1);
  const ChildRun run = in_child([&] {
    Session s;
    // The text is made without the zero, since a C string passed in could not carry one, and is
    // then changed in place.
    Text *text = s.text("null.py", "import builtins\nbuiltins.ran = 1\nraise ValueError\n");
    TextLine *second = static_cast<TextLine *>(text->lines.first)->next;
    second->line[std::strlen(second->line) - 1] = '\0';
    const struct {
      const char *name;
      const char *path;
      Text *text;
      std::string where;
    } rows[] = {{"file", path.c_str(), nullptr, "File \"" + path + "\", line 2"},
                {"text", nullptr, text, "File \"null.py\", line 2"}};
    for (const auto &row : rows) {
      SCOPED_TRACE(row.name);
      ReportList reports;
      QKE_report_list_init(&reports, RPT_STORE);
      EXPECT_EQ(QPY_script_run(s.C, row.path, row.text, &reports), 0);
      char *message = QKE_report_list_to_string(&reports, RPT_ERROR);
      // A null message ends the child's lambda here, before contains would be given a null
      // pointer.
      ASSERT_NE(message, nullptr);
      EXPECT_TRUE(contains(message, row.where)) << message;
      EXPECT_TRUE(contains(message, "SyntaxError: source code cannot contain null bytes\n"))
          << message;
      MEM_free_block(message);
      QKE_report_list_clear(&reports);
    }
    // The second line of both sources would set builtins.ran if anything before the zero byte were
    // executed. Its absence shows that the refusal comes before the first statement and not at the
    // raise that follows.
    EXPECT_EQ(s.py("import builtins\nresult = hasattr(builtins, 'ran')"), "False");
  });
  std::remove(path.c_str());
  EXPECT_CHILD_OK(run);
}

/* A script path naming no regular file is refused with the reason at once: a pipe nobody writes
 * to held the program at its open, and /dev/zero was read until memory ran out. */
TEST(Interpreter, ScriptPathThatIsNoFileIsRefusedWithTheReason)
{
  // The folder and the pipe are made in the parent before the fork and removed there after the
  // child has ended, so they go even when the child is killed by its alarm.
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("qv_no_script_" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(folder);
  const std::string pipe = folder + "/pipe.py";
  // Without the pipe its row would test a path that does not exist, so the case stops here if it
  // cannot be made.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const ChildRun run = in_child([&] {
    alarm(20); /* a wait for the pipe's writer ends the child rather than the test run */
    Session s;
    // The first two paths do exist and could be opened, so the reason is the program's own
    // wording, "not a regular file". The last two carry the system's texts for a directory and for
    // a path that does not exist. A change to the check must keep the four apart.
    const struct {
      std::string path;
      const char *reason;
    } rows[] = {{pipe, "not a regular file"},
                {"/dev/zero", "not a regular file"},
                {folder, "Is a directory"},
                {folder + "/missing.py", "No such file or directory"}};
    for (const auto &row : rows) {
      SCOPED_TRACE(row.path);
      // Each row has a list of its own, so the text checked below cannot come from an earlier
      // path.
      ReportList reports;
      QKE_report_list_init(&reports, RPT_STORE);
      EXPECT_EQ(QPY_script_run(s.C, row.path.c_str(), nullptr, &reports), 0);
      char *message = QKE_report_list_to_string(&reports, RPT_ERROR);
      ASSERT_NE(message, nullptr);
      EXPECT_TRUE(
          contains(message, "Python file \"" + row.path + "\" could not be opened: " + row.reason))
          << message;
      MEM_free_block(message);
      QKE_report_list_clear(&reports);
    }
  });
  // Removing the folder takes the pipe in it along.
  std::filesystem::remove_all(folder);
  EXPECT_CHILD_OK(run);
}

TEST(Interpreter, TextModulesNeedAutomaticScripts)
{
  // Without the automatic-scripts flag "mod.py" is skipped with a printed line, and the debug flag
  // its code would set stays clear. "notes.txt" is not even mentioned as skipped, so the choice by
  // name comes before the check of the flag.
  ChildRun run = in_child([] {
    Session s;
    s.text("mod.py", "import qpy\nqpy.data.debug = True\n", true);
    s.text("notes.txt", "raise ValueError\n", true);
    QPY_text_modules_load(s.C);
    EXPECT_FALSE(QKE_globals.flags & QKE_GFLAG_DEBUG);
  });
  EXPECT_CHILD_OK(run);
  EXPECT_TRUE(contains(run.out, "scripts disabled for \"\", skipping 'mod.py'\n")) << run.out;
  EXPECT_FALSE(contains(run.out, "notes.txt"));

  // The second half needs a new child: the flag goes in when the session starts, and a fresh fork
  // begins from the parent's state, in which the first child's work left nothing.
  run = in_child([] {
    Session s(QKE_GFLAG_SCRIPT_AUTOEXEC);
    s.text("mod.py", "import qpy\nqpy.data.debug = True\n", true);
    // This text raises as soon as it is executed, so it acts as a tripwire. If a name without the
    // .py ending were loaded as a module, "ValueError" would show up in the child's error output,
    // which is checked below.
    s.text("notes.txt", "raise ValueError\n", true);
    QPY_text_modules_load(s.C);
    // Here the debug flag can only have come from "mod.py", so it proves that the module's code
    // was executed and not just compiled.
    EXPECT_TRUE(QKE_globals.flags & QKE_GFLAG_DEBUG);
  });
  EXPECT_CHILD_OK(run);
  EXPECT_EQ(run.err.find("ValueError"), std::string::npos) << run.err;
}

// A result of 0 comes with a number and -1 with an error. A tuple gives the sum of its items, (1,
// 0.5) being 1.5. An empty expression and an infinite value both succeed with 0.0. "pi" and "cos"
// need no import, so the math names are already in the expression's namespace.
TEST(Interpreter, ButtonExpressions)
{
  const ChildRun run = in_child([] {
    Session s;
    struct Case {
      const char *expression;
      int result;
      double value;
    } cases[] = {
        {"pi", 0, 3.141592653589793}, {"(1, 0.5)", 0, 1.5}, {"2 * cos(0)", 0, 2.0}, {"", 0, 0.0},
        {"float('inf')", 0, 0.0},     {"1/0", -1, -7.0},    {"'text'", -1, -7.0},
    };
    for (const Case &c : cases) {
      // The start value is one that none of the succeeding cases yields. After "1/0" and "'text'"
      // it must still be -7.0, which shows that a failed evaluation leaves the caller's number
      // alone, so a button keeps its old value.
      double value = -7.0;
      EXPECT_EQ(QPY_button_expression_eval(s.C, c.expression, &value), c.result) << c.expression;
      EXPECT_DOUBLE_EQ(value, c.value) << c.expression;
    }
    // No report list is passed to the evaluation, so its errors are looked for in the window
    // manager's global list. Both failures must be there: the division, and the string that cannot
    // be turned into a number.
    char *text = QKE_report_list_to_string(&wm_reports, RPT_ERROR);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(contains(text, "ZeroDivisionError")) << text;
    EXPECT_TRUE(contains(text, "TypeError")) << text;
    MEM_free_block(text);
    // A null expression is an error, unlike the empty string above, which succeeds with 0.0. The
    // value pointer is null too, so this call must return before it stores anything.
    EXPECT_EQ(QPY_button_expression_eval(s.C, nullptr, nullptr), -1);
  });
  EXPECT_CHILD_OK(run);
}

// The dictionary has one member of each sort: a wrapped object, a list, None and, by leaving it
// out, an unknown name. Return values separate found (1) from not found (0), while the printed
// lines tell apart the two ways of not being found.
TEST(Interpreter, ContextDictionaryMembers)
{
  const ChildRun run = in_child([] {
    Session s;
    // The test calls the Python API itself here, so it must hold the interpreter lock. The lock is
    // given back before the context calls, and taken again only to drop the dictionary at the end.
    PyGILState_STATE lock = PyGILState_Ensure();
    PyObject *dict = PyDict_New();
    PointerRNA ptr;
    RNA_pointer_make_for_id(&s.cube->id, &ptr);
    PyObject *wrapper = pyrna_struct_wrap(&ptr);
    PyDict_SetItemString(dict, "active_object", wrapper);
    // The list mixes the wrapped object with the plain number 3. The number is no struct, so it is
    // reported and passed over, and the member is still found with the one item that is left.
    PyObject *list = Py_BuildValue("[Oi]", wrapper, 3);
    PyDict_SetItemString(dict, "selected_objects", list);
    PyDict_SetItemString(dict, "nothing", Py_None);
    // The dictionary and the list hold references of their own, so the local ones are dropped
    // here. Py_None goes in without such a step because PyDict_SetItemString does not take over
    // the caller's reference.
    Py_DECREF(list);
    Py_DECREF(wrapper);
    PyGILState_Release(lock);
    // From here until the reset to null below, the context points at this dictionary. The test
    // holds on to its own reference for that whole time and drops it only after the context has
    // let go.
    CTX_set_script_context(s.C, dict);

    ContextDataResult result = {};
    EXPECT_EQ(QPY_context_member_get(s.C, "active_object", &result), 1);
    // The pointer leads to the very object in the main data and not to a copy, so C code can use
    // an override member as if it came from the real context.
    EXPECT_EQ(result.ptr.data, s.cube);
    ContextDataResult collection = {};
    EXPECT_EQ(QPY_context_member_get(s.C, "selected_objects", &collection), 1);
    EXPECT_EQ(QVI_list_count(&collection.list), 1);
    // The links in a collection result belong to the caller and are freed one by one; the object
    // they stand for stays.
    QVI_list_free_links(&collection.list);
    // None in the dictionary gives the same 0 as a name that is not there, so callers need no
    // separate case for it.
    EXPECT_EQ(QPY_context_member_get(s.C, "nothing", &result), 0);
    EXPECT_EQ(QPY_context_member_get(s.C, "missing", &result), 0);
    /* Left out of the override: the real context's. */
    EXPECT_EQ(CTX_get_main(s.C), QKE_globals.main);

    CTX_set_script_context(s.C, nullptr);
    lock = PyGILState_Ensure();
    Py_DECREF(dict);
    PyGILState_Release(lock);
  });
  EXPECT_CHILD_OK(run);
  // The lines are expected as one unbroken block in the order of the calls. The complaint about
  // the list item comes before the "found" of its member because the items are converted first.
  // Changing a message, or printing another one in between, breaks this check.
  EXPECT_TRUE(contains(run.out, "Context 'active_object' found\n"
                                "List item not a valid type\n"
                                "Context 'selected_objects' found\n"
                                "Context 'nothing' not a valid type\n"
                                "Context 'missing' not found\n"))
      << run.out;
}

/* qpy.context answers members through the context, here from a script dictionary. */
TEST(Interpreter, ContextMembersFromScripts)
{
  // The case goes through three states: no dictionary set, a dictionary that answers for
  // active_object, and a Context wrapper with no context behind it. The scripts are the same kind
  // of attribute access each time, so only the state decides between a value and an
  // AttributeError.
  const ChildRun run = in_child([] {
    Session s;
    EXPECT_EQ(s.py("import qpy\nresult = repr(qpy.context).startswith('<qpy_struct, Context at ')"),
              "True");
    // With no dictionary there is no active object for the session to answer with, and the script
    // sees an AttributeError, not None. This sets the baseline for the same access further down.
    EXPECT_EQ(s.py("import qpy\ntry:\n  qpy.context.active_object\nexcept AttributeError:\n"
                   "  result = 'none'"),
              "none");
    PyGILState_STATE lock = PyGILState_Ensure();
    PyObject *dict = PyDict_New();
    PointerRNA ptr;
    RNA_pointer_make_for_id(&s.cube->id, &ptr);
    PyObject *wrapper = pyrna_struct_wrap(&ptr);
    PyDict_SetItemString(dict, "active_object", wrapper);
    Py_DECREF(wrapper);
    PyGILState_Release(lock);
    CTX_set_script_context(s.C, dict);
    EXPECT_EQ(s.py("import qpy\nresult = qpy.context.active_object.name"), "Cube");
    // The dictionary has no such key, so rna_type must still come from the Context type itself
    // while an override is in place.
    EXPECT_EQ(s.py("import qpy\nresult = qpy.context.rna_type.identifier"), "Context");
    lock = PyGILState_Ensure();
    PointerRNA none_ptr;
    // A Context pointer whose data is null is made by hand to reach the error text. It goes into
    // the builtins because every later piece of script code can read a name there without
    // importing anything.
    RNA_pointer_make(nullptr, RNA_struct_find("Context"), nullptr, &none_ptr);
    PyObject *empty = pyrna_struct_wrap(&none_ptr);
    PyDict_SetItemString(PyEval_GetBuiltins(), "empty_context", empty);
    Py_DECREF(empty);
    PyGILState_Release(lock);
    EXPECT_EQ(s.py("result = empty_context.scene"),
              "error: AttributeError: qpy_struct: Context is 'NULL', can't get \"scene\" from "
              "context");
    // The local reference is already gone, so deleting the name drops the last one, and the
    // wrapper is freed while the session is still running.
    EXPECT_EQ(s.py("import builtins\ndel builtins.empty_context\nresult = 1"), "1");
    CTX_set_script_context(s.C, nullptr);
    lock = PyGILState_Ensure();
    Py_DECREF(dict);
    PyGILState_Release(lock);
  });
  EXPECT_CHILD_OK(run);
}

// The object and its ID-property group are kept in builtins, so the Python wrappers outlive the
// script that made them. The object is then freed from the C side. Each later use has to find that
// out from the wrapper alone and raise, because reading through it would touch freed memory.
TEST(StructWrapper, FreedDataBlockRaisesReferenceError)
{
  const ChildRun run = in_child([] {
    Session s;
    EXPECT_EQ(s.py("import qpy, builtins\n"
                   "builtins.kept = [o for o in qpy.data.objects if o.name == 'Cube'][0]\n"
                   "kept['g'] = {'a': 1}\n"
                   "builtins.group = kept['g']\n"
                   "result = kept.name\n"),
              "Cube");
    // After this call s.cube points at freed memory too, and the test does not use it again.
    QKE_id_free_from_list(&QKE_globals.main->objects, &s.cube->id);
    EXPECT_EQ(s.py("result = kept.name"),
              "error: ReferenceError: qpy_struct: the data block it belongs to has been freed");
    // The group was stored inside the object, so its wrapper goes dead together with the object's,
    // though it is another Python type with its own message prefix.
    EXPECT_EQ(s.py("result = group['a']"), "error: ReferenceError: Quorvix IDProperty: the data "
                                           "block it belongs to has been freed");
    // repr must not raise on a dead wrapper, or error messages and debugging output that show one
    // would fail in turn. It falls back to the type name and a note in place of the data's name.
    EXPECT_EQ(s.py("result = repr(kept)"), "<qpy_struct, Object of a freed data block>");
    EXPECT_EQ(s.py("import builtins\ndel builtins.kept, builtins.group\nresult = 1"), "1");
  });
  EXPECT_CHILD_OK(run);
}

/* Math views of float arrays mirror the object and go invalid with it. */
TEST(MathViews, FollowTheObjectAndGoInvalidWithIt)
{
  const ChildRun run = in_child([] {
    Session s;
    // The script assigns to loc.x only and does not store the vector back into the object. The 4.0
    // read from s.cube->loc below therefore proves that the vector is a view that writes through
    // to the object.
    EXPECT_EQ(s.py("import qpy, builtins\n"
                   "c = [o for o in qpy.data.objects if o.name == 'Cube'][0]\n"
                   "builtins.loc = c.location\n"
                   "builtins.mat = c.matrix\n"
                   "loc.x = 4\n"
                   "result = type(loc).__name__, type(mat).__name__\n"),
              "('vector', 'matrix')");
    EXPECT_EQ(s.cube->loc[0], 4.0f);
    QKE_id_free_from_list(&QKE_globals.main->objects, &s.cube->id);
    // Math views raise SystemError, where struct wrappers of freed data raise ReferenceError.
    // Reading, writing and indexing are checked one by one since each reaches the object's data by
    // its own access.
    EXPECT_EQ(s.py("result = loc.x"), "error: SystemError: vector user has become invalid");
    EXPECT_EQ(s.py("loc.y = 1"), "error: SystemError: vector user has become invalid");
    EXPECT_EQ(s.py("result = mat[0]"), "error: SystemError: matrix user has become invalid");
    EXPECT_EQ(s.py("import builtins\ndel builtins.loc, builtins.mat\nresult = 1"), "1");
  });
  EXPECT_CHILD_OK(run);
}

/* A run-time type with an int of range 0..10, stored in an ID-property group. */
TEST(StructWrapper, IntegersClampToTheirRange)
{
  const ChildRun run = in_child([] {
    Session s;
    // The type is defined at run time, so it has to be taken down by hand before the child ends.
    // Its data is a group that belongs to no data block, which is why the pointer's first argument
    // is null.
    StructRNA *srna = RNA_def_struct(&QUORVIX_RNA, "QpyRangeTest", "IDPropertyGroup");
    PropertyRNA *prop = RNA_def_property(srna, "count", PROP_INT, PROP_NONE);
    RNA_def_property_range(prop, 0, 10);
    IDPropertyTemplate tmpl = {};
    IDProperty *group = IDP_create(IDP_GROUP, tmpl, "test");
    PyGILState_STATE lock = PyGILState_Ensure();
    PointerRNA ptr;
    RNA_pointer_make(nullptr, srna, group, &ptr);
    PyObject *wrapper = pyrna_struct_wrap(&ptr);
    // PyEval_GetBuiltins returns a borrowed reference. It is used again after the lock was
    // released and retaken, which works because the builtins dictionary lives as long as the
    // interpreter.
    PyObject *builtins = PyEval_GetBuiltins();
    PyDict_SetItemString(builtins, "props", wrapper);
    Py_DECREF(wrapper);
    PyGILState_Release(lock);
    // The range is 0 to 10, so 20 is stored as 10 and -3 as 0.
    EXPECT_EQ(s.py("props.count = 20\nresult = props.count"), "10");
    EXPECT_EQ(s.py("props.count = -3\nresult = props.count"), "0");
    // 2**80 fits no C integer. The converter has to clamp it to the upper limit instead of passing
    // on Python's overflow error, and the property's own range then leaves 10.
    EXPECT_EQ(s.py("props.count = 2**80\nresult = props.count"), "10");
    // The order matters. First the name goes, and with it the wrapper; then the Python class is
    // taken off the type and its reference dropped; only then is the type released. The type must
    // not be freed while a class is attached to it. The group comes last, when nothing refers to
    // it any longer.
    lock = PyGILState_Ensure();
    PyDict_DelItemString(builtins, "props");
    PyObject *cls = static_cast<PyObject *>(RNA_struct_py_type_get(srna));
    RNA_struct_py_type_set(srna, nullptr);
    Py_XDECREF(cls);
    PyGILState_Release(lock);
    RNA_struct_release(&QUORVIX_RNA, srna);
    IDP_free_property(group);
  });
  EXPECT_CHILD_OK(run);
}

/* A method's output parameters as script values: ray_cast's location, normal and index. */
TEST(StructWrapper, MethodParametersAsScriptValues)
{
  const ChildRun run = in_child([] {
    Session s;
    PointerRNA ptr;
    RNA_pointer_make_for_id(&s.cube->id, &ptr);
    MethodRNA *method = RNA_struct_find_method(&ptr, "ray_cast");
    ASSERT_NE(method, nullptr);
    MethodParameterList parms;
    // The list holds storage for every parameter of the method. The method is not called: the test
    // fills two outputs by hand, so only the conversion to script values is tested.
    RNA_parameter_list_create(&parms, &ptr, method);
    const float location[3] = {1.0f, 2.5f, -3.0f};
    const int index = 7;
    // An array is passed as it is and a single number by its address, since storing copies from
    // memory the caller points at.
    RNA_parameter_store_by_name(&parms, "location", location);
    RNA_parameter_store_by_name(&parms, "index", &index);
    PyGILState_STATE lock = PyGILState_Ensure();
    std::string seen;
    // The whole list is walked once per name, so the collected text has the location first and the
    // index second whatever order the method declares them in.
    for (const char *name : {"location", "index"}) {
      MethodParameterIterator iter;
      RNA_parameter_list_begin(&parms, &iter);
      for (; iter.valid; RNA_parameter_list_next(&iter)) {
        if (strcmp(RNA_property_identifier_get(iter.parm), name) == 0) {
          PyObject *value = pyrna_param_to_py(&ptr, &parms, iter.parm, iter.data);
          // The value is turned into text at once and both references are dropped inside the loop,
          // so no Python object made from the parameters is left when the list is released below.
          PyObject *text = PyObject_Repr(value);
          seen += std::string(PyUnicode_AsUTF8(text)) + ";";
          Py_DECREF(text);
          Py_DECREF(value);
        }
      }
    }
    PyGILState_Release(lock);
    RNA_parameter_list_release(&parms);
    // The location comes out as a plain tuple of floats, not as a math view, and the index as an
    // int. The text is compared in the test's own thread after the lock has been released, which
    // std::string allows.
    EXPECT_EQ(seen, "(1.0, 2.5, -3.0);7;");
  });
  EXPECT_CHILD_OK(run);
}

// The keyword converter returns -1 with a Python error set and puts the caller's prefix in front
// of the message. On success it returns 0 and the value is in the object, here pass_index 20 in
// s.cube->index.
TEST(StructWrapper, KeywordsNameWhatIsUnrecognized)
{
  const ChildRun run = in_child([] {
    Session s;
    PyGILState_STATE lock = PyGILState_Ensure();
    PointerRNA ptr;
    RNA_pointer_make_for_id(&s.cube->id, &ptr);
    PyObject *kw = Py_BuildValue("{s:i}", "x", 1);
    EXPECT_EQ(pyrna_keywords_to_props(&ptr, kw, 0, "prefix"), -1);
    PyObject *type, *value, *traceback;
    // PyErr_Fetch takes the error over and clears it, so the next converter call starts with no
    // error pending. The three references it hands out belong to the test, and some may be null,
    // hence Py_XDECREF below.
    PyErr_Fetch(&type, &value, &traceback);
    // The fetched value may still be the bare message or already an exception instance;
    // PyObject_Str gives the same text for both.
    PyObject *text = PyObject_Str(value);
    EXPECT_STREQ(PyUnicode_AsUTF8(text), "prefix: keyword \"x\" unrecognized");
    Py_DECREF(text);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    PyObject *pass = Py_BuildValue("{s:i}", "pass_index", 20);
    EXPECT_EQ(pyrna_keywords_to_props(&ptr, pass, 0, "prefix"), 0);
    EXPECT_EQ(s.cube->index, 20);
    // The dictionary accepted a moment ago with 0 as the third argument is refused with 1. The
    // error this call leaves behind has to be cleared before the lock is released, so that it does
    // not surface in unrelated Python code.
    EXPECT_EQ(pyrna_keywords_to_props(&ptr, pass, 1, "prefix"), -1);
    PyErr_Clear();
    Py_DECREF(pass);
    Py_DECREF(kw);
    PyGILState_Release(lock);
  });
  EXPECT_CHILD_OK(run);
}

// Text blocks are looked at only after Python's normal search fails. "tools.py" has no other
// module of its name and is used, while the text "os.py" loses to the standard module: the
// imported os has the path attribute that the text would not give it.
TEST(TextImport, TextBlocksAreTheFallBack)
{
  const ChildRun run = in_child([] {
    Session s(QKE_GFLAG_SCRIPT_AUTOEXEC);
    s.text("tools.py", "value = 42\n");
    s.text("os.py", "value = 'text'\n");
    // The line cannot be compiled. The import then raises an ImportError naming the block, the
    // SyntaxError itself goes to the child's error output, and no compiled code is left on the
    // text.
    s.text("broken.py", "def (:\n");
    // A text of this name is made, yet importing it raises the same ModuleNotFoundError as a name
    // that has no text at all.
    s.text("a_very_long_module_name.py", "value = 1\n");
    EXPECT_EQ(s.py("import tools\nresult = tools.value"), "42");
    EXPECT_EQ(s.py("import os\nresult = hasattr(os, 'path')"), "True");
    EXPECT_EQ(s.py("import broken\nresult = 1"),
              "error: ImportError: text block \"broken.py\" could not be compiled");
    // The loop compares from the third character on, because an ID name starts with a
    // two-character type code. It ends with null when no text matches, which the assertion below
    // catches before the pointer is used.
    Text *broken = static_cast<Text *>(QKE_globals.main->texts.first);
    for (; broken && strcmp(broken->id.name + 2, "broken.py") != 0;
         broken = static_cast<Text *>(broken->id.next)) {
    }
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->compiled, nullptr);
    EXPECT_EQ(s.py("import a_very_long_module_name\nresult = 1"),
              "error: ModuleNotFoundError: No module named 'a_very_long_module_name'");
    EXPECT_EQ(s.py("import no_such_thing\nresult = 1"),
              "error: ModuleNotFoundError: No module named 'no_such_thing'");
    // reload executes the text again in the same module, which brings the changed value back to
    // 42. The next check shows that the same reload also takes an ordinary module, so it has to
    // tell the two kinds apart.
    EXPECT_EQ(s.py("import tools\ntools.value = 0\nreload(tools)\nresult = tools.value"), "42");
    EXPECT_EQ(s.py("import json\nresult = reload(json).__name__"), "json");
  });
  EXPECT_CHILD_OK(run);
  EXPECT_TRUE(contains(run.err, "SyntaxError")) << run.err;
}

// The same text as above cannot be imported when automatic scripts are off. The script sees the
// usual ModuleNotFoundError, and only the printed line tells the user that a text was there and
// was skipped.
TEST(TextImport, TextBlocksNeedAutomaticScripts)
{
  const ChildRun run = in_child([] {
    Session s;
    s.text("tools.py", "value = 42\n");
    EXPECT_EQ(s.py("import tools\nresult = tools.value"),
              "error: ModuleNotFoundError: No module named 'tools'");
  });
  EXPECT_CHILD_OK(run);
  EXPECT_TRUE(contains(run.out, "scripts disabled for \"\", skipping 'tools.py'\n")) << run.out;
}

TEST(AppInformation, PathsOfTheDocumentAndTheDataFolders)
{
  const ChildRun run = in_child([] {
    // The folder name is made inside the child, from the child's own process number, so the child
    // also has to remove it; the parent does not know the path.
    const std::string home =
        (std::filesystem::temp_directory_path() / ("qv_python_home_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(home + "/.quorvix/only_here");
    // HOME is set before the session is made, so the session starts with the new home folder in
    // place. The change lives and dies with the child and does not reach later cases.
    setenv("HOME", home.c_str(), 1);
    Session s;
    QVI_str_copy_bounded(QKE_globals.document_path, "/work/docs/scene.quorv",
                         sizeof(QKE_globals.document_path));
    // The list function returns the ID at the head of the new record, which is why the pointer can
    // be cast to the image type.
    Image *image =
        reinterpret_cast<Image *>(QKE_id_create_in_list(&QKE_globals.main->images, ID_IM, "tex"));
    // A leading "//" stands for the folder of the document. With the document at
    // /work/docs/scene.quorv the path resolves to /work/docs/textures/tex.png, which is what
    // absolute=True returns; without it the stored text comes back unchanged.
    QVI_str_copy_bounded(image->name, "//textures/tex.png", sizeof(image->name));
    image->source = IMA_SRC_FILE;
    EXPECT_EQ(s.py("import qpy\nresult = qpy.quorv_paths()"), "['//textures/tex.png']");
    EXPECT_EQ(s.py("import qpy\nresult = qpy.quorv_paths(absolute=True)"),
              "['/work/docs/textures/tex.png']");
    // The answer has three places and a folder that does not exist gives an empty string in its
    // place. "only_here" was created only under the home folder, so the first two are empty and
    // the third has the path.
    EXPECT_EQ(s.py("import qpy\nresult = qpy.home_paths('only_here')"),
              "('', '', '" + home + "/.quorvix/only_here')");
    EXPECT_EQ(s.py("import qpy\nresult = qpy.home_paths('scripts/modules')[0] != ''"), "True");
    std::filesystem::remove_all(home);
  });
  EXPECT_CHILD_OK(run);
}

/* A scripted driver with variables a and b reading the object's pass index and colour. */
struct DriverFixture {
  // The fixture is a driver on the stack, used without an animation curve around it. Its variables
  // and its compiled expression are allocated during use, so the destructor has to give them back
  // before the session ends.
  ChannelDriver driver = {};
  explicit DriverFixture(Object *ob, const char *expression)
  {
    driver.type = DRIVER_TYPE_PYTHON;
    QVI_str_copy_bounded(driver.expression, expression, sizeof(driver.expression));
    const char *names[] = {"a", "b"};
    const char *paths[] = {"pass_index", "color[0]"};
    // The object's values are read at each evaluation through the path. With index 3 and first
    // colour 0.5, "a + b" is 3.5. The path is a heap copy because it becomes part of the variable,
    // and the destructor leaves it to the variable's removal.
    for (int i = 0; i < 2; i++) {
      DriverVar *dvar = QKE_driver_append_variable(&driver);
      QVI_str_copy_bounded(dvar->name, names[i], sizeof(dvar->name));
      dvar->targets[0].id = &ob->id;
      dvar->targets[0].rna_path = QVI_str_dup(paths[i]);
    }
  }
  ~DriverFixture()
  {
    // Removing the first variable moves the list's head on, so the loop asks for the first again
    // until there is none. Stepping through next pointers would read a variable that has just been
    // freed.
    while (driver.variables.first) {
      QKE_driver_remove_variable(&driver, static_cast<DriverVar *>(driver.variables.first));
    }
    // The compiled expression is a Python object held by the driver, so it must be released while
    // the interpreter is still running: a fixture has to be destroyed before its session.
    QPY_object_release(driver.expr_comp);
  }
};

/* Keys by index, from both ends, and a key moved by a script before the next insertion: the
 * insertion recalculates its handles too (a flat end key follows its key point), as it does
 * after the extrapolation changed (an end key is flat only with constant extrapolation). */
TEST(ScriptKeys, ReachedByIndexAndRecalculatedAfterAScriptMovesThem)
{
  Session s;
  // The preference is global and decides which handles a new key gets. It is saved here and put
  // back at the end, so that other users of the global find it as it was.
  const short saved_handles = QKE_userdef.keyhandles_new;
  QKE_userdef.keyhandles_new = HD_AUTO;
  // Five keys lie at frames 0 to 4, so indices 4 and -1 are the same key, -5 is the first, and 5
  // and -6 are just out of range. After the first key moves to 50, adding a key makes both its
  // handles 50. With linear extrapolation the handles instead follow the slope down to the second
  // key, one above 50 and one below.
  EXPECT_EQ(s.py("import qpy\nfc = qpy.data.actions.new('A').fcurves.new('location', 0)\n"
                 "kp = fc.keyframe_points\n"
                 "for f in range(5):\n"
                 "    kp.add(float(f), float(f % 2))\n"
                 "result = [kp[i].co[0] for i in (0, 2, 4, -1, -5)]\n"
                 "for i in (5, -6):\n"
                 "    try:\n"
                 "        kp[i]\n"
                 "    except IndexError:\n"
                 "        result.append(i)\n"
                 "kp[0].co = (0.0, 50.0)\n"
                 "kp.add(10.0, 0.0)\n"
                 "result += [kp[0].handle1[1], kp[0].handle2[1]]\n"
                 "fc.extrapolation = 'LINEAR'\n"
                 "kp.add(11.0, 0.0)\n"
                 "result.append(kp[0].handle1[1] > 50.0 > kp[0].handle2[1])"),
            "[0.0, 2.0, 4.0, 4.0, 0.0, 5, -6, 50.0, 50.0, True]");
  QKE_userdef.keyhandles_new = saved_handles;
}

/* Keys from scripts go through the curves' own key insertion: with three keys a new one takes
 * the previous key's interpolation, and a curve holding samples takes no keys. */
TEST(ScriptKeys, ShareTheCurveKeyInsertion)
{
  Session s;
  // As the saved value is restored at the end, the case can set the default for new keys to
  // Bezier. That makes the inherited CONSTANT below stand out from the default.
  const short saved_ipo = QKE_userdef.ipo_new;
  QKE_userdef.ipo_new = BEZT_IPO_BEZ;
  // The keys at frames 1 and 10 get the default, BEZIER. The second is then changed to CONSTANT,
  // and the key inserted at 20 takes that over from its neighbour. Had it used the preference, the
  // last entry would read BEZIER.
  EXPECT_EQ(s.py("import qpy\nc = qpy.data.objects['Cube']\n"
                 "for f in (1, 10):\n"
                 "    c.location = (f, 0, 0)\n"
                 "    c.keyframe_insert('location', 0, float(f))\n"
                 "fc = c.animation_data.action.fcurves[0]\n"
                 "fc.keyframe_points[1].interpolation = 'CONSTANT'\n"
                 "c.keyframe_insert('location', 0, 20.0)\n"
                 "result = [k.interpolation for k in fc.keyframe_points]"),
            "['BEZIER', 'CONSTANT', 'CONSTANT']");
  bAction *act = s.cube->adt ? s.cube->adt->action : nullptr;
  ASSERT_NE(act, nullptr);
  // The curve is built by hand with samples in fpt and no keys in bezt. It stands for the
  // location's second component, so the insertion with index 1 finds this curve and does not make
  // a new one. Once it is in the action's list, it belongs to the action.
  FCurve *sampled = MEM_calloc_struct<FCurve>("FCurve");
  sampled->rna_path = QVI_str_dup("location");
  sampled->array_index = 1;
  sampled->fpt = MEM_calloc_array<FPoint>(2, "FPoint");
  sampled->totvert = 2;
  QVI_list_push_back(&act->curves, sampled);
  // The refusal is an ordinary False, not an exception. The two checks below make sure that
  // nothing was half done: totvert counts the samples here, so a key array added beside them would
  // leave a count that no longer fits its array.
  EXPECT_EQ(s.py("import qpy\nresult = qpy.data.objects['Cube'].keyframe_insert('location', 1, 5.0)"),
            "False");
  EXPECT_EQ(sampled->bezt, nullptr);
  EXPECT_EQ(sampled->totvert, 2);
  QKE_userdef.ipo_new = saved_ipo;
}

// Every expression gives a number, since a driver must always yield something to write. Failures
// give 0 and set the invalid flag. A value that cannot be used, such as infinity, also gives 0 but
// leaves the driver valid, so it can recover once its inputs change.
TEST(Drivers, ExpressionsAndTheirFailures)
{
  const ChildRun run = in_child([] {
    Session s(QKE_GFLAG_SCRIPT_AUTOEXEC);
    s.cube->index = 3;
    s.cube->col[0] = 0.5f;
    // With a = 3 and b = 0.5 the sum is 3.5. The second expression reaches pi in three ways, as
    // m.pi, as pi and as math.pi, and cancels to 0. The largest float is about 3.4e38, so 1e39
    // counts as unusable although the double is finite.
    struct Case {
      const char *expression;
      float value;
      bool invalid;
    } cases[] = {
        {"a + b", 3.5f, false},        {"m.pi + pi - 2 * math.pi", 0.0f, false},
        {"   ", 0.0f, true},           {"a / 0", 0.0f, true},
        {"float('inf')", 0.0f, false},
        /* Finite in double, infinite as the float the property stores. */
        {"1e39", 0.0f, false},         {"-1e39", 0.0f, false},
    };
    for (const Case &c : cases) {
      // The fixture is made inside the loop, so each case starts with clean flags and nothing
      // compiled, and gives its compiled expression back before the next case begins.
      DriverFixture d(s.cube, c.expression);
      EXPECT_NEAR(QPY_driver_expression_eval(&d.driver), c.value, 1e-6) << c.expression;
      EXPECT_EQ(bool(d.driver.flag & DRIVER_FLAG_INVALID), c.invalid) << c.expression;
    }
    /* A renamed variable is seen without recompiling. */
    DriverFixture d(s.cube, "c * 2");
    // No variable is called "c" yet, so the evaluation fails and gives 0. The expression has been
    // compiled all the same, and that code is what the renamed variable is tried with.
    EXPECT_EQ(QPY_driver_expression_eval(&d.driver), 0.0f);
    // The first item of expr_comp is the compiled code. The pointer is borrowed and serves only
    // for the comparison at the end; an equal pointer means that the rename did not cause a new
    // compilation.
    void *code = PyTuple_GET_ITEM(static_cast<PyObject *>(d.driver.expr_comp), 0);
    QVI_str_copy_bounded(static_cast<DriverVar *>(d.driver.variables.first)->name, "c", 64);
    // The plain assignment replaces all flags, so the invalid mark of the failed evaluation goes
    // as well. The first variable reads the pass index 3 and is now named "c", which makes "c * 2"
    // equal to 6.
    d.driver.flag = DRIVER_FLAG_RENAMEVAR;
    EXPECT_EQ(QPY_driver_expression_eval(&d.driver), 6.0f);
    EXPECT_EQ(PyTuple_GET_ITEM(static_cast<PyObject *>(d.driver.expr_comp), 0), code);
  });
  EXPECT_CHILD_OK(run);
  EXPECT_TRUE(
      contains(run.err, "\nError in Driver: The following Python expression failed:\n\t'   '\n\n"))
      << run.err;
  EXPECT_TRUE(contains(
      run.err, "\nError in Driver: The following Python expression failed:\n\t'a / 0'\n\n"));
  EXPECT_TRUE(contains(run.err, "ZeroDivisionError"));
  EXPECT_TRUE(
      contains(run.err, "\tQPY_pydriver_eval() - driver 'float('inf')' evaluates to 'inf'\n"));
  // The message shows the Python value, -1e+39, from before it is narrowed to a float. That keeps
  // it readable: after narrowing it would say no more than that the value is infinite.
  EXPECT_TRUE(contains(run.err, "\tQPY_pydriver_eval() - driver '-1e39' evaluates to '-1e+39'\n"))
      << run.err;
}

/* A driver stuck on an unusable value is evaluated on every redraw: it is reported once, and
 * again only when the value turns usable and back, becomes another one, or the expression is
 * recompiled. */
TEST(Drivers, UnusableValueReportedOncePerChange)
{
  const ChildRun run = in_child([] {
    Session s(QKE_GFLAG_SCRIPT_AUTOEXEC);
    s.cube->col[0] = 0.0f;
    // One expression gives all three kinds of value, chosen by b: not-a-number at 0, infinity
    // below 0, and b itself above 0. The value can therefore change without touching the
    // expression, which would mean a recompilation.
    DriverFixture d(s.cube, "float('nan') if b == 0 else (float('inf') if b < 0 else b)");
    // The trace of reports: three evaluations at 0 print one "nan"; 0.5 is usable and ends that
    // state; 0 again prints the second "nan"; -1 is a different bad value and prints "inf". The
    // recompilation after the loop prints "inf" once more. Ten evaluations thus print four lines,
    // two of each.
    const struct {
      float b;
      int repeats;
      float value;
    } steps[] = {{0.0f, 3, 0.0f}, {0.5f, 2, 0.5f}, {0.0f, 2, 0.0f}, {-1.0f, 2, 0.0f}};
    for (const auto &step : steps) {
      s.cube->col[0] = step.b;
      for (int i = 0; i < step.repeats; i++) {
        EXPECT_EQ(QPY_driver_expression_eval(&d.driver), step.value) << step.b;
        // An unusable value is no failure of the expression, so the driver stays valid through all
        // the steps and goes on being evaluated.
        EXPECT_FALSE(d.driver.flag & DRIVER_FLAG_INVALID);
      }
    }
    // The flag is added and the others are kept. b is still -1, so the value is the same infinity
    // as before, and only the recompilation can account for the second "inf" line.
    d.driver.flag |= DRIVER_FLAG_RECOMPILE;
    EXPECT_EQ(QPY_driver_expression_eval(&d.driver), 0.0f);
  });
  EXPECT_CHILD_OK(run);
  // The lambda counts how often a line occurs in the child's error output. A plain search would
  // show that the line was printed but not that it was printed too often, which is the point of
  // the case.
  const auto count = [&](const std::string &line) {
    int n = 0;
    for (size_t at = run.err.find(line); at != std::string::npos;
         at = run.err.find(line, at + 1)) {
      n++;
    }
    return n;
  };
  const std::string head = "\tQPY_pydriver_eval() - driver 'float('nan') if b == 0 else "
                           "(float('inf') if b < 0 else b)' evaluates to ";
  EXPECT_EQ(count(head + "'nan'\n"), 2) << run.err;
  EXPECT_EQ(count(head + "'inf'\n"), 2) << run.err;
}

// With automatic scripts off the driver gives 0 and expr_comp stays null, so the expression is not
// even compiled. The printed line names the expression, so a user can tell why the driver stands
// still.
TEST(Drivers, SkippedWithoutAutomaticScripts)
{
  const ChildRun run = in_child([] {
    Session s;
    DriverFixture d(s.cube, "a + b");
    EXPECT_EQ(QPY_driver_expression_eval(&d.driver), 0.0f);
    EXPECT_EQ(d.driver.expr_comp, nullptr);
  });
  EXPECT_CHILD_OK(run);
  EXPECT_TRUE(contains(run.out, "skipping driver 'a + b', automatic scripts are disabled\n"));
}

} // namespace

/* Runs the cases in one child session after setup (which may keep a fixture alive). */
template <typename Setup> void expect_script_cases(const QpyScriptCase *cases, size_t n, Setup setup)
{
  const ChildRun run = in_child([&] {
    Session s;
    // The fixture is declared after the session and so destroyed before it, while the interpreter
    // still runs; the fixtures' destructors take the interpreter lock and depend on that. The
    // setup must return a value for auto to hold, so one without a fixture returns 0.
    [[maybe_unused]] auto kept = setup(s);
    // All cases of a table share this one session and run in order. What a case leaves in
    // builtins, in the main data or in a registered type is there for the next, so cases cannot be
    // reordered or dropped without reading those after them.
    qpy_test_cases(cases, n, [&](const std::string &code) { return s.py(code); });
  });
  EXPECT_CHILD_OK(run);
}

/* A run-time type in an ID-property group: a plain float array and a 4x4 boolean grid. */
struct ArrayFixture {
  // The constructor builds the type, fills a group with starting values and puts a wrapper of it
  // into builtins as "props". The session must exist before this runs, since both ends of the
  // fixture's life use the interpreter.
  StructRNA *srna = nullptr;
  IDProperty *group = nullptr;
  ArrayFixture()
  {
    srna = RNA_def_struct(&QUORVIX_RNA, "QpyArrayTest", "IDPropertyGroup");
    PropertyRNA *plain = RNA_def_property(srna, "plain", PROP_FLOAT, PROP_NONE);
    RNA_def_property_array(plain, 3);
    PropertyRNA *grid = RNA_def_property(srna, "grid", PROP_BOOLEAN, PROP_NONE);
    // The array is defined by its full length of 16, and the two lines below split it into 4 by 4.
    // The product of the two lengths has to stay equal to the full length.
    RNA_def_property_array(grid, 16);
    grid->arraydimension = 2;
    grid->arraylength[0] = grid->arraylength[1] = 4;
    // This method does nothing when called. It exists for its collection parameter "items", which
    // lets a script try to pass a list where the collection has no way of adding items.
    MethodRNA *take = RNA_def_function(srna, "take", nullptr, 0);
    take->call = [](bContext *, ReportList *, PointerRNA *, MethodParameterList *) {};
    RNA_def_collection_runtime_prop(take, "items", RNA_struct_find("IDPropertyGroup"), "", "");
    IDPropertyTemplate tmpl = {};
    group = IDP_create(IDP_GROUP, tmpl, "test");
    PointerRNA ptr;
    RNA_pointer_make(nullptr, srna, group, &ptr);
    int cells[16] = {};
    // Cells are stored row by row, four to a row, so cell 6 is row 1, column 2 (1 * 4 + 2). The
    // scripts check that grid[1][2] is true and that its neighbour [1][1] and the swapped [0][2]
    // are false, which would catch exchanged indices.
    cells[6] = 1;
    RNA_property_boolean_write_array(&ptr, grid, cells);
    const float values[3] = {1.0f, 2.0f, 3.0f};
    RNA_property_float_write_array(&ptr, plain, values);
    PyGILState_STATE lock = PyGILState_Ensure();
    PyObject *wrapper = pyrna_struct_wrap(&ptr);
    PyDict_SetItemString(PyEval_GetBuiltins(), "props", wrapper);
    Py_DECREF(wrapper);
    PyGILState_Release(lock);
  }
  ~ArrayFixture()
  {
    // The order is the reverse of the making: the name and with it the wrapper, then the Python
    // class on the type, then the type, then the group. The class is detached before its reference
    // is dropped, so the type does not point at a dead object in between.
    PyGILState_STATE lock = PyGILState_Ensure();
    PyDict_DelItemString(PyEval_GetBuiltins(), "props");
    PyObject *cls = static_cast<PyObject *>(RNA_struct_py_type_get(srna));
    RNA_struct_py_type_set(srna, nullptr);
    Py_XDECREF(cls);
    PyGILState_Release(lock);
    RNA_struct_release(&QUORVIX_RNA, srna);
    IDP_free_property(group);
  }
};

TEST(PropertyWrappers, ArraysItemsSlicesAndSubArrays)
{
  // The cases change the same array in turn. It starts as 1, 2, 3; the slice write makes it 1, 5,
  // 6; the single write makes the first item 9. That is why 9.0 is found and 4.0 is not. A string
  // is simply not contained, whereas assigning one raises. Writing two values to a slice of three
  // is refused, since the array cannot change its length.
  static const QpyScriptCase cases[] = {
      {"result = type(props.plain).__name__", "qpy_prop_array"},
      {"result = repr(props.plain)", "<qpy_float[3], QpyArrayTest.plain>"},
      {"result = props.plain[-1], len(props.plain), props.plain[0:2]", "(3.0, 3, [1.0, 2.0])"},
      {"result = props.plain[3]",
       "error: IndexError: qpy_prop_array[index]: index 3 out of range"},
      {"result = props.plain[::2]",
       "error: TypeError: qpy_prop_array[slice]: slice steps not supported with rna"},
      {"result = props.plain['x']",
       "error: AttributeError: qpy_prop_array[key]: invalid key, key must be an int"},
      {"props.plain[0:3] = (1, 2)", "error: TypeError: qpy_prop_array[slice] = value: resizing "
                                    "qpy_struct arrays isn't supported."},
      {"props.plain[1:3] = (5, 6)\nresult = list(props.plain)", "[1.0, 5.0, 6.0]"},
      {"props.plain[0] = 9\nresult = 9.0 in props.plain, 4.0 in props.plain, 'a' in props.plain",
       "(True, False, False)"},
      {"props.plain[0] = 'a'", "error: TypeError: expected a float type"},
      {"props.plain[5] = 1",
       "error: IndexError: qpy_prop_array[index] = value: index out of range"},
      {"result = repr(props.grid), len(props.grid), repr(props.grid[1])",
       "('<qpy_boolean[4], QpyArrayTest.grid>', 4, '<qpy_boolean[4], QpyArrayTest.grid>')"},
      {"result = props.grid[1][2], props.grid[1][1], props.grid[0][2]", "(True, False, False)"},
      {"props.grid[2][3] = 1\nresult = props.grid[2][3]", "True"},
      {"props.grid[2][3] = 2", "error: TypeError: expected True/False or 0/1"},
      {"result = 1 in props.grid",
       "error: TypeError: PropertyRNA - multi dimensional arrays not supported yet"},
      {"props.plain.foreach_get('x', [])",
       "error: TypeError: foreach_get/foreach_set: not supported on an array property, only on "
       "collections"},
      {"result = props.plain == type(props.plain)(props.plain), "
       "hash(props.plain) == hash(props.grid)",
       "(True, False)"},
  };
  // The type, its arrays and "props" are made afresh for this table, so the starting values do not
  // depend on other tests that use the fixture.
  expect_script_cases(cases, std::size(cases), [](Session &) { return std::make_unique<ArrayFixture>(); });
}

TEST(PropertyWrappers, CollectionsIndicesNamesAndApiMembers)
{
  // With B, C and D created beside the session's Cube, the collection lists B, C, Cube, D. The
  // slice 1:3 is therefore C and Cube, -1 is D, and index 4 is the first one out of range. The
  // mesh "M" is made by the first case that needs it and used by the later ones.
  static const QpyScriptCase cases[] = {
      {"import qpy\nresult = repr(qpy.data.objects)", "<qpy_collection[4], Main.objects>"},
      {"import qpy\nresult = [o.name for o in qpy.data.objects[1:3]]", "['C', 'Cube']"},
      {"import qpy\nresult = qpy.data.objects[::2]",
       "error: TypeError: qpy_prop_collection[slice]: slice steps not supported with rna"},
      {"import qpy\nresult = qpy.data.objects[-1].name, qpy.data.objects['C'].name", "('D', 'C')"},
      {"import qpy\nresult = qpy.data.objects[4]",
       "error: IndexError: qpy_prop_collection[index]: index 4 out of range"},
      {"import qpy\nresult = qpy.data.objects['Z']",
       "error: KeyError: qpy_prop_collection[key]: key \"Z\" not found"},
      {"import qpy\nresult = qpy.data.objects[1.5]",
       "error: TypeError: qpy_prop_collection[key]: invalid key, must be a string or an int "
       "instead of float instance."},
      {"import qpy\nresult = 'B' in qpy.data.objects, 'Z' in qpy.data.objects", "(True, False)"},
      {"import qpy\nresult = 1 in qpy.data.objects",
       "error: TypeError: qpy_prop_collection.__contains__: expected a string"},
      {"import qpy\nresult = qpy.data.objects.keys()", "['B', 'C', 'Cube', 'D']"},
      {"import qpy\nresult = [k for k, v in qpy.data.objects.items() if v.name == k]",
       "['B', 'C', 'Cube', 'D']"},
      {"import qpy\nresult = qpy.data.objects.get('Z', 5), qpy.data.objects.get('B').name",
       "(5, 'B')"},
      {"import qpy\nqpy.data.objects.add()",
       "error: TypeError: qpy_prop_collection.add(): not supported for this collection"},
      {"import qpy\nqpy.data.meshes.new('M').verts.remove('x')",
       "error: TypeError: qpy_prop_collection.remove(): expected one int argument"},
      {"import qpy\nqpy.data.meshes['M'].verts.remove(0)",
       "error: TypeError: qpy_prop_collection.remove() not supported for this collection"},
      {"import qpy\nqpy.data.meshes['M'].verts.move(0)",
       "error: TypeError: qpy_prop_collection.move(): expected two ints as arguments"},
      {"import qpy\nqpy.data.objects.nothing = 1",
       "error: AttributeError: qpy_prop_collection: attribute \"nothing\" not found"},
      {"import qpy\nresult = 'new' in dir(qpy.data.objects)", "True"},
      {"import qpy\nc = qpy.data.objects['Cube']\n"
       "result = repr(c.path_resolve('location')), c.path_resolve('location').path_from_id(), "
       "c.path_resolve('nothing')",
       "('<qpy_float[3], Object.location>', 'location', None)"},
      {"import qpy\nqpy.data.objects.foreach_get('name', 3)",
       "error: TypeError: foreach_get(attr, sequence) expects a string and a sequence"},
  };
  // The three bare objects carry no data of their own. They belong to the main data once created,
  // so there is no fixture to keep and the setup returns 0.
  expect_script_cases(cases, std::size(cases), [](Session &) {
    for (const char *name : {"B", "C", "D"}) {
      QKE_object_create_bare(OB_EMPTY, name);
    }
    return 0;
  });
}

/* Vertex positions in bulk: a float buffer goes raw, a list of ints is converted item by item. */
TEST(PropertyWrappers, ForeachMovesWholeAttributes)
{
  // Two vertices with three coordinates each make six values, the length that every sequence here
  // has. The array of C floats matches the stored type and can be copied as a block. The list of
  // ints has to be converted, and what is read back into a list is floats. Strings cannot be
  // converted and raise.
  static const QpyScriptCase cases[] = {
      {"import qpy\nme = qpy.data.meshes.new('M')\nme.add_geometry(2, 0, 0)\n"
       "from array import array\n"
       "me.verts.foreach_set('co', array('f', [1, 2, 3, 4, 5, 6.5]))\n"
       "out = array('f', [0] * 6)\nme.verts.foreach_get('co', out)\n"
       "result = list(out)",
       "[1.0, 2.0, 3.0, 4.0, 5.0, 6.5]"},
      {"import qpy\nme = qpy.data.meshes['M']\n"
       "me.verts.foreach_set('co', [7, 8, 9, 10, 11, 12])\n"
       "out = [0] * 6\nme.verts.foreach_get('co', out)\nresult = out",
       "[7.0, 8.0, 9.0, 10.0, 11.0, 12.0]"},
      {"import qpy\nqpy.data.meshes['M'].verts.foreach_set('co', ['a'] * 6)",
       "error: SystemError: could not access the py sequence"},
  };
  expect_script_cases(cases, std::size(cases), [](Session &) { return 0; });
}

/* ID properties refuse what their records cannot hold: a group renamed onto another member's key
 * (its name is its key) or with a null in the name, an array longer than its 16-bit length. The
 * cases run in turn on one object. */
TEST(StructWrapper, IdPropertiesRefuseWhatTheirRecordsCannotHold)
{
  // Renaming 'h' to its own name is allowed, while a name taken by another member is refused.
  // 32768 items are one more than the limit. The refused changes leave no trace: after five errors
  // only g and h exist, and h then becomes k. In the long group, 40 numbers with g, k, s and t
  // make 44 keys, and 'r' is no longer found after its rename.
  static const QpyScriptCase cases[] = {
      {"import qpy\nc = qpy.data.objects['Cube']\nc['g'] = {'a': {}, 'b': {}}\nc['h'] = {}\n"
       "c['h'].name = 'g'",
       "error: ValueError: the group already has a member named \"g\""},
      {"import qpy\nc = qpy.data.objects['Cube']\nc['g']['b'].name = 'a'",
       "error: ValueError: the group already has a member named \"a\""},
      {"import qpy\nc = qpy.data.objects['Cube']\nc['h'].name = 'g\\0x'",
       "error: ValueError: ID property names are UTF-8 text without null characters"},
      {"import qpy\nc = qpy.data.objects['Cube']\nc['h'].name = '\\udcff'",
       "error: ValueError: ID property names are UTF-8 text without null characters"},
      {"import qpy\nc = qpy.data.objects['Cube']\nc['big'] = [0] * 32768",
       "error: KeyError: ID property arrays are limited to 32767 items"},
      {"import qpy\nc = qpy.data.objects['Cube']\nc['h'].name = 'h'\nc['g']['b'].name = 'c'\n"
       "c['h'].name = 'k'\nresult = sorted(c.keys()), sorted(c['g'].keys())",
       "(['g', 'k'], ['a', 'c'])"},
      /* a group long enough to be found through a name index */
      {"import qpy\nc = qpy.data.objects['Cube']\nfor i in range(40): c['p%d' % i] = i\n"
       "c['r'] = {}\nc['r'].name = 's'\nc['s']['x'] = 1\nc['t'] = {}\n"
       "result = c.get('r'), c['s'].name, c['s']['x'], len(c.keys())",
       "(None, 's', 1, 44)"},
      /* a group that is not a block's: an operator's properties are of this kind */
      {"props['g'] = {'a': {}, 'b': {}}\nprops['g']['b'].name = 'a'",
       "error: ValueError: the group already has a member named \"a\""},
  };
  // ArrayFixture is used here only for its group, which belongs to no data block. It gives the
  // last case a parent outside the main data, where the same duplicate check has to work.
  expect_script_cases(cases, std::size(cases), [](Session &) { return std::make_unique<ArrayFixture>(); });
}

/* Clearing a block's animation data frees the record, its NLA tracks and their strips (a meta
 * strip's members too), which a script may still hold. */
TEST(StructWrapper, ClearedAnimationDataRaisesReferenceError)
{
  // The script holds one wrapper on each level: the record, a track, the meta strip and a strip
  // inside it. After the clearing each of them must raise, on reading and on writing. The new
  // record made at the end has no action, which shows that it does not bring back the old one.
  static const QpyScriptCase cases[] = {
      {"import qpy, builtins\nc = qpy.data.objects['Cube']\nbuiltins.ad = c.animation_data_create()\n"
       "builtins.t = ad.nla_tracks[0]\nbuiltins.s = t.strips[0]\nbuiltins.m = s.strips[0]\n"
       "result = ad.action, c.animation_data == ad, len(t.strips), len(s.strips)",
       "(None, True, 1, 1)"},
      {"import qpy\nqpy.data.objects['Cube'].animation_data_clear()\nresult = ad.action",
       "error: ReferenceError: qpy_struct: the data it stands for has been freed or moved"},
      {"ad.action = None", "error: ReferenceError: qpy_struct: the data it stands for has been freed or moved"},
      {"result = t.name", "error: ReferenceError: qpy_struct: the data it stands for has been freed or moved"},
      {"result = s.name", "error: ReferenceError: qpy_struct: the data it stands for has been freed or moved"},
      {"m.name = 'x'", "error: ReferenceError: qpy_struct: the data it stands for has been freed or moved"},
      {"import qpy, builtins\nc = qpy.data.objects['Cube']\ndel builtins.ad, builtins.t, builtins.s, builtins.m\n"
       "result = c.animation_data, c.animation_data_create().action",
       "(None, None)"},
  };
  // The animation data is made before the first script runs, so animation_data_create() there
  // returns this existing record with its track. The inner strip goes into the meta strip's own
  // list, not into the track's, so it can be freed only by way of the meta strip.
  expect_script_cases(cases, std::size(cases), [](Session &s) {
    NlaTrack *track = QKE_nlatrack_create(QKE_animdata_ensure(&s.cube->id), nullptr);
    bAction *act = QKE_action_create("Clip");
    // Both strips play the same action, which belongs to the main data; clearing the animation
    // data frees the strips and not the action.
    NlaStrip *meta = QKE_nlastrip_create(act);
    QVI_list_push_back(&meta->strips, QKE_nlastrip_create(act));
    QVI_list_push_back(&track->strips, meta);
    return 0;
  });
}

/* A removed run-time property frees its definition, which kept wrappers and math views read
 * through. */
TEST(StructWrapper, RemovedPropertyRaisesReferenceError)
{
  // The subtype decides which kind of wrapper is tested: 'plain' gives an array wrapper and
  // 'moved', a translation, gives a math vector. After the removal the first raises ReferenceError
  // and the second SystemError. 'kept' is left defined, and its write at the end shows that the
  // other definitions were not disturbed.
  static const QpyScriptCase cases[] = {
      {"import qpy, builtins\nT = qpy.types.Object\nT.FloatVectorProperty(attr='plain', size=3)\n"
       "T.FloatVectorProperty(attr='moved', size=3, subtype='TRANSLATION')\n"
       "T.IntProperty(attr='kept')\nc = qpy.data.objects['Cube']\n"
       "builtins.plain, builtins.moved = c.plain, c.moved\n"
       "result = type(plain).__name__, type(moved).__name__",
       "('qpy_prop_array', 'vector')"},
      {"import qpy\nqpy.types.Object.RemoveProperty(attr='plain')\n"
       "qpy.types.Object.RemoveProperty(attr='moved')\nresult = plain[0]",
       "error: ReferenceError: qpy_prop: the data it stands for has been freed or moved"},
      {"plain[0] = 1", "error: ReferenceError: qpy_prop: the data it stands for has been freed or moved"},
      {"result = moved.x", "error: SystemError: vector user has become invalid"},
      {"import qpy, builtins\nc = qpy.data.objects['Cube']\nc.kept = 4\ndel builtins.plain, builtins.moved\n"
       "result = c.kept, hasattr(c, 'plain')",
       "(4, False)"},
  };
  expect_script_cases(cases, std::size(cases), [](Session &) { return 0; });
}

/* A property-group class is refused unregistering while a definition points at it (its stored
 * data reads through them); once they are gone, wrappers of its instances and of their
 * properties raise instead of reading the freed type, and the stored data stays. */
TEST(StructWrapper, UnregisteredGroupRaisesReferenceError)
{
  // The same message is expected from a read and from a write. Wrappers of an array property use
  // the prefix "qpy_prop" instead, so that case spells out its own text.
  static const char *freed =
      "error: ReferenceError: qpy_struct: the data it stands for has been freed or moved";
  // Two definitions point at G, so the first try counts 2. The next script removes 'gs' and then
  // fails with a count of 1; the removal stays done although the script raised. Only after 'g' is
  // gone too does the unregistering succeed. The last case reads the stored 7 through plain
  // ID-property access, which needs no definition.
  static const QpyScriptCase cases[] = {
      {"import qpy, builtins\nclass G(qpy.types.IDPropertyGroup):\n"
       "  x = qpy.props.IntProperty(default=1)\n  v = qpy.props.FloatVectorProperty(size=2)\n"
       "builtins.G = G\nqpy.types.register(G)\n"
       "qpy.types.Object.PointerProperty(attr='g', type=G)\n"
       "qpy.types.Object.CollectionProperty(attr='gs', type=G)\n"
       "c = qpy.data.objects['Cube']\nc.g.x = 7\nc.gs.add().x = 8\n"
       "builtins.g, builtins.item, builtins.v = c.g, c.gs[0], c.g.v\nresult = g.x, item.x",
       "(7, 8)"},
      {"import qpy\nqpy.types.unregister(G)",
       "error: RuntimeError: qpy.types.unregister(...): G is still the type of 2 pointer or "
       "collection properties, remove them first"},
      {"import qpy\nqpy.types.Object.RemoveProperty(attr='gs')\nqpy.types.unregister(G)",
       "error: RuntimeError: qpy.types.unregister(...): G is still the type of 1 pointer or "
       "collection properties, remove them first"},
      {"import qpy\nqpy.types.Object.RemoveProperty(attr='g')\nqpy.types.unregister(G)\n"
       "result = g.x",
       freed},
      {"item.x = 1", freed},
      {"result = v[0]",
       "error: ReferenceError: qpy_prop: the data it stands for has been freed or moved"},
      {"import qpy, builtins\ndel builtins.g, builtins.item, builtins.v, builtins.G\n"
       "result = qpy.data.objects['Cube']['g']['x']",
       "7"},
  };
  expect_script_cases(cases, std::size(cases), [](Session &) { return 0; });
}

/* Definitions a group holds of its own type go with it, so they do not hold it back: a tree of
 * groups is unregistered once no other definition points at it, and its stored data stays. */
TEST(StructWrapper, GroupPointingAtItselfUnregisters)
{
  // T is the type of three definitions: 'children' and 'first' on T itself and 'tree' on Object.
  // The refusal counts only 1, the one outside. Counting its own two would make such a type
  // impossible to unregister. Afterwards the nested value 5 is still reached through the raw
  // groups.
  static const QpyScriptCase cases[] = {
      {"import qpy, builtins\nclass T(qpy.types.IDPropertyGroup):\n"
       "  x = qpy.props.IntProperty(default=1)\n"
       "builtins.T = T\nqpy.types.register(T)\n"
       "T.CollectionProperty(attr='children', type=T)\nT.PointerProperty(attr='first', type=T)\n"
       "qpy.types.Object.PointerProperty(attr='tree', type=T)\n"
       "c = qpy.data.objects['Cube']\nc.tree.children.add().x = 5\n"
       "result = c.tree.children[0].x",
       "5"},
      {"import qpy\nqpy.types.unregister(T)",
       "error: RuntimeError: qpy.types.unregister(...): T is still the type of 1 pointer or "
       "collection properties, remove them first"},
      {"import qpy, builtins\nqpy.types.Object.RemoveProperty(attr='tree')\n"
       "qpy.types.unregister(T)\ndel builtins.T\n"
       "result = qpy.data.objects['Cube']['tree']['children'][0]['x']",
       "5"},
  };
  expect_script_cases(cases, std::size(cases), [](Session &) { return 0; });
}

/* A pointer the definitions refuse raises with their reason and leaves the value: a group node
 * given a tree that holds the node's own tree. */
TEST(StructWrapper, RefusedPointerWriteRaisesTheReason)
{
  const ChildRun run = in_child([] {
    Session s;
    // The trees are built by hand and not through the node editor's code. The name has the type
    // code "NT" in front, and scripts look the tree up by what follows it, such as 'Inner'.
    auto tree = [](const char *name) {
      bNodeTree *t = MEM_calloc_struct<bNodeTree>("bNodeTree");
      QVI_str_copy_bounded(t->id.name, name, sizeof(t->id.name));
      t->id.us = 1;
      QVI_list_push_back(&QKE_globals.main->node_groups, t);
      return t;
    };
    bNodeTree *inner = tree("NTInner"), *outer = tree("NTOuter");
    // This node lies in the outer tree and points at the inner one, so Outer already holds Inner.
    bNode *group = MEM_calloc_struct<bNode>("bNode");
    group->type = 2;
    QVI_str_copy_bounded(group->name, "Group", sizeof(group->name));
    group->id = &inner->id;
    // The pointer set by hand is a user of the inner tree, so the count is raised by hand as well.
    // Setting the pointer to None from the script further down starts from a count that is right.
    inner->id.us++;
    QVI_list_push_back(&outer->nodes, group);
    bNode *node = MEM_calloc_struct<bNode>("bNode");
    node->type = 2;
    QVI_str_copy_bounded(node->name, "Node", sizeof(node->name));
    QVI_list_push_back(&inner->nodes, node);
    // The inner node is to take Outer, which would close the circle Outer, Inner, Outer. Anything
    // that follows groups into their trees would then not end. The reason from the definition is
    // put behind the path of the attribute and raised as a ValueError.
    EXPECT_EQ(s.py("import qpy\n"
                   "qpy.data.node_groups['Inner'].nodes[0].nodetree = "
                   "qpy.data.node_groups['Outer']\n"),
              "error: ValueError: qpy_struct: item.attr = val: NodeGroup.nodetree: node tree "
              "\"Outer\" holds this group node, a group cannot hold itself");
    // The check is made on the C side, so it shows that the pointer itself was left null and not
    // just that the script saw an error.
    EXPECT_EQ(node->id, nullptr);
    // Clearing the pointer must go through where setting it can be refused, since that is how a
    // user takes a group apart.
    EXPECT_EQ(s.py("import qpy\n"
                   "qpy.data.node_groups['Outer'].nodes[0].nodetree = None\n"
                   "result = qpy.data.node_groups['Outer'].nodes[0].nodetree\n"),
              "None");
    // The nodes are freed first, then the tree is taken out of the main data, and only then is the
    // tree itself freed. Unlinking before freeing keeps a dangling entry out of the list that the
    // end of the session goes through.
    for (bNodeTree *t : {inner, outer}) {
      QVI_list_free_links(&t->nodes);
      QVI_list_unlink(&QKE_globals.main->node_groups, t);
      MEM_free_block(t);
    }
  });
  EXPECT_CHILD_OK(run);
}

/* A write through a definition that replaces an incompatible stored member frees it: wrappers
 * kept of it, and of what it held, raise. */
TEST(StructWrapper, ReplacedMemberRaisesReferenceError)
{
  // The object first stores a group under 'n' and a text under 'f'. Defining an int and a float of
  // the same names does not fit what is stored, so the writes put new members in their place. The
  // old group dies with its nested group 'a', and the wrappers of both, made before the write,
  // have to raise.
  static const QpyScriptCase cases[] = {
      {"import qpy, builtins\nc = qpy.data.objects['Cube']\nc['n'] = {'a': {'b': 1}}\n"
       "c['f'] = 'text'\nbuiltins.n, builtins.inner = c['n'], c['n']['a']\n"
       "qpy.types.Object.IntProperty(attr='n')\nqpy.types.Object.FloatProperty(attr='f')\n"
       "c.n = 3\nc.f = 2.5\nresult = c.n, c.f",
       "(3, 2.5)"},
      {"result = n['a']", "error: ReferenceError: Quorvix IDProperty: the data it stands for has been freed or moved"},
      {"result = inner['b']", "error: ReferenceError: Quorvix IDProperty: the data it stands for has been freed or moved"},
  };
  expect_script_cases(cases, std::size(cases), [](Session &) { return 0; });
}

/* The items of a run-time collection live in one array: growing it may move them all, and
 * removing or moving one shifts those after it. Wrappers of moved items raise. */
TEST(StructWrapper, MovedCollectionItemsRaiseReferenceError)
{
  // The first item and the 100 after it make 101. Removing index 1 takes out item0, so c[1] is
  // item1 and 100 remain. The item before the gap stays usable; the one held from index 2 has
  // shifted and raises. Then item3 moves from index 3 to 0 and pushes the first item to 1, which
  // ends the wrapper of c[0] as well. Groups inside a removed item raise too.
  static const QpyScriptCase cases[] = {
      {"import qpy, builtins\nT = qpy.types\nT.Object.CollectionProperty(attr='items', type=T.IDPropertyGroup)\n"
       "c = qpy.data.objects['Cube'].items\nbuiltins.first = c.add()\nfirst.name = 'first'\n"
       "for i in range(100):\n    c.add().name = 'item%d' % i\nresult = first.name",
       "error: ReferenceError: qpy_struct: the data it stands for has been freed or moved"},
      {"import qpy, builtins\nc = qpy.data.objects['Cube'].items\nbuiltins.kept, builtins.after = c[0], c[2]\n"
       "c.remove(1)\nresult = kept.name, c[1].name, len(c)",
       "('first', 'item1', 100)"},
      {"result = after.name", "error: ReferenceError: qpy_struct: the data it stands for has been freed or moved"},
      {"import qpy, builtins\nc = qpy.data.objects['Cube'].items\nbuiltins.moved = c[3]\nc.move(3, 0)\n"
       "result = c[0].name, kept.name",
       "error: ReferenceError: qpy_struct: the data it stands for has been freed or moved"},
      {"import qpy, builtins\nc = qpy.data.objects['Cube'].items\ndel builtins.first, builtins.kept, builtins.after, builtins.moved\n"
       "result = c[0].name, c[1].name",
       "('item3', 'first')"},
      {"import qpy, builtins\nc = qpy.data.objects['Cube'].items\nc[0]['x'] = {'y': {}}\n"
       "builtins.x, builtins.y = c[0]['x'], c[0]['x']['y']\nc.remove(0)\nresult = x.keys()",
       "error: ReferenceError: Quorvix IDProperty: the data it stands for has been freed or moved"},
      {"y.name = 'z'", "error: ReferenceError: Quorvix IDProperty: the data it stands for has been freed or moved"},
  };
  expect_script_cases(cases, std::size(cases), [](Session &) { return 0; });
}

/* Face corners are plain numbers to a script, and new faces start at vertex 0: the mesh methods
 * that follow them into the vertices refuse a corner past the last vertex. */
TEST(MethodCalls, MeshFacesPastTheLastVertexAreRefused)
{
  // One case each goes through update, calc_normals and transform, all of which read vertices by a
  // face's corners. Valid corners run from 0 to the vertex count less one, so with 4 vertices
  // corner 4 is the first refused, and with none even corner 0 is. The last mesh is sound: a
  // triangle in the xy plane gets 3 edges and normals along +z.
  static const QpyScriptCase cases[] = {
      {"import qpy\nme = qpy.data.meshes.new('A')\nme.add_geometry(0, 0, 1)\nme.update()",
       "error: SystemError: Error: Mesh \"A\": face 0 uses vertex 0, the mesh has 0\n"},
      {"import qpy\nme = qpy.data.meshes.new('B')\nme.add_geometry(3, 0, 1)\n"
       "me.faces[0].verts = (0, 1, 2000)\nme.calc_normals()",
       "error: SystemError: Error: Mesh \"B\": face 0 uses vertex 2000, the mesh has 3\n"},
      {"import qpy\nme = qpy.data.meshes.new('C')\nme.add_geometry(4, 0, 2)\n"
       "me.faces[0].verts = (0, 1, 2)\nme.faces[1].verts = (1, 2, 4)\nme.transform([1.0] * 16)",
       "error: SystemError: Error: Mesh \"C\": face 1 uses vertex 4, the mesh has 4\n"},
      {"import qpy\nme = qpy.data.meshes.new('D')\nme.add_geometry(3, 0, 1)\n"
       "me.faces[0].verts = (0, 1, 2)\nme.verts[1].co = (1, 0, 0)\nme.verts[2].co = (0, 1, 0)\n"
       "me.update()\nresult = len(me.edges), tuple(me.verts[0].normal)",
       "(3, (0.0, 0.0, 1.0))"},
  };
  expect_script_cases(cases, std::size(cases), [](Session &) { return 0; });
}

TEST(MethodCalls, ArgumentsDefaultsOutputsAndReports)
{
  const ChildRun run = in_child([] {
    Session s;
    // The count of 1 after the call with too many arguments shows that arguments are checked
    // before the method runs, as no object was made. 20000 x 20000 is 400 million pixels: each
    // side is within 32767, but the product is above the budget of 134217728. Neither refused
    // image is left in the main data.
    const QpyScriptCase cases[] = {
        {"import qpy\nresult = repr(qpy.data.objects.new).startswith("
         "'<built-in method <generic rna function> of tuple')",
         "True"},
        {"import qpy\nqpy.data.objects.new('A', None, 3)",
         "error: TypeError: MainObjects.new(): takes at most 2 arguments, got 3"},
        {"import qpy\nresult = len(qpy.data.objects)", "1"},
        {"import qpy\nqpy.data.meshes.new('M').add_geometry(1, 2)",
         "error: TypeError: Mesh.add_geometry(): required parameter \"faces\" not specified"},
        {"import qpy\nqpy.data.meshes['M'].update(bogus=1)",
         "error: TypeError: Mesh.update(): was called with invalid keyword arguments(s) (bogus), "
         "expected (calc_edges)"},
        {"import qpy\nqpy.data.objects.new('A', 5)",
         "error: TypeError: MainObjects.new(): error with argument 2, \"object_data\" - "},
        {"import qpy\nob = qpy.data.objects.new(name='Added', object_data=None)\n"
         "ob.location.xyz = (1, 2, 3)\nresult = ob.name, tuple(ob.location)",
         "('Added', (1.0, 2.0, 3.0))"},
        {"import qpy\nme = qpy.data.meshes.new('N')\nqpy.data.objects.new('U', me)\n"
         "qpy.data.meshes.remove(me)",
         "error: SystemError: Error: Mesh \"N\" must have zero users to be removed, found 1.\n"},
        {"import qpy\nresult = qpy.data.meshes.remove(qpy.data.meshes.new('O')), "
         "'O' in qpy.data.meshes",
         "(None, False)"},
        {"import qpy\nqpy.data.images.new('Huge', 100000, 100000)",
         "error: SystemError: Error: Image of 100000 x 100000 pixels: each side must be 1 to "
         "32767 pixels\n"},
        {"import qpy\nqpy.data.images.new('Big', 20000, 20000)",
         "error: SystemError: Error: Image of 20000 x 20000 pixels is above the pixel budget of "
         "134217728 pixels (the Image Pixel Limit preference raises it)\n"},
        {"import qpy\ni = qpy.data.images.new('Small', 4, 2)\n"
         "result = tuple(i.size), 'Huge' in qpy.data.images, 'Big' in qpy.data.images",
         "((4, 2), False, False)"},
        {"import qpy\nresult = qpy.data.objects['Cube'].ray_cast((0, 0, -5), (0, 0, 5))",
         "error: SystemError: Error: object \"Cube\" has no mesh data to be used for ray "
         "casting.\n"},
    };
    qpy_test_cases(cases, std::size(cases), [&](const std::string &code) {
      const std::string text = s.py(code);
      /* A conversion error carries the method's prefix before the converter's own text. */
      const std::string expected_prefix = "error: TypeError: MainObjects.new(): error with argument 2";
      // The text is cut right behind the " - " and the table's entry ends there too, so the
      // wording of the converter can change without touching this case. Other results pass through
      // whole.
      return text.rfind(expected_prefix, 0) == 0 ? text.substr(0, text.find(" - ") + 3) : text;
    });
  });
  EXPECT_CHILD_OK(run);
}

/* A template operator type: it reports the active object it sees and, with "fail" set, an error;
 * its poll asks for an active object. */
int probe_exec(bContext *C, wmOperator *op)
{
  // The name is read from its third character, behind the two-character type code. The report is
  // made before the "fail" check, so the failing run still has an info line ahead of its error.
  Object *active = CTX_get_active_object(C);
  QKE_report_list_add_formatted(op->reports, RPT_INFO, "sees %s", active ? active->id.name + 2 : "-");
  if (RNA_boolean_get(op->ptr, "fail")) {
    QKE_report_list_add_formatted(op->reports, RPT_ERROR, "probe failed");
    // A cancelled run returns before the object is written, so a failure leaves the pass index as
    // it was.
    return OPERATOR_CANCELLED;
  }
  // The write depends on the poll, which turns the call down when there is no active object.
  active->index = RNA_int_get(op->ptr, "value");
  return OPERATOR_FINISHED;
}

void probe_define(wmOperatorType *ot)
{
  ot->ui_name = "Probe";
  ot->idname = "TEST_OT_probe";
  ot->on_exec = probe_exec;
  // A lambda without captures converts to the plain function pointer that the operator type
  // stores.
  ot->on_poll = [](bContext *C) { return CTX_get_active_object(C) != nullptr; };
  RNA_def_boolean_prop(ot->props_struct, "fail", 0, "Fail", "");
  // The limits 0 and 100 belong to the property, so the value 200 in a script arrives in the
  // operator as 100, which the case with the object 'Other' checks.
  RNA_def_int_prop(ot->props_struct, "value", 0, 0, 100, "Value", "", 0, 100);
}

TEST(OperatorCalls, PropertiesContextOverridesPollAndReports)
{
  // The table is static, so the child's lambda can read it without a capture. The operator needs
  // an active object and the session has none, so the call without an override and the one with
  // None both fail in the poll. Removed objects are refused by name before the operator runs,
  // whether given alone or inside a list. as_string leaves out properties that were not set.
  static const QpyScriptCase cases[] = {
      {"import qpy\nqpy.ops.test.probe(value=3)",
       "error: SystemError: Operator qpy.ops.TEST_OT_probe.poll() failed, context is incorrect"},
      {"import qpy\nc = qpy.data.objects['Cube']\n"
       "result = qpy.ops.test.probe({'active_object': c}, value=3), c.pass_index",
       "({'FINISHED'}, 3)"},
      {"import qpy\nc = qpy.data.objects['Other']\n"
       "qpy.ops.test.probe({'active_object': c}, value=200)\nresult = c.pass_index",
       "100"},
      {"import qpy\nc = qpy.data.objects['Other']\nqpy.ops.test.probe({'active_object': c}, bogus=1)",
       "error: TypeError: Converting py args to operator properties: keyword \"bogus\" unrecognized"},
      {"import qpy\nc = qpy.data.objects['Other']\nqpy.ops.test.probe({'active_object': c}, fail=True)",
       "error: SystemError: Error: probe failed\n"},
      {"import qpy\nc = qpy.data.objects.new('Gone', None)\nqpy.data.objects.remove(c)\n"
       "qpy.ops.test.probe({'active_object': c})",
       "error: ReferenceError: Calling operator \"qpy.ops.TEST_OT_probe\" error, the context "
       "member \"active_object\" stands for freed data"},
      {"import qpy\nc = qpy.data.objects.new('Gone', None)\nqpy.data.objects.remove(c)\n"
       "qpy.ops.test.probe({'active_object': qpy.data.objects['Cube'], 'selected_objects': [c]})",
       "error: ReferenceError: Calling operator \"qpy.ops.TEST_OT_probe\" error, the context "
       "member \"selected_objects\" stands for freed data"},
      {"import qpy\nresult = qpy.ops.test.probe({'active_object': None}, 'EXEC_SCREEN')",
       "error: SystemError: Operator qpy.ops.TEST_OT_probe.poll() failed, context is incorrect"},
      {"import qpy\nresult = qpy.ops._ops.as_string('TEST_OT_probe', {}, 0), "
       "qpy.ops._ops.as_string('TEST_OT_probe', {'value': 4}, 0)",
       "('qpy.ops.test.probe()', 'qpy.ops.test.probe(value=4)')"},
      {"import qpy\nresult = 'TEST_OT_probe' in qpy.ops._ops.dir(), 'probe' in dir(qpy.ops.test)",
       "(True, True)"},
      {"import qpy\nresult = repr(qpy.ops._ops.get_rna('TEST_OT_probe'))[:26]",
       "<qpy_struct, TEST_OT_probe"},
      {"import qpy\nqpy.ops._ops.get_rna(1)",
       "error: TypeError: _qpy.ops.get_rna() expects a string argument"},
      {"import qpy\nqpy.ops._ops.macro_define(type('M', (qpy.types.Macro,), {}), "
       "'TEST_OT_nothing')",
       "error: ValueError: Macro Define: 'TEST_OT_nothing' is not a valid operator id"},
      /* A class not registered yet reaches only the base type. */
      {"import qpy\nqpy.ops._ops.macro_define(type('M', (qpy.types.Macro,), {}), "
       "'TEST_OT_probe')",
       "error: ValueError: Macro Define: 'Macro' is not a valid macro or hasn't been "
       "registered yet"},
  };
  const ChildRun run = in_child([] {
    Session s;
    /* A real window manager: a finished operator moves its reports into the manager's list. */
    wmWindowManager wm = {};
    // The local manager stands in for the session's until the end of the child, where session_wm
    // is put back before this one goes out of scope.
    CTX_set_window_manager(s.C, &wm);
    QKE_object_create_bare(OB_EMPTY, "Other");
    WM_operatortype_register(probe_define);
    qpy_test_cases(cases, std::size(cases), [&](const std::string &code) { return s.py(code); });
    // Each call sets its override dictionary as the script context. Null here shows that it was
    // taken away again every time, also after the calls that raised.
    EXPECT_EQ(CTX_get_script_context(s.C), nullptr);
    // Wrapping the operator's properties attached Python classes to its struct type and to the
    // types it derives from. The loop climbs the chain and detaches each one, because the operator
    // type is freed further down and must not hold a class then.
    PyGILState_STATE lock = PyGILState_Ensure();
    for (StructRNA *type = WM_operatortype_lookup_silent("TEST_OT_probe")->props_struct; type;
         type = RNA_struct_base_get(type)) {
      PyObject *cls = static_cast<PyObject *>(RNA_struct_py_type_get(type));
      RNA_struct_py_type_set(type, nullptr);
      Py_XDECREF(cls);
    }
    PyGILState_Release(lock);
    /* As at exit: the start-up scripts' operator classes go before the types they made. */
    QPY_script_classes_release();
    WM_operatortypes_free_all();
    // The two runs that finished left their info lines in the manager's list, in the order of the
    // calls. The failing run is not among them: its reports were printed, and the parent finds
    // them in the child's output.
    char *moved = QKE_report_list_to_string(&wm.reports, RPT_INFO);
    EXPECT_STREQ(moved, "Info: sees Cube\nInfo: sees Other\n");
    MEM_free_block(moved);
    QKE_report_list_clear(&wm.reports);
    CTX_set_window_manager(s.C, &session_wm);
  });
  EXPECT_CHILD_OK(run);
  EXPECT_TRUE(contains(run.out, "Info: sees Other\nError: probe failed\n\n")) << run.out;
}


/* A registrable type of the tests' own, as the interface and window-manager types will be: an
 * identifier, a required label and an optional description that the validation writes into a
 * record; "draw" (one input) and "draw_header" may be defined, "poll" and "pair" (an input and
 * two outputs) are optional. Its register callback keeps the class and the call and free
 * functions beside the new type. */
struct RegistrableRecord {
  // The three fields are 64 bytes each, the bound used by the setter below. A field of another
  // size would need that bound changed as well.
  char idname[64];
  char label[64];
  char description[64];
};

// The field's offset is a template argument, so each instance is an ordinary function with the
// signature that a string property's setter must have, and no extra data has to be passed along.
// Text longer than 63 characters is cut.
template <size_t Offset> void registrable_text_set(PointerRNA *ptr, const char *value)
{
  QVI_str_copy_bounded(static_cast<char *>(ptr->data) + Offset, value, 64);
}

struct RegistrableFixture {
  // The members are static because reg and unreg are stored in the type as plain function pointers
  // and get no fixture object. This also means that only one fixture can be in use at a time.
  static inline StructRNA *base = nullptr;
  // The validation fills one entry per registered method, in the order of their definition: draw,
  // draw_header, poll, pair. A class with draw and pair gives 1, 0, 0, 1, which appears as "1001"
  // in the recorded text.
  static inline int have_function[4] = {};
  /* Per registered identifier: its label, its description and which methods it defines. */
  static inline std::map<std::string, std::string> seen;
  // A deque does not move its elements when it grows at the end, so the c_str() pointers given to
  // earlier types stay valid. In a vector, growth would move short strings and leave those types
  // with dangling identifiers.
  static inline std::deque<std::string> names;

  static StructRNA *reg(Main *, ReportList *reports, void *data, const char *identifier,
                        StructValidateFunc validate, StructCallbackFunc call, StructFreeFunc free)
  {
    // The class is validated into a temporary record, before any type exists. A class that fails
    // therefore leaves nothing to undo.
    RegistrableRecord dummy = {};
    PointerRNA ptr;
    RNA_pointer_make(nullptr, base, &dummy, &ptr);
    // A result other than 0 means that the validation found a fault and has set the Python error,
    // so there is no report to add here.
    if (validate(&ptr, data, have_function) != 0) {
      return nullptr;
    }
    // The length check comes after the validation because the identifier is only in the record by
    // then. Here the error goes into the report list, which is why the script sees it as a
    // SystemError beginning with "Error:". An identifier of 32 characters is already too long; 31
    // pass.
    if (std::strlen(dummy.idname) >= 32) {
      QKE_report_list_add_formatted(reports, RPT_ERROR, "'%s' is too long", dummy.idname);
      return nullptr;
    }
    seen[identifier] = std::string(dummy.label) + "|" + dummy.description + "|" +
                       char('0' + have_function[0]) + char('0' + have_function[1]) +
                       char('0' + have_function[2]) + char('0' + have_function[3]);
    /* The type record keeps the identifier, as the real types' records do. */
    names.emplace_back(dummy.idname);
    StructRNA *type = RNA_def_struct(&QUORVIX_RNA, names.back().c_str(), "QpyRegistrable");
    // The extension ties the class to the new type together with the functions for calling and
    // freeing it. It is allocated here, so unreg has to free it.
    ExtensionRNA *extension =
        static_cast<ExtensionRNA *>(MEM_alloc_block_zeroed(sizeof(ExtensionRNA), "test ext"));
    *extension = {data, type, call, free};
    type->extension = extension;
    return type;
  }
  static void unreg(Main *, StructRNA *type)
  {
    ExtensionRNA *extension = static_cast<ExtensionRNA *>(type->extension);
    if (!extension) {
      return; /* the registrable type itself */
    }
    // The release function still reads the extension, so it comes first and the memory is freed
    // after it. The type goes last.
    RNA_struct_release_extension(type, extension);
    MEM_free_block(extension);
    RNA_struct_release(&QUORVIX_RNA, type);
  }
  static void text(const char *id, int flags, PropStringSetFunc set)
  {
    StringPropertyRNA *sp =
        reinterpret_cast<StringPropertyRNA *>(RNA_def_property(base, id, PROP_STRING, PROP_NONE));
    // A new run-time property is backed by ID properties by default. That flag has to go, so that
    // a write reaches the setter and lands in the record; the registration flags are added in the
    // same step.
    sp->property.flag = (sp->property.flag & ~PF_ID_PROPERTY_BACKED) | flags;
    sp->set = set;
  }

  RegistrableFixture()
  {
    base = RNA_def_struct(&QUORVIX_RNA, "QpyRegistrable", nullptr);
    base->reg = reg;
    base->unreg = unreg;
    text("qv_idname", PF_REGISTERED, registrable_text_set<offsetof(RegistrableRecord, idname)>);
    text("qv_label", PF_REGISTERED, registrable_text_set<offsetof(RegistrableRecord, label)>);
    text("qv_description", PF_REGISTERED | PF_REGISTERED_OPTIONAL,
         registrable_text_set<offsetof(RegistrableRecord, description)>);
    // With one input, a script's draw must take two arguments, the instance and the value. The
    // registration checks this number, and a draw with self alone is refused with "2 args, found
    // 1".
    MethodRNA *draw = RNA_def_function(base, "draw", nullptr, MF_REGISTERED);
    RNA_def_int_prop(draw, "value", 0, -100, 100, "", "", -100, 100);
    RNA_def_function(base, "draw_header", nullptr, MF_REGISTERED);
    MethodRNA *poll =
        RNA_def_function(base, "poll", nullptr, MF_REGISTERED | MF_REGISTERED_OPTIONAL);
    RNA_def_function_return(poll, RNA_def_boolean_prop(poll, "visible", 0, "", ""));
    MethodRNA *pair =
        RNA_def_function(base, "pair", nullptr, MF_REGISTERED | MF_REGISTERED_OPTIONAL);
    RNA_def_int_prop(pair, "x", 0, -100, 100, "", "", -100, 100);
    // The outputs start out as -1. When a call into a class fails before storing anything, the
    // caller reads this default, and the failing calls in the test check for it.
    for (const char *out : {"a", "b"}) {
      RNA_def_property_add_flag(RNA_def_int_prop(pair, out, -1, -1000, 1000, "", "", -1000, 1000),
                                PF_OUTPUT);
    }
  }
  ~RegistrableFixture()
  {
    PyGILState_STATE lock = PyGILState_Ensure();
    // Classes that scripts registered and left are unregistered first, as their types derive from
    // the base. Only then does the base lose its own class and get released.
    qpy_script_classes_release_all();
    PyObject *cls = static_cast<PyObject *>(RNA_struct_py_type_get(base));
    RNA_struct_py_type_set(base, nullptr);
    Py_XDECREF(cls);
    PyGILState_Release(lock);
    RNA_struct_release(&QUORVIX_RNA, base);
  }

  /* Runs method of the registered type identifier on a record, as the program does: from
   * another thread, which holds no interpreter lock of its own. */
  static int run(const char *identifier, const char *method, int input, int r_out[2])
  {
    StructRNA *type = RNA_struct_find(identifier);
    ExtensionRNA *extension = static_cast<ExtensionRNA *>(type->extension);
    RegistrableRecord record = {};
    PointerRNA ptr;
    RNA_pointer_make(nullptr, type, &record, &ptr);
    MethodRNA *fn = RNA_struct_find_method(&ptr, method);
    MethodParameterList parms;
    RNA_parameter_list_create(&parms, &ptr, fn);
    MethodParameterIterator iter;
    RNA_parameter_list_begin(&parms, &iter);
    // Only the first parameter is filled, and only if it is an input, so the same helper serves
    // draw and pair. An output in that place is left with its default.
    if (iter.valid && !(iter.parm->flag & PF_OUTPUT)) {
      RNA_parameter_store(&parms, iter.parm, &input);
    }
    int result = 0;
    // The call takes place on another thread and must take the interpreter lock by itself. The
    // join comes before the outputs are read, so the captured result and the parameters are
    // finished by then.
    std::thread host([&] { result = extension->call(&ptr, fn, &parms); });
    host.join();
    int outputs = 0;
    // The outputs are collected in the order of their definition, two at most, the size of r_out.
    // A method without outputs leaves the array untouched.
    for (RNA_parameter_list_begin(&parms, &iter); iter.valid; RNA_parameter_list_next(&iter)) {
      if ((iter.parm->flag & PF_OUTPUT) && outputs < 2) {
        r_out[outputs++] = *static_cast<int *>(iter.data);
      }
    }
    RNA_parameter_list_release(&parms);
    return result;
  }
};

TEST(ClassRegistration, ValidationRegistrationAndCallsIntoClasses)
{
  // The first cases fail one rule each: a required label, the number of arguments, a method that
  // is no function, a label that is no string, a base type that takes no classes, a name of 32
  // characters. Panel1 lists b before a in 'order' and its properties follow that; the unknown
  // name there is passed over. Lists and Short register without complaint, as what they return is
  // seen only when they are called.
  static const QpyScriptCase cases[] = {
      {"import qpy\nqpy.types.register(type('Bare', (qpy.types.QpyRegistrable,), {}))",
       "error: AttributeError: expected QpyRegistrable, Bare class to have an \"qv_label\" "
       "attribute"},
      {"import qpy\nclass One(qpy.types.QpyRegistrable):\n  qv_label = 'L'\n"
       "  def draw(self): pass\nqpy.types.register(One)",
       "error: AttributeError: expected QpyRegistrable, One class \"draw\" function to have 2 "
       "args, found 1"},
      {"import qpy\nclass Attr(qpy.types.QpyRegistrable):\n  qv_label = 'L'\n  draw = 3\n"
       "qpy.types.register(Attr)",
       "error: TypeError: expected QpyRegistrable, Attr class \"draw\" attribute to be a "
       "function"},
      {"import qpy\nclass Label(qpy.types.QpyRegistrable):\n  qv_label = 5\n"
       "qpy.types.register(Label)",
       "error: TypeError: validating class error: QpyRegistrable.qv_label expected a string "
       "type"},
      {"import qpy\nqpy.types.register(type('Obj', (qpy.types.Object,), {}))",
       "error: ValueError: qpy.types.register(...): expected a Type subclassed from a "
       "registerable rna type (no register supported)."},
      {"import qpy\nqpy.types.register(type('Far', (qpy.types.QpyRegistrable,), "
       "{'qv_label': 'L', 'qv_idname': 'X' * 32}))",
       "error: SystemError: Error: 'XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX' is too long\n"},
      {"import qpy\nclass Panel1(qpy.types.QpyRegistrable):\n  'Shows things.'\n"
       "  qv_label = 'Shown'\n  order = ['b', 'a', 'missing']\n"
       "  a = qpy.props.IntProperty(default=4)\n  b = qpy.props.FloatProperty()\n"
       "  def draw(self, value):\n    self.seen = value\n"
       "  def pair(self, x):\n    return (x + 1, self.seen if hasattr(self, 'seen') else x * 2)\n"
       "qpy.types.register(Panel1)\n"
       "result = [p.identifier for p in qpy.types.Panel1.qv_rna.properties][-2:], "
       "qpy.types.Panel1 is Panel1",
       "(['b', 'a'], True)"},
      {"import qpy\nqpy.types.register(qpy.types.Panel1)",
       "error: AttributeError: qpy.types.register(...): already registered as a subclass."},
      {"import qpy\nclass Lists(qpy.types.QpyRegistrable):\n  qv_label = 'L'\n"
       "  def pair(self, x):\n    return [1, 2]\nqpy.types.register(Lists)",
       ""},
      {"import qpy\nclass Short(qpy.types.QpyRegistrable):\n  qv_label = 'L'\n"
       "  def pair(self, x):\n    return (1,)\nqpy.types.register(Short)",
       ""},
      {"import qpy\nclass Hidden(qpy.types.QpyRegistrable):\n  qv_label = 'L'\n"
       "  _hidden = qpy.props.BoolProperty()\nqpy.types.register(Hidden)",
       "error: ValueError: qpy_struct \"Hidden\" registration error: _hidden could not register "
       "because the property starts with an '_'\n"},
      {"import qpy\nclass Again(qpy.types.QpyRegistrable):\n  qv_label = 'L'\n"
       "qpy.types.register(Again)\nqpy.types.unregister(Again)\n"
       "first = 'qv_rna' in Again.__dict__\nqpy.types.register(Again)\n"
       "result = first, 'qv_rna' in Again.__dict__",
       "(False, True)"},
      {"import qpy\nqpy.types.unregister(type('Never', (qpy.types.QpyRegistrable,), {}))",
       "error: SystemError: qpy.types.unregister(...): internal error, self of type 'type' had "
       "no qv_rna attribute, should never happen"},
      {"import qpy\nresult = qpy.types.register.__name__, 'QpyRegistrable' in dir(qpy.types), "
       "dir(qpy.types)[-3:]",
       "('register', True, ['__dir__', 'register', 'unregister'])"},
      {"import qpy\nqpy.types.Nothing", "error: AttributeError: 'RNA_Types' object has no "
                                        "attribute 'Nothing'"},
  };
  const ChildRun run = in_child([] {
    Session s;
    // Declared after the session, the fixture is destroyed first, which its destructor needs since
    // it calls into Python.
    RegistrableFixture fixture;
    qpy_test_cases(cases, std::size(cases), [&](const std::string &code) { return s.py(code); });
    /* The class's texts went into the record, its documentation standing in for the
     * description; draw and pair defined, draw_header and poll left out. */
    EXPECT_EQ(RegistrableFixture::seen["Panel1"], "Shown|Shows things.|1001");
    // This class has a label, no documentation text and only a pair method, hence the empty middle
    // part and "0001".
    EXPECT_EQ(RegistrableFixture::seen["Lists"], "L||0001");
    StructRNA *panel = RNA_struct_find("Panel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(RNA_struct_identifier_get(RNA_struct_base_get(panel)), "QpyRegistrable");
    int out[2] = {0, 0};
    /* draw stores on the instance; a new call makes a new instance (not an operator). */
    EXPECT_EQ(RegistrableFixture::run("Panel1", "draw", 7, out), 0);
    // pair(5) returns 6 and, on an instance without 'seen', 5 * 2 = 10. If the instance from the
    // draw call had been used again, the second value would be the stored 7.
    EXPECT_EQ(RegistrableFixture::run("Panel1", "pair", 5, out), 0);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 10);
    /* A list where a tuple is due, too few items, a method the class lacks: -1, outputs kept. */
    out[0] = out[1] = 0;
    EXPECT_EQ(RegistrableFixture::run("Lists", "pair", 1, out), -1);
    EXPECT_EQ(out[0], -1);
    // Short does return a tuple, but with one item for two outputs. The next call asks for a
    // method that Lists does not define. The three failures end in the same -1, so the parent
    // tells them apart by the messages in the error output.
    EXPECT_EQ(RegistrableFixture::run("Short", "pair", 1, out), -1);
    EXPECT_EQ(RegistrableFixture::run("Lists", "draw", 1, out), -1);
  });
  EXPECT_CHILD_OK(run);
  EXPECT_TRUE(contains(run.err, "RuntimeError: expected class Lists, function pair to return a "
                                "tuple of size 2.")) << run.err;
  EXPECT_TRUE(contains(run.err, "RuntimeError: class Short, function pair to returned 1 items, "
                                "expected 2.")) << run.err;
  EXPECT_TRUE(contains(run.err, "TypeError: could not find function draw in Lists to execute "
                                "callback.")) << run.err;
  // The text would be printed if a type were freed with its Python class still attached, so this
  // checks the order of the fixture's teardown.
  EXPECT_FALSE(contains(run.err, "freed while holding a python reference")) << run.err;
}

TEST(PropertyDefinitions, DeferredBoundAndTheirErrors)
{
  // Called on qpy.props a definition is only a pair of a capsule and its keywords, bound later by
  // registering the class; called on a type it takes effect at once. A default that is not among
  // the enum's items falls back to the first, X. Defining 'f' again replaces the float by the int.
  // Giving options={'HIDDEN'} replaces the default set, so 'fixed' is no longer animatable while
  // 'keyed' is. The second item keeps the default tag 't'.
  static const QpyScriptCase cases[] = {
      {"import qpy\nqpy.props.IntProperty(1)", "error: ValueError: all args must be keywords"},
      {"import qpy\nd = qpy.props.FloatProperty(name='N')\n"
       "result = len(d), type(d[0]).__name__, d[1]",
       "(2, 'PyCapsule', {'name': 'N'})"},
      {"import qpy\nresult = sorted(n for n in dir(qpy.props) if n.endswith('Property'))[:3], "
       "'RemoveProperty' in dir(qpy.props), 'RemoveProperty' in dir(qpy.types.Object), "
       "qpy.props is __import__('sys').modules['qpy.props']",
       "(['BoolProperty', 'BoolVectorProperty', 'CollectionProperty'], False, True, True)"},
      {"import qpy\nqpy.types.Object.FloatVectorProperty(attr='v', size=33)",
       "error: TypeError: FloatVectorProperty(size=33): size must be between 0 and 32."},
      {"import qpy\nqpy.types.Object.BoolVectorProperty(attr='v', size=0)",
       "error: TypeError: BoolVectorProperty(size=0): size must be between 0 and 32."},
      {"import qpy\nqpy.types.Object.IntVectorProperty(attr='v', size=2, default=(1, 2, 3))",
       "error: TypeError: IntVectorProperty(default=sequence): invalid sequence length. expected "
       "2, got 3."},
      {"import qpy\nqpy.types.ID.StringProperty(attr='name')",
       "error: TypeError: StringProperty(): 'name' is defined as a non-dynamic type."},
      {"import qpy\nqpy.types.Object.IntProperty(attr='i', subtype='COLOR')",
       "error: TypeError: IntProperty(subtype='COLOR'): invalid subtype."},
      {"import qpy\nqpy.types.Object.FloatProperty(attr='f', unit='MASS')",
       "error: TypeError: FloatProperty(unit='MASS'): invalid unit."},
      {"import qpy\nqpy.types.Object.FloatProperty(attr='f', options={'BOGUS'})",
       "error: TypeError: FloatProperty(options={...}):: 'BOGUS' not found in ('HIDDEN', "
       "'ANIMATABLE')"},
      {"import qpy\nqpy.types.Object.EnumProperty(attr='e', items=[('A', 'a', '')], default='Z')\n"
       "qpy.types.Object.EnumProperty(attr='e', items=[('X', 'x', ''), ('Y', 'y', '')], "
       "default='Q')\nresult = qpy.data.objects['Cube'].e",
       "X"},
      {"import qpy\nqpy.types.Object.EnumProperty(attr='e', items=[('X', 'x')])",
       "error: TypeError: expected an identifier, name and description in the tuple"},
      {"import qpy\nqpy.types.Object.EnumProperty(attr='e', items=3)",
       "error: TypeError: expected a sequence of tuples for the enum items"},
      {"import qpy\nqpy.types.Object.PointerProperty(attr='p', type=qpy.types.Object)",
       "error: SystemError: PointerProperty(...): expected an RNA type derived from "
       "IDPropertyGroup"},
      {"import qpy\nqpy.types.Object.CollectionProperty(attr='p', type=int)",
       "error: TypeError: CollectionProperty(...): expected an RNA type derived from "
       "IDPropertyGroup, failed with: CollectionProperty(...): internal error, self of type "
       "'type' had no qv_rna attribute, should never happen"},
      {"import qpy\nqpy.types.Object.RemoveProperty(attr='location')",
       "error: TypeError: RemoveProperty(): 'location' not a defined dynamic property."},
      {"import qpy\nclass Settings(qpy.types.IDPropertyGroup):\n"
       "  size = qpy.props.IntVectorProperty(size=2, default=(1, 2), min=0, max=5)\n"
       "  tag = qpy.props.StringProperty(default='t', maxlen=4)\n"
       "qpy.types.register(Settings)\n"
       "qpy.types.Object.PointerProperty(attr='settings', type=Settings)\n"
       "qpy.types.Object.CollectionProperty(attr='items', type=Settings)\n"
       "c = qpy.data.objects['Cube']\nc.settings.size = (5, 3)\nc.settings.tag = 'abc'\n"
       "c.items.add().tag = 'x'\nc.items.add().size = (4, 4)\n"
       "result = list(c.settings.size), c.settings.tag, [i.tag for i in c.items], "
       "list(c.items[1].size)",
       "([5, 3], 'abc', ['x', 't'], [4, 4])"},
      {"import qpy\nqpy.types.Object.FloatProperty(attr='keyed')\n"
       "qpy.types.Object.FloatProperty(attr='fixed', options={'HIDDEN'})\n"
       "c = qpy.data.objects['Cube']\nc.keyed = 1.0\nc.fixed = 1.0\n"
       "a = c.keyframe_insert('keyed')\nc.keyframe_insert('fixed')",
       "error: TypeError: qpy_struct.keyframe_insert() property \"fixed\" not animatable"},
      {"import qpy\nqpy.types.Object.FloatProperty(attr='f', default=2)\n"
       "qpy.types.Object.IntProperty(attr='f', default=3)\n"
       "result = qpy.data.objects['Cube'].f",
       "3"},
      {"import qpy\nqpy.types.Object.RemoveProperty(attr='f')\n"
       "result = hasattr(qpy.data.objects['Cube'], 'f')",
       "False"},
      /* A collection parameter of a method cannot add items. */
      {"props.take([{}])",
       "error: TypeError: qpy_prop_collection.add(): not supported for this collection"},
  };
  // The fixture is there for the last case, which needs "props" and its method "take".
  expect_script_cases(cases, std::size(cases),
                      [](Session &) { return std::make_unique<ArrayFixture>(); });
}

/* The script space runs its script's file until a draw callback is installed, calls the
 * callback on each draw, and clears the script when the callback raises. */
TEST(ScriptSpace, FileRunsUntilADrawCallbackThenFailingCallbackClears)
{
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qv_space_" + std::to_string(getpid()) + ".py"))
          .string();
  {
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the fork.
    std::ofstream(path) << "import builtins\nbuiltins.ran = getattr(builtins, 'ran', 0) + 1\n";
  }
  const ChildRun run = in_child([&] {
    Session s;
    Script script = {};
    SpaceScript space = {};
    // The script and the space are plain records on the child's stack; only the fields that the
    // drawing uses are set.
    space.spacetype = SPACE_SCRIPT;
    EXPECT_EQ(QPY_script_space_draw(s.C, &space), 1); /* no script: nothing */
    space.script = &script;
    QVI_str_copy_bounded(script.scriptname, path.c_str(), sizeof(script.scriptname));
    QVI_str_copy_bounded(script.scriptarg, "arg", sizeof(script.scriptarg));
    EXPECT_EQ(QPY_script_space_draw(s.C, &space), 1);
    EXPECT_EQ(QPY_script_space_draw(s.C, &space), 1);
    // Each of the two draws ran the file once. The draw before them had no script and did not
    // count, though it returned 1 as well: the return value does not tell whether anything ran.
    EXPECT_EQ(s.py("import builtins\nresult = builtins.ran"), "2");

    /* A callback installed: the file no longer runs, the callback does. */
    PyGILState_STATE lock = PyGILState_Ensure();
    PyObject *ns = qpy_namespace_new(nullptr);
    PyObject *done = PyRun_String("import builtins\n"
                                  "def draw():\n  builtins.drawn = getattr(builtins, 'drawn', 0) + 1\n"
                                  "def failing():\n  1 / 0\n",
                                  Py_file_input, ns, ns);
    Py_XDECREF(done);
    // PyDict_GetItemString gives a borrowed reference. The script record owns what is in py_draw,
    // so a reference is added for it, and another for the second function, which has to outlive
    // the namespace released just below.
    script.py_draw = PyDict_GetItemString(ns, "draw");
    Py_INCREF(static_cast<PyObject *>(script.py_draw));
    PyObject *failing = PyDict_GetItemString(ns, "failing");
    Py_INCREF(failing);
    Py_DECREF(ns); /* the functions keep their globals */
    PyGILState_Release(lock);
    EXPECT_EQ(QPY_script_space_draw(s.C, &space), 1);
    // The file's counter stays at 2 while the callback's is 1, so a draw does one or the other and
    // not both.
    EXPECT_EQ(s.py("import builtins\nresult = builtins.ran, builtins.drawn"), "(2, 1)");

    /* A raising callback: printed, callbacks released, names emptied. */
    lock = PyGILState_Ensure();
    // The record's reference to the old callback is dropped before the new one is stored. The
    // reference taken earlier for 'failing' passes to the record, so the test does not release it.
    Py_DECREF(static_cast<PyObject *>(script.py_draw));
    script.py_draw = failing;
    // A list takes the place of the event callback. It is not called in this case; it is there to
    // show that a failing draw callback releases the event callback too.
    script.py_event = PyList_New(0);
    script.flags = 3;
    PyGILState_Release(lock);
    EXPECT_EQ(QPY_script_space_draw(s.C, &space), 1);
    EXPECT_EQ(script.py_draw, nullptr);
    EXPECT_EQ(script.py_event, nullptr);
    // All the script's state is reset, the names included. With the file's name left in place, the
    // next draw would find no callback and start running the file again.
    EXPECT_EQ(script.flags, 0);
    EXPECT_STREQ(script.scriptname, "");
    EXPECT_STREQ(script.scriptarg, "");
    EXPECT_EQ(QPY_script_space_draw(s.C, &space), 1); /* no file to run any more */
    EXPECT_EQ(s.py("import builtins\nresult = builtins.ran"), "2");

    /* A file that cannot be read is reported, nothing installed. */
    QVI_str_copy_bounded(script.scriptname, "/nonexistent/space.py", sizeof(script.scriptname));
    // The failed read ends like every other draw with 1, and the reason goes to the error output,
    // where the parent looks for it.
    EXPECT_EQ(QPY_script_space_draw(s.C, &space), 1);
    EXPECT_EQ(script.py_draw, nullptr);
  });
  std::remove(path.c_str());
  EXPECT_CHILD_OK(run);
  EXPECT_TRUE(contains(run.err, "ZeroDivisionError: division by zero")) << run.err;
  EXPECT_TRUE(contains(run.err, "Python file \"/nonexistent/space.py\" could not be opened: No "
                                "such file or directory")) << run.err;
}

/* A 3D view space type with a UI region holding a built-in panel and a header region holding a
 * built-in header, and the window manager's menu registry for script menus. */
struct EditorTypesFixture {
  // The two built-in entries have only a name, with no callbacks and no script class. They are
  // there to be replaced by classes of the same name, and to show that the replacement leaves just
  // one entry.
  SpaceType *st = nullptr;
  PanelType *builtin_panel = nullptr;
  HeaderType *builtin_header = nullptr;
  EditorTypesFixture()
  {
    st = static_cast<SpaceType *>(MEM_alloc_block_zeroed(sizeof(SpaceType), "spacetype"));
    st->spaceid = 1;
    QVI_str_copy_bounded(st->name, "View3D", sizeof(st->name));
    for (int id : {RGN_TYPE_UI, RGN_TYPE_HEADER}) {
      ARegionType *art =
          static_cast<ARegionType *>(MEM_alloc_block_zeroed(sizeof(ARegionType), "regiontype"));
      // The region's number is set before the region is looked up: region() below searches the
      // space type by it, and the built-in panel and header are added through that search.
      art->regionid = id;
      QVI_list_push_back(&st->regiontypes, art);
    }
    builtin_panel = static_cast<PanelType *>(MEM_alloc_block_zeroed(sizeof(PanelType), "pt"));
    QVI_str_copy_bounded(builtin_panel->idname, "VIEW3D_PT_builtin", 64);
    QVI_list_push_back(&region(RGN_TYPE_UI)->paneltypes, builtin_panel);
    builtin_header = static_cast<HeaderType *>(MEM_alloc_block_zeroed(sizeof(HeaderType), "ht"));
    QVI_str_copy_bounded(builtin_header->idname, "VIEW3D_HT_header", 64);
    QVI_list_push_back(&region(RGN_TYPE_HEADER)->headertypes, builtin_header);
    // Registering makes the space type known to the panel and header registration, which looks for
    // the space and region that a class asks for. From here on the registry owns it, and
    // QKE_spacetypes_free frees it.
    QKE_spacetype_register(st);
  }
  ~EditorTypesFixture()
  {
    // The script classes are released first, because their panel and header types are entries in
    // the regions' lists and unregistering takes them out. Freeing the space types first would
    // leave that step with freed lists. The menus are in a registry of their own and have a
    // release of their own.
    QPY_script_classes_release();
    WM_menu_type_release_all();
    QKE_spacetypes_free();
  }
  ARegionType *region(int id) { return QKE_regiontype_find_by_id(st, id); }
  std::vector<std::string> idnames(int id)
  {
    std::vector<std::string> names;
    // Both lists of the region are walked, so the same helper serves the UI region, which has
    // panels, and the header region, which has headers.
    ARegionType *art = region(id);
    for (PanelType *pt = static_cast<PanelType *>(art->paneltypes.first); pt; pt = pt->next) {
      names.push_back(pt->idname);
    }
    for (HeaderType *ht = static_cast<HeaderType *>(art->headertypes.first); ht; ht = ht->next) {
      names.push_back(ht->idname);
    }
    return names;
  }
};

TEST(EditorTypes, PanelsMenusAndHeadersFromScriptClasses)
{
  // A class name of 64 characters does not fit with its terminator and is refused, while 63 do;
  // the 70 characters of its qv_idname are cut to 63. A region that the space lacks and a space
  // that is not registered give the same error. First and Second share an identifier, so the later
  // one takes the place of the earlier.
  static const QpyScriptCase cases[] = {
      {"import qpy\nqpy.types.register(type('P' * 64, (qpy.types.Panel,), {'qv_label': 'L', "
       "'qv_space_type': 'VIEW_3D', 'qv_region_type': 'UI'}))",
       "error: SystemError: Error: registering panel class: "
       "'PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP' is too long, maximum "
       "length is 64.\n"},
      {"import qpy\nqpy.types.register(type('Q' * 63, (qpy.types.Panel,), {'qv_label': 'L', "
       "'qv_space_type': 'VIEW_3D', 'qv_region_type': 'UI', 'qv_idname': 'I' * 70}))",
       ""},
      {"import qpy\nqpy.types.register(type('Nowhere', (qpy.types.Panel,), {'qv_label': 'L', "
       "'qv_space_type': 'VIEW_3D', 'qv_region_type': 'PREVIEW'}))",
       "error: SystemError: Error: Region not found in spacetype.\n"},
      {"import qpy\nqpy.types.register(type('NoSpace', (qpy.types.Panel,), {'qv_label': 'L', "
       "'qv_space_type': 'CONSOLE', 'qv_region_type': 'UI'}))",
       "error: SystemError: Error: Region not found in spacetype.\n"},
      {"import qpy\nqpy.types.register(type('Unlabelled', (qpy.types.Panel,), {"
       "'qv_space_type': 'VIEW_3D', 'qv_region_type': 'UI'}))",
       "error: AttributeError: expected Panel, Unlabelled class to have an \"qv_label\" "
       "attribute"},
      {"import qpy, builtins\nclass First(qpy.types.Panel):\n  qv_idname = 'VIEW3D_PT_tool'\n"
       "  qv_label = 'First'\n  qv_space_type = 'VIEW_3D'\n  qv_region_type = 'UI'\n"
       "  def draw(self, context):\n    __import__('builtins').drawn = ('First', type(self).__name__, "
       "self.qv_label, context.mode)\n"
       "qpy.types.register(First)",
       ""},
      {"import qpy, builtins\nclass Second(qpy.types.Panel):\n  qv_idname = 'VIEW3D_PT_tool'\n"
       "  qv_label = 'Second'\n  qv_space_type = 'VIEW_3D'\n  qv_region_type = 'UI'\n"
       "  qv_default_closed = True\n  qv_show_header = False\n"
       "  def poll(self, context):\n    return __import__('builtins').visible\n"
       "  def draw(self, context):\n    __import__('builtins').drawn = ('Second', type(self).__name__, "
       "self.qv_label, context.mode)\n"
       "  def draw_header(self, context):\n    __import__('builtins').header = True\n"
       "qpy.types.register(Second)\n"
       "result = [t for t in dir(qpy.types) if t == 'VIEW3D_PT_tool']",
       "['VIEW3D_PT_tool']"},
      {"import qpy\nclass Builtin(qpy.types.Panel):\n  qv_idname = 'VIEW3D_PT_builtin'\n"
       "  qv_label = 'Replaces'\n  qv_space_type = 'VIEW_3D'\n  qv_region_type = 'UI'\n"
       "qpy.types.register(Builtin)",
       ""},
      {"import qpy\nclass Head(qpy.types.Header):\n  qv_idname = 'VIEW3D_HT_header'\n"
       "  qv_space_type = 'VIEW_3D'\n  def draw(self, context):\n    pass\n"
       "qpy.types.register(Head)",
       ""},
      {"import qpy, builtins\nclass Things(qpy.types.Menu):\n  qv_idname = 'VIEW3D_MT_things'\n"
       "  qv_label = 'Things'\n  def draw(self, context):\n    __import__('builtins').menu = self.qv_label\n"
       "qpy.types.register(Things)",
       ""},
  };
  const ChildRun run = in_child([] {
    Session s;
    EditorTypesFixture editors;
    qpy_test_cases(cases, std::size(cases), [&](const std::string &code) { return s.py(code); });
    /* The built-in panel was replaced, the second class replaced the first, the 63-character
     * class registered (its identifier cut to 63 characters); the header of the built-in's name
     * replaced it too. */
    const std::vector<std::string> panels = editors.idnames(RGN_TYPE_UI);
    // Replacing takes the old entry out and appends the new one at the end. The built-in panel was
    // first in the list; its replacement, registered after the other two, is therefore the last.
    // The list has three entries because First and the built-in one are gone.
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0], std::string(63, 'I'));
    EXPECT_EQ(panels[1], "VIEW3D_PT_tool");
    EXPECT_EQ(panels[2], "VIEW3D_PT_builtin");
    EXPECT_EQ(editors.idnames(RGN_TYPE_HEADER), (std::vector<std::string>{"VIEW3D_HT_header"}));
    PanelType *tool = static_cast<PanelType *>(editors.region(RGN_TYPE_UI)->paneltypes.first)->next;
    PanelType *replaced = tool->next;
    EXPECT_STREQ(tool->label, "Second");
    // Two class attributes end up as flags: closed by default, and no header when qv_show_header
    // is false.
    EXPECT_EQ(tool->flag, PANEL_TYPE_CLOSED | PANEL_TYPE_NO_HEADER);
    ASSERT_NE(tool->poll, nullptr);
    // The replacing class defines neither poll nor draw, so the pointers stay null. Code that goes
    // through the panel types has to check them before a call.
    EXPECT_EQ(replaced->poll, nullptr);
    EXPECT_EQ(replaced->draw, nullptr);

    /* Drawing: the class's methods run on the panel being drawn, which refines to the class's
     * struct type; a built-in panel stays a plain Panel. */
    Panel panel = {};
    panel.type = tool;
    tool->draw(s.C, &panel);
    tool->draw_header(s.C, &panel);
    // The tuple was stored by the class's own method: the instance is of the class Second, its
    // label is read through self, and the context passed in answers for the mode.
    EXPECT_EQ(s.py("import builtins\nresult = builtins.drawn, builtins.header"),
              "(('Second', 'Second', 'Second', 'OBJECT'), True)");
    s.py("import builtins\nbuiltins.visible = False");
    // The poll gets the panel type and no panel, as it decides whether one is to be shown at all.
    // Its answer follows the value in builtins from one call to the next, so it is not remembered.
    EXPECT_EQ(tool->poll(s.C, tool), 0);
    s.py("import builtins\nbuiltins.visible = True");
    EXPECT_EQ(tool->poll(s.C, tool), 1);
    PointerRNA ptr;
    // The pointer is asked for as a plain Panel and comes back refined to the type of the class,
    // found through the panel's type. The second panel's type has no class behind it, so that
    // pointer stays a Panel.
    RNA_pointer_make(nullptr, RNA_struct_find("Panel"), &panel, &ptr);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), "VIEW3D_PT_tool");
    PanelType builtin = {};
    Panel plain = {};
    plain.type = &builtin;
    RNA_pointer_make(nullptr, RNA_struct_find("Panel"), &plain, &ptr);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), "Panel");

    // Menus belong to no space or region; they are found by identifier in the window manager's
    // registry. The menu made here on the stack holds just its type, which is enough for the draw
    // call.
    MenuType *mt = WM_menu_type_lookup("VIEW3D_MT_things", 1);
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(mt->poll, nullptr);
    Menu menu = {mt, nullptr};
    mt->draw(s.C, &menu);
    EXPECT_EQ(s.py("import builtins\nresult = builtins.menu"), "Things");
  });
  EXPECT_CHILD_OK(run);
  EXPECT_FALSE(contains(run.err, "freed while holding a python reference")) << run.err;
}

/* A key configuration with a plain keymap and a modal one whose values are "CONFIRM" and
 * "CANCEL", handed to scripts as "keyconf". */
TEST(KeyConfigurations, KeymapsTheirItemsAndTheirMethods)
{
  // The row with a null identifier ends the table; code that goes through the items stops there.
  static const EnumPropertyItem modal_items[] = {
      {1, "CONFIRM", 0, "Confirm", ""},
      {2, "CANCEL", 0, "Cancel", ""},
      {0, nullptr, 0, nullptr, nullptr},
  };
  // compare looks at the key and its modifiers and not at the operator, so a and b are equal and
  // c, with any, is not. An inactive item does not even equal itself. Setting any turns all
  // modifiers on, so clearing shift leaves ctrl on and any off. Setting a map type that already
  // applies keeps the key; a change to KEYBOARD picks A and PRESS. Removing an item that belongs
  // to another keymap changes nothing.
  static const QpyScriptCase cases[] = {
      {"km = keyconf.find_keymap('Test', space_type='VIEW_3D')\n"
       "result = km.name, km.space_type, km.modal, len(km.items), keyconf.name",
       "('Test', 'VIEW_3D', False, 0, 'Tests')"},
      {"km = keyconf.find_keymap('Test', space_type='VIEW_3D')\n"
       "a = km.items.add('object.select', 'A', 'PRESS', ctrl=True)\n"
       "b = km.items.add('object.delete', 'A', 'PRESS', ctrl=True)\n"
       "c = km.items.add('object.delete', 'B', 'PRESS', any=True)\n"
       "result = a.idname, a.ctrl, a.shift, c.any, a.compare(b), a.compare(c), a.id, b.id, "
       "km.item_from_id(b.id) == b",
       "('object.select', True, False, True, True, False, 1, 2, True)"},
      {"km = keyconf.find_keymap('Test', space_type='VIEW_3D')\na = km.items[0]\n"
       "a.active = False\nresult = a.compare(a)\na.active = True",
       "False"},
      {"km = keyconf.find_keymap('Test', space_type='VIEW_3D')\nc = km.items[2]\n"
       "c.shift = False\nresult = c.any, c.ctrl",
       "(False, True)"},
      {"km = keyconf.find_keymap('Test', space_type='VIEW_3D')\ni = km.items[0]\n"
       "i.type = 'TIMER0'\nt = i.map_type\ni.map_type = 'TIMER'\nkept = i.type\n"
       "i.map_type = 'KEYBOARD'\nresult = t, kept, i.type, i.value",
       "('TIMER', 'TIMER0', 'A', 'PRESS')"},
      {"km = keyconf.find_keymap('Test', space_type='VIEW_3D')\n"
       "km.items.add_modal('CONFIRM', 'RET', 'PRESS')",
       "error: SystemError: Error: Not a modal keymap.\n"},
      {"m = keyconf.find_keymap('Modal')\nm.items.add('object.select', 'A', 'PRESS')",
       "error: SystemError: Error: Not a non-modal keymap.\n"},
      {"m = keyconf.find_keymap('Modal')\n"
       "i = m.items.add_modal('CANCEL', 'ESC', 'PRESS')\n"
       "result = m.modal, len(m.items), i.type",
       "(True, 1, 'ESC')"},
      {"e = keyconf.add_keymap('Empty modal', modal=True)\n"
       "e.items.add_modal('CONFIRM', 'RET', 'PRESS')",
       "error: SystemError: Error: User defined keymap doesn't correspond to a system keymap.\n"},
      {"km = keyconf.find_keymap('Test', space_type='VIEW_3D')\n"
       "u1 = km.copy_to_user()\nu2 = km.copy_to_user()\n"
       "result = u1 == u2, u1.user_defined, len(u1.items), km.user_defined",
       "(True, True, 3, False)"},
      {"km = keyconf.find_keymap('Test', space_type='VIEW_3D')\n"
       "km.remove_item(km.items[1])\nkm.remove_item(keyconf.find_keymap('Modal').items[0])\n"
       "result = [i.idname for i in km.items], len(keyconf.find_keymap('Modal').items)",
       "(['object.select', 'object.delete'], 1)"},
      {"result = keyconf.find_keymap('Nothing')", "None"},
  };
  const ChildRun run = in_child([] {
    Session s;
    wmWindowManager wm = {};
    CTX_set_window_manager(s.C, &wm);
    // The hooks are installed before the first keymap is made, so the keymap methods called by the
    // scripts find them in place.
    wm_keymap_hooks_install();
    wmKeyConfig *keyconf =
        static_cast<wmKeyConfig *>(MEM_alloc_block_zeroed(sizeof(wmKeyConfig), "wmKeyConfig"));
    QVI_str_copy_bounded(keyconf->idname, "Tests", sizeof(keyconf->idname));
    // The plain keymap is made first and the modal one second. The test relies on this order
    // further down, where it takes the modal one as the second in the list.
    WM_keymap_ensure(keyconf, "Test", 1, 0);
    WM_modal_keymap_ensure(keyconf, "Modal", modal_items);
    PyGILState_STATE lock = PyGILState_Ensure();
    PointerRNA ptr;
    RNA_pointer_make(nullptr, RNA_struct_find("KeyConfig"), keyconf, &ptr);
    PyObject *wrapper = pyrna_struct_wrap(&ptr);
    PyDict_SetItemString(PyEval_GetBuiltins(), "keyconf", wrapper);
    Py_DECREF(wrapper);
    PyGILState_Release(lock);
    qpy_test_cases(cases, std::size(cases), [&](const std::string &code) { return s.py(code); });
    EXPECT_EQ(QVI_list_count(&QKE_userdef.keymaps), 1); /* two copies, one user keymap */

    /* Found among the configured keymaps, but with no modal values for it to take. */
    wm.defaultconf = keyconf;
    // The earlier case failed because no configured keymap of this name was found. With keyconf as
    // the default configuration the search succeeds, and the call gets one step further, to the
    // modal values this keymap does not have.
    EXPECT_EQ(s.py("keyconf.find_keymap('Empty modal').items.add_modal('CONFIRM', 'RET', 'PRESS')"),
              "error: SystemError: Error: No property values defined.\n");
    // The pointer is cleared because keyconf is destroyed by hand at the end and the manager must
    // not refer to it then.
    wm.defaultconf = nullptr;

    /* A modal value not among the keymap's: a warning (scripts drop warnings) and value 0. */
    wmKeyMap *modal = static_cast<wmKeyMap *>(keyconf->keymaps.first)->next;
    PointerRNA items;
    // The type KeyMapItems has no record of its own: its data is the keymap, and its methods work
    // on that keymap's items.
    RNA_pointer_make(nullptr, RNA_struct_find("KeyMapItems"), modal, &items);
    MethodRNA *add_modal = RNA_struct_find_method(&items, "add_modal");
    MethodParameterList parms;
    RNA_parameter_list_create(&parms, &items, add_modal);
    const char *bogus = "BOGUS";
    const int ret = RET, press = 1;
    // Each parameter is stored from the address of its value. For a string the value is the
    // pointer, so the address of the pointer is passed and not the characters.
    RNA_parameter_store_by_name(&parms, "propvalue", &bogus);
    RNA_parameter_store_by_name(&parms, "type", &ret);
    RNA_parameter_store_by_name(&parms, "value", &press);
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    RNA_method_call(s.C, &reports, &items, add_modal, &parms);
    RNA_parameter_list_release(&parms);
    char *text = QKE_report_list_to_string(&reports, RPT_WARNING);
    EXPECT_STREQ(text, "Warning: Property value not in enumeration.\n");
    MEM_free_block(text);
    QKE_report_list_clear(&reports);
    wmKeyMapItem *added = static_cast<wmKeyMapItem *>(modal->items.last);
    EXPECT_EQ(added->type, RET);
    // The values of the table are 1 and 2, so 0 stands for neither. The item is added in spite of
    // the warning, with its key set.
    EXPECT_EQ(added->propvalue, 0);

    /* The map type follows the stored type, whether or not the type is an item. */
    PointerRNA kmi;
    RNA_pointer_make(nullptr, RNA_struct_find("KeyMapItem"), added, &kmi);
    /* Map type values: keyboard 0, mouse 1, tweak 2, timer 4. */
    for (const auto &[type, map] : {std::pair{273, 4}, {320, 0}, {20496, 2}, {3, 1}}) {
      // The type is written straight into the record, past the setter, so numbers can be tried
      // that a script could not assign. The map type is worked out on each read and follows at
      // once.
      added->type = short(type);
      EXPECT_EQ(RNA_enum_get(&kmi, "map_type"), map) << type;
    }
    added->type = RET;
    lock = PyGILState_Ensure();
    PyDict_DelItemString(PyEval_GetBuiltins(), "keyconf");
    PyGILState_Release(lock);
    // The user keymap made by copy_to_user is in the global preferences and not in keyconf, so
    // destroying keyconf does not reach it. Its items are cleared first, then it is unlinked and
    // freed; the loop takes the list's head each time until none is left.
    while (wmKeyMap *km = static_cast<wmKeyMap *>(QKE_userdef.keymaps.first)) {
      WM_keymap_items_clear(km);
      QVI_list_unlink(&QKE_userdef.keymaps, km);
      MEM_free_block(km);
    }
    WM_keyconfig_destroy(keyconf);
    CTX_set_window_manager(s.C, &session_wm);
  });
  EXPECT_CHILD_OK(run);
}

/* The preferences' add-on list through the Addons methods. */
TEST(Addons, NewAppendsEmptyRecordsAndRemoveLeavesStrangersAlone)
{
  // Two records from the first case and one from the second make the three that are counted below.
  // The module name is cut to the 63 characters that fit its field. Removing None changes nothing
  // and raises nothing.
  static const QpyScriptCase cases[] = {
      {"a = addons.new()\nb = addons.new()\nresult = a.module, b.module, a == b", "('', '', False)"},
      {"a = addons.new()\na.module = 'm' * 70\nresult = len(a.module)", "63"},
      {"addons.remove(None)\nresult = len([1 for a in range(0)])", "0"},
  };
  const ChildRun run = in_child([] {
    Session s;
    PyGILState_STATE lock = PyGILState_Ensure();
    PointerRNA ptr;
    // The Addons type works on the preferences as a whole, so its data is QKE_userdef and its
    // methods reach the list from there.
    RNA_pointer_make(nullptr, RNA_struct_find("Addons"), &QKE_userdef, &ptr);
    PyObject *wrapper = pyrna_struct_wrap(&ptr);
    PyDict_SetItemString(PyEval_GetBuiltins(), "addons", wrapper);
    Py_DECREF(wrapper);
    PyGILState_Release(lock);
    qpy_test_cases(cases, std::size(cases), [&](const std::string &code) { return s.py(code); });
    ASSERT_EQ(QVI_list_count(&QKE_userdef.addons), 3);
    bAddon *first = static_cast<bAddon *>(QKE_userdef.addons.first);
    /* A record not in the list changes nothing; one in it goes. */
    bAddon stranger = {};
    lock = PyGILState_Ensure();
    PointerRNA other;
    RNA_pointer_make(nullptr, RNA_struct_find("Addon"), &stranger, &other);
    // The stranger goes into a namespace of its own, as only this one call needs it, while
    // "addons" is still found through the builtins. The namespace is dropped at once, so no
    // wrapper of the stack record is left behind by it.
    PyObject *ns = qpy_namespace_new(nullptr);
    PyObject *item = pyrna_struct_wrap(&other);
    PyDict_SetItemString(ns, "stranger", item);
    Py_DECREF(item);
    PyObject *done = PyRun_String("addons.remove(stranger)", Py_file_input, ns, ns);
    // The run returns an object and not null, so removing a record that is not in the list raises
    // no error. The count below shows that it took nothing out either.
    EXPECT_NE(done, nullptr);
    Py_XDECREF(done);
    Py_DECREF(ns);
    PyGILState_Release(lock);
    EXPECT_EQ(QVI_list_count(&QKE_userdef.addons), 3);
    // The call adds a record and removes that same one, so the count is 3 before and after. The
    // unchanged first record shows that the right one went, and not simply the head of the list.
    EXPECT_EQ(s.py("addons.remove(addons.new())"), "");
    EXPECT_EQ(QVI_list_count(&QKE_userdef.addons), 3);
    EXPECT_EQ(static_cast<bAddon *>(QKE_userdef.addons.first), first);
    lock = PyGILState_Ensure();
    // The wrapper goes before the records do. The list is in the global preferences, so it is
    // emptied here by the test itself.
    PyDict_DelItemString(PyEval_GetBuiltins(), "addons");
    PyGILState_Release(lock);
    QVI_list_free_links(&QKE_userdef.addons);
  });
  EXPECT_CHILD_OK(run);
}
