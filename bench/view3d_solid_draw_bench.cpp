/* One frame of solid drawing of a 1M-triangle mesh into a 1280 x 1024 window under Mesa's
 * llvmpipe: our per-object drawing of the mesh object (its final derived mesh through the GPU
 * layer's vertex buffers, lit by the default solid light) beside OpenSceneGraph 3.6 drawing the
 * same triangles with the same light and material, in the same GL context and window. A frame is
 * the clear, the draw and glFinish. */

#include "view3d_draw_object.h"
#include "view3d_object_flags.h"

#include "ED_view3d.h"
#include "view3d_intern.h"

#include "GPU_draw.h"
#include "GPU_draw_state.h"
#include "GPU_extensions.h"
#include "GPU_vertex_buffers.h"
#include "QKE_DerivedMesh.h"
#include "QKE_curve.h"
#include "QKE_customdata.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "UI_resources.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include "bench_glx_window.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <osg/Geometry>
#include <osg/Geode>
#include <osg/Light>
#include <osg/Material>
#include <osg/ShadeModel>
#include <osgViewer/Viewer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string>

namespace
{

// Builds one wavy height grid twice, as a mesh object and as an OSG vertex array, and times
// drawing each through the same camera. Both take their points from grid_position, so the
// triangles agree. A single Bench, made on first use, opens the window, builds the scene and draws
// one frame. The GL light and material values and the view matrices left by that frame feed the
// OSG side, so our_frame has to run before the OSG scene is set up. Each benchmark ends by reading
// its pixels back into counters.
constexpr int kWidth = 1280, kHeight = 1024;
/* 708 x 707 quads split in two: 1,001,112 triangles. */
constexpr int kGridX = 709, kGridY = 708;

float height_at(int x, int y)
{
  return 0.3f * std::sin(x * 0.05f) * std::cos(y * 0.04f);
}

/* The grid spans -4..4 in x and y. */
void grid_position(int x, int y, float co[3])
{
  // Dividing by the count less one puts the last point exactly on the edge: x = 708 gives -4 + 8 *
  // 708 / 708 = 4.
  co[0] = -4.0f + 8.0f * x / (kGridX - 1);
  co[1] = -4.0f + 8.0f * y / (kGridY - 1);
  co[2] = height_at(x, y);
}

// Sizes both the face layer and the OSG arrays, so it has to agree with the loops that fill them,
// which stop one short of the last column and row.
int grid_triangles() { return 2 * (kGridX - 1) * (kGridY - 1); }

// Fills an empty mesh in place with one shared vertex per grid point, 709 x 708 = 501,972 in all.
// The totals are set first because the layers are sized from them.
Mesh *grid_mesh(Mesh *me)
{
  me->totvert = kGridX * kGridY;
  me->totface = grid_triangles();
  auto *mv = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
  for (int y = 0; y < kGridY; y++) {
    for (int x = 0; x < kGridX; x++) {
      grid_position(x, y, mv[y * kGridX + x].co);
    }
  }
  auto *mf = static_cast<MFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface));
  int f = 0;
  for (int y = 0; y + 1 < kGridY; y++) {
    for (int x = 0; x + 1 < kGridX; x++) {
      // Corners run a, b, c, d around the quad and the diagonal is a-c. The first quad has a = 0,
      // b = 1, c = 710, d = 709, giving faces (0, 1, 710) and (0, 710, 709). osg_scene splits and
      // winds its quads the same way.
      const int a = y * kGridX + x, b = a + 1, c = a + kGridX + 1, d = a + kGridX;
      mf[f].v1 = a, mf[f].v2 = b, mf[f].v3 = c, f++;
      mf[f].v1 = a, mf[f].v2 = c, mf[f].v3 = d, f++;
    }
  }
  // The layers were added directly to vdata and fdata, so the mesh's own pointers to them are
  // refreshed before anything draws it.
  QKE_mesh_refresh_layer_pointers(me);
  return me;
}


// The scene, its one object and the view it is drawn in. The region points at the rv3d beside it,
// so the struct has to stay at one address after our_scene_make.
struct OurScene {
  Scene *scene = nullptr;
  Base *base = nullptr;
  ARegion region{};
  RegionView3D rv3d{};
  View3D v3d{};
};

// Needs a current GL context and runs once, from the Bench constructor. The library initialisers
// come before the first scene or object is created.
void our_scene_make(OurScene *s)
{
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  QKE_curve_register_types();
  GPU_hooks_install();
  UI_theme_default_init();
  UI_theme_set(1, 0);
  s->scene = QKE_scene_add("Scene");
  Object *ob = QKE_object_add_of_type(s->scene, OB_MESH);
  grid_mesh(static_cast<Mesh *>(ob->data));
  ob->dt = OB_SOLID;
  s->base = QKE_scene_find_base(ob, s->scene);
  // Selection is cleared on both the base and the object, and no base is left active, so the mesh
  // is drawn as a plain unselected object.
  s->base->flag &= ~BA_SELECT;
  ob->flag &= short(~BA_SELECT);
  s->scene->basact = nullptr;
  s->region.winx = kWidth;
  s->region.winy = kHeight;
  s->region.regiondata = &s->rv3d;
  s->v3d.lens = 35.0f;
  s->v3d.near = 0.01f;
  s->v3d.far = 500.0f;
  s->v3d.lay = 1;
  s->v3d.drawtype = OB_SOLID;
  s->v3d.zbuf = 1;
  s->v3d.customdata_mask = int(CD_MASK_BAREMESH);
  /* An oblique view from above. */
  s->rv3d.viewquat[0] = 0.9f;
  s->rv3d.viewquat[1] = 0.42f;
  // The length is about 0.993, so the quaternion becomes roughly (0.906, 0.423) in its first two
  // components: a turn of about 50 degrees around the x axis.
  const float n = std::sqrt(0.9f * 0.9f + 0.42f * 0.42f);
  s->rv3d.viewquat[0] /= n;
  s->rv3d.viewquat[1] /= n;
  s->rv3d.dist = 10.0f;
  s->rv3d.persp = RV3D_PERSP;
}

void our_frame(OurScene *s)
{
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.22f, 0.22f, 0.22f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // OpenGL transforms a light position by the modelview matrix current when it is set. Setting the
  // lights under the identity, before the view matrices are loaded, keeps them fixed to the eye.
  GPU_default_lights();
  view3d_matrices_setup(nullptr, nullptr, &s->v3d, s->scene, &s->region);
  view3d_object_draw(s->scene, &s->region, &s->v3d, s->base, 0);
  // Waits until the drawing is done; without it the timed loop could measure little more than
  // queueing commands.
  glFinish();
}

/* The same triangles, light and material as our frame, in OpenSceneGraph. */
osg::ref_ptr<osg::Node> osg_scene(const float mat_diffuse[4], const float mat_specular[4],
                                  float shininess)
{
  // Three separate vertices per triangle, 3,003,336 in all, because each corner carries its face's
  // normal and cannot be shared.
  osg::ref_ptr<osg::Vec3Array> verts = new osg::Vec3Array(size_t(3 * grid_triangles()));
  osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(size_t(3 * grid_triangles()));
  size_t k = 0;
  auto tri = [&](int x0, int y0, int x1, int y1, int x2, int y2) {
    float a[3], b[3], c[3];
    grid_position(x0, y0, a);
    grid_position(x1, y1, b);
    grid_position(x2, y2, c);
    const osg::Vec3 va(a[0], a[1], a[2]), vb(b[0], b[1], b[2]), vc(c[0], c[1], c[2]);
    // On osg::Vec3 the ^ operator is the cross product, so the normal follows the a, b, c winding.
    osg::Vec3 no = (vb - va) ^ (vc - va);
    no.normalize();
    for (const osg::Vec3 &v : {va, vb, vc}) {
      (*verts)[k] = v;
      (*normals)[k] = no;
      k++;
    }
  };
  for (int y = 0; y + 1 < kGridY; y++) {
    for (int x = 0; x + 1 < kGridX; x++) {
      tri(x, y, x + 1, y, x + 1, y + 1);
      tri(x, y, x + 1, y + 1, x, y + 1);
    }
  }
  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  // Display lists are turned off so that the geometry goes through vertex buffers, the path our
  // mesh takes too.
  geometry->setUseDisplayList(false);
  geometry->setUseVertexBufferObjects(true);
  geometry->setVertexArray(verts);
  geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
  geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, GLsizei(verts->size())));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(geometry);

  osg::StateSet *ss = geode->getOrCreateStateSet();
  osg::ref_ptr<osg::Material> material = new osg::Material;
  material->setDiffuse(osg::Material::FRONT_AND_BACK,
                       osg::Vec4(mat_diffuse[0], mat_diffuse[1], mat_diffuse[2], mat_diffuse[3]));
  material->setSpecular(
      osg::Material::FRONT_AND_BACK,
      osg::Vec4(mat_specular[0], mat_specular[1], mat_specular[2], mat_specular[3]));
  material->setShininess(osg::Material::FRONT_AND_BACK, shininess);
  ss->setAttributeAndModes(material);
  ss->setAttribute(new osg::ShadeModel(osg::ShadeModel::FLAT));
  ss->setMode(GL_LIGHTING, osg::StateAttribute::ON);
  return geode;
}

/* Pixels of the last frame that differ from the clear colour, and their mean grey: both sides
 * must cover and light the same area for the times to compare. */
void coverage_report(benchmark::State &state, const char *side)
{
  std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // 0.22 * 255 = 56.1, stored as 56. The test below allows one step either way for rounding.
  const unsigned char clear = 56;
  double covered = 0, grey = 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    if (std::abs(int(pixels[i]) - clear) > 1 || std::abs(int(pixels[i + 1]) - clear) > 1) {
      covered++;
      grey += pixels[i + 1];
    }
  }
  if (const char *dump = std::getenv("QV_BENCH_DUMP")) {
    // The variable is a path prefix: a value of out writes out_quorvix.ppm or out_osg.ppm,
    // depending on the side.
    std::string path = std::string(dump) + "_" + side + ".ppm";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
      std::fprintf(f, "P6 %d %d 255\n", kWidth, kHeight);
      // glReadPixels returns the bottom row first and PPM starts at the top, so rows are written
      // in reverse. Three of every four bytes are written, dropping alpha.
      for (int y = kHeight - 1; y >= 0; y--) {
        for (int x = 0; x < kWidth; x++) {
          std::fwrite(&pixels[(size_t(y) * kWidth + x) * 4], 1, 3, f);
        }
      }
      std::fclose(f);
    }
  }
  state.counters["covered_px"] = covered;
  // A frame that covered nothing reports 0 instead of dividing by zero.
  state.counters["mean_green"] = covered > 0 ? grey / covered : 0.0;
}

// State shared by both benchmarks. When the window fails to open, ready stays false, reason says
// why, and the scene, light and material fields are not filled in, so callers test ready first.
struct Bench {
  BenchGLXWindow window;
  OurScene ours;
  bool ready = false;
  std::string reason;
  /* The light and material state our frame draws with, read once after a first frame (which
   * also builds the derived mesh and its buffers). */
  float light_dir[4], light_diffuse[4], light_specular[4];
  float mat_diffuse[4], mat_specular[4], shininess = 0.0f;
  Bench()
  {
    ready = bench_glx_window_open(&window, kWidth, kHeight, &reason);
    if (!ready) {
      return;
    }
    our_scene_make(&ours);
    our_frame(&ours);
    // GL hands the position back in eye coordinates, so it can be given unchanged to a light that
    // OSG also sets in eye space.
    glGetLightfv(GL_LIGHT0, GL_POSITION, light_dir);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, light_specular);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, mat_diffuse);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, mat_specular);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  }
};

Bench &bench()
{
  // Built on the first call, outside any timed loop, and kept until exit, so later calls reuse the
  // window and the mesh.
  static Bench b;
  return b;
}

void BM_SolidMeshFrame_Quorvix(benchmark::State &state)
{
  Bench &b = bench();
  if (!b.ready) {
    state.SkipWithError(b.reason.c_str());
    return;
  }
  for (auto _ : state) {
    our_frame(&b.ours);
  }
  coverage_report(state, "quorvix");
  state.SetItemsProcessed(state.iterations() * grid_triangles());
}

void BM_SolidMeshFrame_OpenSceneGraph(benchmark::State &state)
{
  Bench &b = bench();
  if (!b.ready) {
    state.SkipWithError(b.reason.c_str());
    return;
  }
  const float *dir = b.light_dir, *diffuse = b.light_diffuse, *specular = b.light_specular;

  osgViewer::Viewer viewer;
  // Embedded mode draws into the context already current instead of opening a window. With the
  // single-threaded model, drawing stays on this thread, where that context is current and
  // glFinish is called.
  viewer.setUpViewerAsEmbeddedInWindow(0, 0, kWidth, kHeight);
  viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
  /* The view's headlight is set with the eye's identity matrix, as our solid light is. */
  viewer.setLightingMode(osg::View::HEADLIGHT);
  osg::Light *light = viewer.getLight();
  light->setPosition(osg::Vec4(dir[0], dir[1], dir[2], dir[3]));
  light->setDiffuse(osg::Vec4(diffuse[0], diffuse[1], diffuse[2], diffuse[3]));
  light->setSpecular(osg::Vec4(specular[0], specular[1], specular[2], specular[3]));
  light->setAmbient(osg::Vec4(0, 0, 0, 1));
  viewer.setSceneData(osg_scene(b.mat_diffuse, b.mat_specular, b.shininess));
  osg::Camera *camera = viewer.getCamera();
  camera->setClearColor(osg::Vec4(0.22f, 0.22f, 0.22f, 1.0f));
  // OSG would otherwise fit the near and far planes to the scene and alter the projection copied
  // from our view.
  camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  // Both matrices were filled in by our_frame. OSG stores its matrices in the memory order OpenGL
  // uses, so the 16 floats are taken over without a transpose.
  camera->setProjectionMatrix(osg::Matrixd(&b.ours.rv3d.winmat[0][0]));
  camera->setViewMatrix(osg::Matrixd(&b.ours.rv3d.viewmat[0][0]));
  viewer.realize();
  viewer.frame(); /* uploads the buffers */
  for (auto _ : state) {
    viewer.frame();
    glFinish();
  }
  coverage_report(state, "osg");
  state.SetItemsProcessed(state.iterations() * grid_triangles());
  /* OSG leaves its own state: give ours its defaults again. */
  GPU_gl_state_reset_defaults();
}

}  // namespace

// Wall time is used because llvmpipe rasterises on worker threads, whose work the calling thread's
// CPU time would miss.
BENCHMARK(BM_SolidMeshFrame_Quorvix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SolidMeshFrame_OpenSceneGraph)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
