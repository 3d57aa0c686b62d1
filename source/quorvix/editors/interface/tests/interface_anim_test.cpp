/* Animation flags of property buttons, driver expressions and automatic keying. */
#include "interface_test_fixture.h"

#include "WM_notifier_api.h"

#include "curve_types.h"
#include "fcurve_types.h"

// Hangs animation curves and drivers on the fixture's lamp, makes a number button for one index of
// its "location", and checks what the button shows, stores or keys. The helpers share one
// AnimData, made on first use by adt(), and new_curve() builds the curve that the action and
// driver variants then append to their own list. Curves are told apart by array_index, so the
// index a test picks decides which button sees which curve. A curve has to be in its list before
// the button is updated, read or keyed.
class InterfaceAnimTest : public InterfaceTest {
 protected:
  AnimData *adt()
  {
    if (!lamp->adt) {
      lamp->adt = MEM_calloc_struct<AnimData>("AnimData");
    }
    return lamp->adt;
  }

  FCurve *action_curve(int index, std::initializer_list<float> key_times)
  {
    if (!adt()->action) {
      adt()->action = MEM_calloc_struct<bAction>("test action");
    }
    FCurve *fcu = new_curve(index, key_times);
    QVI_list_push_back(&adt()->action->curves, fcu);
    return fcu;
  }

  // The tests use type 1 for a scripted driver and type 0 for one whose expression is not shown.
  // An expression longer than the field is cut to fit.
  FCurve *driver_curve(int index, int driver_type, const char *expression)
  {
    FCurve *fcu = new_curve(index, {});
    fcu->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
    fcu->driver->type = driver_type;
    QVI_str_copy_bounded(fcu->driver->expression, expression, sizeof(fcu->driver->expression));
    QVI_list_push_back(&adt()->drivers, fcu);
    return fcu;
  }

  static FCurve *new_curve(int index, std::initializer_list<float> key_times)
  {
    FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
    fcu->rna_path = QVI_str_dup("location");
    fcu->array_index = index;
    // Without key times bezt stays null and totvert 0. Driver curves are made this way.
    if (key_times.size()) {
      fcu->bezt = MEM_calloc_array<BezTriple>(key_times.size(), "BezTriple");
      for (float t : key_times) {
        // totvert doubles as the write index, so it ends equal to the number of keys. The other
        // members stay zero from the allocation.
        fcu->bezt[fcu->totvert++].vec[1][0] = t;
      }
    }
    return fcu;
  }

  uiBut *location_button(int index)
  {
    return uiButDefineR(region_block(), BTYPE_NUMBER, 0, nullptr, 0, 0, 100, 20, &ptr, "location",
                        index, 0, 0, 0, 0, nullptr);
  }
};

TEST_F(InterfaceAnimTest, DriverWinsOverAnActionCurve)
{
  action_curve(1, {1.0f});
  driver_curve(1, 1, "frame");
  uiBut *but = location_button(1);
  ui_but_anim_state_update(but, 1.0f);
  // The action curve has a key exactly on frame 1, so without the driver both BUT_ANIMATED and
  // BUT_KEY_ON_FRAME would be expected. Comparing the whole mask shows that the driver suppresses
  // them.
  EXPECT_EQ(but->flag & BUT_ANIM_MASK, unsigned(BUT_DRIVEN));
}

TEST_F(InterfaceAnimTest, KeyOnTheCurrentFrame)
{
  struct Case {
    std::initializer_list<float> keys;
    short curve_flag;
    unsigned int flags;
  };
  // All cases are looked at on frame 1. A key at 0 alone gives no key flag, one at 1 among others
  // does, and curve flag 0x10 holds the key flag back even with a key at 1. A curve with no keys
  // still counts as animated.
  const Case cases[] = {
      {{0.0f}, 0, BUT_ANIMATED},
      {{0.0f, 1.0f, 5.0f}, 0, BUT_ANIMATED | BUT_KEY_ON_FRAME},
      {{1.0f}, 0x10, BUT_ANIMATED},
      {{}, 0, BUT_ANIMATED},
  };
  for (const Case &c : cases) {
    FCurve *fcu = action_curve(2, c.keys);
    fcu->flag = c.curve_flag;
    uiBut *but = location_button(2);
    but->flag |= BUT_DRIVEN; /* stale bits are cleared */
    ui_but_anim_state_update(but, 1.0f);
    EXPECT_EQ(but->flag & BUT_ANIM_MASK, c.flags) << c.keys.size() << " keys";
    // The curve leaves the list before it is destroyed, so the list keeps no dangling pointer and
    // the next case finds just its own curve at index 2.
    QVI_list_unlink(&adt()->action->curves, fcu);
    QKE_fcurve_destroy(fcu);
  }
  uiBut *other_index = location_button(0);
  ui_but_anim_state_update(other_index, 1.0f);
  EXPECT_EQ(other_index->flag & BUT_ANIM_MASK, 0u);
}

TEST_F(InterfaceAnimTest, ScriptedDriversShowTheirExpression)
{
  driver_curve(0, 1, "sin(frame)");
  driver_curve(1, 0, "ignored");
  values().location[1] = 2.0f;
  char text[64];
  uiBut *scripted = location_button(0);
  ui_but_get_string(scripted, text, sizeof(text));
  EXPECT_STREQ(text, "sin(frame)");
  uiBut *averaged = location_button(1);
  ui_but_get_string(averaged, text, sizeof(text));
  EXPECT_STREQ(text, "2.000") << "a driver that is not scripted shows the value";

  // The general text setter rewrites the driver's expression here instead of parsing a number. The
  // scripted driver was appended first, so it is drivers.first.
  EXPECT_EQ(ui_but_set_string(C, scripted, "frame * 2"), 1);
  EXPECT_STREQ(static_cast<FCurve *>(adt()->drivers.first)->driver->expression, "frame * 2");
  // 400 characters are cut to 255 plus the terminator, and the setter still returns 1.
  std::string long_text(400, 'x');
  EXPECT_EQ(ui_but_driver_expression_set(scripted, long_text.c_str()), 1);
  EXPECT_EQ(strlen(static_cast<FCurve *>(adt()->drivers.first)->driver->expression), 255u);
}

struct KeyCall {
  std::string group, path;
  int index = -1;
  float frame = 0;
  int flags = 0;
  int count = 0;
};
// The hook lambdas capture nothing, so what they record has to have static storage. The test
// resets it first.
static KeyCall key_call;

TEST_F(InterfaceAnimTest, AutomaticKeyingKeysAnimatedButNeverDrivenProperties)
{
  key_call = {};
  UI_hooks.autokey_allowed = [](Scene *, ID *, float) { return 1; };
  UI_hooks.autokey_flags = [](Scene *) { return 4; };
  UI_hooks.keyframe_insert = [](ID *, const char *group, const char *path, int index, float frame,
                                int flags) {
    // The group may be null, and building a std::string from a null pointer is undefined.
    key_call.group = group ? group : "";
    key_call.path = path;
    key_call.index = index;
    key_call.frame = frame;
    key_call.flags = flags;
    key_call.count++;
    return 1;
  };
  wmWindowManager wm = {};
  CTX_set_window_manager(C, &wm);

  // Keying is allowed by the hook at this point, so a count of 0 comes from the driver alone.
  driver_curve(0, 1, "frame");
  ui_but_autokey(C, location_button(0), &scene, 3.0f);
  EXPECT_EQ(key_call.count, 0);

  FCurve *fcu = action_curve(2, {1.0f});
  // The flag goes in as 0x3 and must come out as 0x1: keying clears bit 0x2 and leaves the other
  // bit as it was.
  fcu->flag = 0x2 | 0x1;
  ui_but_autokey(C, location_button(2), &scene, 3.0f);
  EXPECT_EQ(key_call.count, 1);
  EXPECT_EQ(key_call.path, "location");
  EXPECT_EQ(key_call.index, 2);
  EXPECT_EQ(key_call.frame, 3.0f);
  EXPECT_EQ(key_call.flags, 4);
  EXPECT_EQ(fcu->flag, 0x1) << "the curve's selection is cleared";
  EXPECT_TRUE(wm_notifier_is_queued(&wm, 0x0E470000u, nullptr));
  wm_notifier_queue_free(&wm);

  // Button, curve and frame are the same as in the call that keyed, so the hook's refusal is what
  // keeps the count at 1.
  UI_hooks.autokey_allowed = [](Scene *, ID *, float) { return 0; };
  ui_but_autokey(C, location_button(2), &scene, 3.0f);
  EXPECT_EQ(key_call.count, 1);
  // The window manager is a local, so the context must let go of it before the test returns.
  CTX_set_window_manager(C, nullptr);
}

TEST_F(InterfaceAnimTest, ActiveButtonPropertyNeedsAnOwnerDataBlock)
{
  uiBut *but = location_button(2);
  PointerRNA found;
  PropertyRNA *prop = nullptr;
  int index = -1;
  uiContextActiveButtonProperty(C, &found, &prop, &index);
  EXPECT_EQ(prop, nullptr) << "no button is handled";

  but->flag |= BUT_HANDLED_LAST;
  uiContextActiveButtonProperty(C, &found, &prop, &index);
  EXPECT_EQ(found.data, lamp);
  EXPECT_EQ(prop, but->prop_ref);
  EXPECT_EQ(index, 2);

  // The outputs still hold the lamp, the property and 2 from the call before, so this also shows
  // that a failed lookup resets all three.
  but->prop_owner.owner_id = nullptr;
  uiContextActiveButtonProperty(C, &found, &prop, &index);
  EXPECT_EQ(prop, nullptr);
  EXPECT_EQ(found.data, nullptr);
  EXPECT_EQ(index, 0);
}
