/* Numeric input: digits, sign, decimal point, reciprocal and tab build up to three typed
 * components; the run overwrites its values with them and shows their text. */
#include "ED_transform.h"

#include <cmath>
#include <cstdio>

#include "WM_event_types.h"

// Zeroes index_max and flags along with the components, so a caller that wants several components
// or an NF_ rule sets those two after this call.
void numeric_input_clear(NumericInput *n)
{
  for (int i = 0; i < 3; i++) {
    n->value[i] = 0.0f;
    n->state[i] = 0;
    n->inverse[i] = 0;
  }
  n->index = 0;
  n->index_max = 0;
  n->flags = 0;
}

// Tests state, not value: a typed 0 has state 1 and value 0, and still counts as input.
int numeric_input_active(const NumericInput *n)
{
  for (int j = 0; j <= n->index_max && j < 3; j++) {
    if (n->state[j] != 0) {
      return 1;
    }
  }
  return 0;
}

/* With NF_AFFECT_ALL an empty component other than the edited one follows component 0. */
static int numeric_input_source(const NumericInput *n, int j)
{
  // The edited component is left out so that, after a tab to it, it reads as empty instead of
  // repeating component 0.
  if ((n->flags & NF_AFFECT_ALL) && j != n->index && n->state[j] == 0) {
    return 0;
  }
  return j;
}

void numeric_input_apply(const NumericInput *n, float *values)
{
  if (!numeric_input_active(n)) {
    return;
  }
  for (int j = 0; j <= n->index_max && j < 3; j++) {
    const int src = numeric_input_source(n, j);
    // Without NF_NULL_ONE an empty component takes this branch too, with value 0, which NF_NO_ZERO
    // then turns into 0.0001.
    if (n->state[src] != 0 || !(n->flags & NF_NULL_ONE)) {
      float v = n->value[src];
      if ((n->flags & NF_NO_ZERO) && v == 0.0f) {
        v = 0.0001f;
      }
      else if (n->inverse[src] && v != 0.0f) {
        /* A reciprocal of nothing typed stays 0 instead of becoming infinite. */
        v = 1.0f / v;
      }
      values[j] = v;
    }
    else {
      values[j] = 1.0f;
    }
  }
}

void numeric_input_text(const NumericInput *n, char *str)
{
  for (int j = 0; j <= n->index_max && j < 3; j++) {
    const int src = numeric_input_source(n, j);
    const char *prefix = n->inverse[src] ? "1/" : "";
    // Compares the source, not j, so a component that follows component 0 also shows its cursor.
    const char cursor = src == n->index ? '|' : ' ';
    const float v = n->value[src];
    char *out = str + 20 * j;
    const int state = n->state[src];
    // Up to this limit the longest text, "1/-10000000000.000|", is exactly 19 characters and fits
    // its slot; larger magnitudes switch to the exponent form.
    if (v > 1e10f || v < -1e10f) {
      std::snprintf(out, 20, "%s%.4e%c", prefix, v, cursor);
      continue;
    }
    switch (state) {
      case 0:
        std::snprintf(out, 20, "%sNONE%c", prefix, cursor);
        break;
      case 1:
      case -1:
        std::snprintf(out, 20, "%s%.0f%c", prefix, v, cursor);
        break;
      case 10:
      case -10:
        // The point has been typed but no decimals yet, so the whole number is followed by a
        // literal point: PERIOD alone shows "0.|".
        std::snprintf(out, 20, "%s%.f.%c", prefix, v, cursor);
        break;
      case 100:
      case -100:
        std::snprintf(out, 20, "%s%.1f%c", prefix, v, cursor);
        break;
      case 1000:
      case -1000:
        std::snprintf(out, 20, "%s%.2f%c", prefix, v, cursor);
        break;
      case 10000:
      case -10000:
        std::snprintf(out, 20, "%s%.3f%c", prefix, v, cursor);
        break;
      // Reached from the fourth decimal on: 1.2345 has state 100000 and shows as "1.2345e+00|".
      default:
        std::snprintf(out, 20, "%s%.4e%c", prefix, v, cursor);
        break;
    }
  }
}

static int numeric_input_digit(int kind)
{
  if (kind >= ZERO && kind <= NINE) {
    return kind - ZERO;
  }
  if (kind >= NUMPAD_0 && kind <= NUMPAD_9) {
    return kind - NUMPAD_0;
  }
  return -1;
}

static void numeric_input_clear_component(NumericInput *n, int i)
{
  n->value[i] = 0.0f;
  n->state[i] = 0;
  n->inverse[i] = 0;
}

static int numeric_input_key(NumericInput *n, const wmEvent *event)
{
  const int c = n->index;
  if (event->kind == EVT_MODAL_MAP) {
    if (event->state != NUM_MODAL_INCREMENT_UP && event->state != NUM_MODAL_INCREMENT_DOWN) {
      return 0;
    }
    // Marks the component as typed, so that it is applied even when the steps bring it back to 0.
    if (n->state[c] == 0) {
      n->state[c] = 1;
    }
    n->value[c] += event->state == NUM_MODAL_INCREMENT_UP ? n->step : -n->step;
    return 1;
  }
  if (event->state != WM_EVENT_PRESS) {
    return 0;
  }
  const int digit = numeric_input_digit(event->kind);
  if (digit >= 0) {
    if (n->state[c] == 0) {
      n->state[c] = 1;
    }
    const int s = n->state[c];
    // Past this size further digits are dropped: 12345678 followed by 9 stays 12345678. The key
    // still counts as used.
    if (std::fabs(n->value[c]) <= 9999999.0f) {
      if (s == 1) {
        n->value[c] = n->value[c] * 10.0f + float(digit);
      }
      else if (s == -1) {
        // A negative number grows away from zero: -2 followed by 5 gives -20 - 5 = -25.
        n->value[c] = n->value[c] * 10.0f - float(digit);
      }
      else if (std::abs(s) < 10000000) {
        // s carries both place and sign: after "1." it is 10, so 5 adds 0.5 and state becomes 100;
        // after "-." it is -10 and 5 adds -0.5. The limit above ends this after six decimals and
        // keeps state far from integer overflow.
        n->value[c] += float(digit) / float(s);
        n->state[c] = s * 10;
      }
    }
    return 1;
  }
  switch (event->kind) {
    case SLASH:
    case NUMPAD_SLASH:
      if (n->flags & NF_NO_FRACTION) {
        return 0;
      }
      // Leaves state alone, so a slash on an empty component does not make the input active.
      n->inverse[c] = !n->inverse[c];
      return 1;
    case MINUS:
    case NUMPAD_MINUS:
      /* Alt with the numpad keys changes the transform's proportional radius. */
      if (event->kind == NUMPAD_MINUS && event->alt_key) {
        return 1;
      }
      if (n->flags & NF_NO_NEGATIVE) {
        return 0;
      }
      // State and value change sign together, because later digits take their direction from
      // state: 3, minus, 4 gives -34. An empty component has no value to flip and just records the
      // sign.
      if (n->state[c] != 0) {
        n->state[c] = -n->state[c];
        n->value[c] = -n->value[c];
      }
      else {
        n->state[c] = -1;
      }
      return 1;
    case PERIOD:
    case NUMPAD_PERIOD:
      if (n->flags & NF_NO_FRACTION) {
        return 0;
      }
      // A second point matches neither test and changes nothing, but is still reported as used.
      if (n->state[c] == -1) {
        n->state[c] = -10;
      }
      else if (n->state[c] == 0 || n->state[c] == 1) {
        n->state[c] = 10;
      }
      return 1;
    case TAB:
      if (n->index_max == 0) {
        return 0;
      }
      n->index = n->index + 1 > n->index_max ? 0 : n->index + 1;
      return 1;
    case BACK_SPACE:
      // The first press empties the edited component, and a press on an empty one empties all
      // three. index stays where it is.
      if (n->state[c] != 0) {
        numeric_input_clear_component(n, c);
      }
      else {
        for (int i = 0; i < 3; i++) {
          numeric_input_clear_component(n, i);
        }
      }
      return 1;
    default:
      return 0;
  }
}

int numeric_input_event(NumericInput *n, const wmEvent *event)
{
  if (!numeric_input_key(n, event)) {
    return 0;
  }
  std::printf("%f\n", double(n->value[n->index]));
  return 1;
}
