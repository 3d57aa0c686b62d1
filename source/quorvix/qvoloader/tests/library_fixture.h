/* Helpers for the library and reader-entry tests: documents built as main databases and saved
 * with QVO_write_file into a temporary folder (each may link blocks of the others), reads that
 * collect their reports and console lines, and a fixture that starts the kernel and the reader's
 * registrations and frees everything afterwards. */
#pragma once

#include "datablock_fixture.h"
#include "readfile_doc_writer.h"

#include "QVO_readfile.h"
#include "readfile_library.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_linklist.h"
#include "QVI_listbase.h"

#include "id_types.h"
#include "material_types.h"
#include "mesh_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace qvo_libtest
{

/* A main database the test fills and saves as a document; the kernel frees it. */
struct DocMain {
  Main *main;

  explicit DocMain(const std::string &path = "")
  {
    main = MEM_calloc_struct<Main>("test document main");
    std::strncpy(main->name, path.c_str(), sizeof(main->name) - 1);
  }
  ~DocMain() { QKE_main_destroy(main); }
  DocMain(const DocMain &) = delete;
  DocMain &operator=(const DocMain &) = delete;

  /* A new block of code with one user (kernel creation: a zeroed record, unique name). */
  template <typename T> T *add(short code, const char *name)
  {
    return reinterpret_cast<T *>(
        QKE_id_create_in_list(QKE_main_list_of_idcode(main, code), code, name));
  }
  /* A library record with the name a user gave and the absolute file name. */
  Library *library(const std::string &name, const std::string &filename)
  {
    Library *lib =
        reinterpret_cast<Library *>(QKE_id_create_in_list(&main->libraries, ID_LI, "lib"));
    std::strncpy(lib->name, name.c_str(), sizeof(lib->name) - 1);
    std::strncpy(lib->filename, filename.c_str(), sizeof(lib->filename) - 1);
    return lib;
  }
  /* A block of lib that the document uses directly, as linking leaves it. */
  template <typename T> T *add_linked(Library *lib, short code, const char *name)
  {
    T *block = add<T>(code, name);
    ID *id = reinterpret_cast<ID *>(block);
    id->lib = lib;
    id->flag |= ID_FLAG_EXTERN;
    return block;
  }
  /* One material slot of a mesh, holding a user of ma. */
  static void assign_material(Mesh *me, Material *ma)
  {
    me->mat = MEM_calloc_array<Material *>(1, "test material slots");
    me->mat[0] = ma;
    me->totcol = 1;
  }
  void save(const std::string &path)
  {
    std::strncpy(main->name, path.c_str(), sizeof(main->name) - 1);
    ASSERT_EQ(QVO_write_file(main, path.c_str(), 0, nullptr), 1) << path;
  }
};

/* Every message of the list, in order; the list is emptied. */
inline std::vector<std::string> take_reports(ReportList *reports)
{
  std::vector<std::string> out;
  for (Report *r = static_cast<Report *>(reports->list.first); r; r = r->next) {
    out.push_back(r->message);
  }
  QKE_report_list_clear(reports);
  return out;
}

inline bool contains(const std::vector<std::string> &list, const std::string &text)
{
  for (const std::string &s : list) {
    if (s == text) {
      return true;
    }
  }
  return false;
}

inline int count_of(const std::string &haystack, const std::string &needle)
{
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    n++;
  }
  return n;
}

/* The strings of a name list in list order; the list (system-heap strings) is freed. */
inline std::vector<std::string> take_names(LinkNode *list)
{
  std::vector<std::string> out;
  for (LinkNode *node = list; node; node = node->next) {
    out.push_back(static_cast<const char *>(node->value));
  }
  QVI_linknode_free_all(list, std::free);
  return out;
}

inline void write_bytes(const std::string &path, const qvo_test::Bytes &bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

template <typename T> T *first_of(Main *main, short code)
{
  return static_cast<T *>(QKE_main_list_of_idcode(main, code)->first);
}

/* Kernel frees and reader slots installed, a current main database, a temporary folder, and the
 * reads of the test freed afterwards. */
struct LibraryFixture : testing::Test {
  TempDir dir;
  ReportList reports;
  std::vector<QuorvFileData *> results;
  QVO_ReadHooks saved_read_hooks = {};

  void SetUp() override
  {
    QKE_kernel_init();
    QKE_geometry_init();
    QVO_register_datablock_types();
    QVO_install_pose_releases();
    saved_read_hooks = QVO_read_hooks;
    QKE_globals_init();
    QKE_report_list_init(&reports, RPT_STORE);
  }

  void TearDown() override
  {
    for (QuorvFileData *qfd : results) {
      QVO_free_document_data(qfd);
    }
    QKE_report_list_clear(&reports);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QVO_read_hooks = saved_read_hooks;
  }

  std::string path(const std::string &name) const { return (dir / name).string(); }

  /* A whole read of the document at path; the fixture frees the result. */
  QuorvFileData *read_file(const std::string &file)
  {
    QuorvFileData *qfd = QVO_read_document_file(file.c_str(), &reports);
    if (qfd) {
      results.push_back(qfd);
    }
    return qfd;
  }
  /* The same, with what it printed on the console. */
  QuorvFileData *read_file_printing(const std::string &file, std::string *console)
  {
    testing::internal::CaptureStdout();
    QuorvFileData *qfd = read_file(file);
    *console = testing::internal::GetCapturedStdout();
    return qfd;
  }
};

} // namespace qvo_libtest
