/* One logic frame of a 5,000-object hierarchy, side by side with OpenSceneGraph's update and
 * cull traversals over the same tree. Each object is a node with a bounding sphere of radius 1,
 * four children per node, breadth first, laid out along -z in front of one camera so that some
 * fall outside its frustum. Every iteration turns the root a little, so every transform below
 * it is recomputed: the engine steps one tic (logic, three scene-graph updates, physics of the
 * dummy environment) and culls every object through the camera; OpenSceneGraph runs its update
 * visitor and a cull visitor under the same projection. */
#include "DV_Camera.h"
#include "DV_DravelEngine.h"
#include "DV_GameObject.h"
#include "DV_ISceneConverter.h"
#include "DV_ISystem.h"
#include "DV_Scene.h"
#include "DummyPhysicsEnvironment.h"
#include "ListValue.h"
#include "SystemParameters.h"

#include <Python.h>
#include <benchmark/benchmark.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>
#include <osgUtil/UpdateVisitor>

#include <cmath>
#include <vector>

namespace
{

// With four children each, the levels hold 1, 4, 16, 64, 256, 1,024 and 4,096 nodes: 1,365 objects
// fill the first six, and the other 3,635 make a partly filled seventh.
constexpr int kObjects = 5000;
constexpr int kChildren = 4;

/* Where object i sits relative to its parent: spread sideways, one step further away. */
MT_Point3 offset(int i)
{
  // The step is in radians, so siblings fan out around the parent instead of lining up. Depth
  // grows by 2 a level from the root at -5, so the deepest nodes lie at z = -17, well between the
  // near and far planes; it is the sides of the frustum that cull.
  const double angle = i * 0.7;
  return MT_Point3(3.0 * std::cos(angle), 3.0 * std::sin(angle), -2.0);
}

// Time stands still at zero, so the clock gives the engine no elapsed time to step by; the
// benchmark turns on fixed time stepping for that reason.
struct Clock : DV_ISystem {
  double GetTimeInSeconds() override { return 0.0; }
};

// No document stands behind the scene, so the conversion and animation hooks do nothing.
// RemoveScene is the exception: it deletes the scene it is given, and the benchmark itself has no
// other delete for the scene it allocates.
struct NoConverter : DV_ISceneConverter {
  void ConvertScene(DV_Scene *, RAS_IRenderTools *, RAS_ICanvas *) override {}
  void RemoveScene(DV_Scene *scene) override { delete scene; }
  void ResetPhysicsObjectsAnimation(bool) override {}
  void WritePhysicsObjectsToAnimation(int) override {}
  void FinishRecording() override {}
  void ResetNonDynamicObjects() override {}
  Scene *FindDocumentScene(const TextString &) override { return nullptr; }
  bool MergeSceneData(DV_Scene *, DV_Scene *) override { return false; }
};

MT_Mat4 projection()
{
  // The 4 on the diagonal is n / 0.025. At depth d the view therefore reaches d / 4 to each side:
  // 1.25 at the root, 4.25 at the deepest level, while six sideways steps of 3 can lead much
  // further out.
  const double n = 0.1, f = 500.0;
  /* About 28 degrees wide: glFrustum(-0.025, 0.025, -0.025, 0.025, n, f). */
  return MT_Mat4(4, 0, 0, 0, 0, 4, 0, 0, 0, 0, -(f + n) / (f - n), -2 * f * n / (f - n), 0, 0, -1,
                 0);
}

void BM_GameFrame_Engine(benchmark::State &state)
{
  // The library may call this function several times while it settles the iteration count.
  // Initializing a running interpreter again does nothing, and the argument 0 leaves the signal
  // handlers alone, so an interrupt still ends the benchmark.
  Py_InitializeEx(0);
  SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
  Clock clock;
  NoConverter converter;
  DV_DravelEngine *engine = new DV_DravelEngine(&clock);
  engine->AttachSceneConverter(&converter);
  engine->SetFixedTimeStepping(true);
  DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, "Bench", nullptr, nullptr);
  scene->AttachPhysics(new DummyPhysicsEnvironment);
  std::vector<DV_GameObject *> objects;
  for (int i = 0; i < kObjects; i++) {
    DV_GameObject *object = new DV_EmptyObject(scene, scene->GetNodeCallbacks());
    object->GetNode()->SetRadius(1.0);
    object->GetNode()->SetLocalBox(MT_Point3(-0.5, -0.5, -0.5), MT_Point3(0.5, 0.5, 0.5));
    scene->GetObjectList()->Append(object);
    if (i == 0) {
      object->SetLocalLocation(MT_Point3(0, 0, -5));
      // The root stands in two lists, the object list and the list of parentless objects, so the
      // second entry is given a reference of its own.
      scene->GetRootParentList()->Append(object->AddReference());
    }
    else {
      // Breadth-first numbering puts the parent of i at (i - 1) / 4: objects 1 to 4 go under 0,
      // and 5 to 8 under 1. The result is below i, so the parent has already been pushed.
      objects[size_t((i - 1) / kChildren)]->GetNode()->AddChildNode(object->GetNode());
      object->SetLocalLocation(offset(i));
    }
    objects.push_back(object);
  }
  engine->InsertScene(scene);
  engine->StartGameLoop(false);
  // No camera is made here; the scene's active one is taken once the loop has started, and its
  // matrices are replaced. The identity model-view puts the eye at the origin looking down -z,
  // where the tree extends.
  DV_Camera *camera = scene->GetActiveCamera();
  camera->SetProjectionMatrix(projection());
  camera->SetModelviewMatrix(MT_Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  double angle = 0.0;
  for (auto _ : state) {
    angle += 0.001;
    objects[0]->SetLocalRotationMatrix(MT_Mat3(std::cos(angle), -std::sin(angle), 0,
                                               std::sin(angle), std::cos(angle), 0, 0, 0, 1));
    engine->StepLogicFrames();
    // Culling follows the logic step because it has to see the world transforms that this
    // iteration's turn of the root produced.
    scene->ComputeVisibleMeshes(nullptr, camera, 0);
  }
  // The flags are those of the last iteration. A count of zero or of all 5,000 would mean that the
  // frustum test separated nothing, so the run is reported as an error instead of as a time.
  int culled = 0;
  for (DV_GameObject *object : objects) {
    culled += object->IsCulled();
  }
  state.counters["culled"] = culled;
  if (culled == 0 || culled == kObjects) {
    state.SkipWithError("the camera culled all or nothing");
  }
  // The loop is stopped before the engine goes. The clock and the converter are locals declared
  // ahead of it, so they are still alive while it is deleted.
  engine->StopGameLoop();
  delete engine;
}

osg::ref_ptr<osg::Geode> unit_geode()
{
  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
  for (int c = 0; c < 8; c++) {
    // Each bit of c picks the sign on one axis: c = 5 has bits 0 and 2 set and gives (0.5, -0.5,
    // 0.5).
    corners->push_back(osg::Vec3(c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, c & 4 ? 0.5f : -0.5f));
  }
  geometry->setVertexArray(corners.get());
  geometry->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 8));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(geometry.get());
  return geode;
}

void BM_GameFrame_OpenSceneGraph(benchmark::State &state)
{
  osg::ref_ptr<osg::Geode> shape = unit_geode();
  std::vector<osg::ref_ptr<osg::MatrixTransform>> nodes;
  for (int i = 0; i < kObjects; i++) {
    osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform;
    // A single geode hangs under all the transforms, so the cull reaches the same drawable once
    // per node, each time with a different matrix.
    node->addChild(shape.get());
    if (i == 0) {
      node->setMatrix(osg::Matrix::translate(0, 0, -5));
    }
    else {
      const MT_Point3 at = offset(i);
      node->setMatrix(osg::Matrix::translate(at[0], at[1], at[2]));
      nodes[size_t((i - 1) / kChildren)]->addChild(node.get());
    }
    nodes.push_back(node);
  }
  osg::ref_ptr<osgUtil::UpdateVisitor> update = new osgUtil::UpdateVisitor;
  osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor;
  osg::ref_ptr<osgUtil::StateGraph> graph = new osgUtil::StateGraph;
  osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage;
  osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, 800, 800);
  osg::ref_ptr<osg::RefMatrix> proj = new osg::RefMatrix(osg::Matrix::frustum(-0.025, 0.025, -0.025, 0.025, 0.1, 500.0));
  osg::ref_ptr<osg::RefMatrix> view = new osg::RefMatrix(osg::Matrix::identity());
  // Otherwise the cull visitor would work out near and far from the bounds it meets and alter the
  // projection, and the frustum would no longer match the engine's.
  cull->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  double angle = 0.0;
  unsigned int frame = 0;
  for (auto _ : state) {
    angle += 0.001;
    // setMatrix replaces the whole matrix, so the root's translation has to be given again with
    // each turn.
    nodes[0]->setMatrix(osg::Matrix::rotate(angle, 0, 0, 1) * osg::Matrix::translate(0, 0, -5));
    update->setTraversalNumber(++frame);
    nodes[0]->accept(*update);
    // Without this the leaves of earlier frames would stay in the graph, which would grow with
    // every iteration and spoil the count of drawn objects.
    graph->clean();
    stage->reset();
    cull->reset();
    cull->setStateGraph(graph.get());
    cull->setRenderStage(stage.get());
    cull->setTraversalNumber(frame);
    // The culling volume is set up when the model-view matrix is pushed, from the viewport and
    // projection already on their stacks, so these go first. The pops below run in reverse and
    // leave the stacks empty for the next frame.
    cull->pushViewport(viewport.get());
    cull->pushProjectionMatrix(proj.get());
    cull->pushModelViewMatrix(view.get(), osg::Transform::ABSOLUTE_RF);
    nodes[0]->accept(*cull);
    cull->popModelViewMatrix();
    cull->popProjectionMatrix();
    cull->popViewport();
    benchmark::DoNotOptimize(stage->getRenderBinList().size());
  }
  // No node carries a state set, so whatever passes the cull becomes a leaf of this root graph.
  // The number is that of the last frame, and it counts the drawn objects where the engine's
  // counter gives the culled ones.
  state.counters["drawn"] = double(graph->_leaves.size());
}

BENCHMARK(BM_GameFrame_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrame_OpenSceneGraph)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
