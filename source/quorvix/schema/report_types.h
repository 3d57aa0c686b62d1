/* Report lists: the typed messages an operation leaves for the user. Operators and the window
 * manager store a list inside their own records, so the records are persistent. */
#pragma once

#include "listbase_types.h"

struct Report {
  struct Report *next, *prev;
  short type;          /* a ReportType value (QKE_report.h) */
  short flag;          /* 0 when created; the interface's own bits */
  int len;             /* bytes of message without the terminator */
  const char *typestr; /* the type's display name: a constant text, never freed */
  char *message;       /* owned by the report */
};

static_assert(sizeof(Report) == 40, "Report is laid out without implicit padding");

struct ReportList {
  ListBase list;  /* Report, oldest first */
  int printlevel; /* lowest report type that is printed */
  int storelevel; /* lowest report type that is stored */
  int flag;       /* RPT_PRINT | RPT_STORE */
  int pad;
};

static_assert(sizeof(ReportList) == 32, "ReportList is laid out without implicit padding");

/* ReportList.flag */
#define RPT_PRINT 1
#define RPT_STORE 2
