#include "eskd/listing.h"

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "eskd/line_reader.h"
#include "eskd/summary.h"

namespace eskd {

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;

bool IsBlank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The first 16 bytes of a name, ASCII letters folded, big-endian in two
// words and padded with zeros: comparing the words orders names as
// RowNameLess does as far as those bytes go. A file name holds no zero
// byte, so a shorter name that is a prefix of a longer one comes first,
// as there.
struct SortKey {
  std::uint64_t head[2];
  std::uint32_t index;
};

SortKey MakeSortKey(std::string_view name, std::uint32_t index) {
  SortKey key{{0, 0}, index};
  for (std::size_t i = 0; i < 16; ++i) {
    std::uint64_t byte = i < name.size() ? FoldAscii(static_cast<unsigned char>(name[i])) : 0;
    key.head[i / 8] = (key.head[i / 8] << 8) | byte;
  }
  return key;
}

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class Dir {
 public:
  explicit Dir(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~Dir() {
    if (dir_) ::closedir(dir_);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

std::string_view TrimFilter(std::string_view text) {
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool HasXmlExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && FoldAscii(ext[1]) == 'x' && FoldAscii(ext[2]) == 'm' &&
         FoldAscii(ext[3]) == 'l';
}

bool RowNameLess(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Names in one folder share long prefixes; equal bytes need no folding.
    if (a[i] == b[i]) continue;
    unsigned char x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // std::string_view compares as unsigned char
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::vector<FileRow> ListFolder(const std::string& folder, std::string_view filter_text) {
  std::vector<FileRow> rows;
  const std::string_view filter = TrimFilter(filter_text);

  Dir dir(folder);
  if (!dir.get()) return rows;
  const int dir_fd = ::dirfd(dir.get());

  // The first read of each file is small; a file read to its end (one
  // that lacks a value) gets reads that grow to this buffer's size.
  LineReader reader(-1, kReadBufferSize);
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (!HasXmlExtension(name)) continue;
    if (entry->d_type == DT_DIR || entry->d_type == DT_FIFO || entry->d_type == DT_SOCK ||
        entry->d_type == DT_CHR || entry->d_type == DT_BLK) {
      continue;
    }
    // O_NONBLOCK: should the entry have become a FIFO since it was listed,
    // the open must not wait for a writer.
    Fd fd(::openat(dir_fd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) continue;
    if (entry->d_type != DT_REG) {
      // A link or an entry of unknown type counts as what it is.
      struct stat st;
      if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    reader.Reset(fd.get());
    std::optional<FileSummary> summary = ReadFileSummary(reader, filter, kWantedPeriod);
    if (!summary || !summary->Listable()) continue;
    rows.push_back(FileRow{std::string(name), std::move(summary->strOrgNr),
                           std::move(summary->strPeriod),
                           std::string(summary->nVersion == 6 ? kStatusOk : kStatusFel)});
  }
  // Sorting small keys moves a few bytes where a row would move four
  // strings, and most comparisons end within the keys' first 16 folded
  // bytes without following a pointer to the name.
  std::vector<SortKey> keys(rows.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) keys[i] = MakeSortKey(rows[i].name, i);
  std::sort(keys.begin(), keys.end(), [&rows](const SortKey& a, const SortKey& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    return RowNameLess(rows[a.index].name, rows[b.index].name);
  });
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].index;
  keys = {};
  // Put the rows in that order in place, one cycle of the permutation at
  // a time: no second vector of rows, which would double the peak memory.
  for (std::uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    FileRow held = std::move(rows[start]);
    std::uint32_t to = start;
    for (;;) {
      std::uint32_t from = order[to];
      order[to] = to;
      if (from == start) break;
      rows[to] = std::move(rows[from]);
      to = from;
    }
    rows[to] = std::move(held);
  }
  return rows;
}

}  // namespace eskd
