#pragma once
// The outside EALayer3 decoder that turns sounds and music tracks of that codec into WAV files.

#include <filesystem>
#include <string_view>

namespace velquin {

class Host;

// Runs decoderFile as `<inputFile> -w [-mc] -o <temporary WAV>` and puts the WAV it wrote at
// wavFile whole (the temporary file lies beside wavFile and is renamed into place), so an old
// wavFile stays as it was unless the decoder succeeded. Fails with "EDecoderError" and the
// message "<subject>: <reason>" when there is no decoder program, when it cannot be started,
// when it ends with a status other than 0, or when it wrote no WAV file.
void RunEALayer3Decoder(const std::filesystem::path& decoderFile, const std::filesystem::path& inputFile,
                        const std::filesystem::path& wavFile, bool multiChannel, Host& host,
                        std::string_view subject);

}  // namespace velquin
