#include "RunAndWait.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "Host.h"

extern char** environ;

namespace velquin {

namespace {

// The window gets a turn this often while the program runs.
constexpr auto kPumpInterval = std::chrono::milliseconds(100);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// True once the child has ended (or is no longer ours to wait for); status then holds its end.
bool WaitFor(pid_t pid, std::chrono::milliseconds timeout, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attributes);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&Attributes);
    posix_spawn_file_actions_destroy(&Actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

TRunResult RunAndWait(const std::filesystem::path& programFile, const std::vector<std::string>& arguments,
                      Host& host) {
  host.Pump();

  // Absolute, since the child changes into the program's folder before the program is loaded.
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::absolute(programFile, ec);
  if (ec) return {};
  const std::string programText = program.string();
  const std::string folder = program.parent_path().string();

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(programText.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  // Hidden: no terminal input or output; nothing of ours leaks into the child.
  posix_spawn_file_actions_addopen(&setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&setup.Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.Actions, STDERR_FILENO + 1);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&setup.Actions, folder.c_str());
  sigset_t noSignals, defaultSignals;
  sigemptyset(&noSignals);
  sigemptyset(&defaultSignals);
  sigaddset(&defaultSignals, SIGPIPE);
  sigaddset(&defaultSignals, SIGCHLD);
  posix_spawnattr_setsigmask(&setup.Attributes, &noSignals);
  posix_spawnattr_setsigdefault(&setup.Attributes, &defaultSignals);
  posix_spawnattr_setflags(&setup.Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  if (posix_spawn(&pid, programText.c_str(), &setup.Actions, &setup.Attributes, argv.data(), environ) != 0) return {};

  int status = 0;
  do {
    host.Pump();
  } while (!WaitFor(pid, kPumpInterval, status));
  if (WIFSIGNALED(status)) return {true, 128 + WTERMSIG(status)};
  return {true, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

}  // namespace velquin
