// Build step: refuses a known-name data file whose form is wrong, so the program never ships one.
#include <fstream>
#include <iostream>
#include <sstream>

#include "KnownNameFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: CheckKnownNames <data file> <stamp file>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    const auto slots = velquin::ParseKnownNameFile(text.str());
    std::ofstream(argv[2]) << slots.Hashes.size() << " slots\n";
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
