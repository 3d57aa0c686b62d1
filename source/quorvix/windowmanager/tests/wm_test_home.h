/* A fresh temporary HOME (also TEMP, so recovery and autosave files stay inside) with the
 * kernel's globals started in it, for tests that read and write documents and the recent-files
 * list. */
#pragma once

#include "QKE_global.h"
#include "QKE_kernel.h"

#include "userdef_types.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

struct WmTestHome {
  std::filesystem::path home;
  std::string saved_home, saved_temp;
  bool had_home = false, had_temp = false;
  UserDef saved_userdef = {};

  void enter(const char *prefix)
  {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    const char *made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr) << pattern << ": " << std::strerror(errno);
    home = made;
    const char *h = std::getenv("HOME");
    had_home = h != nullptr;
    saved_home = h ? h : "";
    setenv("HOME", home.c_str(), 1);
    const char *t = std::getenv("TEMP");
    had_temp = t != nullptr;
    saved_temp = t ? t : "";
    setenv("TEMP", home.c_str(), 1);
    QKE_globals_init();
    QKE_kernel_init();
    saved_userdef = QKE_userdef;
    QKE_userdef.recent_files = 10;
    QKE_userdef.versions = 0;
  }
  void leave()
  {
    QKE_userdef = saved_userdef;
    /* An unset HOME stays unset: an empty one would send later tests to the passwd home. */
    if (had_home) {
      setenv("HOME", saved_home.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    if (had_temp) {
      setenv("TEMP", saved_temp.c_str(), 1);
    } else {
      unsetenv("TEMP");
    }
    if (!home.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(home, ec);
    }
  }
};
