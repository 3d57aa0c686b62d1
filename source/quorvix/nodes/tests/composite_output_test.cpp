/* The Composite node writing a render session's result: only as the active output with
 * compositing on, with alpha from the Alpha input when it carries a buffer. */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <cstring>

#include "MEM_guardedalloc.h"
#include "RE_pipeline.h"
#include "node_compbuf.h"
#include "node_composite_exec.h"
#include "node_test_fixture.h"
#include "node_types.h"
#include "scene_types.h"

// Executes the Composite, Viewer and Split Viewer nodes on hand-built stacks and checks the pixels
// that reach a render result or the viewer image. The first test lends its own result to a named
// render session and must swap the old one back before freeing either. The viewer tests point the
// node at the viewer image through show_viewer and read it only between acquire and release. The
// stacks merely borrow their buffers, so each test releases its own. The last test executes a
// whole linked tree on a second thread while the main thread reads.
TEST_F(NodeTest, CompositeWritesTheResultOnlyWhenActiveAndEnabled)
{
  static Scene scene; /* large: kept off the stack */
  std::memset(&scene, 0, sizeof(scene));
  // The characters after "SC" equal the session name acquired on the next line. The node is given
  // only this scene, through its id, so change both names together.
  std::strcpy(scene.id.name, "SCCompTest");
  RenderSession *re = RE_render_acquire_named("CompTest");
  ASSERT_NE(re, nullptr);
  RenderResult *rr = MEM_calloc_struct<RenderResult>("test render result");
  rr->resolution_x = 4;
  rr->resolution_y = 2;
  RenderResult *previous = rr;
  // The swap puts rr into the session and leaves the session's earlier result in previous, which
  // is kept for the swap back at the end.
  RE_result_swap(re, &previous);

  bNodeTree *t = tree(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_COMPOSITE, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->typeinfo, nullptr);
  ASSERT_NE(node->typeinfo->execfunc, nullptr);
  node->id = &scene.id;
  RenderData rd = {};
  CompBuf *image = compbuf_new(2, 2, CBUF_RGBA, true);
  for (int a = 0; a < 16; a++) {
    image->rect[a] = 0.5f;
  }
  CompBuf *alpha = compbuf_new(2, 2, CBUF_VALUE, true);
  for (int a = 0; a < 4; a++) {
    alpha->rect[a] = 0.25f;
  }
  bNodeStack s_img = {}, s_alpha = {}, s_z = {};
  s_img.data = image;
  // The stack list ends with a null pointer. No stack but the first has a buffer yet.
  bNodeStack *ins[] = {&s_img, &s_alpha, &s_z, nullptr};

  struct Case {
    short flag;
    int scemode;
    bool writes;
  };
  // The writing case must stay last: the check is whether float_rgba exists, and once a run has
  // allocated it, a later case that should not write would fail.
  const Case cases[] = {{0, R_DOCOMP, false}, {NODE_DO_OUTPUT, 0, false},
                        {NODE_DO_OUTPUT, R_DOCOMP, true}};
  for (const Case &c : cases) {
    node->flag = short((node->flag & ~NODE_DO_OUTPUT) | c.flag);
    rd.scemode = c.scemode;
    node->typeinfo->execfunc(&rd, node, ins, nullptr);
    EXPECT_EQ(rr->float_rgba != nullptr, c.writes) << c.flag << " " << c.scemode;
  }
  ASSERT_NE(rr->float_rgba, nullptr);
  /* the 2 x 2 image sits in columns 1 and 2 of the 4 x 2 result */
  EXPECT_FLOAT_EQ(rr->float_rgba[0], 0.0f);
  EXPECT_FLOAT_EQ(rr->float_rgba[3], 0.0f);
  // Centring puts the image (4 - 2) / 2 = 1 column in, so its first pixel is result pixel 1:
  // floats 4 to 7, with alpha at 7. Pixel 0 stays zero.
  EXPECT_FLOAT_EQ(rr->float_rgba[4], 0.5f);
  EXPECT_FLOAT_EQ(rr->float_rgba[7], 0.5f);

  // Without an alpha buffer the image's own 0.5 was written. Now float 7 must become 0.25 while
  // the colour at float 4 keeps 0.5.
  s_alpha.data = alpha;
  node->typeinfo->execfunc(&rd, node, ins, nullptr);
  EXPECT_FLOAT_EQ(rr->float_rgba[4], 0.5f);
  EXPECT_FLOAT_EQ(rr->float_rgba[7], 0.25f);

  // The node allocated these pixels inside rr, and freeing the rr block does not free them. The
  // session then gets its earlier result back, so that rr is no longer attached when both are
  // freed.
  MEM_free_block(rr->float_rgba);
  rr->float_rgba = nullptr;
  RE_result_swap(re, &previous);
  MEM_free_block(rr);
  RE_render_free(re);
  compbuf_release(image);
  compbuf_release(alpha);
}

#include "composite_image_fixture.h"
#include "IMB_imbuf_types.h"
#include "QKE_image.h"
#include "QVI_listbase.h"
#include "image_types.h"

// Fixture for the viewer tests. show_viewer returns null and leaves the node untouched when there
// is no image, so callers assert on its result before executing the node.
struct ViewerNodeTest : CompositeImageTest {
  /* The compositor's viewer image, which node then shows as the active output. */
  static Image *show_viewer(bNode *node)
  {
    Image *viewer = QKE_image_viewer_get_or_create(IMA_TYPE_COMPOSITE, "Viewer Node");
    if (viewer) {
      node->id = &viewer->id;
      node->flag |= NODE_DO_OUTPUT;
    }
    return viewer;
  }
};

TEST_F(ViewerNodeTest, UnconnectedViewerFillsTheDefaultSizeWithItsValue)
{
  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_VIEWER, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  Image *viewer = show_viewer(node);
  ASSERT_NE(viewer, nullptr);
  RenderData rd = {};
  rd.cfra = 1;
  bNodeStack s_img = {}, s_alpha = {}, s_z = {};
  s_img.vec[3] = 1.0f; /* black, alpha 1 */
  s_alpha.vec[0] = 1.0f;
  bNodeStack *ins[] = {&s_img, &s_alpha, &s_z, nullptr};
  node->typeinfo->execfunc(&rd, node, ins, nullptr);
  void *lock = nullptr;
  ImBuf *ibuf = QKE_image_acquire_buffer(viewer, nullptr, &lock);
  ASSERT_NE(ibuf, nullptr);
  // No input carries a buffer to take a size from, so the fallback of 320 x 256 is expected.
  EXPECT_EQ(ibuf->width, 320);
  EXPECT_EQ(ibuf->height, 256);
  ASSERT_NE(ibuf->float_pixels, nullptr);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[0], 0.0f);
  // The last float of the buffer, the alpha of the last pixel, shows that the fill reached the
  // end.
  EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * (320 * 256) - 1], 1.0f);
  EXPECT_EQ(viewer->ok, IMA_OK_LOADED);
  // The buffer is given back before the next execution, which resizes the same image; ibuf has to
  // be acquired anew after it.
  QKE_image_release_buffer(viewer, lock);

  /* A connected image gives its size. */
  CompBuf *image = compbuf_new(6, 4, CBUF_RGBA, true);
  image->rect[0] = 0.25f;
  s_img.data = image;
  node->typeinfo->execfunc(&rd, node, ins, nullptr);
  ibuf = QKE_image_acquire_buffer(viewer, nullptr, &lock);
  ASSERT_NE(ibuf, nullptr);
  EXPECT_EQ(ibuf->width, 6);
  EXPECT_EQ(ibuf->height, 4);
  EXPECT_FLOAT_EQ(ibuf->float_pixels[0], 0.25f);
  QKE_image_release_buffer(viewer, lock);
  compbuf_release(image);
  // Freeing the tree releases its contents but not the block of the tree itself, which needs the
  // second call.
  QKE_node_tree_free(t);
  MEM_free_block(t);
}

TEST_F(ViewerNodeTest, SplitViewerShowsTheSecondImageBelowTheSplit)
{
  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *node = QKE_node_add(t, CMP_NODE_SPLITVIEWER, nullptr, nullptr);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->custom1, 50);
  Image *viewer = show_viewer(node);
  ASSERT_NE(viewer, nullptr);
  CompBuf *first = compbuf_new(100, 80, CBUF_RGBA, true);
  CompBuf *second = compbuf_new(100, 80, CBUF_VALUE, true); /* arrives as RGBA */
  for (int a = 0; a < 100 * 80; a++) {
    first->rect[4 * a] = 0.25f;
    second->rect[a] = 0.75f;
  }
  bNodeStack s1 = {}, s2 = {};
  s1.data = first;
  s2.data = second;
  bNodeStack *ins[] = {&s1, &s2, nullptr};
  RenderData rd = {};
  struct Case {
    short axis;
    int at_first, at_second; /* pixel indices */
  };
  // An index is x + 100 * y. With custom1 at 50, axis 0 splits at column 50: 1050 is (50, 10) in
  // the first image and 1049 is (49, 10) in the second. Axis 1 splits at row 40: 4005 is (5, 40)
  // and 3905 is (5, 39).
  const Case cases[] = {{0, 50 + 100 * 10, 49 + 100 * 10}, {1, 5 + 100 * 40, 5 + 100 * 39}};
  for (const Case &c : cases) {
    node->custom2 = c.axis;
    node->typeinfo->execfunc(&rd, node, ins, nullptr);
    void *lock = nullptr;
    ImBuf *ibuf = QKE_image_acquire_buffer(viewer, nullptr, &lock);
    ASSERT_NE(ibuf, nullptr);
    ASSERT_EQ(ibuf->width, 100);
    EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * c.at_first], 0.25f) << "axis " << c.axis;
    EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * c.at_second], 0.75f) << "axis " << c.axis;
    // The second input has one channel only, so this alpha of 1 comes from its conversion to RGBA.
    EXPECT_FLOAT_EQ(ibuf->float_pixels[4 * c.at_second + 3], 1.0f);
    QKE_image_release_buffer(viewer, lock);
  }
  compbuf_release(first);
  compbuf_release(second);
  QKE_node_tree_free(t);
  MEM_free_block(t);
}

TEST_F(ViewerNodeTest, ReadersSeeTheViewerImageWholeWhileTheCompositorWritesIt)
{
  /* RGB -> Viewer, run by the compositor on its own thread with the colour alternating, while
   * this thread reads the image as its editors do. A held buffer must keep its pixels and
   * show one run's colour throughout. */
  bNodeTree *t = QKE_node_tree_add(NTREE_COMPOSIT);
  bNode *rgb = QKE_node_add(t, CMP_NODE_RGB, nullptr, nullptr);
  bNode *node = QKE_node_add(t, CMP_NODE_VIEWER, nullptr, nullptr);
  ASSERT_TRUE(rgb && node);
  auto *colour = static_cast<bNodeSocket *>(rgb->outputs.first);
  QKE_node_link_add(t, rgb, colour, node, static_cast<bNodeSocket *>(node->inputs.first));
  // The execution order depends on the links, so it is solved after the link is added.
  QKE_node_tree_solve_order(t);
  Image *viewer = show_viewer(node);
  ASSERT_NE(viewer, nullptr);
  RenderData rd = {};
  rd.cfra = 1;
  QKE_node_tree_composite_execute(t, &rd, 0); /* the buffer exists before the race starts */

  std::atomic<bool> done{false};
  std::thread compositor([&] {
    for (int run = 0; run < 12; run++) {
      colour->ns.vec[0] = run % 2 ? 1.0f : 0.25f;
      // Both nodes are tagged so that each run computes them again with the new colour.
      QKE_node_tag_changed(t, rgb);
      QKE_node_tag_changed(t, node);
      QKE_node_tree_composite_execute(t, &rd, 0);
    }
    done = true;
  });
  // Failures are only counted in the loop and checked after the join: an ASSERT returning early
  // would destroy a thread that is still joinable, which terminates the program.
  int reads = 0, moved = 0, mixed = 0;
  while (!done.load()) {
    void *lock = nullptr;
    ImBuf *ibuf = QKE_image_acquire_buffer(viewer, nullptr, &lock);
    if (ibuf && ibuf->float_pixels) {
      const float *pixels = ibuf->float_pixels;
      const int count = ibuf->width * ibuf->height;
      for (int i = 0; i < count; i++) {
        mixed += pixels[4 * i] != pixels[0];
      }
      // Holding the buffer a little longer gives the compositor time to finish a run meanwhile;
      // the pixel pointer must still be the same afterwards.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      moved += ibuf->float_pixels != pixels;
      reads++;
    }
    QKE_image_release_buffer(viewer, lock);
  }
  compositor.join();
  // With no reads at all, the two zero counts below would prove nothing.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(moved, 0) << "the compositor replaced the pixels of a buffer a reader held";
  EXPECT_EQ(mixed, 0) << "a reader saw a half-written image";
  QKE_node_tree_free(t);
  MEM_free_block(t);
}
