/*
 * Queues window-system events in a fixed ring and hands them, oldest first, to the subscribed
 * consumers. The manager owns both: an event is deleted after dispatch, when dropped or with the
 * manager, and consumers still subscribed are deleted with the manager. Dispatch takes an event
 * out of the ring before offering it, so consumers may queue or drop other events meanwhile.
 */
#include "WSYS_EventManager.h"

#include "WSYS_IEvent.h"
#include "WSYS_IEventConsumer.h"

#include "MEM_guardedalloc.h"

#include <algorithm>

static_assert((WSYS_EventManager::CAPACITY & (WSYS_EventManager::CAPACITY - 1)) == 0,
              "the ring index wraps by mask");

WSYS_GUARDED_ALLOC_DEFINE(WSYS_EventManager, "WSYS_EventManager")
WSYS_GUARDED_ALLOC_DEFINE(WSYS_IEventConsumer, "WSYS_IEventConsumer")

bool WSYS_CallbackEventConsumer::consume(WSYS_IEvent *event)
{
  return m_callback && m_callback(event, m_userData) != 0;
}

WSYS_EventManager::WSYS_EventManager()
    : m_ring(MEM_calloc_array<WSYS_IEvent *>(CAPACITY, "WSYS_EventManager queue"))
{
}

WSYS_EventManager::~WSYS_EventManager()
{
  delete m_dispatching;
  clear();
  for (WSYS_IEventConsumer *consumer : m_consumers) {
    delete consumer;
  }
  if (m_ring) {
    MEM_free_block(m_ring);
  }
}

uint32_t WSYS_EventManager::countOfKind(WSYS_EventType type) const
{
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_count; i++) {
    n += at(i)->kind() == type;
  }
  return n;
}

uint32_t WSYS_EventManager::size() const
{
  return m_count;
}

WSYS_IEvent *WSYS_EventManager::oldest() const
{
  return m_count ? at(0) : nullptr;
}

bool WSYS_EventManager::push(WSYS_IEvent *event)
{
  if (event == nullptr || m_ring == nullptr) {
    return false;
  }
  // A cursor move merges into the youngest queued event when that is a move of the same window, so
  // a burst of motion takes one slot. Only the youngest is looked at: move, button, move stays
  // three events, which keeps their order. This comes before the capacity test, so a full ring
  // still takes such a move.
  if (event->kind() == WSYS_EVENT_CURSOR_MOVE && m_count != 0) {
    WSYS_IEvent *youngest = at(m_count - 1);
    auto *queued = dynamic_cast<WSYS_EventCursor *>(youngest);
    const auto *pos = static_cast<const WSYS_EventCursorData *>(event->payload());
    if (queued && pos && queued->kind() == WSYS_EVENT_CURSOR_MOVE &&
        queued->origin() == event->origin()) {
      queued->moveTo(event->stamp(), pos->x, pos->y);
      // The event counts as taken over although it is not stored: after true the caller must not
      // use it, while after false it still owns it.
      delete event;
      return true;
    }
  }
  if (m_count >= CAPACITY) {
    return false;
  }
  at(m_count) = event;
  m_count++;
  return true;
}

WSYS_IEvent *WSYS_EventManager::takeOldest()
{
  if (m_count == 0) {
    return nullptr;
  }
  WSYS_IEvent *event = at(0);
  m_head = (m_head + 1) & (CAPACITY - 1);
  m_count--;
  return event;
}

bool WSYS_EventManager::offer(WSYS_IEvent *event)
{
  if (event == nullptr) {
    return false;
  }
  // Each consumer gets the event, even after another took it; the result is true when none did.
  bool unhandled = true;
  /* By index: a consumer may subscribe another one while it runs. */
  for (size_t i = 0; i < m_consumers.size(); i++) {
    if (m_consumers[i]->consume(event)) {
      unhandled = false;
    }
  }
  return unhandled;
}

bool WSYS_EventManager::dispatchOne()
{
  WSYS_IEvent *event = takeOldest();
  if (event == nullptr) {
    return false;
  }
  m_dispatching = event;
  const bool answer = offer(event);
  m_dispatching = nullptr;
  delete event;
  return answer;
}

bool WSYS_EventManager::dispatchAll()
{
  if (m_count == 0) {
    return false;
  }
  bool all = true;
  // The count is read afresh on each round, so events queued by a consumer are delivered in this
  // same call.
  while (m_count != 0) {
    if (!dispatchOne()) {
      all = false;
    }
  }
  return all;
}

bool WSYS_EventManager::subscribe(WSYS_IEventConsumer *consumer)
{
  if (consumer == nullptr ||
      std::find(m_consumers.begin(), m_consumers.end(), consumer) != m_consumers.end()) {
    return false;
  }
  try {
    m_consumers.push_back(consumer);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool WSYS_EventManager::unsubscribe(WSYS_IEventConsumer *consumer)
{
  auto it = std::find(m_consumers.begin(), m_consumers.end(), consumer);
  if (it == m_consumers.end()) {
    return false;
  }
  // Only the entry goes; the consumer is not deleted and belongs to the caller again.
  m_consumers.erase(it);
  return true;
}

/* Compacts the ring in place, keeping the order of the events that stay. */
template <typename Pred> void WSYS_EventManager::dropIf(Pred pred)
{
  uint32_t kept = 0;
  for (uint32_t i = 0; i < m_count; i++) {
    WSYS_IEvent *event = at(i);
    if (pred(event)) {
      delete event;
      continue;
    }
    // kept never passes i, so a slot is overwritten only after it was read: with the second of
    // four events dropped, the third and fourth each move down one place.
    at(kept++) = event;
  }
  m_count = kept;
}

void WSYS_EventManager::dropWindowEvents(const WSYS_IWindow *window)
{
  dropIf([window](const WSYS_IEvent *e) { return e->origin() == window; });
}

void WSYS_EventManager::dropEventsOfKind(WSYS_EventType type, const WSYS_IWindow *window)
{
  dropIf([type, window](const WSYS_IEvent *e) {
    return e->kind() == type && (window == nullptr || e->origin() == window);
  });
}

void WSYS_EventManager::clear()
{
  while (WSYS_IEvent *event = takeOldest()) {
    delete event;
  }
  m_head = 0;
}
