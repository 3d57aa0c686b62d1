/* The brick editor's old-style drawing: the three columns at fixed positions with buttons bound
 * to the records, the object rows with their "Add" requests, collapsed and shown bricks, and the
 * link and in-link buttons the toolkit turns into lines. */
#include "logic_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_link.h"
#include "UI_resources.h"

#include "id_types.h"
#include "logic_types.h"
#include "object_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>

namespace
{

// Each column starts at FIRST_ROW_Y and walks downwards by lowering its own y, independent of the
// other two. The column heads sit above that, at HEAD_ROW_Y.
constexpr int HEAD_ROW_Y = 205, FIRST_ROW_Y = 170, ROW = 20;
/* Link kinds of the link buttons. */
constexpr int LINK_SENSOR = 0, LINK_CONTROLLER = 1, LINK_ACTUATOR = 2;
constexpr int TH_PANEL = 10;

// An empty list gives null, which ends the loops below at once. The cast is unchecked, so T must
// be the type the list really holds.
template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

void column_menu_chosen(bContext *C, void *arg, int event)
{
  // arg carries the column number in the pointer's bits, as packed by the column heads, and must
  // not be dereferenced.
  logic_column_menu_event(C, int(reinterpret_cast<intptr_t>(arg)), event);
}

} // namespace

// Builds the popup for one column. arg holds the column number, which must be 0, 1 or 2 because it
// indexes the brick names. The item values 0 to 3 reach logic_column_menu_event through
// column_menu_chosen, together with the same arg.
uiBlock *logic_column_menu(bContext *C, ARegion *region, void *arg)
{
  static const char *const bricks[] = {"Sensors", "Controllers", "Actuators"};
  const int column = int(reinterpret_cast<intptr_t>(arg));
  char show[32], hide[32];
  std::snprintf(show, sizeof(show), "Show %s", bricks[column]);
  std::snprintf(hide, sizeof(hide), "Hide %s", bricks[column]);
  uiBlock *block = uiBlockCreate(C, region, "filemenu", EMBOSS_MENU);
  uiBlockMenuCallbackSet(block, column_menu_chosen, arg);
  // y is lowered inside each call, so the entries land at -20, -40, -46, -66 and -86. The
  // separator takes 6 instead of 20.
  int y = 0;
  uiButDefine(block, BTYPE_MENUITEM, 0, "Show Objects", 0, y -= 20, 160, 19, nullptr, 0, 0, 0, 0,
              "");
  uiButDefine(block, BTYPE_MENUITEM, 1, "Hide Objects", 0, y -= 20, 160, 19, nullptr, 0, 0, 0, 0,
              "");
  uiButDefine(block, BTYPE_SEPARATOR, 0, "", 0, y -= 6, 160, 6, nullptr, 0, 0, 0, 0, "");
  uiButDefine(block, BTYPE_MENUITEM, 2, show, 0, y -= 20, 160, 19, nullptr, 0, 0, 0, 0, "");
  uiButDefine(block, BTYPE_MENUITEM, 3, hide, 0, y -= 20, 160, 19, nullptr, 0, 0, 0, 0, "");
  uiBlockDirectionSet(block, 1);
  uiBlockTextBoundsSet(block, 50);
  uiBlockFinish(C, block);
  return block;
}

namespace
{

// name is the brick's own name buffer, the same one that the text field edits.
void unique_name_cb(bContext *C, void *name, void *)
{
  logic_make_unique_brick_name(C, static_cast<char *>(name));
}

// This and the next two callbacks treat up purely as a flag: a non-null pointer means up and null
// means down. What it points to is never read.
void move_sensor_cb(bContext *C, void *brick, void *up)
{
  logic_move_sensor(C, static_cast<bSensor *>(brick), up != nullptr);
}
void move_controller_cb(bContext *C, void *brick, void *up)
{
  logic_move_controller(C, static_cast<bController *>(brick), up != nullptr);
}
void move_actuator_cb(bContext *C, void *brick, void *up)
{
  logic_move_actuator(C, static_cast<bActuator *>(brick), up != nullptr);
}

void up_down_buttons(uiBlock *block, uiButCallback move, void *brick, int x_up, int x_down,
                     int y)
{
  // Static because the callback runs after this function has returned, so the address handed to
  // the button must still be valid then. Its value does not matter, just that the pointer is not
  // null.
  static int up_flag = 1;
  uiBut *but = uiButDefineIcon(block, BTYPE_PUSH, 0, ICON_TRIA_UP, x_up, y, 22, 19, nullptr, 0,
                               0, 0, 0, "Move this logic brick up");
  uiButCallbackSet(but, move, brick, &up_flag);
  but = uiButDefineIcon(block, BTYPE_PUSH, 0, ICON_TRIA_DOWN, x_down, y, 22, 19, nullptr, 0, 0,
                        0, 0, "Move this logic brick down");
  uiButCallbackSet(but, move, brick, nullptr);
}

// Fills the rectangle at once, while the buttons wait until logic_bricks_end draws the block. That
// order puts the labels on top of the fill. The GL colour stays changed afterwards.
void flat_rect(int x1, int y1, int x2, int y2, const unsigned char rgb[3])
{
  glColor3ubv(rgb);
  glRecti(x1, y1, x2, y2);
}

void panel_shade_rect(int x1, int y1, int x2, int y2)
{
  UI_theme_color_apply_shade(TH_PANEL, 30);
  glRecti(x1, y1, x2, y2);
}

// Draws the menu button of a column and its filter toggles from a fixed table. The toggles write
// their bits straight into slogic->scaflag, which logic_bricks_begin passes to the gathering of
// objects and which the State filters read.
void column_head(uiBlock *block, SpaceLogic *slogic, int column)
{
  struct Toggle {
    short bit;
    const char *label, *tip;
  };
  struct Head {
    const char *label;
    int x, w, toggle_x[4], toggle_w;
    Toggle toggles[4];
  };
  static const Head heads[] = {
      {"Sensors", 0, 70, {90, 147, 205, 262}, 57,
       {{BUTS_SENS_SEL, "Sel", "Show all selected Objects"},
        {BUTS_SENS_ACT, "Act", "Show active Object"},
        {BUTS_SENS_LINK, "Link", "Show linked Objects to Controller"},
        {BUTS_SENS_STATE, "State", "Show only sensors connected to active states"}}},
      {"Controllers", 390, 100, {510, 576, 643, 0}, 66,
       {{BUTS_CONT_SEL, "Sel", "Show all selected Objects"},
        {BUTS_CONT_ACT, "Act", "Show active Object"},
        {BUTS_CONT_LINK, "Link", "Show linked Objects to Sensor/Actuator"},
        {0, nullptr, nullptr}}},
      {"Actuators", 790, 90, {910, 960, 1010, 1060}, 50,
       {{BUTS_ACT_SEL, "Sel", "Show all selected Objects"},
        {BUTS_ACT_ACT, "Act", "Show active Object"},
        {BUTS_ACT_LINK, "Link", "Show linked Objects to Controller"},
        {BUTS_ACT_STATE, "State", "Show only actuators connected to active states"}}},
  };
  const Head &head = heads[column];
  uiButDefineBlock(block, logic_column_menu, reinterpret_cast<void *>(intptr_t(column)), head.label,
                   head.x, HEAD_ROW_Y, short(head.w), 19, "");
  uiBlockAlignStart(block);
  // A null label ends the toggles early: the Controllers entry has three, and its fourth x
  // position of 0 is never used.
  for (int i = 0; i < 4 && head.toggles[i].label; i++) {
    uiButDefineBitShort(block, BTYPE_TOGGLE, head.toggles[i].bit, 0, head.toggles[i].label,
                        head.toggle_x[i], HEAD_ROW_Y, short(head.toggle_w), 19, &slogic->scaflag,
                        0, 0, 0, 0, head.toggles[i].tip);
  }
  uiBlockAlignStop(block);
}

// Draws the row of one object: its name as the toggle that opens or closes the column's brick
// list, and beside it the "Add" toggle. Both write bits of ob->scaflag. "Add" also sends event, so
// the handler knows which column's request bit was set, while the name toggle sends 0.
void object_row(uiBlock *block, Object *ob, int x, short shown_bit, short add_bit, int event,
                const char *name_tip, const char *add_tip, int y)
{
  uiBlockAlignStart(block);
  // The + 2 leaves the first two characters of the id name, its type code, out of the label.
  uiButDefineBitShort(block, BTYPE_TOGGLE, shown_bit, 0, ob->id.name + 2, x, y, 270, ROW,
                      &ob->scaflag, 0, 31, 0, 0, name_tip);
  uiButDefineBitShort(block, BTYPE_TOGGLE, add_bit, event, "Add", x + 270, y, 50, ROW,
                      &ob->scaflag, 0, 31, 0, 0, add_tip);
  uiBlockAlignStop(block);
}

// Picks the menu text by object type: meshes also get Shape Action, armatures also get Action and
// Armature, and other types get neither. The number after %x is what the menu stores in act->type,
// so it must agree with the actuator type values. Choosing Motion, for example, stores 0.
const char *actuator_kind_menu(const Object *ob)
{
  if (ob->type == OB_MESH) {
    return "Actuators  %t|Shape Action %x21|Motion %x0|Constraint %x9|Ipo %x1|Camera %x3|Sound "
           "%x5|Property %x6|Edit Object %x10|Scene %x11|Random %x13|Message %x14|Game "
           "%x17|Visibility %x18|2D Filter %x19|Parent %x20|State %x22";
  }
  if (ob->type == OB_ARMATURE) {
    return "Actuators  %t|Action %x15|Armature %x23|Motion %x0|Constraint %x9|Ipo %x1|Camera "
           "%x3|Sound %x5|Property %x6|Edit Object %x10|Scene %x11|Random %x13|Message %x14|Game "
           "%x17|Visibility %x18|2D Filter %x19|Parent %x20|State %x22";
  }
  return "Actuators  %t|Motion %x0|Constraint %x9|Ipo %x1|Camera %x3|Sound %x5|Property "
         "%x6|Edit Object %x10|Scene %x11|Random %x13|Message %x14|Game %x17|Visibility %x18|2D "
         "Filter %x19|Parent %x20|State %x22";
}

// Adds a text field that edits name in place. The same buffer is the callback's argument, so once
// edited the name can be made unique where it stands.
uiBut *name_field(uiBlock *block, char *name, int x, int y, int w, const char *tip)
{
  uiBut *but = uiButDefine(block, BTYPE_TEXT, 1, "", x, y, short(w), 19, name, 0, 32, 0, 0, tip);
  uiButCallbackSet(but, unique_name_cb, name, nullptr);
  return but;
}

/* The link and in-link buttons at y. */
void link_button(uiBlock *block, void ***links, short *count, int from, int to, int x, int y)
{
  uiBut *but = uiButDefineIcon(block, BTYPE_LINK, 0, ICON_LINK, x, y, 20, 20, nullptr, 0, 0, 0, 0,
                               "");
  // The button receives the addresses of the brick's link array and count, not copies, so the
  // brick has to stay in place while the block uses them.
  uiButLinkSet(but, nullptr, links, count, from, to);
}

void inlink_button(uiBlock *block, void *brick, int kind, int x, int y)
{
  // The brick pointer identifies this end of a link. uiBlockFindInlink looks controllers up by it,
  // which is how the sensor column learns whether a controller was drawn.
  uiButDefineIcon(block, BTYPE_INLINK, 0, ICON_INLINK, x, y, 20, 20, brick, float(kind), 0, 0, 0,
                  "");
}

/* The middle of a shown brick from its row to its panel's bottom. */
int brick_middle(int row_y, int panel_bottom)
{
  // With the row at 170 and a panel 80 high the bottom is 90, and the result is (170 + 90 - 20) /
  // 2 = 120.
  return (row_y + panel_bottom - ROW) / 2;
}

// Draws the controller column and leaves behind what the other two need: in-link buttons for the
// sensors to find, and the ACT_LINKED and ACT_VISIBLE flags on the linked actuators. Controllers
// are grouped by the states set in ob->state, so one whose mask shares two bits with it is drawn
// twice, once in each group.
int draw_controllers(bContext *C, uiBlock *block, Object **objects, int count)
{
  static const unsigned char grey[3] = {153, 153, 153};
  int y = FIRST_ROW_Y;
  for (int i = 0; i < count; i++) {
    Object *ob = objects[i];
    if (!(ob->scavisflag & OB_VIS_CONT)) {
      continue;
    }
    object_row(block, ob, 390, OB_SHOWCONT, OB_ADDCONT, B_ADD_CONT, "Active Object name",
               "Add a new Controller", y);
    // Done before the collapsed check below, so actuators linked from a closed controller list
    // still count as linked. With the actuator State filter on, they are then hidden unless pinned
    // or linked from a drawn controller.
    for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
      // The test on links covers a brick whose count is set while its array is null.
      for (int a = 0; a < cont->totlinks && cont->links; a++) {
        if (cont->links[a]) {
          cont->links[a]->flag |= ACT_LINKED;
        }
      }
    }
    if (!(ob->scaflag & OB_SHOWCONT)) {
      y -= ROW;
      continue;
    }
    logic_state_panel_old_style(C, block, ob, y);
    // The 55 units cover both the object row and the state panel, so no separate ROW is taken off
    // as in the other columns.
    y -= 55;
    bool drew_state = false;
    for (int bit = 0; bit < 32; bit++) {
      // The unsigned casts keep the shift well defined for bit 31.
      if (!(unsigned(ob->state) & (1u << bit))) {
        continue;
      }
      bool drew = false;
      for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
        if (!(unsigned(cont->state_mask) & (1u << bit))) {
          continue;
        }
        // The gap is added when a state draws its first controller and an earlier state has drawn
        // something. States without controllers therefore leave no empty space.
        if (!drew && drew_state) {
          y -= 6;
        }
        drew = true;
        // Reached just for controllers that are really drawn, so ACT_VISIBLE is narrower than
        // ACT_LINKED.
        for (int a = 0; a < cont->totlinks && cont->links; a++) {
          if (cont->links[a]) {
            cont->links[a]->flag |= ACT_VISIBLE;
          }
        }
        uiBlockEmbossSet(block, EMBOSS_NONE);
        uiButDefineIconBitShort(block, BTYPE_TOGGLE, LOGIC_BRICK_DEL, B_DEL_CONT, ICON_X, 400, y,
                                22, 19, &cont->flag, 0, 0, 0, 0, "Delete Controller");
        uiButDefineIconBitShort(block, BTYPE_ICONTOGGLE, CONT_SHOW, 1, ICON_RIGHTARROW, 678, y,
                                22, 19, &cont->flag, 0, 0, 0, 0, "Controller settings");
        uiButDefineIconBitShort(block, BTYPE_TOGGLE, CONT_PRIO, 1, ICON_BOOKMARKS, 634, y, 22,
                                19, &cont->flag, 0, 0, 0, 0,
                                "Mark controller for execution before all non-marked "
                                "controllers (good for startup scripts)");
        uiBlockEmbossSet(block, EMBOSS_NORMAL);
        logic_controller_state_button(block, cont, 656, y);
        int link_y = y;
        if (cont->flag & CONT_SHOW) {
          // Remembers the type before the menu can overwrite cont->type, so the two differ once
          // the user has chosen another kind.
          cont->otype = cont->type;
          uiButDefineShort(block, BTYPE_MENU, B_CHANGE_CONT,
                           "Controllers   %t|AND %x0|OR %x1|XOR %x6|NAND %x4|NOR %x5|XNOR "
                           "%x7|Expression %x2|Python %x3",
                           422, y, 70, 19, &cont->type, 0, 0, 0, 0, "Controller type");
          name_field(block, cont->name, 492, y, 142, "Controller name");
          // The panel function returns the height it used, and subtracting that gives the bottom
          // edge.
          const int bottom = y - logic_controller_panel_old_style(block, cont, 400, y, 300);
          link_y = brick_middle(y, bottom);
          y = bottom - ROW; /* the next brick's row starts where the panel ends */
        }
        else {
          // A collapsed brick shows plain labels on a grey bar that fills the space between the
          // delete icon and the settings arrow.
          flat_rect(422, y, 678, y + 19, grey);
          uiButDefine(block, BTYPE_LABEL, 0, logic_controller_kind_name(cont->type), 422, y, 70,
                      19, nullptr, 0, 0, 0, 0, "");
          uiButDefine(block, BTYPE_LABEL, 0, cont->name, 492, y, 93, 19, nullptr, 0, 0, 0, 0,
                      "");
          up_down_buttons(block, move_controller_cb, cont, 585, 607, y);
          y -= ROW;
        }
        // A controller has both ends: the link button on the right leads to actuators, and the
        // in-link button on the left takes links from sensors. Both use link_y, the middle of an
        // open brick or the row of a collapsed one.
        link_button(block, reinterpret_cast<void ***>(&cont->links), &cont->totlinks,
                    LINK_CONTROLLER, LINK_ACTUATOR, 700, link_y);
        inlink_button(block, cont, LINK_CONTROLLER, 381, link_y);
      }
      drew_state = drew_state || drew;
    }
    y -= 6;
  }
  return y;
}

/* A linked sensor under the State filter shows only while a linked controller is drawn. */
bool sensor_shown_old_style(const SpaceLogic *slogic, const bSensor *sens, uiBlock *block)
{
  // With the filter off, or for a sensor that is unlinked or pinned, the links do not matter.
  if (!(slogic->scaflag & BUTS_SENS_STATE) || !sens->totlinks || (sens->flag & LOGIC_BRICK_PIN)) {
    return true;
  }
  for (int a = 0; a < sens->totlinks && sens->links; a++) {
    // Searches the in-link buttons already in the block, so it finds nothing unless
    // draw_controllers ran first on the same block.
    if (sens->links[a] && uiBlockFindInlink(block, sens->links[a])) {
      return true;
    }
  }
  return false;
}

// Draws the sensor column. It has to follow draw_controllers, since the State filter looks for the
// in-link buttons made there. Sensors that pass are flagged SENS_VISIBLE and get a link button
// towards the controllers.
void draw_sensors(bContext *C, uiBlock *block, SpaceLogic *slogic, Object **objects, int count)
{
  int y = FIRST_ROW_Y;
  for (int i = 0; i < count; i++) {
    Object *ob = objects[i];
    if (!(ob->scavisflag & OB_VIS_SENS)) {
      continue;
    }
    object_row(block, ob, 0, OB_SHOWSENS, OB_ADDSENS, B_ADD_SENS,
               "Object name, click to show/hide sensors", "Add a new Sensor", y);
    y -= ROW;
    if (!(ob->scaflag & OB_SHOWSENS)) {
      continue;
    }
    for (bSensor *sens = first<bSensor>(ob->sensors); sens; sens = sens->next) {
      if (!sensor_shown_old_style(slogic, sens, block)) {
        continue;
      }
      // The pin matters just under the State filter. It is offered on sensors that are open or
      // already pinned, so a collapsed sensor can still be unpinned.
      const bool pin = (slogic->scaflag & BUTS_SENS_STATE) &&
                       (sens->flag & (SENS_SHOW | LOGIC_BRICK_PIN));
      sens->flag |= SENS_VISIBLE;
      uiBlockEmbossSet(block, EMBOSS_NONE);
      uiButDefineIconBitShort(block, BTYPE_TOGGLE, LOGIC_BRICK_DEL, B_DEL_SENS, ICON_X, 10, y, 22,
                              19, &sens->flag, 0, 0, 0, 0, "Delete Sensor");
      if (pin) {
        uiButDefineIconBitShort(block, BTYPE_ICONTOGGLE, LOGIC_BRICK_PIN, 1, ICON_PINNED, 266, y,
                                22, 19, &sens->flag, 0, 0, 0, 0,
                                "Display when not linked to a visible states controller");
      }
      uiButDefineIconBitShort(block, BTYPE_ICONTOGGLE, SENS_SHOW, 1, ICON_RIGHTARROW, 288, y, 22,
                              19, &sens->flag, 0, 0, 0, 0, "Sensor settings");
      uiBlockEmbossSet(block, EMBOSS_NORMAL);
      int link_y = y;
      if (sens->flag & SENS_SHOW) {
        sens->otype = sens->type;
        uiButDefineShort(block, BTYPE_MENU, B_CHANGE_SENS,
                         "Sensors %t|Always %x0|Delay %x13|Keyboard %x3|Mouse %x5|Touch "
                         "%x1|Collision %x6|Near %x2|Radar %x7|Property %x4|Random %x8|Ray "
                         "%x9|Message %x10|Joystick %x11|Actuator %x12|Armature %x14",
                         32, y, 80, 19, &sens->type, 0, 0, 0, 0, "Sensor type");
        // The pin icon takes 22 units from the name: 112 + 154 = 266, where the pin starts, and
        // without it 112 + 176 = 288, where the arrow starts.
        name_field(block, sens->name, 112, y, pin ? 154 : 176, "Sensor name");
        const int bottom = y - logic_sensor_panel_old_style(C, block, ob, sens, 10, y, 300);
        link_y = brick_middle(y, bottom);
        // An open brick leaves 4 more units below its panel. From a row at 150 with a panel 80
        // high, bottom is 70 and the next row is at 46.
        y = bottom - 4 - ROW;
      }
      else {
        panel_shade_rect(32, y, 288, y + 19);
        uiButDefine(block, BTYPE_LABEL, 0, logic_sensor_kind_name(sens->type), 32, y, 80, 19,
                    nullptr, 0, 0, 0, 0, "");
        uiButDefine(block, BTYPE_LABEL, 0, sens->name, 112, y, 127, 19, nullptr, 0, 0, 0, 0, "");
        up_down_buttons(block, move_sensor_cb, sens, 239, 261, y);
        y -= ROW;
      }
      link_button(block, reinterpret_cast<void ***>(&sens->links), &sens->totlinks, LINK_SENSOR,
                  LINK_CONTROLLER, 310, link_y);
    }
    y -= 6;
  }
}

// Draws the actuator column. It must run after draw_controllers has set the link flags for this
// redraw. Actuators get an in-link button but no link button, because they are the last step of
// the chain.
void draw_actuators(bContext *C, uiBlock *block, SpaceLogic *slogic, Object **objects, int count)
{
  int y = FIRST_ROW_Y;
  for (int i = 0; i < count; i++) {
    Object *ob = objects[i];
    if (!(ob->scavisflag & OB_VIS_ACT)) {
      continue;
    }
    object_row(block, ob, 790, OB_SHOWACT, OB_ADDACT, B_ADD_ACT,
               "Object name, click to show/hide actuators", "Add a new Actuator", y);
    y -= ROW;
    if (!(ob->scaflag & OB_SHOWACT)) {
      continue;
    }
    for (bActuator *act = first<bActuator>(ob->actuators); act; act = act->next) {
      // Under the State filter an actuator is left out when some controller links to it but none
      // of those was drawn and it is not pinned. An unlinked actuator stays, so it can still be
      // found and connected.
      if ((slogic->scaflag & BUTS_ACT_STATE) && (act->flag & ACT_LINKED) &&
          !(act->flag & (ACT_VISIBLE | LOGIC_BRICK_PIN))) {
        continue;
      }
      const bool pin = (slogic->scaflag & BUTS_ACT_STATE) &&
                       (act->flag & (ACT_SHOW | LOGIC_BRICK_PIN));
      uiBlockEmbossSet(block, EMBOSS_NONE);
      uiButDefineIconBitShort(block, BTYPE_TOGGLE, LOGIC_BRICK_DEL, B_DEL_ACT, ICON_X, 800, y, 22,
                              19, &act->flag, 0, 0, 0, 0, "Delete Actuator");
      if (pin) {
        uiButDefineIconBitShort(block, BTYPE_ICONTOGGLE, LOGIC_BRICK_PIN, 1, ICON_PINNED, 1056,
                                y, 22, 19, &act->flag, 0, 0, 0, 0,
                                "Display when not linked to a visible states controller");
      }
      uiButDefineIconBitShort(block, BTYPE_ICONTOGGLE, ACT_SHOW, 1, ICON_RIGHTARROW, 1078, y, 22,
                              19, &act->flag, 0, 0, 0, 0, "Display the actuator");
      uiBlockEmbossSet(block, EMBOSS_NORMAL);
      int link_y = y;
      if (act->flag & ACT_SHOW) {
        // Keeps the old type beside the one the menu may change, as for the other bricks.
        act->otype = act->type;
        uiButDefineShort(block, BTYPE_MENU, B_CHANGE_ACT, actuator_kind_menu(ob), 822, y, 90, 19,
                         &act->type, 0, 0, 0, 0, "Actuator type");
        // The widths make room for the pin here too: 912 + 144 = 1056 with it and 912 + 166 = 1078
        // without.
        name_field(block, act->name, 912, y, pin ? 144 : 166, "Actuator name");
        const int bottom = y - logic_actuator_panel_old_style(C, block, ob, act, 800, y, 300);
        link_y = brick_middle(y, bottom);
        y = bottom - 4 - ROW;
      }
      else {
        panel_shade_rect(822, y, 1078, y + 19);
        uiButDefine(block, BTYPE_LABEL, 0, logic_actuator_kind_name(act->type), 822, y, 90, 19,
                    nullptr, 0, 0, 0, 0, "");
        uiButDefine(block, BTYPE_LABEL, 0, act->name, 912, y, 117, 19, nullptr, 0, 0, 0, 0, "");
        up_down_buttons(block, move_actuator_cb, act, 1029, 1051, y);
        y -= ROW;
      }
      inlink_button(block, act, LINK_ACTUATOR, 781, link_y);
    }
    y -= 6;
  }
}

} // namespace

/* Shared by both drawings: the block, the gathered objects and their cleared visibility bits. */
uiBlock *logic_bricks_begin(const bContext *C, ARegion *region, Object ***r_objects,
                            int *r_count)
{
  char name[64];
  // The region's address makes the block name differ between regions that are open at the same
  // time.
  std::snprintf(name, sizeof(name), "buttonswin %p", static_cast<void *>(region));
  uiBlock *block = uiBlockCreate(C, region, name, EMBOSS_NORMAL);
  uiBlockHandleFuncSet(block, logic_brick_event, nullptr);
  auto *slogic = static_cast<SpaceLogic *>(CTX_get_space_data(C));
  auto *ctx = const_cast<bContext *>(C);
  *r_objects = logic_gather_objects(ctx, r_count, slogic ? slogic->scaflag : LOGIC_SCAFLAG_ALL);
  // These flags live in the bricks and survive from one redraw to the next. Without the reset, an
  // actuator whose controller is no longer drawn would keep passing the State filter.
  for (int i = 0; i < *r_count; i++) {
    for (bActuator *act = first<bActuator>((*r_objects)[i]->actuators); act; act = act->next) {
      act->flag &= ~(ACT_LINKED | ACT_VISIBLE);
    }
    for (bSensor *sens = first<bSensor>((*r_objects)[i]->sensors); sens; sens = sens->next) {
      sens->flag &= ~SENS_VISIBLE;
    }
  }
  return block;
}

// Completes what logic_bricks_begin started, and is called once the columns have added their
// buttons. It also frees the gathered array, which the caller must not use afterwards; the objects
// themselves are untouched.
void logic_bricks_end(const bContext *C, uiBlock *block, Object **objects)
{
  // Links join buttons of different columns, so both ends must already be in the block.
  uiBlockComposeLinks(block);
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
  if (objects) {
    MEM_free_block(objects);
  }
}

// Entry point of the drawing. Without an active object, or when the space is not a logic editor,
// nothing is drawn. Past that check slogic is known to be non-null, which both drawings rely on. A
// non-zero debug value selects the fixed-position drawing, and otherwise the layouts are used.
void logic_draw_bricks(const bContext *C, ARegion *region)
{
  auto *slogic = static_cast<SpaceLogic *>(CTX_get_space_data(C));
  if (!CTX_get_active_object(C) || !slogic || slogic->spacetype != SPACE_LOGIC) {
    return;
  }
  auto *ctx = const_cast<bContext *>(C);
  if (QKE_globals.debug_value) {
    logic_draw_bricks_old_style(ctx, region);
  }
  else {
    logic_draw_bricks_layouts(ctx, region);
  }
}

void logic_draw_bricks_old_style(bContext *C, ARegion *region)
{
  auto *slogic = static_cast<SpaceLogic *>(CTX_get_space_data(C));
  Object **objects = nullptr;
  int count = 0;
  uiBlock *block = logic_bricks_begin(C, region, &objects, &count);
  for (int column = 0; column < 3; column++) {
    column_head(block, slogic, column);
  }
  // Controllers come first although they are the middle column: the sensors search for their
  // in-link buttons and the actuators read the flags they set.
  draw_controllers(C, block, objects, count);
  draw_sensors(C, block, slogic, objects, count);
  draw_actuators(C, block, slogic, objects, count);
  logic_bricks_end(C, block, objects);
}
