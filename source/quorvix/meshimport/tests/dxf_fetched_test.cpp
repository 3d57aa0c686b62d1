/* Drawings of Debian's librecad-data read against the vertex and edge totals that ezdxf's
 * entities call for (tests/data/dxf_counts.py states the rule per entity); the ones whose
 * structure ezdxf finds broken give the reader's parse report. */
#include "import_fixture.h"

#include "import_intern.h"

#include "debian_package.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace
{

/* The folders of the package whose drawings are compared. */
const char *const DXF_FOLDERS[] = {"library/misc", "library/block", "library/algoritm",
                                   "library/elektro/diode", "library/plan/doors", "library/sheets"};

struct Totals {
  long verts = -1, edges = -1;
};

std::map<std::string, Totals> ezdxf_totals(const std::vector<std::string> &files)
{
  std::string command = "/usr/bin/python3 '" QV_IMPORT_TEST_DATA "/dxf_counts.py'";
  for (const std::string &file : files) {
    command += " '" + file + "'";
  }
  std::map<std::string, Totals> out;
  FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  char buffer[4096];
  while (std::fgets(buffer, sizeof(buffer), pipe)) {
    std::istringstream line(buffer);
    std::string path;
    Totals totals;
    if (line >> path >> totals.verts >> totals.edges) {
      out[path] = totals;
    }
  }
  pclose(pipe);
  return out;
}

} // namespace

TEST_F(ImportTest, FetchedDrawingsMatchEzdxfsEntityCounts)
{
  std::string why;
  const std::string root = imb_test::debian_package_root(QV_IMPORT_TEST_CACHE, "librecad-data", &why);
  if (root.empty()) {
    GTEST_SKIP() << why;
  }
  if (system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-ezdxf is not installed";
  }
  std::vector<std::string> files;
  for (const char *folder : DXF_FOLDERS) {
    for (const auto &entry : std::filesystem::directory_iterator(root + "/usr/share/librecad/" + folder)) {
      if (entry.path().extension() == ".dxf") {
        files.push_back(entry.path().string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 50u);
  const std::map<std::string, Totals> expected = ezdxf_totals(files);
  ASSERT_EQ(expected.size(), files.size());

  long total = 0;
  for (const std::string &path : files) {
    SCOPED_TRACE(path);
    TearDown();
    SetUp();
    ASSERT_EQ(dxf_test_file(path.c_str()), 1);
    const std::string console = console_of([&] { dxf_read(nullptr, path.c_str()); });
    if (expected.at(path).verts < 0) {
      /* A section that ends twice: the reader stops at the stray groups behind it. */
      EXPECT_NE(console.find("Error parsing dxf, near line"), std::string::npos) << console;
      EXPECT_EQ(object_count(), 0);
      continue;
    }
    EXPECT_EQ(console.find("Error"), std::string::npos) << console;
    long verts = 0, edges = 0;
    for (ID *id = static_cast<ID *>(QKE_globals.main->meshes.first); id; id = static_cast<ID *>(id->next)) {
      const Mesh *me = reinterpret_cast<const Mesh *>(id);
      verts += me->totvert;
      edges += me->totedge;
    }
    EXPECT_EQ(verts, expected.at(path).verts);
    EXPECT_EQ(edges, expected.at(path).edges);
    total += verts;
  }
  EXPECT_GT(total, 0);
}
