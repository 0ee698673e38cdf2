#pragma once
// The asset declaration documents (".xml", ".w3x"): a small element tree built by the converters
// and saved in one fixed text form. The game's asset tools read these files, and the exact bytes
// (declaration line, tab indents, CR LF, the five escapes) are part of the output format, so the
// writer is our own rather than a general XML library.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velquin {

// Namespaces on every declaration's root element "AssetDeclaration".
inline constexpr std::string_view kAssetNamespaceUri = "uri:ea.com:eala:asset";
inline constexpr std::string_view kXmlSchemaInstanceUri = "http://www.w3.org/2001/XMLSchema-instance";

// An element: a name, attributes in the order they were first written, and content nodes (child
// elements, at most one text node, comments) in the order they were added. All texts are UTF-8.
// Every attribute is written whatever its value; a converter that wants one only for some values
// tests the value itself.
class TXmlElement {
 public:
  explicit TXmlElement(std::string name);
  TXmlElement(const TXmlElement&) = delete;
  TXmlElement& operator=(const TXmlElement&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }

  // Appends a child element after the existing content and gives it.
  TXmlElement& NodeNew(std::string name);
  // Appends a comment node; its text is escaped like any other text when saved.
  void AddComment(std::string_view text);

  // The text node: setting it replaces CR LF by LF; an empty text removes the text node.
  void SetValue(std::string_view text);
  void SetValueAsBool(bool value);
  void SetValueAsInt64(int64_t value);
  // The text node's text (empty when there is none).
  std::string Value() const;

  // Appends the attribute, or replaces the value in place when the name is already present.
  void WriteAttributeString(std::string_view name, std::string_view value);
  void WriteAttributeBool(std::string_view name, bool value);  // "true" / "false"
  void WriteAttributeInteger(std::string_view name, int32_t value);
  void WriteAttributeInt64(std::string_view name, int64_t value);
  // Value of an attribute, nullptr when the element has none of that name.
  const std::string* AttributeValue(std::string_view name) const;

  // Attributes plus content nodes: a fresh declaration root already has two.
  size_t NodeCount() const { return FAttributes.size() + FContent.size(); }
  // Content nodes only (child elements, text, comments).
  size_t ContentCount() const { return FContent.size(); }

 private:
  friend class TDeclarationDocument;
  friend class TDeclarationStream;
  struct Attribute {
    std::string Name;
    std::string Value;
  };
  enum class NodeKind { Element, Text, Comment };
  struct Node {
    NodeKind Kind;
    std::string Text;                      // text and comment nodes
    std::unique_ptr<TXmlElement> Element;  // element nodes
  };

  bool HasChildElement() const;
  // Appends this element's text form at `depth` (the number of elements around it).
  void WriteTo(std::string& out, int depth) const;
  // The start tag up to its end: indent, "<", the name and the attributes.
  void WriteTagStart(std::string& out, int depth) const;

  std::string FName;
  std::vector<Attribute> FAttributes;
  std::vector<Node> FContent;
};

// One declaration document: the root "AssetDeclaration" with its "xmlns" and "xmlns:xsi"
// attributes, to which one conversion adds its element.
class TDeclarationDocument {
 public:
  TDeclarationDocument();

  TXmlElement& Root() { return FRoot; }
  const TXmlElement& Root() const { return FRoot; }

  // The saved bytes: UTF-8 without BOM, the declaration line, tab indents, CR LF on every line.
  std::string SaveToString() const;
  // Creates the file or replaces an existing one; fails with the file-create error.
  void SaveToFile(const std::filesystem::path& fileName) const;

 private:
  TXmlElement FRoot;
};

// The text form of a document whose element is too large to hold as one tree: the caller opens
// elements and writes their children one small tree at a time, and the bytes are exactly those
// that SaveToString gives for the whole tree. The text goes to `sink` in pieces of about 1 MiB.
// An opened element's content is the children written until its Close; without any it ends
// as an empty element ("<x/>").
class TDeclarationStream {
 public:
  // Writes the declaration line and opens the document's root (its name and attributes).
  TDeclarationStream(const TDeclarationDocument& document, std::function<void(std::string_view)> sink);

  // Opens element (its name and attributes; content it holds is not written) as the next
  // child of the innermost open element.
  void Open(const TXmlElement& element);
  // Writes element whole as the next child of the innermost open element.
  void Write(const TXmlElement& element);
  // Writes a comment as the next content node of the innermost open element, which is to get
  // child elements too: a first comment follows the start tag on its line, a later one stands
  // on a line of its own (as SaveToString places them).
  void Comment(std::string_view text);
  // Ends the innermost open element.
  void Close();
  // Ends every open element, the root included, and hands the rest of the text to the sink.
  void Finish();

 private:
  struct OpenElement {
    std::string Name;
    bool HasChild;
  };
  // Ends the innermost open element's start tag before its first child.
  void BeginChild();
  void FlushWhenFull();

  std::function<void(std::string_view)> FSink;
  std::string FBuffer;
  std::vector<OpenElement> FOpen;
};

}  // namespace velquin
