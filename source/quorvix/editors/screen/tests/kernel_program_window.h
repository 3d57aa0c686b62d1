/* The real program in a window, with the kernel also started in the test itself, for tests that
 * build documents for the program and read back what it saved. */
#pragma once

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVO_datablocks.h"

#include "program_window.h"

#include <filesystem>
#include <initializer_list>

class KernelProgramWindow : public ProgramWindow
{
protected:
  void SetUp() override
  {
    ProgramWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    install_hooks();
    QVO_register_datablock_types();
  }
  void TearDown() override
  {
    const bool made = display != nullptr;
    ProgramWindow::TearDown();
    if (made) {
      QKE_free_all();
      QKE_userdef_free();
    }
  }
  /* The modules above the kernel whose behaviour the test's documents need. */
  virtual void install_hooks() {}

  /* Presses the key and waits until the program has handled it. */
  void press(KeySym sym, std::initializer_list<unsigned long> modifiers = {})
  {
    QV_xtest_key(display, sym, modifiers);
  }
  void click_at(int x, int y, unsigned int which)
  {
    pointer_to(x, y);
    QV_xtest_sync(display);
    button(which, true);
    button(which, false);
    QV_xtest_sync(display);
  }
  /* Ctrl+S, then a copy of the saved document under name in the test's folder; empty when the
   * program wrote nothing. */
  std::filesystem::path save_copy(const std::filesystem::path &document, const char *name)
  {
    return QV_xtest_save_copy(display, document.string(), (folder / name).string());
  }
};
