/* The brick window's data side: which objects the column filters gather, the events of the
 * old-style buttons, the column menus and the moves of collapsed bricks. */
#include "logic_fixture.h"

#include "QKE_id.h"
#include "QKE_main.h"

#include "id_types.h"
#include "sound_types.h"

namespace
{

using LogicGather = LogicEditorTest;
using LogicEvents = LogicEditorTest;

using Names = std::vector<std::string>;

// The layers differ while both objects are selected, so selection alone cannot explain the
// results. The third object is visible but unselected and must stay out.
TEST_F(LogicGather, SelFollowsVisibleLayersActFollowsTheActiveObjectAnywhere)
{
  Object *shown = object(OB_MESH, true, 1);
  Object *hidden = object(OB_MESH, true, 2);
  object(OB_MESH, false, 1);
  // Names are compared without the two characters of the ID type that come before them.
  EXPECT_EQ(gathered(BUTS_SENS_SEL), Names{shown->id.name + 2});
  make_active(hidden);
  EXPECT_EQ(gathered(BUTS_SENS_ACT), Names{hidden->id.name + 2}) << "active on a hidden layer";
  EXPECT_EQ(gathered(BUTS_SENS_SEL | BUTS_CONT_ACT),
            (Names{shown->id.name + 2, hidden->id.name + 2}))
      << "main-database order";
  // The object was gathered for the sensor column before. Having just the controller bit now shows
  // that each gathering starts the column flags afresh.
  EXPECT_EQ(hidden->scavisflag, OB_VIS_CONT);
}

// One chain across three objects: a sensor of the feeder drives the selected object's controller,
// which drives an actuator of the third object. Each filter pair should pull in just the neighbour
// on its side.
TEST_F(LogicGather, LinkRulesOnlyExtendFromVisibleObjects)
{
  Object *selected = object(OB_MESH, true);
  Object *feeder = object(OB_MESH);
  Object *driven = object(OB_MESH);
  bController *cont = controller(selected, CONT_LOGIC_AND, "c");
  link(sensor(feeder, SENS_ALWAYS, "s"), cont);
  link(cont, actuator(driven, ACT_OBJECT, "a"));

  // Link filters need a starting object that another filter has let in. With links alone there is
  // none, so the chain is not followed at all.
  EXPECT_TRUE(gathered(BUTS_SENS_LINK | BUTS_CONT_LINK | BUTS_ACT_LINK).empty());
  EXPECT_EQ(gathered(BUTS_CONT_SEL | BUTS_SENS_LINK),
            (Names{selected->id.name + 2, feeder->id.name + 2}));
  EXPECT_EQ(feeder->scavisflag, OB_VIS_SENS);
  EXPECT_EQ(gathered(BUTS_CONT_SEL | BUTS_ACT_LINK),
            (Names{selected->id.name + 2, driven->id.name + 2}));
  EXPECT_EQ(driven->scavisflag, OB_VIS_ACT);
  /* a chain: sensors of the selected object make their controllers' owners visible */
  bController *far = controller(driven, CONT_LOGIC_AND, "far");
  link(sensor(selected, SENS_ALWAYS, "mine"), far);
  // The returned names do not matter here, just the flags and pointers that gathering leaves on
  // the objects and bricks.
  gathered(BUTS_SENS_SEL | BUTS_CONT_LINK);
  EXPECT_TRUE(driven->scavisflag & OB_VIS_CONT);
  EXPECT_EQ(far->mynew, nullptr) << "back pointers are reset";
}

// Thirty objects pass the filter and the list stops at 24, keeping the earliest ones: indices 0 to
// 23 of those made here.
TEST_F(LogicGather, AtMost24ObjectsInMainOrder)
{
  std::vector<Object *> all;
  for (int i = 0; i < 30; i++) {
    all.push_back(object(OB_EMPTY, true));
  }
  const Names names = gathered(LOGIC_SCAFLAG_ALL);
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names.front(), all[0]->id.name + 2);
  EXPECT_EQ(names.back(), all[23]->id.name + 2);
  Scene *none = nullptr;
  CTX_set_scene(C, none);
  // Cleared along with the context's scene, so that neither place still offers one.
  edit_fixture::current_scene() = nullptr;
  // Starts at -1, so that the 0 below proves the count is written even when null is returned.
  int count = -1;
  EXPECT_EQ(logic_gather_objects(C, &count, LOGIC_SCAFLAG_ALL), nullptr);
  EXPECT_EQ(count, 0);
  edit_fixture::current_scene() = scene;
}

// The event carries no object. The add flag marks who asked, and the second object is selected
// too, to show that selection is not enough.
TEST_F(LogicEvents, OldStyleAddGivesTheRequestingObjectANamedBrick)
{
  Object *ob = object(OB_MESH, true);
  Object *other = object(OB_MESH, true);
  make_active(ob);
  for (const char *expect : {"sensor", "sensor1", "sensor2"}) {
    // Set in every round because the handler clears it; without it the next event would add
    // nothing.
    ob->scaflag |= OB_ADDSENS;
    logic_brick_event(C, nullptr, B_ADD_SENS);
    auto *sens = static_cast<bSensor *>(ob->sensors.last);
    ASSERT_NE(sens, nullptr);
    EXPECT_STREQ(sens->name, expect);
    EXPECT_EQ(sens->type, SENS_ALWAYS);
    EXPECT_FALSE(ob->scaflag & OB_ADDSENS);
    EXPECT_TRUE(ob->scaflag & OB_SHOWSENS);
  }
  EXPECT_EQ(other->sensors.first, nullptr) << "only the object that asked";

  ob->state = 0;
  ob->scaflag |= OB_ADDCONT;
  logic_brick_event(C, nullptr, B_ADD_CONT);
  auto *cont = static_cast<bController *>(ob->controllers.last);
  ASSERT_NE(cont, nullptr);
  EXPECT_STREQ(cont->name, "cont");
  EXPECT_EQ(cont->state_mask, 1);
  // Bit 31 lies above the 30 states. It is taken over as it stands here, whereas the add operator
  // turns a mask without a valid state into 1.
  ob->state = int(0x80000000u);
  ob->scaflag |= OB_ADDCONT;
  logic_brick_event(C, nullptr, B_ADD_CONT);
  EXPECT_EQ(static_cast<bController *>(ob->controllers.last)->state_mask, int(0x80000000u))
      << "the old-style Add examines all 32 bits";
  ob->scaflag |= OB_ADDACT;
  logic_brick_event(C, nullptr, B_ADD_ACT);
  EXPECT_STREQ(static_cast<bActuator *>(ob->actuators.last)->name, "act");
  EXPECT_TRUE(logic_notice_queued());
}

// A change of kind shows as type differing from otype, the kind the data was made for. The event
// compares the two, rebuilds the data when they differ and then brings otype up to date.
TEST_F(LogicEvents, KindChangeResetsDataAndKeepsLinks)
{
  Object *ob = object(OB_MESH, true);
  bSensor *sens = sensor(ob, SENS_NEAR, "n");
  bController *cont = controller(ob, CONT_EXPRESSION, "e");
  link(sens, cont);
  // A marker value: it survives as long as the data block is left alone and would be lost in a
  // rebuild.
  static_cast<bNearSensor *>(sens->data)->dist = 9.0f;
  sens->type = SENS_NEAR;
  sens->otype = SENS_NEAR;
  logic_brick_event(C, nullptr, B_CHANGE_SENS);
  EXPECT_EQ(static_cast<bNearSensor *>(sens->data)->dist, 9.0f) << "unchanged kind";
  // Only the type is changed, as a menu would do it, so otype still says near and the event has to
  // replace the data with that of a ray sensor.
  sens->type = SENS_RAY;
  logic_brick_event(C, nullptr, B_CHANGE_SENS);
  EXPECT_EQ(sens->otype, SENS_RAY);
  ASSERT_NE(sens->data, nullptr);
  EXPECT_FLOAT_EQ(static_cast<bRaySensor *>(sens->data)->range, 0.01f);
  ASSERT_EQ(sens->totlinks, 1);
  EXPECT_EQ(sens->links[0], cont);

  /* an expression switched to AND and back is empty */
  std::strcpy(static_cast<bExpressionCont *>(cont->data)->str, "a and b");
  // Set by hand so that the event surely sees a change away from the expression kind.
  cont->otype = CONT_EXPRESSION;
  cont->type = CONT_LOGIC_AND;
  logic_brick_event(C, nullptr, B_CHANGE_CONT);
  // This kind has no data of its own, so the pointer must be null and not keep the old expression
  // block.
  EXPECT_EQ(cont->data, nullptr);
  cont->type = CONT_EXPRESSION;
  logic_brick_event(C, nullptr, B_CHANGE_CONT);
  ASSERT_NE(cont->data, nullptr);
  EXPECT_STREQ(static_cast<bExpressionCont *>(cont->data)->str, "");
}

// Runs from the end of the chain to its start, so each removal leaves an upstream brick whose link
// array can be checked. The event finds its brick by the delete flag, and the removed brick must
// not be read afterwards.
TEST_F(LogicEvents, DeleteTogglesRemoveTheMarkedBrickAndItsLinks)
{
  Object *ob = object(OB_MESH, true);
  bSensor *sens = sensor(ob, SENS_ALWAYS, "s");
  bController *cont = controller(ob, CONT_LOGIC_AND, "c");
  bActuator *act = actuator(ob, ACT_OBJECT, "a");
  link(sens, cont);
  link(cont, act);
  act->flag |= LOGIC_BRICK_DEL;
  logic_brick_event(C, nullptr, B_DEL_ACT);
  EXPECT_EQ(ob->actuators.first, nullptr);
  EXPECT_EQ(cont->links, nullptr);
  cont->flag |= LOGIC_BRICK_DEL;
  logic_brick_event(C, nullptr, B_DEL_CONT);
  EXPECT_EQ(ob->controllers.first, nullptr);
  EXPECT_EQ(sens->totlinks, 0);
  sens->flag |= LOGIC_BRICK_DEL;
  logic_brick_event(C, nullptr, B_DEL_SENS);
  EXPECT_EQ(ob->sensors.first, nullptr);
}

// The controllers start as a, b, c with b in another state. Moving c up passes b and lands before
// a, giving c, a, b. Moving a down then finds just b behind it, which does not count, so nothing
// changes.
TEST_F(LogicEvents, MovesSkipHiddenBricksAndStayWithinTheState)
{
  Object *ob = object(OB_MESH, true);
  bController *a = controller(ob, CONT_LOGIC_AND, "a", 1);
  bController *b = controller(ob, CONT_LOGIC_AND, "b", 2);
  bController *c = controller(ob, CONT_LOGIC_AND, "c", 1);
  logic_move_controller(C, c, true);
  EXPECT_EQ(ob->controllers.first, c) << "before the nearest earlier one of its state";
  EXPECT_EQ(c->next, a);
  logic_move_controller(C, a, false);
  EXPECT_EQ(static_cast<bController *>(ob->controllers.last), b)
      << "the last of its state moving down stays";
  EXPECT_EQ(c->next, a);

  bSensor *s1 = sensor(ob, SENS_ALWAYS, "s1");
  bSensor *s2 = sensor(ob, SENS_ALWAYS, "s2");
  bSensor *s3 = sensor(ob, SENS_ALWAYS, "s3");
  s1->flag |= SENS_VISIBLE;
  s3->flag |= SENS_VISIBLE;
  // From s1, s2, s3 with s2 hidden, the move passes both s2 and s3 and gives s2, s3, s1. Stopping
  // after s2 would show the user no change.
  logic_move_sensor(C, s1, false);
  EXPECT_EQ(s3->next, s1) << "after the nearest later visible one";
  EXPECT_EQ(ob->sensors.first, s2);

  Object *outside = static_cast<Object *>(QKE_globals.main->objects.last);
  bActuator *lone = actuator(outside, ACT_OBJECT, "lone");
  Base *base = QKE_scene_find_base(outside, scene);
  // Unlinked but not freed: the base goes back into the scene below, so that the scene owns it
  // again at tear-down.
  QVI_list_unlink(&scene->base, base);
  logic_move_actuator(C, lone, true);
  EXPECT_EQ(outside->actuators.first, lone) << "owner not in the scene: nothing happens";
  QVI_list_push_back(&scene->base, base);
}

// The first number picks the column (0 sensors, 2 actuators). The second picks the action: 0 and 1
// show and hide the objects' lists, 2 and 3 show and hide the bricks in them.
TEST_F(LogicEvents, ColumnMenusShowAndHideListsAndBricks)
{
  Object *ob = object(OB_MESH, true);
  bSensor *sens = sensor(ob, SENS_ALWAYS, "s");
  sens->flag &= ~SENS_SHOW;
  ob->scaflag = 0;
  logic_column_menu_event(C, 0, 2);
  // Showing the bricks also opens the list that holds them, since they could not be seen in a
  // closed one.
  EXPECT_TRUE(ob->scaflag & OB_SHOWSENS);
  EXPECT_TRUE(sens->flag & SENS_SHOW);
  logic_column_menu_event(C, 0, 3);
  EXPECT_FALSE(sens->flag & SENS_SHOW);
  EXPECT_TRUE(ob->scaflag & OB_SHOWSENS) << "hiding bricks keeps the list";
  logic_column_menu_event(C, 0, 1);
  EXPECT_FALSE(ob->scaflag & OB_SHOWSENS);
  logic_column_menu_event(C, 2, 0);
  EXPECT_TRUE(ob->scaflag & OB_SHOWACT);
}

} // namespace

namespace
{

// The menu number counts from 1, so 2 means the second sound, and 0 means that nothing is asked.
// It is reset once served, while a later object's request stays pending.
TEST_F(LogicEvents, SoundMenuGivesTheFirstAskingObjectsActuatorsTheirSounds)
{
  Main *main = QKE_globals.main;
  auto *first = reinterpret_cast<bSound *>(QKE_id_create_in_list(&main->sounds, ID_SO, "a"));
  auto *second = reinterpret_cast<bSound *>(QKE_id_create_in_list(&main->sounds, ID_SO, "b"));
  ASSERT_NE(second, nullptr);
  // Both user counts start at 0, so the numbers below come from the assignments alone.
  first->id.us = second->id.us = 0;
  Object *ob = object(OB_MESH, true);
  Object *later = object(OB_MESH, true);
  auto *sa = static_cast<bSoundActuator *>(actuator(ob, ACT_SOUND, "s")->data);
  auto *past = static_cast<bSoundActuator *>(actuator(ob, ACT_SOUND, "p")->data);
  auto *other = static_cast<bSoundActuator *>(actuator(later, ACT_SOUND, "o")->data);
  sa->sndnr = 2;
  // The list has two sounds, so 5 names none and must leave the pointer null.
  past->sndnr = 5;
  other->sndnr = 1;
  logic_brick_event(C, nullptr, B_SOUNDACT_BROWSE);
  EXPECT_EQ(sa->sound, second);
  EXPECT_EQ(second->id.us, 1);
  EXPECT_EQ(past->sound, nullptr) << "beyond the list";
  EXPECT_EQ(sa->sndnr, 0);
  EXPECT_EQ(other->sound, nullptr) << "only the first object that asked";
  EXPECT_EQ(other->sndnr, 1);
  // A second request on an actuator that already has a sound: the old one must give up its user as
  // the new one gains it.
  sa->sndnr = 1;
  logic_brick_event(C, nullptr, B_SOUNDACT_BROWSE);
  EXPECT_EQ(sa->sound, first);
  EXPECT_EQ(second->id.us, 0) << "the old sound loses its user";
  EXPECT_EQ(first->id.us, 1);
  // The pointer and the user count are cleared together, so that they still agree at tear-down.
  sa->sound = nullptr;
  first->id.us = 0;
}

} // namespace
