/* System folders on POSIX systems (Linux: the program's file from /proc/self/exe). */

#include "QVI_sysdirs.h"

#include "QVI_error.h"
#include "QVI_fileops.h"
#include "QVI_path.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

static char qvi_kept_program_path[QVI_PATH_MAX];
static char qvi_kept_system_data_folder[QVI_PATH_MAX];
static char qvi_kept_temp_preference[QVI_PATH_MAX];

static bool qvi_keep(char *kept, const char *value)
{
  kept[0] = '\0';
  if (!value) {
    return true;
  }
  const size_t len = std::strlen(value);
  if (len >= QVI_PATH_MAX) {
    return false;
  }
  std::memcpy(kept, value, len + 1);
  return true;
}

bool QVI_sysdirs_set_program_path(const char *path)
{
  return qvi_keep(qvi_kept_program_path, path);
}

bool QVI_sysdirs_set_system_data_folder(const char *folder)
{
  return qvi_keep(qvi_kept_system_data_folder, folder);
}

bool QVI_sysdirs_set_temp_preference(const char *folder)
{
  return qvi_keep(qvi_kept_temp_preference, folder);
}

/* Copies text into out of capacity bytes; false (out untouched) when it does not fit. */
static bool qvi_copy_fits(char *out, const char *text, size_t capacity)
{
  const size_t len = std::strlen(text);
  if (len >= capacity) {
    return false;
  }
  std::memcpy(out, text, len + 1);
  return true;
}

void QVI_path_cut_to_existing(char *path)
{
  if (!path) {
    return;
  }
  for (char *p = path; *p; p++) {
    if (*p == '\\') {
      *p = '/';
    }
  }
  while (!QVI_path_exists(path)) {
    size_t len = std::strlen(path);
    /* A trailing separator belongs to the component before it. */
    if (len > 0 && path[len - 1] == '/') {
      path[--len] = '\0';
    }
    char *separator = std::strrchr(path, '/');
    if (!separator) {
      get_default_root(path);
      return;
    }
    separator[1] = '\0';
  }
}

char *QVI_dir_current(char *buffer)
{
  if (!buffer) {
    return nullptr;
  }
  const char *pwd = std::getenv("PWD");
  if (pwd && pwd[0] && qvi_copy_fits(buffer, pwd, QVI_DIR_MAX)) {
    return buffer;
  }
  if (getcwd(buffer, QVI_DIR_MAX)) {
    return buffer;
  }
  buffer[0] = '\0';
  return nullptr;
}

int QVI_path_make_absolute_cwd(char *path)
{
  if (!path || path[0] == '/') {
    return 0;
  }
  char cwd[QVI_DIR_MAX];
  if (!QVI_dir_current(cwd)) {
    QVI_error_print(nullptr, errno,
                    "Could not get the current working directory - $PWD for an unknown reason.\n");
    return 1;
  }
  char composed[QVI_PATH_MAX];
  if (QVI_path_compose(nullptr, composed, cwd, path)) {
    std::strcpy(path, composed);
  }
  return 1;
}

/* The program's file as the system names it; false when it cannot. */
static bool qvi_system_program_path(char *out)
{
  const ssize_t len = readlink("/proc/self/exe", out, QVI_PATH_MAX);
  if (len <= 0 || len >= QVI_PATH_MAX) {
    out[0] = '\0';
    return false;
  }
  out[len] = '\0';
  return true;
}

/* Cuts a file path to its folder, without a trailing separator (the root stays "/"). */
static void qvi_cut_to_folder(char *path)
{
  char *separator = std::strrchr(path, '/');
  if (!separator) {
    path[0] = '\0';
  } else if (separator == path) {
    path[1] = '\0';
  } else {
    *separator = '\0';
  }
}

bool QVI_dir_program(char *buffer)
{
  if (!buffer) {
    return false;
  }
  if (!qvi_system_program_path(buffer)) {
    return false;
  }
  qvi_cut_to_folder(buffer);
  return buffer[0] != '\0';
}

/* The folder of the kept program path, else the one the system names. */
static bool qvi_program_folder(char *out)
{
  if (qvi_kept_program_path[0]) {
    std::strcpy(out, qvi_kept_program_path);
    qvi_cut_to_folder(out);
    if (out[0]) {
      return true;
    }
  }
  return QVI_dir_program(out);
}

static bool qvi_is_file(const char *path)
{
  return QVI_path_exists(path) && !QVI_path_is_dir(path);
}

/* Keeps a name that is a file, else tries it with each extension of PATHEXT (';'-separated);
 * 1 when name (QVI_PATH_MAX bytes) then names a file. */
static int qvi_complete_extension(char *name)
{
  if (qvi_is_file(name)) {
    return 1;
  }
  const char *extensions = std::getenv("PATHEXT");
  if (!extensions) {
    return 0;
  }
  const size_t name_len = std::strlen(name);
  for (const char *ext = extensions; *ext;) {
    const char *end = std::strchr(ext, ';');
    const size_t ext_len = end ? size_t(end - ext) : std::strlen(ext);
    if (ext_len > 0 && name_len + ext_len < QVI_PATH_MAX) {
      char candidate[QVI_PATH_MAX];
      std::memcpy(candidate, name, name_len);
      std::memcpy(candidate + name_len, ext, ext_len);
      candidate[name_len + ext_len] = '\0';
      if (qvi_is_file(candidate)) {
        std::strcpy(name, candidate);
        return 1;
      }
    }
    if (!end) {
      break;
    }
    ext = end + 1;
  }
  return 0;
}

int QVI_program_path_search(char *out, const char *first_argument)
{
  out[0] = '\0';
  if (!first_argument || !first_argument[0]) {
    return 0;
  }
  if (first_argument[0] == '.') {
    char cwd[QVI_DIR_MAX];
    if (!QVI_dir_current(cwd)) {
      return 0;
    }
    const char *rest = first_argument;
    if (std::strncmp(rest, "./", 2) == 0) {
      rest += 2;
    }
    if (!QVI_path_join_dir_file(out, cwd, rest)) {
      out[0] = '\0';
      return 0;
    }
    return qvi_complete_extension(out);
  }
  if (std::strchr(first_argument, '/')) {
    if (!qvi_copy_fits(out, first_argument, QVI_PATH_MAX)) {
      return 0;
    }
    return qvi_complete_extension(out);
  }
  const char *path = std::getenv("PATH");
  if (!path) {
    return 0;
  }
  /* PATH folders are separated by ':' here; an empty entry is the working folder. */
  for (const char *folder = path;;) {
    const char *end = std::strchr(folder, ':');
    const size_t folder_len = end ? size_t(end - folder) : std::strlen(folder);
    if (folder_len < QVI_DIR_MAX) {
      char dir[QVI_DIR_MAX];
      std::memcpy(dir, folder, folder_len);
      dir[folder_len] = '\0';
      if (folder_len == 0) {
        std::strcpy(dir, ".");
      }
      char candidate[QVI_PATH_MAX];
      if (QVI_path_join_dir_file(candidate, dir, first_argument) &&
          qvi_complete_extension(candidate)) {
        std::strcpy(out, candidate);
        return 1;
      }
    }
    if (!end) {
      break;
    }
    folder = end + 1;
  }
  return 0;
}

int QVI_program_path_find(char *out, const char *first_argument)
{
  char found[QVI_PATH_MAX];
  if (!qvi_system_program_path(found)) {
    QVI_program_path_search(found, first_argument);
  }
  std::strcpy(out, found);
  if (!found[0]) {
    return 0;
  }
  /* The canonical form stands in for the short form of other systems: a path that exists. */
  char *canonical = realpath(found, nullptr);
  if (!canonical) {
    return 0;
  }
  const size_t len = std::strlen(canonical);
  const bool fits = len < QVI_PATH_MAX;
  if (fits) {
    std::memcpy(out, canonical, len + 1);
  }
  std::free(canonical);
  return fits ? int(len) : 0;
}

/* The home folder of the running user in the password database. */
static bool qvi_password_home(char *out)
{
  /* Ample for one entry; a larger one (ERANGE) counts as not found. */
  char buffer[16384];
  struct passwd entry;
  struct passwd *result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) != 0 || !result ||
      !result->pw_dir || !result->pw_dir[0]) {
    return false;
  }
  return qvi_copy_fits(out, result->pw_dir, QVI_PATH_MAX);
}

const char *QVI_dir_home(void)
{
  static char home[QVI_PATH_MAX];
  const char *env = std::getenv("HOME");
  if (env && env[0] && qvi_copy_fits(home, env, sizeof(home)) && QVI_path_is_dir(home)) {
    return home;
  }
  if (qvi_password_home(home) && QVI_path_is_dir(home)) {
    return home;
  }
  std::strcpy(home, "/tmp");
  return home;
}

/* folder with a trailing separator into out when it is non-empty, names a folder and fits. */
static bool qvi_temp_candidate(char *out, const char *folder)
{
  if (!folder || !folder[0] || !QVI_path_is_dir(folder)) {
    return false;
  }
  char candidate[QVI_PATH_MAX];
  if (!qvi_copy_fits(candidate, folder, sizeof(candidate)) ||
      QVI_path_add_separator(candidate) < 0) {
    return false;
  }
  std::strcpy(out, candidate);
  return true;
}

void QVI_dir_temp(char *out, int use_preference)
{
  if (!out) {
    return;
  }
  if (use_preference && qvi_temp_candidate(out, qvi_kept_temp_preference)) {
    return;
  }
  if (qvi_temp_candidate(out, std::getenv("TEMP")) ||
      qvi_temp_candidate(out, std::getenv("TMPDIR"))) {
    return;
  }
  std::strcpy(out, "/tmp/");
}

/* found := folder (joined with sub when given) / name; true when that exists. */
static bool qvi_folder_has(char *found, const char *folder, const char *sub, const char *name)
{
  char base[QVI_PATH_MAX];
  if (sub) {
    if (!QVI_path_join_dir_file(base, folder, sub)) {
      return false;
    }
  } else if (!qvi_copy_fits(base, folder, sizeof(base))) {
    return false;
  }
  return QVI_path_compose("/", found, base, name) && QVI_path_exists(found);
}

/* In order: the working folder's "release", the program folder's "release" and ".quorvix"
 * (local); the system data folder; the user folder's ".quorvix". */
const char *QVI_dir_find_folder(const char *name, int flags)
{
  static char found[QVI_PATH_MAX];
  found[0] = '\0';
  if (!name) {
    return nullptr;
  }
  if (flags & QVI_FOLDER_LOCAL) {
    char cwd[QVI_DIR_MAX];
    if (QVI_dir_current(cwd) && qvi_folder_has(found, cwd, "release", name)) {
      return found;
    }
    char program[QVI_PATH_MAX];
    if (qvi_program_folder(program) && (qvi_folder_has(found, program, "release", name) ||
                                        qvi_folder_has(found, program, ".quorvix", name))) {
      return found;
    }
  }
  if ((flags & QVI_FOLDER_SYSTEM) && qvi_kept_system_data_folder[0] &&
      qvi_folder_has(found, qvi_kept_system_data_folder, nullptr, name)) {
    return found;
  }
  if ((flags & QVI_FOLDER_USER) && qvi_folder_has(found, QVI_dir_home(), ".quorvix", name)) {
    return found;
  }
  found[0] = '\0';
  return nullptr;
}

int QVI_register_document_extension(const char *program_path)
{
  (void)program_path;
  QVI_report_error(
      "Registering the .quorv extension is not supported on this platform (no registry)");
  return 0;
}
