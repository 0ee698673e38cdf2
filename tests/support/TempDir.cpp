/*
 * mkdtemp creates the folder and writes its unique name into the pattern; the destructor deletes
 * that path recursively and ignores errors.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace velquin::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velquin-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  FPath = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

}  // namespace velquin::test
