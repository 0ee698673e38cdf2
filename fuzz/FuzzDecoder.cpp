// A stand-in for the outside EALayer3 decoder, so the extraction harnesses reach the running of
// the decoder and every outcome the program must handle. Called as the program calls the real
// one, `<input> -w [-mc] -o <wav>`; what it does is chosen by the last byte of its input file
// (0 for an empty or missing file), taken modulo 6:
//   0  writes "RIFF" and the input to <wav>, ends with status 0
//   1  writes nothing, ends with status 0
//   2  writes an empty <wav>, ends with status 0
//   3  writes "RIFF" to <wav>, ends with status 2
//   4  writes nothing, ends with status 1
//   5  ends by the signal SIGKILL
// Built without the sanitizers: it runs once per sound or track.

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> input{std::istreambuf_iterator<char>(in), {}};
  std::string wav;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-o") == 0) wav = argv[i + 1];
  if (wav.empty()) return 64;
  const auto write = [&](bool withInput) {
    std::ofstream out(wav, std::ios::binary);
    out << "RIFF";
    if (withInput) out.write(input.data(), static_cast<std::streamsize>(input.size()));
  };
  switch ((input.empty() ? 0 : static_cast<unsigned char>(input.back())) % 6) {
    case 0: write(true); return 0;
    case 1: return 0;
    case 2: std::ofstream(wav, std::ios::binary); return 0;
    case 3: write(false); return 2;
    case 4: return 1;
    default: std::raise(SIGKILL); return 0;
  }
}
