// SPDX-License-Identifier: MIT
// A helper program run as a child with its standard input and output on pipes, so that a
// test can start it, signal it, kill it and read what it reported.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace quintaro::testing {

class ChildProcess {
 public:
  // With `environment` given, the child gets that and the sanitizers' options; with
  // `errorFile`, its standard error goes there.
  explicit ChildProcess(const std::vector<std::string>& arguments,
                        const std::vector<std::string>* environment = nullptr,
                        const std::string& errorFile = {}) {
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (!errorFile.empty())
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (environment) {
      for (const std::string& entry : *environment) envp.push_back(const_cast<char*>(entry.c_str()));
      // The sanitizers' settings (suppressions, leak checking) still reach the child.
      for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).find("SAN_OPTIONS=") != std::string_view::npos) envp.push_back(*entry);
      envp.push_back(nullptr);
    }
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(),
                    environment ? envp.data() : environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (m_pid > 0 && !m_reaped) {
      Kill();
      Wait();
    }
    if (m_input >= 0) ::close(m_input);
    if (m_output >= 0) ::close(m_output);
  }

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  void Send(char byte) {
    if (m_input >= 0 && ::write(m_input, &byte, 1) != 1) {}
  }
  void Kill() { Signal(SIGKILL); }
  void Signal(int signal) {
    if (m_pid > 0 && !m_reaped) ::kill(m_pid, signal);
  }
  // Whether it has not ended yet; reaps it when it has.
  bool Running() {
    if (m_pid <= 0 || m_reaped) return false;
    if (::waitpid(m_pid, &m_status, WNOHANG) != m_pid) return true;
    m_reaped = true;
    return false;
  }
  // The raw wait status.
  int Wait() {
    if (m_pid <= 0 || m_reaped) return m_status;
    while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {}
    m_reaped = true;
    return m_status;
  }
  bool ExitedWith(int code) {
    const int status = Wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
  }
  // The next line of output, without its newline; false at the end of the output or when
  // nothing arrives within the time given.
  bool ReadLine(std::string* line, int timeoutMs = 30000) {
    for (;;) {
      const auto end = m_buffer.find('\n');
      if (end != std::string::npos) {
        *line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return true;
      }
      pollfd ready{m_output, POLLIN, 0};
      if (::poll(&ready, 1, timeoutMs) <= 0) return false;
      char chunk[4096];
      const ssize_t got = ::read(m_output, chunk, sizeof chunk);
      if (got <= 0) return false;
      m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
  }
  std::vector<std::string> ReadAllLines() {
    std::vector<std::string> lines;
    std::string line;
    while (ReadLine(&line)) lines.push_back(line);
    return lines;
  }

 private:
  pid_t m_pid = -1;
  int m_input = -1;
  int m_output = -1;
  int m_status = -1;
  bool m_reaped = false;
  std::string m_buffer;
};

}  // namespace quintaro::testing
