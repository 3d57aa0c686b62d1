/* The queue of pending events and the consumers they are delivered to. Not thread-safe. */
#pragma once

#include "WSYS_Types.h"
#include "WSYS_alloc.h"

#include "MEM_Allocator.h"

#include <vector>

class WSYS_IEventConsumer;

class WSYS_EventManager
{
public:
  /* A full queue refuses events: a stalled consumer must not eat the heap. */
  static constexpr uint32_t CAPACITY = 65536;

  WSYS_EventManager();
  WSYS_EventManager(const WSYS_EventManager &) = delete;
  WSYS_EventManager &operator=(const WSYS_EventManager &) = delete;
  /* Deletes the queued events and every consumer still subscribed. */
  virtual ~WSYS_EventManager();

  virtual uint32_t countOfKind(WSYS_EventType type) const;
  virtual uint32_t size() const;
  virtual WSYS_IEvent *oldest() const;
  /* The queue takes the event, or refuses it (false, caller keeps it) when full. A pointer
   * move right behind a pointer move of the same window replaces that one's position and
   * deletes the new event: motion is coalesced. */
  virtual bool push(WSYS_IEvent *event);
  virtual bool dispatchOne();
  /* True only when no consumer handled the event; false for null. */
  virtual bool offer(WSYS_IEvent *event);
  /* Delivers until the queue is empty, including what consumers queue meanwhile. */
  virtual bool dispatchAll();
  virtual bool subscribe(WSYS_IEventConsumer *consumer);
  /* Takes the consumer out without deleting it. */
  virtual bool unsubscribe(WSYS_IEventConsumer *consumer);
  virtual void dropWindowEvents(const WSYS_IWindow *window);
  /* Any window when window is null. */
  virtual void dropEventsOfKind(WSYS_EventType type, const WSYS_IWindow *window);
  /* The caller owns the event; null when empty. */
  virtual WSYS_IEvent *takeOldest();
  virtual void clear();

  WSYS_GUARDED_ALLOC_DECLARE

private:
  WSYS_IEvent *&at(uint32_t i) const { return m_ring[(m_head + i) & (CAPACITY - 1)]; }
  template <typename Pred> void dropIf(Pred pred);

  WSYS_IEvent **m_ring;
  uint32_t m_head = 0;
  uint32_t m_count = 0;
  /* The event being offered: freed by the destructor when a consumer ends the program while
   * handling it (the quit events), since the dispatch then never returns to free it. */
  WSYS_IEvent *m_dispatching = nullptr;
  std::vector<WSYS_IEventConsumer *, MEM_Allocator<WSYS_IEventConsumer *>> m_consumers;
};
