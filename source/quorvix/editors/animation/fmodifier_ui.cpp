/* The F-curve modifier panel template, envelope control points and the modifier copy buffer.
 * The panel's buttons edit the modifier in place; the kind's verify callback runs after the
 * fields it validates. */
#include "ED_fmodifier_ui.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_types.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "WM_notifier_api.h"

#include "fcurve_types.h"
#include "scene_types.h"
#include "notifier_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace
{
// Draws a modifier's header row and, when it is expanded, a body chosen by its type; widgets are
// bound either to RNA properties or straight to fields of the modifier's data. Button callbacks
// carry edits into the functions further down, which insert, remove and sort envelope points by
// replacing or reordering the point array. A separate list holds duplicated modifiers: copying
// appends to it and pasting duplicates out of it. Envelope lookups need points in ascending time,
// so the add path sorts before it searches.
constexpr float ENVELOPE_THRESHOLD = 0.0001f;

// Holds its own duplicates until ANIM_fmodifier_buffer_free releases them; copying on its own does
// not empty it.
ListBase fmodifier_copypaste_buf = {};

// Starts from zeroed fields, then gives the point a band from -1 to 1, so it has usable bounds
// before anyone edits it.
FCM_EnvelopeData new_envelope_point(float frame)
{
  FCM_EnvelopeData point = {};
  point.min = -1.0f;
  point.max = 1.0f;
  point.time = frame;
  return point;
}

/* ---- button callbacks ---- */

void delete_modifier_cb(bContext *C, void *modifiers, void *fcm)
{
  remove_fmodifier(static_cast<ListBase *>(modifiers), static_cast<FModifier *>(fcm));
  // Sent after the removal, so whatever reacts to it finds the list without the modifier.
  WM_notifier_add(C, NOTIFY_ANIMATION | NDATA_KEYFRAME_EDIT, nullptr);
}

// Runs the type's own check on the modifier after a number button has changed one of its fields.
// An unknown type and a type without a verify_data hook are both left as they are.
void verify_cb(bContext *, void *fcm_v, void *)
{
  auto *fcm = static_cast<FModifier *>(fcm_v);
  const FModTypeEntry *fmi = QKE_fmodifier_typeinfo_of(fcm);
  if (fmi && fmi->verify_data) {
    fmi->verify_data(fcm);
  }
}

void envelope_add_cb(bContext *C, void *fcm, void *)
{
  Scene *scene = CTX_get_scene(C);
  // With no scene in the context the new point lands on frame 0. The result is ignored, so a point
  // that already sits on the frame makes the button do nothing.
  ANIM_fmodifier_envelope_point_add(static_cast<FModifier *>(fcm),
                                    scene ? float(scene->r.cfra) : 0.0f);
}

void envelope_delete_cb(bContext *, void *fcm, void *index)
{
  // draw_envelope packs the index into the pointer argument, so point 3 arrives as the pointer
  // value 3 and is never dereferenced. Going through intptr_t allows the cast where pointers are
  // wider than int.
  ANIM_fmodifier_envelope_point_delete(static_cast<FModifier *>(fcm),
                                       int(reinterpret_cast<intptr_t>(index)));
}

/* ---- bodies ---- */

constexpr int GENERATOR_WIDTH = 314 - 30;

void label(uiBlock *block, const char *text, int width, const char *tip = "")
{
  uiButDefine(block, BTYPE_LABEL, 1, text, 0, 0, short(width), 20, nullptr, 0, 0, 0, 0, tip);
}

// The two RNA rows appear even without data; the polynomial buttons below them write straight into
// data and its coefficient array.
void draw_generator(uiLayout *layout, PointerRNA *ptr, FModifier *fcm)
{
  auto *data = static_cast<FMod_Generator *>(fcm->data);
  uiLayout *col = uiLayoutColumn(layout, 1);
  uiItemR(col, ptr, "mode", 0, "", 0);
  uiItemR(col, ptr, "additive", 0, nullptr, 0);
  if (!data) {
    return;
  }
  uiLayout *row = uiLayoutRow(layout, 0);
  uiBlock *block = uiLayoutBlock(row);
  uiBlockLayoutSet(block, row);
  // Mode 0 shows one coefficient per power of x; any other mode shows the coefficients in pairs,
  // one pair to a bracket.
  const bool expanded = data->mode == 0;
  uiBut *order = uiButDefineInt(block, BTYPE_NUMBER, 10, "Poly Order: ", expanded ? 10 : 0, 0,
                                GENERATOR_WIDTH, 19, &data->poly_order, 1, 100, 0, 0,
                                "'Order' of the Polynomial - for a polynomial with n terms, "
                                "'order' is n-1");
  uiButCallbackSet(order, verify_cb, fcm, nullptr);

  row = uiLayoutRow(layout, 1);
  // Buttons defined on the block land in the layout that was set last, so each new row has to be
  // made current before its buttons are defined.
  uiBlockLayoutSet(block, row);
  float *cp = data->coefficients;
  if (!cp) {
    return;
  }
  if (expanded) {
    label(block, "y = ", 50);
    // With arraysize 3 this builds three rows: the constant, then a coefficient followed by x,
    // then one followed by x^2. The plus sign and the fresh row are left out after the last
    // coefficient.
    for (int i = 0; i < data->arraysize; i++) {
      uiButDefineFloat(block, BTYPE_NUMBER, 10, "", 0, 0, 150, 20, cp + i, -10000, 10000, 10, 3,
                       "Coefficient for polynomial");
      if (i == 1) {
        label(block, "x", 50, "Power of x");
      } else if (i >= 2) {
        char text[16];
        // The longest int power has ten digits and needs 13 bytes with the prefix and terminator,
        // so 16 are enough.
        std::snprintf(text, sizeof(text), "x^%d", i);
        label(block, text, 50, "Power of x");
      }
      if (i != data->arraysize - 1) {
        label(block, "+", 30);
        row = uiLayoutRow(layout, 1);
        uiBlockLayoutSet(block, row);
      }
    }
    return;
  }
  label(block, "y=", 50);
  // Pass i uses elements 2i and 2i + 1, so pass 2 needs 4 and 5. The second condition stops before
  // a pair that arraysize does not cover, even when poly_order asks for more.
  for (int i = 0; i < data->poly_order && 2 * i + 1 < data->arraysize; i++) {
    label(block, "(", 20);
    uiButDefineFloat(block, BTYPE_NUMBER, 10, "", 0, 0, 100, 20, cp + 2 * i, -10000, 10000, 10,
                     3, "Coefficient of x");
    label(block, "x+", 40);
    uiButDefineFloat(block, BTYPE_NUMBER, 10, "", 0, 0, 100, 20, cp + 2 * i + 1, -10000, 10000,
                     10, 3, "Second coefficient");
    if (i != data->poly_order - 1) {
      label(block, ") +", 30);
      row = uiLayoutRow(layout, 1);
      uiBlockLayoutSet(block, row);
    } else {
      label(block, ")", 20);
    }
  }
}

void draw_fn_generator(uiLayout *layout, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 1);
  uiItemR(col, ptr, "function_type", 0, "", 0);
  uiItemR(col, ptr, "additive", PROP_ITEM_TOGGLE, nullptr, 0);
  col = uiLayoutColumn(layout, 0);
  for (const char *name : {"amplitude", "phase_multiplier", "phase_offset", "value_offset"}) {
    uiItemR(col, ptr, name, 0, nullptr, 0);
  }
}

// The reference value and default bounds go through RNA, while the buttons of each point get
// addresses inside env->data. Adding or deleting a point replaces that array, so the addresses are
// good only until the number of points changes.
void draw_envelope(uiLayout *layout, PointerRNA *ptr, FModifier *fcm)
{
  auto *env = static_cast<FMod_Envelope *>(fcm->data);
  uiLayout *col = uiLayoutColumn(layout, 1);
  uiItemLabel(col, "Envelope:", 0);
  uiItemR(col, ptr, "reference_value", 0, nullptr, 0);
  uiLayout *row = uiLayoutRow(col, 1);
  uiItemR(row, ptr, "default_minimum", 0, "Min", 0);
  uiItemR(row, ptr, "default_maximum", 0, "Max", 0);
  if (!env) {
    return;
  }
  row = uiLayoutRow(layout, 0);
  uiBlock *block = uiLayoutBlock(row);
  uiBlockLayoutSet(block, row);
  uiButDefine(block, BTYPE_LABEL, 1, "Control Points:", 0, 0, 150, 20, nullptr, 0, 0, 0, 0, "");
  uiBut *add = uiButDefine(block, BTYPE_PUSH, 10, "Add Point", 0, 0, 150, 19, nullptr, 0, 0, 0,
                           0, "Adds a new control-point to the envelope on the current frame");
  uiButCallbackSet(add, envelope_add_cb, fcm, nullptr);
  // A null array is treated as empty whatever totvert says, so no address is formed from it.
  for (int i = 0; env->data && i < env->totvert; i++) {
    FCM_EnvelopeData *p = env->data + i;
    row = uiLayoutRow(layout, 1);
    uiBlockLayoutSet(block, row);
    uiBut *fra = uiButDefineFloat(block, BTYPE_NUMBER, 10, "Fra:", 0, 0, 90, 20, &p->time,
                                  -300000, 300000, 10, 1, "Frame that envelope point occurs");
    // Time is the field that decides the order of the points, so it gets the verify callback; min
    // and max can change without one.
    uiButCallbackSet(fra, verify_cb, fcm, nullptr);
    uiButDefineFloat(block, BTYPE_NUMBER, 10, "Min:", 0, 0, 100, 20, &p->min, -10000, 10000, 10,
                     2, "Minimum bound of envelope at this point");
    uiButDefineFloat(block, BTYPE_NUMBER, 10, "Max:", 0, 0, 100, 20, &p->max, -10000, 10000, 10,
                     2, "Maximum bound of envelope at this point");
    uiBut *del = uiButDefineIcon(block, BTYPE_PUSH, 10, ICON_X, 0, 0, 18, 20, nullptr, 0, 0, 0,
                                 0, "Delete envelope control point");
    uiButCallbackSet(del, envelope_delete_cb, fcm, reinterpret_cast<void *>(intptr_t(i)));
  }
}

// The names are looked up on ptr at run time, so the compiler does not catch a misspelt property.
void split_columns(uiLayout *layout, std::initializer_list<const char *> left,
                   std::initializer_list<const char *> right, PointerRNA *ptr, bool align)
{
  uiLayout *split = uiLayoutSplitItem(layout, 0.5f, 0);
  uiLayout *col = uiLayoutColumn(split, align);
  for (const char *name : left) {
    uiItemR(col, ptr, name, 0, nullptr, 0);
  }
  col = uiLayoutColumn(split, align);
  for (const char *name : right) {
    uiItemR(col, ptr, name, 0, nullptr, 0);
  }
}

void draw_cycles(uiLayout *layout, PointerRNA *ptr)
{
  uiLayout *split = uiLayoutSplitItem(layout, 0.5f, 0);
  uiLayout *col = uiLayoutColumn(split, 0);
  uiItemLabel(col, "Before:", 0);
  uiItemR(col, ptr, "before_mode", 0, "", 0);
  uiItemR(col, ptr, "before_cycles", 0, nullptr, 0);
  col = uiLayoutColumn(split, 0);
  uiItemLabel(col, "After:", 0);
  uiItemR(col, ptr, "after_mode", 0, "", 0);
  uiItemR(col, ptr, "after_cycles", 0, nullptr, 0);
}

void draw_stepped(uiLayout *layout, PointerRNA *ptr)
{
  uiLayout *col = uiLayoutColumn(layout, 0);
  uiItemR(col, ptr, "step_size", 0, nullptr, 0);
  uiItemR(col, ptr, "offset", 0, nullptr, 0);
  for (auto [toggle, value] : {std::pair{"use_frame_start", "frame_start"},
                               std::pair{"use_frame_end", "frame_end"}}) {
    col = uiLayoutColumn(layout, 1);
    uiItemR(col, ptr, toggle, 0, nullptr, 0);
    uiLayout *sub = uiLayoutColumn(col, 1);
    // Each toggle governs its own value: the sub-column is active only while the toggle reads
    // true, but the value is laid out in both states.
    uiLayoutActiveSet(sub, RNA_boolean_get(ptr, toggle));
    uiItemR(sub, ptr, value, 0, nullptr, 0);
  }
}

} // namespace

// An unknown type still gets a header and a delete button. The modifiers list is handed on to the
// delete callback, so it must be the list that holds fcm.
void ANIM_fmodifier_panel_draw(uiLayout *layout, ID *id, ListBase *modifiers, FModifier *fcm)
{
  if (!layout || !fcm) {
    return;
  }
  const FModTypeEntry *fmi = QKE_fmodifier_typeinfo_of(fcm);
  PointerRNA ptr;
  RNA_pointer_make(id, RNA_struct_find("FModifier"), fcm, &ptr);

  uiLayout *box = uiLayoutBoxItem(layout);
  uiLayout *row = uiLayoutRow(box, 0);
  uiBlock *block = uiLayoutBlock(row);

  uiLayout *sub = uiLayoutRow(row, 1);
  uiLayoutAlignmentSet(sub, LAYOUT_ALIGN_LEFT);
  // Turned off for the header's icon buttons and restored after the delete button, because the
  // setting stays on the block for whatever is defined next.
  uiBlockEmbossSet(block, EMBOSS_NONE);
  uiItemR(sub, &ptr, "expanded", PROP_ITEM_ICON_ONLY, "", 0);
  uiItemR(sub, &ptr, "active", PROP_ITEM_ICON_ONLY, "", 0);
  uiItemLabel(sub, fmi ? fmi->name : "<Unknown Modifier>", 0);

  sub = uiLayoutRow(row, 1);
  uiLayoutAlignmentSet(sub, LAYOUT_ALIGN_RIGHT);
  uiItemR(sub, &ptr, "muted", PROP_ITEM_ICON_ONLY, "", 0);
  uiBlockLayoutSet(block, sub);
  uiBut *del = uiButDefineIcon(block, BTYPE_PUSH, 1, ICON_X, 0, 0, 20, 20, nullptr, 0, 0, 0, 0,
                               "Delete F-Curve Modifier.");
  uiButCallbackSet(del, delete_modifier_cb, modifiers, fcm);
  uiBlockEmbossSet(block, EMBOSS_NORMAL);

  // A collapsed modifier ends here with its header alone, before a body box is created.
  if (!(fcm->flag & FMODIFIER_FLAG_EXPANDED)) {
    return;
  }
  uiLayout *body = uiLayoutBoxItem(layout);
  switch (fcm->type) {
    case FMODIFIER_TYPE_GENERATOR: draw_generator(body, &ptr, fcm); break;
    case FMODIFIER_TYPE_FN_GENERATOR: draw_fn_generator(body, &ptr); break;
    case FMODIFIER_TYPE_ENVELOPE: draw_envelope(body, &ptr, fcm); break;
    case FMODIFIER_TYPE_CYCLES: draw_cycles(body, &ptr); break;
    case FMODIFIER_TYPE_NOISE:
      uiItemR(body, &ptr, "modification", 0, nullptr, 0);
      split_columns(body, {"size", "strength"}, {"phase", "depth"}, &ptr, false);
      break;
    case FMODIFIER_TYPE_LIMITS:
      split_columns(body, {"use_minimum_x", "minimum_x"}, {"use_minimum_y", "minimum_y"}, &ptr,
                    true);
      split_columns(body, {"use_maximum_x", "maximum_x"}, {"use_maximum_y", "maximum_y"}, &ptr,
                    true);
      break;
    case FMODIFIER_TYPE_STEPPED: draw_stepped(body, &ptr); break;
    // Types without a case, such as FMODIFIER_TYPE_FILTER and FMODIFIER_TYPE_PYTHON, show an empty
    // body box.
    default: break;
  }
}

/* ---- envelope points ---- */

int binarysearch_fcm_envelopedata_index(int count, const FCM_EnvelopeData *array, float frame,
                                        bool *r_found)
{
  *r_found = false;
  // An empty or missing array reports not found with index 0, which is also where a first point
  // would go.
  if (count <= 0 || !array) {
    printf("Warning: binarysearch_fcm_envelopedata_index() encountered invalid array \n");
    return 0;
  }
  // The ends are settled before the search. For times 10, 20, 30, frame 5 gives 0, frame 35 gives
  // 3, the insertion index past the last point, and frame 30.00005 counts as a hit on index 2.
  if (std::fabs(frame - array[0].time) < ENVELOPE_THRESHOLD) {
    *r_found = true;
    return 0;
  }
  if (frame < array[0].time) {
    return 0;
  }
  if (std::fabs(frame - array[count - 1].time) < ENVELOPE_THRESHOLD) {
    *r_found = true;
    return count - 1;
  }
  if (frame > array[count - 1].time) {
    return count;
  }
  // Frames beyond the ends have returned already, so in a sorted array mid stays below count even
  // though end begins at count. For times 10, 20, 30, 40 and frame 25, mid 2 sets end to 1, mid 0
  // sets start to 1, mid 1 sets start to 2, and the loop ends with start at 2.
  int start = 0, end = count, loopbreaker = 0;
  const int maxloop = count * 2;
  for (; start <= end && loopbreaker < maxloop; loopbreaker++) {
    const int mid = start + (end - start) / 2;
    const float midfra = array[mid].time;
    if (std::fabs(frame - midfra) < ENVELOPE_THRESHOLD) {
      *r_found = true;
      return mid;
    }
    if (frame > midfra) {
      start = mid + 1;
    } else {
      end = mid - 1;
    }
  }
  if (loopbreaker == maxloop - 1) {
    printf("Error: binarysearch_fcm_envelopedata_index() was taking too long \n");
    printf("\tround = %d: start = %d, end = %d, arraylen = %d \n", loopbreaker, start, end,
           count);
  }
  // A miss returns the index of the first later point, where an insert keeps the order.
  return start;
}

// Returns 1 when a point was inserted, and 0 when there is no data or a point already lies within
// ENVELOPE_THRESHOLD of the frame.
int ANIM_fmodifier_envelope_point_add(FModifier *fcm, float frame)
{
  auto *env = fcm ? static_cast<FMod_Envelope *>(fcm->data) : nullptr;
  if (!env) {
    return 0;
  }
  const FCM_EnvelopeData point = new_envelope_point(frame);
  // Covers the first point: a leftover block that holds no points is freed before a one-element
  // array replaces it.
  if (!env->data || env->totvert <= 0) {
    if (env->data) {
      MEM_free_block(env->data);
    }
    env->data = MEM_calloc_array<FCM_EnvelopeData>(1, "FCM_EnvelopeData");
    env->data[0] = point;
    env->totvert = 1;
    return 1;
  }
  /* points from a document may come unsorted; the search needs them in order */
  ANIM_fmodifier_envelope_validate(fcm);
  bool found = false;
  const int i = binarysearch_fcm_envelopedata_index(env->totvert, env->data, frame, &found);
  if (found) {
    return 0;
  }
  // Points before i keep their place, the new one goes to i and the rest shift up by one.
  // Inserting 25 into 10, 20, 30 gives i = 2, so only 30 moves, to index 3.
  auto *grown = MEM_calloc_array<FCM_EnvelopeData>(size_t(env->totvert) + 1, "FCM_EnvelopeData");
  std::copy(env->data, env->data + i, grown);
  grown[i] = point;
  std::copy(env->data + i, env->data + env->totvert, grown + i + 1);
  // Released only now, because both copies read from the old block.
  MEM_free_block(env->data);
  env->data = grown;
  env->totvert++;
  return 1;
}

void ANIM_fmodifier_envelope_point_delete(FModifier *fcm, int index)
{
  auto *env = fcm ? static_cast<FMod_Envelope *>(fcm->data) : nullptr;
  if (!env || index < 0 || index >= env->totvert) {
    return;
  }
  // Removing the only point drops the array altogether and leaves null and 0, a state that
  // ANIM_fmodifier_envelope_point_add accepts as empty.
  if (env->totvert < 2) {
    if (env->data) {
      MEM_free_block(env->data);
    }
    env->data = nullptr;
    env->totvert = 0;
    return;
  }
  auto *shrunk = MEM_calloc_array<FCM_EnvelopeData>(size_t(env->totvert) - 1, "FCM_EnvelopeData");
  std::copy(env->data, env->data + index, shrunk);
  // Closes the gap: deleting index 1 of four points moves 2 and 3 into slots 1 and 2.
  std::copy(env->data + index + 1, env->data + env->totvert, shrunk + index);
  MEM_free_block(env->data);
  env->data = shrunk;
  env->totvert--;
}

// Other modifier types and missing data count as valid. False comes back in one case, a positive
// totvert with a null array, and the count is then reset to 0 to match.
bool ANIM_fmodifier_envelope_validate(FModifier *fcm)
{
  auto *env = fcm && fcm->type == FMODIFIER_TYPE_ENVELOPE
                  ? static_cast<FMod_Envelope *>(fcm->data)
                  : nullptr;
  if (!env) {
    return true;
  }
  if (!env->data || env->totvert <= 0) {
    const bool ok = env->totvert <= 0 || env->data;
    env->totvert = env->data ? env->totvert : 0;
    return ok;
  }
  // A stable sort keeps points with equal times in their existing order, so validating again
  // changes nothing.
  std::stable_sort(env->data, env->data + env->totvert,
                   [](const FCM_EnvelopeData &a, const FCM_EnvelopeData &b) {
                     return a.time < b.time;
                   });
  return true;
}

/* ---- copy buffer ---- */

void ANIM_fmodifier_buffer_free(void)
{
  QKE_fmodifier_list_release(&fmodifier_copypaste_buf);
}

const ListBase *ANIM_fmodifier_buffer(void)
{
  return &fmodifier_copypaste_buf;
}

// Returns 1 if something was appended, and 0 for an empty list or, with active_only, for a list
// without an active modifier. Earlier contents of the buffer stay in front of the new duplicates.
int ANIM_fmodifiers_copy_to_buffer(ListBase *modifiers, bool active_only)
{
  if (!modifiers || !modifiers->first) {
    return 0;
  }
  if (active_only) {
    FModifier *fcm = QKE_fmodifier_active(modifiers);
    if (!fcm) {
      return 0;
    }
    QVI_list_push_back(&fmodifier_copypaste_buf, QKE_fmodifier_duplicate(fcm));
    return 1;
  }
  for (auto *fcm = static_cast<FModifier *>(modifiers->first); fcm; fcm = fcm->next) {
    QVI_list_push_back(&fmodifier_copypaste_buf, QKE_fmodifier_duplicate(fcm));
  }
  return 1;
}

int ANIM_fmodifiers_paste_from_buffer(ListBase *modifiers, bool replace)
{
  if (!modifiers) {
    return 0;
  }
  if (replace) {
    QKE_fmodifier_list_release(modifiers);
  }
  int pasted = 0;
  for (auto *src = static_cast<FModifier *>(fmodifier_copypaste_buf.first); src;
       src = src->next) {
    FModifier *fcm = QKE_fmodifier_duplicate(src);
    // Cleared so that pasting does not add a second active modifier to a list that may have one
    // already.
    fcm->flag &= ~FMODIFIER_FLAG_ACTIVE;
    QVI_list_push_back(modifiers, fcm);
    pasted = 1;
  }
  return pasted;
}

// The row with null strings ends the table, so new entries go above it.
const EnumPropertyItem ANIM_fmodifier_type_items[] = {
    {FMODIFIER_TYPE_NULL, "NULL", 0, "Invalid", ""},
    {FMODIFIER_TYPE_GENERATOR, "GENERATOR", 0, "Generator", ""},
    {FMODIFIER_TYPE_FN_GENERATOR, "FNGENERATOR", 0, "Built-In Function", ""},
    {FMODIFIER_TYPE_ENVELOPE, "ENVELOPE", 0, "Envelope", ""},
    {FMODIFIER_TYPE_CYCLES, "CYCLES", 0, "Cycles", ""},
    {FMODIFIER_TYPE_NOISE, "NOISE", 0, "Noise", ""},
    {FMODIFIER_TYPE_FILTER, "FILTER", 0, "Filter", ""},
    {FMODIFIER_TYPE_PYTHON, "PYTHON", 0, "Python", ""},
    {FMODIFIER_TYPE_LIMITS, "LIMITS", 0, "Limits", ""},
    {FMODIFIER_TYPE_STEPPED, "STEPPED", 0, "Stepped Interpolation", ""},
    {0, nullptr, 0, nullptr, nullptr}};
