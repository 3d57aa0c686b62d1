#include "DV_WarpMesh.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

/* Cut at every separator: two in a row give an empty piece, one at the end none. */
std::vector<std::string> split(const std::string &text, char separator)
{
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

/* Blanks, or tabs when the line holds no blank. */
std::vector<std::string> fields(const std::string &line)
{
  std::vector<std::string> pieces = split(line, ' ');
  if (pieces.size() == 1) {
    pieces = split(line, '\t');
  }
  return pieces;
}

const char *const insufficient = "Dome Error: Warp Mesh File with insufficient data!\n";

} // namespace

bool DV_WarpMesh::Read(const std::string &text)
{
  nodes.clear();
  const std::vector<std::string> lines = split(text, '\n');
  if (lines.size() <= 5) {
    std::printf("%s", insufficient);
    return false;
  }
  const std::vector<std::string> size = fields(lines[1]);
  if (size.size() != 2) {
    std::printf("Dome Error: Warp Mesh File incorrect. The second line should contain: width "
                "height.\n");
    return false;
  }
  mode = std::atoi(lines[0].c_str());
  const long long wanted_columns = std::atoll(size[0].c_str());
  const long long wanted_rows = std::atoll(size[1].c_str());
  /* The counts come from a document: refuse what no grid can be before making one. */
  if (wanted_columns < 0 || wanted_rows < 0 || wanted_columns > INT32_MAX ||
      wanted_rows > INT32_MAX) {
    std::printf("Dome Error: Warp Mesh File incorrect. The second line should contain: width "
                "height.\n");
    return false;
  }
  const int64_t count = int64_t(wanted_columns) * int64_t(wanted_rows);
  if (int64_t(lines.size()) < count + 2) {
    std::printf("%s", insufficient);
    return false;
  }
  columns = int(wanted_columns);
  rows = int(wanted_rows);
  nodes.assign(size_t(rows), std::vector<WarpMeshNode>(size_t(columns)));
  for (int64_t n = 0; n < count; n++) {
    const std::vector<std::string> values = fields(lines[size_t(n + 2)]);
    if (values.size() != 5) {
      nodes.clear();
      std::printf("Dome Error: Warp Mesh File with wrong number of fields. You should use 5: x y "
                  "u v i.\n");
      return false;
    }
    WarpMeshNode &node = nodes[size_t(n / columns)][size_t(n % columns)];
    node.x = std::atof(values[0].c_str());
    node.y = std::atof(values[1].c_str());
    node.u = std::atof(values[2].c_str());
    node.v = std::atof(values[3].c_str());
    node.i = std::atof(values[4].c_str());
  }
  return true;
}

std::vector<DV_WarpMesh::Cell> DV_WarpMesh::Cells() const
{
  std::vector<Cell> cells;
  if (mode != POLAR && mode != FISHEYE) {
    std::printf("Dome Error: Warp Mode %d unsupported. Try 1 for Polar Mesh or 2 for Fisheye.\n",
                mode);
    std::fflush(stdout);
    return cells;
  }
  for (int r = 0; r + 1 < rows; r++) {
    const int next = mode == POLAR ? (r + 1) % columns : r + 1;
    for (int c = 0; c + 1 < columns; c++) {
      const Cell cell = {{&nodes[r][c], &nodes[next][c], &nodes[next][c + 1], &nodes[r][c + 1]}};
      bool shown = true;
      for (const WarpMeshNode *node : cell.corners) {
        shown = shown && node->i >= 0.0;
      }
      if (shown) {
        cells.push_back(cell);
      }
    }
  }
  return cells;
}

void DV_WarpMesh::DrawNodes(float su, float sv) const
{
  const std::vector<Cell> cells = Cells();
  glBegin(GL_QUADS);
  for (const Cell &cell : cells) {
    for (const WarpMeshNode *node : cell.corners) {
      glColor3f(float(node->i), float(node->i), float(node->i));
      glTexCoord2f(float(node->u * su), float(node->v * sv));
      glVertex3f(float(node->x), float(node->y), 0.0f);
    }
  }
  glEnd();
}
