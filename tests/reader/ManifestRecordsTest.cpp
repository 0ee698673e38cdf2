#include <gtest/gtest.h>

#include "OrvixManifest.h"

namespace velquin {
namespace {

TEST(ManifestRecords, LayoutsByVersion) {
  EXPECT_EQ(TManifestHeader(5).HeaderSize(), 48);
  EXPECT_EQ(TManifestHeader(7).HeaderSize(), 52);
  EXPECT_EQ(TManifestHeader(8).HeaderSize(), 0);
}

}  // namespace
}  // namespace velquin
