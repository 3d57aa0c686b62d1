/* A fresh main database with the mesh types registered, a temporary folder for the files
 * read, and the console text of the readers' reports. */
#pragma once

#include "QKE_foreign_import.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"

#include "QVI_fileops.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

/* Test files derive their own fixtures from this one. The database is the global one, so
   object_count and first_mesh see whatever the last read put there, and a test that wants an empty
   database again has to run TearDown and SetUp itself. */
class ImportTest : public ::testing::Test
{
protected:
  std::string dir;

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_register_types();
    QKE_mesh_register_types();
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/qmeshimport_XXXXXX";
    /* mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer that
       ends in a null. */
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    dir = buffer.data();
  }

  void TearDown() override
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QVI_file_delete(dir.c_str(), 0, 1);
  }

  /* Writes the bytes unchanged. A failed open marks the test as failed but still returns the path. */
  std::string write_file(const std::string &name, const std::string &bytes) const
  {
    const std::string path = dir + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    return path;
  }

  static int object_count() { return QVI_list_count(&QKE_globals.main->objects); }

  /* Null when there are no objects. The data is cast without looking at the object's type, so call
     it only where the first object is a mesh. */
  static Mesh *first_mesh()
  {
    Object *ob = static_cast<Object *>(QKE_globals.main->objects.first);
    return ob ? static_cast<Mesh *>(ob->data) : nullptr;
  }

  /* What read printed on standard output. */
  template <typename F> static std::string console_of(F read)
  {
    ::testing::internal::CaptureStdout();
    read();
    return ::testing::internal::GetCapturedStdout();
  }
};
