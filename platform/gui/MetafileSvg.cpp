#include "gui/MetafileSvg.h"

#include <QtCore/QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The elements the converters write; any other is left out with all it holds.
constexpr std::string_view kElements[] = {"svg",     "g",       "defs",     "clipPath", "pattern",
                                          "use",     "image",   "path",     "rect",     "ellipse",
                                          "circle",  "line",    "polyline", "polygon",  "text"};

// Their attributes, and the properties their style attributes set. Geometry and paint only:
// nothing that loads, scripts or links.
constexpr std::string_view kAttributes[] = {
    "version",         "width",           "height",          "viewBox",        "preserveAspectRatio",
    "x",               "y",               "x1",              "y1",             "x2",
    "y2",              "cx",              "cy",              "r",              "rx",
    "ry",              "d",               "points",          "transform",      "style",
    "id",              "patternUnits",    "fill",            "fill-rule",      "fill-opacity",
    "stroke",          "stroke-width",    "stroke-dasharray", "stroke-linecap", "stroke-linejoin",
    "stroke-miterlimit", "stroke-opacity", "opacity",        "clip-path",      "clip-rule",
    "font-family",     "font-size",       "font-style",      "font-weight",    "text-anchor",
    "text-decoration", "writing-mode",    "white-space",     "xlink:href"};

// A drawing nested deeper than this is no converter's (each level costs the renderer stack).
constexpr int kMaxDepth = 1024;

template <std::size_t N>
bool Listed(const std::string_view (&List)[N], std::string_view Name) {
  return std::find(std::begin(List), std::end(List), Name) != std::end(List);
}

std::string Utf8(QStringView S) { return S.toString().toStdString(); }

// What a refusal quotes of a reference: its start, printable.
std::string Quoted(std::string_view Ref) {
  std::string out;
  for (char c : Ref.substr(0, 80)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  if (Ref.size() > 80) out += "...";
  return "\"" + out + "\"";
}

std::string OutsideReference(std::string_view Ref) { return "its drawing refers to " + Quoted(Ref) + ", outside the picture"; }

bool IsBase64(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
  });
}

// The base64 text of an image given as data, PNG or JPEG by its address; none when it is not.
std::optional<std::string_view> ImageData(std::string_view Ref) {
  for (std::string_view kind : {"data:image/png;base64,", "data:image/jpeg;base64,", "data:image/jpg;base64,"})
    if (Ref.substr(0, kind.size()) == kind && IsBase64(Ref.substr(kind.size()))) return Ref.substr(kind.size());
  return std::nullopt;
}

// The renderer reads an image's data by its bytes, whatever kind its address names; bytes that
// begin as markup would be read as a drawing of their own, and it would read whatever that
// names. So the bytes must begin as a PNG does (signature and header chunk) or as a JPEG does,
// with no markup among the first bytes a reader of images looks at.
bool IsPngOrJpeg(const QByteArray& Bytes) {
  static constexpr char kPng[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
  if (Bytes.size() >= 16 && std::memcmp(Bytes.constData(), kPng, 16) == 0) return true;
  if (!Bytes.startsWith("\xFF\xD8\xFF")) return false;
  const QByteArray head = Bytes.left(64);
  return !head.contains("<?xml") && !head.contains("<svg") && !head.contains("<!--") && !head.contains("<!DOCTYPE");
}

// A url(...) in a value names a fragment of the drawing, or the value is refused.
bool UrlsAreFragments(std::string_view Value, std::string& Why) {
  std::string lower(Value);
  for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (std::size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
    std::size_t ref = at + 4;
    while (ref < lower.size() && (lower[ref] == ' ' || lower[ref] == '\'' || lower[ref] == '"')) ++ref;
    if (ref >= lower.size() || lower[ref] != '#') {
      const std::size_t end = Value.find(')', at);
      Why = OutsideReference(Value.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at + 1));
      return false;
    }
  }
  return true;
}

void Escaped(std::string& Out, std::string_view Text, bool Attribute) {
  for (char c : Text) {
    switch (c) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += Attribute ? "&quot;" : "\""; break;
      case '\t': Out += Attribute ? "&#9;" : "\t"; break;
      case '\n': Out += Attribute ? "&#10;" : "\n"; break;
      case '\r': Out += "&#13;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) Out += c;
    }
  }
}

// A style attribute's declarations, each a listed property whose value refers to nothing
// outside; others are left out. False (Why set) when one refers outside.
bool RebuildStyle(std::string_view Style, std::string& Out, std::string& Why) {
  Out.clear();
  while (!Style.empty()) {
    const std::size_t end = std::min(Style.find(';'), Style.size());
    std::string_view declaration = Style.substr(0, end);
    Style.remove_prefix(std::min(end + 1, Style.size()));
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    auto trim = [](std::string_view s) {
      while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
      while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
      return s;
    };
    const std::string_view name = trim(declaration.substr(0, colon)), value = trim(declaration.substr(colon + 1));
    if (!UrlsAreFragments(value, Why)) return false;
    // A style sheet's escapes could spell what the check above looks for.
    if (name == "style" || name == "xlink:href" || !Listed(kAttributes, name) || value.find('\\') != std::string_view::npos)
      continue;
    Out.append(name).append(":").append(value).append("; ");
  }
  if (!Out.empty()) Out.pop_back();
  return true;
}

class TRebuild {
public:
  explicit TRebuild(std::string_view Svg)
      : FXml(QByteArray::fromRawData(Svg.data(), qsizetype(Svg.size()))) {
    // Names are compared as the converters write them, prefix and all.
    FXml.setNamespaceProcessing(false);
  }

  bool Run(std::string& Out, std::string& Why) {
    int depth = 0;      // of the elements open
    int skipping = 0;   // depth of an element left out, 0 when none
    bool inText = false;
    bool rooted = false;
    while (!FXml.atEnd()) {
      switch (FXml.readNext()) {
        case QXmlStreamReader::DTD:
          // The external subset is never read; declarations of its own are refused.
          if (!FXml.entityDeclarations().isEmpty() || !FXml.notationDeclarations().isEmpty() ||
              FXml.text().contains(u'[')) {
            Why = "its drawing declares entities";
            return false;
          }
          break;
        case QXmlStreamReader::EntityReference:
          Why = "its drawing refers to the entity " + Quoted(Utf8(FXml.name()));
          return false;
        case QXmlStreamReader::StartElement: {
          if (++depth > kMaxDepth) {
            Why = "its drawing is nested too deeply";
            return false;
          }
          if (skipping) break;
          const std::string name = Utf8(FXml.qualifiedName());
          const bool root = depth == 1;
          if (root != (name == "svg") || !Listed(kElements, name)) {
            if (root) {
              Why = "its drawing cannot be rendered";
              return false;
            }
            skipping = depth;
            break;
          }
          if (name == "image" && HoldsUnsoundImage()) {
            skipping = depth;
            break;
          }
          rooted = true;
          Out += "<" + name;
          if (root) Out += " xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
          if (!Attributes(name, Out, Why)) return false;
          Out += ">";
          inText = name == "text";
          break;
        }
        case QXmlStreamReader::EndElement:
          if (skipping == depth) skipping = 0;
          else if (!skipping) Out += "</" + Utf8(FXml.qualifiedName()) + ">";
          inText = false;
          --depth;
          break;
        case QXmlStreamReader::Characters:
          if (inText && !skipping) Escaped(Out, Utf8(FXml.text()), false);
          break;
        default:  // comments, processing instructions: left out
          break;
      }
    }
    if (FXml.hasError() || !rooted) {
      Why = "its drawing cannot be rendered";
      return false;
    }
    return true;
  }

private:
  bool Attributes(const std::string& Element, std::string& Out, std::string& Why) {
    std::string style;
    for (const QXmlStreamAttribute& a : FXml.attributes()) {
      const std::string name = Utf8(a.qualifiedName()), value = Utf8(a.value());
      const std::string_view local = std::string_view(name).substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
      if (local == "href") {
        if (!Reference(Element, value, Why)) return false;
        if (name != "xlink:href") continue;
      } else {
        if (!UrlsAreFragments(value, Why)) return false;
        if (!Listed(kAttributes, name) || value.find('\\') != std::string::npos) continue;
      }
      const std::string* written = &value;
      if (name == "style") {
        if (!RebuildStyle(value, style, Why)) return false;
        written = &style;
      }
      Out += " " + name + "=\"";
      Escaped(Out, *written, true);
      Out += "\"";
    }
    return true;
  }

  // A reference stays when it is a fragment, or an image's data; any other is refused.
  static bool Reference(const std::string& Element, std::string_view Ref, std::string& Why) {
    if (!Ref.empty() && Ref.front() == '#' && Element != "image") return true;
    if (Element == "image" && ImageData(Ref)) return true;
    Why = OutsideReference(Ref);
    return false;
  }

  // Whether the <image> just read holds data that is no PNG or JPEG. Its other references are
  // judged by Attributes.
  bool HoldsUnsoundImage() const {
    for (const QXmlStreamAttribute& a : FXml.attributes()) {
      if (a.name() != u"href" && !a.qualifiedName().endsWith(u":href")) continue;
      const std::string value = Utf8(a.value());
      const std::optional<std::string_view> data = ImageData(value);
      if (!data) continue;
      // Its first bytes are enough: 64 of them, from 88 characters of base64.
      QByteArray head;
      for (char c : *data) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') head += c;
        if (head.size() == 88) break;
      }
      if (!IsPngOrJpeg(QByteArray::fromBase64(head))) return true;
    }
    return false;
  }

  QXmlStreamReader FXml;
};

}  // namespace

String RebuildMetafileSvg(std::string_view Svg, String& Why) {
  Why.clear();
  String out;
  out.reserve(Svg.size());
  if (!TRebuild(Svg).Run(out, Why)) return String();
  return out;
}

bool AcceptMetafileAnswer(std::string_view Answer, TMetafileSvg& Played) {
  if (!ParseMetafileAnswer(Answer, Played)) return false;
  if (!Played.Error.empty()) return true;
  String why;
  String svg = RebuildMetafileSvg(Played.Svg, why);
  if (!why.empty()) {
    Played = TMetafileSvg{};
    Played.Error = why;
    return true;
  }
  Played.Svg = std::move(svg);
  return true;
}
