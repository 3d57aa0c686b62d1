/* The render operators: rendering the scene as a background job, where the result is shown,
 * the OpenGL render of a 3D view, and the shading operators of the properties editor (material
 * and texture slots, new data blocks, copy buffers, render layers, environment maps). */
#pragma once

struct ImBuf;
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
