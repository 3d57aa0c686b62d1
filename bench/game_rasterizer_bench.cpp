/* One frame of 1,000 objects over 10 meshes of 2,000 triangles each, under the tests' private
 * Xvfb (Mesa llvmpipe): through the bucket manager and the vertex-array rasterizer, beside a
 * plain GLFW loop issuing the same arrays, matrices and glDrawElements calls. Both draw in the
 * same GLFW window and finish the frame with glFinish. */
#include <GL/glew.h>

#include "qv_test_xvfb.h"

#include "RAS_BucketManager.h"
#include "RAS_IRenderTools.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshSlot.h"
#include "RAS_PrimitiveArray.h"
#include "RAS_VAOpenGLRasterizer.h"
#include "recording_canvas.h"
#include "test_slots.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kMeshes = 10;
// Object o uses mesh o % 10, so each mesh is drawn 100 times a frame.
constexpr int kObjects = 1000;
constexpr int kColumns = 25, kRows = 40; /* 1,000 quads: 2,000 triangles */

// The window is made on the first call and shared by both benchmarks, which the library may enter
// repeatedly. A failed attempt is not repeated: the message is kept, and each later call skips its
// benchmark with it. On a null result the caller must return before touching OpenGL.
GLFWwindow *bench_window(benchmark::State &state)
{
  static GLFWwindow *window = nullptr;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    // The X server has to be up before glfwInit, which connects to the display.
    if (!QV_xvfb_start(&failure)) {
      failure = "no X server: " + failure;
    }
    else if (!glfwInit()) {
      failure = "glfwInit failed";
    }
    else {
      // Version 2.1 still has the matrix stacks and client-side vertex arrays that both frames are
      // drawn with.
      glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
      glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
      window = glfwCreateWindow(256, 256, "game rasterizer", nullptr, nullptr);
      if (window == nullptr) {
        failure = "no GLFW window";
      }
      else {
        // GLEW loads its function pointers from the current context, so the context is made
        // current first.
        glfwMakeContextCurrent(window);
        glewExperimental = GL_TRUE;
        glewInit();
      }
    }
  }
  if (window == nullptr) {
    state.SkipWithError(failure.c_str());
  }
  return window;
}

/* A grid of triangles in a one-unit square, mesh m tinted by its number. */
void fill_mesh(RAS_MeshSlot *slot, int m)
{
  slot->SelectArrayFor(3);
  // Red runs from 40 for mesh 0 to 220 for mesh 9. From mesh 11 on it would pass 255 and wrap in
  // the byte.
  const uint32_t colour = rgba_bytes(uint8_t(40 + 20 * m), 120, 200, 255);
  auto vertex = [&](int i, int j) {
    return slot->AddVertex(RAS_MeshVertex(
        MT_Point3(double(i) / kColumns - 0.5, double(j) / kRows - 0.5, 0.01 * m),
        MT_Vector2{float(i) / kColumns, float(j) / kRows}, MT_Vector2{0, 0},
        MT_Vector4(0, 0, 0, 0), colour, MT_Vector3(0, 0, 1), false, 0));
  };
  std::vector<int> ids;
  // Both bounds are inclusive, as 25 by 40 cells need 26 by 41 corners: 1,066 vertices, stored row
  // by row.
  for (int j = 0; j <= kRows; j++) {
    for (int i = 0; i <= kColumns; i++) {
      ids.push_back(vertex(i, j));
    }
  }
  for (int j = 0; j < kRows; j++) {
    for (int i = 0; i < kColumns; i++) {
      // A row of ids is kColumns + 1 = 26 long: for i = 2, j = 1, a is ids[28] and c is ids[54].
      // Taking b and d as the next number relies on AddVertex numbering the vertices of a row
      // consecutively.
      const int a = ids[j * (kColumns + 1) + i], b = a + 1;
      const int c = ids[(j + 1) * (kColumns + 1) + i], d = c + 1;
      // Two triangles share the diagonal from a to d, both counter-clockwise seen from +z, the
      // side the normals point to.
      for (int k : {a, b, d, a, d, c}) {
        slot->AddIndex(k);
      }
    }
  }
}

/* Object matrices in OpenGL column order, spread over the view at depth -20 to -40. */
std::vector<double> object_matrices()
{
  std::vector<double> matrices(size_t(kObjects) * 16, 0.0);
  for (int o = 0; o < kObjects; o++) {
    double *m = &matrices[size_t(o) * 16];
    m[0] = m[5] = m[10] = m[15] = 0.5;
    // The line above scales x, y and z by half but also touches w, which has to be 1 again; at 0.5
    // the perspective division would double everything and undo the scale.
    m[15] = 1.0;
    // The translation sits in elements 12 to 14. Objects fill 40 columns (x from -20 to 19) and 25
    // rows (y from -12 to 12), at seven depths from -20 to -38. Object 999 is at (19, 12, -35).
    m[12] = double(o % 40) - 20.0;
    m[13] = double((o / 40) % 25) - 12.0;
    m[14] = -20.0 - double(o % 7) * 3.0;
  }
  return matrices;
}

// Run at the start of each frame in both benchmarks, so that each begins from the same state
// whatever the previous frame left. The identity is loaded before glFrustum because that call
// multiplies the current matrix, and the model-view stack is left selected for the object
// matrices.
void set_view()
{
  glViewport(0, 0, 256, 256);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 1);
}

/* The object matrix onto the model-view stack, as the game start's render tools load it. */
struct FrameRenderTools : RAS_IRenderTools {
  void BeginFrame(RAS_IRasterizer *) override {}
  void EndFrame(RAS_IRasterizer *) override {}
  void applyTransform(RAS_IRasterizer *, double *oglmatrix, int) override
  {
    // This multiplies onto the top of the stack and does not replace it, so it counts on a
    // PushMatrix and PopMatrix around each object; otherwise the transforms would pile up from one
    // object to the next.
    glMultMatrixd(oglmatrix);
  }
  void RenderText2D(int, const char *, int, int, int, int) override {}
  void RenderText(int, RAS_IPolyMaterial *, float *, float *, float *, float *, int) override {}
  void ProcessLighting(RAS_IRasterizer *, bool, const MT_Xform &) override {}
  void PushMatrix() override { glPushMatrix(); }
  void PopMatrix() override { glPopMatrix(); }
  void MotionBlur(RAS_IRasterizer *) override {}
};

void BM_VertexArrayRasterizerFrame(benchmark::State &state)
{
  if (bench_window(state) == nullptr) {
    return;
  }
  RecordingCanvas canvas(RAS_Rect(0, 0, 256, 256));
  RAS_VAOpenGLRasterizer rasty(&canvas);
  rasty.Init();
  FrameRenderTools tools;
  RAS_BucketManager manager;
  PassMaterial material;
  bool created = false;
  RAS_MaterialBucket *bucket = manager.FindOrCreateBucket(&material, created);
  std::vector<RAS_MeshSlot *> bases;
  for (int m = 0; m < kMeshes; m++) {
    // The base slots only hold the geometry; the slots that are activated and drawn are the copies
    // made below.
    bases.push_back(bucket->NewMeshSlot(3));
    fill_mesh(bases.back(), m);
  }
  std::vector<double> matrices = object_matrices();
  std::vector<RAS_MeshSlot *> users;
  for (int o = 0; o < kObjects; o++) {
    RAS_MeshSlot *slot = bucket->CopyMeshSlot(bases[size_t(o % kMeshes)]);
    // The slot keeps a pointer into the vector, so matrices must not be resized while the slots
    // are in use.
    slot->m_OpenGLMatrix = &matrices[size_t(o) * 16];
    users.push_back(slot);
  }
  MT_Xform camera;
  camera.set_identity();
  for (auto _ : state) {
    set_view();
    rasty.BeginFrame(RAS_IRasterizer::DRAW_TEXTURED, 0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (RAS_MeshSlot *slot : users) {
      // Every slot is marked visible and activated anew each frame, so the cost of filling the
      // bucket is part of the time, as is the drawing.
      slot->m_bCulled = false;
      bucket->ActivateMeshSlot(*slot);
    }
    manager.DrawBuckets(camera, &rasty, &tools);
    // Waits until the drawing is complete; without it the time would cover little more than
    // handing over the commands.
    glFinish();
  }
  // 1,000 objects of 2,000 triangles make 2,000,000 a frame; the plain loop reports the same
  // figure.
  state.counters["triangles"] = double(kObjects) * 2.0 * kColumns * kRows;
}
BENCHMARK(BM_VertexArrayRasterizerFrame)->Unit(benchmark::kMillisecond);

void BM_PlainGLFWFrame(benchmark::State &state)
{
  if (bench_window(state) == nullptr) {
    return;
  }
  /* The same packed arrays, built once. */
  RAS_IPolyMaterial material;
  RAS_MaterialBucket bucket(&material);
  std::vector<RAS_PrimitiveArray *> arrays;
  for (int m = 0; m < kMeshes; m++) {
    RAS_MeshSlot *slot = bucket.NewMeshSlot(3);
    fill_mesh(slot, m);
    // Only the first display array is taken, which relies on the 1,066 vertices of a mesh fitting
    // into one. The pointers lead into slots of the bucket, so the bucket has to stay alive
    // through the loop.
    arrays.push_back(slot->m_displayArrays[0]);
  }
  std::vector<double> matrices = object_matrices();
  const GLsizei stride = GLsizei(sizeof(RAS_MeshVertex));
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  for (auto _ : state) {
    set_view();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (int o = 0; o < kObjects; o++) {
      const RAS_PrimitiveArray *array = arrays[size_t(o % kMeshes)];
      const RAS_MeshVertex *v = array->m_vertex.data();
      glPushMatrix();
      glMultMatrixd(&matrices[size_t(o) * 16]);
      // The attributes are interleaved in one vertex struct: each pointer starts at its member in
      // the first vertex and moves on by the struct's size. No buffer object is bound here, so
      // OpenGL reads them from client memory.
      glVertexPointer(3, GL_FLOAT, stride, v->getXYZ());
      glNormalPointer(GL_FLOAT, stride, v->getNormal());
      glTexCoordPointer(2, GL_FLOAT, stride, v->getUV1());
      glColorPointer(4, GL_UNSIGNED_BYTE, stride, v->getRGBA());
      // The index type has to match the elements of m_index; 16 bits are ample for a highest index
      // of 1,065.
      glDrawElements(GL_TRIANGLES, GLsizei(array->m_index.size()), GL_UNSIGNED_SHORT,
                     array->m_index.data());
      glPopMatrix();
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glFinish();
  }
  state.counters["triangles"] = double(kObjects) * 2.0 * kColumns * kRows;
}
BENCHMARK(BM_PlainGLFWFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
