/* What the data-access layer needs of modules built after it, as named hook slots those modules
 * fill at start-up. Main thread only. */
#pragma once

struct RNA_ServiceHooks {
  /* The window manager's WM_notifier_add_global (type, reference): queues a notifier for the
   * next notifier pass. Until it is installed, notifiers are recorded (RNA_notifier_record_*). */
  void (*notifier_add_global)(unsigned int type, void *reference);
};

extern RNA_ServiceHooks RNA_service_hooks;

/* Notifiers sent while no window manager listens, oldest first; at most 64 are kept. */
struct RNANotifierRecord {
  unsigned int type;
  void *reference;
};
int RNA_notifier_record_count(void);
const RNANotifierRecord *RNA_notifier_record_at(int index);
void RNA_notifier_record_clear(void);
