/* Entries into the threading layer above this library, around each run of a device's own
 * thread (the OpenAL stream thread, SDL's mixing callback), whose readers allocate guarded
 * blocks: begin before the thread may allocate, end once it allocates no more. Both are called
 * from the thread that starts or stops the device, never from the device's thread. The program
 * fills them at start-up; while a slot is empty a run is announced to no one. */
#pragma once

struct AUD_ThreadHooks {
  void (*run_begin)(void);
  void (*run_end)(void);
};

extern AUD_ThreadHooks AUD_thread_hooks;

void AUD_thread_run_begin();
void AUD_thread_run_end();
