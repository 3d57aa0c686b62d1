/* Button values: reading and writing through the binding (plain data, one bit of it, a
 * data-access property, a colour vector, a text buffer, a data-block slot), the selected state,
 * the soft range, and the text drawn in the button. */
#include "UI_interface.h"
#include "UI_menu_string.h"
#include "UI_popup.h"
#include "QPY_button_expression.h"
#include "interface_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_report.h"
#include "QKE_unit.h"
#include "QVI_math_color.h"
#include "RNA_access.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"

#include "id_types.h"
#include "notifier_codes.h"
#include "report_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// Moves a button's value between its binding, its selected flag and its drawn text. Reads and
// writes choose the binding in a fixed order, with a property going before plain data, and a
// numeric write ends by refreshing the selected flag. Typed text is parsed, limited to the hard
// range and passed to the same numeric write. The update routine ties these together: it refreshes
// the flag first, then the soft range, the limits and icon, and last the text. While a button is
// being edited, its editing pointers hold the pending value or text, and several routines consult
// them before the binding.
static Scene *but_scene(const uiBut *but)
{
  return (but->block && but->block->context) ? CTX_get_scene(but->block->context) : nullptr;
}

static bool has_property_data(const uiBut *but) { return but->prop_ref != nullptr; }

// The first letter of the label selects the channel, so a slider's label is part of its behaviour:
// changing it changes which component is read, and ui_but_set_value follows the same letters.
static float hsv_channel(const uiBut *but, const float hsv[3])
{
  switch (but->label[0]) {
    case 'H':
      return hsv[0];
    case 'S':
      return hsv[1];
    case 'V':
      return hsv[2];
    default:
      return 0.0f;
  }
}

double ui_but_get_value(uiBut *but)
{
  // A pending edit hides the bound value, so drawing and selection follow what the user is
  // changing right now.
  if (but->editing_value) {
    return *but->editing_value;
  }
  // With neither plain data nor a property owner there is nothing to read, and the button counts
  // as zero.
  if (!but->data && !but->prop_owner.data) {
    return 0.0;
  }
  if (has_property_data(but)) {
    PointerRNA *ptr = &but->prop_owner;
    PropertyRNA *prop = but->prop_ref;
    // A count above zero marks an array property, which needs the indexed accessors with the
    // button's own element; the others take the plain ones.
    bool array = RNA_property_array_count(ptr, prop) > 0;
    switch (RNA_property_value_type(prop)) {
      case PROP_BOOLEAN:
        return array ? RNA_property_boolean_get_index(ptr, prop, but->prop_index)
                     : RNA_property_boolean_read(ptr, prop);
      case PROP_INT:
        return array ? RNA_property_int_get_index(ptr, prop, but->prop_index)
                     : RNA_property_int_read(ptr, prop);
      case PROP_FLOAT:
        return array ? RNA_property_float_get_index(ptr, prop, but->prop_index)
                     : RNA_property_float_read(ptr, prop);
      case PROP_ENUM:
        return RNA_property_enum_read(ptr, prop);
      // Property types without a numeric value, such as strings, read as zero.
      default:
        return 0.0;
    }
  }
  if (!but->data) {
    return 0.0;
  }
  // Must come before the switch on the data type: the slider's data points at three RGB floats,
  // and the switch would return just the first of them instead of the chosen channel.
  if (but->type == BTYPE_HSVSLIDER) {
    const float *rgb = but->editing_vector ? but->editing_vector
                                           : static_cast<const float *>(but->data);
    float hsv[3];
    QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &hsv[0], &hsv[1], &hsv[2]);
    return hsv_channel(but, hsv);
  }
  switch (but->datatype) {
    case DATA_CHAR:
      return *static_cast<unsigned char *>(but->data);
    case DATA_SHORT:
      return *static_cast<short *>(but->data);
    case DATA_INT:
      return *static_cast<int *>(but->data);
    case DATA_FLOAT:
      return *static_cast<float *>(but->data);
    default:
      return 0.0;
  }
}

// Writes through the first binding that applies. A property that is not editable is left alone
// without any message, so a caller that needs to know must check for itself. The selected flag is
// refreshed in either case.
void ui_but_set_value(uiBut *but, double value)
{
  if (has_property_data(but)) {
    PointerRNA *ptr = &but->prop_owner;
    PropertyRNA *prop = but->prop_ref;
    if (RNA_property_is_editable(ptr, prop)) {
      bool array = RNA_property_array_count(ptr, prop) > 0;
      // Boolean, integer and enum properties take the value truncated toward zero, so 2.9 is
      // written as 2. Plain integer data further down is rounded to the nearest instead.
      int ivalue = int(value);
      switch (RNA_property_value_type(prop)) {
        case PROP_BOOLEAN:
          if (array) {
            RNA_property_boolean_write_index(ptr, prop, but->prop_index, ivalue);
          }
          else {
            RNA_property_boolean_write(ptr, prop, ivalue);
          }
          break;
        case PROP_INT:
          if (array) {
            RNA_property_int_write_index(ptr, prop, but->prop_index, ivalue);
          }
          else {
            RNA_property_int_write(ptr, prop, ivalue);
          }
          break;
        case PROP_FLOAT:
          if (array) {
            RNA_property_float_write_index(ptr, prop, but->prop_index, float(value));
          }
          else {
            RNA_property_float_write(ptr, prop, float(value));
          }
          break;
        case PROP_ENUM:
          RNA_property_enum_write(ptr, prop, ivalue);
          break;
        default:
          break;
      }
    }
  }
  else if (but->datatype && but->data) {
    if (but->type == BTYPE_HSVSLIDER) {
      float *rgb = but->editing_vector ? but->editing_vector : static_cast<float *>(but->data);
      float hsv[3];
      // The other two channels are derived afresh from the current RGB, one is replaced, and the
      // result goes back over the same three floats. With an editing vector that is the buffer
      // changed, and the bound colour stays as it was.
      QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &hsv[0], &hsv[1], &hsv[2]);
      switch (but->label[0]) {
        case 'H':
          hsv[0] = float(value);
          break;
        case 'S':
          hsv[1] = float(value);
          break;
        case 'V':
          hsv[2] = float(value);
          break;
        default:
          break;
      }
      QVI_color_hsv_to_rgb(hsv[0], hsv[1], hsv[2], &rgb[0], &rgb[1], &rgb[2]);
    }
    else {
      switch (but->datatype) {
        case DATA_CHAR:
          // Rounds to nearest, then wraps to the width of the stored type: 2.6 becomes 3, and 256
          // becomes 0 in an unsigned char. Going through long long first matters, since converting
          // an out-of-range double directly to a narrow type is undefined.
          value = double((unsigned char)(long long)floor(value + 0.5));
          break;
        case DATA_SHORT:
          value = double((short)(long long)floor(value + 0.5));
          break;
        case DATA_INT:
          value = floor(value + 0.5);
          break;
        case DATA_FLOAT: {
          float f = float(value);
          // Values closer to zero than 0.00001 become exactly zero, so leftovers of float
          // arithmetic such as 0.000003 do not linger in the data.
          if (f < 0.00001f && f > -0.00001f) {
            f = 0.0f;
          }
          value = f;
          break;
        }
        default:
          break;
      }
      // The value was already brought to the precision of the bound type above, so a pending edit
      // holds what the data could store.
      if (but->editing_value) {
        *but->editing_value = value;
      }
      else {
        switch (but->datatype) {
          case DATA_CHAR:
            *static_cast<unsigned char *>(but->data) = (unsigned char)value;
            break;
          case DATA_SHORT:
            *static_cast<short *>(but->data) = (short)value;
            break;
          case DATA_INT:
            *static_cast<int *>(but->data) = (int)value;
            break;
          case DATA_FLOAT:
            *static_cast<float *>(but->data) = (float)value;
            break;
          default:
            break;
        }
      }
    }
  }
  // Needed after each write, because toggles and radio buttons draw from the flag rather than from
  // the value.
  ui_but_update_select(but);
}

void ui_get_but_vectorf(uiBut *but, float vec[3])
{
  if (but->editing_vector) {
    vec[0] = but->editing_vector[0];
    vec[1] = but->editing_vector[1];
    vec[2] = but->editing_vector[2];
  }
  if (has_property_data(but)) {
    vec[0] = vec[1] = vec[2] = 0.0f;
    if (RNA_property_value_type(but->prop_ref) == PROP_FLOAT) {
      // Properties with more than three elements are cut to three; with fewer, the missing
      // components stay at the zero set above.
      int len = std::min(RNA_property_array_count(&but->prop_owner, but->prop_ref), 3);
      for (int i = 0; i < len; i++) {
        vec[i] = RNA_property_float_get_index(&but->prop_owner, but->prop_ref, i);
      }
    }
  }
  else if (but->data && but->datatype == DATA_CHAR) {
    const unsigned char *cp = static_cast<const unsigned char *>(but->data);
    for (int i = 0; i < 3; i++) {
      // Bytes map 0..255 onto 0..1, so 128 reads as about 0.502.
      vec[i] = cp[i] / 255.0f;
    }
  }
  else if (but->data && but->datatype == DATA_FLOAT) {
    const float *fp = static_cast<const float *>(but->data);
    vec[0] = fp[0];
    vec[1] = fp[1];
    vec[2] = fp[2];
  }
  else if (!but->editing_vector) {
    fprintf(stderr, "ui_get_but_vectorf: can't get color, should never happen\n");
    vec[0] = vec[1] = vec[2] = 0.0f;
  }
}

void ui_set_but_vectorf(uiBut *but, const float vec[3])
{
  if (but->editing_vector) {
    but->editing_vector[0] = vec[0];
    but->editing_vector[1] = vec[1];
    but->editing_vector[2] = vec[2];
  }
  if (has_property_data(but)) {
    if (RNA_property_value_type(but->prop_ref) == PROP_FLOAT) {
      int len = std::min(RNA_property_array_count(&but->prop_owner, but->prop_ref), 3);
      for (int i = 0; i < len; i++) {
        // Only the first three elements are written, so a fourth one, such as an alpha, keeps its
        // value.
        RNA_property_float_write_index(&but->prop_owner, but->prop_ref, i, vec[i]);
      }
    }
  }
  else if (but->data && but->datatype == DATA_CHAR) {
    unsigned char *cp = static_cast<unsigned char *>(but->data);
    for (int i = 0; i < 3; i++) {
      // The added half rounds to the nearest byte before the cast truncates: 0.5 gives 127.5 + 0.5
      // = 128, and 1.0 gives 255. Components are expected within 0..1, as nothing here limits
      // them.
      cp[i] = (unsigned char)(vec[i] * 255.0f + 0.5f);
    }
  }
  else if (but->data && but->datatype == DATA_FLOAT) {
    float *fp = static_cast<float *>(but->data);
    fp[0] = vec[0];
    fp[1] = vec[1];
    fp[2] = vec[2];
  }
}

// When there is a property, its type decides and the plain data type is ignored.
int ui_but_is_float(const uiBut *but)
{
  if (but->datatype == DATA_FLOAT && !but->prop_ref) {
    return 1;
  }
  return but->prop_ref && RNA_property_value_type(but->prop_ref) == PROP_FLOAT;
}

static int but_unit(const uiBut *but)
{
  return but->prop_ref ? RNA_SUBTYPE_UNIT(RNA_property_value_subtype(but->prop_ref)) : 0;
}

int ui_but_is_unit(const uiBut *but)
{
  Scene *scene = but_scene(but);
  int unit = but_unit(but);
  // Units need a scene for their settings. Time is never shown as a unit here, although
  // ui_but_unit_scale can convert it.
  if (!scene || unit == PROP_UNIT_NONE || unit == PROP_UNIT_TIME) {
    return 0;
  }
  if (unit == PROP_UNIT_ROTATION && (scene->unit.flag & 2)) {
    return 0;
  }
  // Rotation counts as a unit even when no unit system is chosen; the other kinds need a system.
  return (scene->unit.system != 0 || unit == PROP_UNIT_ROTATION) ? 1 : 0;
}

// Converts a stored value to unit-system size. The length scale applies once per dimension: with a
// scale of 0.1, a length of 2 becomes 0.2, an area of 2 becomes 0.02 and a volume of 2 becomes
// 0.002. Without a scene the value passes unchanged.
double ui_but_unit_scale(const uiBut *but, double value)
{
  Scene *scene = but_scene(but);
  if (!scene) {
    return value;
  }
  double s = scene->unit.scale_length;
  switch (but_unit(but)) {
    case PROP_UNIT_LENGTH:
      return value * s;
    case PROP_UNIT_AREA:
      return value * s * s;
    case PROP_UNIT_VOLUME:
      return value * s * s * s;
    case PROP_UNIT_TIME:
      // Turns frames into seconds: 48 frames at 24 per second with base 1 give 2. A rate of zero
      // would divide by zero, so the value is returned as it is.
      return scene->r.frs_sec ? value * scene->r.frs_sec_base / scene->r.frs_sec : value;
    default:
      return value;
  }
}

void ui_but_unit_string(const uiBut *but, char *buf, int len, double value, bool pad)
{
  Scene *scene = but_scene(but);
  int system = 0, split = 0;
  if (scene) {
    // A scale this close to zero would make lengths vanish, so it is replaced by 1. The repair is
    // stored in the scene itself, so drawing a button can change scene data.
    if (scene->unit.scale_length < 0.0001f) {
      scene->unit.scale_length = 1.0f;
    }
    system = scene->unit.system;
    split = scene->unit.flag & 1;
  }
  // At most four decimals are used, and a precision of zero stands for the default of two.
  int precision = std::min(int(but->extra2), 4);
  if (precision == 0) {
    precision = 2;
  }
  QKE_unit_format_value(buf, len, ui_but_unit_scale(but, value), precision, system,
                        RNA_SUBTYPE_UNIT_VALUE(but_unit(but)), split != 0, pad);
}

double ui_but_unit_step(const uiBut *but, double value, double step)
{
  Scene *scene = but_scene(but);
  int system = scene ? scene->unit.system : 0;
  double s = QKE_unit_closest_scalar(std::fabs(ui_but_unit_scale(but, value)), system,
                                     RNA_SUBTYPE_UNIT_VALUE(but_unit(but)));
  if (s > 0) {
    return s / ui_but_unit_scale(but, 1.0) * 100.0;
  }
  return step;
}

static bool is_text_type(int type)
{
  return type == BTYPE_TEXT || type == BTYPE_IDPOINTER || type == BTYPE_SEARCH_MENU;
}

static const char *float_format(float precision)
{
  switch (int(precision)) {
    case 0:
    case 3:
      return "%.3f";
    case 1:
      return "%.1f";
    case 2:
      return "%.2f";
    default:
      return "%.4f";
  }
}

// Gives the editable text without the label. Text bindings are tried first, then a driver
// expression, and only then the number, so a driven button offers its expression for editing. The
// buffer is emptied up front, so an unset binding yields an empty string.
void ui_but_get_string(uiBut *but, char *buf, int maxlen)
{
  if (maxlen <= 0) {
    return;
  }
  buf[0] = '\0';
  if (but->prop_ref && is_text_type(but->type)) {
    switch (RNA_property_value_type(but->prop_ref)) {
      case PROP_STRING: {
        char *text =
            RNA_property_string_read_alloc(&but->prop_owner, but->prop_ref, buf, maxlen);
        // The reader returns the caller's buffer when the text fits and a new block when it does
        // not. Only the new block may be freed, after as much as fits has been copied.
        if (text != buf) {
          ui_text_copy(buf, text, size_t(maxlen));
          MEM_free_block(text);
        }
        break;
      }
      case PROP_POINTER: {
        PointerRNA target = RNA_property_pointer_read(&but->prop_owner, but->prop_ref);
        if (target.data) {
          PropertyRNA *name_prop = RNA_struct_name_property(target.type);
          if (name_prop) {
            char *text = RNA_property_string_read_alloc(&target, name_prop, buf, maxlen);
            if (text != buf) {
              ui_text_copy(buf, text, size_t(maxlen));
              MEM_free_block(text);
            }
          }
        }
        break;
      }
      default:
        break;
    }
    return;
  }
  if (but->type == BTYPE_TEXT || but->type == BTYPE_SEARCH_MENU) {
    if (but->data) {
      ui_text_copy(buf, static_cast<const char *>(but->data), size_t(maxlen));
    }
    return;
  }
  if (but->type == BTYPE_IDPOINTER) {
    ID *id = but->idptr_slot ? *but->idptr_slot : nullptr;
    if (id) {
      // The first two characters of the name are skipped, so the text starts at the third.
      ui_text_copy(buf, id->name + 2, size_t(maxlen));
    }
    return;
  }
  if (ui_but_driver_expression_get(but, buf, maxlen)) {
    return;
  }
  double value = ui_but_get_value(but);
  if (!ui_but_is_float(but)) {
    snprintf(buf, size_t(maxlen), "%d", int(value));
  }
  else if (ui_but_is_unit(but)) {
    ui_but_unit_string(but, buf, maxlen, value, false);
  }
  else {
    snprintf(buf, size_t(maxlen), float_format(but->extra2), value);
  }
}

/* The field keeps its value; the user is told why (the interpreter's traceback, if any, went to
 * the terminal). */
static void number_refused(bContext *C, const char *text)
{
  /* Without a window manager (a block used on its own) there is no one to tell. */
  ReportList *session = CTX_get_wm_reports(C);
  if (!session) {
    return;
  }
  // A separate list carries just this message into the popup; it is cleared here once the popup
  // call returns. The session list receives its own copy and keeps it.
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  QKE_report_list_add_formatted(&reports, RPT_ERROR, "Not a number or expression: %s", text);
  uiReportsPopup(C, &reports);
  QKE_report_list_clear(&reports);
  QKE_report_list_add_formatted(session, RPT_ERROR, "Not a number or expression: %s", text);
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_INFO, nullptr);
}

// Returns 1 when the input was dealt with and 0 when it was refused. The order matters: text
// bindings take the string as it is, then a driver expression may claim it, and only what remains
// is evaluated as a number.
int ui_but_set_string(bContext *C, uiBut *but, const char *text)
{
  if (but->prop_ref && is_text_type(but->type)) {
    if (!RNA_property_is_editable(&but->prop_owner, but->prop_ref)) {
      return 0;
    }
    switch (RNA_property_value_type(but->prop_ref)) {
      case PROP_STRING:
        RNA_property_string_write(&but->prop_owner, but->prop_ref, text);
        return 1;
      case PROP_POINTER:
        // Empty text clears the pointer. Otherwise the name is looked up in the search collection,
        // and a name that is not found leaves the pointer unchanged.
        if (!text[0]) {
          RNA_property_pointer_write(&but->prop_owner, but->prop_ref, PointerRNA_NULL);
        }
        else if (but->search_ref) {
          PointerRNA item;
          if (RNA_property_collection_find_by_name(&but->search_owner, but->search_ref, text,
                                                    &item)) {
            RNA_property_pointer_write(&but->prop_owner, but->prop_ref, item);
          }
        }
        return 1;
      default:
        return 0;
    }
  }
  if (but->type == BTYPE_TEXT || but->type == BTYPE_SEARCH_MENU) {
    // For text buttons hard_max holds the buffer size, not a numeric limit. Below 1 there is no
    // room even for the terminator.
    if (but->data && but->hard_max >= 1) {
      ui_text_copy(static_cast<char *>(but->data), text, size_t(but->hard_max));
    }
    return 1;
  }
  if (but->type == BTYPE_IDPOINTER) {
    if (but->idptr_func) {
      but->idptr_func(C, text, but->idptr_slot);
    }
    return 1;
  }
  if (ui_but_driver_expression_set(but, text)) {
    return 1;
  }
  /* Longer text would be cut into a different number. */
  if (strlen(text) > 255) {
    return 0;
  }
  char str[256];
  ui_text_copy(str, text, sizeof(str));
  if (ui_but_is_unit(but)) {
    char shown[256];
    // The text now shown and the value of one unit give the replacement its context for turning
    // unit names into plain numbers before evaluation.
    ui_but_get_string(but, shown, sizeof(shown));
    Scene *scene = but_scene(but);
    QKE_unit_replace_string(str, sizeof(str), shown, ui_but_unit_scale(but, 1.0),
                            scene ? scene->unit.system : 0,
                            RNA_SUBTYPE_UNIT_VALUE(but_unit(but)));
  }
  double value = 0.0;
  if (!UI_button_expression_eval(C, str, &value)) {
    // Empty input is accepted as no change; only non-empty text that fails to evaluate is reported
    // and refused.
    if (text[0]) {
      number_refused(C, text);
      return 0;
    }
    return 1;
  }
  // The order is truncate, drop the sign, then clamp. Typing -12.7 into an integer button of type
  // BTYPE_NUMBER_ABS with limits 0..10 gives -12, then 12, then 10.
  if (!ui_but_is_float(but)) {
    value = double(int(value));
  }
  if (but->type == BTYPE_NUMBER_ABS) {
    value = std::fabs(value);
  }
  value = std::clamp(value, double(but->hard_min), double(but->hard_max));
  ui_but_set_value(but, value);
  return 1;
}

int ui_but_string_maxlen(const uiBut *but)
{
  if (but->type == BTYPE_TEXT || but->type == BTYPE_SEARCH_MENU) {
    return int(but->hard_max);
  }
  if (but->type == BTYPE_IDPOINTER) {
    return 22;
  }
  return UI_DRAWTEXT_SIZE;
}

void ui_but_update_select(uiBut *but)
{
  double v = ui_but_get_value(but);
  bool inverted = but->type == BTYPE_TOGGLE_N || but->type == BTYPE_ICONTOGGLE_N ||
                  but->type == BTYPE_OPTION_N;
  bool selected;
  if (but->usebit) {
    // Tests a single bit: value 5 with bit index 2 gives 5 >> 2 = 1, so the bit is on. The
    // inverted types show the opposite.
    bool on = ((long long)v >> but->bitindex) & 1;
    selected = inverted ? !on : on;
  }
  else {
    switch (but->type) {
      case BTYPE_TOGGLE:
      case BTYPE_TOGGLE_R:
      case BTYPE_TOGGLE3:
      case BTYPE_ICONTOGGLE:
      case BTYPE_TOGGLE_DUAL:
      case BTYPE_TOGGLE_BUT:
      case BTYPE_OPTION:
        selected = v != but->hard_min;
        break;
      case BTYPE_TOGGLE_N:
      case BTYPE_ICONTOGGLE_N:
      case BTYPE_OPTION_N:
        selected = v == 0.0;
        break;
      case BTYPE_RADIO:
      case BTYPE_LISTROW:
        selected = v == but->hard_max;
        break;
      default:
        // Other types keep their flag untouched. Key and hotkey buttons rely on this, since
        // ui_but_update reads the flag on them to tell whether they are waiting for a key.
        return;
    }
  }
  if (selected) {
    but->flag |= BUT_SELECT;
  }
  else {
    but->flag &= ~BUT_SELECT;
  }
}

/* The round numbers the soft range widens to. */
static double round_up(double a, double b)
{
  double r = pow(10.0, ceil(log10(a)));
  if (a <= 0.2 * r && b <= 0.2 * r) {
    return 0.2 * r;
  }
  if (a <= 0.5 * r && b <= 0.5 * r) {
    return 0.5 * r;
  }
  return r;
}

// The counterpart downward, with 5, 2 or 1 times the power of ten. For 30 and 100 the power is 10;
// 50 is above 30, so the result is 20. Here the smaller argument comes first.
static double round_down(double a, double b)
{
  double r = pow(10.0, floor(log10(a)));
  if (a >= 5.0 * r && b >= 5.0 * r) {
    return 5.0 * r;
  }
  if (a >= 2.0 * r && b >= 2.0 * r) {
    return 2.0 * r;
  }
  return r;
}

void ui_but_soft_range_update(uiBut *but, double value)
{
  if (!but->prop_ref) {
    return;
  }
  double m, M;
  PropertyType type = RNA_property_value_type(but->prop_ref);
  if (type == PROP_INT) {
    int smin, smax, step;
    RNA_property_int_soft_range(&but->prop_owner, but->prop_ref, &smin, &smax, &step);
    // The extreme values of the type mean that no soft limit was set; 10000 either way is used so
    // that a slider still has a workable range.
    m = smin == INT_MIN ? -10000.0 : smin;
    M = smax == INT_MAX ? 10000.0 : smax;
  }
  else if (type == PROP_FLOAT) {
    float smin, smax, step, precision;
    RNA_property_float_soft_range(&but->prop_owner, but->prop_ref, &smin, &smax, &step,
                                  &precision);
    m = smin == -FLT_MAX ? -10000.0 : smin;
    M = smax == FLT_MAX ? 10000.0 : smax;
  }
  else {
    return;
  }
  // The current value lies below the soft range, so the lower end moves to a round number at or
  // below it, but not past the hard minimum. Negative values are mirrored, which swaps the
  // rounding direction: -130 against -100 rounds 130 up to 200 and gives -200. The small tolerance
  // keeps float noise from widening the range.
  if (m > value + 1e-10) {
    double f = value >= 0 ? round_down(value, m) : -round_up(-value, -m);
    but->soft_min = float(std::max(f, double(but->hard_min)));
    but->soft_max = float(M);
  }
  else if (M < value - 1e-10) {
    // The same at the upper end: 130 against a soft maximum of 100 widens it to 200, unless the
    // hard maximum is lower.
    double f = value >= 0 ? round_up(value, M) : -round_down(-value, -M);
    but->soft_max = float(std::min(f, double(but->hard_max)));
    but->soft_min = float(m);
  }
  else {
    but->soft_min = float(m);
    but->soft_max = float(M);
  }
}

static bool consecutive_icons(const uiBut *but)
{
  return !but->prop_ref || (RNA_property_flags_get(but->prop_ref) & 0x1000);
}

static void drawtext_label_value(uiBut *but)
{
  double value = ui_but_get_value(but);
  char *out = but->drawtext;
  const size_t size = sizeof(but->drawtext);
  if (ui_but_is_float(but)) {
    // The largest float stands for infinity here. It is tested before units and decimals, which
    // would otherwise print a very long number.
    if (value == double(FLT_MAX)) {
      snprintf(out, size, "%sinf", but->label);
    }
    else if (value == double(-FLT_MAX)) {
      snprintf(out, size, "%s-inf", but->label);
    }
    else if (ui_but_is_unit(but)) {
      char unit[UI_DRAWTEXT_SIZE];
      ui_but_unit_string(but, unit, sizeof(unit), value, true);
      snprintf(out, size, "%s%s", but->label, unit);
    }
    else {
      const char *fmt;
      switch (int(but->extra2)) {
        case 0:
          // Without a set precision, small ranges get three decimals and larger ones two.
          fmt = but->hard_max < 10.001f ? "%s%.3f" : "%s%.2f";
          break;
        case 1:
          fmt = "%s%.1f";
          break;
        case 2:
          fmt = "%s%.2f";
          break;
        case 3:
          fmt = "%s%.3f";
          break;
        default:
          fmt = "%s%.4f";
          break;
      }
      snprintf(out, size, fmt, but->label, value);
    }
  }
  else {
    snprintf(out, size, "%s%d", but->label, int(value));
  }
  if (but->prop_ref && RNA_property_value_subtype(but->prop_ref) == PROP_PERCENTAGE) {
    size_t len = strlen(out);
    // The sign is added only if it and the terminator both fit, so a full buffer keeps its text as
    // it is.
    if (len + 1 < size) {
      out[len] = '%';
      out[len + 1] = '\0';
    }
  }
}

// Call this after a button or its data changes. It can write to the bound data, since values
// outside the hard limits are pulled back in, so it is more than a drawing step.
void ui_but_update(uiBut *but)
{
  ui_but_update_select(but);
  // The soft range stays fixed while the user edits; otherwise a slider's scale would shift under
  // the mouse during a drag.
  if (but->prop_ref && !but->editing_value && !but->editing_text && !but->editing_vector) {
    ui_but_soft_range_update(but, ui_but_get_value(but));
  }
  switch (but->type) {
    case BTYPE_SLIDER:
    case BTYPE_NUMBER:
    case BTYPE_NUMSLIDER:
    case BTYPE_HSVSLIDER:
    case BTYPE_SCROLL: {
      double v = ui_but_get_value(but);
      if (v < but->hard_min) {
        ui_but_set_value(but, but->hard_min);
      }
      else if (v > but->hard_max) {
        ui_but_set_value(but, but->hard_max);
      }
      break;
    }
    case BTYPE_NUMBER_ABS: {
      double v = std::fabs(ui_but_get_value(but));
      if (v < but->hard_min) {
        ui_but_set_value(but, but->hard_min);
      }
      else if (v > but->hard_max) {
        ui_but_set_value(but, but->hard_max);
      }
      break;
    }
    case BTYPE_ICONROW:
    case BTYPE_ICONTEXTROW:
      if (consecutive_icons(but)) {
        // The icon offset counts from the hard minimum: value 3 with a minimum of 1 picks offset
        // 2.
        but->iconofs = short(int(ui_but_get_value(but)) - int(but->hard_min));
      }
      break;
    case BTYPE_ICONTOGGLE:
    case BTYPE_ICONTOGGLE_N:
      if (consecutive_icons(but)) {
        // Relies on the flag refreshed at the top of this function, so that call has to stay
        // first.
        but->iconofs = (but->flag & BUT_SELECT) ? 1 : 0;
      }
      break;
    default:
      break;
  }

  char *out = but->drawtext;
  const size_t size = sizeof(but->drawtext);
  switch (but->type) {
    case BTYPE_NUMBER:
    case BTYPE_NUMSLIDER:
    case BTYPE_HSVSLIDER:
    case BTYPE_NUMBER_ABS:
      drawtext_label_value(but);
      break;
    case BTYPE_TEXT:
    case BTYPE_IDPOINTER:
    case BTYPE_SEARCH_MENU:
      if (!but->editing_text) {
        ui_text_copy(out, but->label, size);
        size_t len = strlen(out);
        // The value is appended after the label, in whatever room the label left.
        ui_but_get_string(but, out + len, int(size - len));
      }
      break;
    case BTYPE_LABEL:
      if (ui_but_is_float(but)) {
        int precision = int(but->extra2);
        const char *fmt = precision == 0 || precision == 2 ? "%s%.2f"
                          : precision == 1                 ? "%s%.1f"
                          : precision == 3                 ? "%s%.3f"
                                                           : "%s%.4f";
        snprintf(out, size, fmt, but->label, ui_but_get_value(but));
      }
      else {
        ui_text_copy(out, but->label, size);
      }
      break;
    case BTYPE_MENU:
    case BTYPE_ICONTEXTROW:
      // A button 24 units wide or less skips the lookup and leaves drawtext as it was.
      if (but->x2 - but->x1 > 24.0f) {
        uiMenuStringItemName(but->label, int(ui_but_get_value(but)), out, int(size));
      }
      break;
    case BTYPE_KEYEVENT:
      if (but->flag & BUT_SELECT) {
        snprintf(out, size, "%sPress a key", but->label);
      }
      else {
        snprintf(out, size, "%s%s", but->label, WM_event_type_name(int(ui_but_get_value(but))));
      }
      break;
    case BTYPE_HSVCUBE:
    case BTYPE_HSVCIRCLE: {
      float rgb[3];
      ui_get_but_vectorf(but, rgb);
      // Caches the colour as HSV in the button; no text is produced for these types.
      QVI_color_rgb_to_hsv(rgb[0], rgb[1], rgb[2], &but->hsv[0], &but->hsv[1], &but->hsv[2]);
      break;
    }
    case BTYPE_TOGGLE_DUAL:
      if (but->label[0]) {
        snprintf(out, size, "  %.397s", but->label);
      }
      else {
        out[0] = '\0';
      }
      break;
    case BTYPE_HOTKEY:
      if (but->flag & BUT_SELECT) {
        // The buffer is emptied first because strcat appends to what is there. With bits 0x1 and
        // 0x2 set, the text becomes "Shift Ctrl ".
        out[0] = '\0';
        if (but->hotkey_mods & 0x1) {
          strcat(out, "Shift ");
        }
        if (but->hotkey_mods & 0x2) {
          strcat(out, "Ctrl ");
        }
        if (but->hotkey_mods & 0x4) {
          strcat(out, "Alt ");
        }
        if (but->hotkey_mods & 0x8) {
          strcat(out, "Cmd ");
        }
        if (!(but->hotkey_mods & 0xf)) {
          strcpy(out, "Press a key  ");
        }
      }
      else {
        ui_text_copy(out, but->label, size);
      }
      break;
    default:
      ui_text_copy(out, but->label, size);
      break;
  }
  // Comes last so that the text being typed replaces whatever the switch produced, for any button
  // type.
  if (but->editing_text) {
    ui_text_copy(out, but->editing_text, size);
  }
}

void ui_but_reset_default(bContext *C, uiBut *but)
{
  if (but->prop_ref && RNA_property_is_editable(&but->prop_owner, but->prop_ref)) {
    if (RNA_property_reset_to_default(&but->prop_owner, but->prop_ref, -1)) {
      // Update handling runs only when the reset reports success, so a refused reset triggers
      // nothing.
      RNA_property_update_in_context(C, &but->prop_owner, but->prop_ref);
    }
  }
}

// Ctrl turns on the coarser steps, or turns them off when invert is set; shift then chooses
// between step1 and step2 and has no effect otherwise.
float uiSnapValueByModifiers(int shift, int ctrl, float value, float step0, float step1,
                             float step2, int invert)
{
  bool c = invert ? !ctrl : ctrl != 0;
  float step = !c ? step0 : (!shift ? step1 : step2);
  // A step of zero means no snapping, and it would also divide by zero below.
  if (step == 0.0f) {
    return value;
  }
  // Rounds to the nearest multiple: 7.3 with step 5 gives 5 * floor(1.96) = 5, and 7.6 gives 5 *
  // floor(2.02) = 10.
  return step * floorf(value / step + 0.5f);
}
