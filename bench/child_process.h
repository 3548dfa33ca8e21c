// child_process.h: benchmarks that need a process of their own (a host is started once per
// process, a peak resident size belongs to the whole process) run this executable again with a
// task in an environment variable and a filter that runs only the child's benchmark; the two
// talk over pipes.
#ifndef QUILL_BENCH_CHILD_PROCESS_H
#define QUILL_BENCH_CHILD_PROCESS_H

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace child_process {

inline bool WriteAll(int fd, const void *data, size_t size) {
  auto *p = static_cast<const unsigned char *>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

inline bool ReadAll(int fd, void *data, size_t size) {
  auto *p = static_cast<unsigned char *>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Starts this executable running only the benchmark childBenchmark, with variable=value in its
// environment, its standard output on /dev/null and each (parent fd, child fd) pair of fds
// given to it. Answers the child's pid, or -1.
inline pid_t SpawnSelf(const char *childBenchmark, const char *variable, const std::string &value,
                       const std::vector<std::pair<int, int>> &fds) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const auto &[from, to] : fds) posix_spawn_file_actions_adddup2(&actions, from, to);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string filter = std::string("--benchmark_filter=^") + childBenchmark;
  char self[] = "/proc/self/exe";
  char *argv[] = {self, filter.data(), nullptr};
  std::vector<std::string> env{std::string(variable) + "=" + value};
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, variable, std::strlen(variable)) != 0) env.push_back(*e);
  std::vector<char *> envp;
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, self, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace child_process

#endif  // QUILL_BENCH_CHILD_PROCESS_H
