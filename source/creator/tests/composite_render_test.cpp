/* Compositing trees rendered end to end by the program in background mode, on a PNG whose left
 * half is opaque red and right half transparent: AlphaOver'd onto the Render Layers pass into
 * the Composite node, the saved frame shows the PNG where it is opaque and the render where it
 * is transparent; blurred into the Composite node, the edge between the halves is spread. */

#include "mesh_fixture.h"
#include "render_document.h"
#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_image_format.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_node.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_world.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"

#include "camera_types.h"
#include "image_types.h"
#include "material_types.h"
#include "node_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

/* Compositor node type numbers. */
constexpr int ALPHAOVER = 210, BLUR = 211, IMAGE = 220, RENDER_LAYERS = 221, COMPOSITE = 222;
constexpr int W = 96, H = 64;

struct CompositeRender : MeshTest {
  std::filesystem::path folder;

  void SetUp() override
  {
    MeshTest::SetUp();
    QKE_geometry_init();
    QVO_register_datablock_types();
    QKE_node_hooks_install();
    QKE_node_system_init();
    IMB_library_init();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_comp_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override
  {
    MeshTest::TearDown();
    IMB_library_exit();
    QKE_node_system_free();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  /* Left half (255, 0, 0, 255), right half (0, 0, 0, 0). */
  std::string write_overlay()
  {
    ImBuf *ibuf = IMB_imbuf_create(W, H, 32, IMBUF_BYTE_PIXELS);
    unsigned char *px = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        unsigned char *p = px + 4 * (size_t(y) * W + x);
        const bool opaque = x < W / 2;
        p[0] = opaque ? 255 : 0;
        p[1] = p[2] = 0;
        p[3] = opaque ? 255 : 0;
      }
    }
    const std::string path = (folder / "overlay.png").string();
    const int written = QKE_image_buffer_write(nullptr, ibuf, path.c_str(), 17, 0, 90);
    IMB_imbuf_release(ibuf);
    return written ? path : std::string();
  }

  /* A camera, a lamp and a cube under a world; with the overlay, the compositing tree: the
   * overlay over the render, or (blur) the overlay blurred by a 5-tap box along x. */
  static void scene_build(const std::string &overlay, bool blur)
  {
    Material *ma = nullptr;
    Scene *scene = render_document_cube_scene(
        W, H,
        make_mesh(
            {{-1, -1, -1},
             {1, -1, -1},
             {1, 1, -1},
             {-1, 1, -1},
             {-1, -1, 1},
             {1, -1, 1},
             {1, 1, 1},
             {-1, 1, 1}},
            {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}),
        &ma);
    ma->r = 0.2f;
    ma->g = 0.7f;
    ma->b = 0.4f;
    if (overlay.empty()) {
      return;
    }
    Image *ima = QKE_image_load_or_reuse(overlay.c_str());
    ASSERT_NE(ima, nullptr);
    scene->use_nodes = 1;
    scene->r.scemode |= R_DOCOMP;
    bNodeTree *tree = QKE_node_tree_add(NTREE_COMPOSIT);
    scene->nodetree = tree;
    bNode *layers = QKE_node_add(tree, RENDER_LAYERS, nullptr, nullptr);
    bNode *image = QKE_node_add(tree, IMAGE, nullptr, nullptr);
    bNode *composite = QKE_node_add(tree, COMPOSITE, nullptr, nullptr);
    ASSERT_TRUE(layers && image && composite);
    layers->id = &scene->id;
    image->id = &ima->id;
    composite->flag |= NODE_DO_OUTPUT;
    auto sock = [](ListBase &lb, int index) {
      return static_cast<bNodeSocket *>(QVI_list_link_at(&lb, index));
    };
    if (blur) {
      bNode *blurred = QKE_node_add(tree, BLUR, nullptr, nullptr);
      ASSERT_TRUE(blurred && blurred->storage);
      NodeBlurData *nbd = static_cast<NodeBlurData *>(blurred->storage);
      nbd->filtertype = 0; /* FLAT */
      nbd->sizex = 2;
      QKE_node_link_add(tree, image, sock(image->outputs, 0), blurred, sock(blurred->inputs, 0));
      QKE_node_link_add(tree, blurred, sock(blurred->outputs, 0), composite,
                        sock(composite->inputs, 0));
      QKE_node_tree_solve_order(tree);
      return;
    }
    bNode *over = QKE_node_add(tree, ALPHAOVER, nullptr, nullptr);
    ASSERT_NE(over, nullptr);
    /* AlphaOver: Fac, background, foreground */
    QKE_node_link_add(tree, layers, sock(layers->outputs, 0), over, sock(over->inputs, 1));
    QKE_node_link_add(tree, image, sock(image->outputs, 0), over, sock(over->inputs, 2));
    QKE_node_link_add(tree, over, sock(over->outputs, 0), composite, sock(composite->inputs, 0));
    QKE_node_tree_solve_order(tree);
  }

  std::vector<unsigned char> render(const std::string &overlay, const std::string &name,
                                    bool blur = false)
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    scene_build(overlay, blur);
    ImBuf *ibuf = render_document(QKE_globals.main, folder, name);
    if (!ibuf) {
      ADD_FAILURE() << "no picture for " << name;
      return {};
    }
    EXPECT_EQ(ibuf->width, W);
    EXPECT_EQ(ibuf->height, H);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
    std::vector<unsigned char> pixels(p, p + size_t(ibuf->width) * ibuf->height * 4);
    IMB_imbuf_release(ibuf);
    return pixels;
  }
};

TEST_F(CompositeRender, PngOverRenderLayersIntoComposite)
{
  const std::vector<unsigned char> plain = render("", "plain");
  const std::string overlay = write_overlay();
  ASSERT_FALSE(overlay.empty());
  const std::vector<unsigned char> composited = render(overlay, "composited");
  ASSERT_EQ(plain.size(), size_t(W) * H * 4);
  ASSERT_EQ(composited.size(), plain.size());
  /* the render itself has the cube in the middle and the world around it */
  const size_t middle = (size_t(H / 2) * W + W / 2 + 4) * 4;
  ASSERT_NE(plain[middle + 1], plain[1]) << "the cube and the world look alike";
  int worst_render = 0, wrong_overlay = 0;
  for (int y = 0; y < H; y++) {
    for (int x = 0; x < W; x++) {
      const size_t a = (size_t(y) * W + x) * 4;
      if (x < W / 2) {
        wrong_overlay += composited[a] != 255 || composited[a + 1] != 0 ||
                         composited[a + 2] != 0;
      }
      else {
        for (int c = 0; c < 3; c++) {
          worst_render = std::max(worst_render, std::abs(int(composited[a + c]) - plain[a + c]));
        }
      }
    }
  }
  EXPECT_EQ(wrong_overlay, 0) << "pixels under the opaque half that are not the PNG's red";
  EXPECT_LE(worst_render, 1) << "the transparent half differs from the render";
}

TEST_F(CompositeRender, BlurSpreadsTheEdgeOfThePng)
{
  const std::string overlay = write_overlay();
  ASSERT_FALSE(overlay.empty());
  const std::vector<unsigned char> blurred = render(overlay, "blurred", true);
  ASSERT_EQ(blurred.size(), size_t(W) * H * 4);
  const int y = H / 2, edge = W / 2; /* first transparent column */
  auto red = [&](int x) { return int(blurred[(size_t(y) * W + x) * 4]); };
  /* away from the edge the halves stay; within two columns of it red falls step by step */
  EXPECT_EQ(red(edge - 4), 255);
  EXPECT_EQ(red(edge + 3), 0);
  for (int x = edge - 3; x < edge + 2; x++) {
    EXPECT_GT(red(x), red(x + 1)) << "column " << x;
    EXPECT_GT(red(x), 0) << "column " << x;
    EXPECT_LT(red(x + 1), 255) << "column " << x + 1;
  }
  /* every row alike: the blur runs along x only (radius 1 on a uniform column) */
  for (int row = 0; row < H; row++) {
    EXPECT_EQ(blurred[(size_t(row) * W + edge) * 4], red(edge)) << "row " << row;
  }
}

} // namespace
