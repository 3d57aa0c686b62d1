/* libFuzzer target of loading script source: each input is a script file, compiled (never run)
 * as a file the way -P and a script space take it, and loaded as a text then compiled the way a
 * text block is run or imported. A zero byte is refused with its file and line rather than cut
 * at. A crash, a sanitizer report or a guarded block left allocated is a finding. */
#include "QPY_api.h"
#include "qpy_intern.h"

#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_text.h"
#include "RNA_access.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"
#include "QVI_sysdirs.h"

#include "report_types.h"
#include "text_types.h"

#include "qv_fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static bContext *fuzz_context = nullptr;

static const std::string &fuzz_path()
{
  static const std::string path = qv_fuzz::input_file_path("qv_script_fuzz", ".py");
  return path;
}

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  QKE_kernel_init();
  QKE_geometry_init();
  QKE_anim_hooks_install();
  QKE_globals_init();
  RNA_init();
  QPY_hooks_install();
  QVI_sysdirs_set_system_data_folder(QV_RELEASE_DIR);
  fuzz_context = CTX_create();
  CTX_set_main(fuzz_context, QKE_globals.main);
  QPY_context_assign(fuzz_context);
  const char *argv[] = {"quorvix", "-b"};
  QPY_interpreter_start(2, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FILE *f = std::fopen(fuzz_path().c_str(), "wb");
  if (!f) {
    return 0;
  }
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) {
    return 0;
  }
  const size_t blocks_before = MEM_blocks_in_use();
  PyGILState_STATE lock;
  qpy_context_enter(fuzz_context, &lock);
  PyObject *code = qpy_file_compile(fuzz_path().c_str());
  Py_XDECREF(code);
  PyErr_Clear();

  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  if (Text *text = QKE_text_load_reported(fuzz_path().c_str(), nullptr, &reports)) {
    qpy_text_compile(text);
    PyErr_Clear();
    Py_XDECREF(static_cast<PyObject *>(text->compiled));
    text->compiled = nullptr;
    QKE_id_free_from_list(&QKE_globals.main->texts, &text->id);
  }
  QKE_report_list_clear(&reports);
  qpy_context_leave(fuzz_context, &lock);

  MEM_fuzz_check_blocks(blocks_before, "the script");
  return 0;
}
