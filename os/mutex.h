// A mutex that Clang's thread-safety analysis understands, and the lock that
// holds it. With Clang, `-Wthread-safety` then checks at compile time that
// every member marked VORANT_GUARDED_BY(mutex_) is touched only with the
// mutex held; other compilers see plain std::mutex code.
//
// Threads: a Mutex may be locked from any thread; a MutexLock belongs to
// the thread that made it.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define VORANT_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VORANT_THREAD_ANNOTATION(x)
#endif

#define VORANT_CAPABILITY(x) VORANT_THREAD_ANNOTATION(capability(x))
#define VORANT_SCOPED_CAPABILITY VORANT_THREAD_ANNOTATION(scoped_lockable)
#define VORANT_GUARDED_BY(x) VORANT_THREAD_ANNOTATION(guarded_by(x))
#define VORANT_PT_GUARDED_BY(x) VORANT_THREAD_ANNOTATION(pt_guarded_by(x))
#define VORANT_REQUIRES(...) VORANT_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define VORANT_EXCLUDES(...) VORANT_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define VORANT_ACQUIRE(...) VORANT_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VORANT_RELEASE(...) VORANT_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define VORANT_RETURN_CAPABILITY(x) VORANT_THREAD_ANNOTATION(lock_returned(x))
#define VORANT_NO_THREAD_SAFETY_ANALYSIS VORANT_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace os {

class VORANT_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() VORANT_ACQUIRE() { mutex_.lock(); }
  void Unlock() VORANT_RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds `mutex` from construction to destruction, except while it waits on a
// condition variable or between Unlock and Lock.
class VORANT_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) VORANT_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() VORANT_RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Lock() VORANT_ACQUIRE() { lock_.lock(); }
  void Unlock() VORANT_RELEASE() { lock_.unlock(); }

  // Waits on `condition` until `ready()` holds; the mutex is let go while
  // waiting and held again when `ready` is called and on return. The
  // analysis cannot see into `ready`: a predicate that reads guarded
  // members is a lambda marked VORANT_NO_THREAD_SAFETY_ANALYSIS or calls a
  // member marked VORANT_REQUIRES.
  template <typename Ready>
  void Wait(std::condition_variable& condition, Ready ready) {
    condition.wait(lock_, ready);
  }
  void Wait(std::condition_variable& condition) { condition.wait(lock_); }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace os
