/* What one game run takes from the start-up parameters and from its start scene before the
 * scene is converted. */
#pragma once

class DV_DravelEngine;
class RAS_IRasterizer;
struct Scene;

struct QV_RunParameters {
  bool animation_record;
  /* Also on while recording: recorded keys follow logic tics, not wall-clock time. */
  bool fixed_time;
  bool display_lists;
  bool no_vertex_arrays;
  bool show_framerate;
  bool show_profile;
  bool show_properties;
  /* The converter's materials: GLSL, or multitexture when only that is asked. */
  bool glsl_material;
  bool multitexture_material;
};

QV_RunParameters QV_ReadRunParameters();

/* Recording from the scene's current frame, stereo (except quad-buffered, which the window
 * does not offer) with its eye separation, and the framing colour as background. */
void QV_ApplyStartSceneSettings(const Scene *scene, bool animation_record, DV_DravelEngine *engine,
                                RAS_IRasterizer *rasterizer);
