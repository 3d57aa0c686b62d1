/* Shell-style wildcard matching of names, as typed into file fields and filters. */
#pragma once

/* QVI_wildcard_match flag: letters match either case. */
#define QVI_WILDCARD_FOLD_CASE 16

/* Matches the whole text against pattern: "*", "?", bracket sets and backslash escapes; "*"
 * also crosses '/' and a leading '.'. 0 on a match, else non-zero. Thread-safe. */
int QVI_wildcard_match(const char *pattern, const char *text, int flags);
