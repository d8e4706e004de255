#include "os/cpus.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace os {

namespace {

bool ParseNumber(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::string_view TrimLineEnd(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

std::optional<std::string_view> UnifiedCgroupPath(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // "hierarchy-id:controllers:path"; the unified hierarchy is id 0 with
    // no controllers named. The path may itself hold colons.
    constexpr std::string_view kUnified = "0::";
    if (line.substr(0, kUnified.size()) != kUnified) continue;
    std::string_view path = TrimLineEnd(line.substr(kUnified.size()));
    if (path.empty() || path.front() != '/') return std::nullopt;
    return path;
  }
  return std::nullopt;
}

std::optional<unsigned> CpusOfCpuMax(std::string_view text) {
  text = TrimLineEnd(text);
  std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view quota_text = text.substr(0, space);
  std::uint64_t quota = 0, period = 0;
  if (!ParseNumber(text.substr(space + 1), period) || period == 0) return std::nullopt;
  if (quota_text == "max" || !ParseNumber(quota_text, quota)) return std::nullopt;
  std::uint64_t cpus = quota / period + (quota % period != 0);
  return static_cast<unsigned>(std::clamp<std::uint64_t>(cpus, 1, 1u << 20));
}

std::optional<unsigned> CpusOfCgroups(
    std::string_view proc_self_cgroup,
    const std::function<std::optional<std::string>(std::string_view path)>& cpu_max) {
  std::optional<std::string_view> path = UnifiedCgroupPath(proc_self_cgroup);
  if (!path) return std::nullopt;
  std::optional<unsigned> least;
  std::string_view p = *path;
  for (;;) {
    std::optional<std::string> text = cpu_max(p);
    std::optional<unsigned> cpus = text ? CpusOfCpuMax(*text) : std::nullopt;
    if (cpus && (!least || *cpus < *least)) least = cpus;
    if (p == "/") break;
    std::size_t slash = p.find_last_of('/');
    p = slash == 0 ? std::string_view("/") : p.substr(0, slash);
  }
  return least;
}

}  // namespace os
