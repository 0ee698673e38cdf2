#pragma once
// What the core needs from the window: a turn for the message queue, the progress protocol,
// the overwrite question and the folder choice. The main window implements it; tests and
// benchmarks use a headless one, so every command runs without a window.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace velquin {

class Host {
 public:
  virtual ~Host() = default;

  // Gives the message queue a turn. Called often inside long walks; implementations must keep
  // it cheap (process events only when some milliseconds have passed since the last time).
  virtual void Pump() = 0;

  virtual void ProgressStart(int stepCount, const std::string& status) = 0;
  virtual void ProgressStep() = 0;
  virtual void ProgressEnd() = 0;
  // Reports the failure (log and error box) and hides the progress display.
  virtual void ProgressError(std::exception_ptr error) = 0;
  virtual void ProgressPause() = 0;
  virtual void ProgressContinue() = 0;

  // The folder dialog; an empty path when the user cancels.
  virtual std::filesystem::path BrowseForFolder(const std::string& title,
                                                const std::filesystem::path& initialFolder) = 0;

  // Answers of the overwrite question, as the confirmation dialog numbers them.
  enum Answer : int { Yes = 6, No = 7, NoToAll = 13, YesToAll = 14 };

  // May the caller write fileName? Asks only when the file exists and no "to All" answer
  // holds; the question shows the paused progress state.
  bool OverwritePrompt(const std::filesystem::path& fileName);

  // Each extraction command sets this at its start; a "to All" answer clears it.
  bool AskOverwrite = false;
  int OverwriteAnswer = 0;

 protected:
  // The modal confirmation; any answer other than the four above counts as no.
  virtual int ConfirmOverwrite(const std::filesystem::path& fileName) = 0;
};

// The turns that per-sample and per-vertex loops give the message queue: each turn is a
// counter step, and only every kTurnsPerPump-th reaches the host, so a decoder that turns
// millions of times spends next to nothing on it. A null host takes no turns.
class PumpCounter {
 public:
  static constexpr unsigned kTurnsPerPump = 256;
  explicit PumpCounter(Host* host) : FHost(host) {}

  void Turn() {
    if (--FLeft != 0) return;
    FLeft = kTurnsPerPump;
    if (FHost) FHost->Pump();
  }

 private:
  Host* FHost;
  unsigned FLeft = 1;  // the first turn reaches the host
};

}  // namespace velquin
