/* STL files of Debian packages read against admesh's facet counts and assimp's raw vertex
 * counts; the broken ones give their report and build nothing. */
#include "import_fixture.h"

#include "debian_package.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace
{

/* The first number after key in the output of command, or -1. */
long tool_number(const std::string &command, const std::string &key, int field)
{
  // The command runs through a shell, so callers quote paths themselves. Its standard error is
  // thrown away, so the key is searched for in normal output alone.
  FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  std::string output;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    output.append(buffer, got);
  }
  // The exit status is not looked at: a tool that fails shows up as a missing key, and so as -1.
  pclose(pipe);
  size_t at = output.find(key);
  if (at == std::string::npos) {
    return -1;
  }
  at += key.size();
  // Fields count from 1 and are runs of digits, so a sign or a decimal point ends one. With " : 12
  // 7" after the key, field 1 gives 12; field 2 steps past 12 and gives 7.
  for (int i = 0; i < field; i++) {
    at = output.find_first_of("0123456789", at);
    if (at == std::string::npos) {
      return -1;
    }
    if (i + 1 < field) {
      at = output.find_first_not_of("0123456789", at);
    }
  }
  return std::strtol(output.c_str() + at, nullptr, 10);
}

std::vector<std::string> stl_files(const std::string &root)
{
  std::vector<std::string> files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && stl_name_has_extension(entry.path().c_str())) {
      files.push_back(entry.path().string());
    }
  }
  // Directory iteration has no fixed order; sorting makes each run read the files in the same
  // sequence.
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace

// The parameter is the name of a Debian package, and each package becomes one test over all its
// STL files.
class FetchedStlTest : public ImportTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(FetchedStlTest, MatchesAdmeshAndAssimp)
{
  if (access("/usr/bin/admesh", X_OK) != 0 || access("/usr/bin/assimp", X_OK) != 0) {
    GTEST_SKIP() << "admesh and assimp (packages admesh, assimp-utils) are not installed";
  }
  std::string why;
  const std::string root = imb_test::debian_package_root(QV_IMPORT_TEST_CACHE, GetParam(), &why);
  if (root.empty()) {
    GTEST_SKIP() << why;
  }
  const std::vector<std::string> files = stl_files(root + "/usr/share");
  // Without this check a package that holds no STL files would pass with nothing compared.
  ASSERT_FALSE(files.empty()) << GetParam() << " holds no STL file";

  /* Broken files, with the report each gives. */
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"/stl/empty.stl", "Failed reading file: premature end of file."},
      {"/stl/unparseable.stl", "Line "},
      {"/stl/invalidvertex.stl", "Bad vertex!"},
      /* A facet of four vertices: the fourth stands where "endloop" must. */
      {"/stl/toomanyvertices.stl", "Line 91: Bad endloop!"},
  };
  for (const std::string &path : files) {
    // Objects of earlier files stay in the global list, so each file is judged by what it adds to
    // this count.
    const int objects_before = object_count();
    std::string console;
    int result = 0;
    console = console_of([&] { result = QKE_read_foreign_file(nullptr, path.c_str()); });
    // 1 means that the file was taken as an STL file, not that a mesh came of it: the broken files
    // below return it too.
    EXPECT_EQ(result, 1) << path;
    int faces = 0, verts = 0;
    int index = 0;
    for (Object *ob = static_cast<Object *>(QKE_globals.main->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next), index++) {
      // Entries from position objects_before on are counted as this file's, which relies on new
      // objects standing at the end of the list.
      if (index >= objects_before) {
        faces += static_cast<Mesh *>(ob->data)->totface;
        verts += static_cast<Mesh *>(ob->data)->totvert;
      }
    }
    const auto bad = std::find_if(broken.begin(), broken.end(), [&](const auto &b) {
      // Compares the end of the path. The leading slash in the key makes whole names match:
      // "/stl/empty.stl" does not match a file called "nonempty.stl".
      return path.size() > b.first.size() &&
             path.compare(path.size() - b.first.size(), b.first.size(), b.first) == 0;
    });
    if (bad != broken.end()) {
      EXPECT_EQ(object_count(), objects_before) << path;
      EXPECT_NE(console.find(bad->second), std::string::npos) << path << ": " << console;
      EXPECT_NE(console.find("Error: "), std::string::npos) << path << ": " << console;
      continue;
    }
    // The quotes keep a path with spaces one argument in the shell that popen starts.
    const std::string quoted = "'" + path + "'";
    const long admesh_facets = tool_number("admesh " + quoted, "Number of facets", 1);
    // The newline in the key ties it to the start of a line, so a longer label that ends in
    // "Vertices:" is passed over.
    const long assimp_verts = tool_number("assimp info " + quoted + " -r", "\nVertices:", 1);
    if (admesh_facets < 0) {
      /* A text file of no facets at all: an empty mesh. */
      EXPECT_EQ(faces, 0) << path;
      // Must be 0 and not -1, which shows that assimp did read the file and found it empty.
      EXPECT_EQ(assimp_verts, 0) << path;
      continue;
    }
    EXPECT_TRUE(console.empty()) << path << ": " << console;
    EXPECT_EQ(object_count(), objects_before + 1) << path;
    EXPECT_EQ(faces, admesh_facets) << path;
    EXPECT_EQ(verts, assimp_verts) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Packages, FetchedStlTest,
                         ::testing::Values("openscad-testing-data", "prusa-slicer"),
                         [](const auto &info) {
                           std::string name = info.param;
                           // Test names may hold letters, digits and underscores, so
                           // "prusa-slicer" becomes "prusa_slicer".
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });
