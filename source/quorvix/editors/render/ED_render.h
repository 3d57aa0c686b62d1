/* The render operators: rendering the scene as a background job, where the result is shown,
 * the OpenGL render of a 3D view, and the shading operators of the properties editor (material
 * and texture slots, new data blocks, copy buffers, render layers, environment maps). */
#pragma once

struct ID;
struct ImBuf;
struct MTex;
struct Main;
struct bContext;
struct RenderResult;
struct Scene;
struct rcti;

/* Registers every operator of this module, in the order the interface expects. */
void ED_operatortypes_render(void);
/* Fills the slots the window manager and the lower editors keep for this module. */
void ED_render_hooks_install(void);

/* The result's float pixels into the buffer's 8-bit pixels: with a rectangle only its rows
 * (its ymin then moves past them), else the whole result; colour-managed when scene asks. */
void render_result_rect_to_imbuf(Scene *scene, RenderResult *rr, ImBuf *ibuf, rcti *rect);

/* Previews. The preview document is read at start-up and freed at exit; a document that does
 * not read leaves every preview empty, with one line on standard error. */
void preview_database_load(void);
void preview_database_free(void);
/* Draws id's result (parent's left of it when given) into rect, starting a render when there
 * is none of the rectangle's size (within a pixel) or the properties editor asks again. */
void ED_preview_draw(const bContext *C, ID *id, ID *parent, MTex *slot, rcti *rect);
/* A panel (method 0) or node (2) preview of owner rendered in a job. */
void ED_preview_render_job_start(bContext *C, void *owner, ID *id, ID *parent, MTex *slot,
                                 int size_x, int size_y, int method);
/* An icon of id rendered in a job into rect (size_x x size_y pixels). */
void ED_preview_icon_job(bContext *C, void *owner, ID *id, unsigned int *rect, int size_x,
                         int size_y);
/* After id changed: its icon and those of its users are marked, GPU materials dropped. */
void ED_render_id_changed(Main *main, ID *id);
