/*
 * Turns element trees into the fixed declaration text, either whole or piece by piece. For a whole
 * document SaveToString puts the declaration line first and WriteTo recurses through the tree, one
 * tab deeper per level. TDeclarationStream shares WriteTagStart and WriteTo but keeps a stack of
 * open elements, whose size gives the indent depth. Its start tags stay unfinished in the buffer
 * until a child, a comment or Close decides how they end. Finish must come last, since text still
 * in the buffer reaches the sink only then.
 */
#include "DeclarationDocument.h"

#include <algorithm>
#include <array>

#include "ConverterFiles.h"
#include "Errors.h"

namespace velquin {

namespace {

constexpr auto kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {'&', '<', '>', '"', '\''}) table[c] = true;
  return table;
}();

// Runs without a character to escape are appended whole: declarations hold millions of numbers.
void AppendEscaped(std::string& out, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The cast keeps bytes of multi-byte UTF-8 characters, which are negative where char is
    // signed, from indexing outside the table.
    if (!kNeedsEscape[static_cast<unsigned char>(c)]) continue;
    // For "a<b" this appends "a" at i = 1, the escape follows, start becomes 2, and the append
    // after the loop adds "b".
    out.append(text.data() + start, i - start);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += "&apos;"; break;
    }
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

void AppendIndent(std::string& out, int depth) { out.append(static_cast<size_t>(depth), '\t'); }

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDeclarationLine = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

void AppendEndTag(std::string& out, std::string_view name) {
  out += "</";
  out += name;
  out += '>';
  out += kLineEnd;
}

}  // namespace

TXmlElement::TXmlElement(std::string name) : FName(std::move(name)) {}

TXmlElement& TXmlElement::NodeNew(std::string name) {
  // The element lives on the heap, so the reference given here stays valid when later additions
  // make FContent move its nodes.
  FContent.push_back({NodeKind::Element, {}, std::make_unique<TXmlElement>(std::move(name))});
  return *FContent.back().Element;
}

void TXmlElement::AddComment(std::string_view text) {
  FContent.push_back({NodeKind::Comment, std::string(text), nullptr});
}

void TXmlElement::SetValue(std::string_view text) {
  const auto textNode =
      std::find_if(FContent.begin(), FContent.end(), [](const Node& n) { return n.Kind == NodeKind::Text; });
  if (text.empty()) {
    if (textNode != FContent.end()) FContent.erase(textNode);
    return;
  }
  std::string value;
  value.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the CR of a CR LF pair is dropped; a CR on its own stays in the text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    value += text[i];
  }
  // An existing text node keeps its place among the children; a new one goes to the end.
  if (textNode != FContent.end())
    textNode->Text = std::move(value);
  else
    FContent.push_back({NodeKind::Text, std::move(value), nullptr});
}

void TXmlElement::SetValueAsBool(bool value) { SetValue(value ? "true" : "false"); }
void TXmlElement::SetValueAsInt64(int64_t value) { SetValue(std::to_string(value)); }

std::string TXmlElement::Value() const {
  for (const Node& n : FContent)
    if (n.Kind == NodeKind::Text) return n.Text;
  return {};
}

void TXmlElement::WriteAttributeString(std::string_view name, std::string_view value) {
  for (Attribute& a : FAttributes) {
    if (a.Name == name) {
      a.Value = value;
      return;
    }
  }
  FAttributes.push_back({std::string(name), std::string(value)});
}

void TXmlElement::WriteAttributeBool(std::string_view name, bool value) {
  WriteAttributeString(name, value ? "true" : "false");
}

void TXmlElement::WriteAttributeInteger(std::string_view name, int32_t value) {
  WriteAttributeString(name, std::to_string(value));
}

void TXmlElement::WriteAttributeInt64(std::string_view name, int64_t value) {
  WriteAttributeString(name, std::to_string(value));
}

const std::string* TXmlElement::AttributeValue(std::string_view name) const {
  for (const Attribute& a : FAttributes)
    if (a.Name == name) return &a.Value;
  return nullptr;
}

bool TXmlElement::HasChildElement() const {
  return std::any_of(FContent.begin(), FContent.end(), [](const Node& n) { return n.Kind == NodeKind::Element; });
}

void TXmlElement::WriteTagStart(std::string& out, int depth) const {
  AppendIndent(out, depth);
  out += '<';
  out += FName;
  for (const Attribute& a : FAttributes) {
    out += ' ';
    out += a.Name;
    out += "=\"";
    // Only values are escaped; element and attribute names go out as given, so callers must pass
    // valid XML names.
    AppendEscaped(out, a.Value);
    out += '"';
  }
}

// Without child elements the content stays on one line, as in "<a>text</a>", because line breaks
// and tabs there would become part of the text. With them, each nested call ends its own line.
void TXmlElement::WriteTo(std::string& out, int depth) const {
  WriteTagStart(out, depth);
  if (FContent.empty()) {
    out += "/>";
    out += kLineEnd;
    return;
  }
  out += '>';
  // With child elements every node stands on its own line, except that a first text or
  // comment node follows the start tag directly.
  const bool block = HasChildElement();
  for (size_t i = 0; i < FContent.size(); ++i) {
    const Node& n = FContent[i];
    if (n.Kind == NodeKind::Element) {
      // Only the start tag's line is still open here; after any earlier node the line has already
      // been ended.
      if (i == 0) out += kLineEnd;
      n.Element->WriteTo(out, depth + 1);
      continue;
    }
    if (block && i > 0) AppendIndent(out, depth + 1);
    if (n.Kind == NodeKind::Comment) {
      out += "<!--";
      AppendEscaped(out, n.Text);
      out += "-->";
    } else {
      AppendEscaped(out, n.Text);
    }
    if (block) out += kLineEnd;
  }
  if (block) AppendIndent(out, depth);
  AppendEndTag(out, FName);
}

TDeclarationDocument::TDeclarationDocument() : FRoot("AssetDeclaration") {
  FRoot.WriteAttributeString("xmlns", kAssetNamespaceUri);
  FRoot.WriteAttributeString("xmlns:xsi", kXmlSchemaInstanceUri);
}

std::string TDeclarationDocument::SaveToString() const {
  std::string out(kDeclarationLine);
  FRoot.WriteTo(out, 0);
  return out;
}

void TDeclarationDocument::SaveToFile(const std::filesystem::path& fileName) const {
  const std::string text = SaveToString();
  WriteOutputFile(fileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

namespace {
constexpr size_t kStreamPiece = 1024 * 1024;
}  // namespace

TDeclarationStream::TDeclarationStream(const TDeclarationDocument& document,
                                       std::function<void(std::string_view)> sink)
    : FSink(std::move(sink)) {
  // The quarter on top leaves room for the element that carries the buffer past the limit, since
  // the size is checked only after it has been appended.
  FBuffer.reserve(kStreamPiece + kStreamPiece / 4);
  FBuffer += kDeclarationLine;
  Open(document.Root());
}

// Does nothing while the root itself is being opened, or when an earlier child or comment has
// already ended the tag.
void TDeclarationStream::BeginChild() {
  if (FOpen.empty() || FOpen.back().HasChild) return;
  FBuffer += '>';
  FBuffer += kLineEnd;
  FOpen.back().HasChild = true;
}

void TDeclarationStream::FlushWhenFull() {
  if (FBuffer.size() < kStreamPiece) return;
  // The sink gets a view of FBuffer, which is cleared right afterwards, so it must use or copy the
  // text before it returns.
  FSink(FBuffer);
  FBuffer.clear();
}

void TDeclarationStream::Open(const TXmlElement& element) {
  BeginChild();
  // Written before the push, so the depth counts only the elements around this one: 0 for the
  // root, 1 for its children.
  element.WriteTagStart(FBuffer, static_cast<int>(FOpen.size()));
  FOpen.push_back({element.Name(), false});
}

void TDeclarationStream::Write(const TXmlElement& element) {
  BeginChild();
  element.WriteTo(FBuffer, static_cast<int>(FOpen.size()));
  FlushWhenFull();
}

void TDeclarationStream::Comment(std::string_view text) {
  // Needs an open element, so it can't be called after Finish.
  OpenElement& element = FOpen.back();
  if (element.HasChild) {
    AppendIndent(FBuffer, static_cast<int>(FOpen.size()));
  } else {
    FBuffer += '>';
    // Stops the next child from ending the start tag again; the line end it would have added is
    // written after the comment.
    element.HasChild = true;
  }
  FBuffer += "<!--";
  AppendEscaped(FBuffer, text);
  FBuffer += "-->";
  FBuffer += kLineEnd;
}

void TDeclarationStream::Close() {
  const OpenElement& element = FOpen.back();
  if (element.HasChild) {
    // The element being closed is still on the stack, hence the minus one: with root and one child
    // open, the child's end tag gets one tab.
    AppendIndent(FBuffer, static_cast<int>(FOpen.size()) - 1);
    AppendEndTag(FBuffer, element.Name);
  } else {
    FBuffer += "/>";
    FBuffer += kLineEnd;
  }
  // `element` refers into FOpen, so its name has to be written before this.
  FOpen.pop_back();
  FlushWhenFull();
}

void TDeclarationStream::Finish() {
  while (!FOpen.empty()) Close();
  // Hands over what is left below the piece size; a second Finish finds no open element and an
  // empty buffer, and does nothing.
  if (!FBuffer.empty()) FSink(FBuffer);
  FBuffer.clear();
}

}  // namespace velquin
