/* The main region drawn into an off-screen buffer and read back: node bodies and links land
 * where the layout put them, over the background, and each node's button block is gone after
 * its draw. */
#include "node_fixture.h"

#include "GPU_extensions.h"
#include "gpu_offscreen_fixture.h"

#include "QKE_global.h"
#include "UI_interface.h"
#include "UI_resources.h"
#include "UI_view2d.h"

#include <GL/gl.h>

#include <string>

namespace
{

constexpr int kSize = 128;

// Draws into a square buffer and keeps a copy of its pixels. A test calls node_editor_draw, fills
// pixels with glReadPixels and only then may use pixel_at, which indexes that copy.
class NodeDrawGL : public GPUOffscreenFixture<NodeEditorTest, kSize>
{
protected:
  std::vector<unsigned char> pixels;

  void SetUp() override
  {
    GPUOffscreenFixture<NodeEditorTest, kSize>::SetUp();
    // A base set-up that skipped or failed returns here normally, so its state has to be asked for
    // before the theme and the region are touched.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    UI_theme_default_init();
    UI_theme_set(SPACE_NODE, RGN_TYPE_WINDOW);
    region.winx = region.winy = kSize;
    // The view shows 512 units on 128 pixels, so one pixel covers 4 units. The distances in the
    // tests rely on this scale.
    region.v2d.cur = {0.0f, float(kSize) * 4, 0.0f, float(kSize) * 4};
    region.v2d.mask = {0, kSize - 1, 0, kSize - 1};
    region.winrct = {0, kSize - 1, 0, kSize - 1};
    region.v2d.winx = region.v2d.winy = kSize;
  }
  void TearDown() override
  {
    if (IsSkipped()) {
      return;
    }
    UI_region_blocks_free(C, &region);
    // The theme list is global user data and would outlast the test if it weren't emptied here.
    QVI_list_free_links(&QKE_userdef.themes);
    GPUOffscreenFixture<NodeEditorTest, kSize>::TearDown();
  }
  // Maps view coordinates to a pixel in the copy; points outside the view are clamped to the edge.
  // For example, (150, 280) gives column 37 and row 70, so byte (70 * 128 + 37) * 4 = 35988. Rows
  // run from the bottom up, as glReadPixels delivers them.
  const unsigned char *pixel_at(float x, float y)
  {
    const rctf &cur = region.v2d.cur;
    int px = int((x - cur.xmin) / (cur.xmax - cur.xmin) * kSize);
    int py = int((y - cur.ymin) / (cur.ymax - cur.ymin) * kSize);
    px = std::clamp(px, 0, kSize - 1);
    py = std::clamp(py, 0, kSize - 1);
    return &pixels[(size_t(py) * kSize + size_t(px)) * 4];
  }
  // Adds up the red, green and blue differences and leaves alpha out. A sum of 24 still counts as
  // equal, which leaves room for small rounding differences.
  bool differs(const unsigned char *a, const unsigned char *b)
  {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
  }
};

TEST_F(NodeDrawGL, NodesAndLinksShowOverTheBackground)
{
  ED_node_tree_create_default_compositing(scene);
  scene->use_nodes = 1;
  snode.treetype = SNODE_TREE_COMPOSITING;
  bNodeTree *t = scene->nodetree;
  bNode *muted = add(t, 213, 150, 300);
  muted->flag |= NODE_MUTED;
  bNode *hidden = add(t, 213, 300, 480);
  hidden->flag |= NODE_HIDDEN;
  for (auto *node = static_cast<bNode *>(t->nodes.first); node; node = node->next) {
    node->flag &= ~NODE_PREVIEW;
  }
  node_editor_draw(C, &region);
  pixels.assign(size_t(kSize) * kSize * 4, 0);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

  ASSERT_EQ(snode.nodetree, t) << "the draw resolved the scene's tree";
  // The reference colour comes from the lower right of the view, pixel (125, 5), which has to stay
  // clear of nodes and links.
  const unsigned char *back = pixel_at(500, 20);
  for (auto *node = static_cast<bNode *>(t->nodes.first); node; node = node->next) {
    EXPECT_EQ(node->block, nullptr);
    const float cx = (node->totr.xmin + node->totr.xmax) / 2;
    /* The header row: every node kind draws it opaque. */
    const float cy = (node->flag & NODE_HIDDEN) ? (node->totr.ymin + node->totr.ymax) / 2
                                                : node->totr.ymax - 10;
    const unsigned char *c = pixel_at(cx, cy);
    EXPECT_TRUE(differs(c, back)) << node->name << " " << int(c[0]) << "," << int(c[1]) << ","
                                  << int(c[2]) << " on " << int(back[0]) << "," << int(back[1])
                                  << "," << int(back[2]) << " at " << cx << "," << cy;
  }
  auto *link = static_cast<bNodeLink *>(t->links.first);
  ASSERT_NE(link, nullptr);
  // 24 steps make 25 points of two floats each. Point 12 is the middle, so its x and y are pts[24]
  // and pts[25].
  float pts[25 * 2];
  ASSERT_TRUE(node_link_curve_points(nullptr, nullptr, link, pts, 24));
  bool seen = false;
  // Offsets of 4 units move by one pixel, so this looks at 5 by 5 pixels around the middle. A thin
  // line may miss the exact pixel after rounding.
  for (int dx = -8; dx <= 8; dx += 4) {
    for (int dy = -8; dy <= 8; dy += 4) {
      seen |= differs(pixel_at(pts[24] + dx, pts[25] + dy), back);
    }
  }
  EXPECT_TRUE(seen) << "the link's middle";
}

/* The drawing order was kept in a fixed array of 1024: the nodes after those were left out. */
TEST_F(NodeDrawGL, TheNodeAfterTheFirst1024IsDrawnToo)
{
  ED_node_tree_create_default_compositing(scene);
  scene->use_nodes = 1;
  snode.treetype = SNODE_TREE_COMPOSITING;
  bNodeTree *t = scene->nodetree;
  while (QVI_list_count(&t->nodes) < 1024) {
    add(t, 213, 5000, 5000);
  }
  for (auto *node = static_cast<bNode *>(t->nodes.first); node; node = node->next) {
    // At 5000 these nodes lie far outside the 512-unit view, so they fill up the order without
    // covering the node that is tested.
    node->locx = node->locy = 5000;
  }
  bNode *last = add(t, 213, 150, 300);
  for (auto *node = static_cast<bNode *>(t->nodes.first); node; node = node->next) {
    // Selected nodes are drawn after the others. With none selected, the last node really comes as
    // number 1025.
    node->flag &= ~(NODE_PREVIEW | NODE_SELECT);
  }
  node_editor_draw(C, &region);
  pixels.assign(size_t(kSize) * kSize * 4, 0);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const unsigned char *back = pixel_at(20, 20);
  EXPECT_TRUE(differs(pixel_at((last->totr.xmin + last->totr.xmax) / 2, last->totr.ymax - 10),
                      back));
}

TEST_F(NodeDrawGL, OpenGroupDrawsItsInnerNodesOverTheTree)
{
  ED_node_tree_create_default_compositing(scene);
  scene->use_nodes = 1;
  snode.treetype = SNODE_TREE_COMPOSITING;
  bNodeTree *t = scene->nodetree;
  for (auto *node = static_cast<bNode *>(t->nodes.first); node; node = node->next) {
    // Only the inner node may be selected when the group is made, or the default nodes would go
    // into it too.
    node->flag &= ~(NODE_SELECT | NODE_PREVIEW);
  }
  bNode *inner = add(t, 213, 150, 300);
  inner->flag = short((inner->flag | NODE_SELECT) & ~NODE_PREVIEW);
  // The group is made and opened before the first draw, so the space gets its trees by hand here
  // instead of from the draw.
  snode.id = &scene->id;
  snode.nodetree = snode.edittree = t;
  bNode *gnode = QKE_node_group_make(QKE_globals.main, t);
  ASSERT_NE(gnode, nullptr);
  node_group_edit_toggle(&snode, gnode);
  node_editor_draw(C, &region);
  pixels.assign(size_t(kSize) * kSize * 4, 0);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  ASSERT_NE(snode.edittree, snode.nodetree) << "still open after the draw";
  auto *group = reinterpret_cast<bNodeTree *>(gnode->id);
  auto *drawn = static_cast<bNode *>(group->nodes.first);
  ASSERT_NE(drawn, nullptr);
  EXPECT_GT(gnode->totr.xmax, drawn->totr.xmax) << "the frame holds the inner node";
  const unsigned char *back = pixel_at(500, 20);
  EXPECT_TRUE(differs(pixel_at((drawn->totr.xmin + drawn->totr.xmax) / 2, drawn->totr.ymax - 10),
                      back));
}

} // namespace
