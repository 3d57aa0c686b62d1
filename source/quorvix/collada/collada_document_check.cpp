/* A document looked at before the loader sees it. The loader picks its parser by the root's
 * namespace and, finding none it knows, reads nothing and reports nothing; a document libxml2
 * stops in, or an element the loader throws on or crashes in, leaves the loader's part loaders
 * and libxml2's parser behind, which nothing hands back to be freed. libxml2 reads up to the
 * root, and a scan of the bytes (collada_document_scan.cpp) looks for the elements the loader
 * trips on. A whole read, which costs a fifth of an import, is made only for a document whose
 * end is not its root's end tag or in which the scan saw what may not be well-formed XML: a
 * broken one is refused here, with libxml2's words for what is wrong. So is a document with a
 * document type declaration: neither reading defines its entities (nor fetches its external
 * subset or entities), so a reference to one is a break. A break the scan cannot see (a name
 * of characters libxml2 does not allow, say) still reaches the loader. */
#include "collada_import_intern.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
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

void element_start(void *data, const xmlChar *localname, const xmlChar * /*prefix*/,
                   const xmlChar *uri, int /*nb_namespaces*/, const xmlChar ** /*namespaces*/,
                   int /*nb_attributes*/, int /*nb_defaulted*/, const xmlChar ** /*attributes*/)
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

/* The whole-document scan of the mapped bytes; *r_whole_read tells whether the document also
 * needs libxml2's whole reading before the loader. */
bool scan_document(const char *path, std::string &reason, DocumentFindings &findings,
                   bool *r_whole_read)
{
  *r_whole_read = true;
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
  const bool ok = collada_document_scan(bytes, size, reason, findings);
  *r_whole_read = findings.not_plain_xml || !ends_with_root_end(bytes, size);
  ::munmap(mapped, size);
  return ok;
}

} // namespace

bool collada_document_check(const char *path, std::string &reason, DocumentFindings &findings)
{
  /* The document is read several times; a pipe would hold the first read until a writer comes
   * (and give the later ones nothing), a device would never end. */
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  bool doctype = false;
  if (!document_read(path, false, reason, &doctype)) {
    return false;
  }
  bool whole_read = true;
  std::string scanned;
  const bool scan_ok = scan_document(path, scanned, findings, &whole_read);
  /* A break comes before anything the scan found past it, and libxml2 says where it is. */
  if ((doctype || whole_read) && !document_read(path, true, reason)) {
    findings = DocumentFindings();
    return false;
  }
  if (!scan_ok) {
    reason = scanned;
    findings = DocumentFindings();
    return false;
  }
  return true;
}

bool collada_document_without(const char *path,
                              const std::vector<std::pair<size_t, size_t>> &ranges,
                              std::string &bytes)
{
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    return false;
  }
  bytes.clear();
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    bytes.append(buffer, got);
  }
  const bool read_error = std::ferror(file) != 0;
  std::fclose(file);
  if (read_error) {
    errno = EIO;
    return false;
  }
  /* From the back, so the ranges before stay where they were. */
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    if (range->first >= range->second || range->second > bytes.size()) {
      continue;
    }
    const size_t length = range->second - range->first;
    std::string stand_in = "<param ref=\"\"/>";
    stand_in.append(size_t(std::count(bytes.begin() + long(range->first),
                                      bytes.begin() + long(range->second), '\n')),
                    '\n');
    bytes.replace(range->first, length, stand_in);
  }
  return true;
}
