/* A document read by libxml2 alone before the loader sees it. The loader picks its parser by
 * the root's namespace and, finding none it knows, reads nothing and reports nothing; a
 * document libxml2 stops in, or an element the loader throws on, leaves the loader's part
 * loaders and libxml2's parser behind, which nothing hands back to be freed. Those cases are
 * refused here instead. */
#include "collada_import_intern.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

struct DocumentProbe {
  xmlParserCtxtPtr ctxt = nullptr;
  bool seen = false;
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
    if (probe->name != "COLLADA") {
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

bool collada_document_check(const char *path, std::string &reason)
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
  sax.serror = first_error;
  DocumentProbe probe;
  /* Pulled, as the loader reads, so that a document ending early says so in the same words. */
  probe.ctxt = xmlCreateIOParserCtxt(&sax, &probe, read_file, nullptr, file, XML_CHAR_ENCODING_NONE);
  if (probe.ctxt == nullptr) {
    std::fclose(file);
    reason = "out of memory";
    return false;
  }
  xmlParseDocument(probe.ctxt);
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
