/* A document looked at before the loader sees it. The loader picks its parser by the root's
 * namespace and, finding none it knows, reads nothing and reports nothing; a document libxml2
 * stops in, or an element the loader throws on, leaves the loader's part loaders and libxml2's
 * parser behind, which nothing hands back to be freed. libxml2 reads up to the root; a whole
 * read, which costs a fifth of an import, is made only for a document whose end is not its
 * root's end tag or that holds a "bind_vertex_input" without its semantic: those are refused
 * here, with libxml2's words for what is wrong. So is a document with a document type
 * declaration: neither reading defines its entities (nor fetches its external subset or
 * entities), so a reference to one is a break. A break inside an otherwise whole document
 * still reaches the loader. */
#include "collada_import_intern.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

namespace
{

struct DocumentProbe {
  xmlParserCtxtPtr ctxt = nullptr;
  bool whole = false; /* read past the root */
  bool seen = false;
  bool doctype = false;
  std::string name, ns;
  std::string error;
};

bool has_attribute(const xmlChar **attributes, int count, const char *name)
{
  /* Five entries per attribute: name, prefix, namespace, value start and end. */
  for (int i = 0; i < count; i++) {
    if (std::strcmp(reinterpret_cast<const char *>(attributes[5 * i]), name) == 0) {
      return true;
    }
  }
  return false;
}

void element_start(void *data, const xmlChar *localname, const xmlChar * /*prefix*/,
                   const xmlChar *uri, int /*nb_namespaces*/, const xmlChar ** /*namespaces*/,
                   int nb_attributes, int /*nb_defaulted*/, const xmlChar **attributes)
{
  DocumentProbe *probe = static_cast<DocumentProbe *>(data);
  const char *name = reinterpret_cast<const char *>(localname);
  if (!probe->seen) {
    probe->seen = true;
    probe->name = name;
    probe->ns = uri ? reinterpret_cast<const char *>(uri) : "";
    if (!probe->whole || probe->name != "COLLADA") {
      xmlStopParser(probe->ctxt);
    }
    return;
  }
  /* The loader throws on it (what older exports wrote for an unnamed UV layer). */
  if (std::strcmp(name, "bind_vertex_input") == 0 &&
      !has_attribute(attributes, nb_attributes, "semantic")) {
    probe->error = "line " + std::to_string(xmlSAX2GetLineNumber(probe->ctxt)) +
                   ": a \"bind_vertex_input\" without its \"semantic\"";
    xmlStopParser(probe->ctxt);
  }
}

void doctype_seen(void *data, const xmlChar * /*name*/, const xmlChar * /*external_id*/,
                  const xmlChar * /*system_id*/)
{
  static_cast<DocumentProbe *>(data)->doctype = true;
}

int read_file(void *file, char *buffer, int length)
{
  const size_t got = std::fread(buffer, 1, size_t(length), static_cast<std::FILE *>(file));
  return got == 0 && std::ferror(static_cast<std::FILE *>(file)) ? -1 : int(got);
}

void first_error(void *data, xmlError *error)
{
  DocumentProbe *probe = static_cast<DocumentProbe *>(data);
  if (probe->error.empty() && error && error->level >= XML_ERR_ERROR) {
    probe->error = collada_xml_error_text(error);
  }
}

} // namespace

std::string collada_xml_error_text(const _xmlError *error)
{
  std::string message = error->message ? error->message : "unknown XML error";
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return error->line > 0 ? "line " + std::to_string(error->line) + ": " + message : message;
}

namespace
{

/* libxml2's reading of path, up to the root or whole; r_doctype tells whether it has a
 * document type declaration. */
bool document_read(const char *path, bool whole, std::string &reason, bool *r_doctype = nullptr)
{
  reason.clear();
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof(sax));
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = element_start;
  sax.internalSubset = doctype_seen;
  sax.serror = first_error;
  DocumentProbe probe;
  probe.whole = whole;
  /* Pulled, as the loader reads, so that a document ending early says so in the same words. */
  probe.ctxt = xmlCreateIOParserCtxt(&sax, &probe, read_file, nullptr, file, XML_CHAR_ENCODING_NONE);
  if (probe.ctxt == nullptr) {
    std::fclose(file);
    reason = "out of memory";
    return false;
  }
  xmlParseDocument(probe.ctxt);
  if (r_doctype) {
    *r_doctype = probe.doctype;
  }
  const bool read_error = std::ferror(file) != 0;
  std::fclose(file);
  xmlFreeParserCtxt(probe.ctxt);
  if (read_error) {
    reason = std::strerror(EIO);
    return false;
  }
  if (!probe.seen) {
    reason = probe.error.empty() ? std::string("no root element") : probe.error;
    return false;
  }
  if (probe.name != "COLLADA" || (probe.ns != "http://www.collada.org/2005/11/COLLADASchema" &&
                                  probe.ns != "http://www.collada.org/2008/03/COLLADASchema")) {
    reason = "the root element is not COLLADA in the 1.4 or 1.5 namespace";
    return false;
  }
  if (!probe.error.empty()) {
    reason = probe.error;
    return false;
  }
  return true;
}

bool is_space(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* Whether the bytes end, but for white space, with the root's end tag ("</COLLADA>", with or
 * without a prefix). */
bool ends_with_root_end(const char *bytes, size_t size)
{
  while (size > 0 && is_space(bytes[size - 1])) {
    size--;
  }
  if (size == 0 || bytes[size - 1] != '>') {
    return false;
  }
  size--;
  while (size > 0 && is_space(bytes[size - 1])) {
    size--;
  }
  static const char name[] = "COLLADA";
  const size_t n = sizeof(name) - 1;
  if (size < n + 2 || std::memcmp(bytes + size - n, name, n) != 0) {
    return false;
  }
  size_t at = size - n;
  if (bytes[at - 1] == ':') {
    at--;
    while (at > 0 && bytes[at - 1] != '/' && bytes[at - 1] != '<' && !is_space(bytes[at - 1])) {
      at--;
    }
  }
  return at >= 2 && bytes[at - 1] == '/' && bytes[at - 2] == '<';
}

/* Whether some "bind_vertex_input" start tag lacks a "semantic" attribute. */
bool binding_without_semantic(const char *bytes, size_t size)
{
  static const char name[] = "bind_vertex_input";
  const size_t n = sizeof(name) - 1;
  const char *end = bytes + size;
  /* Tag by tag: the bulk of a large document is number arrays, where no tag starts. */
  for (const char *at = bytes; at < end;) {
    const char *open = static_cast<const char *>(std::memchr(at, '<', size_t(end - at)));
    if (!open) {
      return false;
    }
    const char *found = open + 1;
    at = found;
    if (size_t(end - found) > n && found[0] != 'b' && found[0] != '/' && found[0] != '!' &&
        found[0] != '?') {
      /* A prefixed name ("c:bind_vertex_input"). */
      const char *colon = found;
      while (colon < end && colon - found < 16 && *colon != ':' && *colon != '>' &&
             !is_space(*colon)) {
        colon++;
      }
      if (colon < end && *colon == ':') {
        found = colon + 1;
      }
    }
    if (size_t(end - found) <= n || std::memcmp(found, name, n) != 0) {
      continue;
    }
    at = found + n;
    if (!is_space(*at) && *at != '/' && *at != '>') {
      continue;
    }
    const char *close = static_cast<const char *>(std::memchr(at, '>', size_t(end - at)));
    const char *tag_end = close ? close : end;
    bool semantic = false;
    static const char attribute[] = "semantic";
    const size_t a = sizeof(attribute) - 1;
    for (const char *p = at; p + a <= tag_end && !semantic; p++) {
      if (is_space(p[-1]) && std::memcmp(p, attribute, a) == 0) {
        const char *q = p + a;
        while (q < tag_end && is_space(*q)) {
          q++;
        }
        semantic = q < tag_end && *q == '=';
      }
    }
    if (!semantic) {
      return true;
    }
  }
  return false;
}

/* Whether the document needs libxml2's whole reading before the loader. */
bool needs_whole_read(const char *path)
{
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return true;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return true;
  }
  const size_t size = size_t(st.st_size);
  void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    return true;
  }
  const char *bytes = static_cast<const char *>(mapped);
  const bool needed = !ends_with_root_end(bytes, size) || binding_without_semantic(bytes, size);
  ::munmap(mapped, size);
  return needed;
}

} // namespace

bool collada_document_check(const char *path, std::string &reason)
{
  bool doctype = false;
  if (!document_read(path, false, reason, &doctype)) {
    return false;
  }
  return (!doctype && !needs_whole_read(path)) || document_read(path, true, reason);
}
