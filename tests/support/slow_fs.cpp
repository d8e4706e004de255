#define FUSE_USE_VERSION 314
#include "tests/support/slow_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <fuse3/fuse_lowlevel.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace testing_fixture {

// Waits the call's time, counted as one call being served for as long.
class SlowFs::Call {
 public:
  Call() : fs_(*static_cast<SlowFs*>(fuse_get_context()->private_data)) {
    fs_.calls_.fetch_add(1);
    long now = fs_.in_call_.fetch_add(1) + 1;
    long most = fs_.most_at_once_.load();
    while (now > most && !fs_.most_at_once_.compare_exchange_weak(most, now)) {
    }
    if (fs_.delay_.count() > 0) std::this_thread::sleep_for(fs_.delay_);
    os::MutexLock lock(fs_.mutex_);
    if (fs_.gone_) {
      fs_.waiting_.fetch_add(1);
      while (fs_.gone_) lock.Wait(fs_.back_);
      fs_.waiting_.fetch_sub(1);
    }
  }
  ~Call() { fs_.in_call_.fetch_sub(1); }
  SlowFs& fs() { return fs_; }

 private:
  SlowFs& fs_;
};

std::string SlowFs::Source(const char* path) const { return source_ + path; }

int SlowFs::Fault(Step step, const char* path) {
  os::MutexLock lock(mutex_);
  const std::map<std::string, int>& faults = step == Step::kOpen ? fail_open_ : fail_read_;
  auto it = faults.find(path[0] == '/' ? path + 1 : path);
  return it == faults.end() ? 0 : it->second;
}

struct SlowFs::Ops {
  static void* Init(fuse_conn_info* conn, fuse_config* cfg) {
    // Every call reaches the server, as on a share that checks with its
    // server before it trusts what it saw: no names, attributes or file
    // contents kept by the kernel from one open to the next.
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->kernel_cache = 0;
    // Reads of several files go out at once too.
    conn->max_background = 64;
    conn->congestion_threshold = 48;
    return fuse_get_context()->private_data;
  }

  static int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    Call call;
    return ::lstat(call.fs().Source(path).c_str(), st) == 0 ? 0 : -errno;
  }

  static int ReadLink(const char* path, char* buffer, size_t size) {
    Call call;
    ssize_t n = ::readlink(call.fs().Source(path).c_str(), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
  }

  static int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                     fuse_readdir_flags) {
    Call call;
    DIR* dir = ::opendir(call.fs().Source(path).c_str());
    if (!dir) return -errno;
    while (const dirent* d = ::readdir(dir)) {
      struct stat st {};
      st.st_ino = d->d_ino;
      st.st_mode = DTTOIF(d->d_type);
      if (fill(buffer, d->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
    }
    ::closedir(dir);
    return 0;
  }

  static int Open(const char* path, fuse_file_info* fi) {
    Call call;
    SlowFs& fs = call.fs();
    std::function<void(std::string_view)> hook;
    {
      os::MutexLock lock(fs.mutex_);
      hook = fs.on_open_;
    }
    if (hook) hook(path + 1);
    if (int code = fs.Fault(Step::kOpen, path)) return -code;
    int fd = ::open(fs.Source(path).c_str(), fi->flags & ~(O_CREAT | O_TRUNC | O_EXCL));
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
  }

  static int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    Call call;
    SlowFs& fs = call.fs();
    if (path) {
      if (int code = fs.Fault(Step::kRead, path)) return -code;
    }
    ssize_t n = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
  }

  static int Release(const char*, fuse_file_info* fi) {
    Call call;
    ::close(static_cast<int>(fi->fh));
    return 0;
  }
};

std::unique_ptr<SlowFs> SlowFs::Mount(const std::string& source, const std::string& mount_point,
                                      std::chrono::microseconds delay, std::string& why_not) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    why_not = "no usable /dev/fuse here (" + std::string(std::strerror(errno)) +
              "): the slow file system cannot be mounted";
    return nullptr;
  }
  std::unique_ptr<SlowFs> fs(new SlowFs);
  fs->source_ = std::filesystem::absolute(source).lexically_normal().string();
  while (fs->source_.size() > 1 && fs->source_.back() == '/') fs->source_.pop_back();
  fs->mount_point_ = mount_point;
  fs->delay_ = delay;

  static const fuse_operations ops = [] {
    fuse_operations o{};
    o.init = Ops::Init;
    o.getattr = Ops::GetAttr;
    o.readlink = Ops::ReadLink;
    o.readdir = Ops::ReadDir;
    o.open = Ops::Open;
    o.read = Ops::Read;
    o.release = Ops::Release;
    return o;
  }();
  fuse_args args = FUSE_ARGS_INIT(0, nullptr);
  fuse_opt_add_arg(&args, "vorant-slow-fs");
  // auto_unmount: should this process end without unmounting (a crash, a
  // sanitizer stopping it), fusermount3 unmounts after it.
  fuse_opt_add_arg(&args, "-ofsname=vorant-slow-fs,subtype=slow,auto_unmount");
  fs->fuse_ = fuse_new(&args, &ops, sizeof ops, fs.get());
  fuse_opt_free_args(&args);
  if (!fs->fuse_) {
    why_not = "the slow file system could not be set up (fuse_new)";
    return nullptr;
  }
  if (fuse_mount(fs->fuse_, mount_point.c_str()) != 0) {
    fuse_destroy(fs->fuse_);
    fs->fuse_ = nullptr;
    why_not = "the slow file system could not be mounted on " + mount_point +
              ": libfuse says why above (mounting needs a FUSE device and root or fusermount3)";
    return nullptr;
  }
  fs->loop_ = std::thread([f = fs->fuse_] {
    fuse_loop_config* config = fuse_loop_cfg_create();
    // As many calls in service as come: a server does not queue them.
    fuse_loop_cfg_set_max_threads(config, 256);
    fuse_loop_cfg_set_idle_threads(config, 32);
    fuse_loop_mt(f, config);
    fuse_loop_cfg_destroy(config);
  });
  return fs;
}

SlowFs::~SlowFs() {
  Gone(false);
  if (!fuse_) return;
  // The loop ends first, while its device is still open: one call through
  // the mount wakes a serving thread, which sees the end and stops the
  // others. Only then is the mount detached and the device closed, which
  // also ends that call should it still wait for an answer.
  fuse_exit(fuse_);
  std::thread wake([mount = mount_point_] {
    struct stat st;
    ::stat(mount.c_str(), &st);
  });
  if (loop_.joinable()) loop_.join();
  fuse_unmount(fuse_);
  wake.join();
  fuse_destroy(fuse_);
}

void SlowFs::Gone(bool gone) {
  os::MutexLock lock(mutex_);
  gone_ = gone;
  if (!gone) back_.notify_all();
}

void SlowFs::FailOpen(const std::string& name, int code) {
  os::MutexLock lock(mutex_);
  if (code) {
    fail_open_[name] = code;
  } else {
    fail_open_.erase(name);
  }
}

void SlowFs::FailRead(const std::string& name, int code) {
  os::MutexLock lock(mutex_);
  if (code) {
    fail_read_[name] = code;
  } else {
    fail_read_.erase(name);
  }
}

void SlowFs::OnOpen(std::function<void(std::string_view)> hook) {
  os::MutexLock lock(mutex_);
  on_open_ = std::move(hook);
}

SlowFolder::SlowFolder(std::chrono::microseconds delay) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorant-slow-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  base_ = tmpl;
  source_ = base_ + "/files";
  view_ = base_ + "/view";
  std::filesystem::create_directory(source_);
  std::filesystem::create_directory(view_);
  fs_ = SlowFs::Mount(source_, view_, delay, why_not_);
}

SlowFolder::~SlowFolder() {
  fs_.reset();
  std::error_code ec;
  std::filesystem::remove(view_, ec);
  std::filesystem::remove_all(base_, ec);
}

}  // namespace testing_fixture
