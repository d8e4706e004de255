// slow_fs SOURCE MOUNT_POINT MICROSECONDS [gone]
//
// Mounts a slow view of folder SOURCE on the empty folder MOUNT_POINT, in
// which every call waits MICROSECONDS, prints "ready" once it is mounted,
// and serves it until SIGINT, SIGTERM or SIGHUP; then unmounts and ends.
// With "gone", the view starts as a share that has gone away: every call
// waits until SIGUSR1 lets the calls go (and the view answers from then
// on). SIGUSR2 takes the share away again.
// For measurements and tests that run other programs (under Wine, say)
// on a folder that answers as a file server does.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/slow_fs.h"

int main(int argc, char** argv) {
  const bool gone = argc == 5 && std::string(argv[4]) == "gone";
  if (argc != 4 && !gone) {
    std::fprintf(stderr, "usage: slow_fs SOURCE MOUNT_POINT MICROSECONDS [gone]\n");
    return 2;
  }
  // Blocked before any thread starts, so that they all leave the signals
  // to the wait below.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigaddset(&ending, SIGUSR1);
  sigaddset(&ending, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  std::string why_not;
  auto fs = testing_fixture::SlowFs::Mount(
      argv[1], argv[2], std::chrono::microseconds(std::strtol(argv[3], nullptr, 10)), why_not);
  if (!fs) {
    std::fprintf(stderr, "slow_fs: %s\n", why_not.c_str());
    return 1;
  }
  fs->Gone(gone);
  std::printf("ready\n");
  std::fflush(stdout);
  int signal = 0;
  while (sigwait(&ending, &signal) == 0 && (signal == SIGUSR1 || signal == SIGUSR2)) {
    if (signal == SIGUSR1) std::fprintf(stderr, "slow_fs: %ld calls let go\n", fs->waiting());
    fs->Gone(signal == SIGUSR2);
  }
  std::fprintf(stderr, "slow_fs: %ld calls, at most %ld at once\n", fs->calls(),
               fs->most_at_once());
  return 0;
}
