/* One pass over a document's bytes, tag by tag, for what the loader trips on before it reads a
 * single element: it takes the attributes it needs without looking (a "float_array" without its
 * "count" or an accessor "param" without its "type" crash it, an "input" without its "source"
 * makes it throw), and it reserves an array by its claimed count before the values arrive. The
 * bulk of a document is number arrays, where only white space is looked at. Primitives whose
 * counts run past their indices are dropped by the loader without a word; those are noted, and
 * so are textures naming a sampler without a surface, which the loader must not see. The loader
 * stopping at a break halfway is not safe either: whatever may not be well-formed XML is noted
 * for libxml2's whole reading before it. */
#include "collada_import_intern.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace
{

bool is_space(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* "a" or "an" before an element's quoted name. */
std::string quoted(std::string_view name)
{
  const bool vowel = !name.empty() && std::strchr("aeiouAEIOU", name[0]) != nullptr;
  return std::string(vowel ? "an \"" : "a \"") + std::string(name) + "\"";
}

/* One flag a byte: white space, the sort of byte that only libxml2's whole reading settles
 * (control characters, anything past ASCII, the start of a reference). */
constexpr unsigned char SPACE = 1, UNSURE = 2;
struct ByteClasses {
  unsigned char of[256] = {};
  constexpr ByteClasses()
  {
    for (int c = 0; c < 256; c++) {
      of[c] = c >= 0x80 || c == '&' || c < 0x20 ? UNSURE : 0;
    }
    of[int(' ')] = of[int('\t')] = of[int('\n')] = of[int('\r')] = SPACE;
  }
};
constexpr ByteClasses CLASSES;

/* The predefined entities and character references of valid characters are plain; whether a
 * reference is, is settled on the bytes after its "&". */
bool plain_reference(const char *at, const char *end)
{
  static const char *const predefined[] = {"lt;", "gt;", "amp;", "quot;", "apos;"};
  for (const char *name : predefined) {
    const size_t n = std::strlen(name);
    if (size_t(end - at) >= n && std::memcmp(at, name, n) == 0) {
      return true;
    }
  }
  if (at >= end || *at != '#') {
    return false;
  }
  at++;
  const bool hex = at < end && *at == 'x';
  at += hex;
  unsigned long value = 0;
  int digits = 0;
  for (; at < end && *at != ';'; at++, digits++) {
    const char c = *at;
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    }
    else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    }
    else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit < 0 || digits > 8) {
      return false;
    }
    value = value * (hex ? 16 : 10) + unsigned(digit);
  }
  if (at >= end || digits == 0) {
    return false;
  }
  /* The characters XML allows. */
  return value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
         (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
}

/* Whether the bytes hold anything but plain ASCII text, white space and plain references.
 * Eight bytes at a time: a word without a high bit, an "&" or a byte below 0x20 is plain. */
bool only_plain_bytes(const char *begin, const char *end)
{
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const char *p = begin;
  for (; p + 8 <= end; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    const uint64_t amp = word ^ (ones * '&');
    const uint64_t suspicious =
        (word | ((amp - ones) & ~amp) | ((word - ones * 0x20) & ~word)) & highs;
    if (suspicious == 0) {
      continue;
    }
    for (int i = 0; i < 8; i++) {
      const unsigned char u = static_cast<unsigned char>(p[i]);
      if ((CLASSES.of[u] & UNSURE) && (u != '&' || !plain_reference(p + i + 1, end))) {
        return false;
      }
    }
  }
  for (; p < end; p++) {
    const unsigned char u = static_cast<unsigned char>(*p);
    if ((CLASSES.of[u] & UNSURE) && (u != '&' || !plain_reference(p + 1, end))) {
      return false;
    }
  }
  return true;
}

/* The tokens between white space, counted as the bytes that start one. Any byte up to the
 * space counts as white space: the other control characters send the document to libxml2's
 * whole reading anyway. Written so that it vectorises. */
size_t count_tokens(const char *from, const char *to)
{
  if (from >= to) {
    return 0;
  }
  const unsigned char *p = reinterpret_cast<const unsigned char *>(from);
  const size_t n = size_t(to - from);
  size_t tokens = p[0] > 0x20;
  for (size_t i = 1; i < n; i++) {
    tokens += size_t((p[i] > 0x20) & (p[i - 1] <= 0x20));
  }
  return tokens;
}

struct Attribute {
  std::string_view name;
  std::string_view value;
};

/* The elements whose values the loader reserves by their "count". */
bool is_array(std::string_view name)
{
  return name == "float_array" || name == "int_array" || name == "Name_array" ||
         name == "bool_array" || name == "IDREF_array" || name == "SIDREF_array" ||
         name == "token_array";
}

/* The elements whose values the loader copies into a buffer of their size without counting:
 * their size, or 0 for any other element. */
size_t fixed_size(std::string_view name)
{
  if (name == "matrix" || name == "bind_shape_matrix") {
    return 16;
  }
  if (name == "translate" || name == "scale") {
    return 3;
  }
  if (name == "rotate" || name == "color") {
    return 4;
  }
  if (name == "lookat") {
    return 9;
  }
  if (name == "skew") {
    return 7;
  }
  return 0;
}

bool is_sampler(std::string_view name)
{
  return name == "sampler1D" || name == "sampler2D" || name == "sampler3D" ||
         name == "samplerCUBE" || name == "samplerRECT" || name == "samplerDEPTH";
}

/* The primitives the mesh import reads, and what their counts mean for their indices. */
enum class Kind { None, Triangles, Polylist, Other };

Kind primitive_kind(std::string_view name)
{
  if (name == "triangles") {
    return Kind::Triangles;
  }
  if (name == "polylist") {
    return Kind::Polylist;
  }
  if (name == "polygons" || name == "lines" || name == "linestrips" || name == "tristrips" ||
      name == "trifans") {
    return Kind::Other;
  }
  return Kind::None;
}

const char *primitive_label(std::string_view name)
{
  return name == "triangles" ? "TRIANGLES" : "POLYLIST";
}

/* A decimal count of at most 18 digits; false for anything else. */
bool parse_count(std::string_view text, size_t *r_value)
{
  if (text.empty() || text.size() > 18) {
    return false;
  }
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + size_t(c - '0');
  }
  *r_value = value;
  return true;
}

class Scan
{
  const char *begin_;
  const char *end_;
  /* Lines counted up to here, so each line number costs only the bytes since the last. */
  const char *counted_to_;
  /* Just past the tag being handled. */
  const char *tag_end_ = nullptr;
  size_t line_ = 1;

  std::string_view geometry_;
  bool in_accessor_ = false;

  /* The effect being read: its samplers without a source and the samplers its textures name. */
  std::string_view effect_;
  std::string_view newparam_;
  std::string_view sampler_;
  bool in_sampler_source_ = false;
  std::string sampler_source_;
  /* The effect's surfaces, and its samplers with the surface each names. */
  std::vector<std::string_view> surfaces_;
  std::vector<std::pair<std::string_view, std::string>> samplers_;
  struct NamedSampler {
    std::string_view sid;
    size_t start, end, line;
  };
  std::vector<NamedSampler> named_;

  /* The element of a fixed number of values being read. */
  std::string_view fixed_;
  size_t fixed_size_ = 0;
  size_t fixed_values_ = 0;
  const char *fixed_open_ = nullptr;

  /* The array being read. */
  std::string_view array_;
  size_t array_count_ = 0;
  size_t array_values_ = 0;

  /* The primitive being read: its stride comes from its inputs' offsets. */
  std::string_view primitive_;
  Kind kind_ = Kind::None;
  size_t primitive_count_ = 0;
  const char *primitive_open_ = nullptr;
  size_t max_offset_ = 0;
  size_t indices_ = 0;
  size_t corners_ = 0;
  bool in_p_ = false;
  bool vertex_input_ = false;
  /* The ids of the mesh's "vertices", the one being read, and whether it has its positions. */
  std::vector<std::string_view> vertices_ids_;
  const char *vertices_ = nullptr;
  bool position_input_ = false;
  bool in_vcount_ = false;

public:
  std::string reason;
  DocumentFindings findings;

  Scan(const char *bytes, size_t size) : begin_(bytes), end_(bytes + size), counted_to_(bytes) {}

  size_t lineAt(const char *at)
  {
    for (; counted_to_ < at; counted_to_++) {
      line_ += *counted_to_ == '\n';
    }
    return line_;
  }

  bool refuse(const char *at, const std::string &what)
  {
    reason = "line " + std::to_string(lineAt(at)) + ": " + what;
    return false;
  }

  bool run();

private:
  const char *skipPast(const char *from, const char *terminator) const
  {
    const size_t n = std::strlen(terminator);
    for (const char *p = from; p + n <= end_; p++) {
      p = static_cast<const char *>(std::memchr(p, terminator[0], size_t(end_ - p)));
      if (p == nullptr || p + n > end_) {
        break;
      }
      if (std::memcmp(p, terminator, n) == 0) {
        return p + n;
      }
    }
    return end_;
  }

  void text(const char *from, const char *to);
  bool startTag(const char *open, std::string_view name, const std::vector<Attribute> &attributes);
  bool endTag(const char *open, std::string_view name);
  bool endPrimitive();
  void endEffect();
  bool endArray(const char *open);
};

/* The values of an array, the indices of a "p" and the vertex counts of a "vcount": tokens
 * between white space. A tag ends a token, so one split by a comment counts twice, which only
 * errs towards letting a count pass. */
void Scan::text(const char *from, const char *to)
{
  if (in_sampler_source_) {
    for (const char *p = from; p < to; p++) {
      if (!is_space(*p) && sampler_source_.size() < 256) {
        sampler_source_ += *p;
      }
    }
    return;
  }
  if (!fixed_.empty()) {
    fixed_values_ += count_tokens(from, to);
    return;
  }
  if (array_.empty() && !in_p_ && !in_vcount_) {
    return;
  }
  if (!in_vcount_) {
    (array_.empty() ? indices_ : array_values_) += count_tokens(from, to);
    return;
  }
  bool in_token = false;
  size_t value = 0;
  for (const char *p = from; p < to; p++) {
    if (is_space(*p)) {
      if (in_token && in_vcount_) {
        corners_ += value;
      }
      in_token = false;
      continue;
    }
    if (!in_token) {
      in_token = true;
      value = 0;
      if (!array_.empty()) {
        array_values_++;
      }
      else if (in_p_) {
        indices_++;
      }
    }
    /* Digits only: anything else the loader refuses as text it cannot read. */
    if (in_vcount_ && *p >= '0' && *p <= '9' && value < (size_t(1) << 40)) {
      value = value * 10 + size_t(*p - '0');
    }
  }
  if (in_token && in_vcount_) {
    corners_ += value;
  }
}

bool Scan::endArray(const char *open)
{
  if (array_values_ < array_count_) {
    return refuse(open, quoted(array_) + " of count " +
                            std::to_string(array_count_) + " holds " +
                            std::to_string(array_values_) + " values");
  }
  array_ = {};
  return true;
}

bool Scan::endPrimitive()
{
  const std::string_view primitive = primitive_;
  const Kind kind = kind_;
  primitive_ = {};
  kind_ = Kind::None;
  /* The loader reserves by the count before it reads a face: no face takes less than one
   * index. */
  if (primitive_count_ > indices_) {
    return refuse(primitive_open_, quoted(primitive) + " of count " +
                                       std::to_string(primitive_count_) + " holds " +
                                       std::to_string(indices_) + " indices");
  }
  const size_t stride = max_offset_ + 1;
  const size_t held = indices_ / stride;
  const std::string head = "Primitive " + std::string(primitive_label(primitive)) + " in " +
                           std::string(geometry_) + ": " + std::to_string(indices_) +
                           " indices at a stride of " + std::to_string(stride) + " hold ";
  if (kind == Kind::Triangles && held < 3 * primitive_count_) {
    findings.notes.push_back(head + std::to_string(held / 3) + " of its " +
                             std::to_string(primitive_count_) + " triangles; the rest are dropped");
  }
  else if (kind == Kind::Polylist && held < corners_) {
    findings.notes.push_back(head + std::to_string(held) + " of the " +
                             std::to_string(corners_) + " corners its vcount gives; it is dropped");
  }
  return true;
}

void Scan::endEffect()
{
  /* A sampler whose source names no surface of the effect has no image to hand over. */
  auto sourceless = [&](std::string_view sid) {
    for (const auto &sampler : samplers_) {
      if (sampler.first == sid) {
        return std::find(surfaces_.begin(), surfaces_.end(), std::string_view(sampler.second)) ==
               surfaces_.end();
      }
    }
    return false;
  };
  for (const NamedSampler &named : named_) {
    if (named.end != 0 && sourceless(named.sid)) {
      findings.samplers_without_source.emplace(std::string(effect_), std::string(named.sid));
      if (findings.textures_to_drop.empty()) {
        findings.dropped_texture_line = named.line;
      }
      findings.textures_to_drop.emplace_back(named.start, named.end);
    }
  }
  named_.clear();
  effect_ = {};
}

bool Scan::startTag(const char *open, std::string_view name,
                    const std::vector<Attribute> &attributes)
{
  auto find = [&](std::string_view attribute) -> const Attribute * {
    for (const Attribute &a : attributes) {
      if (a.name == attribute) {
        return &a;
      }
    }
    return nullptr;
  };
  auto require = [&](std::string_view attribute) {
    if (find(attribute) == nullptr) {
      return refuse(open, quoted(name) + " without its \"" + std::string(attribute) + "\"");
    }
    return true;
  };

  for (const Attribute &a : attributes) {
    if ((a.name == "url" || a.name == "source" || a.name == "target") && !a.value.empty() &&
        a.value[0] != '#') {
      findings.refers_outside = true;
    }
  }
  if (const size_t size = fixed_size(name)) {
    fixed_ = name;
    fixed_size_ = size;
    fixed_values_ = 0;
    fixed_open_ = open;
    return true;
  }
  if (is_array(name)) {
    if (!require("count")) {
      return false;
    }
    if (!parse_count(find("count")->value, &array_count_)) {
      return refuse(open, quoted(name) + " whose \"count\" is not a count");
    }
    array_ = name;
    array_values_ = 0;
    return true;
  }
  if (name == "input") {
    if (!require("semantic") || !require("source")) {
      return false;
    }
    if (kind_ != Kind::None && find("semantic")->value == "VERTEX") {
      /* The loader takes the named "vertices" without looking. */
      const std::string_view source = find("source")->value;
      if (source.empty() || source[0] != '#' ||
          std::find(vertices_ids_.begin(), vertices_ids_.end(), source.substr(1)) ==
              vertices_ids_.end()) {
        return refuse(open, "an \"input\" whose \"source\" names no \"vertices\" of its mesh");
      }
      vertex_input_ = true;
    }
    if (vertices_ && find("semantic")->value == "POSITION") {
      position_input_ = true;
    }
    const Attribute *offset = find("offset");
    size_t value = 0;
    if (kind_ != Kind::None && offset && parse_count(offset->value, &value) &&
        value > max_offset_) {
      max_offset_ = value;
    }
    return true;
  }
  if (name == "accessor") {
    in_accessor_ = true;
    if (!require("source")) {
      return false;
    }
    /* The loader divides by it. */
    const Attribute *stride = find("stride");
    size_t value = 0;
    if (stride && parse_count(stride->value, &value) && value == 0) {
      return refuse(open, "an \"accessor\" of stride 0");
    }
    return true;
  }
  if (name == "param" && in_accessor_) {
    return require("name") && require("type");
  }
  if (name == "bind_vertex_input") {
    return require("semantic");
  }
  if (name == "effect") {
    const Attribute *id = find("id");
    effect_ = id ? id->value : std::string_view();
    surfaces_.clear();
    samplers_.clear();
    named_.clear();
    return true;
  }
  if (name == "newparam") {
    const Attribute *sid = find("sid");
    newparam_ = sid ? sid->value : std::string_view();
    return true;
  }
  if (name == "surface" && !effect_.empty()) {
    surfaces_.push_back(newparam_);
    return true;
  }
  if (is_sampler(name)) {
    sampler_ = name;
    sampler_source_.clear();
    return true;
  }
  if (name == "source" && !sampler_.empty()) {
    in_sampler_source_ = true;
    return true;
  }
  if (name == "texture" && !effect_.empty()) {
    const Attribute *sampler = find("texture");
    if (sampler) {
      named_.push_back(NamedSampler{sampler->value, size_t(open - begin_), 0, lineAt(open)});
    }
    return true;
  }
  if (name == "geometry") {
    const Attribute *label = find("name");
    if (label == nullptr || label->value.empty()) {
      label = find("id");
    }
    geometry_ = label ? label->value : std::string_view();
    return true;
  }
  const Kind kind = primitive_kind(name);
  if (kind != Kind::None) {
    primitive_ = name;
    kind_ = kind;
    primitive_count_ = 0;
    const Attribute *count = find("count");
    if (count && !parse_count(count->value, &primitive_count_)) {
      return refuse(open, quoted(name) + " whose \"count\" is not a count");
    }
    primitive_open_ = open;
    max_offset_ = 0;
    indices_ = 0;
    corners_ = 0;
    vertex_input_ = false;
    return true;
  }
  if (name == "vertices") {
    vertices_ = open;
    position_input_ = false;
    if (const Attribute *id = find("id")) {
      vertices_ids_.push_back(id->value);
    }
    return true;
  }
  if (name == "mesh" || name == "convex_mesh") {
    vertices_ids_.clear();
    return true;
  }
  if (name == "p" && kind_ != Kind::None) {
    /* The loader looks the positions up through it without looking. */
    if (!vertex_input_) {
      return refuse(open, quoted(primitive_) + " whose \"p\" comes before its \"VERTEX\" input");
    }
    in_p_ = true;
  }
  else if (name == "vcount" && kind_ != Kind::None) {
    in_vcount_ = true;
  }
  return true;
}

bool Scan::endTag(const char *open, std::string_view name)
{
  if (!array_.empty() && name == array_) {
    return endArray(open);
  }
  if (!fixed_.empty() && name == fixed_) {
    const std::string_view fixed = fixed_;
    fixed_ = {};
    if (fixed_values_ > fixed_size_) {
      return refuse(fixed_open_, quoted(fixed) + " of " + std::to_string(fixed_values_) +
                                     " values (at most " + std::to_string(fixed_size_) + ")");
    }
    return true;
  }
  if (name == "p") {
    in_p_ = false;
  }
  else if (name == "vertices" && vertices_) {
    const char *at = vertices_;
    vertices_ = nullptr;
    if (!position_input_) {
      return refuse(at, "a \"vertices\" without its \"POSITION\" input");
    }
  }
  else if (name == "vcount") {
    in_vcount_ = false;
  }
  else if (name == "accessor") {
    in_accessor_ = false;
  }
  else if (!sampler_.empty() && name == sampler_) {
    samplers_.emplace_back(newparam_, sampler_source_);
    sampler_ = {};
  }
  else if (name == "source" && in_sampler_source_) {
    in_sampler_source_ = false;
  }
  else if (name == "effect") {
    endEffect();
  }
  else if (name == "texture" && !named_.empty() && named_.back().end == 0) {
    named_.back().end = size_t(tag_end_ - begin_);
  }
  else if (!primitive_.empty() && name == primitive_) {
    return endPrimitive();
  }
  return true;
}

bool Scan::run()
{
  /* References other than the plain ones, control characters and anything past ASCII are left
   * to libxml2's whole reading: each may be a break the loader would meet halfway. */
  if (!only_plain_bytes(begin_, end_)) {
    findings.not_plain_xml = true;
  }
  auto unsure = [&]() { findings.not_plain_xml = true; };
  std::vector<std::string_view> open_elements;
  bool root_closed = false;
  const char *at = begin_;
  while (at < end_) {
    const char *open = static_cast<const char *>(std::memchr(at, '<', size_t(end_ - at)));
    if (root_closed || open_elements.empty()) {
      for (const char *c = at; c < (open ? open : end_); c++) {
        if (!is_space(*c)) {
          unsure();
        }
      }
    }
    text(at, open ? open : end_);
    if (open == nullptr) {
      break;
    }
    const char *p = open + 1;
    const size_t left = size_t(end_ - p);
    if (left >= 3 && std::memcmp(p, "!--", 3) == 0) {
      at = skipPast(p + 3, "-->");
      continue;
    }
    if (left >= 8 && std::memcmp(p, "![CDATA[", 8) == 0) {
      const char *close = skipPast(p + 8, "]]>");
      text(p + 8, close == end_ ? end_ : close - 3);
      at = close;
      continue;
    }
    if (left >= 1 && p[0] == '?') {
      at = skipPast(p + 1, "?>");
      continue;
    }
    if (left >= 1 && p[0] == '!') {
      /* A document type declaration, which libxml2 reads whole anyway. */
      unsure();
      const char *bracket = static_cast<const char *>(std::memchr(p, '[', left));
      const char *close = static_cast<const char *>(std::memchr(p, '>', left));
      if (bracket && close && bracket < close) {
        at = skipPast(bracket, "]");
        at = at < end_ ? skipPast(at, ">") : end_;
      }
      else {
        at = close ? close + 1 : end_;
      }
      continue;
    }
    const bool closing = left >= 1 && p[0] == '/';
    if (closing) {
      p++;
    }
    const char *name_start = p;
    while (p < end_ && !is_space(*p) && *p != '>' && *p != '/' && *p != '<') {
      p++;
    }
    const std::string_view qualified(name_start, size_t(p - name_start));
    std::string_view name = qualified;
    const size_t colon = name.find(':');
    if (colon != std::string_view::npos) {
      name.remove_prefix(colon + 1);
    }
    const char first = name.empty() ? '\0' : name[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) {
      unsure();
    }
    std::vector<Attribute> attributes;
    bool empty_element = false;
    while (p < end_ && *p != '>') {
      if (is_space(*p)) {
        p++;
        continue;
      }
      if (*p == '/' && !closing && p + 1 < end_ && p[1] == '>') {
        empty_element = true;
        p++;
        continue;
      }
      if (closing || *p == '<' || *p == '/' || *p == '=') {
        unsure();
        p++;
        continue;
      }
      const char *attr_start = p;
      while (p < end_ && !is_space(*p) && *p != '=' && *p != '>' && *p != '/' && *p != '<') {
        p++;
      }
      Attribute attribute;
      attribute.name = std::string_view(attr_start, size_t(p - attr_start));
      while (p < end_ && is_space(*p)) {
        p++;
      }
      if (p < end_ && *p == '=') {
        p++;
        while (p < end_ && is_space(*p)) {
          p++;
        }
      }
      if (p < end_ && (*p == '"' || *p == '\'')) {
        const char quote = *p++;
        const char *value_start = p;
        const char *value_end = static_cast<const char *>(std::memchr(p, quote, size_t(end_ - p)));
        if (value_end == nullptr) {
          unsure();
          return true;
        }
        attribute.value = std::string_view(value_start, size_t(value_end - value_start));
        if (attribute.value.find('<') != std::string_view::npos) {
          unsure();
        }
        p = value_end + 1;
      }
      else {
        unsure(); /* an attribute without its quoted value */
      }
      for (const Attribute &other : attributes) {
        if (other.name == attribute.name) {
          unsure();
        }
      }
      attributes.push_back(attribute);
    }
    if (p >= end_) {
      unsure();
    }
    at = p < end_ ? p + 1 : end_;
    tag_end_ = at;
    if (closing) {
      if (open_elements.empty() || open_elements.back() != qualified) {
        unsure();
      }
      else {
        open_elements.pop_back();
        root_closed = open_elements.empty();
      }
      if (!endTag(open, name)) {
        return false;
      }
      continue;
    }
    if (root_closed) {
      unsure(); /* a second root */
    }
    if (!startTag(open, name, attributes)) {
      return false;
    }
    if (empty_element) {
      root_closed = root_closed || open_elements.empty();
      if (!endTag(open, name)) {
        return false;
      }
    }
    else {
      open_elements.push_back(qualified);
    }
  }
  if (!open_elements.empty() || !root_closed) {
    unsure();
  }
  return true;
}

} // namespace

bool collada_document_scan(const char *bytes, size_t size, std::string &reason,
                           DocumentFindings &findings)
{
  Scan scan(bytes, size);
  const bool ok = scan.run();
  reason = scan.reason;
  findings = std::move(scan.findings);
  return ok;
}
