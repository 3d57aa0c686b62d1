/* A material whose node tree feeds an RGB node into the Output renders, through the program in
 * background mode, the same picture as a shadeless material of that colour. */

#include "mesh_fixture.h"
#include "render_document.h"
#include "run_program.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QKE_node.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QKE_world.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_writefile.h"

#include "camera_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "world_types.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

const float colour[3] = {0.8f, 0.35f, 0.1f};

struct NodeMaterialRender : MeshTest {
  std::filesystem::path folder;

  void SetUp() override
  {
    MeshTest::SetUp();
    QKE_geometry_init();
    QVO_register_datablock_types();
    QKE_node_hooks_install();
    QKE_node_system_init();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_nodemat_XXXXXX").string();
    folder = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  void TearDown() override
  {
    MeshTest::TearDown();
    QKE_node_system_free();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  /* A camera looking at a cube that carries the material; nodes or shadeless. */
  static void scene_build(bool nodes)
  {
    Material *ma = nullptr;
    render_document_cube_scene(
        96, 64,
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
    if (nodes) {
      /* Shading values the tree does not read stay as they are. */
      ma->use_nodes = 1;
      ma->nodetree = QKE_node_tree_add(NTREE_SHADER);
      bNode *rgb = QKE_node_add(ma->nodetree, 101, nullptr, nullptr);
      bNode *output = QKE_node_add(ma->nodetree, 1, nullptr, nullptr);
      bNodeSocket *rgb_out = static_cast<bNodeSocket *>(rgb->outputs.first);
      rgb_out->ns.vec[0] = colour[0];
      rgb_out->ns.vec[1] = colour[1];
      rgb_out->ns.vec[2] = colour[2];
      QKE_node_link_add(ma->nodetree, rgb, rgb_out, output,
                        static_cast<bNodeSocket *>(output->inputs.first));
      QKE_node_tree_solve_order(ma->nodetree);
    }
    else {
      ma->r = colour[0];
      ma->g = colour[1];
      ma->b = colour[2];
      ma->mode |= MA_SHLESS;
    }
  }

  std::vector<unsigned char> render(bool nodes, const std::string &name)
  {
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = MEM_calloc_struct<Main>("test main");
    scene_build(nodes);
    ImBuf *ibuf = render_document(QKE_globals.main, folder, name);
    if (!ibuf) {
      ADD_FAILURE() << "no picture for " << name;
      return {};
    }
    const unsigned char *p = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
    std::vector<unsigned char> pixels(p, p + size_t(ibuf->width) * ibuf->height * 4);
    IMB_imbuf_release(ibuf);
    return pixels;
  }
};

TEST_F(NodeMaterialRender, RgbIntoOutputMatchesAShadelessMaterial)
{
  IMB_library_init();
  const std::vector<unsigned char> shadeless = render(false, "shadeless");
  const std::vector<unsigned char> tree = render(true, "tree");
  ASSERT_FALSE(shadeless.empty());
  ASSERT_EQ(tree.size(), shadeless.size());
  /* The cube covers the middle with its colour, the world the corner: the colour is written
   * in the output's colour space, so the red channel leads and the two differ. */
  const size_t middle = (size_t(32) * 96 + 48) * 4;
  EXPECT_GT(shadeless[middle + 0], shadeless[middle + 1] + 30);
  EXPECT_GT(shadeless[middle + 1], shadeless[middle + 2] + 30);
  EXPECT_NE(shadeless[middle + 0], shadeless[0]);
  EXPECT_TRUE(tree == shadeless) << "the node material gives another picture";
  IMB_library_exit();
}

} // namespace
