/* Warp meshes read from a document's text: the refusals with their console lines, grid sizes,
 * separators, cells removed by a negative intensity and unsupported modes. */
#include "DV_WarpMesh.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Builds the mode line, the line with the two counts, and node_lines copies of one node line. The
// number of node lines is given apart from the counts, so a text can announce more nodes than it
// holds or carry more than it needs.
std::string grid_text(int mode, int columns, int rows, int node_lines, const char *node)
{
  std::string text = std::to_string(mode) + "\n" + std::to_string(columns) + " " +
                     std::to_string(rows) + "\n";
  for (int i = 0; i < node_lines; i++) {
    text += std::string(node) + "\n";
  }
  return text;
}

// These must match what Read prints byte for byte, newline included, because the tests compare the
// whole captured output.
const char *const insufficient = "Dome Error: Warp Mesh File with insufficient data!\n";
const char *const incorrect =
    "Dome Error: Warp Mesh File incorrect. The second line should contain: width height.\n";
const char *const wrong_fields =
    "Dome Error: Warp Mesh File with wrong number of fields. You should use 5: x y u v i.\n";

TEST(WarpMesh, TextsAreReadOrRefusedWithTheirLine)
{
  // The columns and rows of a Row are compared only when read is true; refused texts leave them 0.
  struct Row {
    const char *name;
    std::string text;
    bool read;
    const char *printed;
    int columns, rows;
  };
  // Read wants at least six lines and at least two more lines than nodes. The 1 x 3 grid has 2 + 3
  // = 5 lines, enough for its nodes but below the minimum; 40 x 30 needs 1,202. Two blanks between
  // the counts cut "2  2" into three pieces, one of them empty. The replace call swaps "1 1" for
  // 4294967297, which would wrap to 1 in 32 bits, so it has to be refused while still a double. A
  // nan parses as a number and fails the range check instead.
  const Row rows[] = {
      {"five lines, even of a 1 x 3 grid", grid_text(2, 1, 3, 3, "0 0 0 0 1"), false,
       insufficient, 0, 0},
      {"40 x 30 with 1,200 node lines", grid_text(2, 40, 30, 1200, "0 0 0 0 1"), true, "", 40,
       30},
      {"40 x 30 with 1,199 node lines", grid_text(2, 40, 30, 1199, "0 0 0 0 1"), false,
       insufficient, 0, 0},
      {"two blanks between the counts", "2\n2  2\na\nb\nc\nd\n", false, incorrect, 0, 0},
      {"one tab between the counts", "2\n2\t2\n0\t0\t0\t0\t1\n0 0 0 0 1\n0 0 0 0 1\n0 0 0 0 1\n",
       true, "", 2, 2},
      {"a sixth field", grid_text(2, 2, 2, 4, "0 0 0 0 1 7"), false, wrong_fields, 0, 0},
      {"trailing carriage returns", grid_text(2, 2, 2, 4, "0 0 0 0 1\r"), true, "", 2, 2},
      {"negative rows", grid_text(2, 2, -2, 4, "0 0 0 0 1"), false, incorrect, 0, 0},
      {"negative columns", grid_text(2, -2, 2, 4, "0 0 0 0 1"), false, incorrect, 0, 0},
      /* 65,536 x 65,536 nodes overflow 32 bits to 0: a grid of 4 lines must not pass. */
      {"rows x columns beyond 32 bits", grid_text(2, 65536, 65536, 4, "0 0 0 0 1"), false,
       insufficient, 0, 0},
      {"counts beyond 32 bits", grid_text(2, 1, 1, 4, "0 0 0 0 1").replace(2, 3, "4294967297 1"),
       false, incorrect, 0, 0},
      {"mode 3 reads", grid_text(3, 2, 2, 4, "0 0 0 0 1"), true, "", 2, 2},
      {"a node value that is no number", grid_text(2, 2, 2, 4, "0 0 x 0 1"), false,
       "Dome Error: Warp Mesh File with a value that is not a number: \"x\".\n", 0, 0},
      {"a count that is no number", "2\n2 2z\n0 0 0 0 1\n0 0 0 0 1\n0 0 0 0 1\n0 0 0 0 1\n",
       false, "Dome Error: Warp Mesh File with a value that is not a number: \"2z\".\n", 0, 0},
      {"a count that is not finite", "2\nnan 2\n0 0 0 0 1\n0 0 0 0 1\n0 0 0 0 1\n0 0 0 0 1\n",
       false, incorrect, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_WarpMesh mesh;
    // Read reports through printf, so the capture starts before it and is closed by
    // GetCapturedStdout before the next row opens its own.
    testing::internal::CaptureStdout();
    const bool read = mesh.Read(row.text);
    // Accepted texts have an empty expected line, so this also checks that a successful read is
    // silent.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
    EXPECT_EQ(read, row.read);
    if (read) {
      EXPECT_EQ(mesh.columns, row.columns);
      EXPECT_EQ(mesh.rows, row.rows);
      EXPECT_EQ(int(mesh.nodes.size()), row.rows);
    }
    else {
      // A bad node line is noticed after the grid has been allocated; the refusal must still leave
      // no half-filled grid behind.
      EXPECT_TRUE(mesh.nodes.empty());
    }
  }
}

TEST(WarpMesh, NodesAreReadRowByRow)
{
  DV_WarpMesh mesh;
  // With 3 columns, node n lands in row n / 3, column n % 3: the fourth line (n = 3) becomes
  // nodes[1][0] with intensity 0.5, the fifth nodes[1][1] with u 0.5.
  ASSERT_TRUE(mesh.Read("2\n3 2\n0 0 0 0 1\n1 0 0.5 0 1\n2 0 1 0 1\n0 1 0 1 0.5\n1 1 0.5 1 1\n"
                        "2 1 1 1 1\n"));
  EXPECT_DOUBLE_EQ(mesh.nodes[0][2].x, 2.0);
  EXPECT_DOUBLE_EQ(mesh.nodes[1][0].i, 0.5);
  EXPECT_DOUBLE_EQ(mesh.nodes[1][1].u, 0.5);
}

TEST(WarpMesh, ANegativeIntensityRemovesTheFourCellsAroundItsNode)
{
  DV_WarpMesh mesh;
  // 3 x 3 nodes span 2 x 2 cells, and the centre node is a corner of all four, so changing it
  // alone decides between four cells and none.
  ASSERT_TRUE(mesh.Read(grid_text(2, 3, 3, 9, "0 0 0 0 1")));
  EXPECT_EQ(mesh.Cells().size(), 4u);
  mesh.nodes[1][1].i = 0.0;
  EXPECT_EQ(mesh.Cells().size(), 4u) << "intensity 0 draws black";
  mesh.nodes[1][1].i = -1.0;
  EXPECT_EQ(mesh.Cells().size(), 0u);
}

TEST(WarpMesh, UnsupportedModesAndThinGridsDrawNothing)
{
  struct Row {
    const char *name;
    int mode, columns, rows;
    const char *printed;
  };
  // The mode is checked before the grid size, so just the first row prints a line. The thin grids
  // give an empty result in silence; with 0 columns the early return also keeps the polar wrap
  // from taking a remainder by 0.
  const Row rows[] = {
      {"mode 3", 3, 3, 3,
       "Dome Error: Warp Mode 3 unsupported. Try 1 for Polar Mesh or 2 for Fisheye.\n"},
      {"one row", 2, 3, 1, ""},
      {"one column", 1, 1, 3, ""},
      {"no columns: polar rows wrap by the column count", 1, 0, 5, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DV_WarpMesh mesh;
    testing::internal::CaptureStdout();
    // Nine node lines fill the 3 x 3 grid and lift the thin grids over the six-line minimum; Read
    // ignores the surplus.
    ASSERT_TRUE(mesh.Read(grid_text(row.mode, row.columns, row.rows, 9, "0 0 0 0 1")));
    EXPECT_TRUE(mesh.Cells().empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
  }
}

} // namespace
