/* The kernel's image code reaches render results through its render hooks; this fills them. */

#include "RE_pipeline.h"
#include "HOOK_registry.h"

#include "QKE_image_hooks.h"
#include "QVI_listbase.h"

// Installs the functions through which the image code finds render results, layers and passes, and
// flattens them into plain view structs. re_view_fill is the shared step: size and pixel pointers
// come from rr, frame number and composite flag from whole, or zero and false when whole is null.
// The views borrow the result's buffers, so they hold only while those buffers live.
static void re_view_fill(const RenderResult *rr, const RenderResult *whole,
                         QKE_RenderResultView *view)
{
  view->width = rr->resolution_x;
  view->height = rr->resolution_y;
  view->framenr = whole ? whole->framenr : 0;
  view->has_composite = whole && (whole->float_rgba || whole->bytes_rgba);
  view->rect32 = rr->bytes_rgba;
  view->rectf = rr->float_rgba;
  view->rectz = rr->float_depth;
}

static void re_hook_image_acquire(RenderSession *re, QKE_RenderResultView *view)
{
  *view = QKE_RenderResultView{};
  RenderResult rr;
  RE_result_image_acquire(re, &rr);
  // Tested after the acquire, so RE_result_image_acquire also runs without a session or result;
  // the view then stays cleared.
  if (!re || !re->result) {
    return;
  }
  re_view_fill(&rr, re->result, view);
  view->result = re->result;
}

static void re_hook_result_view(RenderResult *rr, QKE_RenderResultView *view)
{
  *view = QKE_RenderResultView{};
  re_view_fill(rr, rr, view);
  // Without a combined float buffer, colour and depth both come from one layer, the shown one or
  // else the first, replacing any depth set above; rect32 is kept.
  if (!view->rectf) {
    const RenderLayer *rl =
        rr->shown_layer ? rr->shown_layer : static_cast<RenderLayer *>(rr->layers.first);
    if (rl) {
      view->rectf = rl->rect;
      view->rectz = RE_layer_pass_rect(const_cast<RenderLayer *>(rl), RE_PASS_Z);
    }
  }
  view->result = rr;
}

static RenderLayer *re_hook_layer_at(RenderResult *rr, int index)
{
  return static_cast<RenderLayer *>(QVI_list_link_at(&rr->layers, index));
}

static RenderPass *re_hook_pass_at(RenderLayer *rl, int index)
{
  return static_cast<RenderPass *>(QVI_list_link_at(&rl->passes, index));
}

static void re_hook_pass_view(RenderPass *rp, QKE_RenderPassView *view)
{
  view->type = rp->type;
  view->channels = rp->channels;
  view->rect = rp->rect;
}

static double re_hook_last_frame_time(RenderSession *re)
{
  // Needs a non-null session, unlike the image acquire hook.
  return re->stats.last_frame_time;
}

void RE_image_hooks_install(void)
{
  QKE_ImageRenderHooks &hooks = QKE_image_render_hooks;
  HOOK_SET(hooks, render_by_name, RE_render_by_name);
  HOOK_SET(hooks, result_image_acquire, re_hook_image_acquire);
  HOOK_SET(hooks, result_release, RE_result_release);
  HOOK_SET(hooks, result_acquire_read, RE_result_acquire_read);
  HOOK_SET(hooks, result_view, re_hook_result_view);
  HOOK_SET(hooks, result_layer_at, re_hook_layer_at);
  HOOK_SET(hooks, layer_pass_at, re_hook_pass_at);
  HOOK_SET(hooks, pass_view, re_hook_pass_view);
  HOOK_SET(hooks, result_free, render_result_free);
  HOOK_SET(hooks, result_swap, RE_result_swap);
  HOOK_SET(hooks, multilayer_convert, RE_result_from_multilayer);
  HOOK_SET(hooks, last_frame_time, re_hook_last_frame_time);
}
