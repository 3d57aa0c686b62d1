/* Sensor panels in both drawings: the row common to all sensors (pulse modes, frequency, level,
 * tap, invert) and the settings of each sensor kind. */
#include "logic_panels.h"

#include "QKE_context.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"

#include "id_types.h"
#include "logic_types.h"
#include "object_types.h"

#include <initializer_list>

namespace
{

/* Rows 1 to 5 below the brick's row. */
constexpr int ROWS[] = {0, 21, 44, 68, 92, 116};

/* arg2 non-null: "Tap" was changed, else "Level". */
void level_tap_changed(bContext *, void *arg1, void *arg2)
{
  // Keeps Level and Tap from both staying on: the one just pressed wins and the other is cleared.
  // With Tap on, pressing Level makes both 1 and arg2 is null, so tap drops to 0. Switching either
  // one off fails this test and leaves the other alone.
  auto *sens = static_cast<bSensor *>(arg1);
  if (sens->level && sens->tap) {
    if (arg2) {
      sens->level = 0;
    }
    else {
      sens->tap = 0;
    }
  }
}

// Resets key codes outside 32 to 320 to 0, both ends being accepted: 31 and 321 become 0, while
// 320 stays. Since 0 itself is below 32, an unset key passes through unchanged. All three codes
// are checked whichever field was edited, and the loop goes over pointers so that the reset
// reaches the sensor and not a copy.
void key_fields_checked(bContext *, void *arg1, void *)
{
  auto *ks = static_cast<bKeyboardSensor *>(arg1);
  for (short *key : {&ks->key, &ks->qual, &ks->qual2}) {
    if (*key < 32 || *key > 320) {
      *key = 0;
    }
  }
}

// Shared by the Bone and Cons fields. An edit to either one hands over both names, because a
// constraint name has meaning only together with the bone it belongs to.
void armature_names_checked(bContext *C, void *arg1, void *)
{
  auto *as = static_cast<bArmatureSensor *>(arg1);
  logic_armature_names_check(C, as->posechannel, as->constraint);
}

// Draws row 1, which is the same for all sensor kinds. The panel passed in stays at the brick's
// own row, and r is a copy moved 21 down, so the caller can reuse its panel for the kind's rows.
void common_row(const LogicPanel &p, bSensor *sens)
{
  // Just a non-null marker for level_tap_changed; its value is not read. It is static because the
  // button keeps the address and the callback runs after this function has returned, when a local
  // would be gone.
  static int tap_flag = 1;
  uiBlock *block = p.block;
  const LogicPanel r{p.block, p.x, p.y - ROWS[1], p.width};
  uiBlockAlignStart(block);
  // Both pulse toggles edit the same short, this one through bit 1 and the next through bit 4, so
  // they can be on together and neither disturbs the other.
  uiButDefineIconBitShort(block, BTYPE_TOGGLE, 1, 1, ICON_DOTSUP, r.at(0.0f), r.y, 20, 19,
                          &sens->pulse, 0, 0, 0, 0,
                          "Activate TRUE level triggering (pulse mode)");
  uiButDefineIconBitShort(block, BTYPE_TOGGLE, 4, 1, ICON_DOTSDOWN, r.at(0.0f) + 20, r.y, 20, 19,
                          &sens->pulse, 0, 0, 0, 0,
                          "Activate FALSE level triggering (pulse mode)");
  // The two icon buttons take a fixed 40 units, so the field starts 40 further right and is 40
  // narrower, which keeps its right edge at the 0.4 mark at any panel width. If the 0.4 share is
  // 120, the field gets 80.
  uiButDefineShort(block, BTYPE_NUMBER, 1, "f:", r.at(0.0f) + 40, r.y, short(r.w(0.0f, 0.4f) - 40),
                   19, &sens->freq, 0, 10000, 0, 0,
                   "Delay between repeated pulses (in logic tics, 0 = no delay)");
  uiBlockAlignStop(block);
  uiBlockAlignStart(block);
  uiBut *but = uiButDefineShort(block, BTYPE_TOGGLE, 1, "Level", r.at(0.42f), r.y,
                                r.w(0.42f, 0.62f), 19, &sens->level, 0, 0, 0, 0,
                                "Level detector, trigger controllers of new states (only "
                                "applicable upon logic state transition)");
  // The null second argument tells the callback that Level was the button pressed; Tap passes the
  // address of tap_flag instead. Swapping the two would make the newly pressed button switch
  // itself off.
  uiButCallbackSet(but, level_tap_changed, sens, nullptr);
  but = uiButDefineShort(block, BTYPE_TOGGLE, 1, "Tap", r.at(0.62f), r.y, r.w(0.62f, 0.8f), 19,
                         &sens->tap, 0, 0, 0, 0,
                         "Trigger controllers only for an instant, even while the sensor remains "
                         "true");
  uiButCallbackSet(but, level_tap_changed, sens, &tap_flag);
  uiBlockAlignStop(block);
  // Needs no callback, since inverting can be combined with either Level or Tap.
  uiButDefineShort(block, BTYPE_TOGGLE, 1, "Inv", r.at(0.82f), r.y, r.w(0.82f, 1.0f), 19,
                   &sens->invert, 0, 0, 0, 0, "Invert the level (output) of this sensor");
}

// Wraps a key capture button so that the range check is always attached. The callback receives the
// whole sensor and not the single key, because it goes through all three codes.
uiBut *key_field(uiBlock *block, const char *label, int x, int y, int w, short *key,
                 bKeyboardSensor *ks, const char *tip)
{
  uiBut *but = uiButDefineKeyEvent(block, 1, label, x, y, short(w), 19, key, tip);
  uiButCallbackSet(but, key_fields_checked, ks, nullptr);
  return but;
}

// Lays out the keyboard rows, whose number depends on the All keys toggle. Row 2 is always there;
// the modifier row appears only while single keys are watched, and the two logging fields move up
// to fill its place otherwise.
int keyboard_rows(const LogicPanel &r, int y, bKeyboardSensor *ks)
{
  uiBlock *block = r.block;
  // Bit 1 of type is what the All keys toggle below writes, so a change shows in the arrangement
  // at the next redraw.
  const bool all_keys = ks->type & 1;
  uiButDefine(block, BTYPE_LABEL, 0, "Key", r.at(0.0f), y - ROWS[2], r.w(0.0f, 0.15f), 19,
              nullptr, 0, 0, 0, 0, "");
  uiButDefineBitShort(block, BTYPE_TOGGLE, 1, 1, "All keys", r.at(0.6f), y - ROWS[2],
                      r.w(0.6f, 1.0f), 19, &ks->type, 0, 0, 0, 0, "");
  // Index into ROWS of the first row still free. It becomes 4 when the modifier fields take row 3,
  // and next + 1 must stay within the table: 5 is its last index.
  int next = 3;
  if (!all_keys) {
    key_field(block, "", r.at(0.15f), y - ROWS[2], r.w(0.15f, 0.6f), &ks->key, ks, "Key code");
    uiButDefine(block, BTYPE_LABEL, 0, "Hold", r.at(0.0f), y - ROWS[3], r.w(0.0f, 0.15f), 19,
                nullptr, 0, 0, 0, 0, "");
    key_field(block, "", r.at(0.15f), y - ROWS[3], r.w(0.15f, 0.55f), &ks->qual, ks,
              "Modifier key code");
    key_field(block, "", r.at(0.6f), y - ROWS[3], r.w(0.6f, 1.0f), &ks->qual2, ks,
              "Second Modifier key code");
    next = 4;
  }
  // Outside the condition because keystrokes can be logged in both modes. With all keys on, the
  // two fields sit at offsets 68 and 92; otherwise at 92 and 116.
  logic_text_field(block, "LogToggle: ", r.at(0.0f), y - ROWS[next], r.w(0.0f, 1.0f),
                   ks->toggleName, 31,
                   "Property that indicates whether to log keystrokes as a string");
  logic_text_field(block, "Target: ", r.at(0.0f), y - ROWS[next + 1], r.w(0.0f, 1.0f),
                   ks->targetName, 31,
                   "Property that receives the keystrokes in case a string is logged");
  // Four more than the offset of the last row used: 92 gives 96 and 116 gives 120. Keep this in
  // step with next when rows are added.
  return all_keys ? 96 : 120;
}

// Fills row 3 according to the event type and, for the two axis types, also puts the threshold in
// row 2. That space is free because the index and type menus drawn by kind_rows end at 0.6 of the
// width.
void joystick_row3(const LogicPanel &r, int y, bJoystickSensor *js)
{
  uiBlock *block = r.block;
  const int y3 = y - ROWS[3];
  // With all events on, the choice of button, axis direction or hat direction is left out, while
  // the axis and hat numbers remain because they still select what to listen to.
  const bool all = js->flag & 1;
  // A single axis has no such toggle; its Number field begins at the left edge, where the toggle
  // would be.
  if (js->type != 3) {
    static const char *const all_labels[] = {"All Button Events", "All Axis Events",
                                             "All Hat Events"};
    // The range test guards the table lookup, so an unknown type falls back to "All" and never
    // indexes past the three entries. Type 1 with the flag set reads "All Axis Events"; with the
    // flag clear it reads "All".
    const char *label = all && js->type >= 0 && js->type <= 2 ? all_labels[int(js->type)]
                                                              : "All";
    uiButDefineBitShort(block, BTYPE_TOGGLE, 1, 1, label, r.at(0.0f), y3, r.w(0.0f, 0.3f), 19,
                        &js->flag, 0, 0, 0, 0,
                        "Triggered by all events on this joysticks current type "
                        "(axis/button/hat)");
  }
  switch (js->type) {
    case 0:
      if (!all) {
        uiButDefineInt(block, BTYPE_NUMBER, 1, "Number:", r.at(0.3f), y3, r.w(0.3f, 1.0f), 19,
                       &js->button, 0, 18, 0, 0, "Specify which button to use");
      }
      break;
    case 1:
      // Axis pairs are numbered from 1 here, unlike buttons, which start at 0.
      uiButDefineShort(block, BTYPE_NUMBER, 1, "Number:", r.at(0.3f), y3, r.w(0.3f, 0.6f), 19,
                       &js->axis, 1, 8, 0, 0,
                       "Specify which axis pair to use, 1 is useually the main direction input");
      uiButDefineInt(block, BTYPE_NUMBER, 1, "Threshold:", r.at(0.6f), y - ROWS[2],
                     r.w(0.6f, 1.0f), 19, &js->precision, 0, 32768, 0, 0,
                     "Specify the precision of the axis");
      if (!all) {
        // The stored numbers do not follow the order of the menu: right is 0, up 1, left 2 and
        // down 3. Reordering the entries is harmless, but renumbering them would change the
        // meaning of saved sensors.
        uiButDefineInt(block, BTYPE_MENU, 1,
                       "Type %t|Up Axis %x1 |Down Axis %x3|Left Axis %x2|Right Axis %x0",
                       r.at(0.6f), y3, r.w(0.6f, 1.0f), 19, &js->axisf, 0, 0, 0, 0,
                       "The direction of the axis, use 'All Events' to recieve events on any "
                       "direction");
      }
      break;
    case 3:
      // Uses axis_single and not axis, so the single axis number and the axis pair number are both
      // kept when the type is switched back and forth.
      uiButDefineShort(block, BTYPE_NUMBER, 1, "Number:", r.at(0.0f), y3, r.w(0.0f, 0.5f), 19,
                       &js->axis_single, 1, 16, 0, 0,
                       "Specify a single axis (verticle/horizontal/other) to detect");
      uiButDefineInt(block, BTYPE_NUMBER, 1, "Threshold:", r.at(0.6f), y - ROWS[2],
                     r.w(0.6f, 1.0f), 19, &js->precision, 0, 32768, 0, 0,
                     "Specify the precision of the axis");
      break;
    case 2:
      uiButDefineInt(block, BTYPE_NUMBER, 1, "Number:", r.at(0.3f), y3, r.w(0.3f, 0.6f), 19,
                     &js->hat, 1, 4, 0, 0, "Specify which hat to use");
      if (!all) {
        // The directions are bits, up 1, right 2, down 4 and left 8, and the diagonals are their
        // sums: up/right is 1 + 2 = 3 and down/left is 4 + 8 = 12.
        uiButDefineInt(block, BTYPE_MENU, 1,
                       "Direction%t|Up%x1|Down%x4|Left%x8|Right%x2|%l|Up/Right%x3|Down/"
                       "Left%x12|Up/Left%x9|Down/Right%x6",
                       r.at(0.6f), y3, r.w(0.6f, 1.0f), 19, &js->hatf, 0, 0, 0, 0,
                       "The direction of the hat, use 'All Events' to recieve events on any "
                       "direction");
      }
      break;
    default:
      break;
  }
}

/* The kind rows below the common row; returns the panel height. */
int kind_rows(const LogicPanel &r, Object *ob, bSensor *sens)
{
  uiBlock *block = r.block;
  const int y = r.y;
  // Offsets are taken from the brick's row, not from the common row, so row 2 is 44 below y. The
  // usual height returned is the last row's offset plus 4: 48 for one settings row, 72 for two and
  // 96 for three.
  const int y2 = y - ROWS[2], y3 = y - ROWS[3], y4 = y - ROWS[4];
  // The cases below read through data without testing it again, so a sensor that has none stops
  // here with the height of the common row alone. An Always sensor has no settings to read and is
  // handled by its own case.
  if (!sens->data && sens->type != SENS_ALWAYS) {
    return 24;
  }
  switch (sens->type) {
    case SENS_ALWAYS:
      return 24;
    case SENS_TOUCH: {
      auto *ts = static_cast<bTouchSensor *>(sens->data);
      // Passes the address of the material pointer, so that picking another material can replace
      // the reference held by the sensor.
      logic_id_field(block, ID_MA, "MA:", r.at(0.0f), y2, r.w(0.0f, 1.0f),
                     reinterpret_cast<ID **>(&ts->ma), "Only look for floors with this Material");
      return 48;
    }
    case SENS_NEAR: {
      auto *ns = static_cast<bNearSensor *>(sens->data);
      logic_text_field(block, "Property:", r.at(0.0f), y2, r.w(0.0f, 1.0f), ns->name, 31,
                       "Only look for Objects with this property");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Dist", r.at(0.0f), y3, r.w(0.0f, 0.5f), 19,
                       &ns->dist, 0, 1000, 0, 0, "Trigger distance");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Reset", r.at(0.5f), y3, r.w(0.5f, 1.0f), 19,
                       &ns->resetdist, 0, 1000, 0, 0, "Reset distance");
      return 72;
    }
    case SENS_KEYBOARD:
      return keyboard_rows(r, y, static_cast<bKeyboardSensor *>(sens->data));
    case SENS_PROPERTY: {
      auto *ps = static_cast<bPropertySensor *>(sens->data);
      uiButDefineInt(block, BTYPE_MENU, 1, "Type %t|Equal %x0|Not Equal %x1|Interval %x2|Changed %x3",
                     r.at(0.0f), y2, r.w(0.0f, 1.0f), 19, &ps->type, 0, 0, 0, 0, "Type");
      logic_text_field(block, "Prop: ", r.at(0.0f), y3, r.w(0.0f, 1.0f), ps->name, 31,
                       "Property name");
      // Min edits the same string as Value, so text typed for Equal turns up as Min after
      // switching to Interval. Changed, type 3, compares with nothing and gets no field, but the
      // height stays 96, so the panel does not jump when the type changes.
      if (ps->type == 2) {
        logic_text_field(block, "Min: ", r.at(0.0f), y4, r.w(0.0f, 0.5f), ps->value, 31,
                         "check for min value");
        logic_text_field(block, "Max: ", r.at(0.5f), y4, r.w(0.5f, 1.0f), ps->maxvalue, 31,
                         "check for max value");
      }
      else if (ps->type != 3) {
        logic_text_field(block, "Value: ", r.at(0.0f), y4, r.w(0.0f, 1.0f), ps->value, 31,
                         "check for value");
      }
      return 96;
    }
    case SENS_MOUSE: {
      auto *ms = static_cast<bMouseSensor *>(sens->data);
      // These are plain values and not a mask, though several are powers of two: Wheel Up is 5,
      // which does not mean left (1) plus right (4). Compare them with ==, as the test below does.
      uiButDefineShort(block, BTYPE_MENU, 1,
                       "Type %t|Left button %x1|Middle button %x2|Right button %x4|Wheel Up "
                       "%x5|Wheel Down %x6|Movement %x8|Mouse over %x16|Mouse over any%x32",
                       r.at(0.0f), y2, r.w(0.0f, 0.7f), 19, &ms->type, 0, 0, 0, 0,
                       "Specify the type of event this mouse sensor should trigger on");
      // The toggle belongs to "Mouse over any" alone; for other events the right 0.3 of the row
      // stays empty.
      if (ms->type == 32) {
        uiButDefineBitShort(block, BTYPE_TOGGLE, 1, 1, "Pulse", r.at(0.7f), y2, r.w(0.7f, 1.0f),
                            19, &ms->flag, 0, 0, 0, 0,
                            "Moving the mouse over a different object generates a pulse");
      }
      return 48;
    }
    case SENS_COLLISION: {
      auto *cs = static_cast<bCollisionSensor *>(sens->data);
      uiBlockAlignStart(block);
      // Pulse is bit 2 and M/P is bit 1 of the same mode, so code that changes one must leave the
      // other bit as it is.
      uiButDefineBitShort(block, BTYPE_TOGGLE, 2, 1, "Pulse", r.at(0.0f), y2, r.w(0.0f, 0.2f),
                          19, &cs->mode, 0, 0, 0, 0,
                          "Changes to the set of colliding objects generated pulses");
      uiButDefineBitShort(block, BTYPE_TOGGLE, 1, 1, "M/P", r.at(0.2f), y2, r.w(0.2f, 0.3f), 19,
                          &cs->mode, 0, 0, 0, 0, "Toggle collision on material or property");
      uiBlockAlignStop(block);
      // Material and property names are stored in separate buffers, so flipping M/P back and forth
      // loses neither text.
      if (cs->mode & 1) {
        logic_text_field(block, "Material:", r.at(0.3f), y2, r.w(0.3f, 1.0f), cs->materialName,
                         31, "Only look for Objects with this material");
      }
      else {
        logic_text_field(block, "Property:", r.at(0.3f), y2, r.w(0.3f, 1.0f), cs->name, 31,
                         "Only look for Objects with this property");
      }
      return 48;
    }
    case SENS_RADAR: {
      auto *rs = static_cast<bRadarSensor *>(sens->data);
      logic_text_field(block, "Prop:", r.at(0.0f), y2, r.w(0.0f, 0.6f), rs->name, 31,
                       "Only look for Objects with this property");
      // The positive axes are 0 to 2 in the order X, Y, Z, and the negative ones follow as 3 to 5.
      // The ray sensor's menu numbers its axes differently.
      uiButDefineShort(block, BTYPE_MENU, 1,
                       "Type %t|+X axis %x0|+Y axis %x1|+Z axis %x2|-X axis %x3|-Y axis %x4|-Z "
                       "axis %x5",
                       r.at(0.6f), y2, r.w(0.6f, 1.0f), 19, &rs->axis, 0, 0, 0, 0,
                       "Specify along which axis the radar cone is cast");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Ang:", r.at(0.0f), y3, r.w(0.0f, 0.5f), 19,
                       &rs->angle, 0, 179.9f, 0, 0, "Opening angle of the radar cone");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Dist:", r.at(0.5f), y3, r.w(0.5f, 1.0f), 19,
                       &rs->range, 0.01f, 10000, 0, 0, "Depth of the radar cone");
      return 72;
    }
    case SENS_RANDOM: {
      auto *rs = static_cast<bRandomSensor *>(sens->data);
      uiButDefineInt(block, BTYPE_NUMBER, 1, "Seed: ", r.at(0.0f), y2, r.w(0.0f, 1.0f), 19,
                     &rs->seed, 0, 1000, 0, 0,
                     "Initial seed of the generator. (Choose 0 for not random)");
      return 48;
    }
    case SENS_RAY: {
      auto *rs = static_cast<bRaySensor *>(sens->data);
      uiButDefineBitShort(block, BTYPE_TOGGLE, 1, 1, "M/P", r.at(0.0f), y2, r.w(0.0f, 0.15f), 19,
                          &rs->mode, 0, 0, 0, 0, "Toggle collision on material or property");
      // The same choice as for collision: bit 1 decides which of two separate name buffers is
      // edited.
      if (rs->mode & 1) {
        logic_text_field(block, "Material:", r.at(0.15f), y2, r.w(0.15f, 1.0f), rs->matname, 31,
                         "Only look for Objects with this material");
      }
      else {
        logic_text_field(block, "Property:", r.at(0.15f), y2, r.w(0.15f, 1.0f), rs->propname, 31,
                         "Only look for Objects with this property");
      }
      // X-Ray is bit 2 of the mode that also holds M/P in bit 1, so the two toggles work
      // independently.
      uiButDefineBitShort(block, BTYPE_TOGGLE, 2, 1, "X", r.at(0.0f), y3, r.w(0.0f, 0.1f), 19,
                          &rs->mode, 0, 0, 0, 0,
                          "Toggle X-Ray option (see through objects that don't have the "
                          "property)");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Range", r.at(0.1f), y3, r.w(0.1f, 0.6f), 19,
                       &rs->range, 0.01f, 10000, 0, 0,
                       "Sense objects no farther than this distance");
      // Here +Y is 0 and +X is 1, the reverse of the radar menu, while the other four values
      // agree. An axis value therefore can't be copied between the two sensor kinds unchanged.
      uiButDefineInt(block, BTYPE_MENU, 1,
                     "Type %t|+ X axis %x1|+ Y axis %x0|+ Z axis %x2|- X axis %x3|- Y axis "
                     "%x4|- Z axis %x5",
                     r.at(0.6f), y3, r.w(0.6f, 1.0f), 19, &rs->axisflag, 0, 0, 0, 0,
                     "Specify along which axis the ray is cast");
      return 72;
    }
    case SENS_MESSAGE: {
      auto *ms = static_cast<bMessageSensor *>(sens->data);
      logic_text_field(block, "Subject: ", r.at(0.0f), y2, r.w(0.0f, 1.0f), ms->subject, 31,
                       "Optional subject filter: only accept messages with this subject, or "
                       "empty for all");
      return 48;
    }
    case SENS_JOYSTICK: {
      auto *js = static_cast<bJoystickSensor *>(sens->data);
      // Index and type are single-byte fields, hence the char variant of the button; a wider one
      // would write over neighbouring members.
      uiButDefineChar(block, BTYPE_NUMBER, 1, "Index:", r.at(0.0f), y2, r.w(0.0f, 0.3f), 19,
                      &js->joyindex, 0, 7, 0, 0, "Specify which joystick to use");
      uiButDefineChar(block, BTYPE_MENU, 1, "Type %t|Button %x0|Axis %x1|Single Axis %x3|Hat%x2",
                      r.at(0.3f), y2, r.w(0.3f, 0.6f), 19, &js->type, 0, 0, 0, 0,
                      "The type of event this joystick sensor is triggered on");
      // Runs for all types, and the height is 72 whether or not it finds something to draw, so
      // changing the type does not resize the panel.
      joystick_row3(r, y, js);
      return 72;
    }
    case SENS_ACTUATOR: {
      auto *as = static_cast<bActuatorSensor *>(sens->data);
      logic_text_field(block, "Act: ", r.at(0.0f), y2, r.w(0.0f, 1.0f), as->name, 31,
                       "Actuator name, actuator active state modifications will be detected");
      return 48;
    }
    case SENS_DELAY: {
      auto *ds = static_cast<bDelaySensor *>(sens->data);
      uiButDefineShort(block, BTYPE_NUMBER, 1, "Delay", r.at(0.0f), y2, r.w(0.0f, 0.4f), 19,
                       &ds->delay, 0, 5000, 0, 0,
                       "Delay in number of logic tics before the positive trigger (default 60 "
                       "per second)");
      uiButDefineShort(block, BTYPE_NUMBER, 1, "Dur", r.at(0.4f), y2, r.w(0.4f, 0.8f), 19,
                       &ds->duration, 0, 5000, 0, 0,
                       "If >0, delay in number of logic tics before the negative trigger "
                       "following the positive trigger");
      // With Delay 60 and Dur 30 at 60 tics per second, the positive trigger comes after one
      // second, the negative one half a second later, and with REP on the cycle starts again after
      // 90 tics.
      uiButDefineBitShort(block, BTYPE_TOGGLE, 1, 1, "REP", r.at(0.8f), y2, r.w(0.8f, 1.0f), 19,
                          &ds->flag, 0, 0, 0, 0,
                          "Toggle repeat option. If selected, the sensor restarts after "
                          "Delay+Dur logic tics");
      return 48;
    }
    case SENS_ARMATURE: {
      auto *as = static_cast<bArmatureSensor *>(sens->data);
      // On other object types there are no bones to name, so the settings stay blank while the
      // panel keeps its full height of 70.
      if (ob->type != OB_ARMATURE) {
        return 70;
      }
      uiBut *but = logic_text_field(block, "Bone: ", r.at(0.0f), y2, r.w(0.0f, 0.5f),
                                    as->posechannel, 31,
                                    "Bone on which you want to check a constraint");
      // Checks the bone and constraint together after an edit; the Cons field gets the same
      // callback and sensor.
      uiButCallbackSet(but, armature_names_checked, as, nullptr);
      but = logic_text_field(block, "Cons: ", r.at(0.5f), y2, r.w(0.5f, 1.0f), as->constraint,
                             31, "Name of the constraint you want to control");
      uiButCallbackSet(but, armature_names_checked, as, nullptr);
      // This row sits at 66 and not at the 68 of ROWS[3], which is why the panel height is 70
      // instead of 72.
      uiButDefineInt(block, BTYPE_MENU, 1,
                     "Type %t|State changed %x0|Lin error below %x1|Lin error above %x2|Rot "
                     "error below %x3|Rot error above %x4",
                     r.at(0.0f), y - 66, r.w(0.0f, 0.5f), 19, &as->type, 0, 0, 0, 0, "Type");
      // "State changed" has no error to compare, so the threshold appears for the other four tests
      // only.
      if (as->type != 0) {
        uiButDefineFloat(block, BTYPE_NUMBER, 1, "Value: ", r.at(0.5f), y - 66, r.w(0.5f, 1.0f),
                         19, &as->value, -10000, 10000, 0, 0, "Test the error against this value");
      }
      return 70;
    }
    default:
      /* a kind this version does not know: an empty panel */
      return 24;
  }
}

} // namespace

// Draws one sensor at fixed coordinates and returns the height of its rectangle, so the caller
// knows how much room it took. Both helpers get the same panel: common_row steps down to row 1 by
// itself, and kind_rows counts from the same y, starting at row 2.
int logic_sensor_panel_old_style(bContext *, uiBlock *block, Object *ob, bSensor *sens, int x,
                                 int y, int width)
{
  /* the kind's height decides the rectangle, so lay the buttons out first */
  const LogicPanel row{block, x, y, width};
  common_row(row, sens);
  const int height = kind_rows(row, ob, sens);
  logic_panel_rect(x, y, width, height);
  return height;
}

// The automatic layout version: values are edited by property name through ptr, and the sensor's
// own structs are read just to decide what to show. No heights are computed here. The object is
// needed for searches among its properties, actuators and bones.
void logic_sensor_panel_layout(uiLayout *layout, PointerRNA *ptr, Object *ob)
{
  auto *sens = static_cast<bSensor *>(ptr->data);
  uiLayout *box = uiLayoutBoxItem(layout);
  // Three groups share this split: pulse modes with frequency, then Level with Tap, then Invert.
  uiLayout *split = uiLayoutSplitItem(box, 0.45f, false);
  uiLayout *row = uiLayoutRow(split, true);
  uiItemR(row, ptr, "pulse_true_level", 0, "", ICON_DOTSUP);
  uiItemR(row, ptr, "pulse_false_level", 0, "", ICON_DOTSDOWN);
  uiItemR(row, ptr, "frequency", 0, "Freq", 0);
  row = uiLayoutRow(split, true);
  uiItemR(row, ptr, "level", PROP_ITEM_TOGGLE, nullptr, 0);
  uiItemR(row, ptr, "tap", PROP_ITEM_TOGGLE, nullptr, 0);
  row = uiLayoutRow(split, true);
  uiItemR(row, ptr, "invert", PROP_ITEM_TOGGLE, "Invert", 0);

  // Made before the data test, so a sensor without data, an Always sensor or an unknown kind still
  // shows an empty settings box under the common one.
  box = uiLayoutBoxItem(layout);
  if (!sens->data && sens->type != SENS_ALWAYS) {
    return;
  }
  switch (sens->type) {
    case SENS_TOUCH:
      uiItemR(box, ptr, "material", 0, nullptr, 0);
      break;
    case SENS_NEAR:
      uiItemR(box, ptr, "property", 0, nullptr, 0);
      row = uiLayoutRow(box, true);
      uiItemR(row, ptr, "distance", 0, nullptr, 0);
      uiItemR(row, ptr, "reset_distance", 0, nullptr, 0);
      break;
    case SENS_KEYBOARD: {
      auto *ks = static_cast<bKeyboardSensor *>(sens->data);
      const bool all_keys = ks->type & 1;
      row = uiLayoutRow(box, false);
      uiItemLabel(row, "Key:", 0);
      // The key field gets a row of its own inside the outer row, so that dimming it does not also
      // dim the All Keys toggle beside it, which is the way back to single keys.
      uiLayout *key = uiLayoutRow(row, false);
      uiLayoutActiveSet(key, !all_keys);
      uiItemR(key, ptr, "key", PROP_ITEM_KEY_CAPTURE, "", 0);
      uiItemR(row, ptr, "all_keys", PROP_ITEM_TOGGLE, nullptr, 0);
      // Groups both modifier rows so that one call dims them together. The fixed-coordinate
      // drawing leaves them out instead.
      uiLayout *col = uiLayoutColumn(box, false);
      uiLayoutActiveSet(col, !all_keys);
      row = uiLayoutRow(col, false);
      uiItemLabel(row, "First Modifier:", 0);
      uiItemR(row, ptr, "modifier_key", PROP_ITEM_KEY_CAPTURE, "", 0);
      row = uiLayoutRow(col, false);
      uiItemLabel(row, "Second Modifier:", 0);
      uiItemR(row, ptr, "second_modifier_key", PROP_ITEM_KEY_CAPTURE, "", 0);
      // Added to the box and not to the dimmed column, as logging also works with all keys. The
      // search offers names from ob's properties.
      logic_item_property_search(box, ptr, "target", ob, nullptr);
      logic_item_property_search(box, ptr, "log", ob, nullptr);
      break;
    }
    case SENS_PROPERTY: {
      auto *ps = static_cast<bPropertySensor *>(sens->data);
      uiItemR(box, ptr, "evaluation_type", 0, nullptr, 0);
      logic_item_property_search(box, ptr, "property", ob, nullptr);
      // Equal and Not Equal take one value, Interval takes two, and Changed needs none.
      if (ps->type == 0 || ps->type == 1) {
        uiItemR(box, ptr, "value", 0, nullptr, 0);
      }
      else if (ps->type == 2) {
        row = uiLayoutRow(box, false);
        uiItemR(row, ptr, "min_value", 0, nullptr, 0);
        uiItemR(row, ptr, "max_value", 0, nullptr, 0);
      }
      break;
    }
    case SENS_MOUSE:
      uiItemR(box, ptr, "mouse_event", 0, nullptr, 0);
      break;
    case SENS_COLLISION: {
      auto *cs = static_cast<bCollisionSensor *>(sens->data);
      split = uiLayoutSplitItem(box, 0.3f, false);
      row = uiLayoutRow(split, true);
      uiItemR(row, ptr, "pulse", PROP_ITEM_TOGGLE, nullptr, 0);
      uiItemR(row, ptr, "collision_type", PROP_ITEM_TOGGLE, nullptr, 0);
      // Picks the property to show by the same mode bit that the collision_type toggle edits, so
      // the field follows the toggle.
      uiItemR(split, ptr, (cs->mode & 1) ? "material" : "property", 0, nullptr, 0);
      break;
    }
    case SENS_RADAR:
      uiItemR(box, ptr, "property", 0, nullptr, 0);
      uiItemR(box, ptr, "axis", 0, nullptr, 0);
      row = uiLayoutRow(box, false);
      uiItemR(row, ptr, "angle", 0, nullptr, 0);
      uiItemR(row, ptr, "distance", 0, nullptr, 0);
      break;
    case SENS_RANDOM:
      uiItemR(box, ptr, "seed", 0, nullptr, 0);
      break;
    case SENS_RAY: {
      auto *rs = static_cast<bRaySensor *>(sens->data);
      split = uiLayoutSplitItem(box, 0.3f, false);
      uiItemR(split, ptr, "ray_type", 0, "", 0);
      // Shown without a label, since the ray_type menu beside it already says whether the name is
      // a material or a property.
      uiItemR(split, ptr, (rs->mode & 1) ? "material" : "property", 0, "", 0);
      split = uiLayoutSplitItem(box, 0.3f, false);
      uiItemR(split, ptr, "axis", 0, "", 0);
      row = uiLayoutRow(split, false);
      uiItemR(row, ptr, "range", 0, nullptr, 0);
      uiItemR(row, ptr, "x_ray_mode", PROP_ITEM_TOGGLE, nullptr, 0);
      break;
    }
    case SENS_MESSAGE:
      uiItemR(box, ptr, "subject", 0, nullptr, 0);
      break;
    case SENS_JOYSTICK: {
      auto *js = static_cast<bJoystickSensor *>(sens->data);
      const bool all = js->flag & 1;
      uiItemR(box, ptr, "joystick_index", 0, nullptr, 0);
      uiItemR(box, ptr, "event_type", 0, nullptr, 0);
      // Declared ahead of the inner switch because its cases share it; a declaration with an
      // initialiser inside one case could not be jumped over to reach the next label.
      uiLayout *col;
      switch (js->type) {
        case 0:
          uiItemR(box, ptr, "all_events", 0, nullptr, 0);
          // All Events dims the button number here, where the fixed-coordinate drawing removes it.
          // The axis and hat cases treat their direction the same way.
          col = uiLayoutColumn(box, false);
          uiLayoutActiveSet(col, !all);
          uiItemR(col, ptr, "button_number", 0, nullptr, 0);
          break;
        case 1:
          // Number and threshold stay outside the dimmed column because they matter with all
          // events on as well.
          row = uiLayoutRow(box, false);
          uiItemR(row, ptr, "axis_number", 0, nullptr, 0);
          uiItemR(row, ptr, "axis_threshold", 0, nullptr, 0);
          uiItemR(box, ptr, "all_events", 0, nullptr, 0);
          col = uiLayoutColumn(box, false);
          uiLayoutActiveSet(col, !all);
          uiItemR(col, ptr, "axis_direction", 0, nullptr, 0);
          break;
        case 2:
          uiItemR(box, ptr, "hat_number", 0, nullptr, 0);
          uiItemR(box, ptr, "all_events", 0, nullptr, 0);
          col = uiLayoutColumn(box, false);
          uiLayoutActiveSet(col, !all);
          uiItemR(col, ptr, "hat_direction", 0, nullptr, 0);
          break;
        case 3:
          // A single axis has no All Events toggle and no direction, so nothing needs dimming.
          row = uiLayoutRow(box, false);
          uiItemR(row, ptr, "single_axis_number", 0, nullptr, 0);
          uiItemR(row, ptr, "axis_threshold", 0, nullptr, 0);
          break;
        default:
          break;
      }
      break;
    }
    case SENS_ACTUATOR: {
      // The sensor's actuator is picked from a list that belongs to the object and not to the
      // sensor, so a second RNA pointer is set up over ob to reach its actuators collection.
      PointerRNA game;
      RNA_pointer_make(&ob->id, RNA_struct_find("GameObjectSettings"), ob, &game);
      uiItemPointerR(box, ptr, "actuator", &game, "actuators", nullptr, 0);
      break;
    }
    case SENS_DELAY:
      row = uiLayoutRow(box, false);
      uiItemR(row, ptr, "delay", 0, nullptr, 0);
      uiItemR(row, ptr, "duration", 0, nullptr, 0);
      uiItemR(row, ptr, "repeat", 0, nullptr, 0);
      break;
    case SENS_ARMATURE: {
      // Tested before the bone fields are built, since they look up names in ob's armature; other
      // objects get an explanation in their place.
      if (ob->type != OB_ARMATURE) {
        uiItemLabel(box, "Sensor only available for armatures", 0);
        break;
      }
      auto *as = static_cast<bArmatureSensor *>(sens->data);
      // Takes the current bone name along with the object, because the constraints on offer depend
      // on the bone.
      logic_item_bone_constraint(box, ptr, ob, as->posechannel);
      row = uiLayoutRow(box, false);
      uiItemR(row, ptr, "test_type", 0, nullptr, 0);
      uiItemR(row, ptr, "value", 0, nullptr, 0);
      break;
    }
    default:
      break;
  }
}
