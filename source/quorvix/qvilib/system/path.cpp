#include "QVI_path.h"

#include "QVI_string.h"

#include <climits>
#include <cstdio>
#include <cstring>

static bool qvi_is_sep(char c)
{
  return c == '/' || c == '\\';
}

static bool qvi_is_relative(const char *path)
{
  return path[0] == '/' && path[1] == '/';
}

/* Copies src into dst only when all of it fits in capacity bytes. */
static bool qvi_copy_fits(char *dst, const char *src, size_t capacity)
{
  const size_t len = std::strlen(src);
  if (len >= capacity) {
    return false;
  }
  std::memmove(dst, src, len + 1);
  return true;
}

static void qvi_clear(char *out, size_t capacity)
{
  if (out != nullptr && capacity != 0) {
    out[0] = '\0';
  }
}

const char *QVI_path_last_separator(const char *path)
{
  const char *last = nullptr;
  for (const char *c = path; *c != '\0'; c++) {
    if (qvi_is_sep(*c)) {
      last = c;
    }
  }
  return last;
}

char *QVI_path_last_separator(char *path)
{
  return const_cast<char *>(QVI_path_last_separator(static_cast<const char *>(path)));
}

int QVI_path_add_separator(char *path)
{
  const size_t len = std::strlen(path);
  if (len != 0 && path[len - 1] == QVI_PATH_SEP) {
    return int(len);
  }
  if (len + 1 >= QVI_PATH_MAX) {
    return -1;
  }
  path[len] = QVI_PATH_SEP;
  path[len + 1] = '\0';
  return int(len + 1);
}

int QVI_path_remove_separators(char *path)
{
  size_t len = std::strlen(path);
  while (len > 0 && path[len - 1] == QVI_PATH_SEP) {
    path[--len] = '\0';
  }
  return int(len);
}

void QVI_path_native_separators(char *path)
{
  if (std::strlen(path) > 2) {
    QVI_str_replace_char(path + 2, '\\', QVI_PATH_SEP);
  }
}

void get_default_root(char *root)
{
  root[0] = QVI_PATH_SEP;
  root[1] = '\0';
}

static void qvi_remove_range(char *text, size_t from, size_t to)
{
  std::memmove(text + from, text + to, std::strlen(text + to) + 1);
}

/* Cleaning, in place:
 * 1. collapse doubled separators and drop "/./", so that step 2 sees one separator between
 *    folder names;
 * 2. drop each "/../" together with the folder name before it; one at the start or after "."
 *    or ".." has nothing to cancel and stays;
 * 3. drop trailing separators, but keep a lone root "/". */
static void qvi_cleanup_native(char *dir)
{
  for (char *found = std::strstr(dir, "//"); found; found = std::strstr(found, "//")) {
    qvi_remove_range(found, 0, 1);
  }
  for (char *found = std::strstr(dir, "/./"); found; found = std::strstr(found, "/./")) {
    qvi_remove_range(found, 0, 2);
  }

  size_t search = 0;
  while (const char *found = std::strstr(dir + search, "/../")) {
    const size_t match = size_t(found - dir);
    size_t start = match;
    while (start > 0 && dir[start - 1] != QVI_PATH_SEP) {
      start--;
    }
    const size_t name_len = match - start;
    const bool dots = std::strspn(dir + start, ".") == name_len;
    if (name_len == 0 || (dots && name_len <= 2)) {
      search = match + 3;
      continue;
    }
    qvi_remove_range(dir, start, match + 4);
    search = start > 0 ? start - 1 : 0;
  }

  size_t len = std::strlen(dir);
  while (len > 1 && dir[len - 1] == QVI_PATH_SEP) {
    dir[--len] = '\0';
  }
}

bool QVI_path_cleanup_file(const char *base, char *path)
{
  if (base != nullptr) {
    if (QVI_path_make_absolute(path, base) < 0) {
      return false;
    }
  }
  if (std::strcmp(path, ".") == 0) {
    get_default_root(path);
    return true;
  }
  if (qvi_is_relative(path)) {
    if (path[2] != '\0') {
      qvi_cleanup_native(path + 2);
    }
    return true;
  }
  qvi_cleanup_native(path);
  return true;
}

bool QVI_path_cleanup_dir(const char *base, char *path)
{
  return QVI_path_cleanup_file(base, path) && QVI_path_add_separator(path) >= 0;
}

/* Making absolute:
 * 1. a non-relative path that starts with separators (or is empty) is re-rooted at the default
 *    root;
 * 2. the base is cleaned, and both use '/';
 * 3. a "//" path replaces its marker with the base's folder;
 * 4. the result is cleaned, keeping a trailing separator it had, and made native. */
int QVI_path_make_absolute(char *path, const char *base)
{
  const bool relative = qvi_is_relative(path);
  char work[QVI_PATH_MAX];
  if (!relative && (path[0] == '\0' || qvi_is_sep(path[0]))) {
    const char *rest = path;
    while (qvi_is_sep(*rest)) {
      rest++;
    }
    char root[2];
    get_default_root(root);
    const int len = std::snprintf(work, sizeof(work), "%s%s", root, rest);
    if (len < 0 || size_t(len) >= sizeof(work)) {
      return -1;
    }
  } else if (!qvi_copy_fits(work, path, sizeof(work))) {
    return -1;
  }

  char base_copy[QVI_PATH_MAX];
  if (!qvi_copy_fits(base_copy, base, sizeof(base_copy))) {
    return -1;
  }
  QVI_path_cleanup_file(nullptr, base_copy);
  QVI_str_replace_char(work, '\\', '/');
  QVI_str_replace_char(base_copy, '\\', '/');

  char result[QVI_PATH_MAX];
  if (relative) {
    const char *base_sep = std::strrchr(base_copy, '/');
    const int folder_len = base_sep ? int(base_sep - base_copy) + 1 : 0;
    const int len =
        std::snprintf(result, sizeof(result), "%.*s%s", folder_len, base_copy, work + 2);
    if (len < 0 || size_t(len) >= sizeof(result)) {
      return -1;
    }
  } else {
    std::strcpy(result, work);
  }

  const size_t len = std::strlen(result);
  if (len != 0 && result[len - 1] == QVI_PATH_SEP) {
    QVI_path_cleanup_dir(nullptr, result);
  } else {
    QVI_path_cleanup_file(nullptr, result);
  }
  QVI_path_native_separators(result);
  std::memcpy(path, result, std::strlen(result) + 1);
  return relative ? 1 : 0;
}

/* Making relative:
 * 1. both paths use '/' and are cleaned;
 * 2. walk both while they agree, then back to the last separator before the difference;
 * 3. one "../" for each separator left in the base's folder, then the rest of the path. */
bool QVI_path_make_relative(char *path, const char *base)
{
  if (qvi_is_relative(path) || base[0] == '\0') {
    return true;
  }
  char base_work[QVI_PATH_MAX + 1];
  if (std::strlen(base) > 2) {
    const char *rest = qvi_is_sep(base[0]) ? base + 1 : base;
    char root[2];
    get_default_root(root);
    const int len = std::snprintf(base_work, sizeof(base_work), "%s%s", root, rest);
    if (len < 0 || size_t(len) >= QVI_PATH_MAX) {
      return false;
    }
  } else {
    std::strcpy(base_work, base);
  }
  char work[QVI_PATH_MAX];
  if (!qvi_copy_fits(work, path, sizeof(work))) {
    return false;
  }
  QVI_str_replace_char(work, '\\', '/');
  QVI_str_replace_char(base_work, '\\', '/');
  QVI_path_cleanup_file(nullptr, work);
  QVI_path_cleanup_file(nullptr, base_work);

  const char *base_sep = std::strrchr(base_work, '/');
  if (base_sep == nullptr) {
    return true;
  }
  const long last_sep = long(base_sep - base_work);

  long i = 0;
  while (work[i] != '\0' && base_work[i] != '\0' && work[i] == base_work[i]) {
    i++;
  }
  if (work[i] != '/') {
    while (i >= 0 && work[i] != '/') {
      i--;
    }
  } else if (base_work[i] != '/') {
    while (i >= 0 && base_work[i] != '/') {
      i--;
    }
  }
  if (i < 0) {
    /* No common root: a rootless path has no relative form. */
    return true;
  }

  char result[QVI_PATH_MAX];
  size_t out = 0;
  result[out++] = '/';
  result[out++] = '/';
  for (long k = i; k < last_sep; k++) {
    if (base_work[k] != '/') {
      continue;
    }
    if (out + 3 >= sizeof(result)) {
      return false;
    }
    std::memcpy(result + out, "../", 3);
    out += 3;
  }
  result[out] = '\0';
  const char *rest = work + i + 1;
  if (out + std::strlen(rest) >= sizeof(result)) {
    return false;
  }
  std::strcpy(result + out, rest);
  QVI_path_native_separators(result);
  std::strcpy(path, result);
  return true;
}

int QVI_path_parent_dir(char *path)
{
  /* Room for a separator and "../" behind a full path; the cleaned result is shorter again. */
  char work[QVI_PATH_MAX + 4];
  if (!qvi_copy_fits(work, path, QVI_PATH_MAX)) {
    return 0;
  }
  const size_t path_len = std::strlen(work);
  if (path_len == 0 || work[path_len - 1] != QVI_PATH_SEP) {
    std::strcat(work, "/");
  }
  std::strcat(work, "../");
  QVI_path_cleanup_dir(nullptr, work);
  const size_t len = std::strlen(work);
  if (len >= 3 && std::strcmp(work + len - 3, "../") == 0) {
    return 0;
  }
  if (len >= QVI_PATH_MAX) {
    return 0;
  }
  std::strcpy(path, work);
  return 1;
}

int QVI_path_has_parent(char *path)
{
  QVI_path_native_separators(path);
  const bool added = QVI_path_add_separator(path) >= 0;
  int separators = 0;
  for (const char *c = path; *c != '\0'; c++) {
    separators += qvi_is_sep(*c);
  }
  if (!added) {
    /* Count the separator that did not fit. */
    separators++;
  }
  return separators > 1;
}

bool QVI_path_split_dir_file(const char *path, char *dir, char *file)
{
  const char *sep = QVI_path_last_separator(path);
  const size_t dir_len = sep ? size_t(sep - path) + 1 : 0;
  const bool dir_fits = dir == nullptr || dir_len < QVI_DIR_MAX;
  const bool file_fits = file == nullptr || std::strlen(path + dir_len) < QVI_FILE_MAX;
  if (!dir_fits || !file_fits) {
    qvi_clear(dir, QVI_DIR_MAX);
    qvi_clear(file, QVI_FILE_MAX);
    return false;
  }
  if (dir != nullptr) {
    std::memcpy(dir, path, dir_len);
    dir[dir_len] = '\0';
  }
  if (file != nullptr) {
    std::strcpy(file, path + dir_len);
  }
  return true;
}

bool QVI_path_split_file_off(char *path, char *file)
{
  char *sep = QVI_path_last_separator(path);
  char *file_part = sep ? sep + 1 : path;
  if (!qvi_copy_fits(file, file_part, QVI_FILE_MAX)) {
    file[0] = '\0';
    return false;
  }
  *file_part = '\0';
  return true;
}

bool QVI_path_last_dir_name(const char *path, char *out, size_t capacity)
{
  const char *last = nullptr;
  const char *previous = nullptr;
  for (const char *c = path; *c != '\0'; c++) {
    if (qvi_is_sep(*c)) {
      previous = last;
      last = c;
    }
  }
  const char *name = previous ? previous + 1 : path;
  if (!qvi_copy_fits(out, name, capacity)) {
    qvi_clear(out, capacity);
    return false;
  }
  return true;
}

bool QVI_path_join_dir_file(char *out, const char *dir, const char *file)
{
  const size_t dir_len = std::strlen(dir);
  const bool add_sep = dir_len != 0 && dir[dir_len - 1] != QVI_PATH_SEP;
  const size_t total = dir_len + (add_sep ? 1 : 0) + std::strlen(file);
  if (total >= QVI_PATH_MAX) {
    if (out != dir) {
      out[0] = '\0';
    }
    return false;
  }
  if (out != dir) {
    std::memmove(out, dir, dir_len);
  }
  size_t len = dir_len;
  if (add_sep) {
    out[len++] = QVI_PATH_SEP;
  }
  std::memmove(out + len, file, std::strlen(file) + 1);
  return true;
}

/* Composing: the folder hangs from the base's folder ("//") or the root; then exactly one
 * separator joins it to the file, whose leading separators are dropped. */
bool QVI_path_compose(const char *base, char *out, const char *dir, const char *file)
{
  if (out == nullptr || dir == nullptr || file == nullptr) {
    return false;
  }
  char work[QVI_PATH_MAX];
  size_t len = 0;
  if (base != nullptr && qvi_is_relative(dir)) {
    const char *sep = QVI_path_last_separator(base);
    len = sep ? size_t(sep - base) + 1 : 0;
    if (len >= sizeof(work)) {
      out[0] = '\0';
      return false;
    }
    std::memcpy(work, base, len);
    dir += 2;
  } else {
    get_default_root(work);
    len = std::strlen(work);
    while (qvi_is_sep(*dir)) {
      dir++;
    }
  }
  const size_t dir_len = std::strlen(dir);
  if (len + dir_len >= sizeof(work)) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(work + len, dir, dir_len);
  len += dir_len;
  while (len > 0 && qvi_is_sep(work[len - 1])) {
    len--;
  }
  while (qvi_is_sep(*file)) {
    file++;
  }
  const size_t file_len = std::strlen(file);
  if (len + 1 + file_len >= sizeof(work)) {
    out[0] = '\0';
    return false;
  }
  work[len++] = QVI_PATH_SEP;
  std::memcpy(work + len, file, file_len + 1);
  QVI_path_native_separators(work);
  std::strcpy(out, work);
  return true;
}

int QVI_path_replace_extension(char *path, size_t capacity, const char *ext)
{
  const size_t path_len = std::strlen(path);
  const size_t ext_len = std::strlen(ext);
  size_t dot = path_len;
  for (size_t i = path_len; i > 0; i--) {
    const char c = path[i - 1];
    if (c == '.') {
      dot = i - 1;
      break;
    }
    if (qvi_is_sep(c)) {
      break;
    }
  }
  if (dot + ext_len >= capacity) {
    return 0;
  }
  std::memcpy(path + dot, ext, ext_len + 1);
  return 1;
}

/* The last '#' run after the last separator: [*start, *end). */
static bool qvi_frame_run(const char *path, size_t *start, size_t *end)
{
  size_t run_start = 0, run_end = 0;
  for (size_t i = 0; path[i] != '\0'; i++) {
    if (qvi_is_sep(path[i])) {
      run_end = 0;
    } else if (path[i] == '#') {
      run_start = i;
      run_end = i + 1;
      while (path[run_end] == '#') {
        run_end++;
      }
      i = run_end - 1;
    }
  }
  *start = run_start;
  *end = run_end;
  return run_end != 0;
}

/* Shared by both frame forms: work is a copy of path with room for the digits, range_end is
 * null for a single frame. */
static int qvi_frame_insert(char *path, int digits, int start, const int *range_end)
{
  char work[QVI_PATH_MAX];
  if (!qvi_copy_fits(work, path, sizeof(work))) {
    return -1;
  }
  if (digits > 0) {
    const char *sep = QVI_path_last_separator(work);
    if (std::strchr(sep ? sep : work, '#') == nullptr) {
      const size_t len = std::strlen(work);
      if (len + size_t(digits) >= sizeof(work)) {
        return -1;
      }
      std::memset(work + len, '#', size_t(digits));
      work[len + size_t(digits)] = '\0';
    }
  }
  size_t run_start, run_end;
  if (!qvi_frame_run(work, &run_start, &run_end)) {
    return 0;
  }
  const int width = int(run_end - run_start);
  char result[QVI_PATH_MAX];
  int len;
  if (range_end != nullptr) {
    len = std::snprintf(result, sizeof(result), "%.*s%.*d_%.*d%s", int(run_start), work, width,
                        start, width, *range_end, work + run_end);
  } else {
    len = std::snprintf(result, sizeof(result), "%.*s%.*d%s", int(run_start), work, width, start,
                        work + run_end);
  }
  if (len < 0 || size_t(len) >= sizeof(result)) {
    return -1;
  }
  std::strcpy(path, result);
  return 1;
}

int QVI_path_frame_number_insert(char *path, int frame, int digits)
{
  return qvi_frame_insert(path, digits, frame, nullptr);
}

int QVI_path_frame_range_insert(char *path, int start, int end, int digits)
{
  return qvi_frame_insert(path, digits, start, &end);
}

/* Splitting a numbered name:
 * 1. the extension starts at the last '.' of the file part (else at the end);
 * 2. scanning back from the extension, the first digit run found is the number;
 * 3. head is what precedes it, tail what follows.
 * Returns false when the name or the number does not fit; outputs are then as for no number. */
static bool qvi_split_number(const char *name, char *head, char *tail, int *digit_count,
                             int *number)
{
  *number = 0;
  *digit_count = 0;
  head[0] = tail[0] = '\0';
  const size_t name_len = std::strlen(name);
  if (name_len >= QVI_PATH_MAX) {
    return false;
  }
  const char *sep = QVI_path_last_separator(name);
  const size_t file_start = sep ? size_t(sep - name) + 1 : 0;
  size_t ext = name_len;
  for (size_t i = name_len; i > file_start; i--) {
    if (name[i - 1] == '.') {
      ext = i - 1;
      break;
    }
  }
  size_t num_start = 0, num_end = 0; /* [num_start, num_end) */
  for (size_t i = ext; i > file_start; i--) {
    const bool digit = name[i - 1] >= '0' && name[i - 1] <= '9';
    if (digit) {
      num_start = i - 1;
      if (num_end == 0) {
        num_end = i;
      }
    } else if (num_end != 0) {
      break;
    }
  }

  long long value = 0;
  bool fits = true;
  for (size_t i = num_start; i < num_end; i++) {
    value = value * 10 + (name[i] - '0');
    if (value > INT_MAX) {
      fits = false;
      break;
    }
  }
  if (num_end == 0 || !fits) {
    std::memcpy(head, name, ext);
    head[ext] = '\0';
    std::strcpy(tail, name + ext);
    return fits;
  }
  std::memcpy(head, name, num_start);
  head[num_start] = '\0';
  std::strcpy(tail, name + num_end);
  *digit_count = int(num_end - num_start);
  *number = int(value);
  return true;
}

int QVI_path_split_number(const char *name, char *head, char *tail, int *digit_count)
{
  char head_work[QVI_PATH_MAX], tail_work[QVI_PATH_MAX];
  int count, number;
  qvi_split_number(name, head_work, tail_work, &count, &number);
  if (head != nullptr) {
    std::strcpy(head, head_work);
  }
  if (tail != nullptr) {
    std::strcpy(tail, tail_work);
  }
  if (digit_count != nullptr) {
    *digit_count = count;
  }
  return number;
}

bool QVI_path_join_number(char *out, const char *head, const char *tail, int digit_count,
                          int number)
{
  char work[QVI_PATH_MAX];
  const int len = std::snprintf(work, sizeof(work), "%s%.*d%s", head,
                                digit_count < 0 ? 0 : digit_count, number < 0 ? 0 : number, tail);
  if (len < 0 || size_t(len) >= sizeof(work)) {
    out[0] = '\0';
    return false;
  }
  std::strcpy(out, work);
  return true;
}

bool QVI_path_next_number(char *name, int step)
{
  char head[QVI_PATH_MAX], tail[QVI_PATH_MAX];
  int digits, number;
  if (!qvi_split_number(name, head, tail, &digits, &number)) {
    return false;
  }
  if (step > 0 ? number > INT_MAX - step : number < INT_MIN - step) {
    return false;
  }
  /* Going from 100 to 99 or 10 to 9 drops the leading digit instead of keeping a zero. */
  if (step < 0 && digits > 0 && digits < 4) {
    int power = 1;
    for (int i = digits; i > 1; i--) {
      power *= 10;
    }
    if (number >= power && number + step < power) {
      digits--;
    }
  }
  number += step;
  if (digits == 4 && number < 0) {
    number = 0;
  }
  char result[QVI_PATH_MAX];
  if (!QVI_path_join_number(result, head, tail, digits, number)) {
    return false;
  }
  std::strcpy(name, result);
  return true;
}

/* Rebasing: resolve the source against the document, split it, and keep the part of its folder
 * below the document's folder (none when it lies elsewhere or the document has no folder). */
int QVI_path_rebase(char *abs_out, size_t abs_capacity, char *rel_out, size_t rel_capacity,
                    const char *base_file, const char *source, const char *target_dir)
{
  qvi_clear(abs_out, abs_capacity);
  qvi_clear(rel_out, rel_capacity);
  if (source[0] == '\0') {
    return 0;
  }
  char doc_dir[QVI_DIR_MAX];
  char path[QVI_PATH_MAX];
  char dir[QVI_DIR_MAX], file[QVI_FILE_MAX];
  if (!QVI_path_split_dir_file(base_file, doc_dir, nullptr) ||
      !qvi_copy_fits(path, source, sizeof(path)) || QVI_path_make_absolute(path, base_file) < 0 ||
      !QVI_path_split_dir_file(path, dir, file)) {
    return -1;
  }

  const char *rel_dir = "";
  const size_t doc_len = std::strlen(doc_dir);
  if (doc_len != 0 && std::strncmp(path, doc_dir, doc_len) == 0) {
    rel_dir = dir + doc_len;
  }
  char dest[QVI_PATH_MAX];
  if (!QVI_path_join_dir_file(dest, target_dir, rel_dir) ||
      !QVI_path_join_dir_file(dest, dest, file)) {
    return -1;
  }

  char rel[QVI_PATH_MAX];
  const int rel_len = std::snprintf(rel, sizeof(rel), "%s%s", rel_dir, file);
  if (rel_len < 0 || size_t(rel_len) >= sizeof(rel)) {
    return -1;
  }
  if ((abs_out != nullptr && !qvi_copy_fits(abs_out, dest, abs_capacity)) ||
      (rel_out != nullptr && !qvi_copy_fits(rel_out, rel, rel_capacity))) {
    qvi_clear(abs_out, abs_capacity);
    qvi_clear(rel_out, rel_capacity);
    return -1;
  }
  return std::strcmp(dest, path) == 0 ? 2 : 1;
}
