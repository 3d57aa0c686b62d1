/* The image layout template that every editor showing an image property uses, and the slot,
 * layer and pass menus of render results. The buttons' callbacks get the image and its user,
 * never the render result: a result can be freed (a new render) between layout and click, so
 * each callback acquires it again. */
#include "ED_image.h"
#include "image_intern.h"

#include "IMB_anim.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_render_result.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_layout.h"
#include "UI_templates.h"
#include "WM_notifier_api.h"

#include "image_types.h"
#include "notifier_codes.h"
#include "scene_types.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

/* What the template's buttons update: the image property's owner and the image user. */
struct ImageTemplateUpdate {
  // Held by value, since the callback runs after uiTemplateImage has returned and the caller's
  // pointer may be gone by then.
  PointerRNA ptr;
  PropertyRNA *prop;
  ImageUser *iuser;
};

// Gives the menu text a guarded allocation that the caller must free with MEM_free_block. The
// terminator is included: "Slot %t" has 7 characters and takes 8 bytes.
char *menu_string_copy(const std::string &text, const char *tag)
{
  auto *out = static_cast<char *>(MEM_alloc_block(text.size() + 1, tag));
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The format must take a string and then an int: "|%s %%x%d" with Mist and 3 gives "|Mist %x3".
// Text beyond 127 characters is cut at the end, which is where the item's number stands, so names
// have to stay well below that.
std::string formatted(const char *format, const char *name, int value)
{
  char buf[128];
  std::snprintf(buf, sizeof(buf), format, name, value);
  return buf;
}

void image_template_update_cb(bContext *C, void *owned, void *)
{
  auto *cb = static_cast<ImageTemplateUpdate *>(owned);
  if (!cb) {
    return;
  }
  // Set ahead of the property update, so whatever the update triggers already sees it.
  if (cb->iuser) {
    cb->iuser->ok = 1;
  }
  if (cb->prop) {
    RNA_property_update_in_context(C, &cb->ptr, cb->prop);
  }
}

/* Selects the image user's pass again in the image's current result and redraws. */
void image_user_pass_reselect(bContext *C, Image *ima, ImageUser *iuser)
{
  Scene *scene = CTX_get_scene(C);
  // The image can be without a result by the time of the click. The selection is then left alone,
  // but the release and the redraw still happen.
  if (RenderResult *rr = QKE_image_render_result_acquire(scene, ima)) {
    QKE_image_multilayer_pass_of_user(rr, iuser);
  }
  QKE_image_render_result_release(scene, ima);
  WM_notifier_add(C, NOTIFY_IMAGE | NDATA_DRAW, nullptr);
}

// The two untyped pointers arrive in the order given to uiButCallbackSet, image first and then
// image user; swapping them there would compile and fail here.
void image_layer_pass_changed_cb(bContext *C, void *ima, void *iuser)
{
  image_user_pass_reselect(C, static_cast<Image *>(ima), static_cast<ImageUser *>(iuser));
}

// Direction and layer-or-pass are template arguments because the callback's two pointers are
// already taken by the image and its user. Each combination is a function of its own that fits
// uiButCallback.
template<int Direction, bool Layer> void image_step_cb(bContext *C, void *ima_v, void *iuser_v)
{
  auto *ima = static_cast<Image *>(ima_v);
  auto *iuser = static_cast<ImageUser *>(iuser_v);
  Scene *scene = CTX_get_scene(C);
  RenderResult *rr = QKE_image_render_result_acquire(scene, ima);
  const bool changed = rr && (Layer ? image_user_layer_step(iuser, rr, Direction) :
                                      image_user_pass_step(iuser, rr, Direction));
  // Released before the reselect, which acquires the result again by itself. At either end of the
  // list changed is false and no redraw is sent.
  QKE_image_render_result_release(scene, ima);
  if (changed) {
    image_user_pass_reselect(C, ima, iuser);
  }
}

// The buttons share out w by integer division: 230 gives 92 for the slot, 138 for the layer and
// 115 for the pass menu; 160 gives 64, 96 and 80. A null render_slot leaves out the slot menu. rr
// must not be null and is used only during layout.
void image_layer_pass_menus(uiLayout *layout, Image *ima, RenderResult *rr, ImageUser *iuser,
                            int w, short *render_slot)
{
  uiBlock *block = uiLayoutBlock(layout);
  uiBlockLayoutSet(block, layout);
  if (render_slot) {
    char *menu = image_slots_menu_string();
    uiBut *but = uiButDefineShort(block, BTYPE_MENU, 0, menu, 0, 0, short(2 * w / 5), 20,
                                  render_slot, 0, 0, 0, 0, "Select Slot");
    uiButCallbackSet(but, image_layer_pass_changed_cb, ima, iuser);
    MEM_free_block(menu);
  }
  char *menu = image_layers_menu_string(rr);
  // The button works directly on iuser->layer, so the numbers in the menu text must mean the same
  // as that field does.
  uiBut *but = uiButDefineShort(block, BTYPE_MENU, 0, menu, 0, 0, short(3 * w / 5), 20,
                                &iuser->layer, 0, 0, 0, 0, "Select Layer");
  uiButCallbackSet(but, image_layer_pass_changed_cb, ima, iuser);
  MEM_free_block(menu);

  // With a composite, entry 0 is the composite and the layers start at 1: layer 2 is list index 1,
  // and layer 0 becomes -1, which has no RenderLayer. Without a composite the number is the index
  // itself.
  const int layer = rr->float_rgba ? iuser->layer - 1 : iuser->layer;
  auto *rl = layer >= 0 ? static_cast<RenderLayer *>(QVI_list_link_at(&rr->layers, layer)) :
                          nullptr;
  // Must come before the button is defined, as it also resets iuser->pass to 0 when the chosen
  // layer has no such pass.
  menu = image_passes_menu_string(rl, &iuser->pass);
  but = uiButDefineShort(block, BTYPE_MENU, 0, menu, 0, 0, short(3 * w / 6), 20, &iuser->pass, 0,
                         0, 0, 0, "Select Pass");
  uiButCallbackSet(but, image_layer_pass_changed_cb, ima, iuser);
  MEM_free_block(menu);
}

void image_layer_pass_arrow_buttons(uiLayout *layout, Image *ima, RenderResult *rr,
                                    ImageUser *iuser, short *render_slot)
{
  // Looks at the layer list only, so a result with just a composite gets this label too.
  if (!rr->layers.first) {
    uiItemLabel(layout, "No Layers in Render Result.", 0);
    return;
  }
  uiLayout *row = uiLayoutRow(layout, 1);
  uiBlock *block = uiLayoutBlock(row);
  uiBlockLayoutSet(block, row);
  uiBlockAlignStart(block);
  // Each arrow carries the image and its user but not rr, which may be freed before the click.
  auto arrow = [&](int icon, short w, uiButCallback cb, const char *tip) {
    uiBut *but =
        uiButDefineIcon(block, BTYPE_PUSH, 0, icon, 0, 0, w, 20, nullptr, 0, 0, 0, 0, tip);
    uiButCallbackSet(but, cb, ima, iuser);
  };
  arrow(ICON_TRIA_LEFT, 17, image_step_cb<-1, true>, "Previous Layer");
  arrow(ICON_TRIA_RIGHT, 18, image_step_cb<1, true>, "Next Layer");
  image_layer_pass_menus(row, ima, rr, iuser, 230, render_slot);
  uiBlockLayoutSet(block, row);
  arrow(ICON_TRIA_LEFT, 17, image_step_cb<-1, false>, "Previous Pass");
  arrow(ICON_TRIA_RIGHT, 18, image_step_cb<1, false>, "Next Pass");
  uiBlockAlignStop(block);
}

void match_movie_length_cb(bContext *C, void *ima_v, void *iuser_v)
{
  auto *ima = static_cast<Image *>(ima_v);
  auto *iuser = static_cast<ImageUser *>(iuser_v);
  // Checked again at click time, because the movie may have been closed since the button was laid
  // out.
  if (!ima || !iuser || !ima->anim) {
    return;
  }
  iuser->frames = IMB_anim_duration(ima->anim);
  // The new length can change which frame is shown, so the frame is worked out again for the
  // scene's current one, after frames has been set.
  if (Scene *scene = CTX_get_scene(C)) {
    QKE_image_user_compute_frame(iuser, scene->r.cfra, 0);
  }
}

void image_info_label(uiLayout *layout, Image *ima, ImageUser *iuser)
{
  void *lock;
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, iuser, &lock);
  char info[256];
  // The text goes into a local array while the buffer is held, so the label no longer needs the
  // buffer once it is released.
  image_info_string(info, sizeof(info), ima, ibuf);
  QKE_image_release_buffer(ima, lock);
  uiItemLabel(layout, info, 0);
}

void template_image_settings(uiLayout *layout, bContext *C, Image *ima, PointerRNA *imaptr,
                             PointerRNA *userptr, ImageUser *iuser, bool compact)
{
  Scene *scene = CTX_get_scene(C);
  // Viewer images have no source, file or frame settings to offer, so this branch shows name, info
  // and, for render results, the menus, and then returns.
  if (ima->source == IMA_SRC_VIEWER) {
    // Skips the two characters in front of the readable name.
    uiItemLabel(layout, ima->id.name + 2, 0);
    image_info_label(layout, ima, iuser);
    if (ima->type == IMA_TYPE_R_RESULT) {
      if (RenderResult *rr = QKE_image_render_result_acquire(scene, ima)) {
        image_layer_pass_arrow_buttons(layout, ima, rr, iuser, &ima->render_slot);
      }
      QKE_image_render_result_release(scene, ima);
    }
    return;
  }
  uiItemR(uiLayoutRow(layout, 0), imaptr, "source", 0, nullptr, 0);
  const bool generated = ima->source == IMA_SRC_GENERATED;
  if (!generated) {
    uiLayout *row = uiLayoutRow(layout, 1);
    uiItemR(row, imaptr, "filename", 0, "", 0);
    uiItemOp(row, "", ICON_FILE_REFRESH, "IMAGE_OT_reload");
  }
  // A multilayer file carries its own result in ima->rr, so nothing is acquired, and it has no
  // render slots, hence the null. The menus take the place of the info line.
  if (ima->type == IMA_TYPE_MULTILAYER && ima->rr) {
    image_layer_pass_arrow_buttons(layout, ima, ima->rr, iuser, nullptr);
  }
  else if (!generated && !compact) {
    image_info_label(layout, ima, iuser);
  }
  if (!generated && !compact) {
    uiItemSeparator(layout);
    uiLayout *split = uiLayoutSplitItem(layout, 0.0f, 0);
    uiLayout *col = uiLayoutColumn(split, 0);
    uiItemR(col, imaptr, "fields", 0, nullptr, 0);
    uiLayout *row = uiLayoutRow(col, 0);
    // The field order stays visible but is greyed out until "fields" is switched on.
    uiLayoutActiveSet(row, RNA_boolean_get(imaptr, "fields"));
    uiItemR(row, imaptr, "field_order", PROP_ITEM_EXPAND, nullptr, 0);
    uiItemR(uiLayoutColumn(split, 0), imaptr, "premultiply", 0, nullptr, 0);
  }
  if (ima->source == IMA_SRC_SEQUENCE || ima->source == IMA_SRC_MOVIE) {
    uiItemSeparator(layout);
    uiLayout *split = uiLayoutSplitItem(layout, 0.0f, 0);
    uiLayout *col = uiLayoutColumn(split, 0);
    uiLayout *row = uiLayoutRow(col, 0);
    char frames[64];
    // The label doubles as a readout of the current frame: framenr 12 shows "(12) Frames" beside
    // the length.
    std::snprintf(frames, sizeof(frames), "(%d) Frames", iuser->framenr);
    uiItemR(row, userptr, "frames", 0, frames, 0);
    if (ima->anim) {
      uiBlock *block = uiLayoutBlock(row);
      uiBlockLayoutSet(block, row);
      uiBut *but = uiButDefine(block, BTYPE_PUSH, 0, "Match Movie Length", 0, 0, 40, 20,
                               nullptr, 0, 0, 0, 0,
                               "Set the number of frames to match the movie or sequence.");
      uiButCallbackSet(but, match_movie_length_cb, ima, iuser);
    }
    uiItemR(col, userptr, "frame_start", 0, "Start", 0);
    uiItemR(col, userptr, "offset", 0, nullptr, 0);
    col = uiLayoutColumn(split, 0);
    uiItemR(col, userptr, "fields_per_frame", 0, "Fields", 0);
    uiItemR(col, userptr, "auto_refresh", 0, nullptr, 0);
    uiItemR(col, userptr, "cyclic", 0, nullptr, 0);
  }
  else if (generated) {
    uiLayout *split = uiLayoutSplitItem(layout, 0.0f, 0);
    uiLayout *col = uiLayoutColumn(split, 1);
    uiItemR(col, imaptr, "generated_width", 0, "X", 0);
    uiItemR(col, imaptr, "generated_height", 0, "Y", 0);
    uiItemR(uiLayoutColumn(split, 0), imaptr, "generated_type", PROP_ITEM_EXPAND, nullptr, 0);
  }
}

} // namespace

// Labels count from 1 and values from 0, as render_slot does: "Slot %t|Slot 1 %x0|Slot 2 %x1" and
// so on. %t marks the title and %x the value an item stores. The caller frees the string.
char *image_slots_menu_string(void)
{
  std::string text = "Slot %t";
  for (int i = 0; i < IMA_MAX_RENDER_SLOT; i++) {
    char item[32];
    std::snprintf(item, sizeof(item), "|Slot %d %%x%d", i + 1, i);
    text += item;
  }
  return menu_string_copy(text, "menu slots");
}

// Numbers the items as iuser->layer counts them. With a composite and layers A and B: "Layer
// %t|Composite %x0|A %x1|B %x2"; without one, A is 0 and B is 1. A null result yields the title
// alone.
char *image_layers_menu_string(const RenderResult *rr)
{
  std::string text = "Layer %t";
  int nr = 0;
  if (rr && rr->float_rgba) {
    text += "|Composite %x0";
    nr = 1;
  }
  for (auto *rl = rr ? static_cast<const RenderLayer *>(rr->layers.first) : nullptr; rl;
       rl = rl->next, nr++) {
    text += formatted("|%s %%x%d", rl->name, nr);
  }
  return menu_string_copy(text, "menu layers");
}

char *image_passes_menu_string(const RenderLayer *rl, short *pass)
{
  std::string text = "Pass %t";
  int nr = 0;
  // No layer means the composite is selected, which offers Combined alone. A layer without a rect
  // has no Combined entry, and its passes start at 0.
  if (!rl || rl->rect) {
    text += "|Combined %x0";
    nr = 1;
  }
  for (auto *rp = rl ? static_cast<const RenderPass *>(rl->passes.first) : nullptr; rp;
       rp = rp->next, nr++) {
    text += formatted("|%s %%x%d", rp->name, nr);
  }
  // nr is now the number of entries, so valid passes are 0 to nr - 1. Coming from a layer with
  // more passes, a pass of 5 among 3 entries falls back to 0.
  if (pass && *pass >= nr) {
    *pass = 0;
  }
  return menu_string_copy(text, "menu layers");
}

bool image_user_layer_step(ImageUser *iuser, const RenderResult *rr, int direction)
{
  if (direction < 0) {
    if (iuser->layer > 0) {
      iuser->layer--;
      return true;
    }
    return false;
  }
  // The highest valid layer: three layers plus a composite run from 0 to 3, three layers alone
  // from 0 to 2. Stepping stops at the ends and does not wrap round.
  int last = QVI_list_count(&rr->layers);
  if (!rr->float_rgba) {
    last--;
  }
  if (iuser->layer < last) {
    iuser->layer++;
    return true;
  }
  return false;
}

bool image_user_pass_step(ImageUser *iuser, const RenderResult *rr, int direction)
{
  if (direction < 0) {
    if (iuser->pass > 0) {
      iuser->pass--;
      return true;
    }
    return false;
  }
  auto *rl = static_cast<const RenderLayer *>(QVI_list_link_at(&rr->layers, iuser->layer));
  if (!rl) {
    return false;
  }
  // The same counting for passes: with two passes and a rect, Combined is 0 and the last is 2;
  // without the rect the last is 1.
  int last = QVI_list_count(&rl->passes);
  if (!rl->rect) {
    last--;
  }
  if (iuser->pass < last) {
    iuser->pass++;
    return true;
  }
  return false;
}

void uiTemplateImage(uiLayout *layout, bContext *C, PointerRNA *ptr, const char *propname,
                     PointerRNA *userptr, int compact)
{
  if (!ptr || !ptr->data) {
    return;
  }
  PropertyRNA *prop = RNA_struct_lookup_property(ptr, propname);
  if (!prop) {
    std::printf("uiTemplateImage: property not found: %s\n", propname);
    return;
  }
  PointerRNA imaptr = RNA_property_pointer_read(ptr, prop);
  auto *ima = static_cast<Image *>(imaptr.data);
  auto *iuser = userptr ? static_cast<ImageUser *>(userptr->data) : nullptr;
  // Has exactly one owner at the end: the block if settings are laid out, otherwise this function,
  // which frees it. A return added in between would leak it.
  auto *cb = MEM_calloc_struct<ImageTemplateUpdate>("RNAUpdateCb");
  cb->ptr = *ptr;
  cb->prop = prop;
  cb->iuser = iuser;
  uiLayoutContextPointerSet(layout, "edit_image", &imaptr);
  if (!compact) {
    uiTemplateIDStandard(layout, C, ptr, propname, "IMAGE_OT_new", "IMAGE_OT_open", nullptr);
  }
  uiBlock *block = uiLayoutBlock(layout);
  /* The image user is what the settings show; without one only the ID row makes sense. */
  if (ima && iuser) {
    /* The block owns cb from here and gives every button a copy. */
    uiBlockCallbackNSet(block, image_template_update_cb, cb, nullptr);
    // The update callback is in force only around this call; clearing it afterwards keeps it off
    // buttons that are added to the same block later.
    template_image_settings(layout, C, ima, &imaptr, userptr, iuser, compact != 0);
    uiBlockCallbackNSet(block, nullptr, nullptr, nullptr);
  }
  else {
    MEM_free_block(cb);
  }
}

void uiTemplateImageLayers(uiLayout *layout, bContext *C, Image *ima, ImageUser *iuser)
{
  if (!ima || !iuser) {
    return;
  }
  Scene *scene = CTX_get_scene(C);
  if (RenderResult *rr = QKE_image_render_result_acquire(scene, ima)) {
    // Shows the menus alone, without the arrows. Only a render result has slots to choose from, so
    // other images pass null.
    image_layer_pass_menus(layout, ima, rr, iuser, 160,
                           ima->type == IMA_TYPE_R_RESULT ? &ima->render_slot : nullptr);
  }
  QKE_image_render_result_release(scene, ima);
}
