/* Shader trees translated into GLSL: the generated code passes glslangValidator and the driver
 * (Mesa llvmpipe under the fixture's Xvfb) compiles and links it. */
#include <cstring>

#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QKE_material.h"
#include "QKE_node.h"
#include "QVI_listbase.h"
#include "gpu_codegen.h"
#include "gpu_material_intern.h"
#include "gpu_test_glsl.h"
#include "material_types.h"

// Registered during static initialisation, so the environment is in place before any test starts;
// GoogleTest takes ownership of the pointer and deletes it.
static testing::Environment *const codegen_environment =
    testing::AddGlobalTestEnvironment(new GPUCodegenEnvironment);

struct ShaderTreeGLSLTest : GPUGLSLTest {
  void SetUp() override
  {
    GPUGLSLTest::SetUp();
    QKE_node_system_init();
  }
  // Undoes SetUp in reverse: the node system goes first, while the base fixture is still up.
  void TearDown() override
  {
    QKE_node_system_free();
    GPUGLSLTest::TearDown();
  }
};

TEST_F(ShaderTreeGLSLTest, MultiplyMixTreeCompilesAndLinks)
{
  bNodeTree *t = QKE_node_tree_add(NTREE_SHADER);
  bNode *a = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *b = QKE_node_add(t, 101, nullptr, nullptr);
  bNode *mix = QKE_node_add(t, 103, nullptr, nullptr);
  bNode *output = QKE_node_add(t, 1, nullptr, nullptr);
  mix->custom1 = 2; /* MULTIPLY */
  auto sock = [](ListBase &list, int index) {
    return static_cast<bNodeSocket *>(QVI_list_link_at(&list, index));
  };
  // Only mix inputs 1 and 2 are linked; input 0 keeps its own socket value.
  QKE_node_link_add(t, a, sock(a->outputs, 0), mix, sock(mix->inputs, 1));
  QKE_node_link_add(t, b, sock(b->outputs, 0), mix, sock(mix->inputs, 2));
  QKE_node_link_add(t, mix, sock(mix->outputs, 0), output, sock(output->inputs, 0));
  QKE_node_tree_solve_order(t);

  Material ma = {};
  QKE_material_init(&ma);
  GPUMaterial mat = {};
  mat.material = &ma;
  QKE_node_tree_gpu_execute(t, &mat);
  // Generation starts from this link, so the test stops here when executing the tree left none.
  ASSERT_NE(mat.output_link, nullptr);
  GPUTestGenerated generated = gpu_test_generate(&mat.nodes, mat.output_link);
  EXPECT_NE(generated.fragment.find("mix_mult"), std::string::npos);
  EXPECT_TRUE(gpu_test_glslang_accepts_pass(generated));
  EXPECT_NE(generated.pass, nullptr) << "the driver refuses the program";
  // The checks above are EXPECTs, so a refused program still reaches the cleanup; there is then no
  // pass to free.
  if (generated.pass) {
    GPU_pass_free(generated.pass);
  }
  QVI_list_free_links(&mat.lamps);
  // Freeing the tree releases what it holds; its own block is freed separately afterwards.
  QKE_node_tree_free(t);
  MEM_free_block(t);
}
