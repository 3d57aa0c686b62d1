/* Well-formedness of a document, checked by a bare SAX pass of libxml2 before the loader runs. */
#include "collada_import_intern.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>

namespace
{

void first_error(void *data, const xmlError *error)
{
  std::string *reason = static_cast<std::string *>(data);
  if (reason->empty() && error && error->level >= XML_ERR_ERROR) {
    std::string message = error->message ? error->message : "unknown XML error";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
      message.pop_back();
    }
    *reason = error->line > 0 ? "line " + std::to_string(error->line) + ": " + message : message;
  }
}

} // namespace

bool collada_document_well_formed(const char *path, std::string &reason)
{
  reason.clear();
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof(sax));
  sax.initialized = XML_SAX2_MAGIC;
  sax.serror = reinterpret_cast<xmlStructuredErrorFunc>(first_error);
  const int rc = xmlSAXUserParseFile(&sax, &reason, path);
  if (rc != 0 && reason.empty()) {
    reason = "not a readable XML document";
  }
  return rc == 0 && reason.empty();
}
