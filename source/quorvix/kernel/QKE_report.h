/* Report lists: typed messages an operation leaves for the user, printed on standard output
 * above a print level and stored above a store level. Every function accepts a null list:
 * adding then prints the message, everything else does nothing or returns null. Main thread;
 * nothing here locks. */
#pragma once

#include "QVI_string.h" /* QVI_PRINTF_FORMAT */

#include "report_types.h"

/* Report.type: bit values, so that levels compare numerically. */
enum ReportType : int {
  RPT_DEBUG = 1,
  RPT_INFO = 2,
  RPT_OPERATOR = 4,
  RPT_WARNING = 8,
  RPT_ERROR = 16,
  RPT_ERROR_INVALID_INPUT = 32,
  RPT_ERROR_INVALID_CONTEXT = 64,
  RPT_ERROR_OUT_OF_MEMORY = 128,
};

/* The display name of type ("Warning"), "Undefined Type" for any other value. Never freed. */
const char *QKE_report_type_name(ReportType type);

/* Empties list and sets print and store levels to RPT_INFO and flag to flags (RPT_PRINT,
 * RPT_STORE). Whatever list held before is not freed. */
void QKE_report_list_init(ReportList *list, int flags);
/* Frees every report and leaves list empty. */
void QKE_report_list_clear(ReportList *list);

/* Prints "Name: message\n" (and flushes) when list is null or prints at type's level, and
 * stores a copy of message when list stores at that level. In background mode list is treated
 * as null: the report is printed and never stored. A null message counts as empty. */
void QKE_report_list_add(ReportList *list, ReportType type, const char *message);
/* As QKE_report_list_add with a printf message, except that the print is the message alone
 * (no type name, no line end) and background mode is not consulted. */
void QKE_report_list_add_formatted(ReportList *list, ReportType type, const char *format, ...)
    QVI_PRINTF_FORMAT(3, 4);

/* Puts text in front of every stored message. Null text: nothing. */
void QKE_report_list_prepend(ReportList *list, const char *text);
void QKE_report_list_prepend_formatted(ReportList *list, const char *format, ...)
    QVI_PRINTF_FORMAT(2, 3);

/* One "Name: message\n" line per stored report of at least level, in order, as a new guarded
 * text the caller frees; null when list is null or no report qualifies. */
char *QKE_report_list_to_string(const ReportList *list, int level);
/* Prints QKE_report_list_to_string's text on standard output and flushes; nothing when null. */
void QKE_report_list_print(const ReportList *list, int level);
