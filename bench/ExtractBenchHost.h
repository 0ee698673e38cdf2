#pragma once
// The host of the extraction benchmarks.

#include <string>

#include "HeadlessHost.h"

namespace velquin::bench {

// Records nothing, like a window whose pump has nothing to do; the output folder is new, so no
// overwrite question comes up (one would be answered Yes).
class BenchHost : public test::HeadlessHost {
 public:
  void ProgressStart(int, const std::string&) override {}
  void ProgressStep() override {}
  void ProgressEnd() override {}
};

}  // namespace velquin::bench
