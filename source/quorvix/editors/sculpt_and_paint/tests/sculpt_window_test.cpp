/* Sculpt mode in the real program under Xvfb: the start-up cube replaced by a flat, finely
 * divided grid in sculpt mode; a left drag over it by XTest raises the vertices under the path,
 * a Shift drag lowers them, ] enlarges the brush by 1/0.9, and Ctrl+Z twice gives back the mesh
 * exactly. Ctrl+S saves; the saved documents are read back. */

#include "editmesh_window_fixture.h"

#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_paint.h"

#include "brush_types.h"

#include <cmath>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int GRID = 40; /* quads a side over (-1, -1) .. (1, 1) */

struct SavedGrid {
  std::vector<std::array<float, 3>> co; /* object space */
  int brush_size = -1;
  MeshWindowView view;
  float obmat[4][4] = {};
};

bool read_grid(const fs::path &path, SavedGrid *out)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  Object *ob = mesh_window_find_object(qfd->main, "Cube");
  if (const Mesh *me = ob ? static_cast<const Mesh *>(ob->data) : nullptr; me && me->mvert) {
    for (int i = 0; i < me->totvert; i++) {
      out->co.push_back({me->mvert[i].co[0], me->mvert[i].co[1], me->mvert[i].co[2]});
    }
    std::memcpy(out->obmat, ob->obmat, sizeof(out->obmat));
  }
  if (qfd->curscene && qfd->curscene->toolsettings && qfd->curscene->toolsettings->sculpt) {
    if (Brush *brush = QKE_paint_active_brush(&qfd->curscene->toolsettings->sculpt->paint)) {
      out->brush_size = brush->size;
    }
  }
  out->view = mesh_window_view(qfd);
  QVO_free_document_data(qfd);
  return ob != nullptr;
}

class SculptWindow : public MeshWindowTest
{
protected:
  fs::path grid_document()
  {
    QuorvFileData *qfd = startup_document();
    if (!qfd) {
      return {};
    }
    Object *ob = mesh_window_find_object(qfd->main, "Cube");
    EXPECT_NE(ob, nullptr);
    if (!ob) {
      QVO_free_document_data(qfd);
      return {};
    }
    Mesh *me = static_cast<Mesh *>(ob->data);
    CustomData_remove_all_of_type(&me->vdata, CDMVert, me->totvert);
    CustomData_remove_all_of_type(&me->edata, CDMEdge, me->totedge);
    CustomData_remove_all_of_type(&me->fdata, CDMFace, me->totface);
    CustomData_remove_all_of_type(&me->fdata, CDMTFace, me->totface);
    CustomData_remove_all_of_type(&me->fdata, CDMCol, me->totface);
    const int side = GRID + 1;
    me->totvert = side * side;
    me->totedge = 0;
    me->totface = GRID * GRID;
    auto *mv = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (int y = 0; y < side; y++) {
      for (int x = 0; x < side; x++) {
        mv[y * side + x].co[0] = -1.0f + 2.0f * float(x) / GRID;
        mv[y * side + x].co[1] = -1.0f + 2.0f * float(y) / GRID;
      }
    }
    CustomData_add_layer_of_type(&me->edata, CDMEdge, CD_ZEROED, nullptr, 0);
    auto *mf = static_cast<MFace *>(
        CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
    for (int y = 0; y < GRID; y++) {
      for (int x = 0; x < GRID; x++) {
        MFace &f = mf[y * GRID + x];
        f.v1 = y * side + x;
        f.v2 = y * side + x + 1;
        f.v3 = (y + 1) * side + x + 1;
        f.v4 = (y + 1) * side + x;
      }
    }
    QKE_mesh_refresh_layer_pointers(me);
    QKE_mesh_build_edges(me, 0);
    QKE_mesh_compute_normals(me->mvert, me->totvert, me->mface, me->totface, nullptr);
    ob->mode = OB_MODE_SCULPT;
    return write_document(qfd, "grid.quorv");
  }

  /* The left button dragged over the grid from object (x0, y) to (x1, y), the modifier held. */
  void drag(const SavedGrid &grid, float x0, float x1, float y, KeySym modifier = 0)
  {
    const KeyCode code = modifier ? XKeysymToKeycode(display, modifier) : 0;
    if (code) {
      XTestFakeKeyEvent(display, code, True, 0);
    }
    for (int step = 0; step <= 20; step++) {
      const float t = float(step) / 20.0f;
      const float local[3] = {x0 + (x1 - x0) * t, y, 0.0f};
      float world[3], px, py;
      QVI_m4_transform_point_to(world, grid.obmat, local);
      ASSERT_TRUE(mesh_window_project(grid.view, world, &px, &py));
      point_at(grid.view, int(px), int(py));
      if (step == 0) {
        XTestFakeButtonEvent(display, 1, True, 0);
        XSync(display, False);
        QV_xtest_sync(display);
      }
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    if (code) {
      XTestFakeKeyEvent(display, code, False, 0);
    }
    XSync(display, False);
    QV_xtest_sync(display);
  }
};

/* The highest and lowest vertex on the row y = line (|x| < 0.5), and the largest height of the
 * vertices farther than 0.6 from it. */
void heights(const SavedGrid &grid, float line, float *near_max, float *near_min, float *far_abs)
{
  *near_max = -1e9f;
  *near_min = 1e9f;
  *far_abs = 0.0f;
  for (const auto &c : grid.co) {
    const float d = std::fabs(c[1] - line);
    if (d < 0.03f && std::fabs(c[0]) < 0.5f) {
      *near_max = std::max(*near_max, c[2]);
      *near_min = std::min(*near_min, c[2]);
    }
    else if (d > 0.6f) {
      *far_abs = std::max(*far_abs, std::fabs(c[2]));
    }
  }
}

TEST_F(SculptWindow, DragsRaiseAndLowerBracketsResizeAndUndoRestoresExactly)
{
  const fs::path document = grid_document();
  ASSERT_FALSE(document.empty());
  open(document);
  ASSERT_FALSE(HasFatalFailure());
  const fs::path start_doc = save_copy(document, "start.quorv");
  ASSERT_FALSE(start_doc.empty()) << "Ctrl+S wrote nothing; program output:\n" << program_output();
  SavedGrid start;
  ASSERT_TRUE(read_grid(start_doc, &start));
  ASSERT_TRUE(start.view.found);
  ASSERT_EQ(start.co.size(), size_t((GRID + 1) * (GRID + 1)));

  drag(start, -0.5f, 0.5f, -0.5f);
  drag(start, -0.5f, 0.5f, 0.5f, XK_Shift_L);
  const fs::path drawn_doc = save_copy(document, "drawn.quorv");
  key(XK_bracketright);
  const fs::path bigger_doc = save_copy(document, "bigger.quorv");
  key(XK_z, {XK_Control_L});
  key(XK_z, {XK_Control_L});
  const fs::path undone_doc = save_copy(document, "undone.quorv");
  QV_test_program_stop(&pid);

  ASSERT_FALSE(drawn_doc.empty());
  SavedGrid drawn, bigger, undone;
  ASSERT_TRUE(read_grid(drawn_doc, &drawn));
  float near_max, near_min, far_abs;
  heights(drawn, -0.5f, &near_max, &near_min, &far_abs);
  EXPECT_GT(near_min, 0.0f) << "a left drag raises the vertices under its path";
  const float raised = near_min;
  heights(drawn, 0.5f, &near_max, &near_min, &far_abs);
  EXPECT_LT(near_max, 0.0f) << "a Shift drag lowers them";
  /* Only the falloff's tail reaches the border columns, 0.5 beyond the paths' ends. */
  float border = 0.0f;
  for (const auto &c : drawn.co) {
    if (std::fabs(c[0]) > 0.95f) {
      border = std::max(border, std::fabs(c[2]));
    }
  }
  EXPECT_LT(border, 0.1f * std::min(raised, -near_max)) << "the strokes stay under their paths";

  ASSERT_FALSE(bigger_doc.empty());
  ASSERT_TRUE(read_grid(bigger_doc, &bigger));
  ASSERT_GT(drawn.brush_size, 0);
  EXPECT_EQ(bigger.brush_size, int(std::floor(double(drawn.brush_size) * double(1.0f / 0.9f) + 0.5)))
      << "] scales the brush by 1.1111112";

  ASSERT_FALSE(undone_doc.empty());
  ASSERT_TRUE(read_grid(undone_doc, &undone));
  ASSERT_EQ(undone.co.size(), start.co.size());
  for (size_t i = 0; i < start.co.size(); i++) {
    ASSERT_EQ(undone.co[i], start.co[i]) << "vertex " << i << " after Ctrl+Z twice";
  }
}

} // namespace
