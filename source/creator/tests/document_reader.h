/* For program tests that build or read documents in the test process: the kernels and reader
 * started once for the run, a private folder per test, and lookup of a data block by name. */
#pragma once

#include "QKE_anim.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVO_datablocks.h"

#include "id_types.h"
#include "listbase_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

/* What the test process itself needs to read and write documents, for the whole run. */
struct ReaderStartUp : testing::Environment {
  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_anim_hooks_install();
    QVO_register_datablock_types();
  }
  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
};

/* A fresh folder under the system's temporary one, removed after the test. */
struct ProgramFolderTest : testing::Test {
  std::filesystem::path folder;

  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_program_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    folder = std::filesystem::canonical(pattern);
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

template <typename T> T *named(const ListBase &list, const char *name)
{
  for (ID *id = static_cast<ID *>(list.first); id; id = static_cast<ID *>(id->next)) {
    if (std::strcmp(id->name + 2, name) == 0) {
      return reinterpret_cast<T *>(id);
    }
  }
  return nullptr;
}
