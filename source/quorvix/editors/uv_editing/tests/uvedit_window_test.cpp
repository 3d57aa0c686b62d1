/* UV editing in the real program: the start-up cube, every element selected, a UV layer and a
 * seam loop around its first face, with the properties area turned into an image editor beside the 3D
 * view. Tab enters edit mode; over the image editor E unwraps, a select click picks the nearest
 * UV, L its island, P pins it, G and a drag move only that island, Ctrl+Z undoes the move.
 * Each step is saved by Ctrl+S and read back. */

#include "editmesh_window_fixture.h"

#include "ED_image.h"
#include "ED_uvedit.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_mesh.h"
#include "QKE_screen.h"
#include "QVI_listbase.h"

#include "space_editors_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

namespace fs = std::filesystem;

/* The cube's UV faces and the image editor's main region, as a saved document holds them. */
struct SavedUvs {
  bool in_edit_mode = false;
  std::vector<MTFace> tfaces;
  std::vector<std::array<int, 4>> face_verts;
  rcti winrct{};
  rctf cur{};
  rcti mask{};
  bool region_found = false;
};

bool read_uvs(const fs::path &path, SavedUvs *out)
{
  QuorvFileData *qfd = path.empty() ? nullptr : QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return false;
  }
  Object *cube = mesh_window_find_object(qfd->main, "Cube");
  if (const Mesh *me = cube ? static_cast<const Mesh *>(cube->data) : nullptr) {
    out->in_edit_mode = (cube->mode & 1) != 0;
    for (int i = 0; me->mface && i < me->totface; i++) {
      const MFace &mf = me->mface[i];
      out->face_verts.push_back({int(mf.v1), int(mf.v2), int(mf.v3), int(mf.v4)});
      if (me->mtface) {
        out->tfaces.push_back(me->mtface[i]);
      }
    }
  }
  for (auto *area = qfd->curscreen ? static_cast<ScrArea *>(qfd->curscreen->areabase.first)
                                   : nullptr;
       area; area = area->next) {
    for (auto *r = static_cast<ARegion *>(area->regionbase.first);
         area->spacetype == SPACE_IMAGE && r; r = r->next) {
      if (r->regiontype == RGN_TYPE_WINDOW) {
        out->winrct = r->winrct;
        out->cur = r->v2d.cur;
        out->mask = r->v2d.mask;
        out->region_found = true;
      }
    }
  }
  QVO_free_document_data(qfd);
  return cube != nullptr;
}

struct Box {
  float min[2] = {1e30f, 1e30f}, max[2] = {-1e30f, -1e30f};
  void add(const float uv[2])
  {
    for (int a = 0; a < 2; a++) {
      min[a] = std::min(min[a], uv[a]);
      max[a] = std::max(max[a], uv[a]);
    }
  }
  bool overlaps(const Box &o) const
  {
    return min[0] < o.max[0] && o.min[0] < max[0] && min[1] < o.max[1] && o.min[1] < max[1];
  }
  float area() const { return (max[0] - min[0]) * (max[1] - min[1]); }
};

class UvEditWindow : public MeshWindowTest
{
protected:
  void TearDown() override
  {
    QKE_spacetypes_free();
    MeshWindowTest::TearDown();
  }

  /* The selected cube with seams on the edges of its first face and the properties area as an
   * image editor. */
  fs::path seam_cube_document()
  {
    return edited_cube_document("seams.quorv", [](QuorvFileData *qfd) {
      Object *cube = mesh_window_find_object(qfd->main, "Cube");
      ASSERT_NE(cube, nullptr);
      Mesh *me = static_cast<Mesh *>(cube->data);
      ASSERT_EQ(me->totface, 6);
      const MFace &f = me->mface[0];
      const int loop[5] = {f.v1, f.v2, f.v3, f.v4, f.v1};
      int seams = 0;
      for (int i = 0; i < 4; i++) {
        for (int e = 0; e < me->totedge; e++) {
          MEdge &ed = me->medge[e];
          if ((ed.v1 == loop[i] && ed.v2 == loop[i + 1]) ||
              (ed.v2 == loop[i] && ed.v1 == loop[i + 1])) {
            ed.flag |= ME_EDGE_SEAM;
            seams++;
          }
        }
      }
      ASSERT_EQ(seams, 4);
      /* The UV editor's keys need a UV layer: every face the whole square, selected. */
      auto *tf = static_cast<MTFace *>(
          CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface));
      ASSERT_NE(tf, nullptr);
      const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int i = 0; i < me->totface; i++) {
        std::memcpy(tf[i].uv, square, sizeof(square));
        tf[i].flag = UV_FACE_SEL_ALL;
      }
      QKE_mesh_refresh_layer_pointers(me);
      ScrArea *buttons = nullptr;
      for (auto *area = static_cast<ScrArea *>(qfd->curscreen->areabase.first); area;
           area = area->next) {
        if (area->spacetype == SPACE_BUTS) {
          buttons = area;
        }
      }
      ASSERT_NE(buttons, nullptr);
      Main *saved_main = QKE_globals.main;
      QKE_globals.main = qfd->main;
      ED_spacetype_image();
      bContext *C = CTX_create();
      CTX_set_area(C, buttons);
      SpaceLink *sl = QKE_spacetype_find_by_id(SPACE_IMAGE)->create(C);
      CTX_free(C);
      auto *old = static_cast<SpaceLink *>(buttons->spacedata.first);
      old->regionbase = buttons->regionbase;
      buttons->regionbase = sl->regionbase;
      sl->regionbase = {nullptr, nullptr};
      QVI_list_push_front(&buttons->spacedata, sl);
      buttons->spacetype = buttons->butspacetype = SPACE_IMAGE;
      QKE_globals.main = saved_main;
    });
  }

  /* The window pixel (from the bottom left) of a UV point in the image editor. */
  static std::array<int, 2> uv_pixel(const SavedUvs &s, const float uv[2])
  {
    const float fx = float(s.mask.xmin) + (uv[0] - s.cur.xmin) * float(s.mask.xmax - s.mask.xmin) /
                                              (s.cur.xmax - s.cur.xmin);
    const float fy = float(s.mask.ymin) + (uv[1] - s.cur.ymin) * float(s.mask.ymax - s.mask.ymin) /
                                              (s.cur.ymax - s.cur.ymin);
    return {s.winrct.xmin + int(std::lround(fx)), s.winrct.ymin + int(std::lround(fy))};
  }
  /* The UV point under a window pixel. */
  static std::array<float, 2> pixel_uv(const SavedUvs &s, int wx, int wy)
  {
    return {s.cur.xmin + float(wx - s.winrct.xmin - s.mask.xmin) * (s.cur.xmax - s.cur.xmin) /
                             float(s.mask.xmax - s.mask.xmin),
            s.cur.ymin + float(wy - s.winrct.ymin - s.mask.ymin) * (s.cur.ymax - s.cur.ymin) /
                             float(s.mask.ymax - s.mask.ymin)};
  }
  void pointer_to(int wx, int wy)
  {
    XTestFakeMotionEvent(display, -1, origin_x + wx, origin_y + attributes.height - 1 - wy, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }
  void click(unsigned int button)
  {
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    XSync(display, False);
    QV_xtest_sync(display);
  }

  static int corners(const SavedUvs &s, size_t f) { return s.face_verts[f][3] ? 4 : 3; }
};

}  // namespace

TEST_F(UvEditWindow, UnwrapPickIslandPinMoveAndUndo)
{
  const fs::path document = seam_cube_document();
  ASSERT_FALSE(document.empty());
  open(document);
  ASSERT_FALSE(HasFatalFailure());
  key(XK_Tab);
  SavedUvs before;
  ASSERT_TRUE(read_uvs(save_copy(document, "edit.quorv"), &before)) << program_output();
  ASSERT_TRUE(before.in_edit_mode);
  ASSERT_TRUE(before.region_found) << "no image editor";
  ASSERT_GT(before.cur.xmax, before.cur.xmin) << "the image editor never drew";

  /* E over the image editor, in the middle of its region. */
  pointer_to((before.winrct.xmin + before.winrct.xmax) / 2,
             (before.winrct.ymin + before.winrct.ymax) / 2);
  key(XK_e);
  SavedUvs unwrapped;
  ASSERT_TRUE(read_uvs(save_copy(document, "unwrapped.quorv"), &unwrapped)) << program_output();
  ASSERT_EQ(unwrapped.tfaces.size(), 6u)
      << "no UV layer after E at the image editor's region (" << before.winrct.xmin << ", "
      << before.winrct.ymin << ")-(" << before.winrct.xmax << ", " << before.winrct.ymax
      << ")\n" << program_output();
  /* The seam loop cuts the first face off: two islands, side by side. */
  Box first, rest;
  for (size_t f = 0; f < 6; f++) {
    for (int i = 0; i < corners(unwrapped, f); i++) {
      (f == 0 ? first : rest).add(unwrapped.tfaces[f].uv[i]);
    }
  }
  EXPECT_GT(first.area(), 0.0f);
  EXPECT_GT(rest.area(), 0.0f);
  EXPECT_FALSE(first.overlaps(rest))
      << "islands at (" << first.min[0] << ", " << first.min[1] << ")-(" << first.max[0] << ", "
      << first.max[1] << ") and (" << rest.min[0] << ", " << rest.min[1] << ")-(" << rest.max[0]
      << ", " << rest.max[1] << ")";

  /* A select click a few pixels inside the first face's first corner picks that UV. */
  const MTFace &tf0 = unwrapped.tfaces[0];
  float centre[2] = {0.0f, 0.0f};
  for (int i = 0; i < 4; i++) {
    centre[0] += tf0.uv[i][0] / 4.0f;
    centre[1] += tf0.uv[i][1] / 4.0f;
  }
  std::array<int, 2> target = uv_pixel(unwrapped, tf0.uv[0]);
  const std::array<int, 2> middle = uv_pixel(unwrapped, centre);
  target[0] += middle[0] > target[0] ? 3 : -3;
  target[1] += middle[1] > target[1] ? 3 : -3;
  ASSERT_TRUE(target[0] > unwrapped.winrct.xmin && target[0] < unwrapped.winrct.xmax &&
              target[1] > unwrapped.winrct.ymin && target[1] < unwrapped.winrct.ymax)
      << "the first face lies outside the image editor";
  pointer_to(target[0], target[1]);
  click(3);
  SavedUvs picked;
  ASSERT_TRUE(read_uvs(save_copy(document, "picked.quorv"), &picked));
  ASSERT_EQ(picked.tfaces.size(), 6u);
  /* The nearest UV to the click, by city-block distance. */
  const std::array<float, 2> at = pixel_uv(unwrapped, target[0], target[1]);
  float best = 1e30f;
  size_t best_face = 0;
  int best_corner = 0;
  for (size_t f = 0; f < 6; f++) {
    for (int i = 0; i < corners(unwrapped, f); i++) {
      const float d = std::fabs(unwrapped.tfaces[f].uv[i][0] - at[0]) +
                      std::fabs(unwrapped.tfaces[f].uv[i][1] - at[1]);
      if (d < best) {
        best = d;
        best_face = f;
        best_corner = i;
      }
    }
  }
  const float *nearest = unwrapped.tfaces[best_face].uv[best_corner];
  const int nearest_vert = unwrapped.face_verts[best_face][size_t(best_corner)];
  int selected = 0;
  for (size_t f = 0; f < 6; f++) {
    for (int i = 0; i < corners(picked, f); i++) {
      if (picked.tfaces[f].flag & (0x4 << i)) {
        selected++;
        EXPECT_EQ(picked.face_verts[f][size_t(i)], nearest_vert) << "face " << f;
        EXPECT_FLOAT_EQ(picked.tfaces[f].uv[i][0], nearest[0]);
        EXPECT_FLOAT_EQ(picked.tfaces[f].uv[i][1], nearest[1]);
      }
    }
  }
  EXPECT_GE(selected, 1) << "the click selected nothing\n" << program_output();
  EXPECT_LE(selected, 3) << "the click at (" << target[0] << ", " << target[1]
                         << ") kept the other UVs selected\n" << program_output();

  /* L: the island under the pointer, which is the first face alone; P pins it. */
  key(XK_l);
  SavedUvs island;
  ASSERT_TRUE(read_uvs(save_copy(document, "island.quorv"), &island));
  ASSERT_EQ(island.tfaces.size(), 6u);
  EXPECT_EQ(island.tfaces[0].flag & UV_FACE_SEL_ALL, UV_FACE_SEL_ALL);
  for (size_t f = 1; f < 6; f++) {
    EXPECT_EQ(island.tfaces[f].flag & UV_FACE_SEL_ALL, 0) << "face " << f;
  }
  key(XK_p);
  SavedUvs pinned;
  ASSERT_TRUE(read_uvs(save_copy(document, "pinned.quorv"), &pinned));
  ASSERT_EQ(pinned.tfaces.size(), 6u);
  EXPECT_EQ(pinned.tfaces[0].unwrap & 0xf0, 0xf0);
  for (size_t f = 1; f < 6; f++) {
    EXPECT_EQ(pinned.tfaces[f].unwrap & 0xf0, 0) << "face " << f;
  }

  /* G and a drag move the island, and only it. */
  key(XK_g);
  pointer_to(target[0] + 40, target[1] + 25);
  key(XK_Return);
  SavedUvs moved;
  ASSERT_TRUE(read_uvs(save_copy(document, "moved.quorv"), &moved));
  ASSERT_EQ(moved.tfaces.size(), 6u);
  const float du = moved.tfaces[0].uv[0][0] - pinned.tfaces[0].uv[0][0];
  const float dv = moved.tfaces[0].uv[0][1] - pinned.tfaces[0].uv[0][1];
  EXPECT_GT(du, 0.0f) << "the drag moved the island right\n" << program_output();
  EXPECT_GT(dv, 0.0f) << "and up";
  for (int i = 1; i < 4; i++) {
    EXPECT_NEAR(moved.tfaces[0].uv[i][0] - pinned.tfaces[0].uv[i][0], du, 1e-5f);
    EXPECT_NEAR(moved.tfaces[0].uv[i][1] - pinned.tfaces[0].uv[i][1], dv, 1e-5f);
  }
  for (size_t f = 1; f < 6; f++) {
    for (int i = 0; i < corners(moved, f); i++) {
      EXPECT_FLOAT_EQ(moved.tfaces[f].uv[i][0], pinned.tfaces[f].uv[i][0]) << "face " << f;
      EXPECT_FLOAT_EQ(moved.tfaces[f].uv[i][1], pinned.tfaces[f].uv[i][1]) << "face " << f;
    }
  }

  /* Ctrl+Z puts the island back. */
  key(XK_z, {XK_Control_L});
  SavedUvs undone;
  ASSERT_TRUE(read_uvs(save_copy(document, "undone.quorv"), &undone));
  QV_test_program_stop(&pid);
  ASSERT_EQ(undone.tfaces.size(), 6u);
  for (size_t f = 0; f < 6; f++) {
    for (int i = 0; i < corners(undone, f); i++) {
      EXPECT_FLOAT_EQ(undone.tfaces[f].uv[i][0], pinned.tfaces[f].uv[i][0]) << "face " << f;
      EXPECT_FLOAT_EQ(undone.tfaces[f].uv[i][1], pinned.tfaces[f].uv[i][1]) << "face " << f;
    }
  }
  EXPECT_EQ(undone.tfaces[0].unwrap & 0xf0, 0xf0) << "the pins stay: only the move is undone";
}
