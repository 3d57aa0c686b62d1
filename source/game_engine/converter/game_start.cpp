/*
 * Runs the game inside an editor window region and returns when the player quits. Each round of
 * the outer loop builds the canvas, rasterizer, input devices and engine, takes over the editor's
 * view, converts the start scene and steps the engine until an exit request arrives, then tears it
 * all down. A restart or a change of document starts another round with the next document loaded.
 * The script global dictionary and the record of the next document live across the rounds;
 * document path, scene layers and camera are put back afterwards.
 */
#include "QV_GameStart.h"

#include "DV_DravelEngine.h"
#include "DV_QuorvixCanvas.h"
#include "DV_QuorvixRenderTools.h"
#include "DV_QuorvixSceneConverter.h"
#include "DV_QuorvixSystem.h"
#include "DV_Scene.h"
#include "NG_LoopBackNetworkDeviceInterface.h"
#include "QV_EngineScripting.h"
#include "QV_GameRunSettings.h"
#include "QV_NextGameDocument.h"
#include "QV_WindowEvents.h"
#include "QV_QuorvixInputDevice.h"
#include "RAS_GLCapabilities.h"
#include "RAS_ListRasterizer.h"
#include "RAS_OpenGLRasterizer.h"
#include "RAS_VAOpenGLRasterizer.h"
#include "TextString.h"

#include "AUD_Interface.h"
#include "ED_view3d.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QVI_string.h"
#include "QVO_readfile.h"
#include "WM_event_api.h"
#include "WM_event_types.h"
#include "WM_window_api.h"
#include "event_codes.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <GL/gl.h>
#include <Python.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kPerspCamera = 2;
constexpr int kFramingLetterbox = 0;

// Needs a current GL context, as glGetString gives null without one. "1.4.0" reads as 1 and 4 and
// passes; text that does not start with two numbers counts as too old.
bool gl_version_at_least_1_1()
{
  const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  return version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
         (major > 1 || (major == 1 && minor >= 1));
}

// Compares without the two leading characters of the stored name. Gives null when no scene
// matches, which the caller handles.
Scene *scene_by_name(Main *main, const char *name)
{
  for (Scene *sce = static_cast<Scene *>(main->scenes.first); sce; sce = static_cast<Scene *>(sce->id.next)) {
    if (std::strcmp(sce->id.name + 2, name) == 0) {
      return sce;
    }
  }
  return nullptr;
}

}  // namespace

void QV_RunGameInRegion(bContext *C, ARegion *region, const rcti *frame, int expand_framing)
{
  wmWindow *win = CTX_get_window(C);
  Scene *startscene = CTX_get_scene(C);
  const RAS_Rect area(frame->xmin, frame->ymin, frame->xmax, frame->ymax);

  TextString exit_text("");
  QV_NextGameDocument next;
  next.main = CTX_get_main(C);
  char saved_current_file[QV_GAME_PATH_SIZE];
  QVI_str_copy_bounded(next.document_path, next.main->name, sizeof(next.document_path));
  // Kept because a following document may change the global path during the run; it is copied back
  // at the end.
  QVI_str_copy_bounded(saved_current_file, QKE_globals.document_path, sizeof(saved_current_file));
  DV_ClearFirstDocumentPath();
  DV_SetDocumentPath(QKE_globals.document_path);

  // The interpreter lock is held for the whole run, since scripts and the dictionary are used
  // throughout.
  const PyGILState_STATE gil = PyGILState_Ensure();
  PyObject *global_dict = PyDict_New();
  RAS_GLCapabilities::ReportExtensions(true);

  QVI_str_copy_bounded(next.start_scene_name, startscene ? startscene->id.name + 2 : "",
                       sizeof(next.start_scene_name));
  // Zero means that the game keeps running; any other value ends the inner loop.
  int exit_request = 0;

  do {
    View3D *v3d = CTX_get_view3d_space(C);
    RegionView3D *rv3d = CTX_get_view3d_region_data(C);
    const QV_RunParameters run = QV_ReadRunParameters();

    DV_QuorvixCanvas *canvas = new DV_QuorvixCanvas(win, area, region);
    canvas->SetPointerState(RAS_ICanvas::POINTER_INVISIBLE);
    DV_QuorvixRenderTools *render_tools = new DV_QuorvixRenderTools;
    const bool vertex_arrays = gl_version_at_least_1_1() && !run.no_vertex_arrays;
    RAS_IRasterizer *rasterizer;
    // Display lists take precedence and are merely told whether vertex arrays can be used.
    if (run.display_lists) {
      rasterizer = new RAS_ListRasterizer(canvas, vertex_arrays);
    }
    else if (vertex_arrays) {
      rasterizer = new RAS_VAOpenGLRasterizer(canvas);
    }
    else {
      rasterizer = new RAS_OpenGLRasterizer(canvas);
    }
    DV_QuorvixKeyboardDevice *keyboard = new DV_QuorvixKeyboardDevice;
    DV_QuorvixMouseDevice *mouse = new DV_QuorvixMouseDevice;
    NG_LoopBackNetworkDeviceInterface *network_device = new NG_LoopBackNetworkDeviceInterface;
    DV_QuorvixSystem *system = new DV_QuorvixSystem;

    DV_DravelEngine *engine = new DV_DravelEngine(system);
    engine->AttachKeyboard(keyboard);
    engine->AttachMouse(mouse);
    engine->AttachNetworkDevice(network_device);
    engine->AttachCanvas(canvas);
    engine->AttachRenderTools(render_tools);
    engine->AttachRasterizer(rasterizer);
    engine->SetFixedTimeStepping(run.fixed_time);
    engine->SetStatisticsDisplay(run.show_framerate, run.show_profile, run.show_properties);

    Scene *editor_scene = CTX_get_scene(C);
    const int saved_lay = editor_scene ? editor_scene->lay : 0;
    Object *saved_camera = editor_scene ? editor_scene->camera : nullptr;
    // A view that is not locked to the scene has its own layers and camera. They are lent to the
    // scene for this round, and the same condition guards putting the saved ones back.
    if (editor_scene && v3d && v3d->scenelock == 0) {
      editor_scene->lay = v3d->lay;
      editor_scene->camera = v3d->camera;
    }

    // The corner element of a computed view matrix is not zero, so zero shows that the matrices
    // have not been filled in.
    if (rv3d && v3d && rv3d->viewmat[3][3] == 0.0f) {
      /* A view not drawn yet (a game started with the document) has no matrices. */
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      ED_view3d_window_matrix_set(region, v3d, nullptr);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      ED_view3d_view_matrix_set(editor_scene, v3d, rv3d);
    }
    double projection[16], view[16];
    for (int i = 0; i < 16; i++) {
      // Flattens the 4 by 4 matrix, so index 14 is winmat[3][2]. Without a region view the
      // identity is used: i % 5 is 0 at 0, 5, 10 and 15, the diagonal.
      projection[i] = rv3d ? rv3d->winmat[i / 4][i % 4] : (i % 5 == 0 ? 1.0 : 0.0);
      view[i] = rv3d ? rv3d->viewmat[i / 4][i % 4] : (i % 5 == 0 ? 1.0 : 0.0);
    }
    float zoom = 2.0f;
    if (rv3d && rv3d->persp == kPerspCamera) {
      if (startscene && startscene->gm.framing.type == kFramingLetterbox) {
        zoom = 1.0f;
      }
      else {
        // Turns the camera view's zoom into a scale factor: camzoom 0 gives s = 1.41421 and a zoom
        // of about 2, the same as the default, while 50 gives s = 2.41421 and about 0.69.
        const float s = float(rv3d->camzoom / 50.0 + 1.41421);
        const float s2 = s * s;
        zoom = 4.0f / s2;
      }
    }
    engine->SetDrawMode(v3d ? v3d->drawtype : 5);
    engine->SetViewZoom(zoom);

    // True from the second round on. The result replaces the old request: 0 lets the game loop
    // below run, and QuitGame skips it and ends the outer loop.
    if (exit_request == DV_DravelEngine::RestartGame ||
        exit_request == DV_DravelEngine::StartOtherGame) {
      exit_request = QV_LoadNextGameDocument(exit_text, &next);
    }

    // May be null when the name is not found; the steps that read the scene's settings check for
    // that.
    Scene *scene = next.loaded != nullptr ? next.loaded->curscene :
                                            scene_by_name(next.main, next.start_scene_name);
    if (scene != nullptr) {
      QV_ApplyStartSceneSettings(scene, run.animation_record, engine, rasterizer);
    }

    if (exit_request != DV_DravelEngine::QuitGame) {
      // Seen from a free view, the game starts with the editor's own matrices, clip range and lens
      // instead of the scene's camera.
      if (rv3d && rv3d->persp != kPerspCamera) {
        engine->OverrideCameraForScene(TextString(next.start_scene_name));
        engine->SetOverrideOrthographic(rv3d->persp == 0);
        engine->SetOverrideProjection(projection);
        engine->SetOverrideView(view);
        engine->SetOverrideClipRange(v3d ? v3d->near : 0.1f, v3d ? v3d->far : 100.0f);
        engine->SetOverrideLens(v3d ? v3d->lens : 35.0f);
      }
      DV_QuorvixSceneConverter *converter = new DV_QuorvixSceneConverter(next.main, engine);
      engine->AttachSceneConverter(converter);
      if (expand_framing) {
        converter->SetExpandFramingAlways(true);
      }
      if (run.glsl_material) {
        converter->SetGlslMaterials(true);
      }
      else if (run.multitexture_material) {
        converter->SetMultitextureMaterials(true);
      }

      /* The first scene shares the engine's message device with the scenes added later. */
      DV_Scene *game_scene = new DV_Scene(keyboard, mouse, network_device,
                                          TextString(next.start_scene_name), scene, canvas);
      PyObject *gamelogic = nullptr, *gamelogic_keys = nullptr;
      DV_SetupEngineScripting(engine, game_scene, next.main, global_dict, &gamelogic, &gamelogic_keys,
                              0, nullptr);
      if (scene != nullptr) {
        AUD_device_set_3d_setting(1, scene->audio.speed_of_sound);
        AUD_device_set_3d_setting(2, scene->audio.doppler_factor);
        AUD_device_set_3d_setting(3, float(scene->audio.distance_model));
      }
      // The scene is filled before the engine gets it, and canvas and rasterizer are initialised
      // before the loop starts.
      converter->ConvertScene(game_scene, render_tools, canvas);
      engine->InsertScene(game_scene);
      canvas->Init();
      rasterizer->Init();
      engine->StartGameLoop(true);
      if (scene != nullptr) {
        // The cast avoids an integer division and keeps fractional rates: 30 over a base of 1.001
        // gives about 29.97.
        DV_DravelEngine::SetAnimFrameRate(double(scene->r.frs_sec) / scene->r.frs_sec_base);
      }

      std::printf("\nQuorvix Game Engine Started\n\n");
      std::fflush(stdout);
      while (exit_request == 0) {
        // A request found here still lets this pass finish its step and its events. The event feed
        // receives the request and returns the one that counts.
        exit_request = engine->PollExitRequest();
        if (engine->StepLogicFrames()) {
          engine->DrawGameFrame();
        }
        wm_window_system_events_process(false);
        wm_window_system_events_dispatch();
        exit_request = QV_FeedWindowEvents(win, region, keyboard, mouse, exit_request);
        /* Whoever waits for this window to have taken its input is answered by the game. */
        wm_window_system_sync_answer();
      }
      std::printf("\nQuorvix Game Engine Finished\n\n");
      std::fflush(stdout);

      // Copied before the engine is deleted, because the next round needs the name to load the
      // document.
      exit_text = engine->GetNextGameFile();
      if (gamelogic != nullptr && gamelogic_keys != nullptr) {
        /* What the game put into the module itself goes; the global dictionary stays. */
        PyObject *dict = PyModule_GetDict(gamelogic);
        // PyDict_Keys returns a separate list, so entries can be deleted from the dictionary
        // during the walk.
        PyObject *keys = PyDict_Keys(dict);
        for (Py_ssize_t i = 0; keys && i < PyList_Size(keys); i++) {
          PyObject *key = PyList_GetItem(keys, i);
          // Keys that were there at setup are kept. An error result of -1 also counts as found, so
          // that key stays, and the error is cleared below.
          if (!PySequence_Contains(gamelogic_keys, key)) {
            PyDict_DelItem(dict, key);
          }
        }
        Py_XDECREF(keys);
        PyErr_Clear();
      }
      engine->StopGameLoop();
      DV_ExitGameScripting();
      // The engine outlives the converter, so its pointer is cleared before the converter is
      // deleted.
      engine->AttachSceneConverter(nullptr);
      delete converter;
      Py_XDECREF(gamelogic_keys);
      Py_XDECREF(gamelogic);
    }

    if (editor_scene && v3d && v3d->scenelock == 0) {
      editor_scene->lay = saved_lay;
      editor_scene->camera = saved_camera;
    }
    canvas->SetPointerState(RAS_ICanvas::POINTER_NORMAL);
    // The engine goes first because it was given the system, devices, rasterizer and canvas; the
    // canvas goes last because the rasterizer was built on it.
    delete engine;
    delete system;
    delete keyboard;
    delete mouse;
    delete network_device;
    delete rasterizer;
    delete render_tools;
    delete canvas;
  } while (exit_request == DV_DravelEngine::RestartGame ||
           exit_request == DV_DravelEngine::StartOtherGame);

  // Freed after the last round, since the loaded document supplies the scene while a round is
  // running.
  QV_FreeNextGameDocument(&next);
  QVI_str_copy_bounded(QKE_globals.document_path, saved_current_file, sizeof(QKE_globals.document_path));
  // The dictionary must be released while the interpreter lock is still held.
  Py_DECREF(global_dict);
  PyGILState_Release(gil);
}
