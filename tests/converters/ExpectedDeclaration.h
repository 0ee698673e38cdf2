#pragma once
// The bytes every saved declaration starts and ends with, for tests that compare whole files.

#include <string>
#include <string_view>

namespace velquin::test {

// The declaration line and the root's start tag, up to (not including) what follows the tag.
inline constexpr std::string_view kDeclarationHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<AssetDeclaration xmlns=\"uri:ea.com:eala:asset\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
inline constexpr std::string_view kDeclarationTail = "</AssetDeclaration>\r\n";

// A whole declaration file: the head, `afterRootTag` as given, the tail.
inline std::string Declaration(std::string_view afterRootTag) {
  return std::string(kDeclarationHead) + std::string(afterRootTag) + std::string(kDeclarationTail);
}

}  // namespace velquin::test
