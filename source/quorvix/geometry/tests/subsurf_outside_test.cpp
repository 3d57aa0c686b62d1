/* The subdivided points of the kernel against an outside implementation: OpenSubdiv's
 * hbr_baseline (opensubdiv-tools) writes every level of its built-in shapes as OBJ files. Our
 * finest points must equal its vertices as point sets. Sharpness is fed as crease. */
#include "CCGSubSurf.h"
#include "subsurf_kernel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

bool read_control_mesh(const std::string &path, TestControlMesh &m)
{
  std::ifstream in(path);
  if (!in) {
    return false;
  }
  std::string line;
  std::vector<std::array<uint32_t, 3>> creases; /* v0, v1, sharpness x 1000 */
  std::vector<std::pair<std::pair<uint32_t, uint32_t>, float>> sharp;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "v") {
      std::array<float, 3> co;
      s >> co[0] >> co[1] >> co[2];
      m.verts.push_back(co);
    }
    else if (tag == "f") {
      std::vector<uint32_t> f;
      uint32_t i;
      while (s >> i) {
        f.push_back(i - 1);
      }
      m.faces.push_back(f);
    }
    else if (tag == "t") {
      std::string kind, counts;
      s >> kind >> counts;
      if (kind == "crease") {
        uint32_t a, b;
        float value;
        s >> a >> b >> value;
        sharp.push_back({{a, b}, value});
      }
    }
  }
  m.add_face_edges();
  for (const auto &c : sharp) {
    const int e = m.edge_index(c.first.first, c.first.second);
    if (e < 0) {
      return false;
    }
    m.creases[size_t(e)] = c.second;
  }
  return true;
}

std::vector<std::array<float, 3>> read_obj_points(const std::string &path)
{
  std::vector<std::array<float, 3>> pts;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "v") {
      std::array<float, 3> co;
      s >> co[0] >> co[1] >> co[2];
      pts.push_back(co);
    }
  }
  return pts;
}

/* Every finest point once: vertices, inner edge points, centres, inner interior-edge and grid
 * points. */
std::vector<std::array<float, 3>> kernel_points(CCGSubsurf *ss)
{
  std::vector<std::array<float, 3>> pts;
  auto push = [&](void *p) {
    const float *co = (const float *)p;
    pts.push_back({co[0], co[1], co[2]});
  };
  const int Ez = CCG_get_edge_size(ss), G = CCG_get_grid_size(ss);
  CCGSubsurfIterator *it;
  for (it = CCG_get_vertex_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    push(CCG_get_vertex_data(ss, (CCGSubsurfVertex *)CCG_iterator_get_current(it)));
  }
  CCG_iterator_free(it);
  for (it = CCG_get_edge_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    for (int x = 1; x < Ez - 1; x++) {
      push(CCG_get_edge_data(ss, (CCGSubsurfEdge *)CCG_iterator_get_current(it), x));
    }
  }
  CCG_iterator_free(it);
  for (it = CCG_get_face_iterator(ss); !CCG_iterator_is_stopped(it); CCG_iterator_next(it)) {
    CCGSubsurfFace *f = (CCGSubsurfFace *)CCG_iterator_get_current(it);
    push(CCG_get_face_center_data(f));
    for (int S = 0; S < CCG_get_face_num_verts(f); S++) {
      for (int x = 1; x < G - 1; x++) {
        push(CCG_get_face_grid_edge_data(ss, f, S, x));
      }
      for (int y = 1; y < G - 1; y++) {
        for (int x = 1; x < G - 1; x++) {
          push(CCG_get_face_grid_data(ss, f, S, x, y));
        }
      }
    }
  }
  CCG_iterator_free(it);
  return pts;
}

/* Index of the nearest point of b to p and its distance. */
float nearest(const std::array<float, 3> &p, const std::vector<std::array<float, 3>> &b)
{
  float best = 1e30f;
  for (const auto &q : b) {
    const float d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                              (p[2] - q[2]) * (p[2] - q[2]));
    best = d < best ? d : best;
  }
  return best;
}

}  // namespace

TEST(SubsurfOutside, FinestPointsEqualHbrBaseline)
{
  if (std::system("command -v hbr_baseline > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "hbr_baseline (Debian package opensubdiv-tools) is not installed";
  }
  /* The shapes with integer creases off boundaries. Its edge-only shapes all end a crease on a
   * boundary vertex, which it treats as a corner (boundary edges count as sharp) where ours
   * keeps the boundary rule; this build reads no OBJ of ours. */
  const char *shapes[] = {"catmark_cube", "catmark_cube_creases0"};
  const std::string work = std::string(QV_TEST_WORK_DIR) + "/hbr_baseline";
  std::system(("mkdir -p '" + work + "'").c_str());
  int shapeIndex = 0;
  for (const char *shape : shapes) {
    SCOPED_TRACE(shape);
    /* hbr_baseline numbers its shapes in its usage text. */
    const std::string find = "hbr_baseline 2>&1 | grep ' : " + std::string(shape) +
                             "$' | sed 's/ *\\([0-9]*\\) :.*/\\1/'";
    FILE *pipe = popen(find.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    if (fscanf(pipe, "%d", &shapeIndex) != 1) {
      shapeIndex = -1;
    }
    pclose(pipe);
    ASSERT_GE(shapeIndex, 0) << "hbr_baseline lists no shape " << shape;
    const std::string run = "cd '" + work + "' && hbr_baseline -shape " +
                            std::to_string(shapeIndex) + " -scheme catmark > /dev/null 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0);

    TestControlMesh m;
    ASSERT_TRUE(read_control_mesh(std::string(QV_GEOMETRY_TEST_DATA) + "/hbr_" + shape + ".obj",
                                  m));
    for (int levels = 1; levels <= 3; levels++) {
      SCOPED_TRACE(levels);
      /* Its file of level k holds k + 1 subdivision steps. */
      const auto theirs = read_obj_points(work + "/" + shape + "_level" +
                                          std::to_string(levels - 1) + ".obj");
      CCGSubsurf *ss = test_kernel(levels);
      ASSERT_EQ(test_sync(ss, m), 0);
      const auto ours = kernel_points(ss);
      CCG_subsurf_free(ss);
      ASSERT_EQ(ours.size(), theirs.size());
      float worst = 0.0f;
      for (const auto &p : theirs) {
        worst = std::fmax(worst, nearest(p, ours));
      }
      for (const auto &p : ours) {
        worst = std::fmax(worst, nearest(p, theirs));
      }
      EXPECT_LT(worst, 1e-5f);
    }
  }
}
