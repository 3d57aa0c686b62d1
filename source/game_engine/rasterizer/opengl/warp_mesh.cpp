#include "DV_WarpMesh.h"

#include <GL/gl.h>

#include <cmath>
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

/* The whole text as a number, blanks after it allowed; false for "abc" or "1x". */
bool number(const std::string &text, double *r_value)
{
  const char *start = text.c_str();
  char *end = nullptr;
  *r_value = std::strtod(start, &end);
  if (end == start) {
    return false;
  }
  while (*end == ' ' || *end == '\t' || *end == '\r') {
    end++;
  }
  return *end == '\0';
}

bool numbers(const std::vector<std::string> &texts, double *r_values)
{
  for (size_t i = 0; i < texts.size(); i++) {
    if (!number(texts[i], &r_values[i])) {
      /* The text comes from a document: say which value, never read it as 0. */
      std::printf("Dome Error: Warp Mesh File with a value that is not a number: \"%s\".\n",
                  texts[i].c_str());
      return false;
    }
  }
  return true;
}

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
  double header[3];
  if (!numbers({lines[0], size[0], size[1]}, header)) {
    return false;
  }
  /* an unknown mode is refused when the mesh is drawn */
  mode = std::isfinite(header[0]) && std::fabs(header[0]) < 1e9 ? int(header[0]) : -1;
  const double wanted_columns = header[1];
  const double wanted_rows = header[2];
  /* The counts come from a document: refuse what no grid can be before making one. */
  if (!(wanted_columns >= 0.0) || !(wanted_rows >= 0.0) || wanted_columns > INT32_MAX ||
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
    double v[5];
    if (!numbers(values, v)) {
      nodes.clear();
      return false;
    }
    WarpMeshNode &node = nodes[size_t(n / columns)][size_t(n % columns)];
    node.x = v[0];
    node.y = v[1];
    node.u = v[2];
    node.v = v[3];
    node.i = v[4];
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
  /* No cell spans fewer than two columns; the polar wrap below divides by their count. */
  if (columns < 2) {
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
