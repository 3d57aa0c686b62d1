/* Window-system events: the abstract event, the common part and the kinds with data. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

class WSYS_IEvent
{
public:
  virtual ~WSYS_IEvent() = default;
  virtual WSYS_EventType kind() const = 0;
  virtual WSYS_Time stamp() const = 0;
  /* Null for events of no window (quit). */
  virtual WSYS_IWindow *origin() const = 0;
  /* The event's own data record, or null. */
  virtual void *payload() const = 0;

  WSYS_GUARDED_ALLOC_DECLARE
};

/* Plain events (window events) have no data. */
class WSYS_Event : public WSYS_IEvent
{
public:
  WSYS_Event(WSYS_Time time, WSYS_EventType type, WSYS_IWindow *window)
      : m_type(type), m_time(time), m_window(window)
  {
  }
  WSYS_EventType kind() const override { return m_type; }
  WSYS_Time stamp() const override { return m_time; }
  WSYS_IWindow *origin() const override { return m_window; }
  void *payload() const override { return m_data; }

protected:
  WSYS_EventType m_type;
  WSYS_Time m_time;
  WSYS_IWindow *m_window;
  void *m_data = nullptr;
};

class WSYS_EventCursor : public WSYS_Event
{
public:
  WSYS_EventCursor(WSYS_Time time, WSYS_EventType type, WSYS_IWindow *window, int32_t x, int32_t y)
      : WSYS_Event(time, type, window), m_cursor{x, y}
  {
    m_data = &m_cursor;
  }
  /* Motion coalescing keeps the queued event and moves it to the newest position. */
  void moveTo(WSYS_Time time, int32_t x, int32_t y)
  {
    m_time = time;
    m_cursor.x = x;
    m_cursor.y = y;
  }

private:
  WSYS_EventCursorData m_cursor;
};

class WSYS_EventButton : public WSYS_Event
{
public:
  WSYS_EventButton(WSYS_Time time, WSYS_EventType type, WSYS_IWindow *window, int32_t button)
      : WSYS_Event(time, type, window), m_button{button}
  {
    m_data = &m_button;
  }

private:
  WSYS_EventButtonData m_button;
};

class WSYS_EventWheel : public WSYS_Event
{
public:
  WSYS_EventWheel(WSYS_Time time, WSYS_IWindow *window, int32_t z)
      : WSYS_Event(time, WSYS_EVENT_WHEEL, window), m_wheel{z}
  {
    m_data = &m_wheel;
  }

private:
  WSYS_EventWheelData m_wheel;
};

class WSYS_EventKey : public WSYS_Event
{
public:
  /* utf8: the typed character (its first four bytes), or null. */
  WSYS_EventKey(WSYS_Time time, WSYS_EventType type, WSYS_IWindow *window, int32_t key, char ascii,
                const char *utf8 = nullptr)
      : WSYS_Event(time, type, window), m_key{key, ascii, {}}
  {
    for (size_t i = 0; utf8 && utf8[i] && i + 1 < sizeof(m_key.utf8); i++) {
      m_key.utf8[i] = utf8[i];
    }
    m_data = &m_key;
  }

private:
  WSYS_EventKeyData m_key;
};

/* Owns the dragged data and frees it by type: a file list with all its strings, a text, or
 * an image buffer through the image hooks. The data must come from the guarded allocator. */
class WSYS_EventDragnDrop : public WSYS_Event
{
public:
  WSYS_EventDragnDrop(WSYS_Time time, WSYS_EventType type, WSYS_DragnDropType data_type,
                      WSYS_IWindow *window, int32_t x, int32_t y, void *data)
      : WSYS_Event(time, type, window), m_drag{x, y, data_type, data}
  {
    m_data = &m_drag;
  }
  ~WSYS_EventDragnDrop() override;

  /* Frees a file list made for a drop event; null is ignored. */
  static void freeFileList(WSYS_FileList *list);

private:
  WSYS_EventDragnDropData m_drag;
};

class WSYS_EventNDOF : public WSYS_Event
{
public:
  WSYS_EventNDOF(WSYS_Time time, WSYS_EventType type, WSYS_IWindow *window,
                 const WSYS_EventNDOFData &state)
      : WSYS_Event(time, type, window), m_ndof(state)
  {
    m_data = &m_ndof;
  }

private:
  WSYS_EventNDOFData m_ndof;
};
