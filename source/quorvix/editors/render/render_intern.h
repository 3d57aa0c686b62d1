/* Shared inside the render operators. */
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ARegion;
struct ID;
struct MTex;
struct Main;
struct ImBuf;
struct RNG;
struct RenderResult;
struct RenderStatsInfo;
struct Scene;
struct ScrArea;
struct SpaceImage;
struct bContext;
struct bScreen;
struct wmOperatorType;

/* Image editor flag bits the render view sets and clears. */
#define RENDER_VIEW_PREVSPACE 0x8000
#define RENDER_VIEW_FULLWINDOW 0x10000
/* Image.type of a render result. */
#define RENDER_IMAGE_TYPE_RESULT 4
/* bScreen.full of a temporary screen. */
#define RENDER_SCREEN_TEMP 3

/* The byte of one channel: 0 at or below 0, 255 above 1 - 0.5/255, else rounded. */
unsigned char render_channel_to_byte(float value);
/* The same conversion as render_result_rect_to_imbuf with the dither noise from random (null:
 * the process-wide generator). */
void render_result_rect_to_imbuf_ex(Scene *scene, RenderResult *rr, ImBuf *ibuf,
                                    struct rcti *rect, RNG *random);
/* The statistics line into text (512 bytes). */
void render_stats_text_build(const Scene *scene, const RenderStatsInfo *stats, char *text,
                             size_t size);
/* The statistics line into the session's result (its info_text, made when missing); the
 * interface draws the line from its own thread meanwhile. Nothing without a result. */
void render_result_info_text_set(struct RenderSession *re, const Scene *scene,
                                 const RenderStatsInfo *stats);
/* Every job of the context's window manager stopped and freed. */
void render_jobs_stop_all(bContext *C);
/* The scene called scene_name (without its two-letter code) and its render layer layer_name:
 * false, outputs untouched, unless both exist. */
bool render_layer_lookup(struct Main *main, const char *scene_name, const char *layer_name,
                         Scene **r_scene, struct SceneRenderLayer **r_layer);
/* The visible layers: the context 3D view's and the scene's when there is one. */
unsigned int render_layer_mask(bContext *C, Scene *scene);

/* The image editor showing in area, or null when the area shows another editor. */
SpaceImage *render_view_image_space(ScrArea *area);
void render_view_place(bContext *C, int mx, int my);
ScrArea *render_view_find_result_area(bContext *C);
ScrArea *render_view_largest_non_image_area(bScreen *screen);
ScrArea *render_view_largest_area(bScreen *screen);
/* The window size a new render window asks for at the scene's output size. */
void render_view_window_size(const Scene *scene, int *r_width, int *r_height);

void RENDER_OT_render(wmOperatorType *ot);
void RENDER_OT_view_show(wmOperatorType *ot);
void RENDER_OT_view_cancel(wmOperatorType *ot);
void RENDER_OT_opengl(wmOperatorType *ot);

void OBJECT_OT_material_slot_add(wmOperatorType *ot);
void OBJECT_OT_material_slot_remove(wmOperatorType *ot);
void OBJECT_OT_material_slot_assign(wmOperatorType *ot);
void OBJECT_OT_material_slot_select(wmOperatorType *ot);
void OBJECT_OT_material_slot_deselect(wmOperatorType *ot);
void OBJECT_OT_material_slot_copy(wmOperatorType *ot);
void MATERIAL_OT_new(wmOperatorType *ot);
void TEXTURE_OT_new(wmOperatorType *ot);
void WORLD_OT_new(wmOperatorType *ot);
void MATERIAL_OT_copy(wmOperatorType *ot);
void MATERIAL_OT_paste(wmOperatorType *ot);
void SCENE_OT_render_layer_add(wmOperatorType *ot);
void SCENE_OT_render_layer_remove(wmOperatorType *ot);
void TEXTURE_OT_slot_copy(wmOperatorType *ot);
void TEXTURE_OT_slot_paste(wmOperatorType *ot);
void TEXTURE_OT_slot_move(wmOperatorType *ot);
void TEXTURE_OT_envmap_save(wmOperatorType *ot);
void TEXTURE_OT_envmap_clear(wmOperatorType *ot);
void TEXTURE_OT_envmap_clear_all(wmOperatorType *ot);

/* One preview render (tag "shader preview"): method 0 a panel, 1 an icon into rect, 2 a node
 * preview; owner names the render sessions. */
struct ShaderPreview {
  void *owner;
  std::atomic<short> *stop;
  std::atomic<short> *do_update;
  Scene *scene;
  ID *id;
  ID *parent;
  MTex *slot;
  int size_x, size_y;
  unsigned int *rect;
  int method;
};

/* Reads a preview document from memory as the preview database; false (with one line on
 * standard error) when it does not read. */
bool preview_database_load_from(const void *data, int64_t size);
Main *preview_database_main(void);
/* Puts id, of type code type, into the preview scene for sp (null: outside a job), or takes it
 * out again with a null id; the preview scene, null without a preview database. */
Scene *preview_scene_prepare(Scene *user, ID *id, short type, ShaderPreview *sp);
/* The job body: renders sp's data block (and its parent as the left half) or its icon. */
void preview_job_run(void *data, std::atomic<short> *stop, std::atomic<short> *do_update);
/* A result may stand for a preview when it differs by less than 2 pixels either way. */
bool preview_size_fits(int result_x, int result_y, int wanted_x, int wanted_y);

/* The previews' slots in the window manager, the interface and object editing. */
void render_preview_hooks_install(void);

/* The texture-slot copy buffer, cleared at start-up. */
void render_texture_copybuffer_clear(void);
