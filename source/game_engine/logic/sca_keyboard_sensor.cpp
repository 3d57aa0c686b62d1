/*
 * Turns key states from the input device into sensor events, for either one key with up to two
 * qualifiers or the whole keyboard. EvaluateSensor first lets LogKeystrokes append typed
 * characters to a text property of the owner if the toggle property is on, and then hands over to
 * EvaluateAllKeys or EvaluateSingleKey. Both keep the current state in m_last and return whether
 * there is something to report. A pending reset on a level sensor forces one report whatever the
 * keys do.
 */
#include "SCA_KeyboardSensor.h"

#include "SCA_IInputDevice.h"
#include "SCA_IObject.h"
#include "SCA_KeyboardManager.h"
#include "StringValue.h"

typedef SCA_IInputDevice D;

SCA_KeyboardSensor::SCA_KeyboardSensor(SCA_EventManager *manager, short key, short qualifier1,
                                       short qualifier2, bool all_keys,
                                       const TextString &target_property,
                                       const TextString &toggle_property, SCA_IObject *owner)
    : SCA_ISensor(owner, manager), m_key(key), m_qualifier1(qualifier1),
      m_qualifier2(qualifier2), m_all_keys(all_keys), m_target_property(target_property),
      m_toggle_property(toggle_property)
{
  if (key == D::KEY_ESC) {
    if (SCA_IInputDevice *device = Device()) {
      device->ExitKeyHook();
    }
  }
  // An inverted sensor starts with m_last at 1, so a single-key sensor without qualifiers reports
  // on its first run even if the key is up.
  m_last = m_invert;
  m_reset_pending = true;
}

void SCA_KeyboardSensor::ResetSensor()
{
  m_reset_pending = true;
  m_last = m_invert;
}

CValue *SCA_KeyboardSensor::MakeReplica()
{
  SCA_KeyboardSensor *replica = new SCA_KeyboardSensor(*this);
  if (replica != nullptr) {
    replica->PrepareReplica();
    replica->ResetSensor();
  }
  return replica;
}

SCA_IInputDevice *SCA_KeyboardSensor::Device() const
{
  return m_event_manager ? static_cast<SCA_KeyboardManager *>(m_event_manager)->InputDevice() :
                           nullptr;
}

char SCA_KeyCharacter(int code, bool shifted)
{
  if (code >= D::KEY_A && code <= D::KEY_Z) {
    // The arithmetic relies on letter codes being lowercase ASCII: the code of b with shift gives
    // B.
    return char(shifted ? code - 'a' + 'A' : code);
  }
  if (code >= D::KEY_ZERO && code <= D::KEY_NINE) {
    // The string is indexed by digit, so 2 with shift gives @.
    return shifted ? ")!@#$%^&*("[code - D::KEY_ZERO] : char(code);
  }
  switch (code) {
    case D::KEY_SPACE:
      return ' ';
    case D::KEY_RETURN:
    case D::KEY_PADENTER:
      return '\n';
    case D::KEY_PADASTER:
      return '*';
    case D::KEY_TAB:
      return '\t';
    case D::KEY_COMMA:
      return shifted ? '<' : ',';
    case D::KEY_MINUS:
      return shifted ? '_' : '-';
    case D::KEY_PERIOD:
      return shifted ? '>' : '.';
    default:
      break;
  }
  if (code >= D::KEY_SEMICOLON && code <= D::KEY_RIGHTBRACKET) {
    return shifted ? ":\"~?|+{}"[code - D::KEY_SEMICOLON] : ";'`/\\=[]"[code - D::KEY_SEMICOLON];
  }
  if (code >= D::KEY_PAD2 && code <= D::KEY_PADPLUS) {
    return "246813579. 0- +"[code - D::KEY_PAD2];
  }
  // A code that none of the cases cover still yields a character, so callers filter with
  // SCA_KeyIsPrintable first.
  return '!';
}

bool SCA_KeyIsPrintable(int code)
{
  return (code >= 48 && code <= 57) || (code >= 97 && code <= 122) || code == 13 || code == 32 ||
         code == 42 || (code >= 44 && code <= 46) || code == 131 || (code >= 133 && code <= 142) ||
         (code >= 147 && code <= 161);
}

void SCA_KeyboardSensor::LogKeystrokes()
{
  SCA_IInputDevice *device = Device();
  if (device == nullptr || m_owner == nullptr) {
    return;
  }
  const int active = device->CountActiveEvents();
  if (active <= 0) {
    return;
  }
  const int right = device->EventSlot(D::KEY_RIGHTSHIFT).status;
  const int left = device->EventSlot(D::KEY_LEFTSHIFT).status;
  const bool shifted = right == D::JUSTACTIVATED || right == D::ACTIVE ||
                       left == D::JUSTACTIVATED || left == D::ACTIVE;
  int handled = 0;
  // Keys are visited in code order, not in the order they were pressed, and the scan ends early
  // once as many presses were handled as the device counts active events.
  for (int code = D::EVENT_FIRST_KEY; code <= D::EVENT_LAST_KEY && handled < active; code++) {
    if (device->EventSlot(code).status != D::JUSTACTIVATED) {
      continue;
    }
    handled++;
    // Erasing keys reach the code below only if this filter lets them through.
    if (!SCA_KeyIsPrintable(code)) {
      continue;
    }
    const bool erases = code == D::KEY_BACKSPACE || code == D::KEY_DELETE;
    // Looked up again for every key, since the previous pass may have stored a new value: with a
    // and b pressed together, x becomes xa and then xab.
    CValue *target = m_owner->FindProperty(m_target_property);
    TextString text;
    if (target == nullptr) {
      // With no property yet there is nothing to shorten, and an erasing key does not create one.
      if (erases) {
        continue;
      }
      text = TextString(SCA_KeyCharacter(code, shifted));
    }
    else {
      text = target->AsText();
      if (erases) {
        // Erasing abc leaves ab, while an empty text stays empty and is stored again.
        if (text.Length() > 0) {
          text = text.Prefix(text.Length() - 1);
        }
      }
      else {
        const char c = SCA_KeyCharacter(code, shifted);
        text.AppendBytes(&c, 1);
      }
    }
    CValue *value = new CStringValue(text.Text(), m_target_property.Text());
    if (value != nullptr) {
      m_owner->StoreProperty(m_target_property, value);
      // Gives up the reference held here since creation; the owner's property is handled by
      // StoreProperty.
      value->ReleaseReference();
    }
  }
}

bool SCA_KeyboardSensor::EvaluateAllKeys(SCA_IInputDevice *device)
{
  bool any_just = false, any_active = false, any_released = false;
  for (int code = D::EVENT_FIRST_KEY; code <= D::EVENT_LAST_KEY; code++) {
    switch (device->EventSlot(code).status) {
      case D::JUSTACTIVATED:
        any_just = true;
        break;
      case D::ACTIVE:
        any_active = true;
        break;
      case D::JUSTRELEASED:
        any_released = true;
        break;
      default:
        break;
    }
  }
  // A new press takes precedence over releases in the same frame, and it is the one case a tap
  // sensor gets reported from here.
  if (any_just) {
    m_last = 1;
    return true;
  }
  bool report = false;
  if (any_released) {
    // Letting go of one key while another is held still reports, but the state stays on.
    m_last = any_active ? 1 : 0;
    report = true;
  }
  else if (any_active) {
    // Keys already held when the state was off switch it on silently, unless the sensor is a level
    // sensor.
    if (m_last == 0) {
      m_last = 1;
      report = m_level;
    }
  }
  else if (m_last == 1) {
    m_last = 0;
    report = true;
  }
  return report && !m_tap;
}

bool SCA_KeyboardSensor::EvaluateSingleKey(SCA_IInputDevice *device, short old)
{
  bool held = true, changed = false;
  auto qualifier = [&](short code) {
    switch (device->EventSlot(code).status) {
      case D::NO_INPUTSTATUS:
        held = false;
        break;
      case D::JUSTACTIVATED:
        changed = true;
        break;
      case D::JUSTRELEASED:
        changed = true;
        held = false;
        break;
      default:
        break;
    }
  };
  // A qualifier of zero or less means none is required. The second is not looked at once the first
  // has failed.
  if (m_qualifier1 > 0) {
    qualifier(m_qualifier1);
  }
  if (m_qualifier2 > 0 && held) {
    qualifier(m_qualifier2);
  }
  bool report = false;
  switch (device->EventSlot(m_key).status) {
    case D::NO_INPUTSTATUS:
      if (m_last == 1) {
        m_last = 0;
        report = true;
      }
      break;
    case D::JUSTACTIVATED:
      m_last = 1;
      report = true;
      break;
    case D::JUSTRELEASED:
      m_last = 0;
      report = true;
      break;
    case D::ACTIVE:
      if (m_last == 0) {
        m_last = 1;
        report = m_level;
      }
      break;
    default:
      break;
  }
  // A missing qualifier overrides the key. Releasing the qualifier while the combination was on
  // turns it off and reports once; on the next run old is 0 and nothing is reported.
  if (!held) {
    m_last = 0;
    report = old == 1 && changed;
  }
  else if (m_last == 1 && changed) {
    report = true;
  }
  return report;
}

bool SCA_KeyboardSensor::EvaluateSensor()
{
  const bool result = m_reset_pending && m_level;
  // Saved before the evaluation because the key switch may change m_last before the qualifier
  // check needs the earlier state.
  const short old = m_last;
  if (m_owner != nullptr) {
    CValue *toggle = m_owner->FindProperty(m_toggle_property);
    // The number is truncated, so a toggle of 0.5 counts as off.
    if (toggle != nullptr && int(toggle->AsNumber()) != 0) {
      LogKeystrokes();
    }
  }
  m_reset_pending = false;
  SCA_IInputDevice *device = Device();
  if (device == nullptr) {
    return result;
  }
  const bool report = m_all_keys ? EvaluateAllKeys(device) : EvaluateSingleKey(device, old);
  return result || report;
}
