#pragma once
/* Writing a text to its file and comparing the file on disk with the text. */

struct ReportList;
struct Text;

/* Writes the lines joined by line feeds to the text's file ("//" against the document). The
 * bytes go to a temporary file beside it that is renamed over the target, so a failed save keeps
 * the old file; then mtime is taken and the modified flag cleared. On failure reports
 * "Unable to save file." and returns false with the flag kept. */
bool text_write_file(ReportList *reports, Text *text);
/* The comparison itself is QKE_text_file_modified. Takes the file's current modification time, so the change on disk is no longer reported. */
void text_file_modified_ignore(Text *text);
