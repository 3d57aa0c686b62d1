/* Actuator panels of the kinds that move or animate the object or play sound: Motion, Ipo,
 * Camera, Sound, Constraint, Action, Shape Action and Armature; and the dispatch to every
 * actuator kind's panel in both drawings. */
#include "logic_panels.h"

#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_templates.h"

#include "id_types.h"
#include "logic_types.h"
#include "object_types.h"
#include "sound_types.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

constexpr int OB_DYNAMIC = 1; /* Object.gameflag */

/* ---- Motion ---- */

void motion_type_changed(bContext *, void *arg1, void *)
{
  // The menu writes the new type straight into the data, while otype still holds the value
  // motion_panel recorded when it last drew. Equal values mean the same entry was picked again,
  // and the settings are then kept.
  auto *oa = static_cast<bObjectActuator *>(arg1);
  if (oa->type == oa->otype) {
    return;
  }
  // The reset below wipes both type fields, so the new type is saved first. The reset itself is
  // needed because the two motion types read the same members differently: forcerot is a torque or
  // the three servo coefficients, dloc and drot are offsets or force limits, and bits 2, 4 and 8
  // of flag are local switches or axis limits.
  const short type = oa->type;
  *oa = bObjectActuator{};
  oa->type = oa->otype = type;
  if (type == 1) {
    // The starting coefficients follow the ratio that servo_integral_changed keeps: 60 times 0.5
    // is 30. Flag 16 makes the target velocity local and leaves the three axis limits off.
    oa->forcerot[0] = 30.0f;
    oa->forcerot[1] = 0.5f;
    oa->forcerot[2] = 0.0f;
    oa->flag = 16;
  }
  else {
    // 15 is 1 + 2 + 4 + 8, so force, torque, location and rotation start as local, while the
    // velocity bits 16 and 32 start cleared.
    oa->flag = 15;
  }
}

// Moving the integral slider overwrites the proportional coefficient with 60 times its value, for
// example 0.5 gives 30. The slider ends at 3, which gives 180 and stays within the 0 to 200 of the
// proportional slider. That one has no callback, so it can still be tuned alone afterwards.
void servo_integral_changed(bContext *, void *arg1, void *)
{
  auto *oa = static_cast<bObjectActuator *>(arg1);
  oa->forcerot[0] = 60.0f * oa->forcerot[1];
}

// One labelled row of three numbers and a local toggle. The pointer v must lead to three
// consecutive floats, and local_bit is the one bit of the shared flag that this row may change, so
// each row of a panel needs its own.
void vector_row(const LogicPanel &p, int y, const char *label, const char *tip, float *v, float min,
                float max, short *flag, int local_bit, const char *local_tip)
{
  uiButDefine(p.block, BTYPE_LABEL, 0, label, p.at(0.0f), y, p.w(0.0f, 0.15f), 19, nullptr, 0, 0,
              0, 0, tip);
  uiBlockAlignStart(p.block);
  for (int i = 0; i < 3; i++) {
    // The fields start at 0.15, 0.4 and 0.65 of the inner width; the third ends at 0.9, just
    // before the toggle at 0.92.
    const float from = 0.15f + 0.25f * float(i);
    uiButDefineFloat(p.block, BTYPE_NUMBER, 1, "", p.at(from), y, p.w(from, from + 0.25f), 19,
                     &v[i], min, max, 10, 0, "");
  }
  uiBlockAlignStop(p.block);
  uiButDefineBitShort(p.block, BTYPE_TOGGLE, local_bit, 1, "L", p.at(0.92f), y, p.w(0.92f, 1.0f),
                      19, flag, 0, 0, 0, 0, local_tip);
}

int motion_panel(const LogicPanel &p, Object *ob, bObjectActuator *oa)
{
  uiBlock *block = p.block;
  const int y = p.y;
  // Recorded on every draw, before the menu can write a new type, so that motion_type_changed can
  // tell a real change from picking the same entry.
  oa->otype = oa->type;
  uiBut *but = uiButDefineShort(block, BTYPE_MENU, 1,
                                "Motion Type %t|Simple motion %x0|Servo Control %x1", p.at(0.0f),
                                y - 23, p.w(0.0f, 1.0f), 19, &oa->type, 0, 0, 0, 0, "");
  uiButCallbackSet(but, motion_type_changed, oa, nullptr);
  if (oa->type == 0) {
    vector_row(p, y - 45, "Loc", "Sets the location", oa->dloc, -10000, 10000, &oa->flag, 4,
               "Local transformation");
    vector_row(p, y - 64, "Rot", "Sets the rotation", oa->drot, -10000, 10000, &oa->flag, 8,
               "Local transformation");
    // Only dynamic objects get the physics rows. For others the panel ends 8 below the row at y -
    // 64, and the stored force and velocity values are kept though they are not drawn.
    if (!(ob->gameflag & OB_DYNAMIC)) {
      return 72;
    }
    // Each row below passes its own local bit: 1 for force, 2 for torque, 16 for linear and 32 for
    // angular velocity. Together with 4 and 8 above and 64 for the add toggle they share one flag.
    vector_row(p, y - 87, "Force", "Sets the force", oa->forceloc, -10000, 10000, &oa->flag, 1,
               "Local transformation");
    vector_row(p, y - 106, "Torque", "Sets the torque", oa->forcerot, -10000, 10000, &oa->flag,
               2, "Local transformation");
    vector_row(p, y - 129, "LinV", "Sets the linear velocity", oa->linearvelocity, -10000, 10000,
               &oa->flag, 16, "Local transformation");
    uiButDefineBitShort(block, BTYPE_TOGGLE, 64, 1, "add", p.at(0.84f), y - 129,
                        p.w(0.84f, 0.92f), 19, &oa->flag, 0, 0, 0, 0, "Toggles between ADD and SET linV");
    vector_row(p, y - 148, "AngV", "Sets the angular velocity", oa->angularvelocity, -10000,
               10000, &oa->flag, 32, "Local transformation");
    uiButDefine(block, BTYPE_LABEL, 0, "Damp", p.at(0.0f), y - 171, p.w(0.0f, 0.15f), 19, nullptr,
                0, 0, 0, 0, "Number of frames to reach the target velocity");
    uiButDefineShort(block, BTYPE_NUMBER, 1, "", p.at(0.15f), y - 171, p.w(0.15f, 0.4f), 19,
                     &oa->damping, 0, 1000, 0, 0, "Number of frames to reach the target velocity");
    // The lowest row sits at y - 171, which leaves 4 below it. A row added here must raise this
    // height as well, or it falls outside the rectangle drawn by the caller.
    return 175;
  }
  uiButDefine(block, BTYPE_LABEL, 0, "Ref", p.at(0.0f), y - 45, p.w(0.0f, 0.15f), 19, nullptr, 0,
              0, 0, 0, "");
  // The field works on ID pointers, so the cast relies on the ID being at the start of the object
  // struct. An object takes no user from this slot.
  logic_id_field(block, ID_OB, "OB:", p.at(0.15f), y - 45, p.w(0.15f, 1.0f),
                 reinterpret_cast<ID **>(&oa->reference),
                 "Reference object for velocity calculation, leave empty for world reference");
  vector_row(p, y - 68, "linV",
             "Sets the target relative linear velocity, it will be achieved by automatic "
             "application of force. Null velocity is a valid target",
             oa->linearvelocity, -10000, 10000, &oa->flag, 16,
             "Velocity is defined in local coordinates");
  uiButDefine(block, BTYPE_LABEL, 0, "Limit", p.at(0.0f), y - 91, p.w(0.0f, 0.15f), 19, nullptr,
              0, 0, 0, 0,
              "Select if the force needs to be limited along certain axis (local or global "
              "depending on LinV Local flag)");
  static const char *const axes[] = {"X", "Y", "Z"};
  static const char *const limit_tips[] = {"Set limit to force along the X axis",
                                           "Set limit to force along the Y axis",
                                           "Set limit to force along the Z axis"};
  // The shift gives bits 2, 4 and 8 for X, Y and Z. Simple motion uses the same bits as local
  // switches for torque, location and rotation, which is why a type change has to reset the flag.
  for (int i = 0; i < 3; i++) {
    const float from = 0.15f + 0.25f * float(i);
    uiButDefineBitShort(block, BTYPE_TOGGLE, 2 << i, 1, axes[i], p.at(from), y - 91,
                        p.w(from, from + 0.25f), 19, &oa->flag, 0, 0, 0, 0, limit_tips[i]);
  }
  uiButDefine(block, BTYPE_LABEL, 0, "Max", p.at(0.0f), y - 110, p.w(0.0f, 0.15f), 19, nullptr, 0,
              0, 0, 0, "Set the upper limit for force");
  uiButDefine(block, BTYPE_LABEL, 0, "Min", p.at(0.0f), y - 129, p.w(0.0f, 0.15f), 19, nullptr, 0,
              0, 0, 0, "Set the lower limit for force");
  // Upper limits are kept in dloc and lower limits in drot. Only axes whose limit bit is set get
  // their two fields: with flag 20 (16 + 4) just the Y column appears. Switching a limit off hides
  // the numbers without clearing them.
  for (int i = 0; i < 3; i++) {
    if (!(oa->flag & (2 << i))) {
      continue;
    }
    const float from = 0.15f + 0.25f * float(i);
    uiButDefineFloat(block, BTYPE_NUMBER, 1, "", p.at(from), y - 110, p.w(from, from + 0.25f), 19,
                     &oa->dloc[i], -10000, 10000, 10, 0, "");
    uiButDefineFloat(block, BTYPE_NUMBER, 1, "", p.at(from), y - 129, p.w(from, from + 0.25f), 19,
                     &oa->drot[i], -10000, 10000, 10, 0, "");
  }
  uiButDefine(block, BTYPE_LABEL, 0, "Servo", p.at(0.0f), y - 152, p.w(0.0f, 0.15f), 19, nullptr,
              0, 0, 0, 0, "Coefficients of the PID servo controller");
  // The coefficients lie in forcerot in the order proportional, integral, derivative. The callback
  // of the integral slider depends on that order, as it writes element 0 from element 1.
  uiButDefineFloat(block, BTYPE_NUMSLIDER, 1, "P: ", p.at(0.15f), y - 152, p.w(0.15f, 1.0f), 19,
                   &oa->forcerot[0], 0, 200, 100, 0,
                   "Proportional coefficient, typical value is 60x Integral coefficient");
  uiButDefine(block, BTYPE_LABEL, 0, "Slow", p.at(0.15f), y - 171, p.w(0.15f, 0.25f), 19, nullptr,
              0, 0, 0, 0, "Low value of I coefficient correspond to slow response");
  but = uiButDefineFloat(block, BTYPE_NUMSLIDER, 1, " I : ", p.at(0.25f), y - 171,
                         p.w(0.25f, 0.9f), 19, &oa->forcerot[1], 0, 3, 1, 0,
                         "Integral coefficient, low value (0.01) for slow response, high value "
                         "(0.5) for fast response");
  uiButCallbackSet(but, servo_integral_changed, oa, nullptr);
  uiButDefine(block, BTYPE_LABEL, 0, "Fast", p.at(0.9f), y - 171, p.w(0.9f, 1.0f), 19, nullptr, 0,
              0, 0, 0, "High value of I coefficient correspond to fast response");
  uiButDefineFloat(block, BTYPE_NUMSLIDER, 1, "D: ", p.at(0.15f), y - 190, p.w(0.15f, 1.0f), 19,
                   &oa->forcerot[2], -100, 100, 100, 0,
                   "Derivate coefficient, not required, high values can cause instability");
  return 195;
}

/* ---- Ipo ---- */

void ipo_force_add_changed(bContext *, void *arg1, void *arg2)
{
  // Force (1) and Add (32) exclude each other, and arg2 tells which of the two was clicked. If
  // that bit is now set, the other is cleared: flag 32 with Force switched on becomes 33 and then
  // 1. Switching a bit off changes nothing else, so both may be off.
  auto *ia = static_cast<bIpoActuator *>(arg1);
  const short changed = short(reinterpret_cast<intptr_t>(arg2));
  if (ia->flag & changed) {
    ia->flag &= short(~(changed == 1 ? 32 : 1));
  }
}

int ipo_panel(const LogicPanel &p, bIpoActuator *ia)
{
  uiBlock *block = p.block;
  // Rows are 20 apart with buttons 19 high. The third one, at y - 64, fits the returned height of
  // 72.
  const int y1 = p.y - 24, y2 = p.y - 44, y3 = p.y - 64;
  uiButDefineShort(block, BTYPE_MENU, 1,
                   "Ipo types   %t|Play %x0|Ping Pong %x1|Flipper %x2|Loop Stop %x3|Loop End "
                   "%x4|Property %x6",
                   p.at(0.0f), y1, p.w(0.0f, 0.4f), 19, &ia->type, 0, 0, 0, 0, "");
  uiBut *but = uiButDefineBitShort(block, BTYPE_TOGGLE, 1, 1, "Force", p.at(0.4f), y1,
                                   p.w(0.4f, 0.6f), 19, &ia->flag, 0, 0, 0, 0,
                                   "Apply Ipo as a global or local force depending on the local "
                                   "option (dynamic objects only)");
  // The callback takes pointers only, so the bit number travels inside the pointer value and is
  // never dereferenced. It must be the same bit as the one the toggle changes.
  uiButCallbackSet(but, ipo_force_add_changed, ia, reinterpret_cast<void *>(intptr_t(1)));
  but = uiButDefineBitShort(block, BTYPE_TOGGLE, 32, 1, "Add", p.at(0.6f), y1, p.w(0.6f, 0.8f),
                            19, &ia->flag, 0, 0, 0, 0,
                            "Ipo is added to the current loc/rot/scale in global or local "
                            "coordinate according to Local flag");
  uiButCallbackSet(but, ipo_force_add_changed, ia, reinterpret_cast<void *>(intptr_t(32)));
  // The local switch matters to Force and Add only, so it is drawn when either is on. Bit 4 itself
  // is kept while the button is hidden.
  if (ia->flag & (1 | 32)) {
    uiButDefineBitShort(block, BTYPE_TOGGLE, 4, 1, "L", p.at(0.8f), y1, p.w(0.8f, 1.0f), 19,
                        &ia->flag, 0, 0, 0, 0,
                        "Let the ipo acts in local coordinates, used in Force and Add mode");
  }
  // Type 6 takes its position from a property, so the name field replaces the frame range in the
  // same row. The frames stay stored and come back when another type is chosen.
  if (ia->type == 6) {
    logic_text_field(block, "Prop: ", p.at(0.0f), y2, p.w(0.0f, 0.8f), ia->name, 31,
                     "Use this property to define the Ipo position");
  }
  else {
    uiButDefineInt(block, BTYPE_NUMBER, 1, "Sta", p.at(0.0f), y2, p.w(0.0f, 0.4f), 19, &ia->sta,
                   1, 300000, 0, 0, "Start frame");
    uiButDefineInt(block, BTYPE_NUMBER, 1, "End", p.at(0.4f), y2, p.w(0.4f, 0.8f), 19, &ia->end,
                   1, 300000, 0, 0, "End frame");
  }
  uiButDefineBitShort(block, BTYPE_TOGGLE, 16, 1, "Child", p.at(0.8f), y2, p.w(0.8f, 1.0f), 19,
                      &ia->flag, 0, 0, 0, 0, "Update IPO on all children Objects as well");
  logic_text_field(block, "FrameProp: ", p.at(0.0f), y3, p.w(0.0f, 1.0f), ia->frameProp, 31,
                   "Assign the action's current frame number to this property");
  return 72;
}

/* ---- Camera ---- */

int camera_panel(const LogicPanel &p, bCameraActuator *ca)
{
  uiBlock *block = p.block;
  // Zero matches neither radio button below, so drawing the panel turns an unset axis into the
  // value of the X button.
  if (ca->axis == 0) {
    ca->axis = 120;
  }
  const int y1 = p.y - 24, y2 = p.y - 44;
  logic_id_field(block, ID_OB, "OB:", p.at(0.0f), y1, p.w(0.0f, 0.5f),
                 reinterpret_cast<ID **>(&ca->ob), "Look at this Object");
  uiButDefineFloat(block, BTYPE_NUMBER, 1, "Height:", p.at(0.5f), y1, p.w(0.5f, 1.0f), 19,
                   &ca->height, 0, 20, 0, 0, "");
  uiButDefineFloat(block, BTYPE_NUMBER, 1, "Min:", p.at(0.0f), y2, p.w(0.0f, 0.35f), 19, &ca->min,
                   0, 20, 0, 0, "");
  uiBlockAlignStart(block);
  // Both buttons write the same member and differ only in the number they carry, 120 or 121. The
  // default above must stay one of these two, or neither button would appear as chosen.
  uiButDefineShort(block, BTYPE_RADIO, 1, "X", p.at(0.35f), y2, p.w(0.35f, 0.5f), 19, &ca->axis,
                   0, 120, 0, 0, "Camera tries to get behind the X axis");
  uiButDefineShort(block, BTYPE_RADIO, 1, "Y", p.at(0.5f), y2, p.w(0.5f, 0.65f), 19, &ca->axis, 0,
                   121, 0, 0, "Camera tries to get behind the Y axis");
  uiBlockAlignStop(block);
  uiButDefineFloat(block, BTYPE_NUMBER, 1, "Max:", p.at(0.65f), y2, p.w(0.65f, 1.0f), 19,
                   &ca->max, 0, 20, 0, 0, "");
  return 48;
}

/* ---- Sound ---- */

int sound_panel(const LogicPanel &p, Main *main, bSoundActuator *sa)
{
  uiBlock *block = p.block;
  // The number is a one-time request from the browse menu, not a setting. Clearing it at each draw
  // keeps an old pick from being applied by logic_sound_actuator_browse, which treats a nonzero
  // value as a new choice.
  sa->sndnr = 0;
  const int y1 = p.y - 24;
  const bool has_sounds = main && main->sounds.first;
  // With no sound loaded there is nothing to browse or edit, so the load button takes the whole
  // row. The height still follows the 3D bit, as it does at the end of the function.
  if (!has_sounds) {
    uiButDefineOperator(block, BTYPE_PUSH, "SOUND_OT_open", 0, "Load Sound", p.at(0.0f), y1,
                        p.w(0.0f, 1.0f), 19, "Load a sound file.");
    return (sa->flag & 1) ? 180 : 92;
  }
  // Entries are numbered from 1 in list order because 0 means that nothing was picked. The browse
  // function turns a number back into a list position, so both must walk main->sounds in the same
  // order: the third sound is entry 3 and link 2.
  std::string menu = "Sound files %t";
  int number = 1;
  for (auto *sound = static_cast<bSound *>(main->sounds.first); sound;
       sound = static_cast<bSound *>(sound->id.next), number++) {
    char item[96];
    std::snprintf(item, sizeof(item), "|%s %%x%d", sound->id.name + 2, number);
    menu.append(item);
  }
  // This button passes B_SOUNDACT_BROWSE where the other fields pass 1, since its choice still has
  // to be turned into a sound pointer. It is 20 wide, and the load button beside it starts 20
  // further right for that reason.
  uiButDefineShort(block, BTYPE_MENU, B_SOUNDACT_BROWSE, menu.c_str(), p.at(0.0f), y1, 20, 19,
                   &sa->sndnr, 0, 0, 0, 0, "");
  uiButDefineOperator(block, BTYPE_PUSH, "SOUND_OT_open", 0, "Load Sound", p.at(0.0f) + 20, y1,
                      p.w(0.0f, 0.3f), 19,
                      "Load a sound file. Remember to set caching on for small sounds that are "
                      "played often.");
  // Playback settings are drawn only once a sound is assigned. The space for them is reserved
  // either way, because the height does not depend on the sound.
  if (sa->sound) {
    // This field edits the name of the sound block itself, past its two-character prefix, so the
    // new name shows wherever the block is used.
    logic_text_field(block, "SO:", p.at(0.3f), y1, p.w(0.3f, 1.0f), sa->sound->id.name + 2, 21,
                     "");
    const int y2 = p.y - 44, y3 = p.y - 64;
    uiButDefineShort(block, BTYPE_MENU, 1,
                     "Sound mode %t|Play Stop %x0|Play End %x1|Loop Stop %x2|Loop End %x3|Loop "
                     "Ping Pong Stop %x5|Loop Ping Pong %x4",
                     p.at(0.0f), y2, p.w(0.0f, 1.0f), 19, &sa->type, 0, 0, 0, 0, "");
    uiButDefineFloat(block, BTYPE_NUMBER, 1, "Volume:", p.at(0.0f), y3, p.w(0.0f, 0.4f), 19,
                     &sa->volume, 0, 1, 0, 0, "Sets the volume of this sound");
    uiButDefineFloat(block, BTYPE_NUMBER, 1, "Pitch:", p.at(0.4f), y3, p.w(0.4f, 0.7f), 19,
                     &sa->pitch, -12, 12, 0, 0, "Sets the pitch of this sound");
    uiButDefineBitShort(block, BTYPE_TOGGLE, 1, 1, "3D Sound", p.at(0.7f), y3, p.w(0.7f, 1.0f),
                        19, &sa->flag, 0, 0, 0, 0, "Plays the sound positioned in 3D space.");
    // Bit 1 decides both whether the eight 3D fields are drawn and whether the panel is 180 or 92
    // high; the two checks have to agree.
    if (sa->flag & 1) {
      struct Field {
        const char *label;
        float *value;
        float max;
        const char *tip;
      };
      Sound3D &s = sa->sound3D;
      // The order of the table is the order on screen: even entries go to the left half and odd
      // ones to the right. Every field starts at 0, so only the upper bound is listed.
      const Field fields[] = {
          {"Minimum Gain: ", &s.min_gain, 1,
           "The minimum gain of the sound, no matter how far it is away."},
          {"Maximum Gain: ", &s.max_gain, 1,
           "The maximum gain of the sound, no matter how near it is."},
          {"Reference Distance: ", &s.reference_distance, FLT_MAX,
           "The reference distance is the distance where the sound has a gain of 1.0."},
          {"Maximum Distance: ", &s.max_distance, FLT_MAX,
           "The maximum distance at which you can hear the sound."},
          {"Rolloff: ", &s.rolloff_factor, 5,
           "The rolloff factor defines the influence factor on volume depending on distance."},
          {"Cone Outer Gain: ", &s.cone_outer_gain, 1,
           "The gain outside the outer cone. The gain in the outer cone will be interpolated "
           "between this value and the normal gain in the inner cone."},
          {"Cone Outer Angle: ", &s.cone_outer_angle, 360, "The angle of the outer cone."},
          {"Cone Inner Angle: ", &s.cone_inner_angle, 360, "The angle of the inner cone."},
      };
      // Two fields share a row and rows are 22 apart. Entry 5 goes to the right half at y - 84 -
      // 44, that is y - 128, and the last pair lies at y - 150. The count of 8 has to follow the
      // length of the table.
      for (int i = 0; i < 8; i++) {
        const float from = (i % 2) ? 0.5f : 0.0f;
        uiButDefineFloat(block, BTYPE_NUMBER, 1, fields[i].label, p.at(from), p.y - 84 - 22 * (i / 2),
                         p.w(0.0f, 0.5f), 19, fields[i].value, 0, fields[i].max, 0, 0,
                         fields[i].tip);
      }
    }
  }
  return (sa->flag & 1) ? 180 : 92;
}

/* ---- Constraint ---- */

/* The element of minloc and maxloc a direction's axis bits select. */
int direction_axis(short mode)
{
  // Opposite directions share an element, so 2 and 16 both give 1, and 4 and 32 both give 2. The X
  // directions 1 and 8 fall through to 0, as does None, so the result is a valid index for any
  // mode.
  if (mode & (2 | 16)) {
    return 1;
  }
  if (mode & (4 | 32)) {
    return 2;
  }
  return 0;
}

// Bit 128 only changes what the text means: material and property names share matprop, so the text
// survives the switch. The row is drawn for the distance and force field types.
void mat_prop_row(const LogicPanel &p, int y, bConstraintActuator *coa)
{
  uiButDefineBitShort(p.block, BTYPE_TOGGLE, 128, 1, "M/P", p.at(0.0f), y, p.w(0.0f, 0.15f), 19,
                      &coa->flag, 0, 0, 0, 0, "Detect material instead of property");
  if (coa->flag & 128) {
    logic_text_field(p.block, "Material:", p.at(0.15f), y, p.w(0.15f, 1.0f), coa->matprop, 31,
                     "Ray detects only Objects with this material");
  }
  else {
    logic_text_field(p.block, "Property:", p.at(0.15f), y, p.w(0.15f, 1.0f), coa->matprop, 31,
                     "Ray detect only Objects with this property");
  }
}

// Rotation damping has two stores: the distance type uses the short rotdamp from 0 to 100, the
// force field the float maxrot[1] from 0 to 1. The caller picks one with float_rotdamp; the
// persistence bit and the time are common to both.
void persistence_row(const LogicPanel &p, int y, bConstraintActuator *coa, bool float_rotdamp)
{
  uiButDefineBitShort(p.block, BTYPE_TOGGLE, 256, 1, "PER", p.at(0.0f), y, p.w(0.0f, 0.15f), 19,
                      &coa->flag, 0, 0, 0, 0,
                      "Persistent actuator: stays active even if ray does not reach target");
  uiButDefineShort(p.block, BTYPE_NUMBER, 1, "time", p.at(0.15f), y, p.w(0.15f, 0.55f), 19,
                   &coa->time, 0, 1000, 0, 0, "Maximum activation time in frame, 0 for unlimited");
  if (float_rotdamp) {
    uiButDefineFloat(p.block, BTYPE_NUMBER, 1, "rotDamp", p.at(0.55f), y, p.w(0.55f, 1.0f), 19,
                     &coa->maxrot[1], 0, 1, 0, 0, "Use a different damping for rotation");
  }
  else {
    uiButDefineShort(p.block, BTYPE_NUMBER, 1, "rotDamp", p.at(0.55f), y, p.w(0.55f, 1.0f), 19,
                     &coa->rotdamp, 0, 100, 0, 0, "Use a different damping for orientation");
  }
}

// Used by the location, distance and orientation types. The force field draws its own damping
// field, a float kept in maxrot[0].
void damp_field(const LogicPanel &p, int y, bConstraintActuator *coa)
{
  uiButDefineShort(p.block, BTYPE_NUMBER, 1, "damp", p.at(0.0f), y, p.w(0.0f, 0.3f), 19,
                   &coa->damp, 0, 100, 0, 0,
                   "Damping factor: time constant (in frame) of low pass filter");
}

// Each direction is a single bit, and direction_axis depends on these values: 1 and 8 lie on X, 2
// and 16 on Y, 4 and 32 on Z.
const char *const DIRECTIONS6 =
    "Direction %t|None %x0|X axis %x1|Y axis %x2|Z axis %x4|-X axis %x8|-Y axis %x16|-Z axis "
    "%x32";

// All four types keep their numbers in the same vectors, each with a meaning of its own: maxloc
// holds a location limit, a ray length, an angle or a spring force. The type menu has no callback,
// so the vectors keep their contents when the type changes.
int constraint_panel(const LogicPanel &p, bConstraintActuator *coa)
{
  uiBlock *block = p.block;
  const int y = p.y;
  uiButDefineShort(block, BTYPE_MENU, 1,
                   "Constraint Type %t|Location %x0|Distance %x1|Orientation %x2|Force field %x3",
                   p.at(0.0f), y - 23, p.w(0.0f, 1.0f), 19, &coa->type, 0, 0, 0, 0, "");
  // Used by the two ray types to choose the element they edit. Opposite directions on one axis
  // therefore show the same numbers, while moving to another axis shows that axis's own.
  const int axis = direction_axis(coa->mode);
  switch (coa->type) {
    case 0: {
      // The limit menu below edits the whole flag and knows only 0, 1, 2 and 4. Bits left by other
      // types must go first, or no entry would match: 129 (128 + 1) becomes 1, which is Loc X.
      coa->flag &= 1 | 2 | 4;
      // This type has no time field, so a duration set under another type is dropped here, where
      // the user could not see it.
      coa->time = 0;
      uiButDefineShort(block, BTYPE_MENU, 1, "Limit %t|None %x0|Loc X %x1|Loc Y %x2|Loc Z %x4",
                       p.at(0.0f), y - 65, p.w(0.0f, 0.3f), 19, &coa->flag, 0, 0, 0, 0, "");
      damp_field(p, y - 45, coa);
      // With no limit chosen the two fields still need storage. They then edit minrot[2] and
      // maxrot[2], which leaves the location limits of the three axes alone.
      float *min = &coa->minrot[2], *max = &coa->maxrot[2];
      if (coa->flag & 1) {
        min = &coa->minloc[0], max = &coa->maxloc[0];
      }
      else if (coa->flag & 2) {
        min = &coa->minloc[1], max = &coa->maxloc[1];
      }
      else if (coa->flag & 4) {
        min = &coa->minloc[2], max = &coa->maxloc[2];
      }
      uiButDefine(block, BTYPE_LABEL, 0, "Min", p.at(0.3f), y - 45, p.w(0.3f, 0.65f), 19, nullptr,
                  0, 0, 0, 0, "");
      uiButDefine(block, BTYPE_LABEL, 0, "Max", p.at(0.65f), y - 45, p.w(0.65f, 1.0f), 19,
                  nullptr, 0, 0, 0, 0, "");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "", p.at(0.3f), y - 65, p.w(0.3f, 0.65f), 19, min,
                       -2000, 2000, 10, 0, "");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "", p.at(0.65f), y - 65, p.w(0.65f, 1.0f), 19, max,
                       -2000, 2000, 10, 0, "");
      return 69;
    }
    case 1:
      uiButDefineShort(block, BTYPE_MENU, 1, DIRECTIONS6, p.at(0.0f), y - 65, p.w(0.0f, 0.3f), 19,
                       &coa->mode, 0, 0, 0, 0, "Set the direction of the ray");
      damp_field(p, y - 45, coa);
      uiButDefine(block, BTYPE_LABEL, 0, "Range", p.at(0.3f), y - 45, p.w(0.3f, 0.5f), 19,
                  nullptr, 0, 0, 0, 0, "Set the maximum length of ray");
      // The ray length lies in maxloc and the distance to keep in minloc, both at the element of
      // the chosen axis. Direction -Y (16) therefore edits element 1 of each.
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "", p.at(0.3f), y - 65, p.w(0.3f, 0.5f), 19,
                       &coa->maxloc[axis], 0, 2000, 10, 0, "Maximum length of ray");
      uiButDefineBitShort(block, BTYPE_TOGGLE, 512, 1, "Dist", p.at(0.5f), y - 45,
                          p.w(0.5f, 0.7f), 19, &coa->flag, 0, 0, 0, 0,
                          "Force distance of object to point of impact of ray");
      // The distance applies only while bit 512 is set, so its field is hidden otherwise and the
      // stored number remains.
      if (coa->flag & 512) {
        uiButDefineFloat(block, BTYPE_NUMBER, 1, "", p.at(0.5f), y - 65, p.w(0.5f, 0.7f), 19,
                         &coa->minloc[axis], -2000, 2000, 10, 0, "Keep this distance to target");
      }
      uiButDefineBitShort(block, BTYPE_TOGGLE, 1024, 1, "L", p.at(0.7f), y - 45, p.w(0.7f, 0.85f),
                          19, &coa->flag, 0, 0, 0, 0, "Set ray along object's axis or global axis");
      uiButDefineBitShort(block, BTYPE_TOGGLE, 64, 1, "N", p.at(0.85f), y - 45, p.w(0.85f, 1.0f),
                          19, &coa->flag, 0, 0, 0, 0,
                          "Set object axis along (local axis) or parallel (global axis) to the "
                          "normal at hit position");
      mat_prop_row(p, y - 84, coa);
      persistence_row(p, y - 103, coa, false);
      return 106;
    case 2: {
      uiButDefineShort(block, BTYPE_MENU, 1, "Direction %t|None %x0|X axis %x1|Y axis %x2|Z axis %x4",
                       p.at(0.0f), y - 65, p.w(0.0f, 0.3f), 19, &coa->mode, 0, 0, 0, 0,
                       "Select the axis to be aligned along the reference direction");
      damp_field(p, y - 45, coa);
      static const char *const labels[] = {"X", "Y", "Z"};
      static const char *const tips[] = {"X component of reference direction",
                                         "Y component of reference direction",
                                         "Z component of reference direction"};
      // The reference direction is kept in the three elements of maxrot. The columns start at 0.3
      // and are 0.233 wide, so the third ends at 0.999 and stays inside the panel.
      for (int i = 0; i < 3; i++) {
        const float from = 0.3f + 0.233f * float(i);
        uiButDefine(block, BTYPE_LABEL, 0, labels[i], p.at(from), y - 45, p.w(from, from + 0.233f),
                    19, nullptr, 0, 0, 0, 0, "");
        uiButDefineFloat(block, BTYPE_NUMBER, 1, "", p.at(from), y - 65, p.w(from, from + 0.233f),
                         19, &coa->maxrot[i], -2000, 2000, 10, 0, tips[i]);
      }
      // There is no persistence row for this type, so the time gets its own field here, on the
      // same member that persistence_row edits for the ray types.
      uiButDefineShort(block, BTYPE_NUMBER, 1, "time", p.at(0.0f), y - 84, p.w(0.0f, 0.3f), 19,
                       &coa->time, 0, 1000, 0, 0,
                       "Maximum activation time in frame, 0 for unlimited");
      // Both angles use element 0 of minloc and maxloc whichever axis is selected, unlike the ray
      // types, which index by direction.
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "min", p.at(0.3f), y - 84, p.w(0.3f, 0.65f), 19,
                       &coa->minloc[0], 0, 180, 10, 0,
                       "Minimum angle (in degree) to maintain with target direction. No "
                       "correction is done if angle with target direction is between min and max");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "max", p.at(0.65f), y - 84, p.w(0.65f, 1.0f), 19,
                       &coa->maxloc[0], 0, 180, 10, 0,
                       "Maximum angle (in degree) allowed with target direction. No correction "
                       "is done if angle with target direction is between min and max");
      return 87;
    }
    case 3:
      uiButDefineShort(block, BTYPE_MENU, 1, DIRECTIONS6, p.at(0.0f), y - 65, p.w(0.0f, 0.3f), 19,
                       &coa->mode, 0, 0, 0, 0,
                       "Set the direction of the ray (in world coordinate)");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "damp", p.at(0.0f), y - 45, p.w(0.0f, 0.3f), 19,
                       &coa->maxrot[0], 0, 1, 1, 0, "Damping factor of the Fh spring force");
      // The height of the area lies in minloc and the spring force in maxloc, at the element of
      // the ray's axis. The lower bound of 0.01 keeps an entered height above zero.
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "dist", p.at(0.3f), y - 45, p.w(0.3f, 0.6f), 19,
                       &coa->minloc[axis], 0.01f, 2000, 10, 0, "Height of the Fh area");
      uiButDefineBitShort(block, BTYPE_TOGGLE, 2048, 1, "Rot Fh", p.at(0.6f), y - 45,
                          p.w(0.6f, 1.0f), 19, &coa->flag, 0, 0, 0, 0,
                          "Keep object axis parallel to normal");
      uiButDefineFloat(block, BTYPE_NUMSLIDER, 1, "Fh ", p.at(0.3f), y - 65, p.w(0.3f, 0.85f), 19,
                       &coa->maxloc[axis], 0, 1, 0, 0, "Spring force within the Fh area");
      uiButDefineBitShort(block, BTYPE_TOGGLE, 64, 1, "N", p.at(0.85f), y - 65, p.w(0.85f, 1.0f),
                          19, &coa->flag, 0, 0, 0, 0, "Add a horizontal spring force on slopes");
      mat_prop_row(p, y - 84, coa);
      // Passing true selects the float damping in maxrot[1], next to the spring damping in
      // maxrot[0].
      persistence_row(p, y - 103, coa, true);
      return 106;
    default:
      // An unknown type gets only the type menu, and the height covers just that row.
      return 28;
  }
}

/* ---- Action and Shape Action ---- */

int action_panel(const LogicPanel &p, bActionActuator *aa)
{
  // Action and Shape Action share this panel and its data struct. Its four rows end at y - 84,
  // within the returned height of 92.
  uiBlock *block = p.block;
  const int y1 = p.y - 24, y2 = p.y - 44, y3 = p.y - 64, y4 = p.y - 84;
  uiButDefineShort(block, BTYPE_MENU, 1,
                   "Action types   %t|Play %x0|Flipper %x2|Loop Stop %x3|Loop End %x4|Property "
                   "%x6",
                   p.at(0.0f), y1, p.w(0.0f, 0.3f), 19, &aa->type, 0, 0, 0, 0,
                   "Action playback type");
  // Unlike the object fields, this slot counts as a user of the action, so the count moves from
  // the old block to the new one when the name changes.
  logic_id_field(block, ID_AC, "AC: ", p.at(0.3f), y1, p.w(0.3f, 0.75f),
                 reinterpret_cast<ID **>(&aa->act), "Action name");
  uiButDefineBitShort(block, BTYPE_TOGGLE_N, 1, 1, "Continue", p.at(0.75f), y1, p.w(0.75f, 1.0f),
                      19, &aa->end_reset, 0, 0, 0, 0,
                      "Restore last frame when switching on/off, otherwise play from the start "
                      "each time");
  // Playback driven by a property needs a name instead of a frame range. Both use the same row, so
  // the height is the same for every type.
  if (aa->type == 6) {
    logic_text_field(block, "Prop: ", p.at(0.0f), y2, p.w(0.0f, 1.0f), aa->name, 31,
                     "Use this property to define the Action position");
  }
  else {
    uiButDefineInt(block, BTYPE_NUMBER, 1, "Sta: ", p.at(0.0f), y2, p.w(0.0f, 0.5f), 19,
                   &aa->sta, 1, 300000, 0, 0, "Start frame");
    uiButDefineInt(block, BTYPE_NUMBER, 1, "End: ", p.at(0.5f), y2, p.w(0.5f, 1.0f), 19,
                   &aa->end, 1, 300000, 0, 0, "End frame");
  }
  // The upper bound is the largest value a short can hold.
  uiButDefineShort(block, BTYPE_NUMBER, 1, "Blendin: ", p.at(0.0f), y3, p.w(0.0f, 0.5f), 19,
                   &aa->blendin, 0, 32767, 0, 0, "Number of frames of motion blending");
  uiButDefineShort(block, BTYPE_NUMBER, 1, "Priority: ", p.at(0.5f), y3, p.w(0.5f, 1.0f), 19,
                   &aa->priority, 0, 100, 0, 0,
                   "Execution priority - lower numbers will override actions with higher "
                   "numbers, With 2 or more actions at once, the overriding channels must be "
                   "lower in the stack");
  logic_text_field(block, "FrameProp: ", p.at(0.0f), y4, p.w(0.0f, 1.0f), aa->frameProp, 31,
                   "Assign the action's current frame number to this property");
  return 92;
}

/* ---- Armature ---- */

void armature_names_checked(bContext *C, void *arg1, void *)
{
  // Both name fields use this callback. A new bone name may leave the constraint name without a
  // match, so the pair is checked together whichever of them was edited.
  auto *aa = static_cast<bArmatureActuator *>(arg1);
  logic_armature_names_check(C, aa->posechannel, aa->constraint);
}

int armature_panel(const LogicPanel &p, Object *ob, bArmatureActuator *aa)
{
  // Zero tells the dispatcher that there is no panel, and it then draws no rectangle either. The
  // other paths return a positive height.
  if (ob->type != OB_ARMATURE) {
    return 0;
  }
  uiBlock *block = p.block;
  const int y1 = p.y - 24, y2 = p.y - 44, y3 = p.y - 64;
  uiButDefineInt(block, BTYPE_MENU, 1,
                 "Constraint %t|Run armature %x0|Enable %x1|Disable %x2|Set target %x3|Set weight "
                 "%x4",
                 p.at(0.0f), y1, p.w(0.0f, 0.5f), 19, &aa->type, 0, 0, 0, 0, "");
  // Running the armature needs neither a bone nor a constraint, so the panel ends after its first
  // row.
  if (aa->type == 0) {
    return 28;
  }
  uiBlockAlignStart(block);
  uiBut *but = logic_text_field(block, "Bone: ", p.at(0.0f), y2, p.w(0.0f, 0.5f), aa->posechannel,
                                31, "Bone on which the constraint is defined");
  uiButCallbackSet(but, armature_names_checked, aa, nullptr);
  but = logic_text_field(block, "Cons: ", p.at(0.5f), y2, p.w(0.5f, 1.0f), aa->constraint, 31,
                         "Name of the constraint you want to control");
  uiButCallbackSet(but, armature_names_checked, aa, nullptr);
  uiBlockAlignStop(block);
  // Setting a target needs two more rows, at y - 64 and y - 84, hence the height of 88. The object
  // slots take no users.
  if (aa->type == 3) {
    logic_id_field(block, ID_OB, "Target: ", p.at(0.0f), y3, p.w(0.0f, 1.0f),
                   reinterpret_cast<ID **>(&aa->target),
                   "Set this object as the target of the constraint");
    logic_id_field(block, ID_OB, "Secondary Target: ", p.at(0.0f), y3 - 20, p.w(0.0f, 1.0f),
                   reinterpret_cast<ID **>(&aa->subtarget),
                   "Set this object as the secondary target of the constraint (only IK polar "
                   "target at the moment)");
    return 88;
  }
  // The weight fills the free right half of the first row, so the height stays at 48, the same as
  // for enable and disable.
  if (aa->type == 4) {
    uiButDefineFloat(block, BTYPE_NUMBER, 1, "Weight:", p.at(0.5f), y1, p.w(0.5f, 1.0f), 19,
                     &aa->weight, 0, 1, 0, 0, "Set weight of this constraint");
  }
  return 48;
}

} // namespace

// Each panel function adds its buttons below y and returns the height it used. That height is
// known only afterwards, so the rectangle is drawn last; the same number goes back to the caller
// as the room the panel takes.
int logic_actuator_panel_old_style(bContext *C, uiBlock *block, Object *ob, bActuator *act,
                                   int x, int y, int width)
{
  const LogicPanel p{block, x, y, width};
  // An actuator without data keeps this height and gets an empty strip.
  int height = 4;
  if (act->data) {
    switch (act->type) {
      case ACT_OBJECT:
        height = motion_panel(p, ob, static_cast<bObjectActuator *>(act->data));
        break;
      case ACT_IPO:
        height = ipo_panel(p, static_cast<bIpoActuator *>(act->data));
        break;
      case ACT_CAMERA:
        height = camera_panel(p, static_cast<bCameraActuator *>(act->data));
        break;
      case ACT_SOUND:
        height = sound_panel(p, CTX_get_main(C), static_cast<bSoundActuator *>(act->data));
        break;
      case ACT_CONSTRAINT:
        height = constraint_panel(p, static_cast<bConstraintActuator *>(act->data));
        break;
      case ACT_ACTION:
      case ACT_SHAPEACTION:
        height = action_panel(p, static_cast<bActionActuator *>(act->data));
        break;
      case ACT_ARMATURE:
        height = armature_panel(p, ob, static_cast<bArmatureActuator *>(act->data));
        // Left before the emboss and rectangle calls, so an armature actuator on another kind of
        // object takes up no room.
        if (height == 0) {
          return 0;
        }
        break;
      default:
        // Kinds not handled above belong to the other group of panels. That function reports its
        // height in the same way, and the rectangle is still drawn here.
        height = logic_actuator_panel_object_old_style(C, block, ob, act, x, y, width);
        break;
    }
  }
  uiBlockEmbossSet(block, EMBOSS_NORMAL);
  logic_panel_rect(x, y, width, height);
  return height;
}

// Applies a pick from the sound menu. The menu stores only a number in the actuator, so this
// searches all objects for an actuator with a nonzero one, swaps its sound and clears the number.
// It has to run before the panel is drawn again, because sound_panel resets the number.
void logic_sound_actuator_browse(Main *main)
{
  for (auto *ob = static_cast<Object *>(main->objects.first); ob; ob = static_cast<Object *>(ob->id.next)) {
    bool found = false;
    for (auto *act = static_cast<bActuator *>(ob->actuators.first); act; act = act->next) {
      if (act->type != ACT_SOUND || !act->data) {
        continue;
      }
      auto *sa = static_cast<bSoundActuator *>(act->data);
      if (sa->sndnr == 0) {
        continue;
      }
      found = true;
      // Menu entries count from 1 and list links from 0, so entry 3 is link 2. A null result is
      // accepted and leaves the actuator without a sound.
      auto *sound = static_cast<bSound *>(QVI_list_link_at(&main->sounds, sa->sndnr - 1));
      // The old sound gives up its user before the pointer is replaced, and the new one gains a
      // user after it. Picking the sound already in use therefore leaves its count as it was.
      if (sa->sound) {
        QKE_id_user_decrement(&sa->sound->id);
      }
      sa->sound = sound;
      if (sound) {
        QKE_id_user_increment(&sound->id);
      }
      // The request is used up here; a value left in place would be applied again by the next
      // call.
      sa->sndnr = 0;
    }
    // The remaining actuators of the same object are still checked, but the search goes no further
    // once an object with a pick has been dealt with.
    if (found) {
      return;
    }
  }
}

// The layout counterpart of logic_actuator_panel_old_style, with fields named by property instead
// of placed by hand. The type numbers and flag bits tested here are the same as in the block
// panels, so a change to them has to be made in both. Several options hidden there are shown here
// but set inactive.
void logic_actuator_panel_layout(bContext *C, uiLayout *layout, PointerRNA *ptr, Object *ob)
{
  auto *act = static_cast<bActuator *>(ptr->data);
  if (!act->data) {
    return;
  }
  // Shared by the cases and declared without initial values, since a switch may not jump past an
  // initialised variable. Cases that need one open their own braces.
  uiLayout *row, *col, *split;
  switch (act->type) {
    case ACT_OBJECT: {
      auto *oa = static_cast<bObjectActuator *>(act->data);
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      // Places a value beside its local toggle at nine to one and returns the split, so that the
      // linear velocity row can append its add toggle to the same line.
      auto pair = [&](const char *value, const char *toggle) {
        uiLayout *s = uiLayoutSplitItem(layout, 0.9f, false);
        uiItemR(s, ptr, value, 0, nullptr, 0);
        uiItemR(s, ptr, toggle, PROP_ITEM_TOGGLE, nullptr, 0);
        return s;
      };
      if (oa->type == 0) {
        pair("loc", "local_location");
        pair("rot", "local_rotation");
        PointerRNA game;
        RNA_pointer_make(&ob->id, RNA_struct_find("GameObjectSettings"), ob, &game);
        // The physics type is read through the game settings here, where motion_panel tests the
        // OB_DYNAMIC bit. Both serve to hide the force and velocity rows for objects that are not
        // dynamic.
        if (RNA_enum_get(&game, "physics_type") == 2) {
          uiItemLabel(layout, "Dynamic Object Settings:", 0);
          pair("force", "local_force");
          pair("torque", "local_torque");
          split = pair("linear_velocity", "local_linear_velocity");
          uiItemR(split, ptr, "add_linear_velocity", PROP_ITEM_TOGGLE, nullptr, 0);
          pair("angular_velocity", "local_angular_velocity");
          uiItemR(layout, ptr, "damping", 0, nullptr, 0);
        }
      }
      else {
        uiItemR(layout, ptr, "reference_object", 0, nullptr, 0);
        pair("linear_velocity", "local_linear_velocity");
        row = uiLayoutRow(layout, false);
        static const char *const axes[] = {"x", "y", "z"};
        for (int i = 0; i < 3; i++) {
          col = uiLayoutColumn(row, false);
          char name[32];
          // Property names are built from the axis letter, for example servo_limit_x, then
          // force_max_x and force_min_x. The buffer is reused, so each name must be passed on
          // before the next is written.
          std::snprintf(name, sizeof(name), "servo_limit_%s", axes[i]);
          uiItemR(col, ptr, name, PROP_ITEM_TOGGLE, nullptr, 0);
          uiLayout *limits = uiLayoutColumn(col, true);
          // Bits 2, 4 and 8 stand for X, Y and Z as in motion_panel. An axis without its limit
          // keeps both fields visible but inactive.
          uiLayoutActiveSet(limits, (oa->flag & (2 << i)) != 0);
          std::snprintf(name, sizeof(name), "force_max_%s", axes[i]);
          uiItemR(limits, ptr, name, 0, nullptr, 0);
          std::snprintf(name, sizeof(name), "force_min_%s", axes[i]);
          uiItemR(limits, ptr, name, 0, nullptr, 0);
        }
        col = uiLayoutColumn(layout, true);
        uiItemR(col, ptr, "proportional_coefficient", PROP_ITEM_SLIDER, nullptr, 0);
        uiItemR(col, ptr, "integral_coefficient", PROP_ITEM_SLIDER, nullptr, 0);
        uiItemR(col, ptr, "derivate_coefficient", PROP_ITEM_SLIDER, nullptr, 0);
      }
      break;
    }
    case ACT_IPO: {
      auto *ia = static_cast<bIpoActuator *>(act->data);
      row = uiLayoutRow(layout, false);
      uiItemR(row, ptr, "play_type", 0, "", 0);
      uiLayout *pair = uiLayoutRow(row, true);
      uiItemR(pair, ptr, "force", PROP_ITEM_TOGGLE, nullptr, 0);
      uiItemR(pair, ptr, "add", PROP_ITEM_TOGGLE, nullptr, 0);
      col = uiLayoutColumn(row, false);
      // The local toggle has an effect only with Force or Add, so its column is inactive while
      // both bits are clear.
      uiLayoutActiveSet(col, (ia->flag & (1 | 32)) != 0);
      uiItemR(col, ptr, "local", PROP_ITEM_TOGGLE, nullptr, 0);
      row = uiLayoutRow(layout, false);
      // Type 6 replaces the frame range by a search among the owner's game properties; the child
      // toggle follows in the same row either way.
      if (ia->type == 6) {
        logic_item_property_search(row, ptr, "property", ob, nullptr);
      }
      else {
        uiItemR(row, ptr, "frame_start", 0, nullptr, 0);
        uiItemR(row, ptr, "frame_end", 0, nullptr, 0);
      }
      uiItemR(row, ptr, "child", 0, nullptr, 0);
      row = uiLayoutRow(layout, false);
      logic_item_property_search(row, ptr, "frame_property", ob, nullptr);
      break;
    }
    case ACT_CAMERA:
      uiItemR(layout, ptr, "object", 0, nullptr, 0);
      row = uiLayoutRow(layout, false);
      uiItemR(row, ptr, "height", 0, nullptr, 0);
      uiItemR(row, ptr, "axis", 0, nullptr, 0);
      row = uiLayoutRow(layout, false);
      uiItemR(row, ptr, "min", 0, nullptr, 0);
      uiItemR(row, ptr, "max", 0, nullptr, 0);
      break;
    case ACT_SOUND: {
      auto *sa = static_cast<bSoundActuator *>(act->data);
      uiTemplateID(layout, C, ptr, "sound", nullptr, "SOUND_OT_open", nullptr, 0, 0, 0);
      // Without a sound the remaining settings have nothing to act on, so a hint takes their place
      // and the case ends.
      if (!sa->sound) {
        uiItemLabel(layout, "Select a sound from the list or load a new one", 0);
        break;
      }
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      row = uiLayoutRow(layout, false);
      uiItemR(row, ptr, "volume", 0, nullptr, 0);
      uiItemR(row, ptr, "pitch", 0, nullptr, 0);
      uiItemR(layout, ptr, "enable_sound_3d", PROP_ITEM_TOGGLE, nullptr, 0);
      // The 3D settings always keep their place in the box and are only made inactive while bit 1
      // is clear, so the layout does not jump when the toggle is used.
      col = uiLayoutBoxItem(layout);
      uiLayoutActiveSet(col, (sa->flag & 1) != 0);
      static const char *const rows[][2] = {{"minimum_gain_3d", "maximum_gain_3d"},
                                            {"reference_distance_3d", "max_distance_3d"},
                                            {"rolloff_factor_3d", "cone_outer_gain_3d"},
                                            {"cone_outer_angle_3d", "cone_inner_angle_3d"}};
      for (const auto &names : rows) {
        row = uiLayoutRow(col, false);
        uiItemR(row, ptr, names[0], 0, nullptr, 0);
        uiItemR(row, ptr, names[1], 0, nullptr, 0);
      }
      break;
    }
    case ACT_CONSTRAINT: {
      auto *coa = static_cast<bConstraintActuator *>(act->data);
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      // The numbers are those of the type menu in constraint_panel: 0 location, 1 distance, 2
      // orientation, 3 force field. Rows common to the two ray types are added after this switch.
      switch (coa->type) {
        case 0:
          uiItemR(layout, ptr, "limit", 0, nullptr, 0);
          row = uiLayoutRow(layout, false);
          uiItemR(row, ptr, "limit_min", 0, nullptr, 0);
          uiItemR(row, ptr, "limit_max", 0, nullptr, 0);
          uiItemR(layout, ptr, "damping", PROP_ITEM_SLIDER, nullptr, 0);
          break;
        case 1:
          split = uiLayoutSplitItem(layout, 0.8f, false);
          uiItemR(split, ptr, "direction", 0, nullptr, 0);
          row = uiLayoutRow(split, false);
          uiItemR(row, ptr, "local", PROP_ITEM_TOGGLE, nullptr, 0);
          uiItemR(row, ptr, "normal", PROP_ITEM_TOGGLE, nullptr, 0);
          row = uiLayoutRow(layout, false);
          col = uiLayoutColumn(row, false);
          uiItemLabel(col, "Range:", 0);
          uiItemR(col, ptr, "range", 0, "", 0);
          col = uiLayoutColumn(row, true);
          uiItemR(col, ptr, "force_distance", PROP_ITEM_TOGGLE, nullptr, 0);
          {
            uiLayout *sub = uiLayoutColumn(col, false);
            // The distance to keep stays visible but is inactive until bit 512 asks for it.
            uiLayoutActiveSet(sub, (coa->flag & 512) != 0);
            uiItemR(sub, ptr, "distance", 0, "", 0);
          }
          uiItemR(layout, ptr, "damping", PROP_ITEM_SLIDER, nullptr, 0);
          break;
        case 2:
          uiItemR(layout, ptr, "direction_axis", 0, nullptr, 0);
          row = uiLayoutRow(layout, false);
          uiItemR(row, ptr, "damping", PROP_ITEM_SLIDER, nullptr, 0);
          uiItemR(row, ptr, "time", 0, nullptr, 0);
          row = uiLayoutRow(layout, false);
          uiItemR(row, ptr, "max_rotation", 0, nullptr, 0);
          row = uiLayoutRow(layout, false);
          uiItemR(row, ptr, "min_angle", 0, nullptr, 0);
          uiItemR(row, ptr, "max_angle", 0, nullptr, 0);
          break;
        case 3:
          split = uiLayoutSplitItem(layout, 0.75f, false);
          row = uiLayoutRow(split, false);
          uiItemR(row, ptr, "fh_damping", PROP_ITEM_SLIDER, nullptr, 0);
          uiItemR(row, ptr, "fh_height", 0, nullptr, 0);
          uiItemR(split, ptr, "fh_paralel_axis", PROP_ITEM_TOGGLE, nullptr, 0);
          row = uiLayoutRow(layout, false);
          uiItemR(row, ptr, "direction_axis", 0, nullptr, 0);
          split = uiLayoutSplitItem(row, 0.9f, false);
          uiItemR(split, ptr, "spring", 0, nullptr, 0);
          uiItemR(split, ptr, "fh_normal", PROP_ITEM_TOGGLE, nullptr, 0);
          break;
        default:
          break;
      }
      // Distance and force field both cast a ray, so they share the rows for what it detects and
      // how long the actuator stays active.
      if (coa->type == 1 || coa->type == 3) {
        split = uiLayoutSplitItem(layout, 0.15f, false);
        uiItemR(split, ptr, "detect_material", PROP_ITEM_TOGGLE, nullptr, 0);
        // Bit 128 chooses which property name is shown, in step with the detect_material toggle
        // beside it.
        uiItemR(split, ptr, (coa->flag & 128) ? "material" : "property", 0, nullptr, 0);
        split = uiLayoutSplitItem(layout, 0.15f, false);
        uiItemR(split, ptr, "persistent", PROP_ITEM_TOGGLE, nullptr, 0);
        row = uiLayoutRow(split, true);
        uiItemR(row, ptr, "time", 0, nullptr, 0);
        uiItemR(row, ptr, "damping_rotation", PROP_ITEM_SLIDER, nullptr, 0);
      }
      break;
    }
    case ACT_ACTION:
    case ACT_SHAPEACTION: {
      // An action needs an armature and a shape action needs a mesh. Any other owner gets a
      // message instead of the fields, and the actuator's data is not touched.
      const bool armature = act->type == ACT_ACTION;
      if (armature ? ob->type != OB_ARMATURE : ob->type != OB_MESH) {
        uiItemLabel(layout,
                    armature ? "Actuator only available for armatures"
                             : "Actuator only available for mesh objects",
                    0);
        break;
      }
      auto *aa = static_cast<bActionActuator *>(act->data);
      row = uiLayoutRow(layout, false);
      uiItemR(row, ptr, "mode", 0, "", 0);
      uiItemR(row, ptr, "action", 0, nullptr, 0);
      uiItemR(row, ptr, "continue_last_frame", 0, nullptr, 0);
      row = uiLayoutRow(layout, false);
      // As in action_panel, type 6 follows a property and the other types play a frame range.
      if (aa->type == 6) {
        logic_item_property_search(row, ptr, "property", ob, nullptr);
      }
      else {
        uiItemR(row, ptr, "frame_start", 0, nullptr, 0);
        uiItemR(row, ptr, "frame_end", 0, nullptr, 0);
      }
      row = uiLayoutRow(layout, false);
      uiItemR(row, ptr, "blendin", 0, nullptr, 0);
      uiItemR(row, ptr, "priority", 0, nullptr, 0);
      logic_item_property_search(layout, ptr, "frame_property", ob, nullptr);
      break;
    }
    case ACT_ARMATURE: {
      if (ob->type != OB_ARMATURE) {
        uiItemLabel(layout, "Actuator only available for armatures", 0);
        break;
      }
      auto *aa = static_cast<bArmatureActuator *>(act->data);
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      // Types 1 to 4 act on one constraint and need the bone and constraint searches; running the
      // armature (0) does not. The stored bone name is passed along because it decides whose
      // constraints can be searched.
      if (aa->type >= 1 && aa->type <= 4) {
        logic_item_bone_constraint(layout, ptr, ob, aa->posechannel);
      }
      if (aa->type == 3) {
        uiItemR(layout, ptr, "target", 0, nullptr, 0);
        uiItemR(layout, ptr, "secondary_target", 0, nullptr, 0);
      }
      else if (aa->type == 4) {
        uiItemR(layout, ptr, "weight", 0, nullptr, 0);
      }
      break;
    }
    default:
      // The remaining kinds are laid out by the other group of panels, mirroring the default case
      // of the block drawing.
      logic_actuator_panel_object_layout(layout, ptr, ob);
      break;
  }
}
