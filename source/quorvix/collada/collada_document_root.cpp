/* The root element of a document, read by libxml2 up to there and no further. The loader
 * picks its parser by the root's namespace and, finding none it knows, reads nothing and
 * reports nothing: that case is caught here. */
#include "collada_import_intern.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// Shared by the callbacks and the read loop through libxml2's user data pointer; the strings are
// copies, so they outlive the parser context.
struct RootProbe {
  xmlParserCtxtPtr ctxt = nullptr;
  bool seen = false;
  std::string name, ns;
  std::string error;
};

void root_start(void *data, const xmlChar *localname, const xmlChar * /*prefix*/,
                const xmlChar *uri, int /*nb_namespaces*/, const xmlChar ** /*namespaces*/,
                int /*nb_attributes*/, int /*nb_defaulted*/, const xmlChar ** /*attributes*/)
{
  RootProbe *probe = static_cast<RootProbe *>(data);
  probe->seen = true;
  probe->name = reinterpret_cast<const char *>(localname);
  probe->ns = uri ? reinterpret_cast<const char *>(uri) : "";
  // Ends parsing at the first start tag, so no nested element can overwrite the root's name and
  // namespace.
  xmlStopParser(probe->ctxt);
}

void first_error(void *data, xmlError *error)
{
  RootProbe *probe = static_cast<RootProbe *>(data);
  // Warnings are passed over, and the first error is kept because later ones may only follow from
  // it.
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

bool collada_document_root_known(const char *path, std::string &reason)
{
  reason.clear();
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof(sax));
  // Without this mark libxml2 would call neither the namespace-aware start handler nor the
  // structured error handler.
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = root_start;
  sax.serror = first_error;
  RootProbe probe;
  // No bytes are handed over yet, so no callback can run before probe.ctxt is set, which
  // root_start needs.
  probe.ctxt = xmlCreatePushParserCtxt(&sax, &probe, nullptr, 0, path);
  if (probe.ctxt == nullptr) {
    std::fclose(file);
    reason = "out of memory";
    return false;
  }
  char chunk[4096];
  // A root tag longer than one chunk simply takes more rounds.
  while (!probe.seen && probe.error.empty()) {
    const size_t got = std::fread(chunk, 1, sizeof(chunk), file);
    if (got == 0) {
      // The closing call makes libxml2 report a document that ended too early, an empty one
      // included.
      xmlParseChunk(probe.ctxt, nullptr, 0, 1);
      break;
    }
    xmlParseChunk(probe.ctxt, chunk, int(got), 0);
  }
  const bool read_error = std::ferror(file) != 0;
  std::fclose(file);
  xmlFreeParserCtxt(probe.ctxt);
  // A root that was seen outweighs any error; otherwise a failed read is named before the parse
  // error it may have caused.
  if (!probe.seen) {
    reason = read_error             ? std::string(std::strerror(EIO))
             : probe.error.empty() ? std::string("no root element")
                                   : probe.error;
    return false;
  }
  // The namespace is compared by URI, so a prefixed root passes, while one without a namespace has
  // an empty ns and is refused.
  if (probe.name != "COLLADA" || (probe.ns != "http://www.collada.org/2005/11/COLLADASchema" &&
                                  probe.ns != "http://www.collada.org/2008/03/COLLADASchema")) {
    reason = "the root element is not COLLADA in the 1.4 or 1.5 namespace";
    return false;
  }
  return true;
}
