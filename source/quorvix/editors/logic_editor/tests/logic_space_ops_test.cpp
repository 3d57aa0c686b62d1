/* The logic editor's space type, its listener and keymap, the brick operators with their naming
 * rule, and the logic state rules. */
#include "logic_fixture.h"

#include "ED_screen.h"
#include "QKE_property.h"
#include "QKE_screen.h"
#include "WM_keymap_api.h"
#include "WM_operator_api.h"

#include "event_codes.h"
#include "notifier_codes.h"
#include "property_types.h"

#include <cstring>

namespace
{

using LogicSpace = LogicEditorTest;
using LogicOps = LogicEditorTest;
using LogicStates = LogicEditorTest;

// The first region of this type in list order, or null when the list holds none, so callers can
// tell an absent region from a hidden one.
ARegion *region_of(ListBase &list, int type)
{
  for (auto *r = static_cast<ARegion *>(list.first); r; r = r->next) {
    if (r->regiontype == type) {
      return r;
    }
  }
  return nullptr;
}

// Walks what the registered type hands out: a new space with its three regions, the region types'
// settings and a duplicate. The order of the regions in the list is part of what is checked.
TEST_F(LogicSpace, NewEditorFiltersEverythingWithHeaderPropertiesAndMainRegions)
{
  ED_spacetype_logic();
  SpaceType *st = QKE_spacetype_find_by_id(SPACE_LOGIC);
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "Logic");
  // The space comes back as the generic link type. The test owns it from here and has to free its
  // regions and the space itself.
  auto *space = reinterpret_cast<SpaceLogic *>(st->create(C));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->spacetype, SPACE_LOGIC);
  // 2047 is 0x7ff, the eleven lowest bits set, so a new editor starts with every one of those
  // filter bits on.
  EXPECT_EQ(space->scaflag, 2047);
  auto *header = static_cast<ARegion *>(space->regionbase.first);
  // Each link is asserted before the next one is followed, so a missing region ends the test
  // instead of reading through null.
  ASSERT_NE(header, nullptr);
  ASSERT_NE(header->next, nullptr);
  ASSERT_NE(header->next->next, nullptr);
  EXPECT_EQ(header->regiontype, RGN_TYPE_HEADER);
  EXPECT_EQ(header->alignment, RGN_ALIGN_BOTTOM);
  EXPECT_EQ(header->next->regiontype, RGN_TYPE_UI);
  EXPECT_EQ(header->next->alignment, RGN_ALIGN_LEFT);
  EXPECT_FALSE(header->next->flag & RGN_FLAG_HIDDEN) << "properties start shown";
  ARegion *main = header->next->next;
  EXPECT_EQ(main->regiontype, RGN_TYPE_WINDOW);
  EXPECT_EQ(main->v2d.tot.xmax, 1280.0f);
  EXPECT_EQ(main->v2d.cur.ymax, 240.0f);
  EXPECT_FLOAT_EQ(main->v2d.minzoom, 0.5f);
  EXPECT_FLOAT_EQ(main->v2d.maxzoom, 1.21f);
  EXPECT_EQ(main->v2d.scroll, 10);
  EXPECT_EQ(main->v2d.keepzoom, 3);

  const struct {
    // The preferred size is compared as a width for the properties region and as a height for the
    // header. The 0 of the main region is a filler that is not compared.
    int type, keymapflag, prefsize;
  } regions[] = {{RGN_TYPE_WINDOW, 0x13, 0}, {RGN_TYPE_UI, 0x11, 220}, {RGN_TYPE_HEADER, 0x53, 26}};
  for (const auto &expect : regions) {
    // Reset for each expected region, so a type missing from the list shows up as null and cannot
    // pass on the match of the round before.
    ARegionType *art = nullptr;
    for (auto *t = static_cast<ARegionType *>(st->regiontypes.first); t; t = t->next) {
      if (t->regionid == expect.type) {
        art = t;
      }
    }
    ASSERT_NE(art, nullptr) << expect.type;
    EXPECT_EQ(art->keymapflag, expect.keymapflag) << expect.type;
    if (expect.type == RGN_TYPE_UI) {
      EXPECT_EQ(art->prefsizex, expect.prefsize);
    }
    if (expect.type == RGN_TYPE_HEADER) {
      EXPECT_EQ(art->prefsizey, expect.prefsize);
      EXPECT_EQ(art->listener, nullptr);
    }
  }
  SpaceLink *copy = st->duplicate(reinterpret_cast<SpaceLink *>(space));
  EXPECT_EQ(reinterpret_cast<SpaceLogic *>(copy)->scaflag, 2047);
  MEM_free_block(copy);
  // The list head lies inside the space, so the regions must go before the space is freed.
  QVI_list_free_links(&space->regionbase);
  MEM_free_block(space);
  // Drops the type registered at the top, so that it does not stay behind for the tests that
  // follow.
  QKE_spacetypes_free();
}

// The first run has no properties region to toggle and must make one; the second must find that
// same region and only flip its hidden flag.
TEST_F(LogicSpace, PropertiesToggleInsertsAHiddenRegionAndShowsIt)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("LOGIC_OT_properties");
  ASSERT_NE(ot, nullptr);
  EXPECT_STREQ(ot->tip, "Toggle display properties panel");
  EXPECT_TRUE(ot->on_poll(C));
  // The area's own type stays SPACE_LOGIC here, so the refusal shows that the poll goes by the
  // type of the space data.
  slogic.spacetype = SPACE_NODE;
  EXPECT_FALSE(ot->on_poll(C)) << "another editor";
  slogic.spacetype = SPACE_LOGIC;

  ARegion header = {};
  header.regiontype = RGN_TYPE_HEADER;
  // The header is a local and the region a fixture member, both merely linked into the area. They
  // must be off the list again before the test returns.
  QVI_list_push_back(&area.regionbase, &header);
  QVI_list_push_back(&area.regionbase, &region);
  CTX_set_window(C, nullptr); /* no re-layout of this bare area */
  // Set again after the window change, so that the operator has its area in the context whatever
  // the window change did to it.
  CTX_set_area(C, &area);
  wmOperator *o = op("LOGIC_OT_properties");
  // Insertion and toggle happen in one run: the region is added with the hidden flag set and the
  // toggle clears it, so a single key press already shows the panel.
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  ARegion *props = region_of(area.regionbase, RGN_TYPE_UI);
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->prev, &header) << "inserted after the header";
  EXPECT_EQ(props->alignment, RGN_ALIGN_LEFT);
  EXPECT_FALSE(props->flag & RGN_FLAG_HIDDEN) << "inserted hidden, then shown";
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(region_of(area.regionbase, RGN_TYPE_UI), props) << "not added twice";
  EXPECT_TRUE(props->flag & RGN_FLAG_HIDDEN);
  // The operator allocated this region, so the test frees it, after taking it off the list.
  QVI_list_unlink(&area.regionbase, props);
  MEM_free_block(props);
  // The remaining entries are not heap blocks. Emptying the head forgets them without freeing.
  area.regionbase = {};
}

// The category alone decides for logic notices, the data part for scene notices and the action for
// ID notices. The object case reuses the data bits 0x30000 of a redrawing scene case, so a
// listener that looked at the data without the category would fail it.
TEST_F(LogicSpace, MainAndPropertiesRedrawOnLogicSceneAndRenameNotices)
{
  const struct {
    unsigned code;
    bool redraw;
  } cases[] = {
      {NOTIFY_SCENE | 0x30000, true},  {NOTIFY_SCENE | 0x70000, true},
      {NOTIFY_SCENE | 0x50000, false}, {NOTIFY_ID | NOTIFY_ACTION_RENAMED, true},
      {NOTIFY_ID | 0x1, false},        {NOTIFY_LOGIC, true},
      {NOTIFY_LOGIC | 0x10000, true},  {NOTIFY_OBJECT | 0x30000, false},
  };
  for (const auto &c : cases) {
    wmNoticeEntry note = {};
    // A notice holds its category, data and action apart, so the packed code is split with the
    // three masks before the listener sees it.
    note.category_part = c.code & NOTIFY_CATEGORY_MASK;
    note.data_part = c.code & NOTIFY_DATA_MASK;
    note.action_part = c.code & NOTIFY_ACTION_MASK;
    EXPECT_EQ(logic_region_listens(&note), c.redraw) << std::hex << c.code;
  }
}

// The items are read in the order they were added, so a new item placed between or before these
// three makes the test fail.
TEST_F(LogicSpace, KeymapTogglesPropertiesCutsLinksAndCallsTheAddMenu)
{
  wmKeyConfig *keyconf = WM_keyconfig_create(&wm, "test");
  logic_keymap(keyconf);
  // Asks with the same name, space and region as the editor's own map and so gets the filled one.
  // With another key the map would be empty and the first assertion would stop the test.
  wmKeyMap *km = WM_keymap_ensure(keyconf, "Logic Editor", SPACE_LOGIC, 0);
  auto *kmi = static_cast<wmKeyMapItem *>(km->items.first);
  ASSERT_NE(kmi, nullptr);
  EXPECT_STREQ(kmi->idname, "LOGIC_OT_properties");
  EXPECT_EQ(kmi->type, N);
  kmi = kmi->next;
  ASSERT_NE(kmi, nullptr);
  EXPECT_STREQ(kmi->idname, "LOGIC_OT_links_cut");
  EXPECT_EQ(kmi->type, LEFTMOUSE);
  EXPECT_EQ(kmi->ctrl, 1);
  kmi = kmi->next;
  ASSERT_NE(kmi, nullptr);
  EXPECT_STREQ(kmi->idname, "WM_OT_call_menu");
  EXPECT_EQ(kmi->shift, 1);
  // Starts empty, so an item without properties fails the comparison below and no null pointer is
  // read.
  char name[64] = "";
  PointerRNA props = {};
  if (kmi->ptr) {
    // Copies the pointer, not the properties behind it, so the name has to be read before the key
    // configuration is deleted.
    props = *kmi->ptr;
    RNA_string_get(&props, "name", name);
  }
  EXPECT_STREQ(name, "LOGIC_MT_logicbricks_add");
  WM_keyconfig_delete(&wm, keyconf);
}

/* ---- brick operators ---- */

TEST_F(LogicOps, AddedSensorTakesTheKindNameMadeUnique)
{
  // Naming looks at the objects the editor's filters gather, so the object is selected and active
  // to be sure it counts.
  Object *ob = object(OB_MESH, true);
  make_active(ob);
  // With "Always" and "Always1" taken and no name given to the operator, the kind name has to move
  // on to "Always2".
  sensor(ob, SENS_ALWAYS, "Always");
  sensor(ob, SENS_ALWAYS, "Always1");
  wmOperator *o = op("LOGIC_OT_sensor_add");
  RNA_enum_set(o->ptr, "type", SENS_ALWAYS);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  // New bricks go to the end of the list, so the last one is the one just made.
  auto *last = static_cast<bSensor *>(ob->sensors.last);
  EXPECT_STREQ(last->name, "Always2");
  EXPECT_TRUE(ob->scaflag & OB_SHOWSENS);
  EXPECT_TRUE(logic_notice_queued());

  /* a game property counts as a taken name; a 40-character name keeps 31 */
  bProperty *prop = QKE_property_new(GPROP_INT);
  QVI_str_copy_bounded(prop->name, "Keys", sizeof(prop->name));
  QVI_list_push_back(&ob->prop, prop);
  // The operator's properties persist between runs: this kind also holds for the 40-character name
  // further down.
  RNA_enum_set(o->ptr, "type", SENS_KEYBOARD);
  RNA_string_set(o->ptr, "name", "Keys");
  exec(o);
  EXPECT_STREQ(static_cast<bSensor *>(ob->sensors.last)->name, "Keys1");
  const std::string forty(40, 'n');
  RNA_string_set(o->ptr, "name", forty.c_str());
  exec(o);
  EXPECT_EQ(std::string(static_cast<bSensor *>(ob->sensors.last)->name), forty.substr(0, 31));
}

TEST_F(LogicOps, UniqueNamesRepeatUntilNothingCollides)
{
  /* X10 sorts before X9: one pass would turn X9 into X10 and stop there */
  Object *ob = object(OB_MESH, true);
  make_active(ob);
  // Trace for the new X9: it meets the older X9 and becomes X10. The real X10 came earlier in the
  // list, so only another pass finds that clash and gives X11. One more pass without a clash ends
  // the search.
  actuator(ob, ACT_OBJECT, "X10");
  actuator(ob, ACT_OBJECT, "X9");
  bActuator *made = actuator(ob, ACT_OBJECT, "X9");
  // The name is changed in place, inside the brick. That brick is already in the object's list, so
  // its own name must not count as a clash, or no name could ever stay as it is.
  logic_make_unique_brick_name(C, made->name);
  EXPECT_STREQ(made->name, "X11");

  /* objects outside the name filter do not count */
  Object *hidden = object(OB_MESH, false);
  actuator(hidden, ACT_OBJECT, "Far");
  bActuator *near = actuator(ob, ACT_OBJECT, "Far");
  logic_make_unique_brick_name(C, near->name);
  EXPECT_STREQ(near->name, "Far");
}

// Trace of the cases: 0b110 has bits 1 and 2 set and gives 0b010. State 0 has no bit to take and
// falls back to 1. 0x40000000 is bit 30, just past the 30 states, and falls back to 1 as well.
TEST_F(LogicOps, ControllerStateIsTheLowestActiveStateOrStateOne)
{
  Object *ob = object(OB_MESH, true);
  make_active(ob);
  wmOperator *o = op("LOGIC_OT_controller_add");
  const struct {
    int state, mask;
  } cases[] = {{0b100, 0b100}, {0b110, 0b010}, {0, 1}, {int(0x40000000), 1}};
  for (const auto &c : cases) {
    // Set before each run, because the operator reads the object's state at the moment it adds the
    // controller.
    ob->state = c.state;
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    auto *cont = static_cast<bController *>(ob->controllers.last);
    EXPECT_EQ(cont->state_mask, c.mask) << c.state;
  }
  // Four runs without a name give "And", "And1", "And2" and "And3", in list order.
  EXPECT_STREQ(static_cast<bController *>(ob->controllers.first)->name, "And");
  EXPECT_STREQ(static_cast<bController *>(ob->controllers.last)->name, "And3");
  EXPECT_TRUE(ob->scaflag & OB_SHOWCONT);
}

TEST_F(LogicOps, RemovingALinkedControllerShrinksEveryLinkArray)
{
  Object *ob = object(OB_MESH, true);
  // The second sensor owner is not selected, so the links must be cleaned up on objects outside
  // the selection too.
  Object *other = object(OB_MESH);
  make_active(ob);
  bController *cont = controller(ob, CONT_LOGIC_AND, "c");
  bController *kept = controller(ob, CONT_LOGIC_OR, "k");
  bSensor *only = sensor(ob, SENS_ALWAYS, "only");
  bSensor *two = sensor(other, SENS_ALWAYS, "two");
  // One array holds just the controller to be removed and has to end up empty. The other holds the
  // kept one first and the removed one second, so it has to shrink from two entries to one without
  // losing its first.
  link(only, cont);
  link(two, kept);
  link(two, cont);

  wmOperator *o = op("LOGIC_OT_controller_remove");
  // Without a controller member there is nothing to act on. The run must cancel and queue no
  // notice, or editors would redraw for no change.
  EXPECT_EQ(exec(o), OPERATOR_CANCELLED) << "no controller in the context";
  EXPECT_FALSE(logic_notice_queued());
  member("controller", "Controller", ob, cont);
  EXPECT_TRUE(o->type->on_poll(C));
  // The controller is gone after this run while the context store still points at it, so neither
  // may be used below.
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&ob->controllers), 1);
  EXPECT_EQ(only->totlinks, 0);
  EXPECT_EQ(only->links, nullptr) << "an emptied array is freed";
  ASSERT_EQ(two->totlinks, 1);
  EXPECT_EQ(two->links[0], kept);
}

TEST_F(LogicOps, RemovingAnActuatorUnlinksItAndLinkedOwnersRefuse)
{
  Object *ob = object(OB_MESH, true);
  make_active(ob);
  bController *cont = controller(ob, CONT_LOGIC_AND, "c");
  bActuator *act = actuator(ob, ACT_OBJECT, "a");
  link(cont, act);
  wmOperator *o = op("LOGIC_OT_actuator_remove");
  member("actuator", "Actuator", ob, act);
  // An empty library is enough, because the poll only has to see that the pointer is set. It is
  // reset before the removal, which would otherwise be refused.
  Library lib = {};
  ob->id.lib = &lib;
  EXPECT_FALSE(o->type->on_poll(C)) << "bricks of a library object stay";
  ob->id.lib = nullptr;
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(ob->actuators.first, nullptr);
  EXPECT_EQ(cont->totlinks, 0);
  EXPECT_EQ(cont->links, nullptr);

  bSensor *sens = sensor(ob, SENS_ALWAYS, "s");
  o = op("LOGIC_OT_sensor_remove");
  member("sensor", "Sensor", ob, sens);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(ob->sensors.first, nullptr);
}

// A mesh offers one actuator kind more than an empty. An armature offers one sensor kind and two
// actuator kinds more.
TEST_F(LogicOps, AddMenusListKindsByObjectType)
{
  const struct {
    int type;
    int sensors, actuators;
  } cases[] = {{OB_EMPTY, 14, 15}, {OB_MESH, 14, 16}, {OB_ARMATURE, 15, 17}};
  for (const auto &c : cases) {
    Object *ob = object(c.type, true);
    // The kinds on offer follow the active object, so each round makes its new object active
    // before asking for the lists.
    make_active(ob);
    for (const char *idname : {"LOGIC_OT_sensor_add", "LOGIC_OT_actuator_add"}) {
      wmOperator *o = op(idname);
      PropertyRNA *prop = RNA_struct_lookup_property(o->ptr, "type");
      const EnumPropertyItem *items = nullptr;
      int count = 0, free = 0;
      RNA_property_enum_item_list(C, o->ptr, prop, &items, &count, &free);
      int listed = 0;
      // Counted up to the entry with a null identifier that ends the list, independently of the
      // count the call reports.
      for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
        listed++;
      }
      EXPECT_EQ(listed, std::strstr(idname, "sensor") ? c.sensors : c.actuators)
          << idname << " on type " << c.type;
      // The list may be built for this call; the free flag then makes the caller its owner.
      if (free) {
        MEM_free_block(const_cast<EnumPropertyItem *>(items));
      }
    }
  }
  wmOperator *o = op("LOGIC_OT_controller_add");
  const EnumPropertyItem *items = nullptr;
  int count = 0, free = 0;
  RNA_property_enum_item_list(C, o->ptr, RNA_struct_lookup_property(o->ptr, "type"), &items,
                              &count, &free);
  ASSERT_NE(items, nullptr);
  // Indexed by position, so the order of the kinds is checked along with their names.
  EXPECT_STREQ(items[6].name, "Expression");
  EXPECT_STREQ(items[7].identifier, "PYTHON");
  if (free) {
    MEM_free_block(const_cast<EnumPropertyItem *>(items));
  }
}

// Sensor kinds run from 0 to 14 and controller kinds from 0 to 7. The actuator numbers have gaps:
// 7 and 16 lie below the last kind, 23, and are still unknown, so a range check alone is not
// enough for them.
TEST_F(LogicOps, KindNamesOutsideTheTablesAreUnknown)
{
  EXPECT_STREQ(logic_sensor_kind_name(14), "Armature");
  EXPECT_STREQ(logic_sensor_kind_name(15), "unknown");
  EXPECT_STREQ(logic_sensor_kind_name(-1), "unknown");
  EXPECT_STREQ(logic_controller_kind_name(7), "XNOR");
  EXPECT_STREQ(logic_controller_kind_name(8), "unknown");
  EXPECT_STREQ(logic_actuator_kind_name(7), "unknown");
  EXPECT_STREQ(logic_actuator_kind_name(16), "unknown");
  EXPECT_STREQ(logic_actuator_kind_name(23), "Armature");
  EXPECT_STREQ(logic_actuator_kind_name(24), "unknown");
  EXPECT_STREQ(logic_actuator_kind_name(SHRT_MAX), "unknown");
}

/* ---- logic states ---- */

TEST_F(LogicStates, PlainClickKeepsOneStateShiftTogglesButNeverEmpties)
{
  const struct {
    int before, bit;
    bool shift;
    int after;
  } cases[] = {
      {0b11, 1 << 4, false, 1 << 4},  /* state 5 clicked while 1 and 2 are active */
      {0b11, 1 << 4, true, 0b10011},  /* shift adds it */
      {0b10011, 1 << 4, true, 0b11},  /* shift removes it */
      {0b100, 0b100, true, 0b100},    /* the only active state stays */
  };
  for (const auto &c : cases) {
    /* the toggle has already flipped the bit when the callback runs */
    int state = c.before ^ c.bit;
    // For 0b11 with bit 4 the callback receives 0b10011: a plain click reduces it to 0b10000,
    // shift leaves it. For 0b100 with its own bit it receives 0, and the callback must put the bit
    // back, since an object needs at least one active state.
    logic_state_changed(&state, c.bit, c.shift);
    EXPECT_EQ(state, c.after) << c.before << " " << c.bit << " " << c.shift;
  }
}

TEST_F(LogicStates, StoreSetAllAndRecallInitialStates)
{
  Object *ob = object(OB_MESH);
  ob->state = 0b1010;
  ob->init_state = 0;
  // Event 1 recalls the initial state, 2 stores the current one and 0 sets all states. With
  // nothing stored the recall gives state 1, so no object is left without a state.
  logic_object_state_menu_event(ob, 1);
  EXPECT_EQ(ob->state, 1) << "recall with no initial state";
  ob->state = 0b1010;
  logic_object_state_menu_event(ob, 2);
  logic_object_state_menu_event(ob, 0);
  // The 30 lowest bits, one for each state. The two bits above stay clear.
  EXPECT_EQ(ob->state, 0x3fffffff);
  logic_object_state_menu_event(ob, 1);
  EXPECT_EQ(ob->state, 0b1010);

  Object *all = object(OB_MESH), *ini = object(OB_MESH), *neither = object(OB_MESH);
  all->scaflag |= OB_ALLSTATE;
  ini->scaflag |= OB_INITSTBIT;
  ini->init_state = 0b100;
  neither->state = 2;
  // The events name no object; each object's own flag says whether it asked. The second request
  // must also leave the first object's full mask alone, as its flag is not the one looked for.
  logic_state_request_event(QKE_globals.main, B_SET_STATE_BIT);
  logic_state_request_event(QKE_globals.main, B_INIT_STATE_BIT);
  EXPECT_EQ(all->state, 0x3fffffff);
  EXPECT_FALSE(all->scaflag & OB_ALLSTATE) << "the request is consumed";
  EXPECT_EQ(ini->state, 0b100);
  EXPECT_FALSE(ini->scaflag & OB_INITSTBIT);
  EXPECT_EQ(neither->state, 2);
}

TEST_F(LogicStates, StateIndexLabelIsTheLowestStateNumber)
{
  // Labels count from 1 and bits from 0: 0b1100 has bit 2 as its lowest, which gives "3". An empty
  // mask gives "0".
  const struct {
    int mask;
    const char *label;
  } cases[] = {{1 << 29, "30"}, {0, "0"}, {1, "1"}, {0b1100, "3"}};
  for (const auto &c : cases) {
    char label[8];
    logic_state_index_label(c.mask, label, sizeof(label));
    EXPECT_STREQ(label, c.label) << c.mask;
  }
  Object *ob = object(OB_MESH);
  controller(ob, CONT_LOGIC_AND, "first", 1 << 2);
  controller(ob, CONT_LOGIC_AND, "second", 1 << 2);
  // Both controllers are in this state, and the one earlier in the list gives the text.
  EXPECT_STREQ(logic_state_tooltip(ob, 1 << 2), "first");
  EXPECT_STREQ(logic_state_tooltip(ob, 1 << 3), "") << "a state without controllers";
}

} // namespace
