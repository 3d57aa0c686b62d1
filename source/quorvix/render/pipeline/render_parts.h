/* Parts and render threads: the division of the image, the part loop and its helpers. The loop
 * runs on the thread that drives the render; part threads read render_active only. */
#pragma once

struct ListBase;
struct RenderPart;
struct RenderResult;
struct RenderSession;
struct rctf;
struct rcti;

/* Polls of the part loop (50 ms each) with no part handed over before the running parts are
 * asked to show their rows; tests lower it. */
extern int part_progress_polls;
/* On the part's thread, after it has added rows to pa->result's drawn_rect: shows them when the
 * loop has asked. Display updates of every thread run one at a time. */
void part_progress_show(RenderPart *pa);

/* Divides the image (or border) into parts; frees any previous parts first. */
void render_parts_init(RenderSession *re);
/* Frees every part with the buffers it still holds. */
void render_parts_free(RenderSession *re);
/* The waiting part nearest the centre of the finished ones; in panorama mode only parts whose
 * xmin is column. Null when none waits. */
RenderPart *part_find_next(RenderSession *re, int column);
/* The waiting part of smallest xmin (its xmin into *column), with the view turned to it. */
RenderPart *pano_slice_find_next(RenderSession *re, int *column, const rctf *viewplane);
float pano_pixel_angle(const RenderSession *re);
void part_stats_print(RenderSession *re, RenderPart *pa);
RenderResult *part_full_sample_results_new(RenderSession *re, ListBase *lb, rcti *rect, int crop);
RenderResult *session_full_sample_results_new(RenderSession *re);
