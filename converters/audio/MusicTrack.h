#pragma once
// "PathMusicTrack": a music container in the asset's cdata file, one or more EALayer3-coded
// tracks behind a header, a table of entries and a table of per-track sound headers. Each track
// becomes <ID>_<n>.wav through the outside decoder; no declaration is written. The container is
// read by position alone: no offset stored in it is followed.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velquin {

class Host;
struct TSourceAsset;

struct TPathMusicTrackHeader {
  uint32_t Unknown1 = 0;
  uint32_t EntryCount = 0;
  uint32_t Unknown2 = 0, Unknown3 = 0, Unknown4 = 0, Unknown5 = 0, Unknown6 = 0, Unknown7 = 0, Unknown8 = 0,
           Unknown9 = 0;
};

struct TPathMusicTrackEntry {
  uint32_t Hash = 0;
  uint32_t EntryIndex = 0;
  uint32_t FileHeaderOffset = 0;
  uint32_t FileDataOffset = 0;
  uint32_t FileDataOffsetFactor = 0;
  // Bytes of the track's coded data.
  uint32_t EntrySize = 0;
  uint32_t Unknown = 0;
};

struct TPathMusicTrackFileHeader {
  uint8_t CompressionType = 0;
  uint8_t ChannelCount = 0;
  uint16_t SampleRate = 0;
  uint32_t SampleCount = 0;
  uint32_t Unknown1 = 0;
  uint32_t Unknown2 = 0;
};

struct TPathMusicTrack {
  TPathMusicTrackHeader Header;
  std::vector<TPathMusicTrackEntry> Entries;
  std::vector<TPathMusicTrackFileHeader> FileHeaders;
  // The first track's first byte: behind the file headers and the groups of zero filler.
  uint64_t DataStart = 0;
};

// Reads the header (40 bytes), the entries (28 bytes each), the file headers (16 bytes each,
// from the next multiple of 256) and passes the filler groups (16 bytes each, beginning with a
// zero word), pumping once per group. A container too short for any of them fails with "Stream
// read error" before anything is allocated for the tables.
TPathMusicTrack ReadPathMusicTrack(std::span<const uint8_t> container, Host* host = nullptr);

// Hands each track's coded data to `visit` in order, track 0 first. Between two tracks lies
// either nothing (the next track's first word is not 0) or a gap of 64 bytes beginning with a
// zero word. A track or gap word beyond the container's end fails with "Stream read error" when
// it is reached, after the tracks before it were visited.
void ForEachMusicTrack(const TPathMusicTrack& music, std::span<const uint8_t> container,
                       const std::function<void(uint32_t, std::span<const uint8_t>)>& visit);

// The "PathMusicTrack" row of Extract Sources: every track through the outside decoder into
// <ID>_<n>.wav, each after its own overwrite question. A decoder that is missing, cannot start,
// fails or writes no WAV file fails with an error naming the asset and the track.
void ConvertPathMusicTrack(TSourceAsset& asset);

}  // namespace velquin
