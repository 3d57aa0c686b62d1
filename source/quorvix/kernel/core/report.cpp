/*
 * Collects messages for the user in a list and echoes them to standard output, the two decided
 * separately from the list's flags and levels. Adding a message prints it first if wanted, then
 * stores a heap copy that the list owns until it is cleared. Stored reports can later be prefixed,
 * joined into one string or printed. A list must be initialised before its first use; a null list
 * means print only.
 */
#include "QKE_report.h"

#include "QKE_global.h"

#include "QVI_dynstr.h"
#include "QVI_listbase.h"

#include "MEM_guardedalloc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

const char *QKE_report_type_name(ReportType type)
{
  switch (type) {
  case RPT_DEBUG:
    return "Debug";
  case RPT_INFO:
    return "Info";
  case RPT_OPERATOR:
    return "Operator";
  case RPT_WARNING:
    return "Warning";
  case RPT_ERROR:
    return "Error";
  case RPT_ERROR_INVALID_INPUT:
    return "Invalid Input Error";
  case RPT_ERROR_INVALID_CONTEXT:
    return "Invalid Context Error";
  case RPT_ERROR_OUT_OF_MEMORY:
    return "Out Of Memory Error";
  }
  // Reached for a value outside the enumerators. All names are literals, so a report can keep the
  // pointer and must not free it.
  return "Undefined Type";
}

// Drops the links without freeing anything, so a list that already holds reports needs
// QKE_report_list_clear() first.
void QKE_report_list_init(ReportList *list, int flags)
{
  if (!list) {
    return;
  }
  list->list.first = list->list.last = nullptr;
  list->pad = 0;
  list->printlevel = RPT_INFO;
  list->storelevel = RPT_INFO;
  list->flag = flags;
}

void QKE_report_list_clear(ReportList *list)
{
  if (!list) {
    return;
  }
  Report *report = static_cast<Report *>(list->list.first);
  while (report) {
    // Read before the record is freed, because the link lives inside it.
    Report *next = report->next;
    if (report->message) {
      MEM_free_block(report->message);
    }
    MEM_free_block(report);
    report = next;
  }
  // Flags and levels keep their values, so the list can take new reports at once.
  list->list.first = list->list.last = nullptr;
}

// Without a list there is nowhere to keep a message, so it is printed whatever its type.
static bool qke_report_prints(const ReportList *list, ReportType type)
{
  return !list || ((list->flag & RPT_PRINT) && type >= list->printlevel);
}

static bool qke_report_stores(const ReportList *list, ReportType type)
{
  return list && (list->flag & RPT_STORE) && type >= list->storelevel;
}

/* Appends a report that takes message over; frees message when the record cannot be made. */
static void qke_report_store(ReportList *list, ReportType type, char *message)
{
  Report *report = MEM_calloc_struct<Report>("Report");
  if (!report) {
    MEM_free_block(message);
    return;
  }
  report->type = short(type);
  report->typestr = QKE_report_type_name(type);
  report->message = message;
  report->len = int(std::strlen(message));
  QVI_list_push_back(&list->list, report);
}

void QKE_report_list_add(ReportList *list, ReportType type, const char *message)
{
  if (!message) {
    message = "";
  }
  // In background mode the list is set aside: the message is printed whatever the flags say, and
  // is not stored.
  if (QKE_globals.background) {
    list = nullptr;
  }
  if (qke_report_prints(list, type)) {
    std::printf("%s: %s\n", QKE_report_type_name(type), message);
    /* Out now: the report may be the last thing said before a crash. */
    std::fflush(stdout);
  }
  if (!qke_report_stores(list, type)) {
    return;
  }
  const size_t size = std::strlen(message) + 1;
  char *copy = static_cast<char *>(MEM_alloc_block(size, "ReportMessage"));
  if (!copy) {
    return;
  }
  std::memcpy(copy, message, size);
  qke_report_store(list, type, copy);
}

void QKE_report_list_add_formatted(ReportList *list, ReportType type, const char *format, ...)
{
  if (!format) {
    return;
  }
  if (qke_report_prints(list, type)) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
  }
  if (!qke_report_stores(list, type)) {
    return;
  }
  DynStr *ds = QVI_dynstr_create();
  if (!ds) {
    return;
  }
  // The vprintf() above may have used up its argument list, so formatting a second time needs a
  // fresh va_start().
  va_list args;
  va_start(args, format);
  QVI_dynstr_vappendf(ds, format, args);
  va_end(args);
  char *message = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  if (message) {
    qke_report_store(list, type, message);
  }
}

// Joins the text as given, with no separator: the prefix "Save: " turns "disk full" into "Save:
// disk full".
void QKE_report_list_prepend(ReportList *list, const char *text)
{
  if (!list || !text) {
    return;
  }
  for (Report *report = static_cast<Report *>(list->list.first); report; report = report->next) {
    // The new string is built from the old message, which can therefore be freed only afterwards.
    char *joined = QVI_str_dup_cat(text, report->message ? report->message : "");
    if (!joined) {
      continue; /* keep the old message rather than lose it */
    }
    if (report->message) {
      MEM_free_block(report->message);
    }
    report->message = joined;
    report->len = int(std::strlen(joined));
  }
}

void QKE_report_list_prepend_formatted(ReportList *list, const char *format, ...)
{
  if (!list || !format) {
    return;
  }
  DynStr *ds = QVI_dynstr_create();
  if (!ds) {
    return;
  }
  va_list args;
  va_start(args, format);
  QVI_dynstr_vappendf(ds, format, args);
  va_end(args);
  char *prefix = QVI_dynstr_make_cstring(ds);
  QVI_dynstr_destroy(ds);
  if (prefix) {
    QKE_report_list_prepend(list, prefix);
    MEM_free_block(prefix);
  }
}

// Gives one "Type: message" line per report at or above level, in list order. The caller frees the
// string with MEM_free_block(); the result is null when no report qualifies.
char *QKE_report_list_to_string(const ReportList *list, int level)
{
  if (!list || !list->list.first) {
    return nullptr;
  }
  DynStr *ds = QVI_dynstr_create();
  if (!ds) {
    return nullptr;
  }
  bool any = false;
  for (const Report *report = static_cast<const Report *>(list->list.first); report;
       report = report->next) {
    if (report->type >= level) {
      QVI_dynstr_appendf(ds, "%s: %s\n", report->typestr ? report->typestr : "",
                         report->message ? report->message : "");
      any = true;
    }
  }
  char *text = any ? QVI_dynstr_make_cstring(ds) : nullptr;
  QVI_dynstr_destroy(ds);
  return text;
}

// Here only level selects the reports; the list's print flag and print level play no part.
void QKE_report_list_print(const ReportList *list, int level)
{
  char *text = QKE_report_list_to_string(list, level);
  if (!text) {
    return;
  }
  // Passed as an argument, not as the format, so that a percent sign in a message is printed
  // literally.
  std::printf("%s", text);
  std::fflush(stdout);
  MEM_free_block(text);
}
