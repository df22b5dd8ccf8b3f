// What the registry tests share: a store of their own per test, child
// processes, and the checksum of the hive file.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "kplatform/registry.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kplatform::testing {

// Every test gets its own store.
class Registry : public ::testing::Test {
 protected:
  ktest::TempDir dir_;
  ktest::ScopedEnv env_{"KESTROVA_REGISTRY", dir_.Join("registry")};

  RegKey MakeKey(std::string_view path, Hive hive = Hive::kCurrentUser) {
    RegKey key;
    EXPECT_EQ(RegKey::Create(hive, path, &key), kErrorSuccess) << RegLastErrorDetail();
    return key;
  }
};

// Runs `body` in a forked child; returns its exit status (0 = all good).
inline int RunInChild(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Starts a child that waits for the gate to open, then runs `body`.
inline pid_t StartGatedChild(int gate_read_fd, const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    char go;
    if (::read(gate_read_fd, &go, 1) != 1) ::_exit(90);
    ::_exit(body());
  }
  return pid;
}

// CRC-32 as the hive header holds it, written apart from the store's own.
inline uint32_t TestCrc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

}  // namespace kplatform::testing
