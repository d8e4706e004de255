// Sorting many names, and preparing them, on more than one processor.
//
// A long list is sorted once every row is read, while nothing else is
// left to do: the processors the listing read with would otherwise wait.
// The range is cut in halves, each sorted on a thread of its own (halves
// again while processors remain), then merged. Where the system gives no
// thread, this thread sorts the part itself; the order is the same.
//
// Threads: `less` is called from several threads at once and must only
// read what it shares.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

namespace text {

// Ranges shorter than this are sorted on one thread: starting a thread
// costs more than it saves.
inline constexpr std::ptrdiff_t kSortedAlone = 16384;

template <typename It, typename Less>
void SortOnThreads(It begin, It end, Less less, unsigned threads) {
  if (threads < 2 || end - begin < kSortedAlone) {
    std::sort(begin, end, less);
    return;
  }
  const It mid = begin + (end - begin) / 2;
  std::exception_ptr failed;
  std::optional<std::thread> other;
  try {
    other.emplace([&] {
      try {
        SortOnThreads(begin, mid, less, threads / 2);
      } catch (...) {
        failed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    SortOnThreads(begin, mid, less, 1);
  }
  try {
    SortOnThreads(mid, end, less, threads - threads / 2);
  } catch (...) {
    if (other) other->join();
    throw;
  }
  if (other) other->join();
  if (failed) std::rethrow_exception(failed);
  std::inplace_merge(begin, mid, end, less);
}

// Calls `part(from, to)` for consecutive parts of [0, count), one a
// thread, on up to `threads` threads; on this one alone where the system
// gives no thread or the count is small. Returns when every part is done.
template <typename Part>
void ForPartsOnThreads(std::size_t count, unsigned threads, Part part) {
  if (threads < 2 || count < static_cast<std::size_t>(kSortedAlone)) {
    part(std::size_t{0}, count);
    return;
  }
  const std::size_t mid = count / 2;
  std::exception_ptr failed;
  std::optional<std::thread> other;
  try {
    other.emplace([&] {
      try {
        part(std::size_t{0}, mid);
      } catch (...) {
        failed = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    part(std::size_t{0}, mid);
  }
  try {
    part(mid, count);
  } catch (...) {
    if (other) other->join();
    throw;
  }
  if (other) other->join();
  if (failed) std::rethrow_exception(failed);
}

}  // namespace text
