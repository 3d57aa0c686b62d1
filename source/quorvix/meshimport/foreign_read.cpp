#include "QKE_foreign_import.h"
#include "import_intern.h"
#include "inventor_intern.h"

#include "QVI_string.h"

#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

int QKE_read_foreign_file(Scene *scene, const char *path)
{
  const size_t len = std::strlen(path);
  if (len > 0 && (path[len - 1] == '/' || path[len - 1] == '\\')) {
    return 0;
  }

  /* A pipe nobody writes to would hold the open until a writer comes, a device might never end:
   * neither is a foreign file, and the document reader refuses them with the reason. */
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    return 0;
  }
  /* Through the gz reader a compressed document shows its own first bytes. */
  gzFile gz = gzopen(path, "rb");
  if (gz == nullptr) {
    return -1;
  }
  char head[32] = {};
  if (gzread(gz, head, 31) < 0) {
    std::memset(head, 0, sizeof(head));
  }
  gzclose(gz);

  if (std::memcmp(head, "FORM", 4) == 0 || std::memcmp(head, "QUOR", 4) == 0 ||
      QVI_str_has_suffix_nocase(path, ".quorv.gz")) {
    return 0;
  }

  const bool inventor = std::strncmp(head, "#Inventor V1.0", 14) == 0;
  if (inventor && std::memcmp(head + 15, "ascii", 5) != 0) {
    return 0;
  }
  if (inventor || std::strncmp(head, "#VRML V1.0 asc", 14) == 0) {
    inventor_read(scene, path);
    return 1;
  }
  if (dxf_test_file(path)) {
    dxf_read(scene, path);
    return 1;
  }
  if (stl_name_has_extension(path)) {
    if (stl_file_is_ascii(path)) {
      stl_read_ascii(scene, path);
    } else {
      stl_read_binary(scene, path);
    }
    return 1;
  }
  return 0;
}
