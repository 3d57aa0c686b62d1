/* A document the loader stops reading: the first complaint, a writer that builds nothing after
 * it, and the undoing of what the import had made by then. */
#include "collada_file_uri.h"
#include "collada_import_intern.h"

#include "COLLADABUURI.h"
#include "COLLADAFWRoot.h"
#include "COLLADASaxFWLIError.h"
#include "COLLADASaxFWLIErrorHandler.h"
#include "COLLADASaxFWLLoader.h"
#include "COLLADASaxFWLSaxFWLError.h"
#include "COLLADASaxFWLSaxParserError.h"
#include "GeneratedSaxParserParserError.h"

#include "QKE_id.h"
#include "QKE_main.h"

#include <libxml/xmlerror.h>

#include <cstring>

namespace
{

bool is_attribute_error(const GeneratedSaxParser::ParserError &record)
{
  switch (record.getErrorType()) {
    case GeneratedSaxParser::ParserError::ERROR_REQUIRED_ATTRIBUTE_MISSING:
    case GeneratedSaxParser::ParserError::ERROR_ATTRIBUTE_PARSING_FAILED:
      return true;
    default:
      return false;
  }
}

std::string attribute_error_text(const GeneratedSaxParser::ParserError &record)
{
  const std::string element = record.getElement() ? record.getElement() : "element";
  const std::string attribute = record.getAttribute() ? record.getAttribute() : "attribute";
  const bool vowel = !element.empty() && std::strchr("aeiouAEIOU", element[0]) != nullptr;
  std::string text = "line " + std::to_string(record.getLineNumber()) +
                     (vowel ? ": an \"" : ": a \"") + element + "\" ";
  if (record.getErrorType() == GeneratedSaxParser::ParserError::ERROR_REQUIRED_ATTRIBUTE_MISSING) {
    return text + "without its \"" + attribute + "\"";
  }
  return text + "whose \"" + attribute + "\" cannot be read";
}

/* The joint of a skin controller the loader found no node for, from its message: it then
 * leaves the joint out of the controller's joints. Empty for any other message. */
std::string unresolved_joint(const COLLADASaxFWL::IError *error)
{
  if (error->getErrorClass() != COLLADASaxFWL::IError::ERROR_SAXFWL) {
    return "";
  }
  const COLLADASaxFWL::SaxFWLError *fwl = static_cast<const COLLADASaxFWL::SaxFWLError *>(error);
  if (fwl->getErrorType() != COLLADASaxFWL::SaxFWLError::ERROR_UNRESOLVED_REFERENCE) {
    return "";
  }
  static const std::string start = "Could not resolve ", end = "\" referenced in skin controller.";
  const std::string &text = fwl->getErrorMessage();
  const size_t quote = text.find('"');
  if (text.compare(0, start.size(), start) != 0 || quote == std::string::npos ||
      text.size() < quote + 1 + end.size() ||
      text.compare(text.size() - end.size(), end.size(), end) != 0) {
    return "";
  }
  return text.substr(quote + 1, text.size() - end.size() - quote - 1);
}

class ParseFailure : public COLLADASaxFWL::IErrorHandler
{
  Writer *writer_;
  std::string reason_;
  std::string complaint_;

public:
  explicit ParseFailure(Writer *writer) : writer_(writer) {}

  void fail(std::string reason)
  {
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
      reason.pop_back();
    }
    if (reason_.empty()) {
      reason_ = reason.empty() ? "not a readable COLLADA document" : reason;
    }
    writer_->refuse();
  }
  bool failed() const { return !reason_.empty(); }
  const std::string &reason() const { return reason_; }
  const std::string &firstComplaint() const { return complaint_; }

  /* The loader's own critical errors, and its attribute errors: it goes on with the attribute
   * it could not read left unset, which some of its element loaders take without looking.
   * Lesser complaints were never fatal to it and are not to us. */
  bool handleError(const COLLADASaxFWL::IError *error) override
  {
    const std::string joint = unresolved_joint(error);
    if (!joint.empty()) {
      writer_->noteUnresolvedJoint(joint);
    }
    if (error->getErrorClass() == COLLADASaxFWL::IError::ERROR_SAXPARSER) {
      /* getError is not const, though it only hands out the record. */
      const GeneratedSaxParser::ParserError &record =
          const_cast<COLLADASaxFWL::SaxParserError *>(
              static_cast<const COLLADASaxFWL::SaxParserError *>(error))
              ->getError();
      if (is_attribute_error(record)) {
        fail(attribute_error_text(record));
        return true;
      }
      if (error->getSeverity() == COLLADASaxFWL::IError::SEVERITY_CRITICAL) {
        fail(record.getErrorMessage());
        return true;
      }
    }
    else if (error->getSeverity() == COLLADASaxFWL::IError::SEVERITY_CRITICAL) {
      fail(error->getFullErrorMessage());
      return true;
    }
    if (complaint_.empty()) {
      complaint_ = error->getFullErrorMessage();
      while (!complaint_.empty() && (complaint_.back() == '\n' || complaint_.back() == '\r')) {
        complaint_.pop_back();
      }
    }
    return false;
  }

  /* libxml2's errors, with their line (the loader passes them on without it). */
  static void xmlErrorReached(void *data, xmlError *error)
  {
    if (error == nullptr || error->level < XML_ERR_ERROR) {
      return;
    }
    static_cast<ParseFailure *>(data)->fail(collada_xml_error_text(error));
  }
};

/* For its lifetime, libxml2's errors on this thread go to failure instead of the handler
 * before. */
class XmlErrorsTo
{
  xmlStructuredErrorFunc before_;
  void *before_data_;

public:
  explicit XmlErrorsTo(ParseFailure *failure)
      : before_(xmlStructuredError), before_data_(xmlStructuredErrorContext)
  {
    xmlSetStructuredErrorFunc(failure, ParseFailure::xmlErrorReached);
  }
  ~XmlErrorsTo() { xmlSetStructuredErrorFunc(before_data_, before_); }
  XmlErrorsTo(const XmlErrorsTo &) = delete;
  XmlErrorsTo &operator=(const XmlErrorsTo &) = delete;
};

} // namespace

bool collada_run_loader(Writer &writer, const char *path, std::string &reason,
                        const std::string *bytes)
{
  ParseFailure failure(&writer);
  bool loaded;
  {
    const XmlErrorsTo errors(&failure);
    COLLADASaxFWL::Loader loader(&failure);
    COLLADAFW::Root root(&loader, &writer);
    /* The loader throws on some malformed elements (a "bind_vertex_input" without its
     * "semantic", say) instead of reporting them. */
    try {
      loaded = bytes ? root.loadDocument(collada_file_uri(path), bytes->data(), int(bytes->size()))
                     : root.loadDocument(collada_file_uri(path));
    }
    catch (const std::exception &e) {
      failure.fail(std::string("the loader stopped: ") + e.what());
      loaded = false;
    }
  }
  if (failure.failed()) {
    reason = failure.reason();
    return false;
  }
  if (!loaded) {
    reason = "the loader gave up";
    return false;
  }
  /* After some lesser complaints (a texture naming an image instead of a sampler, say) the
   * loader stops where it is and still says it succeeded: a document that complained and
   * handed over no scene is refused with the complaint, not imported as nothing. */
  if (!writer.builtScene() && !failure.firstComplaint().empty()) {
    reason = "the loader stopped after: " + failure.firstComplaint();
    return false;
  }
  return true;
}

MainSnapshot::MainSnapshot(Main *main) : main_(main)
{
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  const int count = QKE_main_list_array(main_, lists);
  for (int i = 0; i < count; i++) {
    for (ID *id = static_cast<ID *>(lists[i]->first); id; id = static_cast<ID *>(id->next)) {
      before_.insert(id);
    }
  }
}

void MainSnapshot::discardNewLooseBlocks() const
{
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  const int count = QKE_main_list_array(main_, lists);
  for (ID *id = static_cast<ID *>(main_->objects.first); id; id = static_cast<ID *>(id->next)) {
    if (before_.count(id) == 0) {
      return;
    }
  }
  /* Users before what they use. */
  for (int i = count - 1; i >= 0; i--) {
    ID *id = static_cast<ID *>(lists[i]->first);
    while (id) {
      ID *next = static_cast<ID *>(id->next);
      if (before_.count(id) == 0) {
        QKE_id_free_from_list(lists[i], id);
      }
      id = next;
    }
  }
}
