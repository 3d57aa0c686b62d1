/* Editor space data: the refine rule by space type, clamped and negated settings, the setters
 * and updates with side effects, and the screen as the reference of their notifiers. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include "RNA_notifier.h"
#include "ED_screen_playback.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "action_types.h"
#include "anim_types.h"
#include "object_types.h"
#include "outliner_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "texture_types.h"

#include <vector>


// The fixture stands in for an editor area: space() makes zeroed space records, the setters write
// to them through the data-access layer, and update() then runs the property's update. Each
// pointer has the ID of the fixture's screen as its owner, so a notifier that refers to the owner
// refers to that screen. The notifier record is cleared in SetUp, and a test that counts notifiers
// more than once clears it again in between.
class RNASpaceTest : public RNADataTest
{
protected:
  std::vector<void *> records;
  bScreen screen = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    RNA_notifier_record_clear();
  }
  void TearDown() override
  {
    // The records come from MEM_calloc_struct and are kept as untyped pointers, so they go back as
    // plain blocks without destructors. Pointers returned by space() must not be used after this.
    for (void *record : records) {
      MEM_free_block(record);
    }
    RNADataTest::TearDown();
  }

  /* A zeroed space record of type T with spacetype, seen as a child of the test's screen. */
  template <typename T> PointerRNA space(T **r_record, int spacetype)
  {
    T *record = MEM_calloc_struct<T>("space record");
    record->spacetype = spacetype;
    records.push_back(record);
    *r_record = record;
    PointerRNA ptr;
    RNA_pointer_make(&screen.id, rna_struct("Space"), record, &ptr);
    return ptr;
  }

  void update(PointerRNA *ptr, const char *identifier, Scene *scene = nullptr)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, identifier);
    // A failing ASSERT in a helper returns from the helper alone. The calling test goes on, so its
    // later checks on the notifiers may fail as well.
    ASSERT_NE(prop, nullptr) << identifier;
    RNA_property_update_with_main(QKE_globals.main, scene, ptr, prop);
  }
};

TEST_F(RNASpaceTest, RefinesBySpaceTypeWithPlainSpaceForTheRest)
{
  // The last four rows, 11, 14, 0 and 40, have no refined type and stay plain "Space".
  const struct {
    int spacetype;
    const char *type;
  } cases[] = {{1, "SpaceView3D"},          {2, "SpaceGraphEditor"},  {3, "SpaceOutliner"},
               {4, "SpaceProperties"},      {5, "SpaceFileBrowser"},  {6, "SpaceImageEditor"},
               {7, "SpaceInfo"},            {8, "SpaceSequenceEditor"}, {9, "SpaceTextEditor"},
               {12, "SpaceDopeSheetEditor"}, {13, "SpaceNLA"},         {15, "SpaceTimeline"},
               {16, "SpaceNodeEditor"},     {17, "SpaceLogicEditor"}, {18, "SpaceConsole"},
               {19, "SpaceUserPreferences"}, {11, "Space"},           {14, "Space"},
               {0, "Space"},                {40, "Space"}};
  for (const auto &c : cases) {
    SpaceLink *link = nullptr;
    PointerRNA ptr = space(&link, c.spacetype);
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.type) << c.spacetype;
  }
  // A plain space still reads its type number, but it has none of the properties of a specific
  // editor, such as the sequencer's channel.
  SpaceLink *plain = nullptr;
  PointerRNA ptr = space(&plain, 11);
  EXPECT_EQ(RNA_enum_get(&ptr, "type"), 11);
  EXPECT_EQ(RNA_struct_lookup_property(&ptr, "display_channel"), nullptr);
}

TEST_F(RNASpaceTest, SequencerChannelClampsAndSettingsNotifyTheScreen)
{
  SpaceSeq *sseq = nullptr;
  PointerRNA ptr = space(&sseq, 8);
  // The stored channel stays within -5 to 32: 40 is cut to 32, -9 is raised to -5, and 7 passes
  // unchanged.
  const struct {
    int value, stored;
  } cases[] = {{40, 32}, {-9, -5}, {7, 7}};
  for (const auto &c : cases) {
    RNA_int_set(&ptr, "display_channel", c.value);
    EXPECT_EQ(sseq->chanshown, c.stored) << c.value;
  }
  // The three writes above queue nothing themselves, so this single update accounts for the one
  // notifier counted below.
  update(&ptr, "display_channel");
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x0f0f0000u);
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, &screen.id);
}

TEST_F(RNASpaceTest, AlignAlwaysLaysThePanelsOutAgain)
{
  SpaceButs *sbuts = nullptr;
  PointerRNA ptr = space(&sbuts, 4);
  // The field already holds the value about to be written. The request for a new layout, re_align
  // going from 0 to 1, must therefore come from the write itself and not from a change of value.
  sbuts->align = 2;
  RNA_enum_set(&ptr, "align", 2);
  EXPECT_EQ(sbuts->re_align, 1);
  EXPECT_EQ(sbuts->align, 2);
}

TEST_F(RNASpaceTest, ShapeKeyModeTurnsSlidersOnAndLeavingKeepsThem)
{
  SpaceAction *saction = nullptr;
  PointerRNA ptr = space(&saction, 12);
  // The write and its update belong together here, as in the editor. The sliders are checked after
  // both have run.
  RNA_enum_set_identifier(&ptr, "mode", "SHAPEKEY");
  update(&ptr, "mode");
  EXPECT_TRUE(RNA_boolean_get(&ptr, "show_sliders"));
  // Going back to "ACTION" stores mode 0 but does not undo the sliders, so the option outlives the
  // mode that switched it on.
  RNA_enum_set_identifier(&ptr, "mode", "ACTION");
  update(&ptr, "mode");
  EXPECT_TRUE(RNA_boolean_get(&ptr, "show_sliders"));
  EXPECT_EQ(saction->mode, 0);
}

TEST_F(RNASpaceTest, FreshTimelineHidesTheFrameIndicatorTheOthersShowIt)
{
  SpaceAction *saction = nullptr;
  SpaceIpo *sipo = nullptr;
  SpaceNla *snla = nullptr;
  SpaceSeq *sseq = nullptr;
  SpaceTime *stime = nullptr;
  // All five records start with zeroed flags, yet the option reads true for these four and false
  // for the timeline. In these four the option is the negation of its bit, while in the timeline
  // it is the bit itself.
  PointerRNA shown[] = {space(&saction, 12), space(&sipo, 2), space(&snla, 13),
                        space(&sseq, 8)};
  for (PointerRNA &ptr : shown) {
    EXPECT_TRUE(RNA_boolean_get(&ptr, "show_cframe_indicator")) << RNA_struct_identifier_get(ptr.type);
  }
  PointerRNA timeline = space(&stime, 15);
  EXPECT_FALSE(RNA_boolean_get(&timeline, "show_cframe_indicator"));
  // Showing the indicator sets bit 0x2 in the timeline, whereas hiding it in the action editor,
  // shown[0], sets bit 0x100. Both fields start at 0, so the exact comparisons also prove that no
  // other bit is touched.
  RNA_boolean_set(&timeline, "show_cframe_indicator", true);
  EXPECT_EQ(stime->flag, 0x2);
  RNA_boolean_set(&shown[0], "show_cframe_indicator", false);
  EXPECT_EQ(saction->flag, 0x100);
}

TEST_F(RNASpaceTest, PinnedBlockGivesItsTypeAndItsNotifier)
{
  SpaceButs *sbuts = nullptr;
  PointerRNA ptr = space(&sbuts, 4);
  PropertyRNA *pin = RNA_struct_lookup_property(&ptr, "pin_id");
  // With nothing pinned the read gives a null pointer, and the update must cope with that and
  // still queue its one notifier.
  EXPECT_EQ(RNA_property_pointer_read(&ptr, pin).data, nullptr);
  update(&ptr, "pin_id");
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x0f090000u);

  Object *ob = QKE_object_create_bare(OB_EMPTY, "Pinned");
  // The count is taken before the write because a pin is a plain reference: pinning must leave the
  // object's users as they were.
  const int users = ob->id.us;
  RNA_property_pointer_write(&ptr, pin, id_pointer(&ob->id));
  EXPECT_EQ(sbuts->pinid, &ob->id);
  EXPECT_EQ(ob->id.us, users);
  // The value read back has the type of the pinned block, "Object", and not the general "ID".
  EXPECT_EQ(RNA_property_pointer_read(&ptr, pin).type, rna_struct("Object"));
  RNA_notifier_record_clear();
  update(&ptr, "pin_id");
  ASSERT_EQ(RNA_notifier_record_count(), 1);

  Tex *tex = static_cast<Tex *>(static_cast<void *>(
      QKE_id_create_in_list(&QKE_globals.main->textures, ID_TE, "Pinned")));
  // The field is set directly, past the setter, so what follows depends on the update alone, which
  // looks at the kind of block that is pinned.
  sbuts->pinid = reinterpret_cast<ID *>(tex);
  RNA_notifier_record_clear();
  update(&ptr, "pin_id");
  // A pinned texture queues an extra notifier ahead of the usual one, and that extra one has no
  // reference.
  ASSERT_EQ(RNA_notifier_record_count(), 2);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x07000000u);
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, nullptr);
  EXPECT_EQ(RNA_notifier_record_at(1)->type, 0x0f090000u);
}

TEST_F(RNASpaceTest, DopesheetActionGoesToTheActiveObjectWithOneUser)
{
  Scene *scene = QKE_scene_add("Scene");
  Object *ob = QKE_object_add_of_type(scene, OB_EMPTY);
  ASSERT_NE(ob, nullptr);
  bAction *act = static_cast<bAction *>(static_cast<void *>(
      QKE_id_create_in_list(&QKE_globals.main->actions, ID_AC, "Walk")));
  ASSERT_NE(act, nullptr);
  // The write and the update are told apart by this count. The write leaves it alone, and the
  // update, which gives the action to the active object, adds exactly one user.
  const int users = act->id.us;
  SpaceAction *saction = nullptr;
  PointerRNA ptr = space(&saction, 12);
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "action"),
                             id_pointer(&act->id));
  EXPECT_EQ(act->id.us, users);
  update(&ptr, "action", scene);
  // The object's animation data must exist before its action can be compared, hence the ASSERT.
  ASSERT_NE(ob->adt, nullptr);
  EXPECT_EQ(ob->adt->action, act);
  EXPECT_EQ(act->id.us, users + 1);
  // Just the last notifier is compared, so the update is free to queue others before it.
  EXPECT_EQ(RNA_notifier_record_at(RNA_notifier_record_count() - 1)->type, 0x0e470000u);

  /* Without an active object nothing changes. */
  scene->basact = nullptr;
  update(&ptr, "action", scene);
  EXPECT_EQ(act->id.us, users + 1);
}

TEST_F(RNASpaceTest, TimelinePlaybackChoiceGoesToTheScreen)
{
  /* The screen plays: its playback timer keeps the redraw choice. */
  ScreenAnimData playing = {};
  wmTimer timer = {};
  // The update reaches the playback data through the screen's timer, so both links are needed: the
  // screen to the timer and the timer to the data.
  timer.user_data = &playing;
  screen.animtimer = &timer;
  SpaceTime *stime = nullptr;
  PointerRNA ptr = space(&stime, 15);
  RNA_boolean_set(&ptr, "play_nodes", true);
  RNA_boolean_set(&ptr, "play_all_3d", true);
  // Two writes from 0 give 0x100 | 0x2 = 0x102, and the update then copies the whole value to the
  // running playback.
  EXPECT_EQ(stime->redraws, 0x100 | 0x2);
  update(&ptr, "play_nodes");
  EXPECT_EQ(playing.redraw_bits, 0x102);
  // The value -1 marks the field, so any write by the next update would show. The update of
  // "only_selected" must leave the playback's choice alone.
  playing.redraw_bits = -1;
  update(&ptr, "only_selected");
  EXPECT_EQ(playing.redraw_bits, -1);
  // The timer is a local, while the screen is a fixture member that lives on into TearDown, so the
  // link is taken away before the timer goes out of scope.
  screen.animtimer = nullptr;
}

TEST_F(RNASpaceTest, GhostCurvesAndLogicFiltersReadTheirFields)
{
  SpaceIpo *sipo = nullptr;
  PointerRNA graph = space(&sipo, 2);
  EXPECT_FALSE(RNA_boolean_get(&graph, "has_ghost_curves"));
  Link ghost = {};
  // One link as both first and last makes a list of one element, which is enough for the property
  // to read true. The list is emptied again below because the link is a local and the record
  // outlives it.
  sipo->ghostCurves.first = sipo->ghostCurves.last = &ghost;
  EXPECT_TRUE(RNA_boolean_get(&graph, "has_ghost_curves"));
  sipo->ghostCurves.first = sipo->ghostCurves.last = nullptr;

  SpaceLogic *slogic = nullptr;
  PointerRNA logic = space(&slogic, 17);
  // A zeroed flag reads as true here, so the option is stored negated.
  EXPECT_TRUE(RNA_boolean_get(&logic, "sensors_show_active_states"));
  RNA_boolean_set(&logic, "actuators_show_linked_controller", true);
  // The negated option sets its bit when switched off and the plain one sets its bit when switched
  // on, so the two writes leave 0x100 | 0x400 = 0x500.
  RNA_boolean_set(&logic, "actuators_show_active_states", false);
  EXPECT_EQ(slogic->scaflag, 0x100 | 0x400);
}
