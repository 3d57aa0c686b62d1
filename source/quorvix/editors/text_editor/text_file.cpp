/* Text files on disk. */
#include "text_file.h"

#include "QKE_global.h"
#include "QKE_report.h"
#include "QVI_fileops.h"
#include "QVI_path.h"

#include "text_types.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool absolute_name(const Text *text, char absolute[QVI_PATH_MAX])
{
  if (!text || !text->name || strlen(text->name) >= QVI_PATH_MAX) {
    return false;
  }
  strcpy(absolute, text->name);
  return QVI_path_make_absolute(absolute, QKE_globals.document_path) >= 0;
}

/* Whole seconds, as the kernel compares them when it checks for changes on disk. */
double file_mtime(const struct stat &st)
{
  return double(st.st_mtime);
}

bool write_lines(FILE *f, const Text *text)
{
  for (auto *line = static_cast<const TextLine *>(text->lines.first); line; line = line->next) {
    if (line->len > 0 && fwrite(line->line, 1, size_t(line->len), f) != size_t(line->len)) {
      return false;
    }
    /* No line feed after the last line, unless the file this text came from ended with one. */
    if ((line->next || (text->flags & TXT_FINAL_NEWLINE)) && fputc('\n', f) == EOF) {
      return false;
    }
  }
  return fflush(f) == 0;
}

/* Through a temporary file beside the target, renamed over it once written and synced; on
 * failure false with the reason in *reason. */
bool write_replacing(const char *path, const Text *text, const char **reason)
{
  char target[QVI_PATH_MAX];
  const int kind = QVI_file_replace_target(path, target, sizeof(target));
  if (kind != 0) {
    *reason = kind > 0 ? "not a regular file" : strerror(errno);
    return false;
  }
  std::string tmp = std::string(target) + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    *reason = strerror(errno);
    return false;
  }
  struct stat old;
  /* A replaced file keeps its permissions; a new one gets the usual ones. */
  if (stat(target, &old) == 0) {
    fchmod(fd, old.st_mode & 07777);
  }
  else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    *reason = strerror(errno);
    close(fd);
    unlink(tmp.c_str());
    return false;
  }
  errno = 0;
  bool ok = write_lines(f, text);
  ok = (fsync(fileno(f)) == 0) && ok;
  int error_number = errno;
  ok = (fclose(f) == 0) && ok;
  error_number = error_number ? error_number : errno;
  if (ok && rename(tmp.c_str(), target) != 0) {
    ok = false;
    error_number = errno;
  }
  if (!ok) {
    *reason = strerror(error_number ? error_number : EIO);
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

} // namespace

bool text_write_file(ReportList *reports, Text *text)
{
  char path[QVI_PATH_MAX];
  const char *reason = nullptr;
  if (!absolute_name(text, path) || !write_replacing(path, text, &reason)) {
    if (reason) {
      fprintf(stderr, "%s: cannot save the text: %s\n", path, reason);
    }
    QKE_report_list_add(reports, RPT_ERROR, "Unable to save file.");
    return false;
  }
  struct stat st;
  text->mtime = stat(path, &st) == 0 ? file_mtime(st) : 0.0;
  text->flags &= ~TXT_ISDIRTY;
  return true;
}

void text_file_modified_ignore(Text *text)
{
  char path[QVI_PATH_MAX];
  struct stat st;
  if (absolute_name(text, path) && stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
    text->mtime = file_mtime(st);
  }
}
