/* The frame pipeline's steps shared by the render entries: one whole frame, script engines, the
 * 3D render and the compositing set-up. Thread driving the render. */
#pragma once

struct Main;
struct RE_MovieWriter;
struct RenderData;
struct RenderSession;
struct ReportList;
struct Scene;
struct rcti;

/* The image size of the settings and the rectangle rendered: the border when it is on, else
 * the whole image. */
void render_scene_size(const RenderData *r, int *winx, int *winy, rcti *disprect);

/* One whole frame into the session's result. */
void render_frame_all(RenderSession *re);
/* 1 when a script engine kind took the frame (post_process 1: the whole frame). */
int render_engine_run(RenderSession *re, int post_process);
/* Database build, part loop, halo flares and database free. */
void render_3d(RenderSession *re);
/* 1 when scene's own 3D render is needed by its compositing (or it has none). */
int composite_needs_render(Scene *scene);
/* Tags (0x400) the session's scene and the other scenes its compositing tree reads. */
void render_scenes_tag(RenderSession *re);
void composite_scenes_render(RenderSession *re);
void render_scene_for_composite(Scene *scene, RenderSession *re, int frame);
/* Saves the session's current result for the scene's frame (through mh for movies); 1 on
 * success. */
int render_result_save(ReportList *reports, RenderSession *re, Scene *scene,
                       const RE_MovieWriter *mh);
/* The animation loop writing through mh (null for image output types). */
void render_animation_with_writer(RenderSession *re, Main *main, Scene *scene, unsigned int lay,
                                  int sfra, int efra, int tfra, ReportList *reports,
                                  const RE_MovieWriter *mh);
