/* The engine's logic tics against its clock, the frame caps, and the scene requests applied at
 * the end of a tic. */
#include "engine_test_services.h"

#include "DV_Camera.h"
#include "DV_GameObject.h"
#include "FloatValue.h"
#include "ListValue.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{

// One row of clock time and caps with the logic steps it must give. Times are written in tics of
// 1/60 second, so 2.5 stands for 2.5 / 60 seconds.
struct TicCase {
  const char *name;
  double elapsed;
  int logic_cap;
  int physics_cap;
  bool draw;
  std::vector<double> step_times; /* in tics */
  double interval;                /* in tics */
};

TEST(EngineFrameLoop, TicsAgainstTheClock)
{
  // Half a second is 30 tics, but with a cap of 5 only the last five run, 26 to 30, and the
  // earlier ones are dropped. With a logic cap of 2, five tics are covered by two steps of 2.5
  // tics each, at 2.5 and 5.
  const TicCase cases[] = {
      {"exactly one tic", 1.0 / 60.0, 5, 5, true, {1}, 1},
      {"less than one tic", 0.9 / 60.0, 5, 5, false, {}, 1},
      {"half a second of lag", 0.5, 5, 5, true, {26, 27, 28, 29, 30}, 1},
      {"logic capped below physics", 5.0 / 60.0, 2, 5, true, {2.5, 5}, 2.5},
  };
  for (const TicCase &c : cases) {
    SCOPED_TRACE(c.name);
    EngineUnderTest game;
    // The caps are static and outlive the engine, so every row sets both and inherits nothing from
    // the row before.
    DV_DravelEngine::SetMaxLogicFrame(c.logic_cap);
    DV_DravelEngine::SetMaxPhysicsFrame(c.physics_cap);
    // The clock moves only when a test assigns to it, which makes the number of tics exact.
    game.clock.now = c.elapsed;
    EXPECT_EQ(game.engine.StepLogicFrames(), c.draw);
    // The loop below indexes the recorded steps, so a wrong count has to end the test here.
    ASSERT_EQ(game.converter.steps.size(), c.step_times.size());
    for (size_t i = 0; i < c.step_times.size(); i++) {
      EXPECT_NEAR(game.converter.steps[i].time, c.step_times[i] / 60.0, 1e-12);
      // The physics timestep stays one tic even where the step's interval covers 2.5 of them.
      EXPECT_FLOAT_EQ(game.converter.steps[i].timestep, 1.0f / 60.0f);
      EXPECT_FLOAT_EQ(game.converter.steps[i].interval, float(c.interval / 60.0));
    }
    EXPECT_EQ(game.converter.finished, int(c.step_times.size()));
  }
}

/* A script's LibFree takes the library's running scenes out of the list at once, in the middle
 * of the walk over it; the walk went on to the freed scene. */
TEST(EngineFrameLoop, ASceneTakenOutDuringTheWalkIsNotStepped)
{
  EngineUnderTest game;
  DV_Scene *library = new DV_Scene(nullptr, nullptr, nullptr, "Library", nullptr, nullptr);
  game.converter.ConvertScene(library, nullptr, nullptr);
  game.engine.InsertScene(library);
  // The hook goes on the first scene's physics, so it fires while the engine is still walking its
  // list and has not yet reached the library scene.
  auto *physics =
      static_cast<RecordingPhysics *>(game.engine.GetScenes().front()->GetPhysicsEnvironment());
  physics->on_advance = [&game, library] {
    // A reference to the engine's own list, so the erase changes the very vector that is being
    // walked.
    std::vector<DV_Scene *> &scenes = game.engine.GetScenes();
    scenes.erase(std::find(scenes.begin(), scenes.end(), library));
    game.converter.RemoveScene(library);
  };
  game.clock.now = 1.0 / 60.0;
  EXPECT_TRUE(game.engine.StepLogicFrames());
  EXPECT_EQ(game.converter.steps.size(), 1u) << "only the first scene stepped";
  EXPECT_EQ(game.converter.removed, std::vector<std::string>{"Library"});
  EXPECT_EQ(game.engine.GetScenes().size(), 1u);
}

TEST(EngineFrameLoop, ClockGoingBackRunsNothing)
{
  EngineUnderTest game;
  // A normal step comes first, so that the clock has a later time to fall back from.
  game.clock.now = 1.0;
  ASSERT_TRUE(game.engine.StepLogicFrames());
  const size_t steps = game.converter.steps.size();
  game.clock.now = 0.5;
  testing::internal::CaptureStdout();
  const bool draw = game.engine.StepLogicFrames();
  // The message may still sit in the C library's buffer, and has to be flushed before the capture
  // is read.
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "problem with clock\n");
  EXPECT_FALSE(draw);
  EXPECT_EQ(game.converter.steps.size(), steps);
  // The logic time is back at zero, neither the 1.0 reached before nor the clock's 0.5.
  EXPECT_EQ(game.engine.CurrentLogicTime(), 0.0);
}

TEST(EngineFrameLoop, FixedTimeSteppingRunsOneTicPerStep)
{
  EngineUnderTest game;
  game.engine.SetFixedTimeStepping(true);
  // Against this clock a normal step would run up to its cap of tics. With fixed stepping each
  // call runs one, so three calls give three steps.
  game.clock.now = 100.0; /* ignored */
  for (int i = 0; i < 3; i++) {
    EXPECT_TRUE(game.engine.StepLogicFrames());
  }
  EXPECT_EQ(game.converter.steps.size(), 3u);
}

struct RateCase {
  const char *name;
  short ticrate, maxlogic, maxphys;
  double rate;
  int logic, physics;
};

/* A document without settings, or with settings no frame could run at, gives 60, 5 and 5. */
TEST(EngineFrameLoop, DocumentRatesAndTheirFallbacks)
{
  const RateCase cases[] = {
      {"zeros", 0, 0, 0, 60.0, 5, 5},
      {"negative", -30, -2, -1, 60.0, 5, 5},
      {"own values", 30, 4, 3, 30.0, 4, 3},
  };
  for (const RateCase &c : cases) {
    SCOPED_TRACE(c.name);
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    // Declared before the engine, so it is destroyed after it: the scene is given a plain pointer
    // to this document.
    auto document = std::make_unique<Scene>();
    document->gm.ticrate = c.ticrate;
    document->gm.maxlogicstep = c.maxlogic;
    document->gm.maxphystep = c.maxphys;
    ManualClock clock;
    SceneMaker converter;
    DV_DravelEngine engine(&clock);
    engine.AttachSceneConverter(&converter);
    DV_Scene *scene = new DV_Scene(nullptr, nullptr, nullptr, "Main", document.get(), nullptr);
    converter.ConvertScene(scene, nullptr, nullptr);
    engine.InsertScene(scene);
    // The rates are checked right after the loop starts, so the scene with its document has to be
    // in the engine by now.
    engine.StartGameLoop(true);
    EXPECT_EQ(DV_DravelEngine::GetTicRate(), c.rate);
    EXPECT_EQ(DV_DravelEngine::GetMaxLogicFrame(), c.logic);
    EXPECT_EQ(DV_DravelEngine::GetMaxPhysicsFrame(), c.physics);
    clock.now = 1.0;
    EXPECT_TRUE(engine.StepLogicFrames());
    // A zero rate or cap used as a divisor would give an infinite or undefined time, so each
    // recorded step must be finite.
    for (const PhysicsStep &step : converter.steps) {
      EXPECT_TRUE(std::isfinite(step.time) && std::isfinite(step.interval));
    }
    engine.StopGameLoop();
  }
}

TEST(EngineFrameLoop, SettingsThatCannotRunFallBack)
{
  // NaN fails every ordered comparison, so a plain test for "zero or below" would let it through.
  DV_DravelEngine::SetTicRate(std::nan(""));
  EXPECT_EQ(DV_DravelEngine::GetTicRate(), 60.0);
  DV_DravelEngine::SetTicRate(INFINITY);
  EXPECT_EQ(DV_DravelEngine::GetTicRate(), 60.0);
  // The rate is static and would otherwise carry over into later tests.
  DV_DravelEngine::SetTicRate(60.0);
}

/* Caps from scripts are kept as given, but a step still runs one tic. */
TEST(EngineFrameLoop, CapsBelowOneStillRunOneTic)
{
  // The pairs put the bad value on both caps, on logic alone and on physics alone.
  const int caps[][2] = {{0, 0}, {-7, -7}, {0, 5}, {5, -1}};
  for (const auto &cap : caps) {
    SCOPED_TRACE(testing::Message() << cap[0] << " " << cap[1]);
    EngineUnderTest game;
    DV_DravelEngine::SetMaxLogicFrame(cap[0]);
    DV_DravelEngine::SetMaxPhysicsFrame(cap[1]);
    EXPECT_EQ(DV_DravelEngine::GetMaxLogicFrame(), cap[0]);
    EXPECT_EQ(DV_DravelEngine::GetMaxPhysicsFrame(), cap[1]);
    // Thirty tics are due, but caps below one bring that down to a single step.
    game.clock.now = 0.5;
    EXPECT_TRUE(game.engine.StepLogicFrames());
    ASSERT_EQ(game.converter.steps.size(), 1u);
    EXPECT_TRUE(std::isfinite(game.converter.steps[0].interval));
  }
  // Puts the static caps back for the tests that follow.
  DV_DravelEngine::SetMaxLogicFrame(5);
  DV_DravelEngine::SetMaxPhysicsFrame(5);
}

/* One tic: the queued requests apply at its end. */
void run_one_tic(EngineUnderTest &game)
{
  // The time is added to the current one, so calls can be repeated and each makes one more tic
  // due.
  game.clock.now += 1.0 / 60.0;
  game.engine.StepLogicFrames();
}

TEST(EngineSceneRequests, AdditionsAndReplacementsInOrder)
{
  struct Case {
    const char *name;
    void (*queue)(DV_DravelEngine &);
    std::vector<std::string> scenes;
  };
  // The scenes are listed from back to front. The results fit additions taken in name order, not
  // queue order: overlays B and A are appended as A, B, while backgrounds A and B each go to the
  // front and end as B, A. A name queued twice is added once.
  const Case cases[] = {
      {"background A then B",
       [](DV_DravelEngine &e) {
         e.QueueSceneAdd("A", false);
         e.QueueSceneAdd("B", false);
       },
       {"B", "A", "Main"}},
      {"overlay B then A",
       [](DV_DravelEngine &e) {
         e.QueueSceneAdd("B", true);
         e.QueueSceneAdd("A", true);
       },
       {"Main", "A", "B"}},
      {"a name queued twice",
       [](DV_DravelEngine &e) {
         e.QueueSceneAdd("A", true);
         e.QueueSceneAdd("A", true);
       },
       {"Main", "A"}},
      {"background and overlay around the running scene",
       [](DV_DravelEngine &e) {
         e.QueueSceneAdd("Top", true);
         e.QueueSceneAdd("Under", false);
       },
       {"Under", "Main", "Top"}},
      {"removal and addition of one name",
       [](DV_DravelEngine &e) {
         e.QueueSceneRemove("Main");
         e.QueueSceneAdd("Other", true);
       },
       {"Other"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, so the list starts with "Main" alone.
    EngineUnderTest game;
    c.queue(game.engine);
    run_one_tic(game);
    EXPECT_EQ(game.scene_names(), c.scenes);
  }

  EngineUnderTest game;
  game.engine.QueueSceneAdd("Top", true);
  game.engine.QueueSceneAdd("Under", false);
  run_one_tic(game);
  // With a scene on either side, the result shows that the replacement takes over the old scene's
  // place and is not appended.
  game.engine.QueueSceneReplace("Main", "New");
  run_one_tic(game);
  EXPECT_EQ(game.scene_names(), (std::vector<std::string>{"Under", "New", "Top"}));
  EXPECT_EQ(game.converter.removed, std::vector<std::string>{"Main"});
  EXPECT_NE(game.engine.LookUpScene("New")->GetActiveCamera(), nullptr)
      << "a replacement is prepared like a new scene";
}

/* The 3D view's camera stands in for the scene's own in the scene it names. */
TEST(EngineSceneRequests, CameraOverrideForOneScene)
{
  EngineUnderTest game;
  game.engine.OverrideCameraForScene("Viewed");
  // A view matrix in column-major order, with the translation (-5, 0, -2) in elements 12 to 14.
  // The camera's place is its inverse, so it must stand at (5, 0, 2).
  const double view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, -2, 1};
  game.engine.SetOverrideView(view);
  game.engine.SetOverrideLens(50.0f);
  // The override is complete before the scenes are queued, as a scene gets its camera when the tic
  // adds it.
  game.engine.QueueSceneAdd("Viewed", true);
  game.engine.QueueSceneAdd("Other", true);
  run_one_tic(game);
  DV_Camera *viewed = game.engine.LookUpScene("Viewed")->GetActiveCamera();
  DV_Camera *other = game.engine.LookUpScene("Other")->GetActiveCamera();
  ASSERT_NE(viewed, nullptr);
  EXPECT_EQ(std::string(viewed->ValueName().Text()), "__default__cam__");
  EXPECT_EQ(viewed->GetLens(), 50.0f);
  EXPECT_EQ(viewed->GetWorldLocation()[0], 5.0);
  EXPECT_EQ(viewed->GetWorldLocation()[2], 2.0);
  // The scene that was not named keeps a camera of its own, with lens 35 and standing at the
  // origin.
  EXPECT_EQ(other->GetLens(), 35.0f);
  EXPECT_EQ(other->GetWorldLocation()[0], 0.0);
}

TEST(EngineSceneRequests, RunningAndMissingNamesAreRefused)
{
  EngineUnderTest game;
  testing::internal::CaptureStdout();
  game.engine.QueueSceneAdd("Main", false);
  game.engine.QueueSceneRemove("Nowhere");
  fflush(stdout);
  // Both refusals are printed while queuing, before any tic has run.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "warning: scene Main already exists, not added!\n"
            "warning: scene Nowhere does not exist, not removed!\n");
  run_one_tic(game);
  EXPECT_EQ(game.scene_names(), std::vector<std::string>{"Main"});
}

TEST(EngineSceneRequests, RemovingTheLastSceneEndsTheGame)
{
  EngineUnderTest game;
  // Asked once beforehand, to show that the later answer comes from the removal.
  EXPECT_EQ(game.engine.PollExitRequest(), DV_DravelEngine::NoRequest);
  game.engine.QueueSceneRemove("Main");
  run_one_tic(game);
  EXPECT_TRUE(game.engine.GetScenes().empty());
  EXPECT_EQ(game.engine.PollExitRequest(), DV_DravelEngine::NoScenesLeft);
  const size_t steps = game.converter.steps.size();
  run_one_tic(game);
  EXPECT_EQ(game.converter.steps.size(), steps) << "an empty list steps no scene";
}

TEST(EngineSceneRequests, SuspendedSceneRunsOnlyActivityCulling)
{
  EngineUnderTest game;
  DV_Scene *scene = game.engine.GetScenes().front();
  scene->SetActivityCullingEnabled(true);
  scene->SetActivityRadius(10.0f);
  // At 20 from the origin the object lies outside the activity radius of 10, so culling has
  // something to suspend.
  DV_GameObject *far = add_listed_object(scene, "far", MT_Point3(20, 0, 0));
  far->UpdateWorldNow(0.0);
  // Moves the local position without updating the world one. World z stays 0 until the scene graph
  // runs, and so shows whether it did.
  far->SetLocalLocation(MT_Point3(20, 0, 1));
  // A running timer would count down from 1, so an unchanged value proves that the scene's logic
  // did not run.
  CValue *timer = new CFloatValue(1.0f);
  far->StoreProperty("::timebomb", timer);
  timer->ReleaseReference();
  scene->GetTimedObjects()->Append(far->AddReference());

  ASSERT_EQ(game.engine.PauseScene("Main"), scene);
  // The two tics pass while the scene is paused and are booked as its suspended time, 2/60.
  game.clock.now = 2.0 / 60.0;
  game.engine.StepLogicFrames();
  EXPECT_TRUE(game.converter.steps.empty()) << "no physics step";
  EXPECT_EQ(game.converter.finished, 0);
  EXPECT_EQ(far->GetWorldLocation()[2], 0.0) << "no scene-graph update";
  EXPECT_FLOAT_EQ(float(far->FindProperty("::timebomb")->AsNumber()), 1.0f) << "no logic";
  EXPECT_TRUE(far->IsActivitySuspended()) << "activity culling still runs";
  EXPECT_EQ(scene->GetSuspendedTime(), 2.0 / 60.0);

  game.engine.ContinueScene("Main");
  game.clock.now = 3.0 / 60.0;
  game.engine.StepLogicFrames();
  EXPECT_EQ(game.converter.steps.size(), 1u);
  // The scene continued at 3/60 with 2/60 booked as suspended, which leaves a difference of 1/60.
  // The pending move to z = 1 reaches the world position in the same step.
  EXPECT_NEAR(scene->GetSuspendedDelta(), 1.0 / 60.0, 1e-12);
  EXPECT_EQ(far->GetWorldLocation()[2], 1.0);
}

} // namespace
