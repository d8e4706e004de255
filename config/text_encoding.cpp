#include "config/text_encoding.h"

#include <cerrno>
#include <iconv.h>

namespace config {

namespace {

// One conversion through iconv; an input byte the source encoding rejects
// is handed to `fallback`, which appends its replacement.
template <typename Fallback>
std::string Convert(const char* to, const char* from, std::string_view in, Fallback fallback) {
  std::string out;
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buffer[1024];
  while (src_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    size_t done = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    int error = errno;
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (done != static_cast<size_t>(-1)) break;
    if (error == E2BIG) continue;
    // EILSEQ or EINVAL (a cut-off sequence at the end): one byte at a time.
    size_t skipped = fallback(out, std::string_view(src, src_left));
    src += skipped;
    src_left -= skipped;
  }
  ::iconv_close(cd);
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Lower case for the letters Windows-1252 can spell; everything else as is.
char32_t FoldCodePoint(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  switch (c) {
    case 0x160: return 0x161;  // Š
    case 0x152: return 0x153;  // Œ
    case 0x17D: return 0x17E;  // Ž
    case 0x178: return 0xFF;   // Ÿ
    default: return c;
  }
}

unsigned char FoldCp1252Byte(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 0x20);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 0x20);
  switch (b) {
    case 0x8A: return 0x9A;  // Š
    case 0x8C: return 0x9C;  // Œ
    case 0x8E: return 0x9E;  // Ž
    case 0x9F: return 0xFF;  // Ÿ
    default: return b;
  }
}

}  // namespace

char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  if (len == 1) {
    ++i;
    return b;
  }
  bool ok = len != 0 && i + len <= s.size();
  for (size_t k = 1; ok && k < len; ++k) {
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    ok = (t & 0xC0) == 0x80;
    c = (c << 6) | (t & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ok && c >= kMin[len] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) {
    i += len;
    return c;
  }
  ++i;
  return kInvalidUtf8 + b;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  return Convert("UTF-8", "WINDOWS-1252", cp1252, [](std::string& out, std::string_view rest) {
    AppendUtf8(out, static_cast<unsigned char>(rest.front()));
    return size_t{1};
  });
}

std::string Utf8ToCp1252(std::string_view utf8) {
  return Convert("WINDOWS-1252", "UTF-8", utf8, [](std::string& out, std::string_view rest) {
    // Skip the whole character when it is valid UTF-8 without a byte here.
    size_t i = 0;
    NextCodePoint(rest, i);
    out += '?';
    return i;
  });
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

bool EqualIgnoringCaseCp1252(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCp1252Byte(static_cast<unsigned char>(a[i])) !=
        FoldCp1252Byte(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool EqualIgnoringCaseUtf8(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCodePoint(NextCodePoint(a, i)) != FoldCodePoint(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

}  // namespace config
