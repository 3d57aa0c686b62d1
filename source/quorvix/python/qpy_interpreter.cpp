/* The interpreter's life cycle, the entry protocol of host calls with its statistics, running
 * script files and text blocks, text modules, number-button expressions and context members
 * from a script dictionary. */
#include "QPY_api.h"
#include "qpy_intern.h"
#include "qpy_script_modules.h"

#include "RNA_access.h"
#include "RNA_define.h"

#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_text.h"

#include "MEM_guardedalloc.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"
#include "QVI_threads.h"

#include "report_types.h"

#include <frameobject.h>
#include "text_types.h"

#include <cerrno>
#include <cstdarg>
#include <string>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Starts the embedded interpreter, lets the program enter it, and takes it down again. Starting
// builds the _qpy module and then gives up the interpreter lock, so later entries take it again
// for themselves. The runners for files, text blocks, text modules and button expressions bracket
// their work with qpy_context_enter and qpy_context_leave, which count nesting, re-point the data
// and context wrappers and time the outermost run. Failures stay pending as Python exceptions
// until a runner prints them or turns them into reports. The end undoes the start in a fixed
// order: code objects, namespaces and classes go before finalising, the bare context type after
// it.
constexpr int QPY_TEXT_USE_MODULE = 0x10;

// Nesting depth of context entries for the whole process, whichever thread made them; it is
// changed with the interpreter lock held. At 1 an entry is the outermost, which sets up the
// wrappers and the clock; deeper ones reuse that setup.
static int qpy_call_depth = 0;
static bContext *qpy_context = nullptr;
static double qpy_time_first = 0.0, qpy_time_start = 0.0, qpy_time_total = 0.0;
static int qpy_run_count = 0;
// Static because it must hold the converted path while the configuration is filled; 160 wide
// characters include the terminator, so a home path may have at most 159.
static wchar_t qpy_home[160];
// Borrowed: the _qpy module holds the reference, and the end sets this and the context pointer to
// null before finalising so that nothing re-points a dead wrapper.
static PyObject *qpy_module_data = nullptr;    /* borrowed from _qpy */
static PyObject *qpy_module_context = nullptr; /* borrowed from _qpy */
// The thread state put aside when the start gives up the lock. Null means it was never put aside
// or has been restored, which is how a second stop knows there is nothing to do.
static PyThreadState *qpy_main_thread = nullptr;
// Set only when the start had to define the context's type itself, because that type is then
// released at the end; a type found already defined stays its owner's.
static StructRNA *qpy_context_type_bare = nullptr;
static bool qpy_running = false;
static std::thread::id qpy_start_thread;
/* Entries from the program into script code running on this thread. */
static thread_local int qpy_thread_entries = 0;

void qpy_thread_entry_begin(void)
{
  qpy_thread_entries++;
}

void qpy_thread_entry_end(void)
{
  qpy_thread_entries--;
}

// Lets a thread through in three cases: some context entry is open anywhere in the process, this
// thread itself was entered by the program, or it is the thread that started the interpreter. A
// script's background thread meets none of them once the run that started it has returned, and
// gets a ReferenceError.
bool qpy_thread_refused(const char *what)
{
  if (qpy_call_depth > 0 || qpy_thread_entries > 0 ||
      std::this_thread::get_id() == qpy_start_thread) {
    return false;
  }
  PyErr_Format(PyExc_ReferenceError,
               "%.200s: a script's thread cannot reach data while no script runs", what);
  return true;
}

#ifdef QV_WITH_SANITIZER
/* The interpreter keeps blocks of its own past finalising (interned strings, static types);
 * they are libpython's, not ours. Weak: a test or fuzz program that has suppressions of its own
 * names libpython among them. */
extern "C" __attribute__((weak)) const char *__lsan_default_suppressions()
{
  return "leak:libpython3.11.so\n";
}
#endif

bool QPY_interpreter_running(void)
{
  return qpy_running;
}

bContext *qpy_current_context_get(void)
{
  return qpy_context;
}

void qpy_current_context_set(bContext *C)
{
  qpy_context = C;
}

void QPY_context_assign(bContext *C)
{
  qpy_context = C;
}

/* ---- entry protocol ---- */

void qpy_main_follow(bContext *C)
{
  // Without a context the importer keeps the main database it had, while the data wrapper still
  // moves to the global one. The wrapper is re-pointed rather than replaced, so names that scripts
  // already bound to it see the new database.
  if (C) {
    qpy_import_main_set(CTX_get_main(C));
  }
  if (qpy_module_data) {
    PointerRNA ptr;
    RNA_pointer_make_for_main(QKE_globals.main, &ptr);
    pyrna_struct_repoint(qpy_module_data, &ptr);
  }
}

// Must be paired with qpy_context_leave using the same lock slot. The lock comes first, because
// the counters and wrappers below are shared between threads.
void qpy_context_enter(bContext *C, PyGILState_STATE *r_lock)
{
  if (r_lock) {
    *r_lock = PyGILState_Ensure();
  }
  qpy_thread_entries++;
  qpy_call_depth++;
  // A nested entry, such as an operator called from a script that itself runs a script, keeps the
  // outer context, wrappers and start time. Both counters have still gone up, so its leave must
  // run too.
  if (qpy_call_depth != 1) {
    return;
  }
  if (C) {
    qpy_context = C;
  } else {
    // The run goes on with whatever context was set before; only the message tells that the caller
    // passed none.
    std::fprintf(stderr,
                 "ERROR: Python context called with a NULL Context. this should not happen!\n");
  }
  qpy_main_follow(C);
  if (qpy_module_context && QPy_StructRef_Check(qpy_module_context)) {
    // Copies the wrapper's present pointer record so that its type and owner stay as they are and
    // just the data address changes to the current context.
    PointerRNA ptr = reinterpret_cast<QPy_StructRef *>(qpy_module_context)->ptr;
    ptr.data = qpy_context;
    pyrna_struct_repoint(qpy_module_context, &ptr);
  }
  // The count is reset when the interpreter ends, so a restarted one begins its statistics afresh
  // with the first run after it.
  const double now = QVI_time_now_seconds();
  if (qpy_run_count == 0) {
    qpy_time_first = now;
    qpy_time_total = 0.0;
  }
  qpy_time_start = now;
  qpy_run_count++;
}

void qpy_context_leave(bContext * /*C*/, PyGILState_STATE *lock)
{
  qpy_thread_entries--;
  qpy_call_depth--;
  if (qpy_call_depth < 0) {
    std::fprintf(stderr, "ERROR: Python context internal state bug. this should not happen!\n");
  } else if (qpy_call_depth == 0) {
    // Nested time is already inside the outer run: an outer run of 0.5 s holding a nested one of
    // 0.2 s adds 0.5 s and counts as one run.
    qpy_time_total += QVI_time_now_seconds() - qpy_time_start;
  }
  if (lock) {
    PyGILState_Release(*lock);
  }
}

/* ---- start and end ---- */

static void qpy_python_home_setup(PyConfig *config)
{
  // Has to run before initialisation, which reads both PYTHONPATH and the configured home. With no
  // bundled folder neither is touched and the interpreter uses its own search.
  const char *folder =
      QVI_dir_find_folder("python", QVI_FOLDER_LOCAL | QVI_FOLDER_SYSTEM | QVI_FOLDER_USER);
  if (!folder) {
    return;
  }
  std::printf("found bundled python: %s\n", folder);
  const char *old = std::getenv("PYTHONPATH");
  // The bundled folder goes in front so that its modules win: folder /opt/py with an old value of
  // /x gives /opt/py:/x. The user's entries stay reachable behind it.
  if (old && old[0]) {
    char *joined = QVI_str_format_alloc("%s:%s", folder, old);
    setenv("PYTHONPATH", joined, 1);
    MEM_free_block(joined);
  } else {
    setenv("PYTHONPATH", folder, 1);
  }
  // mbstowcs returns the length without the terminator, or the largest size_t for a path it cannot
  // convert. Both an undecodable path and one of 160 or more characters therefore fail the test,
  // and the home stays unset instead of being cut short.
  if (std::mbstowcs(qpy_home, folder, 160) < 160) {
    PyConfig_SetString(config, &config->home, qpy_home);
  }
}

static PyObject *qpy_module_new(void);

// Runs once the interpreter is up, with the lock held. A failed import or member is printed and
// cleared and the setup goes on, so a broken script folder leaves a reduced module instead of
// stopping the program.
static void qpy_modules_init(void)
{
  PyObject *sys_path = PySys_GetObject("path"); /* borrowed */
  const char *modules = QVI_dir_find_folder("scripts/modules",
                                            QVI_FOLDER_LOCAL | QVI_FOLDER_SYSTEM | QVI_FOLDER_USER);
  if (modules && sys_path) {
    PyObject *item = PyUnicode_DecodeFSDefault(modules);
    // Position 0 puts the program's modules ahead of the standard ones, and it has to happen
    // before the imports of qpy_types and qpy below.
    PyList_Insert(sys_path, 0, item);
    Py_DECREF(item);
  } else {
    std::printf("qpy: couldnt find 'scripts/modules', quorvix probably wont start.\n");
  }
  qpy_script_modules_init();
  qpy_idprop_types_ready();

  PyObject *mod = qpy_module_new();
  PyObject *sys_modules = PyImport_GetModuleDict(); /* borrowed */
  // Entered in the module table before qpy_types and qpy are imported, so that an import of _qpy
  // from them finds this module. The table takes its own reference, which keeps the module alive
  // after the one held here is dropped further down.
  PyDict_SetItemString(sys_modules, "_qpy", mod);
  qpy_struct_type_ready();

  PyObject *types = PyImport_ImportModule("qpy_types");
  if (!types) {
    qpy_error_print();
    PyErr_Clear();
  }
  Py_XDECREF(types);

  PointerRNA ptr;
  RNA_pointer_make_for_main(QKE_globals.main, &ptr);
  PyObject *data = pyrna_struct_wrap(&ptr);
  PyModule_AddObject(mod, "data", data); /* steals */
  // Adding the wrapper to the module gave our reference away; the plain pointer stays usable for
  // as long as the module keeps the member.
  qpy_module_data = data;

  PyObject *app = qpy_app_new();
  if (app) {
    PyModule_AddObject(mod, "app", app);
  } else {
    qpy_error_print();
    PyErr_Clear();
  }

  /* Until the data-access layer defines the context's type, a bare one answers the members. */
  StructRNA *context_type = RNA_struct_find("Context");
  if (!context_type) {
    context_type = RNA_def_struct(&QUORVIX_RNA, "Context", nullptr);
    RNA_def_struct_ui_text_set(context_type, "Context", "The current context's members");
    qpy_context_type_bare = context_type;
  }
  RNA_pointer_make(nullptr, context_type, qpy_context, &ptr);
  PyObject *context = pyrna_struct_wrap(&ptr);
  PyModule_AddObject(mod, "context", context);
  qpy_module_context = context;
  PyModule_AddObject(mod, "home_paths", PyCFunction_New(&qpy_home_paths_def, nullptr));
  PyModule_AddObject(mod, "quorv_paths", PyCFunction_New(&qpy_quorv_paths_def, nullptr));
  qpy_ops_module_add(mod);
  PyObject *types_member = qpy_types_new();
  if (types_member) {
    PyModule_AddObject(mod, "types", types_member);
  } else {
    qpy_error_print();
    PyErr_Clear();
  }
  qpy_props_module_add(mod);
  Py_DECREF(mod);

  // Imported last, when the members of _qpy are in place for it to read.
  PyObject *qpy = PyImport_ImportModule("qpy");
  if (!qpy) {
    qpy_error_print();
    PyErr_Clear();
  }
  Py_XDECREF(qpy);
}

static PyModuleDef qpy_module_def = {
    PyModuleDef_HEAD_INIT,
    "_qpy",
    "The program's own script module.",
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

static PyObject *qpy_module_new(void)
{
  return PyModule_Create(&qpy_module_def);
}

static void qpy_thread_start_wrap(void);

// Does nothing when the interpreter already runs. On failure it prints the reason and leaves
// qpy_running false, so the entry points that test that flag turn calls away instead of touching
// Python.
void QPY_interpreter_start(int argc, const char **argv)
{
  if (qpy_running) {
    return;
  }
  PyConfig config;
  PyConfig_InitPythonConfig(&config);
  /* The program keeps its own SIGINT handler. */
  config.install_signal_handlers = 0;
  // The arguments belong to the program: they go to sys.argv as they are and are not read as
  // options of the interpreter.
  config.parse_argv = 0;
  qpy_python_home_setup(&config);

  // At least one slot is asked for, so that an empty argument list does not request a block of
  // zero bytes.
  wchar_t **wargv = static_cast<wchar_t **>(
      MEM_alloc_block(sizeof(wchar_t *) * size_t(argc > 0 ? argc : 1), "qpy argv"));
  int wargc = 0;
  for (int i = 0; i < argc; i++) {
    size_t len = 0;
    wchar_t *w = Py_DecodeLocale(argv[i], &len);
    if (!w) {
      std::fprintf(stderr, "%s: argument could not be decoded (%s), left out of sys.argv\n",
                   argv[i], len == size_t(-2) ? "invalid byte sequence" : "out of memory");
      // Skipping keeps the array dense, since wargc counts what was decoded: of three arguments
      // with a bad second one, sys.argv gets two.
      continue;
    }
    wargv[wargc++] = w;
  }
  PyStatus status = PyConfig_SetArgv(&config, wargc, wargv);
  for (int i = 0; i < wargc; i++) {
    // The configuration has made its own copies, so the strings go back here whether or not it
    // succeeded. Py_DecodeLocale allocates with the raw allocator, hence PyMem_RawFree and not the
    // program's own.
    PyMem_RawFree(wargv[i]);
  }
  MEM_free_block(wargv);
  if (!PyStatus_Exception(status)) {
    status = Py_InitializeFromConfig(&config);
  }
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status)) {
    std::fprintf(stderr, "the script interpreter could not start: %s\n",
                 status.err_msg ? status.err_msg : "unknown error");
    return;
  }
  qpy_start_thread = std::this_thread::get_id();
  qpy_running = true;
  qpy_thread_start_wrap();
  qpy_modules_init();
  qpy_builtins_replace();
  qpy_struct_classes_create_all();
  // Gives up the lock this thread has held since initialisation. Without this, PyGILState_Ensure
  // on another thread would wait forever; the saved state is what the stop restores.
  qpy_main_thread = PyEval_SaveThread();
}

/* ---- threads started by scripts ---- */

static PyObject *qpy_thread_start_original = nullptr;

/* _thread.start_new_thread: a script's thread allocates through the guarded allocator beside the
 * program's own threads, so the allocator's lock goes on before it starts. */
static PyObject *qpy_thread_start(PyObject * /*self*/, PyObject *args, PyObject *kw)
{
  QVI_threads_foreign_begin();
  // A failure of the original passes through unchanged: null with its exception set. The
  // allocator's lock stays on even then.
  return PyObject_Call(qpy_thread_start_original, args, kw);
}

static PyMethodDef qpy_thread_start_def = {
    "start_new_thread",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(qpy_thread_start)),
    METH_VARARGS | METH_KEYWORDS, "Starts a new thread (the allocator's lock on first)."};

/* Before anything imports threading, which keeps its own reference to the function. */
static void qpy_thread_start_wrap(void)
{
  PyObject *module = PyImport_ImportModule("_thread");
  PyObject *original = module ? PyObject_GetAttrString(module, "start_new_thread") : nullptr;
  PyObject *wrapper = original ? PyCFunction_New(&qpy_thread_start_def, nullptr) : nullptr;
  bool wrapped = false;
  if (wrapper) {
    qpy_thread_start_original = original;
    // start_new is an older alias of the same function, so both names must lead to the wrapper. If
    // either assignment fails the code counts the wrap as failed and switches the lock on at once,
    // which costs speed but covers threads started by the unwrapped name.
    wrapped = PyObject_SetAttrString(module, "start_new_thread", wrapper) == 0 &&
              PyObject_SetAttrString(module, "start_new", wrapper) == 0;
    Py_DECREF(wrapper);
  } else {
    Py_XDECREF(original);
  }
  Py_XDECREF(module);
  PyErr_Clear();
  if (!wrapped) {
    /* Threads scripts start would allocate beside the program's without it. */
    std::fprintf(stderr, "_thread.start_new_thread could not be wrapped: the allocator takes its "
                         "lock from the start\n");
    QVI_threads_foreign_begin();
  }
}

// May be called ahead of the end: clearing the saved state makes the second call, from
// QPY_interpreter_end, do nothing. After it the calling thread holds the lock for good, so no
// script thread runs again until finalising.
void QPY_script_threads_stop(void)
{
  /* A thread a script left running would touch data freed under it: with the lock held here
   * it waits for a lock it never gets. */
  if (qpy_running && qpy_main_thread) {
    PyEval_RestoreThread(qpy_main_thread);
    qpy_main_thread = nullptr;
  }
}

void QPY_interpreter_end(void)
{
  if (!qpy_running) {
    return;
  }
  QPY_script_threads_stop();
  /* The texts and drivers keep code objects the interpreter must free itself. */
  if (QKE_globals.main) {
    for (Text *text = static_cast<Text *>(QKE_globals.main->texts.first); text;
         text = static_cast<Text *>(text->id.next)) {
      // This has to come while qpy_running is still true; otherwise the call would just clear the
      // pointer and leave the code object unreleased.
      qpy_text_compiled_free(text);
    }
    qpy_drivers_release_all(QKE_globals.main);
  }
  // The namespaces go before the classes are released, because what they hold, such as instances
  // and functions, can keep those classes alive.
  qpy_driver_namespace_release();
  qpy_run_namespaces_release_all();
  qpy_import_release();
  // Watching begins before the classes are released, so those released here are watched; the
  // report can come only after finalising, when a class still alive has truly been left over.
  qpy_class_watch_begin();
  qpy_script_classes_release_all();
  qpy_struct_classes_unlink_all();
  qpy_module_data = nullptr;
  qpy_module_context = nullptr;
  /* The finalization lets the threads a script left running go on until they end: by now the
   * data their wrappers stand for is gone. */
  qpy_owner_links_mark_all_freed();
  Py_FinalizeEx();
  qpy_class_watch_report();
  // Wrappers that finalising did not free still have their links in the list; they are dropped
  // without being visited, since their memory no longer belongs to a live interpreter.
  qpy_owner_links_forget_all();
  if (qpy_context_type_bare) {
    // Waits until after finalising because the context wrapper held this type in its pointer
    // record up to then.
    RNA_struct_release(&QUORVIX_RNA, qpy_context_type_bare);
    qpy_context_type_bare = nullptr;
  }
  qpy_running = false;
  qpy_call_depth = 0;

  std::printf("*qpy stats* - ");
  std::printf("tot exec: %d,  ", qpy_run_count);
  std::printf("tot run: %.4fsec,  ", qpy_time_total);
  if (qpy_run_count > 0) {
    std::printf("average run: %.6fsec,  ", qpy_time_total / qpy_run_count);
  }
  // Elapsed time runs from the first run, not from the program's start. Four runs taking 0.2 s
  // together over 10 s print an average of 0.05 s and a usage of 2%. With no run at all both
  // figures are left out, which avoids the division by zero.
  const double elapsed = QVI_time_now_seconds() - qpy_time_first;
  if (qpy_run_count > 0 && elapsed > 0.0) {
    std::printf("tot usage %.4f%%", qpy_time_total / elapsed * 100.0);
  }
  std::printf("\n");
  std::fflush(stdout);
  qpy_run_count = 0;
}

/* ---- namespaces and errors ---- */

void qpy_namespace_add_module(PyObject *ns, const char *name)
{
  PyObject *module = PyImport_ImportModule(name);
  if (module) {
    PyDict_SetItemString(ns, name, module);
    Py_DECREF(module);
  } else {
    PyErr_Clear();
  }
}

// Returns a new reference that the caller gives up through qpy_run_namespace_release, or by
// clearing and releasing it as the button expression does. Clearing matters because functions
// defined in the namespace point back at it.
PyObject *qpy_namespace_new(const char *file)
{
  PyObject *ns = PyDict_New();
  PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins());
  PyObject *name = PyUnicode_FromString("__main__");
  PyDict_SetItemString(ns, "__name__", name);
  Py_DECREF(name);
  if (file) {
    PyObject *f = PyUnicode_DecodeFSDefault(file);
    PyDict_SetItemString(ns, "__file__", f);
    Py_DECREF(f);
  }
  qpy_namespace_add_module(ns, "qpy");
  return ns;
}

/* Namespaces of script runs that registered classes, kept until the interpreter ends. */
static PyObject *qpy_run_namespaces = nullptr;

// Takes over the caller's reference in both cases. When the namespace is kept, the list holds its
// own reference, so ours is dropped as well.
void qpy_run_namespace_release(PyObject *ns, bool registered)
{
  if (!registered) {
    /* Its own functions refer back to it: cleared, what it holds goes at once (a file the
     * script left open is written out and closed). */
    PyDict_Clear(ns);
    Py_DECREF(ns);
    return;
  }
  /* The classes the run registered (an operator written in the text editor) call its functions
   * and read its names long after the run. */
  if (!qpy_run_namespaces) {
    qpy_run_namespaces = PyList_New(0);
  }
  if (!qpy_run_namespaces || PyList_Append(qpy_run_namespaces, ns) != 0) {
    PyErr_Clear();
  }
  Py_DECREF(ns);
}

/* At the end what the runs left behind lets go of their classes and data before the data goes. */
void qpy_run_namespaces_release_all(void)
{
  if (!qpy_run_namespaces) {
    return;
  }
  // The dictionaries are emptied one by one first, since dropping the list alone would leave alive
  // those whose functions refer back to them. The size is read anew on each turn because clearing
  // can run script destructors.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(qpy_run_namespaces); i++) {
    PyDict_Clear(PyList_GET_ITEM(qpy_run_namespaces, i));
  }
  Py_CLEAR(qpy_run_namespaces);
}

void qpy_error_print(void)
{
  if (!PyErr_Occurred()) {
    return;
  }
  /* The interpreter's own print ends the process for SystemExit: a script must not end it. */
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  // The fetched value may still be a bare argument rather than an exception object; normalising
  // makes it one, so the traceback can be attached to it and printed.
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback && value) {
    PyException_SetTraceback(value, traceback);
  }
  PyErr_Display(type, value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  PyErr_Clear();
}

// Gets the text by printing: both output streams are swapped for a string buffer while
// qpy_error_print runs, then put back. Returns a new str, or null when nothing was pending or the
// text could not be made. The exception is consumed in each case.
PyObject *qpy_exception_text(void)
{
  if (!PyErr_Occurred()) {
    return nullptr;
  }
  PyObject *type, *value, *traceback;
  // Set aside first, because importing and calling with an exception pending is not allowed and
  // could replace it.
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_Clear();
  PyObject *io = PyImport_ImportModule("io");
  PyObject *buffer = io ? PyObject_CallMethod(io, "StringIO", nullptr) : nullptr;
  PyObject *getvalue = buffer ? PyObject_GetAttrString(buffer, "getvalue") : nullptr;
  Py_XDECREF(io);
  if (!getvalue) {
    Py_XDECREF(buffer);
    // With no buffer to print into, the exception is restored and goes to the ordinary error
    // stream, so it is not lost.
    PyErr_Restore(type, value, traceback);
    qpy_error_print();
    PyErr_Clear();
    return nullptr;
  }
  PyObject *old_out = PySys_GetObject("stdout");
  PyObject *old_err = PySys_GetObject("stderr");
  // PySys_GetObject gives borrowed references, and replacing the entries drops the ones sys held;
  // without these the old streams could be destroyed before they are put back.
  Py_XINCREF(old_out);
  Py_XINCREF(old_err);
  PySys_SetObject("stdout", buffer);
  PySys_SetObject("stderr", buffer);
  PyErr_Restore(type, value, traceback);
  qpy_error_print();
  PyErr_Clear();
  PyObject *text = PyObject_CallObject(getvalue, nullptr);
  PySys_SetObject("stdout", old_out);
  PySys_SetObject("stderr", old_err);
  Py_XDECREF(old_out);
  Py_XDECREF(old_err);
  Py_DECREF(getvalue);
  Py_DECREF(buffer);
  if (!text) {
    PyErr_Clear();
  }
  return text;
}

/* Keeps the file name alive for the caller: code objects of finished frames may go. */
static PyObject *qpy_frame_file = nullptr;

// Leaves null and -1 when no place is known. The file name points into the str kept in
// qpy_frame_file, so it is valid until the next call or until the caller clears that reference.
void qpy_frame_location(const char **r_file, int *r_line)
{
  *r_file = nullptr;
  *r_line = -1;
  PyFrameObject *frame = PyEval_GetFrame(); /* borrowed */
  Py_CLEAR(qpy_frame_file);
  if (frame) {
    PyCodeObject *code = PyFrame_GetCode(frame);
    if (!code) {
      PyErr_SetString(PyExc_SystemError, "Could not access sys._getframe().f_code.co_filename");
      return;
    }
    qpy_frame_file = Py_NewRef(code->co_filename);
    Py_DECREF(code);
    *r_line = PyFrame_GetLineNumber(frame);
  } else if (PyErr_Occurred()) {
    /* The run has already unwound: its innermost frame is the traceback's last entry. */
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyTracebackObject *tb = reinterpret_cast<PyTracebackObject *>(traceback);
    // Traceback entries run from the outermost call to the innermost. When a script calls a helper
    // that raises, the first entry is the script's line and the last one the helper's, which is
    // the one reported.
    while (tb && tb->tb_next) {
      tb = tb->tb_next;
    }
    if (tb && tb->tb_frame) {
      PyCodeObject *code = PyFrame_GetCode(tb->tb_frame);
      qpy_frame_file = Py_NewRef(code->co_filename);
      Py_DECREF(code);
      /* The stored number is filled in only when read as an attribute. */
      PyObject *line = PyObject_GetAttrString(reinterpret_cast<PyObject *>(tb), "tb_lineno");
      *r_line = line ? int(PyLong_AsLong(line)) : -1;
      Py_XDECREF(line);
      PyErr_Clear();
    }
    PyErr_Restore(type, value, traceback);
  }
  if (qpy_frame_file) {
    *r_file = PyUnicode_AsUTF8(qpy_frame_file);
  }
}

// Returns 1 when the error was handled or none was pending, and 0 when its text could not be made.
// Without a report list the error is just printed. No exception is left pending.
int qpy_error_to_reports(ReportList *reports)
{
  if (!PyErr_Occurred()) {
    return 1;
  }
  if (!reports) {
    qpy_error_print();
    PyErr_Clear();
    return 1;
  }
  const char *file = nullptr;
  int line = -1;
  // Must come before the text is made: qpy_exception_text consumes the exception whose traceback
  // gives the location after a run has unwound.
  qpy_frame_location(&file, &line);
  PyObject *text = qpy_exception_text();
  if (!text) {
    Py_CLEAR(qpy_frame_file);
    QKE_report_list_add(reports, RPT_ERROR, "unknown py-exception, could not convert");
    return 0;
  }
  const char *utf8 = PyUnicode_AsUTF8(text);
  char *message = QVI_str_format_alloc("%s\nlocation:%s:%d\n", utf8 ? utf8 : "",
                                       file ? file : "<unknown location>", line);
  QKE_report_list_add(reports, RPT_ERROR, message);
  std::fputs(message, stderr);
  MEM_free_block(message);
  Py_DECREF(text);
  // Releases the str that file points into, so it has to follow the last use of file in the
  // message.
  Py_CLEAR(qpy_frame_file);
  PyErr_Clear();
  return 1;
}

const char *qpy_key_text(PyObject *key)
{
  if (!PyUnicode_Check(key)) {
    return nullptr;
  }
  Py_ssize_t size = 0;
  const char *text = PyUnicode_AsUTF8AndSize(key, &size);
  // Two lengths are compared to find an embedded null: the key 'ab\0c' has size 4 but strlen stops
  // at 2. The text returned belongs to the key and lives no longer than it does.
  if (!text || std::strlen(text) != size_t(size)) {
    PyErr_Clear();
    return nullptr;
  }
  return text;
}

// Returns 1 with SystemError set when the list holds errors, and 0 with nothing set when it holds
// none.
int qpy_reports_to_error(ReportList *reports)
{
  char *text = QKE_report_list_to_string(reports, RPT_ERROR);
  if (!text) {
    return 0;
  }
  PyErr_SetString(PyExc_SystemError, text);
  MEM_free_block(text);
  return 1;
}

// Reads up to the entry whose identifier is null and passes over empty ones: identifiers A, empty
// and B give 'A', 'B' with the quotes. A null items pointer gives an empty string. The caller
// frees the result.
char *qpy_enum_items_as_string(const EnumPropertyItem *items)
{
  std::string out;
  for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
    if (!item->identifier[0]) {
      continue;
    }
    if (!out.empty()) {
      out += ", ";
    }
    out += "'";
    out += item->identifier;
    out += "'";
  }
  return QVI_str_dup(out.c_str());
}

// Writes into values as it goes, so after a failed conversion the array may be partly overwritten;
// callers should treat it as valid only when 0 is returned. The length must equal count exactly.
int qpy_sequence_to_values(void *values, PyObject *seq, int count, int kind, const char *prefix)
{
  PyObject *fast = PySequence_Fast(seq, prefix);
  if (!fast) {
    return -1;
  }
  const Py_ssize_t len = PySequence_Fast_GET_SIZE(fast);
  if (len != count) {
    Py_DECREF(fast);
    PyErr_Format(PyExc_TypeError, "%s: invalid sequence length. expected %d, got %d.", prefix,
                 count, int(len));
    return -1;
  }
  const char *type_name = nullptr;
  for (int i = 0; i < count; i++) {
    PyObject *item = PySequence_Fast_GET_ITEM(fast, i);
    if (kind == PROP_FLOAT) {
      static_cast<float *>(values)[i] = float(PyFloat_AsDouble(item));
      type_name = "float";
    } else if (kind == PROP_INT) {
      static_cast<int *>(values)[i] = int(PyLong_AsLong(item));
      type_name = "int";
    } else if (kind == PROP_BOOLEAN) {
      // Any nonzero integer is stored as 1, so a 2 in the sequence becomes 1.
      static_cast<int *>(values)[i] = PyLong_AsLong(item) != 0;
      type_name = "bool";
    } else {
      Py_DECREF(fast);
      PyErr_Format(PyExc_TypeError, "%s: internal error %s is invalid.", prefix, "kind");
      return -1;
    }
  }
  Py_DECREF(fast);
  // Conversions report failure through the pending exception, as -1 is also a legal value. One
  // test after the loop covers all items and replaces the original error with a TypeError naming
  // the wanted type.
  if (PyErr_Occurred()) {
    PyErr_Format(PyExc_TypeError, "%s: one or more items could not be used as a %s.", prefix,
                 type_name);
    return -1;
  }
  return 0;
}

// Follows n attribute names in turn: with the names a and b it gives object.a.b. The caller keeps
// its own reference and gets a new one; the first name that is missing ends the walk with null and
// the exception set.
PyObject *qpy_attr_chain_get(PyObject *object, int n, ...)
{
  va_list args;
  va_start(args, n);
  Py_XINCREF(object);
  for (int i = 0; i < n && object; i++) {
    PyObject *next = PyObject_GetAttrString(object, va_arg(args, const char *));
    Py_DECREF(object);
    object = next;
  }
  va_end(args);
  return object;
}

void qpy_debug_print_object(const char *label, PyObject *object)
{
  if (!object) {
    std::fprintf(stderr, "<NIL>");
    return;
  }
  std::fprintf(stderr, "<%s> : ", label);
  PyObject_Print(object, stderr, 0);
  std::fprintf(stderr, " ref:%d ", int(Py_REFCNT(object)));
  std::fprintf(stderr, " ptr:%p", static_cast<void *>(object));
  std::fprintf(stderr, " type:%s\n", Py_TYPE(object) ? Py_TYPE(object)->tp_name : "<NIL>");
}

/* ---- running scripts ---- */

/* The whole file at path as a new guarded text of *r_size bytes (and a terminator), or null with
 * errno set. */
/* The whole script file, or null with *r_reason saying why. Only a regular file is read: a pipe
 * nobody writes to would hold the program at its open, and a device such as /dev/zero never
 * ends. */
static char *qpy_file_read(const char *path, size_t *r_size, const char **r_reason)
{
  *r_reason = nullptr;
  // O_NONBLOCK makes the open of a pipe return at once, and the kind of file is then checked on
  // the descriptor itself, so it is the opened file that is judged even if the path changes
  // meanwhile.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Kept before close, which may overwrite errno.
    const int error = errno;
    if (fd >= 0) {
      ::close(fd);
    }
    *r_reason = fd < 0 ? std::strerror(error)
                       : (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return nullptr;
  }
  FILE *file = ::fdopen(fd, "rb");
  if (!file) {
    *r_reason = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  size_t size = 0, capacity = 4096;
  char *text = static_cast<char *>(MEM_alloc_block(capacity, "qpy script file"));
  size_t got;
  while (text && (got = std::fread(text + size, 1, capacity - size - 1, file)) > 0) {
    size += got;
    // One byte is always held back for the terminator. A file of 5000 bytes fills 4095 of the
    // first block, moves to one of 8192, reads the remaining 905 and ends with the terminator at
    // index 5000.
    if (capacity - size - 1 == 0) {
      char *bigger = static_cast<char *>(MEM_alloc_block(capacity * 2, "qpy script file"));
      if (bigger) {
        std::memcpy(bigger, text, size);
      }
      // Freed even when the larger block could not be had: text then becomes null, which ends the
      // loop and is reported as ENOMEM.
      MEM_free_block(text);
      text = bigger;
      capacity *= 2;
    }
  }
  const bool failed = !text || std::ferror(file);
  const int error = text ? errno : ENOMEM;
  std::fclose(file);
  if (failed) {
    if (text) {
      MEM_free_block(text);
    }
    *r_reason = std::strerror(error);
    return nullptr;
  }
  text[size] = '\0';
  *r_size = size;
  return text;
}

/* The compiler reads source up to its first zero byte, so a script holding one would run cut
 * short there: refuse it with a SyntaxError at the byte's line of filename (a str). False with
 * the exception set when line (from 1) holds one. */
static bool qpy_source_line_has_null(PyObject *filename, const char *line, size_t length,
                                     int lineno)
{
  const char *zero = static_cast<const char *>(std::memchr(line, '\0', length));
  if (!zero) {
    return false;
  }
  // The column counts from 1: a zero byte after the five characters a = 1 is at offset 5 and
  // reported as column 6. The quoted line stops before that byte. Should building the error fail,
  // the exception from that failure stays set, so true still means one is pending.
  PyObject *error = PyObject_CallFunction(PyExc_SyntaxError, "s(Oiis#)",
                                          "source code cannot contain null bytes", filename,
                                          lineno, int(zero - line) + 1, line,
                                          Py_ssize_t(zero - line));
  if (error) {
    PyErr_SetObject(PyExc_SyntaxError, error);
    Py_DECREF(error);
  }
  return true;
}

/* qpy_source_line_has_null for each line of the size bytes of source. */
static bool qpy_source_has_null(PyObject *filename, const char *source, size_t size)
{
  // One search over the whole text settles the usual case; lines are counted only when a zero byte
  // exists.
  if (!std::memchr(source, '\0', size)) {
    return false;
  }
  int lineno = 1;
  for (size_t start = 0; start < size; lineno++) {
    const char *end = static_cast<const char *>(std::memchr(source + start, '\n', size - start));
    const size_t length = end ? size_t(end - (source + start)) : size - start;
    if (qpy_source_line_has_null(filename, source + start, length, lineno)) {
      return true;
    }
    start += length + 1;
  }
  return true;
}

/* Compiles the file's contents with its path as file name: the path never becomes code. Null
 * with an exception set when it cannot be read or compiled. */
PyObject *qpy_file_compile(const char *path)
{
  size_t size = 0;
  const char *reason = nullptr;
  char *source = qpy_file_read(path, &size, &reason);
  if (!source) {
    PyErr_Format(PyExc_SystemError, "Python file \"%s\" could not be opened: %s", path, reason);
    return nullptr;
  }
  PyObject *filename = PyUnicode_DecodeFSDefault(path);
  PyObject *code = filename && !qpy_source_has_null(filename, source, size) ?
                       Py_CompileStringObject(source, filename, Py_file_input, nullptr, -1) :
                       nullptr;
  Py_XDECREF(filename);
  MEM_free_block(source);
  return code;
}

// Needs the lock held. The code object is cached in the text and used again until
// qpy_text_compiled_free drops it, so a change to the lines takes effect only after that call. A
// failure stores null and leaves the exception set, so the next call compiles again.
int qpy_text_compile(Text *text)
{
  if (text->compiled) {
    return 1;
  }
  PyObject *filename = PyUnicode_DecodeFSDefault(text->id.name + 2);
  if (!filename) {
    return 0;
  }
  int lineno = 1;
  for (const TextLine *line = static_cast<const TextLine *>(text->lines.first); line;
       line = line->next, lineno++) {
    // Checked on the stored lines with their own lengths, because in the joined buffer a zero byte
    // would look like the end of the source.
    if (qpy_source_line_has_null(filename, line->line, size_t(line->len), lineno)) {
      Py_DECREF(filename);
      return 0;
    }
  }
  char *buffer = QKE_text_to_buffer(text);
  PyObject *code =
      Py_CompileStringObject(buffer ? buffer : "", filename, Py_file_input, nullptr, -1);
  Py_DECREF(filename);
  if (buffer) {
    MEM_free_block(buffer);
  }
  text->compiled = code;
  return code != nullptr;
}

void qpy_text_compiled_free(Text *text)
{
  if (!text || !text->compiled) {
    return;
  }
  // Without an interpreter there is nothing that could release the object, so just the pointer is
  // dropped.
  if (!qpy_running) {
    text->compiled = nullptr;
    return;
  }
  /* Text edits call this from outside any script entry: take the lock for the release. */
  PyGILState_STATE lock = PyGILState_Ensure();
  Py_DECREF(static_cast<PyObject *>(text->compiled));
  text->compiled = nullptr;
  PyGILState_Release(lock);
}

// A given text takes precedence over path. Returns 1 when the script ran to its end and 0
// otherwise; a failure to read, compile or run leaves an exception that goes to the reports.
int QPY_script_run(bContext *C, const char *path, Text *text, ReportList *reports)
{
  if ((!path || !path[0]) && !text) {
    return 0;
  }
  if (!qpy_running) {
    std::fprintf(stderr, "%s: the script interpreter is not running, script not run\n",
                 text ? text->id.name + 2 : path);
    return 0;
  }
  PyGILState_STATE lock;
  qpy_context_enter(C, &lock);
  PyObject *ns = qpy_namespace_new(text ? text->id.name + 2 : path);
  // Read after the namespace is made, so that classes registered by the import of qpy inside it do
  // not count as this run's. A different number afterwards means the namespace must outlive the
  // run.
  const int registrations = qpy_class_registrations();
  PyObject *result = nullptr;
  if (text) {
    if (qpy_text_compile(text)) {
      result = PyEval_EvalCode(static_cast<PyObject *>(text->compiled), ns, ns);
    }
  } else {
    PyObject *code = qpy_file_compile(path);
    if (code) {
      result = PyEval_EvalCode(code, ns, ns);
      Py_DECREF(code);
    }
  }
  const int ok = result != nullptr;
  if (result) {
    Py_DECREF(result);
  } else {
    // Comes before the namespace is released and the lock given up, since the traceback still
    // refers to frames that use that namespace.
    qpy_error_to_reports(reports);
  }
  qpy_run_namespace_release(ns, qpy_class_registrations() != registrations);
  qpy_context_leave(C, &lock);
  return ok;
}

void QPY_text_modules_load(bContext *C)
{
  Main *main = CTX_get_main(C);
  if (!main || !qpy_running) {
    return;
  }
  /* A document without text modules runs no script: no entry is counted. */
  bool any = false;
  for (Text *text = static_cast<Text *>(main->texts.first); text && !any;
       text = static_cast<Text *>(text->id.next)) {
    any =
        (text->flags & QPY_TEXT_USE_MODULE) && QVI_str_has_suffix_nocase(text->id.name + 2, ".py");
  }
  if (!any) {
    return;
  }
  PyGILState_STATE lock;
  qpy_context_enter(C, &lock);
  for (Text *text = static_cast<Text *>(main->texts.first); text;
       text = static_cast<Text *>(text->id.next)) {
    if (!(text->flags & QPY_TEXT_USE_MODULE) ||
        !QVI_str_has_suffix_nocase(text->id.name + 2, ".py")) {
      continue;
    }
    // Tested for each text, so a text module run earlier in the loop that changes the flag affects
    // the ones after it. A skipped text is named on the output.
    if (!(QKE_globals.flags & QKE_GFLAG_SCRIPT_AUTOEXEC)) {
      std::printf("scripts disabled for \"%s\", skipping '%s'\n", main->name, text->id.name + 2);
      continue;
    }
    PyObject *module = qpy_text_block_import(text);
    if (module) {
      Py_DECREF(module);
    } else if (PyErr_Occurred()) {
      // One failing module does not hold back the rest: its error is printed and the loop goes on.
      qpy_error_print();
      PyErr_Clear();
    }
  }
  qpy_context_leave(C, &lock);
}

// Returns 0 with *r_value set, or -1 with it unchanged. An empty expression counts as 0.0 and
// works even without an interpreter; a null argument is refused first.
int QPY_button_expression_eval(bContext *C, const char *expression, double *r_value)
{
  if (!expression || !r_value) {
    return -1;
  }
  if (!expression[0]) {
    *r_value = 0.0;
    return 0;
  }
  if (!qpy_running) {
    return -1;
  }
  PyGILState_STATE lock;
  qpy_context_enter(C, &lock);
  PyObject *ns = qpy_namespace_new(nullptr);
  PyObject *math = PyImport_ImportModule("math");
  if (math) {
    // The 0 keeps names that are already there, so __name__ stays "__main__" while sin, pi and the
    // others become usable without a prefix.
    PyDict_Merge(ns, PyModule_GetDict(math), 0);
    Py_DECREF(math);
  } else {
    qpy_error_print();
    PyErr_Clear();
  }
  int error = 0;
  PyObject *result = PyRun_String(expression, Py_eval_input, ns, ns);
  if (!result) {
    error = -1;
  } else {
    double value = 0.0;
    if (PyTuple_Check(result)) {
      // An expression with commas gives a tuple whose parts are added up: 1, 2.5 yields 3.5. The
      // loop stops at the first part that is not a number.
      for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(result) && !PyErr_Occurred(); i++) {
        value += PyFloat_AsDouble(PyTuple_GET_ITEM(result, i));
      }
    } else {
      value = PyFloat_AsDouble(result);
    }
    Py_DECREF(result);
    if (PyErr_Occurred()) {
      error = -1;
    } else {
      *r_value = std::isfinite(value) ? value : 0.0;
    }
  }
  if (error) {
    qpy_error_to_reports(C ? CTX_get_wm_reports(C) : nullptr);
    PyErr_Clear();
  }
  PyDict_Clear(ns);
  Py_DECREF(ns);
  qpy_context_leave(C, &lock);
  return error;
}

// Answers a context lookup from the dictionary a script passed as an override. Returns 1 when the
// result was filled in and 0 when the member is absent or unusable. The looked-up item is borrowed
// from the dictionary, so the lock stays held until its data has been copied out.
int QPY_context_member_get(const bContext *C, const char *member, ContextDataResult *result)
{
  if (!qpy_running) {
    return 0;
  }
  PyObject *dict = static_cast<PyObject *>(CTX_get_script_context(C));
  if (!dict) {
    return 0;
  }
  PyGILState_STATE lock = PyGILState_Ensure();
  int done = 0;
  PyObject *item = PyDict_Check(dict) ? PyDict_GetItemString(dict, member) : nullptr;
  if (!item) {
    std::printf("Context '%s' not found\n", member);
  } else if (QPy_StructRef_Check(item) &&
             !qpy_context_member_type_fits(
                 member, reinterpret_cast<QPy_StructRef *>(item)->ptr.type)) {
    std::printf("Context '%s' not a valid type\n", member);
  } else if (QPy_StructRef_Check(item)) {
    QPy_StructRef *ref = reinterpret_cast<QPy_StructRef *>(item);
    /* Freed while the operator ran: the member stands for nothing now, not for the data the
     * context would give without the override. */
    if (ref->owner.freed) {
      CTX_result_set_pointer(result, nullptr, nullptr, nullptr);
    } else {
      CTX_result_set_pointer(result, ref->ptr.owner_id, ref->ptr.type, ref->ptr.data);
    }
    std::printf("Context '%s' found\n", member);
    done = 1;
  } else if (item != Py_None && PySequence_Check(item)) {
    PyObject *fast = PySequence_Fast(item, "qpy_context_get sequence conversion");
    if (!fast) {
      qpy_error_print();
      PyErr_Clear();
      std::printf("Context '%s' not a valid type\n", member);
    } else {
      for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast); i++) {
        PyObject *element = PySequence_Fast_GET_ITEM(fast, i);
        // A wrong element is reported and left out, while one whose data was freed is left out
        // silently. The member still counts as found, so a list where nothing fits gives an empty
        // collection and not a failed lookup.
        if (QPy_StructRef_Check(element) &&
            qpy_context_member_type_fits(
                member, reinterpret_cast<QPy_StructRef *>(element)->ptr.type)) {
          QPy_StructRef *ref = reinterpret_cast<QPy_StructRef *>(element);
          if (!ref->owner.freed) {
            CTX_data_list_add(result, ref->ptr.owner_id, ref->ptr.type, ref->ptr.data);
          }
        } else {
          std::printf("List item not a valid type\n");
        }
      }
      Py_DECREF(fast);
      CTX_result_set_type(result, CTX_RESULT_COLLECTION);
      std::printf("Context '%s' found\n", member);
      done = 1;
    }
  } else {
    std::printf("Context '%s' not a valid type\n", member);
  }
  PyGILState_Release(lock);
  return done;
}

// Drops one reference held by the program. Once the interpreter has ended the object can no longer
// be touched, so the call then does nothing, as it does for null.
void QPY_object_release(void *object)
{
  if (!object || !qpy_running) {
    return;
  }
  PyGILState_STATE lock = PyGILState_Ensure();
  Py_DECREF(static_cast<PyObject *>(object));
  PyGILState_Release(lock);
}
