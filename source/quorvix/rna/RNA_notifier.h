/* The notifiers the data-access layer sends after a property changes, for its own updates and
 * for the definitions' callbacks. The window manager, which sits above this layer, takes them
 * through hook slots it fills at start-up; until then they are recorded. Main thread only. */
#pragma once

struct bContext;

struct RNA_NotifierHooks {
  /* WM_notifier_add_global (type, reference): queues a notifier for the next notifier pass. */
  void (*add_global)(unsigned int type, void *reference);
  /* WM_notifier_add: queues a notifier for the context's window. */
  void (*add)(bContext *C, unsigned int type, void *reference);
};

extern RNA_NotifierHooks RNA_notifier_hooks;

/* Sends a notifier through the window manager's slot, recorded while it is empty. */
void rna_notifier_add_global(unsigned int type, void *reference);
/* For the context's window; without a context or the window manager's slot the notifier is
 * sent as a global one. */
void rna_notifier_add(bContext *C, unsigned int type, void *reference);

/* Notifiers sent while no window manager listens, oldest first; at most 64 are kept. */
struct RNANotifierRecord {
  unsigned int type;
  void *reference;
};
int RNA_notifier_record_count(void);
const RNANotifierRecord *RNA_notifier_record_at(int index);
void RNA_notifier_record_clear(void);
