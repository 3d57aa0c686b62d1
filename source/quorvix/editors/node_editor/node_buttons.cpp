/* The button layouts of the node types, given to every registered type at start-up by its type
 * code; a type not listed has none, so its buttons area stays empty. */
#include "node_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_idprop.h"
#include "QKE_node.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_templates.h"
#include "WM_operator_api.h"

#include "colortools_types.h"
#include "idprop_types.h"
#include "material_types.h"
#include "node_types.h"
#include "object_types.h"
#include "texture_types.h"
#include "node_type_codes.h"

#include <cstring>
#include <initializer_list>

namespace
{

using Layout = void (*)(uiLayout *layout, bContext *C, PointerRNA *ptr);

// ED_node_button_funcs_init gives one shared entry, node_button_dispatch, to each registered type
// that has a layout. At draw time the dispatcher looks the layout up by tree kind and type code
// and calls it with typed arguments. A layout adds items for RNA properties, and several read
// current values first to decide which items to show or grey out. The PointerRNA passed along
// holds the node as data and its tree as owner_id, and the layouts rely on both. Script nodes use
// raw buttons instead, with callbacks that change the node after a press.
uiLayout *L(void *layout)
{
  return static_cast<uiLayout *>(layout);
}

// The default label "" leaves the item without text; prop_named passes null instead, so the
// property's own name is shown.
void prop(uiLayout *layout, PointerRNA *ptr, const char *name, int flags = 0,
          const char *label = "", int icon = 0)
{
  uiItemR(layout, ptr, name, flags, label, icon);
}

void prop_named(uiLayout *layout, PointerRNA *ptr, const char *name, int flags = 0)
{
  uiItemR(layout, ptr, name, flags, nullptr, 0);
}

int enum_of(PointerRNA *ptr, const char *name)
{
  return RNA_enum_get(ptr, name);
}

bool bool_of(PointerRNA *ptr, const char *name)
{
  return RNA_boolean_get(ptr, name);
}

// Valid for pointers made for a node. The socket, image and texture pointers built further down
// hold other structs in data and must not be passed here.
bNode *node_of(PointerRNA *ptr)
{
  return static_cast<bNode *>(ptr->data);
}

bNodeTree *tree_of(PointerRNA *ptr)
{
  return reinterpret_cast<bNodeTree *>(ptr->owner_id);
}

// The value of a constant node is kept on its first output socket, so a pointer to that socket is
// built with the tree as its owner. A node without outputs yields a pointer whose data is null.
PointerRNA first_output(PointerRNA *ptr)
{
  bNode *node = node_of(ptr);
  PointerRNA sock;
  RNA_pointer_make(ptr->owner_id, RNA_struct_find("NodeSocket"), node->outputs.first, &sock);
  return sock;
}

/* ---- layouts ---- */

constexpr int SL = PROP_ITEM_SLIDER, EX = PROP_ITEM_EXPAND;

void value_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  PointerRNA sock = first_output(ptr);
  prop(layout, &sock, "default_value");
}

void color_value_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  PointerRNA sock = first_output(ptr);
  uiLayout *col = uiLayoutColumn(layout, 0);
  uiTemplateColorWheel(col, &sock, "default_value", 1, 0);
  prop(col, &sock, "default_value");
}

void mix_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *row = uiLayoutRow(layout, 1);
  prop(row, ptr, "blend_type");
  // The alpha toggle is offered in compositing trees only; the same layout also serves the mix
  // nodes of shader and texture trees.
  if (tree_of(ptr) && tree_of(ptr)->type == NTREE_COMPOSIT) {
    prop(row, ptr, "alpha", 0, "", ICON_IMAGE_RGB_ALPHA);
  }
}

void color_ramp_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiTemplateColorRamp(layout, ptr, "color_ramp", 0);
}

void time_curve_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiTemplateCurveMap(layout, ptr, "curve", 's', 0, 0);
  uiLayout *row = uiLayoutRow(layout, 1);
  prop(row, ptr, "start", 0, "Sta");
  prop(row, ptr, "end", 0, "End");
}

void vector_curves_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiTemplateCurveMap(layout, ptr, "mapping", 'v', 0, 0);
}

void color_curves_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  if (auto *cumap = static_cast<CurveMapping *>(node_of(ptr)->storage)) {
    // Bit 0x8 is cleared in the node's own curve mapping at every draw, before the template gets
    // it. The other curve layouts leave the flag as it is, and a node without storage is passed
    // over.
    cumap->flag &= ~0x8;
  }
  uiTemplateCurveMap(layout, ptr, "mapping", 'c', 0, 0);
}

void hue_curves_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiTemplateCurveMap(layout, ptr, "mapping", 'h', 0, 0);
}

void texture_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  bNode *node = node_of(ptr);
  prop(layout, ptr, "texture");
  auto *tex = reinterpret_cast<Tex *>(node->id);
  // The texture nodes of compositing and texture trees are excluded by type, which leaves the
  // shader one. There node_output appears once the chosen texture uses nodes itself.
  if (tex && tex->use_nodes && node->type != CMP_NODE_TEXTURE && node->type != TEX_NODE_TEXTURE) {
    prop(layout, ptr, "node_output");
  }
}

void operation_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  prop(layout, ptr, "operation");
}

void material_layout(uiLayout *layout, bContext *C, PointerRNA *ptr)
{
  uiTemplateID(layout, C, ptr, "material", "MATERIAL_OT_new", nullptr, nullptr,
               UI_ID_BROWSE | UI_ID_RENAME | UI_ID_DELETE | UI_ID_ADD_NEW, 0, 0);
  if (node_of(ptr)->id) {
    uiLayout *col = uiLayoutColumn(layout, 0);
    prop_named(col, ptr, "diffuse");
    prop_named(col, ptr, "specular");
    prop_named(col, ptr, "invert_normal");
  }
}

void mapping_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  for (const char *name : {"location", "rotation", "scale"}) {
    // The last branch takes whatever is neither location nor rotation, so a further name in the
    // list would be labelled "Scale:" unless a test is added for it.
    const char *label = std::strcmp(name, "location") == 0   ? "Location:"
                        : std::strcmp(name, "rotation") == 0 ? "Rotation:"
                                                             : "Scale:";
    uiItemLabel(layout, label, 0);
    prop(uiLayoutRow(layout, 1), ptr, name);
  }
  uiLayout *row = uiLayoutRow(layout, 1);
  prop(row, ptr, "clamp_minimum", 0, "Min");
  prop(row, ptr, "minimum");
  row = uiLayoutRow(layout, 1);
  prop(row, ptr, "clamp_maximum", 0, "Max");
  prop(row, ptr, "maximum");
}

void geometry_layout(uiLayout *layout, bContext *C, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  PointerRNA obptr = CTX_get_pointer(C, "active_object");
  auto *ob = static_cast<Object *>(obptr.data);
  // With an active mesh object the layer names are searched in the lists of that mesh. With no
  // active object, or one of another type, the same two properties are drawn as ordinary fields.
  if (ob && ob->type == OB_MESH) {
    PointerRNA dataptr = RNA_pointer_get(&obptr, "data");
    uiItemPointerR(col, ptr, "uv_layer", &dataptr, "uv_textures", "", 0);
    uiItemPointerR(col, ptr, "color_layer", &dataptr, "vertex_colors", "", 0);
  }
  else {
    prop(col, ptr, "uv_layer", 0, "UV");
    prop(col, ptr, "color_layer", 0, "VCol");
  }
}

void image_layout(uiLayout *layout, bContext *C, PointerRNA *ptr)
{
  uiTemplateID(layout, C, ptr, "image", nullptr, "IMAGE_OT_open", nullptr,
               UI_ID_BROWSE | UI_ID_RENAME | UI_ID_DELETE | UI_ID_OPEN, 0, 0);
  // The items below need an image, since source and type are read through a pointer to it.
  if (!node_of(ptr)->id) {
    return;
  }
  PointerRNA imaptr = RNA_pointer_get(ptr, "image");
  uiLayout *col = uiLayoutColumn(layout, 0);
  prop(col, &imaptr, "source");
  const int source = enum_of(&imaptr, "source");
  // Sources 2 and 3 add the frame settings. The source belongs to the image, while frames, start,
  // offset and cyclic belong to the node, so two nodes can share one image with different frame
  // settings.
  if (source == 2 || source == 3) {
    col = uiLayoutColumn(layout, 1);
    for (const char *name : {"frames", "start", "offset", "cyclic"}) {
      prop_named(col, ptr, name);
    }
    prop_named(col, ptr, "auto_refresh", PROP_ITEM_ICON_ONLY);
  }
  if (enum_of(&imaptr, "type") == 1) {
    prop_named(uiLayoutColumn(layout, 0), ptr, "layer");
  }
}

void texture_image_layout(uiLayout *layout, bContext *C, PointerRNA *ptr)
{
  uiTemplateID(layout, C, ptr, "image", nullptr, "IMAGE_OT_open", nullptr,
               UI_ID_BROWSE | UI_ID_RENAME | UI_ID_DELETE | UI_ID_OPEN, 0, 0);
}

void blur_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  prop(col, ptr, "filter_type");
  // Filter type 7 is drawn without the bokeh and gamma items.
  if (enum_of(ptr, "filter_type") != 7) {
    prop_named(col, ptr, "bokeh");
    prop_named(col, ptr, "gamma");
  }
  prop_named(col, ptr, "relative");
  col = uiLayoutColumn(layout, 1);
  // One switch decides which properties the X and Y fields edit: relative on gives factor_x and
  // factor_y, off gives sizex and sizey. The pair that is not shown keeps its values.
  const bool relative = bool_of(ptr, "relative");
  prop(col, ptr, relative ? "factor_x" : "sizex", 0, "X");
  prop(col, ptr, relative ? "factor_y" : "sizey", 0, "Y");
}

// Every type has glare_type, quality, mix and threshold. Type 0 adds iterations, fade and
// rotate_45; type 1 adds size alone; type 2 adds iterations, color_modulation, streaks,
// angle_offset and fade; a type above 2 adds iterations and color_modulation.
void glare_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  const int type = enum_of(ptr, "glare_type");
  prop(layout, ptr, "glare_type");
  prop(layout, ptr, "quality");
  if (type != 1) {
    prop_named(layout, ptr, "iterations");
    if (type != 0) {
      prop_named(layout, ptr, "color_modulation", PROP_ITEM_SLIDER);
    }
  }
  prop_named(layout, ptr, "mix");
  prop_named(layout, ptr, "threshold");
  if (type == 2) {
    prop_named(layout, ptr, "streaks");
    prop_named(layout, ptr, "angle_offset");
  }
  if (type == 0 || type == 2) {
    prop_named(layout, ptr, "fade", PROP_ITEM_SLIDER);
    if (type == 0) {
      prop_named(layout, ptr, "rotate_45");
    }
  }
  if (type == 1) {
    prop_named(layout, ptr, "size");
  }
}

void normal_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  bNode *node = node_of(ptr);
  // The direction is edited straight in the vector of the first output socket, by a raw button and
  // not through an RNA property; the change is signalled with NODE_BUTTON_EVENT_CHANGED.
  auto *sock = static_cast<bNodeSocket *>(node->outputs.first);
  uiBlock *block = uiLayoutAbsoluteArea(layout);
  if (!block || !sock) {
    return;
  }
  const int size = int(node->butr.xmax - node->butr.xmin);
  uiButDefineFloat(block, BTYPE_NORMAL, NODE_BUTTON_EVENT_CHANGED, "", int(node->butr.xmin),
                   int(node->butr.xmin), short(size), short(size), sock->ns.vec, 0.0f, 1.0f, 0,
                   0, "");
}

void directional_blur_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  prop_named(layout, ptr, "iterations");
  prop_named(layout, ptr, "wrap");
  uiLayout *col = uiLayoutColumn(layout, 1);
  uiItemLabel(col, "Center:", 0);
  prop(col, ptr, "center_x", 0, "X");
  prop(col, ptr, "center_y", 0, "Y");
  uiItemSeparator(layout);
  col = uiLayoutColumn(layout, 1);
  prop_named(col, ptr, "distance");
  prop_named(col, ptr, "angle");
  uiItemSeparator(layout);
  prop_named(layout, ptr, "spin");
  prop_named(layout, ptr, "zoom");
}

void defocus_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  uiItemLabel(col, "Bokeh Type:", 0);
  prop(col, ptr, "bokeh");
  prop_named(col, ptr, "angle");
  prop_named(layout, ptr, "gamma_correction");
  col = uiLayoutColumn(layout, 0);
  // f_stop and z_scale take turns: f_stop is active with use_zbuffer on, z_scale with it off. The
  // greyed one stays visible. In the same way samples is active only while preview is on.
  uiLayoutActiveSet(col, bool_of(ptr, "use_zbuffer"));
  prop_named(col, ptr, "f_stop");
  prop_named(layout, ptr, "max_blur");
  prop_named(layout, ptr, "threshold");
  col = uiLayoutColumn(layout, 0);
  prop_named(col, ptr, "preview");
  uiLayout *sub = uiLayoutColumn(col, 0);
  uiLayoutActiveSet(sub, bool_of(ptr, "preview"));
  prop_named(sub, ptr, "samples");
  col = uiLayoutColumn(layout, 0);
  prop_named(col, ptr, "use_zbuffer");
  sub = uiLayoutColumn(col, 0);
  uiLayoutActiveSet(sub, !bool_of(ptr, "use_zbuffer"));
  prop_named(sub, ptr, "z_scale");
}

void tonemap_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  prop(col, ptr, "tonemap_type");
  const int type = enum_of(ptr, "tonemap_type");
  // Types 1 and 0 have separate settings; for another value nothing follows the type selector.
  if (type == 1) {
    prop_named(col, ptr, "intensity");
    for (const char *name : {"contrast", "adaptation", "correction"}) {
      prop_named(col, ptr, name, SL);
    }
  }
  else if (type == 0) {
    prop_named(col, ptr, "key", SL);
    prop_named(col, ptr, "offset");
    prop_named(col, ptr, "gamma");
  }
}

void lens_distortion_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  prop_named(col, ptr, "projector");
  uiLayout *sub = uiLayoutColumn(col, 0);
  // Turning projector on greys out jitter and fit; both stay visible.
  uiLayoutActiveSet(sub, !bool_of(ptr, "projector"));
  prop_named(sub, ptr, "jitter");
  prop_named(sub, ptr, "fit");
}

void vector_blur_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  prop_named(col, ptr, "samples");
  prop(col, ptr, "factor", 0, "Blur");
  col = uiLayoutColumn(layout, 1);
  uiItemLabel(col, "Speed:", 0);
  prop(col, ptr, "min_speed", 0, "Min");
  prop(col, ptr, "max_speed", 0, "Max");
  prop_named(layout, ptr, "curved");
}

void crop_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  prop_named(layout, ptr, "crop_size");
  uiLayout *col = uiLayoutColumn(layout, 1);
  prop(col, ptr, "x1", 0, "Left");
  prop(col, ptr, "x2", 0, "Right");
  prop(col, ptr, "y1", 0, "Up");
  prop(col, ptr, "y2", 0, "Down");
}

void split_viewer_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  prop_named(uiLayoutRow(col, 0), ptr, "axis", EX);
  prop_named(col, ptr, "factor");
}

void map_value_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 1);
  prop_named(col, ptr, "offset");
  prop_named(col, ptr, "size");
  const char *const limits[2][2] = {{"use_min", "min"}, {"use_max", "max"}};
  // Each pair is a toggle and the limit it enables. With use_min off, min is still drawn but
  // greyed, and use_max is judged on its own.
  for (const auto &limit : limits) {
    col = uiLayoutColumn(layout, 1);
    prop_named(col, ptr, limit[0]);
    uiLayout *sub = uiLayoutColumn(col, 0);
    uiLayoutActiveSet(sub, bool_of(ptr, limit[0]));
    prop(sub, ptr, limit[1]);
  }
}

void color_spill_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiItemLabel(layout, "Despill Channel:", 0);
  prop_named(uiLayoutRow(layout, 0), ptr, "channel", EX);
  uiLayout *col = uiLayoutColumn(layout, 0);
  prop_named(col, ptr, "algorithm");
  // The limiting channel is drawn for algorithm 0 alone; channel_key_layout follows the same rule.
  if (enum_of(ptr, "algorithm") == 0) {
    uiItemLabel(col, "Limiting Channel:", 0);
    prop_named(uiLayoutRow(col, 0), ptr, "limit_channel", EX);
  }
  prop_named(col, ptr, "ratio", SL);
  prop_named(col, ptr, "unspill");
  // While unspill is off the three channel amounts are left out, not greyed.
  if (bool_of(ptr, "unspill")) {
    for (const char *name : {"unspill_red", "unspill_green", "unspill_blue"}) {
      prop_named(col, ptr, name, SL);
    }
  }
}

void channel_key_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiItemLabel(layout, "Color Space:", 0);
  prop_named(uiLayoutRow(layout, 0), ptr, "color_space", EX);
  uiLayout *col = uiLayoutColumn(layout, 0);
  uiItemLabel(col, "Key Channel:", 0);
  prop_named(uiLayoutRow(col, 0), ptr, "channel", EX);
  col = uiLayoutColumn(layout, 0);
  prop_named(col, ptr, "algorithm");
  if (enum_of(ptr, "algorithm") == 0) {
    uiItemLabel(col, "Limiting Channel:", 0);
    prop_named(uiLayoutRow(col, 0), ptr, "limit_channel", EX);
  }
  prop_named(col, ptr, "high", SL);
  prop_named(col, ptr, "low", SL);
}

void file_output_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  prop(col, ptr, "filename");
  prop(col, ptr, "image_type");
  uiLayout *row = uiLayoutRow(layout, 0);
  const int type = enum_of(ptr, "image_type");
  // Type 23 gets the half toggle and the codec, type 4 the quality slider; for other types this
  // row stays empty.
  if (type == 23) {
    prop_named(row, ptr, "exr_half");
    prop(row, ptr, "exr_codec");
  }
  else if (type == 4) {
    prop_named(row, ptr, "quality", SL);
  }
  row = uiLayoutRow(layout, 1);
  prop(row, ptr, "frame_start", 0, "Start");
  prop(row, ptr, "frame_end", 0, "End");
}

void color_balance_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  prop_named(layout, ptr, "correction_formula");
  // The bool serves as an index below: formula 0 makes it 1 and picks lift, gamma, gain; another
  // formula makes it 0 and picks offset, power, slope. The two rows of names must keep this order.
  const bool lgg = enum_of(ptr, "correction_formula") == 0;
  const char *const names[2][3] = {{"offset", "power", "slope"}, {"lift", "gamma", "gain"}};
  uiLayout *split = uiLayoutSplitItem(layout, 0.0f, 0);
  for (const char *name : names[lgg]) {
    uiLayout *col = uiLayoutColumn(split, 0);
    uiTemplateColorWheel(col, ptr, name, 1, 1);
    prop_named(uiLayoutRow(col, 0), ptr, name);
  }
}

void bricks_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 1);
  prop(col, ptr, "offset", SL, "Offset");
  prop(col, ptr, "offset_frequency", 0, "Frequency");
  col = uiLayoutColumn(layout, 1);
  prop(col, ptr, "squash", 0, "Squash");
  prop(col, ptr, "squash_frequency", 0, "Frequency");
}

/* Script nodes: every script node of every material's tree that runs the same text parses it
 * again; an error on the pressed node asks for a full reload too. */
void script_update_all(bContext *, void *node_v, void *)
{
  auto *pressed = static_cast<bNode *>(node_v);
  // 64 is 0x40 and 96 is 0x60, so the mark for an error carries 0x20 along with 0x40. It is worked
  // out before the loop because the loop overwrites custom1 of the pressed node too.
  const short mark = (pressed->custom1 & 0x20) ? 96 : 64;
  for (auto *ma = static_cast<Material *>(QKE_globals.main->materials.first); ma;
       ma = static_cast<Material *>(ma->id.next)) {
    for (auto *node = static_cast<bNode *>(ma->nodetree ? ma->nodetree->nodes.first : nullptr);
         node; node = node->next) {
      if (node->type == NODE_DYNAMIC && node->id == pressed->id) {
        // The whole field is replaced, so other bits, such as the 0x4 set by script_text_chosen,
        // are dropped.
        node->custom1 = mark;
        node->menunr = 0;
      }
    }
  }
}

// Runs after a pick in the menu built by script_layout. menunr counts from 1 and the list from 0,
// so pick 3 takes the text at position 2. Values below 1 are ignored.
void script_text_chosen(bContext *, void *node_v, void *tree_v)
{
  auto *node = static_cast<bNode *>(node_v);
  if (node->menunr < 1) {
    return;
  }
  auto *text = static_cast<ID *>(QVI_list_link_at(&QKE_globals.main->texts, node->menunr - 1));
  // Reset before the null check, so a number with no text behind it is not acted on again.
  node->menunr = 0;
  if (!text) {
    return;
  }
  // The node counts as one user of its text: the old text loses that user before id is replaced,
  // and the new one gains it.
  if (node->id) {
    QKE_id_user_decrement(node->id);
  }
  node->id = text;
  QKE_id_user_increment(text);
  // The two characters skipped are the type code at the start of an ID name; the copy is bounded
  // by 21.
  QVI_str_copy_bounded(node->name, text->name + 2, 21);
  node->custom1 |= 0x4;
  if (auto *tree = static_cast<bNodeTree *>(tree_v)) {
    QKE_node_set_active(tree, node);
  }
}

void script_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  bNode *node = node_of(ptr);
  // Raw buttons need explicit coordinates, so they go into an absolute area and are placed from
  // the node's butr rectangle.
  uiBlock *block = uiLayoutAbsoluteArea(layout);
  if (!block) {
    return;
  }
  const int x = int(node->butr.xmin), y = int(node->butr.ymin);
  // A node that has a text shows the Update button in place of the menu.
  if (node->id) {
    uiBut *but = uiButDefineShort(block, BTYPE_PUSH, 0, "Update", x, y + 20, 50, 19,
                                  &node->menunr, 0.0f, 19.0f, 0, 0,
                                  "Refresh this node (and all others that use the same script)");
    uiButCallbackSet(but, script_update_all, node, nullptr);
    return;
  }
  // Zero stands for no pick, which script_text_chosen relies on.
  node->menunr = 0;
  char *menu = nullptr;
  QKE_id_list_menu_string(&menu, "", nullptr, &QKE_globals.main->texts, nullptr, nullptr);
  uiBut *but = uiButDefineShort(block, BTYPE_MENU, NODE_BUTTON_EVENT_CHANGED, menu ? menu : "",
                                x, y, 19, 19, &node->menunr, 0, 0, 0, 0,
                                "Browses existing choices");
  // The menu string was allocated for this draw and is freed here, so it must not be used
  // afterwards.
  MEM_free_block(menu);
  uiButCallbackSet(but, script_text_chosen, node, tree_of(ptr));
}

void procedural_texture_layout(uiLayout *layout, bContext *, PointerRNA *ptr)
{
  // These nodes keep a whole Tex in storage, which is edited through a texture pointer that has
  // the node tree as its owner. Without storage nothing is drawn.
  auto *tex = static_cast<Tex *>(node_of(ptr)->storage);
  if (!tex) {
    return;
  }
  PointerRNA texptr;
  RNA_pointer_make(ptr->owner_id, RNA_struct_find("Texture"), tex, &texptr);
  uiLayout *col = uiLayoutColumn(layout, 0);
  switch (tex->type) {
    case 1: /* clouds */
      prop(col, &texptr, "noise_basis");
      prop_named(uiLayoutRow(col, 0), &texptr, "stype", EX);
      prop_named(uiLayoutRow(col, 0), &texptr, "noise_type", EX);
      prop(col, &texptr, "noise_depth", EX, "Depth");
      break;
    case 2: { /* wood */
      prop(col, &texptr, "noise_basis");
      prop(col, &texptr, "stype");
      prop_named(uiLayoutRow(col, 0), &texptr, "noisebasis2", EX);
      uiLayout *row = uiLayoutRow(col, 0);
      const int stype = enum_of(&texptr, "stype");
      // The noise type is greyed out for stype 0 and 1 and active for other values.
      uiLayoutActiveSet(row, stype != 0 && stype != 1);
      prop_named(row, &texptr, "noise_type", EX);
      break;
    }
    case 3: /* marble */
      prop_named(uiLayoutRow(col, 0), &texptr, "stype", EX);
      prop_named(uiLayoutRow(col, 0), &texptr, "noise_type", EX);
      prop_named(uiLayoutRow(col, 0), &texptr, "noisebasis2", EX);
      break;
    case 5: /* gradient */
      prop(col, &texptr, "progression");
      prop_named(uiLayoutRow(col, 0), &texptr, "flip_axis", EX);
      break;
    case 13: /* distorted noise */
      prop(col, &texptr, "noise_basis");
      prop(col, &texptr, "noise_distortion");
      break;
    default:
      break;
  }
}

// Besides the scene and layer choosers this draws a button that starts RENDER_OT_render with the
// node's scene and layer filled in.
void render_layers_layout(uiLayout *layout, bContext *C, PointerRNA *ptr)
{
  uiTemplateID(layout, C, ptr, "scene", nullptr, nullptr, nullptr,
               UI_ID_BROWSE | UI_ID_RENAME | UI_ID_DELETE, 0, 0);
  if (!node_of(ptr)->id) {
    return;
  }
  uiLayout *row = uiLayoutRow(uiLayoutColumn(layout, 0), 0);
  prop(row, ptr, "layer");
  PropertyRNA *layer_prop = RNA_struct_lookup_property(ptr, "layer");
  const char *identifier = nullptr;
  // The operator is given the layer as a string identifier, so the enum number is translated
  // first. If no identifier is found, the layer item stays and the button is left out.
  if (!layer_prop || !RNA_property_enum_identifier_of(C, ptr, layer_prop,
                                                      RNA_enum_get(ptr, "layer"), &identifier) ||
      !identifier) {
    return;
  }
  PointerRNA sceneptr = RNA_pointer_get(ptr, "scene");
  char scene_name[64] = "";
  RNA_string_get(&sceneptr, "name", scene_name);
  IDPropertyTemplate tmpl = {};
  IDProperty *props = IDP_create(IDP_GROUP, tmpl, "wmOpItemProp");
  tmpl.str = identifier;
  IDP_group_replace(props, IDP_create(IDP_STRING, tmpl, "layer"));
  tmpl.str = scene_name;
  IDP_group_replace(props, IDP_create(IDP_STRING, tmpl, "scene"));
  uiItemOpFull(row, "RENDER_OT_render", "", ICON_RENDER_STILL, props, WM_OP_INVOKE_DEFAULT, 0);
}

/* Layouts that are a plain sequence of property items. */
struct Item {
  const char *name;
  int flags;
  const char *label; /* null: the property's own; "": none */
};

// The item array is a template argument, so each table yields a function of its own with the plain
// Layout signature, and no extra data has to be passed when it is called. An array used this way
// must have static storage.
template<const Item *items, int count, int kind> void items_layout(uiLayout *layout, bContext *,
                                                                    PointerRNA *ptr)
{
  uiLayout *sub = kind == 0 ? layout : uiLayoutColumn(layout, kind == 2);
  for (int i = 0; i < count; i++) {
    uiItemR(sub, ptr, items[i].name, items[i].flags, items[i].label, 0);
  }
}

// Defines three names: the item array, its length and the layout itself. The items are variadic
// because the preprocessor also splits arguments at commas inside braces. key_tolerance_layout,
// for one, gets key_tolerance_layout_items with two entries, a count of 2 and kind 2.
#define ITEMS_LAYOUT(fn, kind, ...)                                            \
  constexpr Item fn##_items[] = {__VA_ARGS__};                                 \
  constexpr int fn##_count = int(sizeof(fn##_items) / sizeof(fn##_items[0]));  \
  constexpr Layout fn = items_layout<fn##_items, fn##_count, kind>;

/* kind 0: in the layout, 1: a column, 2: an aligned column. */
ITEMS_LAYOUT(filter_layout, 0, {"filter_type", 0, ""})
ITEMS_LAYOUT(axis_layout, 0, {"axis", 0, ""})
ITEMS_LAYOUT(hue_sat_layout, 1, {"hue", SL, nullptr}, {"sat", SL, nullptr}, {"val", SL, nullptr})
ITEMS_LAYOUT(distance_layout, 0, {"distance", 0, nullptr})
ITEMS_LAYOUT(key_tolerance_layout, 2, {"tolerance", SL, nullptr}, {"falloff", SL, nullptr})
ITEMS_LAYOUT(color_key_layout, 2, {"h", SL, nullptr}, {"s", SL, nullptr}, {"v", SL, nullptr})
ITEMS_LAYOUT(luminance_key_layout, 2, {"high", SL, nullptr}, {"low", SL, nullptr})
ITEMS_LAYOUT(alpha_layout, 0, {"alpha", 0, nullptr})
ITEMS_LAYOUT(index_layout, 0, {"index", 0, nullptr})
ITEMS_LAYOUT(space_layout, 0, {"space", 0, ""})
ITEMS_LAYOUT(rotate_filter_layout, 0, {"filter", 0, ""})
ITEMS_LAYOUT(invert_layout, 1, {"rgb", 0, nullptr}, {"alpha", 0, nullptr})
ITEMS_LAYOUT(alpha_mapping_layout, 0, {"mapping", 0, ""})
ITEMS_LAYOUT(levels_layout, 0, {"channel", EX, nullptr})
ITEMS_LAYOUT(output_name_layout, 0, {"output_name", 0, ""})
ITEMS_LAYOUT(bilateral_blur_layout, 2, {"iterations", 0, nullptr},
             {"sigma_color", 0, nullptr}, {"sigma_space", 0, nullptr})
ITEMS_LAYOUT(alpha_over_layout, 2, {"convert_premul", 0, nullptr}, {"premul", 0, nullptr})
ITEMS_LAYOUT(chroma_key_layout, 1, {"acceptance", 0, nullptr}, {"cutoff", 0, nullptr},
             {"lift", SL, nullptr}, {"gain", SL, nullptr}, {"shadow_adjust", SL, nullptr})

struct TypeLayout {
  // The node type code. layout_of returns the first match, so a second entry for the same code in
  // one table would have no effect.
  int code;
  Layout layout;
};

// Several codes may share one layout, as 115 and 116 do with operation_layout, since a layout
// reaches its properties by name.
const TypeLayout shader_layouts[] = {
    {100, material_layout},     {101, color_value_layout}, {102, value_layout},
    {103, mix_layout},          {104, color_ramp_layout},  {106, texture_layout},
    {107, normal_layout},       {108, geometry_layout},    {109, mapping_layout},
    {110, vector_curves_layout},
    {111, color_curves_layout}, {115, operation_layout},   {116, operation_layout},
    {118, material_layout},     {NODE_DYNAMIC, script_layout},
};

const TypeLayout compositor_layouts[] = {
    {202, color_value_layout},    {203, value_layout},         {204, mix_layout},
    {205, color_ramp_layout},     {208, vector_curves_layout}, {209, color_curves_layout},
    {210, alpha_over_layout},     {211, blur_layout},          {212, filter_layout},
    {214, time_curve_layout},     {219, hue_sat_layout},       {220, image_layout},
    {221, render_layers_layout},  {224, texture_layout},       {228, distance_layout},
    {229, rotate_filter_layout},  {230, space_layout},         {235, key_tolerance_layout},
    {237, chroma_key_layout},     {239, axis_layout},          {242, alpha_layout},
    {243, index_layout},          {247, operation_layout},     {248, luminance_key_layout},
    {251, invert_layout},         {255, bilateral_blur_layout}, {256, alpha_mapping_layout},
    {257, key_tolerance_layout},  {258, levels_layout},        {259, color_key_layout},
    {261, hue_curves_layout},     {301, glare_layout},         {207, normal_layout},
    {215, vector_blur_layout},    {223, file_output_layout},   {236, color_spill_layout},
    {238, channel_key_layout},    {240, split_viewer_layout},  {244, defocus_layout},
    {213, map_value_layout},      {253, crop_layout},          {254, directional_blur_layout},
    {260, color_balance_layout},  {302, tonemap_layout},       {303, lens_distortion_layout},
};

const TypeLayout texture_layouts[] = {
    {401, output_name_layout}, {403, texture_layout},       {405, operation_layout},
    {406, mix_layout},         {408, color_ramp_layout},    {409, texture_image_layout},
    {410, color_curves_layout}, {413, time_curve_layout},    {404, bricks_layout},
};

template<int N> Layout layout_of(const TypeLayout (&table)[N], int code)
{
  for (const TypeLayout &entry : table) {
    if (entry.code == code) {
      return entry.layout;
    }
  }
  return nullptr;
}

void group_layout(uiLayout *layout, bContext *C, PointerRNA *ptr)
{
  uiTemplateID(layout, C, ptr, "nodetree", nullptr, nullptr, nullptr,
               UI_ID_BROWSE | UI_ID_RENAME, 0, 0);
}

} // namespace

// Untyped way in to group_layout, which none of the tables lists. The pointers are cast without a
// check, so the caller must pass a uiLayout, a bContext and the node's PointerRNA, in that order.
void node_group_button_layout(void *layout, void *C, void *ptr)
{
  group_layout(L(layout), static_cast<bContext *>(C), static_cast<PointerRNA *>(ptr));
}

/* The one untyped entry every listed type gets; it finds the layout by the node's type code
 * and tree kind on each call. */
static void node_button_dispatch(void *layout, void *C, void *ptr)
{
  auto *p = static_cast<PointerRNA *>(ptr);
  const bNode *node = node_of(p);
  const bNodeTree *tree = tree_of(p);
  // The lookup is done again at draw time because butfunc holds the same function for all listed
  // types. A node pointer without an owner tree is looked up with kind -1.
  const Layout fn = node_button_layout_find(tree ? tree->type : -1, node->type);
  if (fn) {
    fn(L(layout), static_cast<bContext *>(C), p);
  }
}

// Returns null for a kind or code without a layout. ED_node_button_funcs_init and the dispatcher
// both ask here, so the choice of types that get butfunc agrees with what drawing will find.
NodeButtonLayout node_button_layout_find(int tree_kind, int code)
{
  switch (tree_kind) {
    case NTREE_SHADER:
      return layout_of(shader_layouts, code);
    case NTREE_COMPOSIT:
      return layout_of(compositor_layouts, code);
    case NTREE_TEXTURE:
      // The whole range is settled before the table is searched: 503 goes to
      // procedural_texture_layout, while 403 is looked up in texture_layouts and gets
      // texture_layout.
      if (code >= 500 && code < 600) {
        return procedural_texture_layout;
      }
      return layout_of(texture_layouts, code);
    default:
      return nullptr;
  }
}

void ED_node_button_funcs_init(void)
{
  for (int kind : {NTREE_SHADER, NTREE_COMPOSIT, NTREE_TEXTURE}) {
    ListBase *types = QKE_node_type_list(kind);
    for (auto *type = static_cast<bNodeType *>(types ? types->first : nullptr); type;
         type = type->next) {
      // butfunc is written for each type in the list, and an earlier value is replaced by null
      // when no layout is found: texture type 401 gets the dispatcher, 402 would get null. Types
      // registered after this call are not reached, so registration has to come first.
      type->butfunc = node_button_layout_find(kind, type->type) ? node_button_dispatch : nullptr;
    }
  }
}
