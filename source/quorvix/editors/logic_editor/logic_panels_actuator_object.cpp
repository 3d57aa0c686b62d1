/* Actuator panels of the kinds that change game properties, add, replace or end objects, switch
 * scenes or games, change visibility and parenting, run 2D filters and switch logic states. */
#include "logic_panels.h"

#include "RNA_access.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_templates.h"

#include "id_types.h"
#include "logic_types.h"
#include "object_types.h"

namespace
{

// Draws downward from p.y by subtracting, with rows 20 apart, and returns the vertical extent
// used, as the other panels here do. The modes that need a third row end at p.y - 64 and return
// 68. Toggle stops at p.y - 44 and returns 46. Adding a row means changing the matching return
// value too.
int property_panel(const LogicPanel &p, bPropertyActuator *pa)
{
  uiBlock *block = p.block;
  const int y1 = p.y - 24, y2 = p.y - 44, y3 = p.y - 64;
  // The %x numbers in the menu string are the values stored in pa->type. The comparisons below and
  // the ACT_PROPERTY case of the layout function test those same numbers, so entries may be
  // reordered or relabelled but not renumbered.
  uiButDefineInt(block, BTYPE_MENU, 1,
                 "Type%t|Assign%x0|Add %x1|Copy %x2|Toggle (bool/int/float/timer)%x3", p.at(0.0f),
                 y1, p.w(0.0f, 1.0f), 19, &pa->type, 0, 0, 0, 0, "Type");
  logic_text_field(block, "Prop: ", p.at(0.0f), y2, p.w(0.0f, 1.0f), pa->name, 31,
                   "Property name");
  // Toggle takes no operand, so the panel ends before the third row.
  if (pa->type == 3) {
    return 46;
  }
  // Copy needs a source object and a property name on it, while Assign and Add need one value
  // text. Both branches edit pa->value: for Copy it holds the name of the source property,
  // otherwise the text to assign or add. Changing the mode therefore shows the same stored text
  // under another label.
  if (pa->type == 2) {
    logic_id_field(block, ID_OB, "OB:", p.at(0.0f), y3, p.w(0.0f, 0.5f),
                   reinterpret_cast<ID **>(&pa->ob), "Copy from this Object");
    logic_text_field(block, "Prop: ", p.at(0.5f), y3, p.w(0.5f, 1.0f), pa->value, 31,
                     "Copy this property");
  }
  else {
    logic_text_field(block, "Value: ", p.at(0.0f), y3, p.w(0.0f, 1.0f), pa->value, 31,
                     "change with this value, use \"\" around strings");
  }
  return 68;
}

// Lays out one vector as label, three number fields and a local-space toggle. The fields are
// limited to -range..range, so v and tips must both have at least three entries. The toggle
// changes just the given bit of localflag, which lets two rows share one flag word as long as
// their bits differ.
void velocity_row(const LogicPanel &p, int y, const char *label, const char *tip, float *v, float range,
                  const char *const tips[3], short *localflag, int bit, const char *local_tip)
{
  uiButDefine(p.block, BTYPE_LABEL, 0, label, p.at(0.0f), y, p.w(0.0f, 0.15f), 19, nullptr, 0, 0,
              0, 0, tip);
  uiBlockAlignStart(p.block);
  for (int i = 0; i < 3; i++) {
    // Column i starts at 0.15 + 0.25 * i, giving 0.15, 0.40 and 0.65. The last field ends at 0.90,
    // just short of the toggle at 0.92. Widening a field means moving the toggle as well.
    const float from = 0.15f + 0.25f * float(i);
    uiButDefineFloat(p.block, BTYPE_NUMBER, 1, "", p.at(from), y, p.w(from, from + 0.25f), 19,
                     &v[i], -range, range, 10, 0, tips[i]);
  }
  uiBlockAlignStop(p.block);
  uiButDefineBitShort(p.block, BTYPE_TOGGLE, bit, 1, "L", p.at(0.92f), y, p.w(0.92f, 1.0f), 19,
                      localflag, 0, 0, 0, 0, local_tip);
}

// The stored mode decides what follows the menu, and the menu takes the first 40% of the top row
// in every mode. The modes reuse fields of the struct: ob and time serve both Add Object and Track
// to, and flag serves both Replace Mesh and Track to, so a value set in one mode shows up again in
// the other.
int edit_object_panel(const LogicPanel &p, bEditObjectActuator *eoa)
{
  uiBlock *block = p.block;
  const int y1 = p.y - 24, y2 = p.y - 44, y3 = p.y - 64, y4 = p.y - 84;
  uiButDefineShort(block, BTYPE_MENU, 1,
                   "Edit Object %t|Add Object %x0|End Object %x1|Replace Mesh %x2|Track to "
                   "%x3|Dynamics %x4",
                   p.at(0.0f), y1, p.w(0.0f, 0.4f), 19, &eoa->type, 0, 0, 0, 0, "");
  switch (eoa->type) {
    case 0: {
      // Object and lifetime fit on the menu's own row, in the 60% it leaves free, which keeps the
      // two rows below for the velocities.
      logic_id_field(block, ID_OB, "OB:", p.at(0.4f), y1, p.w(0.4f, 0.75f),
                     reinterpret_cast<ID **>(&eoa->ob),
                     "Add this Object and all its children (cant be on an visible layer)");
      uiButDefineInt(block, BTYPE_NUMBER, 1, "Time:", p.at(0.75f), y1, p.w(0.75f, 1.0f), 19,
                     &eoa->time, 0, 2000, 0, 0, "Duration the new Object lives");
      static const char *const lin_tips[] = {"Velocity upon creation, x component",
                                             "Velocity upon creation, y component",
                                             "Velocity upon creation, z component"};
      static const char *const ang_tips[] = {"Angular velocity upon creation, x component",
                                             "Angular velocity upon creation, y component",
                                             "Angular velocity upon creation, z component"};
      // Linear and angular velocity keep their local toggles in the same localflag, as bits 2 and
      // 4. The limits differ too: 100 for the linear components and 10000 for the angular ones.
      velocity_row(p, y2, "linV", "Velocity upon creation", eoa->linVelocity, 100, lin_tips,
                   &eoa->localflag, 2, "Apply the transformation locally");
      velocity_row(p, y3, "AngV", "Angular velocity upon creation", eoa->angVelocity, 10000,
                   ang_tips, &eoa->localflag, 4, "Apply the rotation locally");
      (void)y4;
      return 92;
    }
    case 1:
      return 28;
    case 2:
      logic_id_field(block, ID_ME, "ME:", p.at(0.0f), y2, p.w(0.0f, 0.6f),
                     reinterpret_cast<ID **>(&eoa->me),
                     "replace the existing, when left blank 'Phys' will remake the existing "
                     "physics mesh");
      // Gfx and Phys are independent bits, 2 and 4, of eoa->flag, so either mesh can be replaced
      // without the other. The button types differ (BTYPE_TOGGLE_N against BTYPE_TOGGLE), so the
      // two calls are not interchangeable.
      uiButDefineBitShort(block, BTYPE_TOGGLE_N, 2, 1, "Gfx", p.at(0.6f), y2, p.w(0.6f, 0.8f), 19,
                          &eoa->flag, 0, 0, 0, 0, "Replace the display mesh");
      uiButDefineBitShort(block, BTYPE_TOGGLE, 4, 1, "Phys", p.at(0.8f), y2, p.w(0.8f, 1.0f), 19,
                          &eoa->flag, 0, 0, 0, 0,
                          "Replace the physics mesh (triangle bounds only. compound shapes not "
                          "supported)");
      return 48;
    case 3:
      logic_id_field(block, ID_OB, "OB:", p.at(0.0f), y2, p.w(0.0f, 0.5f),
                     reinterpret_cast<ID **>(&eoa->ob), "Track to this Object");
      uiButDefineInt(block, BTYPE_NUMBER, 1, "Time:", p.at(0.5f), y2, p.w(0.5f, 0.8f), 19,
                     &eoa->time, 0, 2000, 0, 0, "Duration the tracking takes");
      // Defined on the whole short with the range 0 to 1, not on a single bit like the Gfx and
      // Phys buttons that use the same flag in Replace Mesh mode.
      uiButDefineShort(block, BTYPE_TOGGLE, 1, "3D", p.at(0.8f), y2, p.w(0.8f, 1.0f), 19,
                       &eoa->flag, 0, 1, 0, 0, "Enable 3D tracking");
      return 48;
    case 4:
      uiButDefineShort(block, BTYPE_MENU, 1,
                       "Dynamic Operation %t|Restore Dynamics %x0|Suspend Dynamics %x1|Enable "
                       "Rigid Body %x2|Disable Rigid Body %x3|Set Mass %x4",
                       p.at(0.0f), y2, p.w(0.0f, 0.6f), 19, &eoa->dyn_operation, 0, 0, 0, 0, "");
      // Set Mass is the one operation with a parameter. Its field goes in the 40% to the right of
      // the menu, so the height returned is the same with or without it.
      if (eoa->dyn_operation == 4) {
        uiButDefineFloat(block, BTYPE_NUMBER, 1, "", p.at(0.6f), y2, p.w(0.6f, 1.0f), 19,
                         &eoa->mass, 0, 10000, 10, 0, "Mass for object");
      }
      return 69;
    default:
      return 28;
  }
}

// Restart needs no operand, Set Camera takes an object, and modes 1 and 3 to 7 take a scene.
// sa->camera and sa->scene are separate pointers, so switching between those modes does not
// overwrite the other choice.
int scene_panel(const LogicPanel &p, bSceneActuator *sa)
{
  uiBlock *block = p.block;
  const int y1 = p.y - 24, y2 = p.y - 44;
  uiButDefineShort(block, BTYPE_MENU, 1,
                   "Scene %t|Restart %x0|Set Scene %x1|Set Camera %x2|Add OverlayScene %x3|Add "
                   "BackgroundScene %x4|Remove Scene %x5|Suspend Scene %x6|Resume Scene %x7",
                   p.at(0.0f), y1, p.w(0.0f, 1.0f), 19, &sa->type, 0, 0, 0, 0, "");
  // Indexed directly by sa->type, so the order must follow the %x numbers of the menu. The empty
  // strings at 0 and 2 are placeholders for the modes that draw no scene field. Without them Add
  // OverlayScene (3) would pick up the wrong tip.
  static const char *const scene_tips[] = {"",
                                           "Set this Scene",
                                           "",
                                           "Add an Overlay Scene",
                                           "Add a Background Scene",
                                           "Remove a Scene",
                                           "Pause a Scene",
                                           "Unpause a Scene"};
  if (sa->type == 0) {
    return 28;
  }
  if (sa->type == 2) {
    logic_id_field(block, ID_OB, "OB:", p.at(0.0f), y2, p.w(0.0f, 1.0f),
                   reinterpret_cast<ID **>(&sa->camera),
                   "Set this Camera. Leave empty to refer to self object");
  }
  else if (sa->type > 0 && sa->type <= 7) {
    logic_id_field(block, ID_SC, "SCE:", p.at(0.0f), y2, p.w(0.0f, 1.0f),
                   reinterpret_cast<ID **>(&sa->scene), scene_tips[sa->type]);
  }
  return 48;
}

// Both rows are in use for every type, hence the single return value. The struct fields change
// meaning with the type: ga->name is a group key name for Set Key and a property name for
// Property, and ga->sta is the frame to set for Set Key but the start frame for the playing types.
int group_panel(const LogicPanel &p, bGroupActuator *ga)
{
  uiBlock *block = p.block;
  // The panel is indented by 20, and the full width is cut by the same 20 so that the right edge
  // stays in place. Halving is integer division: a full width of 181 gives two fields of 90 and
  // leaves one unit free on the right.
  const int x = p.at(0.0f) + 20;
  const short full = p.w(0.0f, 1.0f) - 20, half = short(full / 2);
  const int y1 = p.y - 24, y2 = p.y - 44;
  // Set Key is listed first but stored as 6. List position and stored value are unrelated here.
  uiButDefineShort(block, BTYPE_MENU, 1,
                   "GroupKey types   %t|Set Key %x6|Play %x0|Ping Pong %x1|Flipper %x2|Loop Stop "
                   "%x3|Loop End %x4|Property %x5",
                   x, y1, full, 19, &ga->type, 0, 0, 0, 0, "");
  if (ga->type == 6) {
    logic_text_field(block, "Key: ", x, y2, half, ga->name, 31,
                     "This name defines groupkey to be set");
    uiButDefineInt(block, BTYPE_NUMBER, 1, "Frame:", x + half, y2, half, 19, &ga->sta, 0, 2500,
                   0, 0, "Set this frame");
  }
  else if (ga->type == 5) {
    logic_text_field(block, "Prop: ", x, y2, full, ga->name, 31,
                     "Use this property to define the Group position");
  }
  else {
    uiButDefineInt(block, BTYPE_NUMBER, 1, "State", x, y2, half, 19, &ga->sta, 0, 2500, 0, 0,
                   "Start frame");
    uiButDefineInt(block, BTYPE_NUMBER, 1, "End", x + half, y2, half, 19, &ga->end, 0, 2500, 0, 0,
                   "End frame");
  }
  return 52;
}

// Seed, distribution and target property are common to every distribution, and the third row shows
// the parameters of the chosen one. The height returned is 69 in every case, so picking another
// distribution does not shift what is drawn below.
int random_panel(const LogicPanel &p, bRandomActuator *ra)
{
  uiBlock *block = p.block;
  const int y1 = p.y - 24, y2 = p.y - 44, y3 = p.y - 64;
  uiButDefineInt(block, BTYPE_NUMBER, 1, "Seed: ", p.at(0.0f), y1, p.w(0.0f, 0.4f), 19, &ra->seed,
                 0, 1000, 0, 0,
                 "Initial seed of the random generator. Use Python for more freedom.  (Choose 0 "
                 "for not random)");
  uiButDefineInt(block, BTYPE_MENU, 1,
                 "Distribution %t|Bool Constant %x0|Bool Uniform %x1|Bool Bernoulli %x2|Int "
                 "Constant %x3|Int Uniform %x4|Int Poisson %x5|Float Constant %x6|Float Uniform "
                 "%x7|Float Normal %x8|Float Neg. Exp. %x9",
                 p.at(0.4f), y1, p.w(0.4f, 1.0f), 19, &ra->distribution, 0, 0, 0, 0,
                 "Choose the type of distribution");
  logic_text_field(block, "Property:", p.at(0.0f), y2, p.w(0.0f, 1.0f), ra->propname, 31,
                   "Assign the random value to this property");
  const int left = p.at(0.0f), mid = p.at(0.5f);
  const short full = p.w(0.0f, 1.0f), half = p.w(0.0f, 0.5f);
  // The distributions share four generic arguments, int_arg_1, int_arg_2, float_arg_1 and
  // float_arg_2, whose meaning depends on the case. An int_arg_1 of 5 is the value for Int
  // Constant and the lower bound for Int Uniform, while Bool Constant looks at one bit of it. Old
  // numbers stay in place when the distribution changes.
  switch (ra->distribution) {
    case 0:
      uiButDefineBitInt(block, BTYPE_TOGGLE, 1, 1, "Always true", left, y3, full, 19,
                        &ra->int_arg_1, 0, 0, 0, 0, "Always false or always true");
      break;
    case 1:
      uiButDefine(block, BTYPE_LABEL, 0, "     Do a 50-50 pick", left, y3, full, 19, nullptr, 0, 0,
                  0, 0, "Choose between true and false, 50% chance each");
      break;
    case 2:
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Chance", left, y3, full, 19, &ra->float_arg_1, 0,
                       1, 0, 0,
                       "Pick a number between 0 and 1. Success if you stay below this value");
      break;
    case 3:
      uiButDefineInt(block, BTYPE_NUMBER, 1, "Value: ", left, y3, full, 19, &ra->int_arg_1, -1000,
                     1000, 0, 0, "Always return this number");
      break;
    case 4:
      uiButDefineInt(block, BTYPE_NUMBER, 1, "Min: ", left, y3, half, 19, &ra->int_arg_1, -1000,
                     1000, 0, 0, "Choose a number from a range. Lower boundary of the range");
      uiButDefineInt(block, BTYPE_NUMBER, 1, "Max: ", mid, y3, half, 19, &ra->int_arg_2, -1000,
                     1000, 0, 0, "Choose a number from a range. Upper boundary of the range");
      break;
    case 5:
      // The lower limit of 0.01 keeps the mean above zero, as a Poisson distribution needs. The
      // half-life field further down starts at 0.001 for a similar reason.
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Mean: ", left, y3, full, 19, &ra->float_arg_1,
                       0.01f, 100, 0, 0, "Expected mean value of the distribution");
      break;
    case 6:
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Value: ", left, y3, full, 19, &ra->float_arg_1, 0,
                       1, 0, 0, "Always return this number");
      break;
    case 7:
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Min: ", left, y3, half, 19, &ra->float_arg_1,
                       -10000, 10000, 0, 0,
                       "Choose a number from a rangeLower boundary of the range");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Max: ", mid, y3, half, 19, &ra->float_arg_2,
                       -10000, 10000, 0, 0,
                       "Choose a number from a rangeUpper boundary of the range");
      break;
    case 8:
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Mean: ", left, y3, half, 19, &ra->float_arg_1,
                       -10000, 10000, 0, 0, "A normal distribution. Mean of the distribution");
      // A standard deviation cannot be negative, so this range starts at 0, although float_arg_2
      // may go down to -10000 when it is the Max of Float Uniform.
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "SD: ", mid, y3, half, 19, &ra->float_arg_2, 0,
                       10000, 0, 0,
                       "A normal distribution. Standard deviation of the distribution");
      break;
    case 9:
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Half-life time: ", left, y3, full, 19,
                       &ra->float_arg_1, 0.001f, 10000, 0, 0, "Negative exponential dropoff");
      break;
    default:
      break;
  }
  return 69;
}

// Rows are 24 apart here instead of the usual 20, so the last one sits at p.y - 72 and the return
// value is 76.
int message_panel(const LogicPanel &p, bMessageActuator *ma)
{
  uiBlock *block = p.block;
  logic_text_field(block, "To: ", p.at(0.0f), p.y - 24, p.w(0.0f, 1.0f), ma->toPropName, 31,
                   "Optional send message to objects with this name only, or empty to broadcast");
  logic_text_field(block, "Subject: ", p.at(0.0f), p.y - 48, p.w(0.0f, 1.0f), ma->subject, 31,
                   "Optional message subject. This is what can be filtered on");
  uiButDefineBitShort(block, BTYPE_TOGGLE, 1, 1, "T/P", p.at(0.0f), p.y - 72, p.w(0.0f, 0.1f), 19,
                      &ma->bodyType, 0, 0, 0, 0,
                      "Toggle message type: either Text or a PropertyName");
  // One body buffer serves both message types. Bit 1 of bodyType says whether its text is the
  // message itself or the name of a property to read, and switching the toggle leaves the text as
  // it was.
  if (ma->bodyType & 1) {
    logic_text_field(block, "Propname: ", p.at(0.1f), p.y - 72, p.w(0.1f, 1.0f), ma->body, 31,
                     "The message body will be set by the Property Value");
  }
  else {
    logic_text_field(block, "Body: ", p.at(0.1f), p.y - 72, p.w(0.1f, 1.0f), ma->body, 31,
                     "Optional message body Text");
  }
  return 76;
}

// Starting a new game is the one mode that needs a file, so it alone gets a second row and returns
// 48 instead of 28. The stored values skip 1: restart is 2.
int game_panel(const LogicPanel &p, bGameActuator *ga)
{
  uiBlock *block = p.block;
  uiButDefineShort(block, BTYPE_MENU, 1,
                   "Scene %t|Start new game%x0|Restart this game%x2|Quit this game %x3|Save "
                   "GameLogic.globalDict %x4|Load GameLogic.globalDict %x5",
                   p.at(0.0f), p.y - 24, p.w(0.0f, 1.0f), 19, &ga->type, 0, 0, 0, 0, "");
  if (ga->type == 0) {
    logic_text_field(block, "File: ", p.at(0.0f), p.y - 44, p.w(0.0f, 1.0f), ga->filename, 63,
                     "Load this quorv file, use the \"//\" prefix for a path relative to the "
                     "current quorv file");
    return 48;
  }
  return 28;
}

// The three toggles are separate bits of va->flag: Visible is 1, Children 2 and Occlusion 4, which
// is not their order on screen. Children stands outside the aligned group because it states how
// far the other two reach and is not a property of the object itself.
int visibility_panel(const LogicPanel &p, bVisibilityActuator *va)
{
  uiBlock *block = p.block;
  const int y = p.y - 20;
  uiBlockAlignStart(block);
  uiButDefineBitInt(block, BTYPE_TOGGLE_N, 1, 1, "Visible", p.at(0.0f), y, p.w(0.0f, 0.33f), 19,
                    &va->flag, 0, 0, 0, 0,
                    "Set the objects visible. Initialized from the objects render restriction "
                    "toggle (access in the outliner)");
  uiButDefineBitInt(block, BTYPE_TOGGLE, 4, 1, "Occlusion", p.at(0.33f), y, p.w(0.33f, 0.66f), 19,
                    &va->flag, 0, 0, 0, 0,
                    "Set the object to occlude objects behind it. Initialized from the object "
                    "type in physics button");
  uiBlockAlignStop(block);
  uiButDefineBitInt(block, BTYPE_TOGGLE, 2, 1, "Children", p.at(0.66f), y, p.w(0.66f, 1.0f), 19,
                    &va->flag, 0, 0, 0, 0,
                    "Sets all the children of this object to the same visibility/occlusion "
                    "recursively");
  return 24;
}

// Three shapes of panel follow the menu: motion blur has its own switch and strength, the custom
// filter adds a script row, and the remaining types, including Enable (-2), Disable (-1) and
// Remove (0), show just the pass number that tells which filter is meant. Erosion (5), for
// example, draws the pass number and returns 50.
int filter_panel(const LogicPanel &p, bTwoDFilterActuator *fa)
{
  uiBlock *block = p.block;
  uiButDefineShort(block, BTYPE_MENU, 1,
                   "2D Filter   %t|Motion Blur   %x1|Blur %x2|Sharpen %x3|Dilation %x4|Erosion "
                   "%x5|Laplacian %x6|Sobel %x7|Prewitt %x8|Gray Scale %x9|Sepia %x10|Invert "
                   "%x11|Custom Filter %x12|Enable Filter %x-2|Disable Filter %x-1|Remove Filter "
                   "%x0|",
                   p.at(0.0f), p.y - 24, p.w(0.0f, 1.0f), 19, &fa->type, 0, 0, 0, 0,
                   "2D filter type");
  // The valid range starts at -2 because the three commands are stored as -2, -1 and 0 next to the
  // filters 1 to 12. Any other value gets the menu alone.
  if (fa->type < -2 || fa->type > 12) {
    return 50;
  }
  const int y2 = p.y - 44;
  if (fa->type == 1) {
    // fa->flag is a disable flag: nonzero means motion blur is off. In that state one full-width
    // button is drawn. At zero the same flag becomes a 19 wide button and the value field takes
    // the rest of the row.
    if (fa->flag != 0) {
      uiButDefineShort(block, BTYPE_TOGGLE, 1, "Disabled", p.at(0.0f), y2, p.w(0.0f, 1.0f), 19,
                       &fa->flag, 0, 1, 0, 0, "Enable Motion Blur");
    }
    else {
      uiButDefineShort(block, BTYPE_TOGGLE, 1, "D", p.at(0.0f), y2, 19, 19, &fa->flag, 0, 1, 0, 0,
                       "Disable Motion Blur");
      uiButDefineFloat(block, BTYPE_NUMBER, 1, "Value:", p.at(0.0f) + 19, y2,
                       short(p.w(0.0f, 1.0f) - 19), 19, &fa->float_arg, 0, 1, 0, 0,
                       "Set motion blur value");
    }
    return 50;
  }
  uiButDefineInt(block, BTYPE_NUMBER, 1, "Pass Number:", p.at(0.0f), y2, p.w(0.0f, 1.0f), 19,
                 &fa->int_arg, 0, 99, 0, 0, "Set filter order");
  // The custom filter alone needs a text block with the script, placed on a third row. That raises
  // the return value from 50 to 70.
  if (fa->type == 12) {
    logic_id_field(block, ID_TX, "Script: ", p.at(0.0f), p.y - 64, p.w(0.0f, 1.0f),
                   reinterpret_cast<ID **>(&fa->text), "");
    return 70;
  }
  return 50;
}

int parent_panel(const LogicPanel &p, bParentActuator *pa)
{
  uiBlock *block = p.block;
  const int y1 = p.y - 24, y2 = p.y - 44;
  // The menu shrinks to 90 when an object field has to share its row, and the field then gets the
  // full width minus 90. With 290 available that makes 90 for the menu and 200 for the object. The
  // two uses of 90 below must change together with this one.
  const short menu_w = pa->type == 0 ? 90 : p.w(0.0f, 1.0f);
  uiButDefineInt(block, BTYPE_MENU, 1, "Parent %t|Set Parent %x0|Remove Parent %x1", p.at(0.0f),
                 y1, menu_w, 19, &pa->type, 0, 0, 0, 0, "");
  if (pa->type != 0) {
    return 28;
  }
  logic_id_field(block, ID_OB, "OB:", p.at(0.0f) + 90, y1, short(p.w(0.0f, 1.0f) - 90),
                 reinterpret_cast<ID **>(&pa->ob), "Set this object as parent");
  uiBlockAlignStart(block);
  // Compound and Ghost are bits 1 and 2 of pa->flag. They apply to Set Parent alone, so Remove
  // Parent has already returned above.
  uiButDefineBitShort(block, BTYPE_TOGGLE_N, 1, 1, "Compound", p.at(0.0f), y2, p.w(0.0f, 0.5f),
                      19, &pa->flag, 0, 0, 0, 0,
                      "Add this object shape to the parent shape (only if the parent shape is "
                      "already compound)");
  uiButDefineBitShort(block, BTYPE_TOGGLE_N, 2, 1, "Ghost", p.at(0.5f), y2, p.w(0.5f, 1.0f), 19,
                      &pa->flag, 0, 0, 0, 0,
                      "Make this object ghost while parented (only if not compound)");
  uiBlockAlignStop(block);
  return 48;
}

// Edits two parts of one operation: sta->type selects how the mask is combined with the object's
// state, and the grid edits sta->mask, the operand. This is the one panel that also needs the
// owning object, which it hands on to the grid.
int state_panel(const LogicPanel &p, Object *ob, bStateActuator *sta)
{
  uiBlock *block = p.block;
  uiButDefineInt(block, BTYPE_MENU, 1, "Operation %t|Cpy %x0|Add %x1|Sub %x2|Inv %x3", p.at(0.0f),
                 p.y - 24, 65, 19, &sta->type, 0, 0, 0, 0,
                 "Select the bit operation on object state mask");
  logic_state_grid(block, &sta->mask, p.x + 85, p.y - 17, p.y - 29, ob, true);
  return 34;
}

} // namespace

// Picks the panel by act->type and returns the height that panel reports, or 4 for a kind not
// listed. The type is the sole evidence of which struct act->data points to, so type and data must
// be changed together. The panels use the data without a null check, so it must be allocated
// before this is called.
int logic_actuator_panel_object_old_style(bContext *, uiBlock *block, Object *ob, bActuator *act,
                                          int x, int y, int width)
{
  const LogicPanel p{block, x, y, width};
  switch (act->type) {
    case ACT_PROPERTY:
      return property_panel(p, static_cast<bPropertyActuator *>(act->data));
    case ACT_EDIT_OBJECT:
      return edit_object_panel(p, static_cast<bEditObjectActuator *>(act->data));
    case ACT_SCENE:
      return scene_panel(p, static_cast<bSceneActuator *>(act->data));
    case ACT_GROUP:
      return group_panel(p, static_cast<bGroupActuator *>(act->data));
    case ACT_RANDOM:
      return random_panel(p, static_cast<bRandomActuator *>(act->data));
    case ACT_MESSAGE:
      return message_panel(p, static_cast<bMessageActuator *>(act->data));
    case ACT_GAME:
      return game_panel(p, static_cast<bGameActuator *>(act->data));
    case ACT_VISIBILITY:
      return visibility_panel(p, static_cast<bVisibilityActuator *>(act->data));
    case ACT_2DFILTER:
      return filter_panel(p, static_cast<bTwoDFilterActuator *>(act->data));
    case ACT_PARENT:
      return parent_panel(p, static_cast<bParentActuator *>(act->data));
    case ACT_STATE:
      return state_panel(p, ob, static_cast<bStateActuator *>(act->data));
    default:
      return 4;
  }
}

// Layout counterpart of the function above. It reads the actuator struct to decide which items to
// show, but the items themselves are bound to ptr by property name, so edits go through RNA.
// ptr->data must therefore be a bActuator whose data matches its type. Kinds without a case add
// nothing to the layout.
void logic_actuator_panel_object_layout(uiLayout *layout, PointerRNA *ptr, Object *ob)
{
  auto *act = static_cast<bActuator *>(ptr->data);
  uiLayout *row, *split, *col;
  switch (act->type) {
    case ACT_PROPERTY: {
      auto *pa = static_cast<bPropertyActuator *>(act->data);
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      logic_item_property_search(layout, ptr, "property", ob, nullptr);
      if (pa->type == 0 || pa->type == 1) {
        uiItemR(layout, ptr, "value", 0, nullptr, 0);
      }
      else if (pa->type == 2) {
        row = uiLayoutRow(layout, false);
        uiItemR(row, ptr, "object", 0, nullptr, 0);
        if (pa->ob) {
          PointerRNA game;
          // The name to copy belongs to the chosen source object, so the search list is built from
          // pa->ob and not from ob, the owner used for the target property above. The pointer
          // wraps the same object as GameObjectSettings, through which its game properties are
          // reached.
          RNA_pointer_make(&pa->ob->id, RNA_struct_find("GameObjectSettings"), pa->ob, &game);
          uiItemPointerR(row, ptr, "object_property", &game, "properties", nullptr, 0);
        }
        else {
          // With no source object there is no list to search, so a plain field is shown greyed
          // out. It gets a row of its own because the active state applies to a whole layout: set
          // on the outer row, it would grey out the object picker as well.
          uiLayout *inactive = uiLayoutRow(row, false);
          uiLayoutActiveSet(inactive, false);
          uiItemR(inactive, ptr, "object_property", 0, nullptr, 0);
        }
      }
      break;
    }
    case ACT_EDIT_OBJECT: {
      auto *eoa = static_cast<bEditObjectActuator *>(act->data);
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      switch (eoa->type) {
        case 0:
          row = uiLayoutRow(layout, false);
          uiItemR(row, ptr, "object", 0, nullptr, 0);
          uiItemR(row, ptr, "time", 0, nullptr, 0);
          // The vector goes into a row inside the left 90% and its local toggle takes the
          // remaining 10%. The angular velocity repeats the same split, so the two toggles line
          // up.
          split = uiLayoutSplitItem(layout, 0.9f, false);
          uiItemR(uiLayoutRow(split, false), ptr, "linear_velocity", 0, nullptr, 0);
          uiItemR(split, ptr, "local_linear_velocity", PROP_ITEM_TOGGLE, nullptr, 0);
          split = uiLayoutSplitItem(layout, 0.9f, false);
          uiItemR(uiLayoutRow(split, false), ptr, "angular_velocity", 0, nullptr, 0);
          uiItemR(split, ptr, "local_angular_velocity", PROP_ITEM_TOGGLE, nullptr, 0);
          break;
        case 2:
          // Replacing a mesh makes sense just for an owner that is a mesh, so other object types
          // get a message in place of the fields. The break leaves the inner switch, with the mode
          // menu already drawn so that another mode can be chosen.
          if (ob->type != OB_MESH) {
            uiItemLabel(layout, "Mode only available for mesh objects", 0);
            break;
          }
          split = uiLayoutSplitItem(layout, 0.6f, false);
          uiItemR(split, ptr, "mesh", 0, nullptr, 0);
          row = uiLayoutRow(split, false);
          uiItemR(row, ptr, "replace_display_mesh", PROP_ITEM_TOGGLE, nullptr, 0);
          uiItemR(row, ptr, "replace_physics_mesh", PROP_ITEM_TOGGLE, nullptr, 0);
          break;
        case 3:
          split = uiLayoutSplitItem(layout, 0.5f, false);
          uiItemR(split, ptr, "track_object", 0, nullptr, 0);
          // Splits the right half again, so the final shares are 50% for the object, 35% for the
          // time (0.7 of the half) and 15% for the 3D toggle.
          split = uiLayoutSplitItem(split, 0.7f, false);
          uiItemR(split, ptr, "time", 0, nullptr, 0);
          uiItemR(split, ptr, "enable_3d_tracking", PROP_ITEM_TOGGLE, nullptr, 0);
          break;
        case 4:
          if (ob->type != OB_MESH) {
            uiItemLabel(layout, "Mode only available for mesh objects", 0);
            break;
          }
          uiItemR(layout, ptr, "dynamic_operation", 0, nullptr, 0);
          if (eoa->dyn_operation == 4) {
            uiItemR(layout, ptr, "mass", 0, nullptr, 0);
          }
          break;
        default:
          break;
      }
      break;
    }
    case ACT_SCENE: {
      auto *sa = static_cast<bSceneActuator *>(act->data);
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      if (sa->type == 2) {
        uiItemR(layout, ptr, "camera", 0, nullptr, 0);
      }
      else if (sa->type != 0) {
        uiItemR(layout, ptr, "scene", 0, nullptr, 0);
      }
      break;
    }
    case ACT_RANDOM: {
      auto *ra = static_cast<bRandomActuator *>(act->data);
      row = uiLayoutRow(layout, false);
      uiItemR(row, ptr, "seed", 0, nullptr, 0);
      uiItemR(row, ptr, "distribution", 0, nullptr, 0);
      row = uiLayoutRow(layout, false);
      logic_item_property_search(row, ptr, "property", ob, nullptr);
      row = uiLayoutRow(layout, false);
      // Property names for the parameter row, indexed by ra->distribution, with a second name
      // where two arguments are needed. Distribution 4 yields int_min and int_max, while 5 yields
      // int_mean alone. The strings are identifiers looked up at run time, so a changed spelling
      // would still compile but no longer match the property.
      static const char *const items[][2] = {
          {"always_true", nullptr}, {nullptr, nullptr},           {"chance", nullptr},
          {"int_value", nullptr},   {"int_min", "int_max"},       {"int_mean", nullptr},
          {"float_value", nullptr}, {"float_min", "float_max"},   {"float_mean", "standard_derivation"},
          {"half_life_time", nullptr}};
      // Bool Uniform has no parameters and its table entry is a pair of nulls. Testing it before
      // the table lookup keeps a null name from reaching uiItemR.
      if (ra->distribution == 1) {
        uiItemLabel(row, "Choose between true and false, 50% chance each", 0);
      }
      else if (ra->distribution >= 0 && ra->distribution <= 9) {
        const auto &names = items[ra->distribution];
        uiItemR(row, ptr, names[0], ra->distribution == 0 ? PROP_ITEM_TOGGLE : 0, nullptr, 0);
        if (names[1]) {
          uiItemR(row, ptr, names[1], 0, nullptr, 0);
        }
      }
      break;
    }
    case ACT_MESSAGE: {
      auto *ma = static_cast<bMessageActuator *>(act->data);
      uiItemR(layout, ptr, "to_property", 0, nullptr, 0);
      uiItemR(layout, ptr, "subject", 0, nullptr, 0);
      row = uiLayoutRow(layout, true);
      uiItemR(row, ptr, "body_type", 0, nullptr, 0);
      // Tests the same bit as message_panel. A property name can be searched among those of ob,
      // while literal text needs a plain field.
      if (ma->bodyType & 1) {
        logic_item_property_search(row, ptr, "body_property", ob, "");
      }
      else {
        uiItemR(row, ptr, "body_message", 0, "", 0);
      }
      break;
    }
    case ACT_GAME: {
      auto *ga = static_cast<bGameActuator *>(act->data);
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      if (ga->type == 0) {
        uiItemR(layout, ptr, "filename", 0, nullptr, 0);
      }
      break;
    }
    case ACT_VISIBILITY:
      row = uiLayoutRow(layout, false);
      uiItemR(row, ptr, "visible", 0, nullptr, 0);
      uiItemR(row, ptr, "occlusion", 0, nullptr, 0);
      uiItemR(row, ptr, "children", 0, nullptr, 0);
      break;
    case ACT_2DFILTER: {
      auto *fa = static_cast<bTwoDFilterActuator *>(act->data);
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      if (fa->type < -2 || fa->type > 12) {
        break;
      }
      if (fa->type == 1) {
        split = uiLayoutSplitItem(layout, 0.75f, true);
        row = uiLayoutRow(split, false);
        // The strength is greyed out while the disable flag is set. Just the inner row is made
        // inactive: the enable toggle is added to the split itself, so it stays usable and can
        // turn the blur back on.
        uiLayoutActiveSet(row, fa->flag == 0);
        uiItemR(row, ptr, "motion_blur_value", 0, nullptr, 0);
        uiItemR(split, ptr, "enable_motion_blur", PROP_ITEM_TOGGLE, nullptr, 0);
      }
      else if (fa->type == 12) {
        uiItemR(layout, ptr, "filter_pass", 0, nullptr, 0);
        uiItemR(layout, ptr, "glsl_shader", 0, nullptr, 0);
      }
      else {
        uiItemR(layout, ptr, "filter_pass", 0, nullptr, 0);
      }
      break;
    }
    case ACT_PARENT:
      uiItemR(layout, ptr, "mode", 0, nullptr, 0);
      uiItemR(layout, ptr, "object", 0, nullptr, 0);
      row = uiLayoutRow(layout, false);
      uiItemR(row, ptr, "compound", 0, nullptr, 0);
      uiItemR(row, ptr, "ghost", 0, nullptr, 0);
      break;
    case ACT_STATE: {
      split = uiLayoutSplitItem(layout, 0.35f, false);
      uiItemR(split, ptr, "operation", 0, nullptr, 0);
      PointerRNA game;
      // Wraps the owning object as GameObjectSettings so that the grid can read its used_state.
      // The grid thus edits the actuator's own state mask, while the object supplies the
      // information on which states are in use.
      RNA_pointer_make(&ob->id, RNA_struct_find("GameObjectSettings"), ob, &game);
      col = uiLayoutColumn(split, false);
      uiTemplateLayer(col, ptr, "state", &game, "used_state", 0);
      break;
    }
    default:
      break;
  }
}
