/*
 * Turns a node graph into shader text and a pass, and runs the text through the external
 * validator. Generation takes both texts from the graph before the pass consumes it; the checks
 * then put the library text in front of the fragment, write each stage to a temporary file and
 * turn the validator's exit status into a gtest result. The settings check joins these steps for
 * one scene and material.
 */
#include "gpu_test_glsl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_listbase.h"
#include "gpu_codegen.h"
#include "gpu_material_intern.h"
#include "lamp_types.h"
#include "object_types.h"

void GPUCodegenEnvironment::TearDown()
{
  GPU_codegen_exit();
}

GPUTestGenerated gpu_test_generate(ListBase *nodes, GPUNodeLink *outlink)
{
  GPUTestGenerated generated;
  gpu_nodes_prune(nodes, outlink);
  gpu_nodes_get_vertex_attributes(nodes, &generated.attribs);
  // Both texts have to be taken here, since GPU_generate_pass below frees the nodes they are made
  // from.
  char *fragment = code_generate_fragment(nodes, outlink ? outlink->output : nullptr);
  char *vertex = code_generate_vertex(nodes);
  if (fragment) {
    generated.fragment = fragment;
    MEM_free_block(fragment);
  }
  if (vertex) {
    generated.vertex = vertex;
    MEM_free_block(vertex);
  }
  generated.pass =
      GPU_generate_pass(nodes, outlink, &generated.attribs, &generated.builtins, "test");
  return generated;
}

void gpu_test_expect_settings_graph_valid(Scene *scene, Material *ma)
{
  GPUMaterial mat = {};
  mat.scene = scene;
  mat.material = ma;
  GPUShadeInput shi;
  GPUShadeResult shr;
  GPU_shadeinput_set(&mat, ma, &shi);
  GPU_shaderesult_set(&shi, &shr);
  GPUTestGenerated generated = gpu_test_generate(&mat.nodes, shr.combined);
  EXPECT_TRUE(gpu_test_glslang_accepts_pass(generated));
  EXPECT_NE(generated.pass, nullptr);
  if (generated.pass) {
    GPU_pass_free(generated.pass);
  }
  // The nodes went with the pass, but the lamp links still hang on this stack material.
  QVI_list_free_links(&mat.lamps);
}

bool gpu_test_glslang_available(std::string *reason)
{
  if (std::system("glslangValidator -v >/dev/null 2>&1") != 0) {
    *reason = "glslangValidator (package glslang-tools) cannot be run";
    return false;
  }
  return true;
}

testing::AssertionResult gpu_test_glslang_accepts(const std::string &code, const char *stage)
{
  // mkstemp writes the chosen name over the X's, so this must be a writable array.
  char path[] = "/tmp/qgpu_glslXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    return testing::AssertionFailure() << "mkstemp " << path << ": " << strerror(errno);
  }
  close(fd);
  {
    // GLSL wants the version line before any other code, so it goes ahead of the library too. The
    // inner block closes the stream, which puts the text on disk before the validator reads it.
    std::ofstream out(path);
    out << "#version 110\n" << code;
  }
  const std::string command = std::string("glslangValidator -S ") + stage + " " + path + " 2>&1";
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  // Stays -1 when popen fails, so a validator that never ran counts as a rejection.
  int status = -1;
  if (pipe) {
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe)) {
      output += buffer;
    }
    status = pclose(pipe);
  }
  unlink(path);
  if (status != 0) {
    return testing::AssertionFailure() << "glslangValidator rejects the " << stage
                                       << " shader:\n"
                                       << output << "\n"
                                       << code;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult gpu_test_glslang_accepts_pass(const GPUTestGenerated &generated)
{
  testing::AssertionResult vertex = gpu_test_glslang_accepts(generated.vertex, "vert");
  if (!vertex) {
    return vertex;
  }
  return gpu_test_glslang_accepts(std::string(GPU_library_text()) + generated.fragment, "frag");
}

void GPUGLSLTest::SetUp()
{
  GPUContextTest::SetUp();
  // A skip in the base SetUp only returns from that function, so it has to be asked for here.
  if (IsSkipped()) {
    return;
  }
  std::string reason;
  if (!gpu_test_glslang_available(&reason)) {
    GTEST_SKIP() << reason;
  }
}

void gpu_test_lamp_object(Object *ob, Lamp *la, int type)
{
  ob->type = OB_LAMP;
  ob->data = la;
  ob->lay = 1;
  QVI_m4_identity(ob->obmat);
  la->type = short(type);
  la->r = la->g = la->b = 1.0f;
  la->energy = 1.0f;
  la->dist = 20.0f;
  la->spotsize = 45.0f;
  la->spotblend = 0.15f;
  la->clipsta = 0.5f;
  la->clipend = 40.0f;
  la->bufsize = 512;
  la->bias = 1.0f;
  la->k = 1.0f;
}
