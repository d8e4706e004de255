// How many processors this process may run on.
//
// The machine's count says nothing of a process pinned to some of its
// processors (taskset, a container's cpuset, a CI runner) or held to a
// share of their time (a container's CPU quota): threads started for each
// of the machine's processors then only wait for one another. The count
// here is the smaller of the processors the process may be scheduled on
// and, on Linux, the processors' worth of time its cgroup (or an ancestor
// of it) grants; at least 1.
//
// Threads: UsableCpus may be called from any thread; it asks the system
// each time (a process may be moved while it runs).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace os {

unsigned UsableCpus();

// What UsableCpus reads, as pure functions of the files' texts.

// The path of the process's cgroup in the unified (v2) hierarchy, from
// the text of /proc/self/cgroup (its line "0::<path>"); nothing when the
// process is in none.
std::optional<std::string_view> UnifiedCgroupPath(std::string_view proc_self_cgroup);

// The processors' worth of time a cgroup's cpu.max ("<quota> <period>",
// or "max <period>" for no limit) grants: the quota over the period,
// rounded up, at least 1; nothing for no limit or a text that is none.
std::optional<unsigned> CpusOfCpuMax(std::string_view cpu_max);

// The smallest grant along the process's cgroup and its ancestors up to
// the root of the hierarchy it sees: `cpu_max` gives the text of the
// cpu.max file of a cgroup path ("/a/b", "/a", "/"), nothing where there
// is none. Nothing when no cgroup on the way limits the time.
std::optional<unsigned> CpusOfCgroups(
    std::string_view proc_self_cgroup,
    const std::function<std::optional<std::string>(std::string_view path)>& cpu_max);

}  // namespace os
