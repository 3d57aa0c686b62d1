/*
 * Gathers scatter points from a closed cube through a complete image part and checks them against
 * the cube's geometry. The scene is converted with a hand-set view, a part with its own result
 * layer is filled in, and the gathering then writes both the layer's pixels and a list of point
 * arrays. The two outputs are compared, since each covered pixel should yield one front and one
 * back point.
 */
#include "convert_fixture.h"
#include "sss.h"

#include "RE_pipeline.h"
#include "RE_view.h"

#include "material_types.h"

#include <cmath>

namespace
{

struct ScatterGatherTile : ConvertFixture {};

TEST_F(ScatterGatherTile, ClosedObjectGivesFrontAndNegativeBackPointPerPixel)
{
  /* A closed cube of side 4 centred 5 in front of a 90-degree camera on an 8 x 8 image. */
  Object *cube = add_mesh_object("Cube",
                                 {{-2, -2, -7}, {2, -2, -7}, {2, 2, -7}, {-2, 2, -7},
                                  {-2, -2, -3}, {2, -2, -3}, {2, 2, -3}, {-2, 2, -3}},
                                 {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5},
                                  {2, 3, 7, 6}, {3, 0, 4, 7}});
  Material *ma = add_material(cube, 1);
  ma->emit = 1.0f;
  ma->alpha = 1.0f;
  drop_arena();
  const int size = 8;
  re->win_width = re->win_height = size;
  re->width = re->height = size;
  re->disp_rect = {0, size, 0, size};
  // The view plane is 2 units wide over 8 pixels, so a pixel spans 0.25.
  const float pixsize = 2.0f / float(size);
  const rctf viewplane = {-1.0f, 1.0f, -1.0f, 1.0f};
  RE_view_set_window(re, &viewplane, 1.0f, 100.0f);
  re->view_dx = re->view_dy = pixsize;
  re->lens = 16.0f;
  re->y_aspect = 1.0f;
  render_db_build_from_scene(re, scene, 1, 0);
  ASSERT_EQ(re->instance_count, 1);

  RenderLayer rl{};
  rl.visible_layers = 1;
  rl.layer_flags = 0x1;
  rl.pass_flags = RE_PASS_COMBINED;
  rl.width = rl.height = size;
  std::vector<float> rect(size_t(4 * size * size), 0.0f);
  rl.rect = rect.data();
  RenderResult rr{};
  rr.resolution_x = rr.resolution_y = size;
  QVI_list_push_back(&rr.layers, &rl);
  RenderPart pa{};
  pa.result = &rr;
  pa.disp_rect = {0, size, 0, size};
  pa.width = pa.height = size;

  ListBase points = {nullptr, nullptr};
  // The material is read from a converted face, so the gathering is given the same pointer that
  // the faces carry.
  re->sss_material = findOrAddVlak(re->instances[0].object_ren, 0)->mat;
  re->sss_points = &points;
  RenderSession *const saved = render_active;
  // scatter_tile receives only the part, so the session has to be the active one during the call
  // and the previous one is put back after it.
  render_active = re;
  scatter_tile(&pa);
  render_active = saved;
  // The list is a local variable, so the session must not keep pointing to it.
  re->sss_points = nullptr;

  SSSPoints *p = static_cast<SSSPoints *>(points.first);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->next, nullptr);
  int covered = 0;
  for (int i = 0; i < size * size; i++) {
    covered += rect[size_t(4 * i + 3)] != 0.0f ? 1 : 0;
  }
  EXPECT_GT(covered, 4);
  ASSERT_EQ(p->totpoint, 2 * covered);
  /* Pixel by pixel: the front point on the near face, then the back one deeper on the far
   * or a side face, with negative area. */
  int far_hits = 0;
  for (int i = 0; i < p->totpoint; i += 2) {
    const float *front = p->co[i], *back = p->co[i + 1];
    EXPECT_GT(p->area[i], 0.0f) << i;
    EXPECT_LT(p->area[i + 1], 0.0f) << i;
    EXPECT_NEAR(front[2], -3.0f, 1e-3f) << i;
    EXPECT_LT(back[2], front[2] - 0.1f) << i;
    const bool on_far = std::fabs(back[2] + 7.0f) < 1e-3f;
    // Perspective sends many rays out through a side: one with slope 0.375 reaches x = 2 at depth
    // 5.33, before the far face at 7. One with slope 0.125 is only at 0.875 there and hits the far
    // face.
    const bool on_side = std::fmax(std::fabs(back[0]), std::fabs(back[1])) > 2.0f - 1e-3f;
    EXPECT_TRUE(on_far || on_side) << back[0] << "," << back[1] << "," << back[2];
    far_hits += on_far ? 1 : 0;
  }
  EXPECT_GT(far_hits, 0);
  for (SSSPoints *q = static_cast<SSSPoints *>(points.first); q; q = q->next) {
    // The point arrays are separate allocations and go first; the list call below frees just the
    // entries.
    MEM_free_block(q->co);
    MEM_free_block(q->color);
    MEM_free_block(q->area);
  }
  QVI_list_free_links(&points);
}

} // namespace
