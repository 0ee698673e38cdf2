// A stress check of the sound preview's player, not a timed benchmark: several processes at
// once play a short sound to its end through TSoundPlayer, again and again, on a PulseAudio
// server of this program's own with a null sink, while busy processes keep every core loaded.
// Each end of the sound is left in turn the ways the window leaves it: stopped there, started
// again by the loop, unloaded for another selection, and the player deleted as when the window
// closes. Each process's outcome is printed: ended, crashed or aborted by a signal, hung (no
// play ended for the stall time), or failed (no device took a play).
//
//   velquin_sound_stress [--processes N] [--plays M] [--busy K] [--stall SECONDS] [--ms MS]
//
// Defaults: N and K the number of cores, M 150, a stall of 60 s, a sound of 100 ms. Exits 0
// when every process ended with all its plays.

#include <QCoreApplication>
#include <QTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessHost.h"
#include "SoundBuilder.h"
#include "SoundPlayer.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "audio/AudioFile.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kRate = 44100;
// Between a play's end and the next play, but for the loop's.
constexpr int kIdleMs = 20;

// Exit codes of a playing process besides 0.
constexpr int kSilentPlay = 3;
constexpr int kLoadFailed = 4;

struct TOptions {
  int Processes = 0;
  int Plays = 150;
  int SoundMs = 100;
  int Busy = 0;
  int StallSeconds = 60;
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  options.Processes = cores;
  options.Busy = cores;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a number\n", name.c_str());
      std::exit(2);
    }
    const int value = std::atoi(argv[++i]);
    if (name == "--processes") options.Processes = value;
    else if (name == "--plays") options.Plays = value;
    else if (name == "--busy") options.Busy = value;
    else if (name == "--stall") options.StallSeconds = value;
    else if (name == "--ms") options.SoundMs = value;
    else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      std::exit(2);
    }
  }
  if (options.Processes < 1 || options.Plays < 1 || options.Busy < 0 || options.StallSeconds < 1 ||
      options.SoundMs < 1 || options.SoundMs > 60000) {
    std::fprintf(stderr, "the counts must be positive\n");
    std::exit(2);
  }
  return options;
}

// What a playing process shares with this one.
struct TShared {
  // Ends of the sound reached so far.
  std::atomic<int> Ended{0};
  // Its first play has started: the process has reached the sound server.
  std::atomic<bool> Started{false};
};

// One playing process: `plays` ends of the sound, each counted as it is reached.
int PlayToTheEnd(const fs::path& wav, int plays, TShared& shared) {
  std::atomic<int>& ended = shared.Ended;
  int argc = 1;
  char name[] = "velquin_sound_stress";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  velquin::test::HeadlessHost host;
  auto player = std::make_unique<TSoundPlayer>();
  int silent = 0;
  const auto play = [&] {
    player->Play();
    if (!player->Audible()) ++silent;
  };
  try {
    player->Load(wav, &host);
  } catch (...) {
    return kLoadFailed;
  }
  // As the window's 1 ms timer watches for the end.
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (player->State() != TSoundPlayer::TState::Playing || player->Position() != player->Duration()) return;
    const int done = ended.fetch_add(1) + 1;
    if (done == plays) {
      player->Stop();
      watch.stop();
      app.quit();
      return;
    }
    switch (done % 4) {
      case 0:  // the loop: back to the start at once
        player->SetPosition(0);
        play();
        return;
      case 1:  // stopped at the end
        player->Stop();
        player->SetPosition(0);
        break;
      case 2:  // another selection, then this sound selected again
        player->Stop();
        player->Unload();
        player->Load(wav, &host);
        break;
      case 3:  // the window closes, and a new one opens
        player->Stop();
        player->Unload();
        player.reset();
        player = std::make_unique<TSoundPlayer>();
        player->Load(wav, &host);
        break;
    }
    // Idle for a moment, as the window is until the next click: what the sound server still
    // sends about the old run arrives meanwhile.
    QTimer::singleShot(kIdleMs, play);
  });
  play();
  shared.Started = true;
  watch.start();
  app.exec();
  player.reset();
  return silent ? kSilentPlay : 0;
}

pid_t Fork(const std::function<int()>& child) {
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::_Exit(child());
  }
  return pid;
}

// The process has ended; it is left to be waited for.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A PulseAudio server with a null sink, reached at the socket in `runtime`.
pid_t StartSoundServer(const fs::path& runtime) {
  const std::string socket = (runtime / "native").string();
  const std::string loadSink = "--load=module-null-sink sink_name=velquin_null";
  const std::string loadSocket = "--load=module-native-protocol-unix socket=" + socket;
  std::vector<std::string> args = {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                   "-n", loadSink, loadSocket};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (runtime / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "pulseaudio", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    std::fprintf(stderr, "cannot start pulseaudio: %s\n", std::strerror(failed));
    std::exit(2);
  }
  for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!fs::exists(socket)) {
    std::fprintf(stderr, "the sound server did not start; see %s\n", (runtime / "server.log").c_str());
    kill(pid, SIGKILL);
    std::exit(2);
  }
  setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  return pid;
}

enum class TOutcome { Ended, Crashed, Aborted, Hung, Failed };

TOutcome OutcomeOf(int status, bool hung) {
  if (hung) return TOutcome::Hung;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? TOutcome::Ended : TOutcome::Failed;
  return WTERMSIG(status) == SIGABRT ? TOutcome::Aborted : TOutcome::Crashed;
}

std::string OutcomeText(int status, bool hung) {
  switch (OutcomeOf(status, hung)) {
    case TOutcome::Ended: return "ended";
    case TOutcome::Hung: return "hung";
    case TOutcome::Failed:
      switch (WEXITSTATUS(status)) {
        case kSilentPlay: return "failed: no sound device took a play";
        case kLoadFailed: return "failed: the sound did not load";
        default: return "failed with exit code " + std::to_string(WEXITSTATUS(status));
      }
    case TOutcome::Crashed:
    case TOutcome::Aborted: break;
  }
  const int signal = WTERMSIG(status);
  return std::string(signal == SIGABRT ? "aborted" : "crashed") + " by signal " + std::to_string(signal) + " (" +
         strsignal(signal) + ")";
}

}  // namespace

int main(int argc, char** argv) {
  const TOptions options = ParseOptions(argc, argv);
  velquin::test::TempDir dir;
  fs::permissions(dir.Path(), fs::perms::owner_all);
  const fs::path wav = dir / "tone.wav";
  {
    const auto tone = velquin::test::Tone(440, kRate, kRate / 1000 * static_cast<uint32_t>(options.SoundMs), 1);
    velquin::Bytes bytes = velquin::WAVHeader(1, kRate, static_cast<uint32_t>(tone.size() * 2));
    for (const int16_t sample : tone) velquin::AppendU16(bytes, static_cast<uint16_t>(sample));
    velquin::test::WriteFileBytes(wav, bytes);
  }
  const pid_t server = StartSoundServer(dir.Path());

  auto* shared = static_cast<TShared*>(mmap(nullptr, sizeof(TShared) * options.Processes, PROT_READ | PROT_WRITE,
                                            MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (shared == MAP_FAILED) {
    std::perror("mmap");
    return 2;
  }
  struct TPlaying {
    pid_t Pid = 0;
    // Where the process's messages go.
    fs::path Log;
    bool Done = false;
    bool Hung = false;
    int Status = 0;
    int LastCount = 0;
    Clock::time_point LastEnd;
  };
  const auto start = Clock::now();
  std::vector<TPlaying> playing(static_cast<size_t>(options.Processes));
  for (int i = 0; i < options.Processes; ++i) {
    new (&shared[i]) TShared;
    const fs::path log = playing[static_cast<size_t>(i)].Log = dir / ("player-" + std::to_string(i) + ".log");
    playing[static_cast<size_t>(i)].Pid = Fork([&, i, log] {
      // Qt's and the sound library's messages go to a file of the process's own.
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) dup2(fd, 2);
      return PlayToTheEnd(wav, options.Plays, shared[i]);
    });
    playing[static_cast<size_t>(i)].LastEnd = Clock::now();
    // One process reaches the server at a time, and all before the load: connections that
    // come all at once are refused at times (pa_context_connect fails), which would measure
    // only the server.
    while (!shared[i].Started && !HasEnded(playing[static_cast<size_t>(i)].Pid) &&
           Clock::now() - playing[static_cast<size_t>(i)].LastEnd < std::chrono::seconds(options.StallSeconds))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::vector<pid_t> busy;
  for (int i = 0; i < options.Busy; ++i)
    busy.push_back(Fork([] {
      for (uint64_t spin = 0;; ++spin) asm volatile("" : "+r"(spin));
      return 0;
    }));

  for (size_t left = playing.size(); left > 0;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (size_t i = 0; i < playing.size(); ++i) {
      TPlaying& p = playing[i];
      if (p.Done) continue;
      const int count = shared[i].Ended.load();
      if (count != p.LastCount) {
        p.LastCount = count;
        p.LastEnd = Clock::now();
      }
      if (waitpid(p.Pid, &p.Status, WNOHANG) == p.Pid) {
        p.Done = true;
      } else if (Clock::now() - p.LastEnd > std::chrono::seconds(options.StallSeconds)) {
        kill(p.Pid, SIGKILL);
        waitpid(p.Pid, &p.Status, 0);
        p.Done = p.Hung = true;
      }
      if (!p.Done) continue;
      --left;
      std::printf("process %zu: %s after %d of %d plays\n", i + 1, OutcomeText(p.Status, p.Hung).c_str(),
                  shared[i].Ended.load(), options.Plays);
      if (OutcomeOf(p.Status, p.Hung) != TOutcome::Ended) {
        // What the process said last.
        std::FILE* log = std::fopen(p.Log.c_str(), "r");
        char line[512];
        std::vector<std::string> lines;
        while (log && std::fgets(line, sizeof line, log)) lines.emplace_back(line);
        if (log) std::fclose(log);
        for (size_t l = lines.size() > 5 ? lines.size() - 5 : 0; l < lines.size(); ++l)
          std::printf("    %s", lines[l].c_str());
      }
      std::fflush(stdout);
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  for (const pid_t pid : busy) kill(pid, SIGKILL);
  for (const pid_t pid : busy) waitpid(pid, nullptr, 0);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);

  int total = 0;
  std::map<TOutcome, int> counts;
  for (size_t i = 0; i < playing.size(); ++i) {
    total += shared[i].Ended.load();
    ++counts[OutcomeOf(playing[i].Status, playing[i].Hung)];
  }
  const int endedCount = counts[TOutcome::Ended];
  std::printf("%d processes with %d busy beside them: %d ended, %d crashed, %d aborted, %d hung, %d failed; "
              "%d plays to the end in %.0f s\n",
              options.Processes, options.Busy, endedCount, counts[TOutcome::Crashed], counts[TOutcome::Aborted],
              counts[TOutcome::Hung], counts[TOutcome::Failed], total, seconds);
  return endedCount == options.Processes ? 0 : 1;
}
