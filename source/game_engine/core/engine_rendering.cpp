/* The drawing half of the engine: one frame across all running scenes, each camera's viewport
 * and projection, the lamps' shadow maps, the world colours, the right-eye pass of stereo and
 * the statistics overlay. */
#include "DV_DravelEngine.h"

#include "DV_ActiveScene.h"
#include "DV_Camera.h"
#include "DV_Dome.h"
#include "DV_GameObject.h"
#include "DV_LightObject.h"
#include "DV_Scene.h"
#include "DV_TimeCategoryLogger.h"
#include "DV_WorldInfo.h"
#include "DV_XformMatrix.h"
#include "ListValue.h"
#include "PHY_IPhysicsEnvironment.h"
#include "RAS_Framing.h"
#include "RAS_ICanvas.h"
#include "RAS_IRasterizer.h"
#include "RAS_IRenderTools.h"
#include "SCA_IScene.h"
#include "Value.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

/* The profile's labels by time category; the logic row has no colon. */
static const char ras_profile_labels[DV_DravelEngine::tc_numCategories][15] = {
    "Physics:", "Logic", "Network:", "Scenegraph:", "Sound:",
    "Rasterizer:", "Services:", "Overhead:", "Outside:"};

/* A draw callback's script may free a library (LibFree), whose scenes and objects leave their
 * lists at once: the drawing walks go over the lists as they were and skip what left. */
template <typename T> static bool dv_still_listed(const std::vector<T *> &list, T *item)
{
  // Compares addresses only and never looks into the item, which may already be freed.
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Both the viewport fit and the frustum fit take their settings from here, so the two agree on the
// frame type and the design size.
static RAS_FramingSettings dv_frame_settings(DV_Scene *scene)
{
  RAS_FramingSettings settings;
  settings.m_frametype = scene->GetFrameType();
  settings.m_bar_r = scene->GetBarColour()[0];
  settings.m_bar_g = scene->GetBarColour()[1];
  settings.m_bar_b = scene->GetBarColour()[2];
  settings.m_design_aspect_width = scene->GetDesignWidth();
  settings.m_design_aspect_height = scene->GetDesignHeight();
  return settings;
}

void DV_DravelEngine::DrawGameFrame()
{
  if (m_dome_enabled) {
    DrawDomeFrame();
    return;
  }
  if (m_scenes.empty() || m_canvas == nullptr || m_rasterizer == nullptr ||
      m_render_tools == nullptr) {
    return;
  }
  DV_Scene *first = m_scenes.front();
  StartLog(tc_rasterizer);
  m_canvas->BeginDraw();
  // The whole canvas gets the bar colour first. ClearViewports later covers only the area spanned
  // by the cameras' viewports, and what lies outside keeps this colour as the bars.
  if (m_draw_mode == RAS_IRasterizer::DRAW_TEXTURED) {
    m_canvas->SetViewport(0, 0, m_canvas->GetWidth(), m_canvas->GetHeight());
    const float *bar = first->GetBarColour();
    m_canvas->SetClearColor(bar[0], bar[1], bar[2], 1.0f);
    m_canvas->ClearBuffer(RAS_ICanvas::COLOR_BUFFER | RAS_ICanvas::DEPTH_BUFFER);
  }
  m_rasterizer->SetEye(RAS_IRasterizer::EYE_LEFT);
  // When the canvas refuses, the frame is given up without FinishDrawing: no buffers are swapped
  // and the time measurement is not closed.
  if (!BeginDrawing()) {
    return;
  }
  const std::vector<DV_Scene *> walk = m_scenes;
  for (DV_Scene *scene : walk) {
    if (!dv_still_listed(m_scenes, scene)) {
      continue;
    }
    ApplyWorldSettings(scene->GetWorldInfo());
    DrawShadowMaps(scene);
    DrawSceneCameras(scene, true);
    PostRenderScene(scene);
  }
  // The second pass goes over a fresh copy of the list, since callbacks of the first may have
  // changed it. Shadow maps are not drawn again; those of the left eye serve both.
  if (m_rasterizer->IsStereo()) {
    m_rasterizer->SetEye(RAS_IRasterizer::EYE_RIGHT);
    if (!BeginDrawing()) {
      return;
    }
    const std::vector<DV_Scene *> right_walk = m_scenes;
    for (DV_Scene *scene : right_walk) {
      if (!dv_still_listed(m_scenes, scene)) {
        continue;
      }
      ApplyWorldSettings(scene->GetWorldInfo());
      DrawSceneCameras(scene, false);
      PostRenderScene(scene);
    }
  }
  FinishDrawing();
}

/* The active camera (unless it has its own viewport, when own_viewport_test holds) and then
 * every camera with its own viewport, each drawn after the scene's depth clear. */
template <typename Draw>
static void draw_scene_cameras(DV_Scene *scene, bool own_viewport_test, RAS_IRasterizer *rasty,
                               RAS_IRenderTools *tools, Draw draw)
{
  // The depth clear lets a later camera or scene draw over an earlier one whatever its distance. A
  // scene that does not clear depth is mixed by depth with what is already there.
  const auto draw_camera = [&](DV_Camera *camera) {
    if (scene->GetClearsDepth()) {
      rasty->ClearDepthBuffer();
    }
    tools->SetAuxilaryClientInfo(scene);
    draw(camera);
  };
  DV_Camera *active = scene->GetActiveCamera();
  // Copied before the first draw, because drawing the active camera may run scripts that change
  // the list.
  const std::vector<DV_Camera *> walk = scene->GetCameras();
  // With the test on, an active camera that has its own viewport is left to the loop below and so
  // is drawn once.
  if (active != nullptr && (!own_viewport_test || !active->GetViewportEnabled())) {
    draw_camera(active);
  }
  for (DV_Camera *camera : walk) {
    if (dv_still_listed(scene->GetCameras(), camera) && camera->GetViewportEnabled()) {
      draw_camera(camera);
    }
  }
}

void DV_DravelEngine::DrawSceneCameras(DV_Scene *scene, bool own_viewport_test)
{
  draw_scene_cameras(scene, own_viewport_test, m_rasterizer, m_render_tools,
                     [&](DV_Camera *camera) { DrawSceneView(scene, camera); });
}

// The filters run before the post-draw callbacks, so what those callbacks draw is not filtered.
// Debug lines come last and lie over both.
void DV_DravelEngine::PostRenderScene(DV_Scene *scene)
{
  m_render_tools->MotionBlur(m_rasterizer);
  scene->RunFilterPasses(m_canvas);
  RunDrawCallbacks(scene, false);
  m_rasterizer->DrawDebugLines();
}

/* The drawing scene is the running one while its callbacks run, so that their scripts work on
 * it and cannot free it under its own drawing. */
void DV_DravelEngine::RunDrawCallbacks(DV_Scene *scene, bool pre_draw)
{
  DV_Scene *was = DV_GetActiveScene();
  PHY_IPhysicsEnvironment *was_environment = DV_GetActivePhysicsEnvironment();
  DV_SetActiveScene(scene);
  DV_SetActivePhysicsEnvironment(scene->GetPhysicsEnvironment());
  scene->RunDrawCallbacks(pre_draw ? scene->GetPreDrawCallbacks() : scene->GetPostDrawCallbacks());
  // The previous scene is looked up again because a callback may have freed it. If it has gone,
  // its environment is not put back either.
  const bool stays = was != nullptr && dv_still_listed(m_scenes, was);
  DV_SetActiveScene(stays ? was : nullptr);
  DV_SetActivePhysicsEnvironment(stays ? was_environment : nullptr);
}

void DV_DravelEngine::DrawDomeFrame()
{
  if (m_dome == nullptr || m_canvas == nullptr || m_rasterizer == nullptr ||
      m_render_tools == nullptr) {
    return;
  }
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The dome takes its area from the current GL viewport, and does so even when no scene is left
  // to draw.
  m_dome->UpdateDomeViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (m_scenes.empty()) {
    return;
  }
  DV_Scene *first = m_scenes.front();
  StartLog(tc_rasterizer);
  m_canvas->BeginDraw();
  if (!BeginDrawing()) {
    return;
  }
  // Each face is a full drawing of all scenes into the same canvas, so it has to be captured
  // before the next face clears the buffers.
  for (int face = 0; face < m_dome->GetNumberRenders(); face++) {
    m_canvas->ClearBuffer(RAS_ICanvas::COLOR_BUFFER | RAS_ICanvas::DEPTH_BUFFER);
    const std::vector<DV_Scene *> walk = m_scenes;
    for (DV_Scene *scene : walk) {
      if (!dv_still_listed(m_scenes, scene)) {
        continue;
      }
      m_render_tools->BeginFrame(m_rasterizer);
      ApplyWorldSettings(scene->GetWorldInfo());
      // The lamps' maps do not depend on the face being drawn, so those made for face 0 serve the
      // others.
      if (face == 0) {
        DrawShadowMaps(scene);
      }
      draw_scene_cameras(scene, true, m_rasterizer, m_render_tools,
                         [&](DV_Camera *camera) { m_dome->RenderDomeFace(scene, camera, face); });
      m_render_tools->MotionBlur(m_rasterizer);
      scene->RunFilterPasses(m_canvas);
    }
    m_dome->CaptureDomeFace(face);
  }
  m_canvas->EndFrame();
  // Drawing the faces may have changed the viewport; the finished dome goes over the whole canvas.
  m_canvas->SetViewport(0, 0, m_canvas->GetWidth(), m_canvas->GetHeight());
  const float *bar = first->GetBarColour();
  m_canvas->SetClearColor(bar[0], bar[1], bar[2], 1.0f);
  m_dome->DrawDome();
  if (!m_scenes.empty()) {
    // Post-draw callbacks run once, over the assembled dome, and only for the last scene in the
    // list. Running them per face would put their drawing into the captured images.
    RunDrawCallbacks(m_scenes.back(), false);
  }
  FinishDrawing();
}

// False means that nothing was begun on the rasterizer or render tools, so the callers return
// without FinishDrawing.
bool DV_DravelEngine::BeginDrawing()
{
  m_rasterizer->UpdateRenderArea();
  if (!m_canvas->BeginDraw()) {
    return false;
  }
  ClearViewports();
  m_rasterizer->BeginFrame(m_draw_mode, SystemTime());
  m_render_tools->BeginFrame(m_rasterizer);
  return true;
}

void DV_DravelEngine::ClearViewports()
{
  // Interlaced stereo keeps both eyes in one buffer, so clearing for the right eye would wipe out
  // the left image.
  if (m_rasterizer->IsInterlacedStereo() && m_rasterizer->GetEye() == RAS_IRasterizer::EYE_RIGHT) {
    return;
  }
  bool any = false;
  RAS_Rect clear;
  for (DV_Scene *scene : m_scenes) {
    for (DV_Camera *camera : scene->GetCameras()) {
      RAS_Rect area, viewport;
      ComputeSceneViewport(scene, camera, area, viewport);
      // The first viewport seeds the rectangle, so the empty starting value cannot stretch it.
      // After that it only grows: (0, 0, 400, 300) and (400, 0, 800, 600) give (0, 0, 800, 600).
      if (!any) {
        clear = viewport;
        any = true;
        continue;
      }
      clear.SetLeft(std::min(clear.Left(), viewport.Left()));
      clear.SetBottom(std::min(clear.Bottom(), viewport.Bottom()));
      clear.SetRight(std::max(clear.Right(), viewport.Right()));
      clear.SetTop(std::max(clear.Top(), viewport.Top()));
    }
  }
  if (any) {
    // One clear serves all scenes, so the first scene's world decides the colour. Without such a
    // world the colour set earlier stays in use.
    ApplyBackgroundColour(m_scenes.front()->GetWorldInfo());
    m_canvas->SetViewport(clear.Left(), clear.Bottom(), clear.Right(), clear.Top());
    m_rasterizer->ClearColourBuffer();
  }
}

// Gives two rectangles: area is the space the camera may use, and viewport is the part of it left
// after fitting the scene's framing. DrawSceneView needs both to work out the frustum.
void DV_DravelEngine::ComputeSceneViewport(DV_Scene *scene, DV_Camera *camera, RAS_Rect &area,
                                           RAS_Rect &viewport)
{
  const RAS_FramingSettings settings = dv_frame_settings(scene);
  if (camera->GetViewportEnabled()) {
    const RAS_Rect user(camera->GetViewportLeft(), camera->GetViewportBottom(),
                        camera->GetViewportRight(), camera->GetViewportTop());
    viewport = user;
    RAS_Framing::FitViewport(settings, user, viewport);
    area = user;
    return;
  }
  const bool override_perspective = m_camera_override &&
                                    scene->GetName() == m_override_scene_name &&
                                    !m_override_orthographic;
  area = m_canvas->GetDisplayArea();
  if (override_perspective) {
    // A perspective override fills the whole canvas and skips the fit, so it gets no bars. An
    // orthographic override goes through the normal fit below.
    viewport = RAS_Rect(0, 0, m_canvas->GetWidth(), m_canvas->GetHeight());
    return;
  }
  viewport = area;
  RAS_Framing::FitViewport(settings, area, viewport);
}

// Sets the viewport, picks the projection, sets the view, culls and then draws. The projection is
// the override's orthographic matrix, the one already kept on the camera, or a newly computed one,
// tried in that order.
void DV_DravelEngine::DrawSceneView(DV_Scene *scene, DV_Camera *camera)
{
  if (camera == nullptr) {
    return;
  }
  RAS_Rect area, viewport;
  ComputeSceneViewport(scene, camera, area, viewport);
  scene->StoreViewport(viewport.Left(), viewport.Bottom(), viewport.Right(), viewport.Top());
  m_canvas->SetViewport(viewport.Left(), viewport.Bottom(), viewport.Right(), viewport.Top());
  m_rasterizer->ApplyFog();

  // The name test limits the override to the camera made by PrepareNewScene; other cameras of the
  // same scene keep their own projection.
  const bool override = m_camera_override && scene->GetName() == m_override_scene_name &&
                        camera->ValueName() == "__default__cam__";
  const bool perspective = camera->GetCameraData()->m_perspective;
  if (override && m_override_orthographic) {
    m_rasterizer->SetProjectionMatrix(m_override_projection);
    if (!camera->GetProjectionSet()) {
      MT_Mat4 projection;
      for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
          // The override matrix is stored column by column: its element 12 is 4 * 3 + 0 and lands
          // in row 0, column 3.
          projection[r][c] = m_override_projection[4 * c + r];
        }
      }
      camera->SetProjectionMatrix(projection);
    }
  }
  else if (camera->GetProjectionSet() && !camera->GetViewportEnabled()) {
    // A camera with its own viewport never takes this branch, so its projection is computed anew
    // for every draw.
    m_rasterizer->SetProjectionMatrix(camera->GetProjectionMatrix());
  }
  else {
    // Only the clip distances are overridden here; the override's lens was already put into the
    // camera by PrepareNewScene.
    const float nearfrust = override ? m_override_near : camera->GetClipStart();
    const float farfrust = override ? m_override_far : camera->GetClipEnd();
    const float focallength = camera->GetFocalLength();
    const RAS_FramingSettings settings = dv_frame_settings(scene);
    RAS_FrustumBounds frustum;
    if (!perspective) {
      RAS_Framing::FitOrthoFrustum(settings, area, viewport, camera->GetScale(), nearfrust,
                                   farfrust, frustum);
    }
    else {
      RAS_Framing::FitPerspectiveFrustum(settings, area, viewport, camera->GetLens(), nearfrust,
                                         farfrust, frustum);
    }
    // Scaling all four bounds zooms about the view's centre line: a zoom of 0.5 turns -1..1 into
    // -0.5..0.5, and things look twice as large. Cameras with their own viewport are not zoomed.
    if (!camera->GetViewportEnabled()) {
      frustum.x1 *= m_view_zoom;
      frustum.x2 *= m_view_zoom;
      frustum.y1 *= m_view_zoom;
      frustum.y2 *= m_view_zoom;
    }
    const MT_Mat4 projection =
        perspective ? m_rasterizer->GetFrustumMatrix(frustum.x1, frustum.x2, frustum.y1,
                                                     frustum.y2, frustum.camnear, frustum.camfar,
                                                     focallength, true)
                    : m_rasterizer->GetOrthoMatrix(frustum.x1, frustum.x2, frustum.y1,
                                                   frustum.y2, frustum.camnear, frustum.camfar);
    camera->SetProjectionMatrix(projection);
    // A perspective frustum differs between the eyes. With the flag cleared, the next draw
    // computes its own instead of taking the stored matrix of the other eye.
    if (perspective && m_rasterizer->IsStereo()) {
      camera->SetProjectionSet(false);
    }
  }

  const MT_Xform world_to_camera = camera->GetWorldToCamera();
  const MT_Mat4 view = DV_XformToMat4(world_to_camera);
  m_rasterizer->SetViewMatrix(view, camera->GetWorldRotationMatrix(), camera->GetWorldLocation(),
                              perspective);
  // The camera holds its projection and view before it is passed on to culling.
  camera->SetModelviewMatrix(view);

  StartLog(tc_scenegraph);
  scene->ComputeVisibleMeshes(m_rasterizer, camera, 0);
  StartLog(tc_rasterizer);
  // Runs after culling, so the set of visible meshes is already worked out when a pre-draw script
  // moves something.
  RunDrawCallbacks(scene, true);
  scene->DrawBuckets(world_to_camera, m_rasterizer, m_render_tools);
  if (scene->GetPhysicsEnvironment() != nullptr) {
    scene->GetPhysicsEnvironment()->drawDebugWorld();
  }
}

// Must run before the scene's cameras are drawn, since they use the lamp data and maps made here.
void DV_DravelEngine::DrawShadowMaps(DV_Scene *scene)
{
  m_render_tools->SetAuxilaryClientInfo(scene);
  CListValue *lights = scene->GetLightList();
  for (int i = 0; i < lights->Count(); i++) {
    DV_LightObject *light = static_cast<DV_LightObject *>(lights->ElementAt(i));
    // Comes before the shadow test, so lamps without a shadow buffer, and all lamps in the plainer
    // draw modes, are still updated.
    light->UpdateGPULamp();
    if (m_draw_mode != RAS_IRasterizer::DRAW_TEXTURED || !light->HasShadowBuffer()) {
      continue;
    }
    DV_CameraData data;
    data.m_focallength = 3.0f;
    // A temporary camera stands in for the lamp during this one drawing. It is in none of the
    // scene's lists, and the reference from its creation is released at the end of the loop.
    DV_Camera *shadow_camera = new DV_Camera(scene, scene->GetNodeCallbacks(), data, true, true);
    shadow_camera->SetValueName("__shadow__cam__");
    const int saved_mode = m_rasterizer->GetDrawingMode();
    m_rasterizer->SetDrawingMode(RAS_IRasterizer::DRAW_SHADOW);
    MT_Xform camera_transform;
    // Binding comes first: the depth clear and the bucket drawing that follow then go to the
    // lamp's buffer, and camera_transform is ready for DrawBuckets.
    light->BindShadowBuffer(m_rasterizer, shadow_camera, camera_transform);
    // Only the lamp's shadow layer is asked for here, where normal views pass 0.
    scene->ComputeVisibleMeshes(m_rasterizer, shadow_camera, light->GetShadowLayer());
    m_rasterizer->ClearDepthBuffer();
    scene->DrawBuckets(camera_transform, m_rasterizer, m_render_tools);
    light->UnbindShadowBuffer(m_rasterizer);
    // The mode in use before is put back, so later drawing does not go on in shadow mode.
    m_rasterizer->SetDrawingMode(saved_mode);
    shadow_camera->ReleaseReference();
  }
}

// Leaves the colour alone when there is no world or the mode is not textured.
void DV_DravelEngine::ApplyBackgroundColour(DV_WorldInfo *world)
{
  if (world != nullptr && world->m_hasworld && m_draw_mode == RAS_IRasterizer::DRAW_TEXTURED) {
    m_rasterizer->SetBackColour(world->m_backgroundcolor[0], world->m_backgroundcolor[1],
                                world->m_backgroundcolor[2], 0.0f);
  }
}

void DV_DravelEngine::ApplyWorldSettings(DV_WorldInfo *world)
{
  if (world == nullptr || !world->m_hasworld) {
    return;
  }
  m_rasterizer->SetAmbientColour(world->m_ambientcolor[0], world->m_ambientcolor[1],
                                 world->m_ambientcolor[2]);
  // Ambient light is set in every draw mode, mist only from solid upwards. DrawSceneView calls
  // ApplyFog for each camera after this.
  if (m_draw_mode >= RAS_IRasterizer::DRAW_SOLID && world->m_hasmist) {
    m_rasterizer->SetFog(world->m_miststart, world->m_mistdistance, world->m_mistcolor[0],
                         world->m_mistcolor[1], world->m_mistcolor[2]);
  }
}

// The statistics are drawn before the swap so that they appear in this frame. Their figures come
// from measurements already closed, as NextMeasurement is called only afterwards.
void DV_DravelEngine::FinishDrawing()
{
  StartLog(tc_overhead);
  if (m_show_frame_rate || m_show_profile ||
      (m_show_debug_properties && m_debug_properties_present)) {
    DrawStatistics();
  }
  const double average = m_logger->GetAverage();
  // The floor avoids a division by zero before any time has been measured and limits the rate to
  // 1,000,000. An average of 0.02 s gives 50.
  SetAverageFrameRate(1.0 / (average > 1e-6 ? average : 1e-6));
  m_logger->NextMeasurement(SystemTime());
  StartLog(tc_rasterizer);
  m_rasterizer->EndFrame();
  m_rasterizer->SwapBuffers();
  m_render_tools->EndFrame(m_rasterizer);
  m_canvas->EndDraw();
}

/* The numbers (1 to 30) of the set state bits, joined by commas. */
static std::string dv_state_text(unsigned int state)
{
  std::string text;
  // State 5 has bits 0 and 2 set and gives "1,3"; state 0 gives an empty text. The two highest of
  // 32 bits are not looked at.
  for (int bit = 0; bit < 30; bit++) {
    if (state & (1u << bit)) {
      if (!text.empty()) {
        text += ",";
      }
      text += std::to_string(bit + 1);
    }
  }
  return text;
}

void DV_DravelEngine::DrawStatistics()
{
  const int width = m_canvas->GetWidth();
  const int height = m_canvas->GetHeight();
  float total = float(m_logger->GetAverage());
  // The total is a divisor below, both for the frame rate and for every percentage.
  if (total < 1e-6f) {
    total = 1e-6f;
  }
  // Rows are 14 units apart and each part starts where the last one ended. The frame rate takes
  // 14, which moves the profile to 28; without it the profile starts at 14.
  int ycoord = 14;
  m_canvas->SetViewport(0, 0, width, height);
  char text[128];
  if (m_show_frame_rate) {
    snprintf(text, sizeof(text), "swap : %.3f (%.3f frames per second)", double(total),
             1.0 / double(total));
    m_render_tools->RenderText2D(2, text, 10, 14, width, height);
    ycoord = 28;
  }
  if (m_show_profile) {
    for (int j = 0; j < tc_numCategories; j++) {
      m_render_tools->RenderText2D(2, ras_profile_labels[j], 10, ycoord, width, height);
      // Averages are in seconds: 0.004 out of a total of 0.016 is shown as 4.000ms and 25.00 %.
      const double time = m_logger->GetAverage(j);
      snprintf(text, sizeof(text), "%.3fms (%2.2f %%)", time * 1000.0,
               time / double(total) * 100.0);
      m_render_tools->RenderText2D(2, text, 70, ycoord, width, height);
      ycoord += 14;
    }
  }
  if (!(m_show_debug_properties && m_debug_properties_present)) {
    return;
  }
  for (DV_Scene *scene : m_scenes) {
    for (const SCA_IScene::DebugProperty *prop : scene->DebugProperties()) {
      SCA_IObject *object = prop->object;
      const TextString &objname = object->ValueName();
      std::string line;
      // This name stands for the object's state bits and is not looked up among its properties.
      if (prop->name == "__state__") {
        line = std::string(objname.Text() ? objname.Text() : "") + "." + "__state__" + " = " +
               dv_state_text(object->State());
      }
      else {
        CValue *value = object->FindProperty(prop->name);
        // An object may lack the property by now; it is passed over without using up a row.
        if (value == nullptr) {
          continue;
        }
        const TextString &valtext = value->AsText();
        // A std::string must not be built from a null pointer, so missing texts become empty ones.
        line = std::string(objname.Text() ? objname.Text() : "") + "." +
               (prop->name.Text() ? prop->name.Text() : "") + " = " +
               (valtext.Text() ? valtext.Text() : "");
      }
      m_render_tools->RenderText2D(2, line.c_str(), 10, ycoord, width, height);
      ycoord += 14;
    }
  }
}
