#include <gtest/gtest.h>

#include "HeadlessHost.h"
#include "ManifestState.h"
#include "StreamBuilder.h"
#include "TempDir.h"

namespace velquin {
namespace {

// Damaged manifests must fail with the reader's own errors, never crash, read outside a buffer
// or allocate without bound. Runs under the sanitizers in CI.
TEST(DamagedManifest, RandomDamageGivesErrorsOnly) {
  test::TempDir dir;
  test::StreamSpec layout;
  layout.Version = 7;
  const std::string referenced("\x02p\0\x01q\0", 6);
  layout.ReferencedManifestNames.assign(referenced.begin(), referenced.end());
  for (uint32_t i = 0; i < 6; ++i) {
    auto a = test::MakeAsset("Type" + std::to_string(i % 2), "Name" + std::to_string(i), 10 + i % 2, 20 + i);
    a.References = {{10, 21}, {11, 99}};
    a.SourceFileName = "src" + std::to_string(i);
    a.Instance = Bytes(i, 1);
    layout.Assets.push_back(a);
  }
  const Bytes good = test::BuildManifestBytes(layout);
  const auto file = dir / "damaged.manifest";
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  test::HeadlessHost host;
  int opened = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes = good;
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int c = 0; c < changes; ++c) {
      const size_t at = next() % bytes.size();
      // Favour the header and the first entries, where counts, sizes and offsets live.
      const size_t where = (next() % 3 == 0) ? at : at % 160;
      bytes[where] = static_cast<uint8_t>(next() >> 13);
    }
    if (next() % 5 == 0) bytes.resize(next() % bytes.size());
    test::WriteFileBytes(file, bytes);
    try {
      const ManifestState state = LoadManifest(file, host);
      ++opened;
      ASSERT_EQ(state.AssetNameList.size(), state.AssetCount());
      for (uint32_t i = 0; i < state.AssetCount(); ++i) {
        const auto asset = state.Asset(i);
        TReferenceNames names;
        try {
          state.GetAssetNames(*asset, names);
        } catch (const Error&) {
        }
        try {
          state.SourceFileName(*asset);
        } catch (const Error&) {
        }
        state.DataPosition(i, DataFile::Import);
      }
    } catch (const Error&) {
    }
  }
  EXPECT_GT(opened, 100);  // the damage must not only hit the version probe
}

}  // namespace
}  // namespace velquin
