/* Typed values of a modal tool: digits, point, sign, reciprocal, tab between components, the
 * empty-component rules and the text shown in the header. */

#include "ED_transform.h"

#include "WM_event_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Zeroing the event first leaves the other modifiers and fields empty, so a test depends on the
// key and Alt alone.
wmEvent press(int kind, bool alt = false)
{
  wmEvent e = {};
  e.kind = short(kind);
  e.state = WM_EVENT_PRESS;
  e.alt_key = alt ? 1 : 0;
  return e;
}

// For a modal keymap event the state field carries the keymap's value, not press or release.
wmEvent modal(int value)
{
  wmEvent e = {};
  e.kind = EVT_MODAL_MAP;
  e.state = short(value);
  return e;
}

// Sends the keys through the public entry and ignores the result, so a refused key simply has no
// effect, as the point in "no fraction".
void type(NumericInput *n, const std::vector<int> &keys)
{
  for (int key : keys) {
    wmEvent e = press(key);
    numeric_input_event(n, &e);
  }
}

// step is set before the clear to show that it survives. index_max and flags are set after it,
// because the clear zeroes them.
NumericInput fresh(int index_max, int flags)
{
  NumericInput n = {};
  n.step = 0.5f; /* kept by clear */
  numeric_input_clear(&n);
  n.index_max = short(index_max);
  n.flags = (unsigned short)flags;
  return n;
}

// 60 bytes hold the three 20-byte slots that index_max 2 needs; the text of component j starts at
// 20 * j.
std::string text(const NumericInput &n, int j)
{
  char str[60] = {};
  numeric_input_text(&n, str);
  return std::string(str + 20 * j);
}

struct TypedCase {
  const char *name;
  std::vector<int> keys;
  int flags;
  float applied;
  // Includes the cursor. It shows the number as typed, so "no zero" expects "0|" although 0.0001
  // is applied.
  const char *shown;
};

TEST(NumericInput, TypedSingleComponent)
{
  const TypedCase cases[] = {
      {"decimal", {ONE, PERIOD, FIVE}, 0, 1.5f, "1.5|"},
      {"negative", {MINUS, TWO}, 0, -2.0f, "-2|"},
      {"sign after digits", {THREE, MINUS}, 0, -3.0f, "-3|"},
      {"point first", {PERIOD}, 0, 0.0f, "0.|"},
      {"negative decimal", {MINUS, PERIOD, FIVE}, 0, -0.5f, "-0.5|"},
      {"reciprocal", {SLASH, FOUR}, 0, 0.25f, "1/4|"},
      {"numpad keys", {NUMPAD_1, NUMPAD_PERIOD, NUMPAD_2, NUMPAD_5}, 0, 1.25f, "1.25|"},
      {"no zero", {ZERO}, NF_NO_ZERO, 0.0001f, "0|"},
      {"no negative", {MINUS, SEVEN}, NF_NO_NEGATIVE, 7.0f, "7|"},
      {"no fraction", {ONE, PERIOD, FIVE}, NF_NO_FRACTION, 15.0f, "15|"},
      {"digits past the limit ignored",
       {ONE, TWO, THREE, FOUR, FIVE, SIX, SEVEN, EIGHT, NINE},
       0,
       12345678.0f,
       "12345678|"},
      {"reciprocal of a typed zero stays zero", {SLASH, MINUS}, 0, 0.0f, "1/0|"},
      {"three decimals", {TWO, PERIOD, ONE, TWO, FIVE}, 0, 2.125f, "2.125|"},
  };
  for (const TypedCase &c : cases) {
    SCOPED_TRACE(c.name);
    NumericInput n = fresh(0, c.flags);
    type(&n, c.keys);
    // The 9s differ from every expected result, so a component that is not written is noticed.
    float v[3] = {9.0f, 9.0f, 9.0f};
    numeric_input_apply(&n, v);
    EXPECT_FLOAT_EQ(v[0], c.applied);
    EXPECT_EQ(text(n, 0), c.shown);
  }
}

// NF_NULL_ONE would give 1 for an empty component, but with nothing typed at all apply returns
// before that rule.
TEST(NumericInput, NothingTypedLeavesValues)
{
  NumericInput n = fresh(2, NF_NULL_ONE);
  EXPECT_EQ(numeric_input_active(&n), 0);
  float v[3] = {4.0f, 5.0f, 6.0f};
  numeric_input_apply(&n, v);
  EXPECT_EQ(v[0], 4.0f);
  EXPECT_EQ(v[2], 6.0f);
  EXPECT_EQ(n.step, 0.5f);
}

TEST(NumericInput, AffectAllFollowsFirstComponent)
{
  NumericInput n = fresh(2, NF_AFFECT_ALL | NF_NULL_ONE);
  type(&n, {TWO});
  float v[3] = {};
  numeric_input_apply(&n, v);
  EXPECT_EQ(v[0], 2.0f);
  EXPECT_EQ(v[1], 2.0f);
  EXPECT_EQ(v[2], 2.0f);
  /* An empty component shows the component it follows, with that one's cursor. */
  EXPECT_EQ(text(n, 1), "2|");

  // Tab makes component 1 the edited one. It stops following component 0 and, being empty, gets 1
  // from NF_NULL_ONE, while component 2 still follows and stays 2.
  type(&n, {TAB});
  EXPECT_EQ(n.index, 1);
  numeric_input_apply(&n, v);
  EXPECT_EQ(v[0], 2.0f);
  EXPECT_EQ(v[1], 1.0f);
  EXPECT_EQ(v[2], 2.0f);
  EXPECT_EQ(text(n, 0), "2 ");
  EXPECT_EQ(text(n, 1), "NONE|");
}

// Once one component is typed, the empty ones are overwritten too: with neither flag set, the 7s
// become 0.
TEST(NumericInput, EmptyComponentsWithoutNullOne)
{
  NumericInput n = fresh(2, 0);
  type(&n, {THREE});
  float v[3] = {7.0f, 7.0f, 7.0f};
  numeric_input_apply(&n, v);
  EXPECT_EQ(v[0], 3.0f);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_EQ(v[2], 0.0f);
  EXPECT_EQ(text(n, 2), "NONE ");
}

TEST(NumericInput, TabWrapsAndSingleComponentIgnoresIt)
{
  NumericInput one = fresh(0, 0);
  wmEvent tab = press(TAB);
  // An unused tab stays available to the tool that runs the input.
  EXPECT_EQ(numeric_input_event(&one, &tab), 0);

  NumericInput n = fresh(1, 0);
  type(&n, {TAB});
  EXPECT_EQ(n.index, 1);
  type(&n, {TAB});
  EXPECT_EQ(n.index, 0);
}

TEST(NumericInput, BackspaceClearsComponentThenAll)
{
  NumericInput n = fresh(1, 0);
  type(&n, {FOUR, TAB, FIVE});
  // The edited component is still 1 after the three keys, so this empties the 5 and leaves the 4.
  // The next press finds component 1 empty and clears everything.
  type(&n, {BACK_SPACE});
  EXPECT_EQ(n.state[1], 0);
  EXPECT_EQ(n.state[0], 1);
  type(&n, {BACK_SPACE});
  EXPECT_EQ(n.state[0], 0);
  EXPECT_EQ(n.value[0], 0.0f);
  EXPECT_EQ(numeric_input_active(&n), 0);
}

TEST(NumericInput, IncrementKeysStartFromZero)
{
  NumericInput n = fresh(0, 0);
  wmEvent up = modal(NUM_MODAL_INCREMENT_UP);
  EXPECT_EQ(numeric_input_event(&n, &up), 1);
  float v[3] = {};
  numeric_input_apply(&n, v);
  EXPECT_EQ(v[0], 0.5f);
  wmEvent down = modal(NUM_MODAL_INCREMENT_DOWN);
  // Two steps down from 0.5 pass through 0 and end at -0.5.
  numeric_input_event(&n, &down);
  numeric_input_event(&n, &down);
  numeric_input_apply(&n, v);
  EXPECT_EQ(v[0], -0.5f);
}

TEST(NumericInput, EventsNotUsed)
{
  NumericInput n = fresh(0, NF_NO_FRACTION);
  // Slash and point are refused because of NF_NO_FRACTION, the letter has no meaning here, and 3
  // is not one of the two increment values.
  const wmEvent unused[] = {press(SLASH), press(PERIOD), press(A), modal(3)};
  for (const wmEvent &e : unused) {
    SCOPED_TRACE(e.kind);
    EXPECT_EQ(numeric_input_event(&n, &e), 0);
  }
  wmEvent release = press(ONE);
  // The same key would be used as a press; its release must not enter a second digit.
  release.state = WM_EVENT_RELEASE;
  EXPECT_EQ(numeric_input_event(&n, &release), 0);
  /* Alt with numpad minus belongs to the radius keys: used but changes nothing. */
  wmEvent alt_minus = press(NUMPAD_MINUS, true);
  EXPECT_EQ(numeric_input_event(&n, &alt_minus), 1);
  EXPECT_EQ(n.state[0], 0);
}

} // namespace
