/*
 * Checks the node graph that GPU_link and GPU_stack_link build inside a zeroed GPUMaterial,
 * without compiling a shader. A successful call appends a node whose inputs come from uniforms,
 * attributes, builtins or links that earlier calls returned. A link is shared by reference count
 * between the output that made it and the inputs that read it, so several tests follow the users
 * count and what is freed along with the nodes.
 */
#include "GPU_material.h"

#include <string>

#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "gpu_codegen.h"
#include "gpu_material_intern.h"
#include "gpu_test_glsl.h"

static testing::Environment *const codegen_environment =
    testing::AddGlobalTestEnvironment(new GPUCodegenEnvironment);

// Nodes are stored in the order of the link calls; unlinking one moves the later ones down by an
// index.
static GPUNode *node_at(GPUMaterial &mat, int index)
{
  return static_cast<GPUNode *>(QVI_list_link_at(&mat.nodes, index));
}

static GPUInput *input_at(GPUNode *node, int index)
{
  return static_cast<GPUInput *>(QVI_list_link_at(&node->inputs, index));
}

TEST(GPULink, MisspeltFunctionAddsNothing)
{
  GPUMaterial mat = {};
  GPUNodeLink *out = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(GPU_link(&mat, "set_rbg", nullptr, &out), 0);
  GPUStackSlot in[1] = {};
  EXPECT_EQ(GPU_stack_link(&mat, "shade_madd_", in, nullptr), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "GPU failed to find function set_rbg\nGPU failed to find function shade_madd_\n");
  EXPECT_EQ(mat.nodes.first, nullptr);
  EXPECT_EQ(out, nullptr);
}

TEST(GPULink, ConstantSetterReachesConsumerAsUniform)
{
  GPUMaterial mat = {};
  float colour[3] = {0.25f, 0.5f, 0.75f};
  GPUNodeLink *rgb = nullptr, *inverted = nullptr;
  ASSERT_EQ(GPU_link(&mat, "set_rgb", GPU_uniform(colour), &rgb), 1);
  ASSERT_EQ(GPU_link(&mat, "mtex_rgb_invert", rgb, &inverted), 1);
  // Node 0 is the setter and node 1 its consumer. The consumer takes over the setter's uniform and
  // values instead of linking to the setter, so its link is null.
  GPUInput *input = input_at(node_at(mat, 1), 0);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->source, GPU_SOURCE_VEC_UNIFORM);
  EXPECT_EQ(input->link, nullptr);
  EXPECT_EQ(input->type, GPU_VEC4); /* the consumer's parameter type */
  EXPECT_FLOAT_EQ(input->values[0], 0.25f);
  EXPECT_FLOAT_EQ(input->values[2], 0.75f);
  EXPECT_EQ(rgb->users, 1); /* the setter's own output is left alone */
  EXPECT_EQ(GPU_link_changed(rgb), 0);

  /* A setter whose input is linked passes the link on, one more user. */
  GPUNodeLink *linked = nullptr, *through = nullptr;
  ASSERT_EQ(GPU_link(&mat, "set_rgb", inverted, &linked), 1);
  EXPECT_EQ(GPU_link_changed(linked), 1);
  ASSERT_EQ(GPU_link(&mat, "mtex_rgb_invert", linked, &through), 1);
  // Node 3 is the second invert: the calls so far made setter, invert, setter, invert.
  GPUInput *copy = input_at(node_at(mat, 3), 0);
  EXPECT_EQ(copy->source, GPU_SOURCE_OUTPUT);
  EXPECT_EQ(copy->link, inverted);
  EXPECT_EQ(inverted->users, 3); /* producer, the setter and the copy */
  gpu_nodes_free(&mat.nodes);
}

TEST(GPULink, LinkChanged)
{
  GPUMaterial mat = {};
  float one = 1.0f;
  GPUNodeLink *value = nullptr, *product = nullptr;
  GPU_link(&mat, "set_value", GPU_uniform(&one), &value);
  GPU_link(&mat, "math_multiply", value, value, &product);
  GPUNodeLink *description = GPU_uniform(&one);
  // A bare uniform and a setter fed by one count as constants; a multiply counts as changed even
  // when both its inputs are constant.
  EXPECT_EQ(GPU_link_changed(description), 0);
  EXPECT_EQ(GPU_link_changed(value), 0);
  EXPECT_EQ(GPU_link_changed(product), 1);
  // No node has taken this link, so it is freed by hand.
  MEM_free_block(description);
  gpu_nodes_free(&mat.nodes);
}

TEST(GPULink, SharedLinkFreedAfterItsLastUser)
{
  GPUMaterial mat = {};
  const size_t blocks = MEM_blocks_in_use();
  GPUNodeLink *view = nullptr, *a = nullptr, *b = nullptr;
  GPU_link(&mat, "shade_view", GPU_builtin(GPU_VIEW_POSITION), &view);
  GPU_link(&mat, "vec_math_negate", view, &a);
  GPU_link(&mat, "vec_math_negate", view, &b);
  EXPECT_EQ(view->users, 3);

  testing::internal::CaptureStderr();
  GPUNode *producer = node_at(mat, 0);
  // Taken off the list before it is freed, so that gpu_nodes_free at the end does not meet it
  // again. The users fall from 3 to 2 to 1 as the producer and the first negate go. The link
  // outlives the output that made it, so its output pointer has to be cleared.
  QVI_list_unlink(&mat.nodes, producer);
  gpu_node_free(producer);
  EXPECT_EQ(view->users, 2);
  EXPECT_EQ(view->output, nullptr);
  GPUNode *first = node_at(mat, 0);
  QVI_list_unlink(&mat.nodes, first);
  gpu_node_free(first);
  EXPECT_EQ(view->users, 1);
  gpu_nodes_free(&mat.nodes);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); /* no negative refcount */
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
}

TEST(GPUStackLink, SlotsFirstThenVariableArguments)
{
  GPUMaterial mat = {};
  GPUStackSlot in[3] = {};
  in[0].type = GPU_VEC3;
  in[0].values[0] = 1.0f;
  in[1].type = GPU_VEC3;
  GPUNodeLink *vec = nullptr, *val = nullptr;
  ASSERT_EQ(GPU_stack_link(&mat, "vec_math_dot", in, nullptr, &vec, &val), 1);
  ASSERT_NE(vec, nullptr);
  ASSERT_NE(val, nullptr);
  EXPECT_EQ(vec->type, GPU_VEC3);
  EXPECT_EQ(val->type, GPU_FLOAT);
  GPUNode *node = node_at(mat, 0);
  EXPECT_EQ(QVI_list_count(&node->inputs), 2);
  EXPECT_EQ(QVI_list_count(&node->outputs), 2);
  EXPECT_EQ(input_at(node, 0)->source, GPU_SOURCE_VEC_UNIFORM);
  EXPECT_FLOAT_EQ(input_at(node, 0)->values[0], 1.0f);

  /* Output slots take the first outputs; a socket argument stands for its slot's link. */
  GPUStackSlot out[2] = {};
  out[0].type = GPU_VEC4;
  GPUStackSlot linked[1] = {};
  linked[0].type = GPU_FLOAT;
  linked[0].link = val;
  GPUNodeLink *alpha = nullptr;
  // The out slot takes the colour output, which leaves the second output for &alpha. With no input
  // slots, the socket and the uniform fill inputs 0 and 1.
  ASSERT_EQ(GPU_stack_link(&mat, "valtorgb", nullptr, out, GPU_socket(linked),
                           GPU_uniform(in[0].values), &alpha),
            1);
  EXPECT_NE(out[0].link, nullptr);
  EXPECT_EQ(out[0].link->type, GPU_VEC4);
  ASSERT_NE(alpha, nullptr);
  node = node_at(mat, 1);
  EXPECT_EQ(input_at(node, 0)->link, val);
  EXPECT_EQ(input_at(node, 0)->type, GPU_FLOAT);
  gpu_nodes_free(&mat.nodes);
}

TEST(GPULink, InputKinds)
{
  GPUMaterial mat = {};
  float size[3] = {2.0f, 2.0f, 2.0f};
  GPUNodeLink *uv = nullptr, *scaled = nullptr;
  const char *long_name = "a_uv_layer_name_longer_than_thirty_one_characters";
  GPU_link(&mat, "texco_uv", GPU_attribute(5, long_name), &uv);
  GPU_link(&mat, "mtex_mapping_size", uv, GPU_dynamic_uniform(size), &scaled);
  GPUInput *attribute = input_at(node_at(mat, 0), 0);
  EXPECT_EQ(attribute->source, GPU_SOURCE_ATTRIB);
  EXPECT_EQ(attribute->attrib_type, 5);
  // Names are cut to 31 characters, so layer names that differ only after that point look the same
  // to the node.
  EXPECT_EQ(std::string(attribute->attrib_name), std::string(long_name, 31));
  GPUInput *dynamic = input_at(node_at(mat, 1), 1);
  EXPECT_EQ(dynamic->source, GPU_SOURCE_VEC_UNIFORM);
  // The node keeps the caller's pointer rather than a copy, so the array must outlive it.
  EXPECT_EQ(dynamic->dynamic_values, size);
  EXPECT_EQ(dynamic->type, GPU_VEC3);
  gpu_nodes_free(&mat.nodes);
}
