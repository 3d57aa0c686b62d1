/* The Inventor models of Debian's inventor-data read by leesInventor, whatever their version,
 * against Coin's triangles of the same face sets; the binary ones are not taken. */
#include "import_fixture.h"

#include "inventor_intern.h"

#include "QKE_displist.h"

#include "debian_package.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTriangleStripSet.h>

#include <algorithm>
#include <filesystem>

/* Coin keeps some of its start-up records until exit; they are not ours. */
extern "C" const char *__lsan_default_suppressions()
{
  return "leak:libCoin.so\n";
}

namespace
{

std::vector<std::string> inventor_files(const std::string &root, bool ascii)
{
  std::vector<std::string> files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".iv") {
      continue;
    }
    char head[32] = {};
    if (FILE *file = std::fopen(entry.path().c_str(), "rb")) {
      if (std::fread(head, 1, 31, file) == 0) {
        head[0] = '\0';
      }
      std::fclose(file);
    }
    if ((std::strstr(head, "ascii") != nullptr) == ascii && std::strncmp(head, "#Inventor", 9) == 0) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

/* Triangles Coin makes of the face and triangle-strip sets, indexed or not, whether they take
 * their points from a coordinate node or from their own vertexProperty. A shape drawn again
 * through USE counts once: the reader keeps no names. */
struct TriangleCount {
  std::map<const SoNode *, int> passes;
  long count = 0;
};

SoCallbackAction::Response count_pass(void *user, SoCallbackAction *, const SoNode *node)
{
  TriangleCount *tc = static_cast<TriangleCount *>(user);
  tc->passes[node]++;
  return SoCallbackAction::CONTINUE;
}

void count_triangle(void *user, SoCallbackAction *action, const SoPrimitiveVertex *,
                    const SoPrimitiveVertex *, const SoPrimitiveVertex *)
{
  TriangleCount *tc = static_cast<TriangleCount *>(user);
  if (tc->passes[action->getCurPathTail()] == 1) {
    tc->count++;
  }
}

long coin_triangles(const std::string &path)
{
  SoInput in;
  if (!in.openFile(path.c_str())) {
    return -1;
  }
  SoSeparator *root = SoDB::readAll(&in);
  if (root == nullptr) {
    return -1;
  }
  root->ref();
  TriangleCount tc;
  SoCallbackAction action;
  for (SoType type : {SoIndexedFaceSet::getClassTypeId(), SoIndexedTriangleStripSet::getClassTypeId(),
                      SoFaceSet::getClassTypeId(), SoTriangleStripSet::getClassTypeId()}) {
    action.addPreCallback(type, count_pass, &tc);
    action.addTriangleCallback(type, count_triangle, &tc);
  }
  action.apply(root);
  root->unref();
  return tc.count;
}

} // namespace

TEST_F(ImportTest, FetchedInventorModelsMatchCoinsTriangles)
{
  std::string why;
  const std::string root = imb_test::debian_package_root(QV_IMPORT_TEST_CACHE, "inventor-data", &why);
  if (root.empty()) {
    GTEST_SKIP() << why;
  }
  SoDB::init();
  const std::vector<std::string> ascii = inventor_files(root, true);
  ASSERT_FALSE(ascii.empty());
  long total = 0;
  for (const std::string &path : ascii) {
    SCOPED_TRACE(path);
    ListBase dlist = {nullptr, nullptr};
    Object *surface = nullptr;
    const std::string console = console_of([&] { leesInventor(path.c_str(), nullptr, &dlist, &surface); });
    EXPECT_EQ(console.find("Error"), std::string::npos) << console;
    long triangles = 0;
    for (DisplayList *dl = static_cast<DisplayList *>(dlist.first); dl; dl = dl->next) {
      if (dl->type == DL_TRIANGLES) {
        triangles += dl->parts;
      }
      else if (dl->type == DL_POLYGON && dl->points >= 3) {
        triangles += long(dl->parts) * (dl->points - 2);
      }
    }
    EXPECT_EQ(triangles, coin_triangles(path));
    total += triangles;
    console_of([&] { iv_displists_to_meshes(nullptr, &dlist, surface); });
    EXPECT_EQ(dlist.first, nullptr);
  }
  EXPECT_GT(total, 0);
  EXPECT_GT(object_count(), 0);

  /* Binary Inventor files are no foreign mesh files. */
  const std::vector<std::string> binary = inventor_files(root, false);
  ASSERT_FALSE(binary.empty());
  for (const std::string &path : binary) {
    SCOPED_TRACE(path);
    if (std::strstr(path.c_str(), "V1.0") == nullptr) {
      EXPECT_EQ(QKE_read_foreign_file(nullptr, path.c_str()), 0);
    }
  }
}
