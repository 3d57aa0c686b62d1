/* The brick editor's data-access drawing: each column a vertical layout of data-access items,
 * with the head row of one object, the bricks that the state filters let through and the link
 * buttons beside them. */
#include "logic_intern.h"

#include "QKE_context.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_link.h"
#include "UI_style.h"

#include "logic_types.h"
#include "object_types.h"
#include "screen_types.h"
#include "space_editors_types.h"

#include <cstdint>

namespace
{

// FIRST_ROW_Y is where each column's root layout starts. Buttons inside pass 0, 0 as their
// position and leave the placing to the layout.
constexpr int FIRST_ROW_Y = 170, ROW = 20;
constexpr int LINK_SENSOR = 0, LINK_CONTROLLER = 1, LINK_ACTUATOR = 2;

template <typename T> T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

// The texts, property names and bits that set one column's head apart. The index in heads is the
// column number, 0 to 2, and the same number goes to logic_column_menu. A null entry ends props
// early, as for Controllers, which have no State filter.
struct ColumnHead {
  const char *label;
  const char *props[4];
  const char *name_tip;
  const char *add_label, *add_op;
  short shown_bit;
};

// Property and operator names are looked up as strings when the head is drawn, so a renamed
// property is not caught by the compiler. The order of props must match the labels Sel, Act, Link
// and State in column_head.
const ColumnHead heads[] = {
    {"Sensors",
     {"sensors_show_selected_objects", "sensors_show_active_objects",
      "sensors_show_linked_controller", "sensors_show_active_states"},
     "Object name, click to show/hide sensors", "Add Sensor", "LOGIC_OT_sensor_add",
     OB_SHOWSENS},
    {"Controllers",
     {"controllers_show_selected_objects", "controllers_show_active_objects",
      "controllers_show_linked_controller", nullptr},
     "Object name, click to show/hide controllers", "Add Controller", "LOGIC_OT_controller_add",
     OB_SHOWCONT},
    {"Actuators",
     {"actuators_show_selected_objects", "actuators_show_active_objects",
      "actuators_show_linked_controller", "actuators_show_active_states"},
     "Object name, click to show/hide actuators", "Add Actuator", "LOGIC_OT_actuator_add",
     OB_SHOWACT},
};

// Opens a column's vertical root layout. Its items get their final places when the column function
// ends with uiBlockPlaceLayouts.
uiLayout *column_begin(uiBlock *block, int x, int width)
{
  return uiLayoutRootBegin(block, 1, LAYOUT_PANEL, x, FIRST_ROW_Y, width, ROW, UI_style_get());
}

/* The column's menu and filters, then the head row of ob. */
void column_head(uiLayout *layout, SpaceLogic *slogic, Object *ob, int column)
{
  static const char *const labels[] = {"Sel", "Act", "Link", "State"};
  const ColumnHead &head = heads[column];
  PointerRNA space_ptr;
  RNA_pointer_make(nullptr, RNA_struct_find("SpaceLogicEditor"), slogic, &space_ptr);
  uiBlock *block = uiLayoutBlock(layout);

  uiLayout *row = uiLayoutRow(layout, true);
  uiButDefineBlock(block, logic_column_menu, reinterpret_cast<void *>(intptr_t(column)), head.label, 0,
                   0, 70, ROW, "");
  for (int i = 0; i < 4 && head.props[i]; i++) {
    uiItemR(row, &space_ptr, head.props[i], 0, labels[i], 0);
  }

  // With no gathered objects the menu and filters remain usable, and just the object row is left
  // out.
  if (!ob) {
    return;
  }
  PointerRNA ob_ptr;
  RNA_pointer_make(&ob->id, RNA_struct_find("GameObjectSettings"), ob, &ob_ptr);
  uiLayout *head_row = layout;
  // The controller column gives 5% of its width to the state panel toggle, so the object row goes
  // into the rest of the split. Its name button is 40 units narrower too, as is the whole column:
  // 300 against 340.
  if (column == 1) {
    uiLayout *split = uiLayoutSplitItem(layout, 0.05f, false);
    uiItemR(split, &ob_ptr, "show_state_panel", PROP_ITEM_NO_EMBOSS, "",
            ICON_DISCLOSURE_TRI_RIGHT);
    head_row = split;
  }
  row = uiLayoutRow(head_row, true);
  uiButDefineBitShort(uiLayoutBlock(row), BTYPE_TOGGLE, head.shown_bit, 0, ob->id.name + 2, 0, 0,
                      short(column == 1 ? 270 : 310), ROW, &ob->scaflag, 0, 31, 0, 0,
                      head.name_tip);
  uiItemMenuEnumOp(row, head.add_op, "type", head.add_label, 0);
  if (column == 1 && (ob->scaflag & 0x8000)) {
    // Added to the column's own layout and not to the split, so the state box gets the full width
    // below the head row.
    logic_state_box_layout(layout, ob);
  }
}

// The addresses of the brick's link array and count go to the button, so the links are read from
// the brick itself.
void link_button(uiLayout *layout, void ***links, short *count, int from, int to)
{
  uiBut *but = uiButDefineIcon(uiLayoutBlock(layout), BTYPE_LINK, 0, ICON_LINK, 0, 0, ROW, ROW,
                               nullptr, 0, 0, 0, 0, "");
  uiButLinkSet(but, nullptr, links, count, from, to);
}

void inlink_button(uiLayout *layout, void *brick, int kind)
{
  uiButDefineIcon(uiLayoutBlock(layout), BTYPE_INLINK, 0, ICON_INLINK, 0, 0, ROW, ROW, brick,
                  float(kind), 0, 0, 0, "");
}

/* The brick's header row in a box: expanded, kind, name, [priority,] remove. */
void brick_header(uiLayout *layout, PointerRNA *ptr, const char *remove_op, bool priority)
{
  // The remove operator is given no brick here. The callers set the brick as a context pointer on
  // the column before calling, which is what ties the button to this brick.
  uiLayout *box = uiLayoutBoxItem(layout);
  uiLayout *row = uiLayoutRow(box, false);
  uiItemR(row, ptr, "expanded", PROP_ITEM_NO_EMBOSS, "", 0);
  uiItemR(row, ptr, "type", 0, "", 0);
  uiItemR(row, ptr, "name", 0, "", 0);
  if (priority) {
    uiItemR(row, ptr, "priority", 0, "", 0);
  }
  uiItemOp(row, "", ICON_X, remove_op);
}

bool controller_drawn(const Object *ob, const bController *cont)
{
  // One shared bit is enough: with states 101, a mask of 100 is drawn and 010 is not. OB_ALLSTATE
  // skips the comparison. Each controller is tested once, so unlike in the old-style drawing it
  // appears a single time however many states it shares.
  return (ob->scaflag & OB_ALLSTATE) || (ob->state & cont->state_mask);
}

// Fills the controller column and prepares the other two: its in-link buttons decide which sensors
// the State filter shows, and its flags do the same for the actuators.
void controllers_column(uiBlock *block, SpaceLogic *slogic, Object **objects,
                        int count)
{
  uiLayout *layout = column_begin(block, 420, 300);
  // The head row belongs to the last gathered object. The count test avoids reading before the
  // array when it is empty.
  column_head(layout, slogic, count ? objects[count - 1] : nullptr, 1);
  // A pass of its own, because it also takes in controllers that the second pass skips, those of
  // closed lists or inactive states. Their actuators must still count as linked.
  for (int i = 0; i < count; i++) {
    if (!(objects[i]->scavisflag & OB_VIS_CONT)) {
      continue;
    }
    for (bController *cont = first<bController>(objects[i]->controllers); cont;
         cont = cont->next) {
      for (int a = 0; a < cont->totlinks && cont->links; a++) {
        if (cont->links[a]) {
          cont->links[a]->flag |= ACT_LINKED;
        }
      }
    }
  }
  for (int i = 0; i < count; i++) {
    Object *ob = objects[i];
    if (!(ob->scavisflag & OB_VIS_CONT) || !(ob->scaflag & OB_SHOWCONT)) {
      continue;
    }
    uiItemSeparator(layout);
    for (bController *cont = first<bController>(ob->controllers); cont; cont = cont->next) {
      if (!controller_drawn(ob, cont)) {
        continue;
      }
      for (int a = 0; a < cont->totlinks && cont->links; a++) {
        if (cont->links[a]) {
          // Set just for links of controllers that are drawn. The actuator column compares this
          // with ACT_LINKED.
          cont->links[a]->flag |= ACT_VISIBLE;
        }
      }
      PointerRNA ptr;
      RNA_pointer_make(&ob->id, RNA_struct_find("Controller"), cont, &ptr);
      // The row is split twice: 5% for the in-link button, then 95% of the rest for the brick and
      // the remainder for the link button. Of 300 units that is about 15, 271 and 14 before
      // spacing.
      uiLayout *split = uiLayoutSplitItem(layout, 0.05f, false);
      uiLayout *col = uiLayoutColumn(split, false);
      uiLayoutAlignmentSet(col, LAYOUT_ALIGN_LEFT);
      inlink_button(col, cont, LINK_CONTROLLER);

      split = uiLayoutSplitItem(split, 0.95f, false);
      col = uiLayoutColumn(split, true);
      // Must be set before brick_header adds the remove button to this column.
      uiLayoutContextPointerSet(col, "controller", &ptr);
      brick_header(col, &ptr, "LOGIC_OT_controller_remove", true);
      if (cont->flag & CONT_SHOW) {
        logic_controller_panel_layout(uiLayoutBoxItem(col), &ptr);
      }
      col = uiLayoutColumn(split, false);
      uiLayoutAlignmentSet(col, LAYOUT_ALIGN_LEFT);
      link_button(col, reinterpret_cast<void ***>(&cont->links), &cont->totlinks,
                  LINK_CONTROLLER, LINK_ACTUATOR);
    }
  }
  uiBlockPlaceLayouts(block, nullptr, nullptr);
}

// Fills the sensor column. It needs the in-link buttons of controllers_column in the same block,
// or linked sensors would vanish under the State filter. A sensor has a link button on its right
// and no in-link button, so one split is enough.
void sensors_column(uiBlock *block, SpaceLogic *slogic, Object **objects, int count)
{
  uiLayout *layout = column_begin(block, 10, 340);
  column_head(layout, slogic, count ? objects[count - 1] : nullptr, 0);
  for (int i = 0; i < count; i++) {
    Object *ob = objects[i];
    if (!(ob->scavisflag & OB_VIS_SENS) || !(ob->scaflag & OB_SHOWSENS)) {
      continue;
    }
    uiItemSeparator(layout);
    for (bSensor *sens = first<bSensor>(ob->sensors); sens; sens = sens->next) {
      if (!logic_sensor_shown_by_state(slogic, ob, sens, block)) {
        continue;
      }
      PointerRNA ptr;
      RNA_pointer_make(&ob->id, RNA_struct_find("Sensor"), sens, &ptr);
      uiLayout *split = uiLayoutSplitItem(layout, 0.95f, false);
      uiLayout *col = uiLayoutColumn(split, true);
      uiLayoutContextPointerSet(col, "sensor", &ptr);
      brick_header(col, &ptr, "LOGIC_OT_sensor_remove", false);
      if (sens->flag & SENS_SHOW) {
        logic_sensor_panel_layout(col, &ptr, ob);
      }
      col = uiLayoutColumn(split, false);
      link_button(col, reinterpret_cast<void ***>(&sens->links), &sens->totlinks, LINK_SENSOR,
                  LINK_CONTROLLER);
    }
  }
  uiBlockPlaceLayouts(block, nullptr, nullptr);
}

// Fills the actuator column, with the in-link button to the left of each brick. It relies on the
// flags that controllers_column set during the same redraw.
void actuators_column(bContext *C, uiBlock *block, SpaceLogic *slogic, Object **objects,
                      int count)
{
  uiLayout *layout = column_begin(block, 800, 340);
  column_head(layout, slogic, count ? objects[count - 1] : nullptr, 2);
  for (int i = 0; i < count; i++) {
    Object *ob = objects[i];
    if (!(ob->scavisflag & OB_VIS_ACT) || !(ob->scaflag & OB_SHOWACT)) {
      continue;
    }
    uiItemSeparator(layout);
    for (bActuator *act = first<bActuator>(ob->actuators); act; act = act->next) {
      // An actuator is hidden when four things hold together: the object does not show all states,
      // the State filter is on, a controller links to it, and none of those controllers was drawn.
      const bool drawn = (ob->scaflag & OB_ALLSTATE) || !(slogic->scaflag & BUTS_ACT_STATE) ||
                         !(act->flag & ACT_LINKED) || (act->flag & ACT_VISIBLE);
      if (!drawn) {
        continue;
      }
      PointerRNA ptr;
      RNA_pointer_make(&ob->id, RNA_struct_find("Actuator"), act, &ptr);
      uiLayout *split = uiLayoutSplitItem(layout, 0.05f, false);
      uiLayout *col = uiLayoutColumn(split, false);
      inlink_button(col, act, LINK_ACTUATOR);
      col = uiLayoutColumn(split, true);
      uiLayoutContextPointerSet(col, "actuator", &ptr);
      brick_header(col, &ptr, "LOGIC_OT_actuator_remove", false);
      if (act->flag & ACT_SHOW) {
        logic_actuator_panel_layout(C, uiLayoutBoxItem(col), &ptr, ob);
      }
    }
  }
  uiBlockPlaceLayouts(block, nullptr, nullptr);
}

} // namespace

// Tells whether the State filter lets a sensor through. Sensors without links pass, as do those of
// an object showing all states. Otherwise one linked controller with an in-link button in block is
// enough, so the controllers must already have been added. A count above zero with a null array
// gives false.
bool logic_sensor_shown_by_state(const SpaceLogic *slogic, const Object *ob, const bSensor *sens,
                                 uiBlock *block)
{
  if ((ob->scaflag & OB_ALLSTATE) || !sens->totlinks || !(slogic->scaflag & BUTS_SENS_STATE)) {
    return true;
  }
  for (int a = 0; a < sens->totlinks && sens->links; a++) {
    if (sens->links[a] && uiBlockFindInlink(block, sens->links[a])) {
      return true;
    }
  }
  return false;
}

// Draws the editor through layouts, between the same begin and end steps as the old-style drawing.
// The three calls must keep their order, as the controller column creates the buttons and flags
// that the sensor and actuator filters test.
void logic_draw_bricks_layouts(bContext *C, ARegion *region)
{
  auto *slogic = static_cast<SpaceLogic *>(CTX_get_space_data(C));
  Object **objects = nullptr;
  int count = 0;
  uiBlock *block = logic_bricks_begin(C, region, &objects, &count);
  controllers_column(block, slogic, objects, count);
  sensors_column(block, slogic, objects, count);
  actuators_column(C, block, slogic, objects, count);
  logic_bricks_end(C, block, objects);
}
