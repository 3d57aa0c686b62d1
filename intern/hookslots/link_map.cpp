#include "link_map.h"

#include "HOOK_registry.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <link.h>

struct ProgramFind {
  std::uintptr_t at;
  std::uintptr_t address;
  bool found;
};

static int program_segment_find(dl_phdr_info *info, size_t /*size*/, void *data)
{
  ProgramFind *find = static_cast<ProgramFind *>(data);
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && find->at >= start && find->at < start + segment.p_memsz) {
      find->address = find->at - info->dlpi_addr;
      find->found = true;
    }
  }
  /* The program is listed first; the shared libraries after it are no module's. */
  return 1;
}

bool hook_link_address(const void *fn, std::uintptr_t *r_address)
{
  ProgramFind find = {reinterpret_cast<std::uintptr_t>(fn), 0, false};
  dl_iterate_phdr(program_segment_find, &find);
  *r_address = find.address;
  return find.found;
}

/* The object file of one input section, " .text 0x<start> 0x<size> <object>" (a long
 * section name stands alone on its line and the rest follows on the next), is a path in the
 * build folder: "<library folder>/lib<name>.a(<member>.o)" or the program's own
 * "<folder>/CMakeFiles/<target>.dir/<file>.o". A library is built in the folder of its
 * sources, which lie in one module, so the path names the module. A captureless lambda's code
 * is part of the object of the function that writes it: one written in source/creator is
 * creator's own, whatever it calls. */
static void place_section(const char *fields, HookFunctionPlace *places, int num)
{
  unsigned long long start = 0, size = 0;
  int used = 0;
  if (std::sscanf(fields, " 0x%llx 0x%llx %n", &start, &size, &used) != 2 || used == 0) {
    return;
  }
  const char *object = fields + used;
  if (*object == '\0') {
    return;
  }
  for (int i = 0; i < num; i++) {
    if (places[i].address >= start && places[i].address - start < size) {
      places[i].rank = HOOK_module_of(object, places[i].folder, sizeof(places[i].folder));
    }
  }
}

/* Code, and the data a slot may point at (a struct's description, a table of constants). */
static bool section_holds_definitions(const char *name, std::size_t len)
{
  for (const char *kind : {".text", ".rodata", ".data", ".bss"}) {
    const std::size_t kind_len = std::strlen(kind);
    if (std::strncmp(name, kind, kind_len) == 0 && (len == kind_len || name[kind_len] == '.')) {
      return true;
    }
  }
  return false;
}

bool hook_link_map_places(const char *map_path, HookFunctionPlace *places, int num, FILE *err)
{
  for (int i = 0; i < num; i++) {
    places[i].rank = -1;
    std::snprintf(places[i].folder, sizeof(places[i].folder), "?");
  }
  FILE *file = std::fopen(map_path, "r");
  if (!file) {
    std::fprintf(err, "%s: cannot read the link map: %s\n", map_path, std::strerror(errno));
    return false;
  }
  /* The sections the link dropped come first, all at address 0: only the layout counts. */
  bool in_layout = false;
  bool section_name_alone = false;
  bool line_start = true;
  char line[4096];
  while (std::fgets(line, sizeof(line), file)) {
    const std::size_t len = std::strlen(line);
    const bool whole = len > 0 && line[len - 1] == '\n';
    const bool starts = line_start;
    line_start = whole;
    if (!starts) {
      continue; /* the rest of a long symbol line */
    }
    if (whole) {
      line[len - 1] = '\0';
    }
    if (!in_layout) {
      in_layout = std::strncmp(line, "Linker script and memory map", 28) == 0;
      continue;
    }
    if (section_name_alone) {
      section_name_alone = false;
      place_section(line, places, num);
      continue;
    }
    if (line[0] != ' ' || line[1] != '.') {
      continue;
    }
    const char *name = line + 1;
    const std::size_t name_len = std::strcspn(name, " ");
    if (!section_holds_definitions(name, name_len)) {
      continue;
    }
    if (name[name_len] == '\0') {
      section_name_alone = true;
      continue;
    }
    place_section(name + name_len, places, num);
  }
  const bool read_error = std::ferror(file);
  std::fclose(file);
  if (read_error || !in_layout) {
    std::fprintf(err, "%s: cannot read the link map: %s\n", map_path,
                 read_error ? "read error" : "no memory map in it");
    return false;
  }
  return true;
}
