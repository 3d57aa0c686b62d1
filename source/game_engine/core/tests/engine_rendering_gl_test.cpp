/* One drawn frame of the engine on the tests' X server, read back with glReadPixels: scenes in
 * list order, overlay scenes against the first one's depth, the world colours by drawing mode
 * and the statistics overlay. */
#include "engine_gl_fixture.h"

#include "DV_ActiveScene.h"
#include "DV_Camera.h"
#include "DV_WorldInfo.h"
#include "FloatValue.h"
#include "IntValue.h"
#include "RAS_2DFilterStack.h"
#include "SCA_2DFilterActuator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Adds to the base fixture a world with a blue background on the first scene, and the square
// meshes the tests draw. Some tests call SetUp and TearDown themselves, once per case, on top of
// the calls gtest makes, so both must bear repeating: SetUp replaces the engine, and a second
// TearDown finds no engine and no meshes left.
struct EngineFrameInGL : EngineInGLTest {
  void SetUp() override
  {
    EngineInGLTest::SetUp();
    // The base SetUp returns before it builds the engine when the test is skipped, so
    // first_scene() would go through a null game.
    if (IsSkipped()) {
      return;
    }
    world.m_hasworld = true;
    world.m_backgroundcolor[2] = 1.0f;
    // The scene is given the address of the fixture's own world, so fields a test sets later, such
    // as the mist, still count in the next frame.
    first_scene()->AttachWorldInfo(&world);
  }
  void TearDown() override
  {
    // The engine goes first: its scenes still have slots on these meshes, and clearing the meshes
    // before that would leave the slots pointing at freed memory.
    EngineInGLTest::TearDown();
    meshes.clear();
  }
  // Appends a scene that is drawn after those already in the list. The converter attaches physics
  // to it before it joins the engine, as for the first scene.
  DV_Scene *add_scene(const char *name, bool clears_depth)
  {
    DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, name, nullptr, nullptr);
    game->converter.ConvertScene(scene, nullptr, nullptr);
    game->engine.InsertScene(scene);
    scene->SetClearsDepth(clears_depth);
    return scene;
  }
  /* A square of half-size s at distance d in front of the scene's camera. */
  DV_GameObject *square(DV_Scene *scene, float s, double d, const MT_Vector4 &colour)
  {
    // Each mesh is allocated on its own because the object keeps its address: growing the vector
    // moves the pointers, not the meshes.
    meshes.push_back(std::make_unique<SquareMesh>(scene->GetBucketManager(), s));
    DV_GameObject *object = add_listed_object(scene, "square", MT_Point3(0, 0, -d));
    object->SetObjectColor(colour);
    object->AddMesh(&meshes.back()->mesh);
    object->AddMeshUser();
    // The tests draw without stepping the logic first, so the location set above is carried
    // through the scene graph here.
    scene->UpdateSceneGraph(0.0);
    return object;
  }

  DV_WorldInfo world;
  std::vector<std::unique_ptr<SquareMesh>> meshes;
};

const std::array<int, 3> red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};

TEST_F(EngineFrameInGL, ARedSquareBeforeTheWorldBackground)
{
  // Half-size 1 at distance 10 covers the centre of the 64 x 64 canvas but stays clear of its
  // corner, where the background must show.
  square(first_scene(), 1.0f, 10.0, MT_Vector4(1, 0, 0, 1));
  game->engine.DrawGameFrame();
  EXPECT_EQ(pixel(32, 32), red);
  EXPECT_EQ(pixel(1, 1), blue);
  EXPECT_EQ(canvas.swaps, 1);
}

TEST_F(EngineFrameInGL, AnOverlayThatKeepsDepthIsHiddenBehindTheFirstScene)
{
  // The first SetUp here replaces the engine gtest's own call made, and each case then starts with
  // fresh scenes and meshes.
  for (bool clears : {false, true}) {
    SCOPED_TRACE(clears ? "overlay clears depth" : "overlay keeps depth");
    SetUp();
    square(first_scene(), 1.0f, 10.0, MT_Vector4(1, 0, 0, 1));
    DV_Scene *overlay = add_scene("Overlay", clears);
    // On screen a square reaches out by size over distance: 6 / 20 = 0.3 against 1 / 10 = 0.1 for
    // the red one. The green square is thus three times as wide yet farther away, so the depth
    // test decides the centre while the green rim shows either way.
    square(overlay, 6.0f, 20.0, MT_Vector4(0, 1, 0, 1));
    game->engine.DrawGameFrame();
    EXPECT_EQ(pixel(32, 32), clears ? green : red);
    EXPECT_EQ(pixel(32 + 14, 32), green) << "beside the red square the overlay shows";
    TearDown();
  }
}

TEST_F(EngineFrameInGL, DrawingModesBelowTexturedSkipTheClearAndBackgroundAndBelowSolidTheFog)
{
  struct Row {
    const char *name;
    int mode;
    bool full_clear;
    bool fog;
  };
  const Row rows[] = {
      {"textured", 5, true, true},
      {"shaded", 4, false, true},
      {"solid", 3, false, true},
      {"wireframe", 2, false, false},
  };
  // Mist is on for every row, so fog that stays off can only come from the drawing mode.
  world.m_hasmist = true;
  world.m_miststart = 1.0f;
  world.m_mistdistance = 5.0f;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    canvas.clears.clear();
    // The rows share one rasterizer. Without this reset the blue back colour of the textured row
    // would still be read in the shaded one, and the fog of the solid row in the wireframe one.
    rasterizer->Init();
    rasterizer->DisableFog();
    game->engine.SetDrawMode(row.mode);
    game->engine.DrawGameFrame();
    // An empty list counts as no full clear; otherwise the first clear recorded in the frame
    // decides.
    EXPECT_EQ(!canvas.clears.empty() && canvas.clears.front() == 3, row.full_clear);
    EXPECT_EQ(rasterizer->GetBackColour()[2] == 1.0f, row.full_clear) << "world background";
    EXPECT_EQ(rasterizer->IsFogEnabled(), row.fog);
  }
}

/* Anaglyph: a second, right-eye pass over the scenes; each perspective projection is made
 * again per eye. */
TEST_F(EngineFrameInGL, StereoDrawsARightEyePassAndRemakesProjections)
{
  square(first_scene(), 1.0f, 10.0, MT_Vector4(1, 0, 0, 1));
  rasterizer->SetStereoMode(RAS_IRasterizer::STEREO_ANAGLYPH);
  rasterizer->SetEyeSeparation(0.1f);
  game->engine.DrawGameFrame();
  // The anaglyph passes limit which colour channels are written, and that mask is context state
  // that outlasts the frame. It is opened again so that later drawing and clearing reach all
  // channels.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  EXPECT_EQ(canvas.frames_begun, 2) << "one rasterizer frame per eye";
  EXPECT_EQ(canvas.swaps, 1);
  EXPECT_EQ(rasterizer->GetEye(), int(RAS_IRasterizer::EYE_RIGHT));
  // A projection made for one eye is wrong for the other, so the camera must not be left marked as
  // having a valid one.
  EXPECT_FALSE(first_scene()->GetActiveCamera()->GetProjectionSet());
  const std::array<int, 3> centre = pixel(32, 32);
  EXPECT_EQ(centre[0], 255) << "the right eye writes red";
}

TEST_F(EngineFrameInGL, ProfileRowsAndTheFrameRateLine)
{
  for (bool frame_rate : {false, true}) {
    SCOPED_TRACE(frame_rate ? "with the frame rate" : "profile only");
    tools.texts.clear();
    game->engine.SetStatisticsDisplay(frame_rate, true, false);
    game->engine.DrawGameFrame();
    const size_t offset = frame_rate ? 1 : 0;
    // Nine profile rows give a label and a value each, 18 texts; the frame rate adds one text in
    // front, which shifts every index by offset.
    ASSERT_EQ(tools.texts.size(), offset + 18);
    if (frame_rate) {
      EXPECT_EQ(tools.texts[0].text.rfind("swap : ", 0), 0u);
      EXPECT_EQ(tools.texts[0].y, 14);
    }
    for (int row = 0; row < 9; row++) {
      const TestRenderTools::Text &label = tools.texts[offset + 2 * row];
      const TestRenderTools::Text &value = tools.texts[offset + 2 * row + 1];
      EXPECT_EQ(label.x, 10);
      EXPECT_EQ(value.x, 70);
      // Lines are 14 pixels apart and the frame rate line takes the first one: row 3 sits at 14 +
      // 42 = 56 without it and at 28 + 42 = 70 with it.
      EXPECT_EQ(label.y, (frame_rate ? 28 : 14) + 14 * row);
      EXPECT_EQ(value.y, label.y);
    }
    EXPECT_EQ(tools.texts[offset + 2].text, "Logic");
    EXPECT_EQ(tools.texts[offset].text, "Physics:");
  }
}

/* The converter notes debug properties before the scene joins the engine. */
TEST_F(EngineFrameInGL, DebugPropertiesShowStatesAndValues)
{
  DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, "Debugged", nullptr, nullptr);
  game->converter.ConvertScene(scene, nullptr, nullptr);
  DV_GameObject *object = add_listed_object(scene, "Cube", MT_Point3(0, 0, -5));
  // Bits 0 and 2 are set, and the overlay counts states from 1, hence "1,3" below.
  object->ChangeState(1u | 4u);
  CIntValue *speed = new CIntValue(7);
  object->StoreProperty("speed", speed);
  // The object holds its own reference to the property by now, so the test gives up the one it got
  // from new.
  speed->ReleaseReference();
  scene->NoteDebugProperty(object, "__state__");
  scene->NoteDebugProperty(object, "speed");
  scene->NoteDebugProperty(object, "missing");
  game->engine.InsertScene(scene);
  game->engine.SetStatisticsDisplay(false, false, true);
  game->engine.DrawGameFrame();
  // The property "missing" was noted but the object has none of that name, so it yields no text
  // and takes up no line.
  ASSERT_EQ(tools.texts.size(), 2u);
  EXPECT_EQ(tools.texts[0].text, "Cube.__state__ = 1,3");
  EXPECT_EQ(tools.texts[0].y, 14);
  EXPECT_EQ(tools.texts[1].text, "Cube.speed = 7");
  EXPECT_EQ(tools.texts[1].y, 28);
}

/* The 2D filter actuator reaches its scene's filter stack, whose pass then runs over the frame
 * with the object's property as a uniform. */
TEST_F(EngineFrameInGL, TheFilterActuatorSetsAPassOfItsScene)
{
  square(first_scene(), 1.0f, 10.0, MT_Vector4(1, 0, 0, 1));
  DV_GameObject *owner = add_listed_object(first_scene(), "Lamp", MT_Point3(0, 0, 0));
  CFloatValue *glow = new CFloatValue(0.5f);
  owner->StoreProperty("glow", glow);
  glow->ReleaseReference();
  SCA_2DFilterActuator *actuator =
      new SCA_2DFilterActuator(owner, RAS_2DFilterStack::RAS_2DFILTER_CUSTOMFILTER, 0, 0.0f, 3,
                               rasterizer.get(), first_scene());
  actuator->AssignShaderText("uniform sampler2D qgl_RenderedTexture;\n"
                             "uniform float glow;\n"
                             "void main()\n"
                             "{\n"
                             "  vec4 c = texture2D(qgl_RenderedTexture, gl_TexCoord[0].st);\n"
                             "  gl_FragColor = vec4(c.r * glow, c.g, c.b, 1.0);\n"
                             "}\n");
  // No logic step runs here, so the test plays that part: it posts a positive event and steps the
  // actuator, which puts the shader into pass 3 of the scene's stack.
  actuator->PostEvent(true);
  actuator->Step();
  RAS_2DFilterStack *stack = first_scene()->GetFilterStack();
  ASSERT_NE(stack->GetProgram(3), 0u);
  ASSERT_EQ(stack->GetPropertyNames(3).size(), 1u);
  game->engine.DrawGameFrame();
  const std::array<int, 3> centre = pixel(32, 32);
  // Full red times a glow of 0.5 is 127.5, which may be stored as 127 or 128. The background has
  // no red to scale and stays exactly blue.
  EXPECT_NEAR(centre[0], 128, 1);
  EXPECT_EQ(pixel(1, 1), blue);
  actuator->ReleaseReference();
}

/* A script callable that runs what on each call. */
PyObject *draw_callback(std::function<void()> *what)
{
  // Static because PyCFunction_New keeps a pointer to the definition, which must outlive the
  // callable. The capsule travels as self and holds only the address of what, so the caller must
  // keep the function alive as long as the callable can run.
  static PyMethodDef def = {"draw",
                            [](PyObject *self, PyObject *) -> PyObject * {
                              (*static_cast<std::function<void()> *>(
                                  PyCapsule_GetPointer(self, nullptr)))();
                              Py_RETURN_NONE;
                            },
                            METH_NOARGS, nullptr};
  PyObject *capsule = PyCapsule_New(what, nullptr, nullptr);
  PyObject *callable = PyCFunction_New(&def, capsule);
  // The callable has its own reference to the capsule as its self.
  Py_DECREF(capsule);
  return callable;
}

void set_draw_callback(DV_Scene *scene, bool pre_draw, std::function<void()> *what)
{
  PyObject *list = PyList_New(1);
  // PyList_SET_ITEM takes over the new reference, so the callable is not released here.
  PyList_SET_ITEM(list, 0, draw_callback(what));
  if (pre_draw) {
    scene->SetPreDrawCallbacks(list);
  }
  else {
    scene->SetPostDrawCallbacks(list);
  }
  Py_DECREF(list);
}

/* A draw callback's script may free a library (LibFree), whose scenes leave the list at once:
 * the walk went on over the changed list and drew the next scene twice (or a freed one). The
 * callbacks ran with the scene of the last logic step as the running one, so a script freeing
 * the library of the scene drawing was not refused; that scene going, the running scene was
 * left pointing at it. */
TEST_F(EngineFrameInGL, ADrawCallbackRunsAsItsSceneAndMayTakeOutAnother)
{
  struct Row {
    const char *name;
    bool pre_draw;
  };
  const Row rows[] = {{"before the scene's buckets", true}, {"after the scene's filters", false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    DV_Scene *library = add_scene("Library", false);
    DV_Scene *last = add_scene("Last", false);
    std::vector<std::string> running;
    const auto note_running = [&running] {
      DV_Scene *scene = DV_GetActiveScene();
      running.emplace_back(scene != nullptr ? scene->GetName().Text() : "none");
    };
    std::function<void()> free_library = [&] {
      note_running();
      std::vector<DV_Scene *> &scenes = game->engine.GetScenes();
      const auto it = std::find(scenes.begin(), scenes.end(), library);
      // Erasing end() would be undefined, so a further run of the callback, with the library
      // already gone, does nothing more than note the scene.
      if (it != scenes.end()) {
        // The scene leaves the list before the converter deletes it, so the list does not hold a
        // dangling pointer.
        scenes.erase(it);
        game->converter.RemoveScene(library);
      }
    };
    std::function<void()> note = note_running;
    set_draw_callback(first_scene(), row.pre_draw, &free_library);
    set_draw_callback(last, row.pre_draw, &note);
    // Stands for a last logic step that ran in the library scene, the very one the first callback
    // deletes during the draw.
    DV_SetActiveScene(library);
    game->engine.DrawGameFrame();
    // The list was Main, Library, Last. With Library taken out during Main's turn, Last must still
    // be drawn, and once only.
    EXPECT_EQ(running, (std::vector<std::string>{"Main", "Last"}));
    EXPECT_EQ(game->converter.removed, std::vector<std::string>{"Library"});
    EXPECT_EQ(DV_GetActiveScene(), nullptr) << "the scene of the last step went";
    // The callables point at functions local to this pass of the loop, so they are taken off the
    // scene before those go.
    first_scene()->SetPreDrawCallbacks(nullptr);
    first_scene()->SetPostDrawCallbacks(nullptr);
    TearDown();
  }
}

} // namespace
