/*
 * Pins the exact bytes a declaration document is saved as, and the counting and file handling
 * around it. Table cases fill the root of a fresh document and compare SaveToString with a whole
 * expected file; a further test sends the same content through TDeclarationStream and demands the
 * same text. The remaining tests cover node counts, replacing an existing file and the error for a
 * folder that does not exist.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "DeclarationDocument.h"
#include "ExpectedDeclaration.h"
#include "Errors.h"
#include "TempDir.h"

namespace velquin {
namespace {

using test::Declaration;

// One row of the table. Build receives the root of an empty document, and Expected is the complete
// file, head and tail included. Name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct TextFormCase {
  const char* Name;
  std::function<void(TXmlElement& root)> Build;
  std::string Expected;
};

class TextForm : public ::testing::TestWithParam<TextFormCase> {};

TEST_P(TextForm, SavesExactBytes) {
  TDeclarationDocument document;
  GetParam().Build(document.Root());
  EXPECT_EQ(document.SaveToString(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, TextForm,
    ::testing::Values(
        TextFormCase{"Texture",
                     [](TXmlElement& root) {
                       TXmlElement& e = root.NodeNew("Texture");
                       e.WriteAttributeString("id", "t");
                       e.WriteAttributeString("File", "t.dds");
                       e.WriteAttributeString("OutputFormat", "DXT5");
                       e.WriteAttributeBool("GenerateMipMaps", false);
                     },
                     Declaration("\r\n\t<Texture id=\"t\" File=\"t.dds\" OutputFormat=\"DXT5\" "
                                 "GenerateMipMaps=\"false\"/>\r\n")},
        TextFormCase{"AttributeEscapesAndUtf8",
                     [](TXmlElement& root) {
                       TXmlElement& e = root.NodeNew("E");
                       // All five special characters are escaped in attribute values, the
                       // apostrophe included, although the value stands in double quotes.
                       e.WriteAttributeString("v", "a\"b&c<d>e'f");
                       // The literal is split after \x9F because a hex escape takes every hex
                       // digit that follows, and the "e" would become part of it. The UTF-8 bytes
                       // are saved unchanged.
                       e.WriteAttributeString("n", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
                       // Tab, CR and LF go into an attribute as they are. Element text differs:
                       // there CR LF becomes LF, while a lone CR stays.
                       e.WriteAttributeString("raw", "x\ty\r\nz");
                     },
                     Declaration("\r\n\t<E v=\"a&quot;b&amp;c&lt;d&gt;e&apos;f\" n=\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\" "
                                 "raw=\"x\ty\r\nz\"/>\r\n")},
        TextFormCase{"EmptyTextRemovesTextNode",
                     [](TXmlElement& root) {
                       TXmlElement& e = root.NodeNew("Name");
                       e.SetValue("abc");
                       // Setting an empty value drops the text set before, so the element closes
                       // itself as <Name/>, just like one that never had text.
                       e.SetValue("");
                       root.NodeNew("Never").SetValue("");
                     },
                     Declaration("\r\n\t<Name/>\r\n\t<Never/>\r\n")},
        TextFormCase{"AttributeWrittenTwiceKeepsFirstPlace",
                     [](TXmlElement& root) {
                       TXmlElement& e = root.NodeNew("E");
                       e.WriteAttributeString("A", "1");
                       e.WriteAttributeInteger("B", -2);
                       // The second write replaces the value "1" but keeps A ahead of B. The
                       // number is the largest signed 64-bit value, so a narrower conversion would
                       // show.
                       e.WriteAttributeInt64("A", 9223372036854775807LL);
                     },
                     Declaration("\r\n\t<E A=\"9223372036854775807\" B=\"-2\"/>\r\n")},
        TextFormCase{"CommentsFirstOnTagLineLaterOnOwnLine",
                     [](TXmlElement& root) {
                       // With nothing before it in the root, this comment follows the start tag
                       // directly, without a line break. Comment text is escaped like attribute
                       // text.
                       root.AddComment(" frames > 0 & \"q\" ");
                       TXmlElement& h = root.NodeNew("W3DHierarchy");
                       h.WriteAttributeString("id", "h");
                       h.AddComment(" Pivot 0 ");
                       h.NodeNew("Pivot").WriteAttributeString("Name", "ROOTTRANSFORM");
                       // A child already stands before this comment, so it gets a line of its own
                       // at the children's indentation.
                       h.AddComment(" Pivot 1 ");
                       TXmlElement& p = h.NodeNew("Pivot");
                       p.WriteAttributeString("Name", "B");
                       p.NodeNew("Translation").WriteAttributeString("X", "1.000000");
                     },
                     Declaration("<!-- frames &gt; 0 &amp; &quot;q&quot; -->\r\n"
                                 "\t<W3DHierarchy id=\"h\"><!-- Pivot 0 -->\r\n"
                                 "\t\t<Pivot Name=\"ROOTTRANSFORM\"/>\r\n"
                                 "\t\t<!-- Pivot 1 -->\r\n"
                                 "\t\t<Pivot Name=\"B\">\r\n"
                                 "\t\t\t<Translation X=\"1.000000\"/>\r\n"
                                 "\t\t</Pivot>\r\n"
                                 "\t</W3DHierarchy>\r\n")},
        TextFormCase{"TextCrLfBecomesLf",
                     [](TXmlElement& root) { root.NodeNew("Value").SetValue("a\r\nb\rc\n<d>"); },
                     Declaration("\r\n\t<Value>a\nb\rc\n&lt;d&gt;</Value>\r\n")},
        TextFormCase{"TextBesideChildElementsAndLateAttributes",
                     [](TXmlElement& root) {
                       TXmlElement& before = root.NodeNew("Before");
                       before.SetValue("old");
                       before.NodeNew("C");
                       before.SetValue("first");  // replaced in place: stays before C
                       // An attribute written after the content still lands in the start tag.
                       before.WriteAttributeString("late", "1");
                       TXmlElement& after = root.NodeNew("After");
                       after.NodeNew("C");
                       // Text that follows a child element goes on its own indented line, whereas
                       // text at the start of an element stays beside the tag.
                       after.SetValueAsInt64(-5);
                       // A comment and text without child elements stay on one line with both
                       // tags.
                       TXmlElement& inline_ = root.NodeNew("Inline");
                       inline_.AddComment("c");
                       inline_.SetValueAsBool(true);
                     },
                     Declaration("\r\n\t<Before late=\"1\">first\r\n\t\t<C/>\r\n\t</Before>\r\n"
                                 "\t<After>\r\n\t\t<C/>\r\n\t\t-5\r\n\t</After>\r\n"
                                 "\t<Inline><!--c-->true</Inline>\r\n")}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST(DeclarationStream, CommentsStandWhereTheWholeTreePutsThem) {
  const std::string expected = Declaration("<!-- first &gt; -->\r\n"
                                           "\t<A n=\"1\"><!-- inner -->\r\n"
                                           "\t\t<B/>\r\n"
                                           "\t</A>\r\n"
                                           "\t<!-- later -->\r\n"
                                           "\t<C/>\r\n");
  TDeclarationDocument tree;
  tree.Root().AddComment(" first > ");
  TXmlElement& a = tree.Root().NodeNew("A");
  a.WriteAttributeString("n", "1");
  a.AddComment(" inner ");
  a.NodeNew("B");
  tree.Root().AddComment(" later ");
  tree.Root().NodeNew("C");
  EXPECT_EQ(tree.SaveToString(), expected);

  // The stream takes its root from a document without content. The callback appends each piece to
  // text, which must therefore be declared before the stream and outlive it.
  TDeclarationDocument empty;
  std::string text;
  TDeclarationStream out(empty, [&text](std::string_view piece) { text += piece; });
  out.Comment(" first > ");
  TXmlElement openA("A");
  // Set before Open, so that the start tag can carry it.
  openA.WriteAttributeString("n", "1");
  out.Open(openA);
  out.Comment(" inner ");
  // Write emits a complete element, while Open leaves A open until the matching Close; B therefore
  // ends up inside A and C beside it.
  out.Write(TXmlElement("B"));
  out.Close();
  out.Comment(" later ");
  out.Write(TXmlElement("C"));
  // The text is compared only after Finish, when the root's end tag must be there too.
  out.Finish();
  EXPECT_EQ(text, expected);
}

TEST(DeclarationDocument, NodeCountCountsAttributesAndContent) {
  TDeclarationDocument document;
  TXmlElement& root = document.Root();
  // A new root already holds its two namespace attributes, which NodeCount includes and
  // ContentCount leaves out.
  EXPECT_EQ(root.NodeCount(), 2u);
  EXPECT_EQ(root.ContentCount(), 0u);
  root.WriteAttributeString("xmlns", "other");  // replaced, not added
  EXPECT_EQ(root.NodeCount(), 2u);
  root.AddComment("x");
  TXmlElement& e = root.NodeNew("E");
  // Two attributes, the comment and E make 4.
  EXPECT_EQ(root.NodeCount(), 4u);
  e.SetValue("a");
  e.SetValue("b");
  e.WriteAttributeString("k", "v");
  // The second SetValue replaced the first text, so there is one text node plus the attribute k.
  EXPECT_EQ(e.NodeCount(), 2u);
  EXPECT_EQ(e.Value(), "b");
  ASSERT_NE(e.AttributeValue("k"), nullptr);
  EXPECT_EQ(*e.AttributeValue("k"), "v");
  EXPECT_EQ(e.AttributeValue("missing"), nullptr);
}

// Binary mode keeps CR LF from being translated on Windows, which would spoil the byte comparison.
// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(DeclarationDocument, SaveToFileReplacesWholeFile) {
  test::TempDir dir;
  const auto path = dir / "t.xml";
  // The old content is longer than the new, so leftover bytes would show if the file were
  // overwritten without being cut. The temporary stream closes at the end of this statement,
  // before SaveToFile opens the path.
  std::ofstream(path, std::ios::binary) << std::string(1000, 'x');
  TDeclarationDocument document;
  document.Root().NodeNew("Texture").WriteAttributeString("id", "t");
  document.SaveToFile(path);
  EXPECT_EQ(ReadFile(path), Declaration("\r\n\t<Texture id=\"t\"/>\r\n"));
}

TEST(DeclarationDocument, SaveToFileInMissingFolderFails) {
  test::TempDir dir;
  TDeclarationDocument document;
  try {
    document.SaveToFile(dir / "missing" / "t.xml");
    // Reached only if saving did not throw; FAIL records the failure and leaves the test.
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.ClassName(), "EFCreateError");
    EXPECT_NE(std::string(e.what()).find("t.xml"), std::string::npos);
  }
}

}  // namespace
}  // namespace velquin
