#pragma once
// What the extraction command tests share: a stream written by the builder and opened, a
// headless window that chooses the output folder, and readers of what a run wrote there.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ExtractSources.h"
#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"

namespace velquin::test {

class ExtractCommandTest : public ::testing::Test {
 protected:
  ExtractCommandTest() { std::filesystem::create_directories(Out()); }

  // Writes the stream (`adjust` may change its layout first) and opens it.
  void Open(std::vector<BuiltAsset> assets, uint16_t version = 7, const std::function<void(StreamSpec&)>& adjust = {}) {
    StreamSpec layout;
    layout.Version = version;
    layout.Assets = std::move(assets);
    if (adjust) adjust(layout);
    WriteStream(ManifestFile(), layout);
    HeadlessHost opening;
    State = LoadManifest(ManifestFile(), opening);
    Host.ChosenFolder = Out();
  }

  // The list items of the assets at these manifest indexes, in this order; all of them.
  std::vector<const TAssetIndex*> Items(const std::vector<uint32_t>& selection) const {
    std::vector<const TAssetIndex*> items;
    for (const uint32_t index : selection) items.push_back(State.AssetNameList.at(index).Index.get());
    return items;
  }
  std::vector<const TAssetIndex*> AllItems() const {
    std::vector<const TAssetIndex*> items;
    for (const auto& entry : State.AssetNameList) items.push_back(entry.Index.get());
    return items;
  }

  std::filesystem::path ManifestFile() const { return Dir / "stream.manifest"; }
  std::filesystem::path Out() const { return Dir / "out"; }
  std::set<std::string> Written() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Out())) names.insert(entry.path().filename().string());
    return names;
  }
  Bytes Read(const std::string& name) const { return ReadFileBytes(Out() / name); }
  std::string Text(const std::string& name) const {
    const Bytes bytes = Read(name);
    return std::string(bytes.begin(), bytes.end());
  }

  TempDir Dir;
  ManifestState State;
  HeadlessHost Host;
  TExtractSettings Settings{Dir.Path() / "last", Dir.Path() / "bin" / "decoder"};
};

}  // namespace velquin::test
