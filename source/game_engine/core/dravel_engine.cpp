/*
 * Turns elapsed time into logic and physics tics and keeps the list of running scenes.
 * StartGameLoop sets the clock and rates, StepLogicFrames then runs the tics that are due and says
 * whether to draw, and StopGameLoop hands the scenes to the converter. Scene changes asked for by
 * name are only queued; ApplyScheduledSceneChanges carries them out after a tic's walk over the
 * scenes. The rates and the active scene, environment and engine are file-level variables, so all
 * engine objects share them.
 */
#include "DV_DravelEngine.h"
#include "NG_NetScene.h"
#include "NG_NetworkDeviceInterface.h"

#include "DV_Dome.h"

#include "AUD_Interface.h"
#include "DV_ActiveScene.h"
#include "DV_Camera.h"
#include "DV_ISceneConverter.h"
#include "DV_ISystem.h"
#include "DV_Scene.h"
#include "DV_TimeCategoryLogger.h"
#include "ListValue.h"
#include "PHY_IPhysicsEnvironment.h"
#include "RAS_IRasterizer.h"
#include "SCA_IInputDevice.h"
#include "scene_types.h"

#include "MT_Xform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

static double tic_rate = 60.0;
static int max_logic_frames = 5;
static int max_physics_frames = 5;
static double anim_frame_rate = 25.0;
// The two suspension figures belong to the scene that last ran in StepLogicFrames; they are no
// total over the scenes.
static double suspended_time = 0.0;
static double suspended_delta = 0.0;
static double average_frame_rate = 0.0;

static DV_DravelEngine *active_engine = nullptr;
// StepLogicFrames sets the scene and its environment before the scene's logic. They stay set after
// the tic, until another scene runs or this one goes.
static DV_Scene *active_scene = nullptr;
static PHY_IPhysicsEnvironment *active_environment = nullptr;

void DV_SetActiveEngine(DV_DravelEngine *engine)
{
  active_engine = engine;
}

DV_DravelEngine *DV_GetActiveEngine()
{
  return active_engine;
}

void DV_SetActiveScene(DV_Scene *scene)
{
  active_scene = scene;
}

DV_Scene *DV_GetActiveScene()
{
  return active_scene;
}

void DV_SetActivePhysicsEnvironment(PHY_IPhysicsEnvironment *environment)
{
  active_environment = environment;
}

PHY_IPhysicsEnvironment *DV_GetActivePhysicsEnvironment()
{
  return active_environment;
}

// Orders by bytes, then by length when one name begins the other: "Scene" against "Scene.001"
// finds 5 equal bytes and yields 5 - 9 = -4, so the shorter comes first. An empty name skips
// memcmp, which must not get a null pointer even for zero bytes.
static int compare_names(const TextString &a, const TextString &b)
{
  const int common = std::min(a.Length(), b.Length());
  const int order = common > 0 ? memcmp(a.Text(), b.Text(), size_t(common)) : 0;
  return order != 0 ? order : a.Length() - b.Length();
}

bool DV_SceneNameLess::operator()(const TextString &a, const TextString &b) const
{
  return compare_names(a, b) < 0;
}

// The new name only breaks a tie between equal old names, so replacing A with B and replacing A
// with C count as different requests.
bool DV_SceneNameLess::operator()(const std::pair<TextString, TextString> &a,
                                  const std::pair<TextString, TextString> &b) const
{
  const int first = compare_names(a.first, b.first);
  return first != 0 ? first < 0 : compare_names(a.second, b.second) < 0;
}

/* A zero, negative or not finite rate means the default, as does a document's cap below 1. */
static double usable_rate(double rate)
{
  return std::isfinite(rate) && rate > 0.0 ? rate : 60.0;
}

static int usable_cap(int frames)
{
  return frames > 0 ? frames : 5;
}

double DV_DravelEngine::GetTicRate()
{
  return tic_rate;
}

// StepLogicFrames divides by this rate, so an unusable one is never stored: both 0 and -30 give
// 60.
void DV_DravelEngine::SetTicRate(double rate)
{
  tic_rate = usable_rate(rate);
}

int DV_DravelEngine::GetMaxLogicFrame()
{
  return max_logic_frames;
}

// Keeps any number, even 0 or less. StepLogicFrames raises it to 1 when reading it, so the getter
// may report a cap other than the one in force.
void DV_DravelEngine::SetMaxLogicFrame(int frames)
{
  max_logic_frames = frames;
}

int DV_DravelEngine::GetMaxPhysicsFrame()
{
  return max_physics_frames;
}

void DV_DravelEngine::SetMaxPhysicsFrame(int frames)
{
  max_physics_frames = frames;
}

double DV_DravelEngine::GetAnimFrameRate()
{
  return anim_frame_rate;
}

// Unlike SetTicRate, a bad value leaves the previous rate in place and does not bring back the
// default.
void DV_DravelEngine::SetAnimFrameRate(double rate)
{
  /* A document's frame rate or base of 0 would make every animation divide by zero. */
  if (rate > 0.0 && std::isfinite(rate)) {
    anim_frame_rate = rate;
  }
}

double DV_DravelEngine::GetSuspendedDelta()
{
  return suspended_delta;
}

double DV_DravelEngine::GetAverageFrameRate()
{
  return average_frame_rate;
}

void DV_DravelEngine::SetAverageFrameRate(double rate)
{
  average_frame_rate = rate;
}

DV_DravelEngine::DV_DravelEngine(DV_ISystem *system) : m_system(system)
{
  // StartLog uses the logger without a check, so it has to exist from construction on.
  m_logger = new DV_TimeCategoryLogger(25);
  for (int category = tc_physics; category < tc_numCategories; category++) {
    m_logger->AddCategory(category);
  }
}

DV_DravelEngine::~DV_DravelEngine()
{
  delete m_logger;
  delete m_dome;
}

// The old dome goes and the flag is cleared before the check, because DrawGameFrame chooses the
// dome path by m_dome_enabled alone.
void DV_DravelEngine::EnableDome(short resolution, short mode, short angle,
                                 float resolution_buffer, short tilt, Text *warp_text)
{
  delete m_dome;
  m_dome = nullptr;
  m_dome_enabled = false;
  /* The dome draws through them: without them it stays off. */
  if (m_canvas == nullptr || m_rasterizer == nullptr) {
    return;
  }
  m_dome = new DV_Dome(m_canvas, m_rasterizer, m_render_tools, this, resolution, mode, angle,
                       resolution_buffer, tilt, warp_text);
  m_dome_enabled = true;
}

void DV_DravelEngine::SetStatisticsDisplay(bool frame_rate, bool profile, bool debug_properties)
{
  m_show_frame_rate = frame_rate;
  m_show_profile = profile;
  m_show_debug_properties = debug_properties;
}

// Recording forces the fixed clock, which moves on by one tic per StepLogicFrames call however
// long the call really took. Passing false does not bring the real clock back.
void DV_DravelEngine::SetPhysicsRecording(bool record, int start_frame)
{
  m_record_physics = record;
  m_recording_frame = start_frame;
  if (record) {
    m_fixed_time = true;
  }
}

// PrepareNewScene reads the name when it makes the override camera, so this has to be called
// before the scene is inserted.
void DV_DravelEngine::OverrideCameraForScene(const TextString &name)
{
  m_camera_override = true;
  m_override_scene_name = name;
}

void DV_DravelEngine::SetOverrideProjection(const double projection[16])
{
  std::copy(projection, projection + 16, m_override_projection);
}

void DV_DravelEngine::SetOverrideView(const double view[16])
{
  std::copy(view, view + 16, m_override_view);
}

// Without a system the time stays 0, and then only the fixed clock can make a tic fall due.
double DV_DravelEngine::SystemTime()
{
  return m_system != nullptr ? m_system->GetTimeInSeconds() : 0.0;
}

void DV_DravelEngine::StartLog(int category)
{
  m_logger->StartLog(category, SystemTime(), true);
}

// Making the times equal keeps anything spent before the start from counting as tics to catch up.
// The rates come from the first scene's document, so that scene has to be inserted beforehand.
void DV_DravelEngine::StartGameLoop(bool reset_animation)
{
  m_clock_time = m_frame_time = m_previous_clock_time = SystemTime();
  m_started = true;
  const Scene *document = m_scenes.empty() ? nullptr : m_scenes.front()->GetDocumentScene();
  if (document != nullptr) {
    SetTicRate(document->gm.ticrate);
    SetMaxLogicFrame(usable_cap(document->gm.maxlogicstep));
    SetMaxPhysicsFrame(usable_cap(document->gm.maxphystep));
  }
  else {
    SetTicRate(60.0);
    SetMaxLogicFrame(5);
    SetMaxPhysicsFrame(5);
  }
  if (m_record_physics && m_converter != nullptr) {
    m_converter->ResetPhysicsObjectsAnimation(reset_animation);
    // Writes the start frame itself. StepLogicFrames raises the number before each later write, so
    // a start of 1 goes on with 2.
    m_converter->WritePhysicsObjectsToAnimation(m_recording_frame);
  }
}

// Frame time follows clock time in whole tics. At 60 tics a second a delta of 0.04 s gives
// int(2.4) = 2 tics, and the remaining 0.4 of a tic stays as the gap between the two times for the
// next call.
bool DV_DravelEngine::StepLogicFrames()
{
  const double timestep = 1.0 / tic_rate;
  double framestep = timestep;
  StartLog(tc_services);
  m_clock_time = m_fixed_time ? m_clock_time + timestep : SystemTime();
  double delta = m_clock_time - m_frame_time;
  // A negative count would slip past the countdown loop below, which stops only at exactly zero.
  // With both times at 0 this call runs no tic.
  if (delta < 0.0) {
    printf("problem with clock\n");
    delta = 0.0;
    m_clock_time = 0.0;
    m_frame_time = 0.0;
  }
  // The small addend keeps rounding from losing a tic: a product of 0.9999999 would otherwise be
  // cut to 0. The fixed clock, moving by exactly one tic, depends on it.
  int frames = int(delta * tic_rate + 1e-6);
  /* Scripts may set any cap: below 1 no frame would run, or the step would divide by zero. */
  const int physics_cap = std::max(1, max_physics_frames);
  const int logic_cap = std::max(1, max_logic_frames);
  // Time beyond the physics cap is dropped: with 12 tics due and a cap of 5, frame time jumps by
  // 7/60 s and 5 tics run. The game slows down instead of falling further and further behind.
  if (frames > physics_cap) {
    m_frame_time += (frames - physics_cap) * timestep;
    frames = physics_cap;
  }
  // Noted here because the loop below counts frames down.
  const bool draw = frames > 0;
  // Fewer, longer tics cover the same time: 5 due under a logic cap of 2 become two steps of
  // (5/60)/2, about 0.0417 s.
  if (frames > logic_cap) {
    framestep = (frames * timestep) / logic_cap;
    frames = logic_cap;
  }

  while (frames--) {
    m_frame_time += framestep;
    /* A scene queued for removal stays until the end of the tic, but a script freeing a library
     * (LibFree) takes the library's scenes out at once: the walk goes over the list as it was
     * and skips a scene that left it. */
    const std::vector<DV_Scene *> walk = m_scenes;
    for (DV_Scene *scene : walk) {
      if (std::find(m_scenes.begin(), m_scenes.end(), scene) == m_scenes.end()) {
        continue;
      }
      StartLog(tc_logic);
      if (m_converter != nullptr) {
        m_converter->ResetNonDynamicObjects();
      }
      scene->UpdateActivityCulling();
      if (!scene->IsSuspended()) {
        suspended_time = scene->GetSuspendedTime();
        // Zero means the scene was not suspended. One stopped at clock 10.0 and running again at
        // 12.5 adds 2.5 to its delta, and only once, since the time is set back to 0 at the end of
        // this branch.
        if (suspended_time != 0.0) {
          scene->SetSuspendedDelta(scene->GetSuspendedDelta() + m_clock_time - suspended_time);
        }
        suspended_delta = scene->GetSuspendedDelta();

        StartLog(tc_network);
        if (scene->GetNetworkScene() != nullptr) {
          scene->GetNetworkScene()->Proceed(m_frame_time);
        }

        StartLog(tc_physics);
        PHY_IPhysicsEnvironment *environment = scene->GetPhysicsEnvironment();
        DV_SetActivePhysicsEnvironment(environment);
        DV_SetActiveScene(scene);
        if (environment != nullptr) {
          environment->finishFrame();
        }

        StartLog(tc_logic);
        scene->BeginLogicFrame(m_frame_time);

        StartLog(tc_scenegraph);
        scene->UpdateSceneGraph(m_frame_time);

        StartLog(tc_logic);
        scene->RunLogicFrame(m_frame_time, true);
        scene->EndLogicFrame();

        StartLog(tc_scenegraph);
        // Brings the graph up to date with what logic moved before physics steps; the update after
        // advance does the same for what physics moved.
        scene->UpdateSceneGraph(m_frame_time);

        StartLog(tc_physics);
        if (environment != nullptr) {
          environment->startFrame();
          // The plain tic length and the step really covered differ only when the logic cap has
          // stretched the tic.
          environment->advance(m_frame_time, float(timestep), float(framestep));
        }

        StartLog(tc_scenegraph);
        scene->UpdateSceneGraph(m_frame_time);

        if (m_record_physics && m_converter != nullptr) {
          m_recording_frame++;
          m_converter->WritePhysicsObjectsToAnimation(m_recording_frame);
        }
        scene->SetSuspendedTime(0.0);
      }
      else if (scene->GetSuspendedTime() == 0.0) {
        // Only the first tic that finds the scene suspended notes the clock; noting it again would
        // shorten the measured pause.
        scene->SetSuspendedTime(m_clock_time);
      }
      // Suspended scenes take part too. With several cameras, the last scene in the list sets the
      // listener last.
      UpdateAudioListener(scene);
      StartLog(tc_services);
    }

    StartLog(tc_logic);
    if (m_keyboard != nullptr) {
      // Input devices advance once per tic, after the whole walk and not between two scenes.
      m_keyboard->AdvanceFrame();
    }
    if (m_mouse != nullptr) {
      m_mouse->AdvanceFrame();
    }
    if (m_network_device != nullptr) {
      m_network_device->NextFrame();
    }
    if (!m_add_overlay_scenes.empty() || !m_add_background_scenes.empty() ||
        !m_remove_scenes.empty() || !m_replace_scenes.empty()) {
      // Done inside the loop, so a scene added in one tic already runs in the next tic of the same
      // call.
      ApplyScheduledSceneChanges();
    }
  }

  m_previous_clock_time = m_clock_time;
  StartLog(tc_outside);
  return draw;
}

/* The audio library's frame is Y-up: (x, y, z) becomes (x, z, -y). */
void DV_DravelEngine::UpdateAudioListener(DV_Scene *scene)
{
  StartLog(tc_sound);
  DV_Camera *camera = scene->GetActiveCamera();
  if (camera == nullptr) {
    return;
  }
  const MT_Point3 position = camera->GetWorldLocation();
  /* The camera's body, when it has one, lends its velocity; otherwise it stands still. */
  const MT_Vector3 velocity = camera->GetLinearVelocity(false);
  const MT_Mat3 rotation = camera->GetWorldRotationMatrix();
  AUD_3DState state;
  for (int i = 0; i < 3; i++) {
    // Target 1 reads z, and target 2 reads y with its sign turned: (1, 2, 3) becomes (1, 3, -2).
    const int from = i == 0 ? 0 : (i == 1 ? 2 : 1);
    const double sign = i == 2 ? -1.0 : 1.0;
    state.position[i] = float(sign * position[from]);
    state.velocity[i] = float(sign * velocity[from]);
  }
  float o[9];
  for (int c = 0; c < 3; c++) {
    for (int r = 0; r < 3; r++) {
      o[3 * c + r] = float(rotation[r][c]);
    }
  }
  // Entries trade places, so the old values are needed after o is partly overwritten. The first
  // column changes like a position; the other two also swap, the old third arriving negated.
  const float m[9] = {o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]};
  o[1] = m[2];
  o[2] = -m[1];
  o[3] = -m[6];
  o[6] = m[3];
  o[4] = -m[8];
  o[8] = -m[4];
  o[5] = m[7];
  o[7] = m[5];
  std::copy(o, o + 9, state.orientation);
  AUD_listener_update(&state);
}

// A request already made is kept, and NoScenesLeft stays once noted, even if a scene is inserted
// later.
int DV_DravelEngine::PollExitRequest()
{
  if (m_exit_request == NoRequest && m_scenes.empty()) {
    m_exit_request = NoScenesLeft;
  }
  return m_exit_request;
}

void DV_DravelEngine::StopGameLoop()
{
  if (!m_started) {
    return;
  }
  // Recording ends while the scenes are still there; the loop below hands them to the converter.
  if (m_record_physics && m_converter != nullptr) {
    m_converter->FinishRecording();
  }
  for (DV_Scene *scene : m_scenes) {
    if (m_converter != nullptr) {
      m_converter->RemoveScene(scene);
    }
  }
  m_scenes.clear();
  if (DV_GetActiveScene() != nullptr) {
    DV_SetActiveScene(nullptr);
    DV_SetActivePhysicsEnvironment(nullptr);
  }
  if (m_rasterizer != nullptr) {
    m_rasterizer->Exit();
  }
  m_started = false;
}

// Worked out afresh whenever scenes are inserted or scheduled changes applied. The statistics
// leave out the property rows while it is false.
void DV_DravelEngine::RefreshDebugPropertiesPresent()
{
  m_debug_properties_present = false;
  for (DV_Scene *scene : m_scenes) {
    if (!scene->DebugProperties().empty()) {
      m_debug_properties_present = true;
    }
  }
}

void DV_DravelEngine::InsertScene(DV_Scene *scene)
{
  m_scenes.push_back(scene);
  PrepareNewScene(scene);
  RefreshDebugPropertiesPresent();
}

DV_Scene *DV_DravelEngine::LookUpScene(const TextString &name)
{
  for (DV_Scene *scene : m_scenes) {
    if (scene->GetName() == name) {
      return scene;
    }
  }
  return nullptr;
}

// A null pointer must not reach printf's %s.
static const char *text_of(const TextString &text)
{
  return text.Text() != nullptr ? text.Text() : "";
}

// The name is checked now, but the scene is built only when the tic ends.
void DV_DravelEngine::QueueSceneAdd(const TextString &name, bool overlay)
{
  if (LookUpScene(name) != nullptr) {
    printf("warning: scene %s already exists, not added!\n", text_of(name));
    return;
  }
  (overlay ? m_add_overlay_scenes : m_add_background_scenes).insert(name);
}

void DV_DravelEngine::QueueSceneRemove(const TextString &name)
{
  if (LookUpScene(name) != nullptr) {
    m_remove_scenes.insert(name);
  }
  else {
    printf("warning: scene %s does not exist, not removed!\n", text_of(name));
  }
}

// Neither name is checked: an old name that no scene bears at the end of the tic matches nothing.
void DV_DravelEngine::QueueSceneReplace(const TextString &old_name, const TextString &new_name)
{
  m_replace_scenes.insert(std::make_pair(old_name, new_name));
}

DV_Scene *DV_DravelEngine::PauseScene(const TextString &name)
{
  DV_Scene *scene = LookUpScene(name);
  if (scene != nullptr) {
    scene->Suspend();
  }
  return scene;
}

DV_Scene *DV_DravelEngine::ContinueScene(const TextString &name)
{
  DV_Scene *scene = LookUpScene(name);
  if (scene != nullptr) {
    scene->Resume();
  }
  return scene;
}

// Without a document scene of that name, a scene is still made under the requested name. The
// caller has to list it and call PrepareNewScene.
DV_Scene *DV_DravelEngine::BuildScene(const TextString &name)
{
  Scene *document = m_converter != nullptr ? m_converter->FindDocumentScene(name) : nullptr;
  /* The data-block name without its two-letter type code. */
  const TextString scene_name = document != nullptr ? TextString(document->id.name + 2) : name;
  DV_Scene *scene = new DV_Scene(m_keyboard, m_mouse, m_network_device, scene_name, document,
                                 m_canvas);
  if (m_converter != nullptr) {
    m_converter->ConvertScene(scene, m_render_tools, m_canvas);
  }
  return scene;
}

void DV_DravelEngine::PrepareNewScene(DV_Scene *scene)
{
  const bool override = m_camera_override && scene->GetName() == m_override_scene_name;
  if (scene->GetActiveCamera() == nullptr || override) {
    DV_CameraData data;
    data.m_lens = override ? m_override_lens : 35.0f;
    data.m_scale = 6.0f;
    data.m_clipstart = 0.1f;
    data.m_clipend = 5000.0f;
    data.m_perspective = true;
    data.m_viewport = false;
    data.m_focallength = 3.0f;
    DV_Camera *camera = new DV_Camera(scene, scene->GetNodeCallbacks(), data, true, false);
    // DrawSceneView knows the override camera by this exact name, so the two strings must stay the
    // same.
    camera->SetValueName("__default__cam__");
    SG_Node *node = camera->GetNode();
    if (override) {
      MT_Xform view;
      view.set_from_gl_doubles(m_override_view);
      // The view takes world to camera, so its inverse places the camera: with no rotation, a view
      // shifting by (0, 0, -10) puts it at (0, 0, 10).
      view.invert(view);
      node->SetLocalLocation(view.origin());
      node->SetLocalRotation(view.basis());
    }
    else {
      node->SetLocalLocation(MT_Point3(0.0, 0.0, 0.0));
      node->SetLocalRotation(MT_Mat3(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0));
    }
    node->UpdateWorld(0.0, false);
    scene->RegisterCamera(camera);
    scene->MakeActiveCamera(camera);
    // Each list receives its own reference, so the one from creation can be released afterwards.
    scene->GetObjectList()->Append(camera->AddReference());
    scene->GetRootParentList()->Append(camera->AddReference());
    camera->ReleaseReference();
  }
  scene->UpdateSceneGraph(0.0);
}

/* A scene that goes is no longer the running one: scripts run before the next tic (a draw
 * callback's caller puts the running scene back) would reach it. */
static void forget_running_scene(DV_Scene *scene)
{
  if (DV_GetActiveScene() == scene) {
    DV_SetActiveScene(nullptr);
    DV_SetActivePhysicsEnvironment(nullptr);
  }
}

void DV_DravelEngine::ApplyScheduledSceneChanges()
{
  for (const auto &replacement : m_replace_scenes) {
    // The reference to the slot lets the new scene take the old one's place in the drawing order.
    // Pairs act on earlier results: once A has become B, a later pair from B to C changes it
    // again.
    for (DV_Scene *&slot : m_scenes) {
      if (slot->GetName() == replacement.first) {
        forget_running_scene(slot);
        if (m_converter != nullptr) {
          m_converter->RemoveScene(slot);
        }
        slot = BuildScene(replacement.second);
        PrepareNewScene(slot);
      }
    }
  }
  m_replace_scenes.clear();

  for (const TextString &name : m_remove_scenes) {
    auto it = std::find_if(m_scenes.begin(), m_scenes.end(),
                           [&name](DV_Scene *scene) { return scene->GetName() == name; });
    // A scene replaced just above may no longer bear the queued name; its removal then does
    // nothing.
    if (it != m_scenes.end()) {
      DV_Scene *scene = *it;
      m_scenes.erase(it);
      forget_running_scene(scene);
      if (m_converter != nullptr) {
        m_converter->RemoveScene(scene);
      }
    }
  }
  m_remove_scenes.clear();

  for (const TextString &name : m_add_overlay_scenes) {
    DV_Scene *scene = BuildScene(name);
    m_scenes.push_back(scene);
    PrepareNewScene(scene);
  }
  m_add_overlay_scenes.clear();
  for (const TextString &name : m_add_background_scenes) {
    DV_Scene *scene = BuildScene(name);
    // Each background goes in front of the previous one, so the last added is drawn first and, as
    // front scene, supplies the bar colour.
    m_scenes.insert(m_scenes.begin(), scene);
    PrepareNewScene(scene);
  }
  m_add_background_scenes.clear();

  RefreshDebugPropertiesPresent();
}
