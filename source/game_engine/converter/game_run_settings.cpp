/*
 * Reads the run options from the system parameters into one record, and applies the start scene's
 * stereo, dome and background settings to the engine and rasterizer.
 */
#include "QV_GameRunSettings.h"

#include "DV_DravelEngine.h"
#include "RAS_IRasterizer.h"
#include "SystemParameters.h"

#include "scene_types.h"

namespace
{

// kStereo and kStereoQuadBuffer share the value 2 but are compared with different fields,
// stereoflag and stereomode.
constexpr int kStereo = 2;
constexpr int kStereoQuadBuffer = 2;
constexpr int kStereoDome = 3;

bool parameter(const char *name)
{
  return SystemParameters_read_int(SystemParameters_instance(), name, 0) != 0;
}

} // namespace

QV_RunParameters QV_ReadRunParameters()
{
  QV_RunParameters run;
  run.animation_record = parameter("animation_record");
  // Recording forces fixed time steps even when that option is off.
  run.fixed_time = parameter("fixedtime") || run.animation_record;
  run.display_lists = parameter("displaylists");
  run.no_vertex_arrays = parameter("novertexarrays");
  run.show_framerate = parameter("show_framerate");
  run.show_profile = parameter("show_profile");
  run.glsl_material = parameter("quorvix_glsl_material");
  run.multitexture_material = parameter("quorvix_material");
  run.show_properties = parameter("show_properties");
  return run;
}

void QV_ApplyStartSceneSettings(const Scene *scene, bool animation_record, DV_DravelEngine *engine,
                                RAS_IRasterizer *rasterizer)
{
  engine->SetPhysicsRecording(animation_record, scene->r.cfra);
  if (scene->gm.stereoflag == kStereo) {
    // Quad-buffer mode is not passed to the rasterizer here, while the eye separation is set for
    // it as for the other modes.
    if (scene->gm.stereomode != kStereoQuadBuffer) {
      rasterizer->SetStereoMode(scene->gm.stereomode);
    }
    rasterizer->SetEyeSeparation(scene->gm.eyeseparation);
  }
  else if (scene->gm.stereoflag == kStereoDome) {
    const GameDome &dome = scene->gm.dome;
    engine->EnableDome(dome.res, dome.mode, dome.angle, dome.resbuf, dome.tilt, dome.warptext);
  }
  rasterizer->SetBackColour(scene->gm.framing.col[0], scene->gm.framing.col[1],
                            scene->gm.framing.col[2], 0.0f);
}
