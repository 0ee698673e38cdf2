#include "OutsideDecoder.h"

#include <string>
#include <vector>

#include "ConverterFiles.h"
#include "Errors.h"
#include "RunAndWait.h"

namespace velquin {

namespace fs = std::filesystem;

void RunEALayer3Decoder(const fs::path& decoderFile, const fs::path& inputFile, const fs::path& wavFile,
                        bool multiChannel, Host& host, std::string_view subject) {
  const auto fail = [&](const std::string& reason) {
    return Error("EDecoderError", subject.empty() ? reason : std::string(subject) + ": " + reason);
  };
  std::error_code ec;
  if (decoderFile.empty() || !fs::is_regular_file(decoderFile, ec))
    throw fail("The EALayer3 decoder is not included in this build");

  TOutputFile wav(wavFile);
  // The decoder runs in its own folder: it gets absolute paths. It must create the WAV itself,
  // so the reserved name is freed for it; whether a file appears then tells the outcome.
  const fs::path output = fs::absolute(wav.TemporaryPath());
  fs::remove(output, ec);
  std::vector<std::string> arguments = {fs::absolute(inputFile).string(), "-w"};
  if (multiChannel) arguments.push_back("-mc");
  arguments.insert(arguments.end(), {"-o", output.string()});
  const TRunResult run = RunAndWait(decoderFile, arguments, host);

  const bool wroteWav = fs::is_regular_file(output, ec) && fs::file_size(output, ec) > 0 && !ec;
  if (!run.Started) throw fail("The EALayer3 decoder could not be started");
  const std::string status = "The EALayer3 decoder ended with status " + std::to_string(run.ExitStatus);
  if (run.ExitStatus != 0) throw fail(wroteWav ? status : status + " and wrote no WAV file");
  if (!wroteWav) throw fail("The EALayer3 decoder wrote no WAV file");
  wav.Commit();
}

}  // namespace velquin
