/* The intrusive double-linked list used by every persistent record. A listed
 * record begins with next and prev pointers, so it can be cast to Link. */
#pragma once

struct Link {
  struct Link *next, *prev;
};

/* A list node that points at data it does not own. */
struct LinkData {
  struct LinkData *next, *prev;
  void *data;
};

struct ListBase {
  void *first, *last;
};
