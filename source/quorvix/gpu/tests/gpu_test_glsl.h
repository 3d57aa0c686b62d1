/* Shader-text checks of the GPU layer's tests: generated code goes through glslangValidator as
 * GLSL 1.10 (fragment code with the library in front) and through the GL driver. */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "GPU_material.h"
#include "gpu_test_context.h"
#include "listbase_types.h"

struct GPUPass;
struct Lamp;
struct Material;
struct Object;
struct Scene;

/* The text of one generated pass, and the pass built from the same graph. */
struct GPUTestGenerated {
  std::string vertex, fragment;
  GPUPass *pass = nullptr;
  GPUVertexAttribs attribs = {};
  int builtins = 0;
};

/* Generates the text of nodes for outlink, then the pass (which frees the nodes). */
GPUTestGenerated gpu_test_generate(ListBase *nodes, GPUNodeLink *outlink);

/* Success when glslangValidator accepts "#version 110" + code as stage ("vert" or "frag"). */
testing::AssertionResult gpu_test_glslang_accepts(const std::string &code, const char *stage);
/* The vertex text and the library followed by the fragment text, each through glslang. */
testing::AssertionResult gpu_test_glslang_accepts_pass(const GPUTestGenerated &generated);
/* Builds the graph GPU_material_get builds for (scene, ma) once more and checks its text and
 * its pass. */
void gpu_test_expect_settings_graph_valid(Scene *scene, Material *ma);
/* False with the reason when glslangValidator cannot be run. */
bool gpu_test_glslang_available(std::string *reason);

/* Frees the parsed library at the end of the test program. */
class GPUCodegenEnvironment : public testing::Environment
{
public:
  void TearDown() override;
};

/* GL tests whose shaders go through glslang; skipped without either. */
class GPUGLSLTest : public GPUContextTest
{
protected:
  void SetUp() override;
};

/* A lamp object of type with a new lamp's settings, at the origin on layer 1. */
void gpu_test_lamp_object(Object *ob, Lamp *la, int type);
