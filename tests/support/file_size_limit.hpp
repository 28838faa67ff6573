#pragma once
// Makes writes fail part-way, as a full disk would, for tests of what a failed write leaves.

#include <sys/resource.h>

#include <csignal>

namespace vell::test_support {

/// Lowers the file-size limit so that writes past `bytes` fail with EFBIG (the signal that
/// would otherwise end the process is ignored while it lasts).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = nullptr;
};

}  // namespace vell::test_support
