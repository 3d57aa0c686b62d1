/* A session of the scripting layer for in-process tests: the kernels, a main database with an
 * object "Cube", a context and the interpreter, in a forked child whose output the parent reads
 * (one interpreter per process). */
#pragma once

#include "QPY_api.h"
#include "qpy_intern.h"
/* The scripting layer linked in brings its own leak suppressions. */
#ifndef QPY_TEST_PROGRAM_SUPPRESSIONS
#define QPY_TEST_PROGRAM_SUPPRESSIONS
#endif
#include "qpy_script_eval.h"

#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_report.h"
#include "QKE_text.h"
#include "RNA_access.h"

#include "MEM_guardedalloc.h"
#include "QVI_sysdirs.h"

#include "object_types.h"
#include "report_types.h"
#include "text_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>
#ifdef QV_WITH_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ChildRun {
  int status = -1;
  std::string out, err;
};

inline std::string file_text(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool contains(const std::string &text, const std::string &part)
{
  return text.find(part) != std::string::npos;
}

/* Runs body in a forked child with standard output and error going to files. */
template <typename Body> ChildRun in_child(Body body)
{
  const std::string base =
      (std::filesystem::temp_directory_path() / ("qv_python_" + std::to_string(getpid()))).string();
  const std::string out_name = base + ".out", err_name = base + ".err";
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    int leaked = 0;
#ifdef QV_WITH_SANITIZER
    /* _exit skips the leak checker's own pass at exit. */
    leaked = __lsan_do_recoverable_leak_check();
#endif
    _exit(testing::Test::HasFailure() || leaked ? 1 : 0);
  }
  ChildRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = file_text(out_name);
  run.err = file_text(err_name);
  std::remove(out_name.c_str());
  std::remove(err_name.c_str());
  return run;
}

/* The session's window manager: only its reports are asked for. */
inline wmWindowManager session_wm = {};
inline ReportList &wm_reports = session_wm.reports;

/* The kernels, a current main database with an object "Cube", a context and the interpreter;
 * the end checks that nothing is left. */
struct Session {
  bContext *C = nullptr;
  Object *cube = nullptr;
  size_t blocks_before = 0;

  explicit Session(int flags = 0)
  {
    blocks_before = MEM_blocks_in_use();
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_anim_hooks_install();
    QKE_globals_init();
    QKE_globals.flags |= flags;
    RNA_init();
    QPY_hooks_install();
    QVI_sysdirs_set_system_data_folder(QV_RELEASE_DIR);
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    QKE_report_list_init(&wm_reports, RPT_STORE);
    CTX_set_window_manager(C, &session_wm);
    cube = QKE_object_create_bare(OB_EMPTY, "Cube");
    QPY_context_assign(C);
    const char *argv[] = {"quorvix", "-b"};
    QPY_interpreter_start(2, argv);
  }
  ~Session()
  {
    QPY_interpreter_end();
    QKE_report_list_clear(&wm_reports);
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    RNA_shutdown();
    EXPECT_EQ(MEM_blocks_in_use(), blocks_before) << "guarded blocks left";
  }
  /* Runs code in a new script namespace; the text of its variable "result", or the error. */
  std::string py(const std::string &code)
  {
    PyGILState_STATE lock;
    qpy_context_enter(C, &lock);
    PyObject *ns = qpy_namespace_new(nullptr);
    std::string text = qpy_test_run_in(code, ns);
    Py_DECREF(ns);
    qpy_context_leave(C, &lock);
    return text;
  }
  Text *text(const char *name, const char *body, bool module = false)
  {
    Text *t = QKE_text_add_empty(name);
    QKE_text_write(t, body);
    if (module) {
      t->flags |= 0x10;
    }
    return t;
  }
};

#define EXPECT_CHILD_OK(run) EXPECT_EQ((run).status, 0) << (run).out << (run).err
