/* Sculpting and painting in the real program under Xvfb: the start-up cube replaced by a flat,
 * finely divided grid in sculpt, vertex paint or weight paint mode. In sculpt mode a left drag by
 * XTest raises the vertices under the path, a Shift drag lowers them, ] enlarges the brush by
 * 1/0.9, and Ctrl+Z twice gives back the mesh exactly; vertex and weight paint drags change only
 * what lies under the path. Ctrl+S saves; the saved documents are read back. In texture paint
 * mode the painted image is not in the saved document: a test-only script operator, called
 * through the operator search, writes its pixels out. */

#include "editmesh_window_fixture.h"

#include "QKE_customdata.h"
#include "QKE_image_format.h"
#include "QKE_mesh.h"
#include "QKE_paint.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include "brush_types.h"

#include <cmath>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int GRID = 40; /* quads a side over (-1, -1) .. (1, 1) */
constexpr unsigned char GREY = 100;

struct SavedGrid {
  std::vector<std::array<float, 3>> co; /* object space */
  std::vector<std::array<unsigned char, 4>> corner_colours; /* alpha, blue, green, red */
  std::vector<float> weights;                                /* of the first group, -1 none */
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
    for (int i = 0; me->mcol && i < me->totface * 4; i++) {
      const unsigned char *c = reinterpret_cast<const unsigned char *>(&me->mcol[i]);
      out->corner_colours.push_back({c[0], c[1], c[2], c[3]});
    }
    for (int i = 0; me->dvert && i < me->totvert; i++) {
      float w = -1.0f;
      for (int k = 0; k < me->dvert[i].totweight; k++) {
        if (me->dvert[i].dw[k].def_nr == 0) {
          w = me->dvert[i].dw[k].weight;
        }
      }
      out->weights.push_back(w);
    }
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
  fs::path grid_document(int mode = OB_MODE_SCULPT)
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
    ob->mode = short(mode);
    if (mode == OB_MODE_TEXTURE_PAINT) {
      /* The image spread once over the whole grid; the script gives the faces the image and
       * enters the mode, which sets the paint settings up. */
      auto *tf = static_cast<MTFace *>(
          CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
      for (int f = 0; f < me->totface; f++) {
        const int corners[4] = {mf[f].v1, mf[f].v2, mf[f].v3, mf[f].v4};
        for (int c = 0; c < 4; c++) {
          tf[f].uv[c][0] = (mv[corners[c]].co[0] + 1.0f) * 0.5f;
          tf[f].uv[c][1] = (mv[corners[c]].co[1] + 1.0f) * 0.5f;
        }
      }
      QKE_mesh_refresh_layer_pointers(me);
      ob->mode = 0;
      if (qfd->curscene) {
        qfd->curscene->r.imtype = QKE_IMTYPE_PNG; /* lossless, for the script's dumps */
      }
      if (qfd->curscene && qfd->curscene->toolsettings) {
        /* The start-up document's 0 degrees culls every face not seen head-on; files read
         * from older versions get 80. */
        qfd->curscene->toolsettings->imapaint.normal_angle = 80;
      }
    }
    if (mode == OB_MODE_VERTEX_PAINT) {
      /* Grey corners, so that the default white brush shows where it painted. */
      void *cols = CustomData_add_layer_of_type(&me->fdata, CDMCol, CD_DEFAULT, nullptr, me->totface);
      std::memset(cols, GREY, size_t(me->totface) * 16);
      QKE_mesh_refresh_layer_pointers(me);
    }
    if (qfd->curscene && qfd->curscene->toolsettings) {
      qfd->curscene->toolsettings->vgroup_weight = 1.0f;
    }
    return write_document(qfd, "grid.quorv");
  }

  /* The grid document in mode opened with the extra arguments, saved and read back into
   * start. */
  void open_grid(int mode, fs::path *document, SavedGrid *start,
                 const std::vector<std::string> &extra = {})
  {
    *document = grid_document(mode);
    ASSERT_FALSE(document->empty());
    open(*document, extra);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path start_doc = save_copy(*document, "start.quorv");
    ASSERT_FALSE(start_doc.empty()) << "Ctrl+S wrote nothing; program output:\n"
                                    << program_output();
    ASSERT_TRUE(read_grid(start_doc, start));
    ASSERT_TRUE(start->view.found);
  }

  void paint_along_the_lower_row(int mode, SavedGrid *painted);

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

/* The grid opened in mode, a left drag along y = -0.5, the saved result in painted. */
void SculptWindow::paint_along_the_lower_row(int mode, SavedGrid *painted)
{
  fs::path document;
  SavedGrid start;
  open_grid(mode, &document, &start);
  ASSERT_FALSE(HasFatalFailure());
  drag(start, -0.5f, 0.5f, -0.5f);
  const fs::path painted_doc = save_copy(document, "painted.quorv");
  QV_test_program_stop(&pid);
  ASSERT_FALSE(painted_doc.empty());
  ASSERT_TRUE(read_grid(painted_doc, painted));
}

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
  fs::path document;
  SavedGrid start;
  open_grid(OB_MODE_SCULPT, &document, &start);
  ASSERT_FALSE(HasFatalFailure());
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

/* Vertex paint mode: a left drag along y = -0.5 paints white into the grey corners there and
 * leaves the far rows grey. */
TEST_F(SculptWindow, VertexPaintDragPaintsOnlyUnderThePath)
{
  SavedGrid painted;
  paint_along_the_lower_row(OB_MODE_VERTEX_PAINT, &painted);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(painted.corner_colours.size(), size_t(GRID * GRID * 4));
  int lighter_near = 0, touched_far = 0;
  for (int face = 0; face < GRID * GRID; face++) {
    const float y = -1.0f + 2.0f * (float(face / GRID) + 0.5f) / GRID;
    const float x = -1.0f + 2.0f * (float(face % GRID) + 0.5f) / GRID;
    for (int c = 0; c < 4; c++) {
      const auto &col = painted.corner_colours[size_t(face) * 4 + size_t(c)];
      if (std::fabs(y + 0.5f) < 0.05f && std::fabs(x) < 0.4f) {
        lighter_near += col[1] > GREY && col[2] > GREY && col[3] > GREY;
      }
      if (y > 0.85f && (col[1] != GREY || col[2] != GREY || col[3] != GREY)) {
        touched_far++;
      }
    }
  }
  EXPECT_GT(lighter_near, 0) << "corners under the path get lighter; program output:\n"
                             << program_output();
  EXPECT_EQ(touched_far, 0) << "rows far from the path stay grey";
}

/* Weight paint mode: a drag along y = -0.5 gives the vertices there weight in the group made
 * for the stroke, and none to the far rows. */
TEST_F(SculptWindow, WeightPaintDragWeightsOnlyUnderThePath)
{
  SavedGrid painted;
  paint_along_the_lower_row(OB_MODE_WEIGHT_PAINT, &painted);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(painted.weights.size(), painted.co.size()) << "a weight layer was made";
  int weighted_near = 0, weighted_far = 0;
  for (size_t i = 0; i < painted.co.size(); i++) {
    const auto &c = painted.co[i];
    if (std::fabs(c[1] + 0.5f) < 0.03f && std::fabs(c[0]) < 0.4f && painted.weights[i] > 0.0f) {
      weighted_near++;
    }
    if (c[1] > 0.85f && painted.weights[i] > 0.0f) {
      weighted_far++;
    }
  }
  EXPECT_GT(weighted_near, 0) << "vertices under the path get weight; program output:\n"
                          << program_output();
  EXPECT_EQ(weighted_far, 0);
}

/* The paint image as the script last wrote it (paint_<n>.png), rows from the bottom, RGB. */
std::vector<std::array<unsigned char, 3>> read_dump(const fs::path &png, int *width, int *height)
{
  std::vector<std::array<unsigned char, 3>> pixels;
  ImBuf *ibuf = IMB_imbuf_load_file(png.c_str(), 0);
  if (!ibuf) {
    return pixels;
  }
  *width = ibuf->width;
  *height = ibuf->height;
  for (int i = 0; ibuf->byte_pixels && i < ibuf->width * ibuf->height; i++) {
    const auto *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels + i);
    pixels.push_back({p[0], p[1], p[2]});
  }
  IMB_imbuf_release(ibuf);
  return pixels;
}

/* Texture paint mode: a left drag along y = -0.5 (v = 0.25 on the image) paints the pixels
 * under it and leaves the far rows; Ctrl+Z gives back every pixel. */
TEST_F(SculptWindow, TexturePaintDragPaintsOnlyUnderThePathAndUndoRestoresEveryPixel)
{
  fs::copy_file(QV_TEXTURE_PAINT_DUMP_SCRIPT, folder / "dump.py");
  fs::path document;
  SavedGrid start;
  open_grid(OB_MODE_TEXTURE_PAINT, &document, &start, {"-P", "dump.py"});
  ASSERT_FALSE(HasFatalFailure());
  auto dump = [&] {
    key(XK_space);
    type("Dump Paint Image");
    key(XK_Return);
  };
  dump();
  drag(start, -0.5f, 0.5f, -0.5f);
  dump();
  key(XK_z, {XK_Control_L});
  dump();
  QV_test_program_stop(&pid);

  int w = 0, h = 0;
  const auto before = read_dump(folder / "paint_0.png", &w, &h);
  const auto painted = read_dump(folder / "paint_1.png", &w, &h);
  const auto undone = read_dump(folder / "paint_2.png", &w, &h);
  ASSERT_EQ(before.size(), size_t(64 * 64)) << "no dump before the drag; program output:\n"
                                            << program_output();
  ASSERT_EQ(painted.size(), before.size()) << program_output();
  ASSERT_EQ(undone.size(), before.size()) << program_output();

  int changed_near = 0, changed_far = 0;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      const bool changed = painted[i] != before[i];
      if (std::fabs(v - 0.25f) < 0.03f && std::fabs(u - 0.5f) < 0.2f) {
        changed_near += changed && painted[i][0] > before[i][0];
      }
      else if (std::fabs(v - 0.25f) > 0.5f) {
        changed_far += changed;
      }
    }
  }
  EXPECT_GT(changed_near, 0) << "pixels under the path get lighter; program output:\n"
                             << program_output();
  EXPECT_EQ(changed_far, 0) << "pixels far from the path stay as they were";
  int differ = 0;
  for (size_t i = 0; i < before.size(); i++) {
    differ += undone[i] != before[i];
  }
  EXPECT_EQ(differ, 0) << "pixels differing from the start after Ctrl+Z";
}

} // namespace
