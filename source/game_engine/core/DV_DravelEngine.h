/* The object that runs a game: it advances every game scene in fixed logic tics measured
 * against a real-time clock, drives logic, physics and scene graph of each scene in a fixed
 * order, applies the scene additions, removals and replacements that logic requests, and tells
 * its caller how the game wants to end. None of the attached services is owned. */
#pragma once

#include "GuardedAllocation.h"
#include "TextString.h"

#include <set>
#include <utility>
#include <vector>

class DV_ISceneConverter;
class DV_ISystem;
class DV_Camera;
class DV_Dome;
struct DV_WorldInfo;
class RAS_Rect;
class DV_Scene;
class DV_TimeCategoryLogger;
class NG_NetworkDeviceInterface;
class RAS_ICanvas;
class RAS_IRasterizer;
class RAS_IRenderTools;
class SCA_IInputDevice;

/* Byte-wise, so the queues apply in name order. */
struct DV_SceneNameLess {
  bool operator()(const TextString &a, const TextString &b) const;
  bool operator()(const std::pair<TextString, TextString> &a,
                  const std::pair<TextString, TextString> &b) const;
};

class DV_DravelEngine
{
public:
  GUARDED_CLASS_ALLOC("DV_DravelEngine")

  enum ExitRequest {
    NoRequest = 0,
    QuitGame = 1,
    RestartGame = 2,
    StartOtherGame = 3,
    NoScenesLeft = 4,
    ExitKey = 5,
  };
  enum TimeCategory {
    tc_physics = 0,
    tc_logic = 1,
    tc_network = 2,
    tc_scenegraph = 3,
    tc_sound = 4,
    tc_rasterizer = 5,
    tc_services = 6,
    tc_overhead = 7,
    tc_outside = 8,
    tc_numCategories = 9,
  };

  explicit DV_DravelEngine(DV_ISystem *system);
  DV_DravelEngine(const DV_DravelEngine &) = delete;
  DV_DravelEngine &operator=(const DV_DravelEngine &) = delete;
  virtual ~DV_DravelEngine();

  void AttachKeyboard(SCA_IInputDevice *keyboard) { m_keyboard = keyboard; }
  void AttachMouse(SCA_IInputDevice *mouse) { m_mouse = mouse; }
  SCA_IInputDevice *GetKeyboardDevice() const { return m_keyboard; }
  SCA_IInputDevice *GetMouseDevice() const { return m_mouse; }
  void AttachNetworkDevice(NG_NetworkDeviceInterface *device) { m_network_device = device; }
  void AttachCanvas(RAS_ICanvas *canvas) { m_canvas = canvas; }
  void AttachRenderTools(RAS_IRenderTools *tools) { m_render_tools = tools; }
  void AttachRasterizer(RAS_IRasterizer *rasterizer) { m_rasterizer = rasterizer; }
  void AttachSceneConverter(DV_ISceneConverter *converter) { m_converter = converter; }
  void AttachScriptNamespace(void *ns) { m_script_namespace = ns; }

  void SetDrawMode(int mode) { m_draw_mode = mode; }
  int GetDrawMode() const { return m_draw_mode; }
  void SetViewZoom(float zoom) { m_view_zoom = zoom; }
  float GetViewZoom() const { return m_view_zoom; }
  void SetFixedTimeStepping(bool fixed) { m_fixed_time = fixed; }
  void SetStatisticsDisplay(bool frame_rate, bool profile, bool debug_properties);
  void SetPhysicsRecording(bool record, int start_frame);
  void OverrideCameraForScene(const TextString &name);
  void SetOverrideOrthographic(bool orthographic) { m_override_orthographic = orthographic; }
  /* Sixteen values in OpenGL column order. */
  void SetOverrideProjection(const double projection[16]);
  void SetOverrideView(const double view[16]);
  void SetOverrideClipRange(float near, float far)
  {
    m_override_near = near;
    m_override_far = far;
  }
  void SetOverrideLens(float lens) { m_override_lens = lens; }
  bool GetCameraOverride() const { return m_camera_override; }
  const TextString &GetOverrideSceneName() const { return m_override_scene_name; }
  bool GetOverrideOrthographic() const { return m_override_orthographic; }
  const double *GetOverrideProjection() const { return m_override_projection; }
  const double *GetOverrideView() const { return m_override_view; }
  float GetOverrideNear() const { return m_override_near; }
  float GetOverrideFar() const { return m_override_far; }
  bool GetShowFrameRate() const { return m_show_frame_rate; }
  bool GetShowProfile() const { return m_show_profile; }
  bool GetShowDebugProperties() const { return m_show_debug_properties; }
  RAS_ICanvas *GetCanvas() const { return m_canvas; }
  RAS_IRasterizer *GetRasterizer() const { return m_rasterizer; }
  RAS_IRenderTools *GetRenderTools() const { return m_render_tools; }
  DV_ISceneConverter *GetSceneConverter() const { return m_converter; }
  void *GetScriptNamespace() const { return m_script_namespace; }

  /* One drawn frame of every scene, the first at the back. */
  void DrawGameFrame();
  /* The dome's frame: each face rendered through the dome, then its final image. */
  void DrawDomeFrame();
  /* A dome renderer over this engine's services (warp_text may be null); drawing goes
   * through it from then on. */
  void EnableDome(short resolution, short mode, short angle, float resolution_buffer, short tilt,
                  struct Text *warp_text);
  void SetDomeEnabled(bool enabled) { m_dome_enabled = enabled; }
  bool GetDomeEnabled() const { return m_dome_enabled; }
  DV_Dome *GetDome() const { return m_dome; }
  /* area and viewport: left, bottom, right, top. */
  void ComputeSceneViewport(DV_Scene *scene, DV_Camera *camera, RAS_Rect &area,
                            RAS_Rect &viewport);

  void StartGameLoop(bool reset_animation);
  /* True when a frame is to be drawn. */
  bool StepLogicFrames();
  int PollExitRequest();
  void StopGameLoop();
  void RequestGameExit(int request) { m_exit_request = request; }
  void SetNextGameFile(const TextString &path) { m_next_game_file = path; }
  const TextString &GetNextGameFile() const { return m_next_game_file; }

  /* Appends and prepares the first scene. */
  void InsertScene(DV_Scene *scene);
  void QueueSceneAdd(const TextString &name, bool overlay);
  void QueueSceneRemove(const TextString &name);
  void QueueSceneReplace(const TextString &old_name, const TextString &new_name);
  DV_Scene *LookUpScene(const TextString &name);
  DV_Scene *PauseScene(const TextString &name);
  DV_Scene *ContinueScene(const TextString &name);
  std::vector<DV_Scene *> &GetScenes() { return m_scenes; }
  bool DebugPropertiesPresent() const { return m_debug_properties_present; }
  /* After the scenes' debug properties changed outside a scene-change pass (a merged or freed
   * library), so the next frame shows what they hold. */
  void RefreshDebugPropertiesPresent();

  double CurrentLogicTime() const { return m_frame_time; }
  double SystemTime();
  DV_TimeCategoryLogger *GetTimeLogger() { return m_logger; }

  /* Process-wide settings, one copy for every engine. */
  static double GetTicRate();
  /* Values that are not positive and finite fall back to 60. */
  static void SetTicRate(double rate);
  static int GetMaxLogicFrame();
  /* Stored as given; the frame loop runs at least one frame whatever the cap. */
  static void SetMaxLogicFrame(int frames);
  static int GetMaxPhysicsFrame();
  static void SetMaxPhysicsFrame(int frames);
  static double GetAnimFrameRate();
  static void SetAnimFrameRate(double rate);
  static double GetSuspendedDelta();
  static double GetAverageFrameRate();
  static void SetAverageFrameRate(double rate);

private:
  bool BeginDrawing();
  void FinishDrawing();
  void ClearViewports();
  void DrawSceneView(DV_Scene *scene, DV_Camera *camera);
  void DrawSceneCameras(DV_Scene *scene, bool own_viewport_test);
  void PostRenderScene(DV_Scene *scene);
  void RunDrawCallbacks(DV_Scene *scene, bool pre_draw);
  void DrawShadowMaps(DV_Scene *scene);
  void ApplyBackgroundColour(DV_WorldInfo *world);
  void ApplyWorldSettings(DV_WorldInfo *world);
  void DrawStatistics();

  void StartLog(int category);
  void UpdateAudioListener(DV_Scene *scene);
  void ApplyScheduledSceneChanges();
  DV_Scene *BuildScene(const TextString &name);
  void PrepareNewScene(DV_Scene *scene);

  RAS_ICanvas *m_canvas = nullptr;
  RAS_IRasterizer *m_rasterizer = nullptr;
  DV_ISystem *m_system;
  RAS_IRenderTools *m_render_tools = nullptr;
  DV_ISceneConverter *m_converter = nullptr;
  NG_NetworkDeviceInterface *m_network_device = nullptr;
  void *m_script_namespace = nullptr;
  SCA_IInputDevice *m_keyboard = nullptr;
  SCA_IInputDevice *m_mouse = nullptr;
  std::set<TextString, DV_SceneNameLess> m_remove_scenes;
  std::set<TextString, DV_SceneNameLess> m_add_overlay_scenes;
  std::set<TextString, DV_SceneNameLess> m_add_background_scenes;
  std::set<std::pair<TextString, TextString>, DV_SceneNameLess> m_replace_scenes;
  std::vector<DV_Scene *> m_scenes;
  bool m_debug_properties_present = false;
  bool m_started = false;
  bool m_fixed_time = false;
  int m_recording_frame = 0;
  double m_frame_time = 0.0;
  double m_clock_time = 0.0;
  double m_previous_clock_time = 0.0;
  int m_exit_request = NoRequest;
  TextString m_next_game_file;
  int m_draw_mode = 5;
  float m_view_zoom = 1.0f;
  bool m_camera_override = false;
  TextString m_override_scene_name;
  bool m_override_orthographic = false;
  double m_override_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double m_override_view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float m_override_near = 0.1f;
  float m_override_far = 5000.0f;
  float m_override_lens = 35.0f;
  DV_TimeCategoryLogger *m_logger;
  bool m_show_frame_rate = false;
  bool m_show_profile = false;
  bool m_show_debug_properties = false;
  bool m_record_physics = false;
  bool m_dome_enabled = false;
  DV_Dome *m_dome = nullptr;
};
