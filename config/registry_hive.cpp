#include "config/registry_hive.h"

#include <utility>
#include <vector>

#include "text/windows1252.h"

namespace config {

namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one escaped string of the registry file, starting at `s` and
// ending at the unescaped `end_char`: C escapes, \x with up to four hex
// digits and octal escapes with up to three digits give one UTF-16 code
// unit each; other escaped characters stand for themselves; plain text is
// UTF-8, and bytes that are not are dropped. Returns the text as UTF-8 and
// the part of `s` after `end_char`, or nothing when `end_char` is missing.
struct Decoded {
  std::string text;
  std::string_view rest;
};
std::optional<Decoded> DecodeEscaped(std::string_view s, char end_char) {
  std::u16string units;
  size_t i = 0;
  while (i < s.size() && s[i] != end_char) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      char16_t simple = e == 'a'   ? u'\a'
                        : e == 'b' ? u'\b'
                        : e == 'e' ? u'\x1b'
                        : e == 'f' ? u'\f'
                        : e == 'n' ? u'\n'
                        : e == 'r' ? u'\r'
                        : e == 't' ? u'\t'
                        : e == 'v' ? u'\v'
                                   : u'\0';
      if (simple != u'\0') {
        units += simple;
        ++i;
        continue;
      }
      if (e == 'x') {
        ++i;
        unsigned value = 0;
        int digits = 0;
        for (; digits < 4 && i < s.size() && HexDigit(s[i]) >= 0; ++digits, ++i) {
          value = value * 16 + static_cast<unsigned>(HexDigit(s[i]));
        }
        units += digits ? static_cast<char16_t>(value) : u'x';
        continue;
      }
      if (e >= '0' && e <= '7') {
        unsigned value = 0;
        for (int digits = 0; digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7';
             ++digits, ++i) {
          value = value * 8 + static_cast<unsigned>(s[i] - '0');
        }
        units += static_cast<char16_t>(value);
        continue;
      }
      // Any other escaped character stands for itself.
    } else if (s[i] == '\\') {
      return std::nullopt;  // the text ends inside an escape
    }
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      units += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    // Plain UTF-8; a byte that starts no valid sequence is dropped.
    char32_t c = text::NextCodePoint(s, i);
    if (c >= text::kInvalidUtf8) continue;
    if (c <= 0xFFFF) {
      units += static_cast<char16_t>(c);
    } else {
      c -= 0x10000;
      units += static_cast<char16_t>(0xD800 | (c >> 10));
      units += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
  }
  if (i >= s.size()) return std::nullopt;
  return Decoded{text::Utf16ToUtf8(units), s.substr(i + 1)};
}

// The key path of a "[…]" line, or nothing when the line is no key line.
std::optional<std::string> KeyOfLine(std::string_view line) {
  if (line.empty() || line.front() != '[') return std::nullopt;
  auto decoded = DecodeEscaped(line.substr(1), ']');
  if (!decoded) return std::nullopt;
  return decoded->text;
}

struct Value {
  std::string name;
  std::string data;  // UTF-8, the full string with any embedded NULs
};

// A string value line ("name"="…", "name"=str(2):"…", @="…"); nothing for
// other lines and for values of other types.
std::optional<Value> StringValueOfLine(std::string_view line) {
  Value value;
  if (line.starts_with("@=")) {
    line.remove_prefix(2);
  } else if (line.starts_with('"')) {
    auto name = DecodeEscaped(line.substr(1), '"');
    if (!name || !name->rest.starts_with('=')) return std::nullopt;
    value.name = std::move(name->text);
    line = name->rest.substr(1);
  } else {
    return std::nullopt;
  }
  if (line.starts_with("str(2):")) line.remove_prefix(7);
  if (!line.starts_with('"')) return std::nullopt;
  auto data = DecodeEscaped(line.substr(1), '"');
  if (!data) return std::nullopt;
  value.data = std::move(data->text);
  return value;
}

// "Software\Wow6432Node\…" for "Software\…"; nothing for other keys.
std::optional<std::string> Wow64Key(std::string_view key) {
  constexpr std::string_view kSoftware = "Software\\";
  if (key.size() < kSoftware.size() ||
      !text::EqualIgnoringCaseUtf8(key.substr(0, kSoftware.size()), kSoftware)) {
    return std::nullopt;
  }
  return std::string(key.substr(0, kSoftware.size())) + "Wow6432Node\\" +
         std::string(key.substr(kSoftware.size()));
}

}  // namespace

std::optional<std::string> RegistryValueFromLines(SettingsLines& lines, std::string_view key,
                                                  std::string_view name) {
  std::string_view line;
  auto next = [&] {
    if (!lines.Next(line)) return false;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return true;
  };
  if (!next() || line != kHeader) return std::nullopt;

  const std::string key_utf8 = text::Cp1252ToUtf8(key);
  const std::string name_utf8 = text::Cp1252ToUtf8(name);
  const std::optional<std::string> wow_key = Wow64Key(key_utf8);
  // One pass: the value of the key as named and of its 32-bit view; the
  // last definition of each wins, as when Wine loads the file. The arch
  // line sits in the file's header, before the first key.
  bool win64 = false, in_header = true, in_key = false, in_wow = false;
  std::optional<std::string> found, found_wow;
  while (next()) {
    if (line.starts_with('[')) {
      in_header = false;
      auto k = KeyOfLine(line);
      in_key = k && text::EqualIgnoringCaseUtf8(*k, key_utf8);
      in_wow = k && wow_key && text::EqualIgnoringCaseUtf8(*k, *wow_key);
      continue;
    }
    if (in_header) {
      win64 = win64 || line == "#arch=win64";
      continue;
    }
    if (!in_key && !in_wow) continue;
    if (auto v = StringValueOfLine(line); v && text::EqualIgnoringCaseUtf8(v->name, name_utf8)) {
      (in_wow ? found_wow : found) = std::move(v->data);
    }
  }
  if (!lines.error().ok()) return std::nullopt;
  std::optional<std::string>& data = win64 && found_wow ? found_wow : found;
  if (!data) return std::nullopt;

  // The data of a string value carries its terminator.
  std::string ansi = text::Utf8ToCp1252(*data);
  if (ansi.size() + 1 > kRegistryValueMax) return std::nullopt;
  return ansi.substr(0, ansi.find('\0'));
}

std::optional<std::string> RegistryValueFromHive(std::string_view hive, std::string_view key,
                                                 std::string_view name) {
  SettingsLines lines(hive);
  return RegistryValueFromLines(lines, key, name);
}

}  // namespace config
