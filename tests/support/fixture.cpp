#include "tests/support/fixture.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace testing_fixture {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "vorant-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave folders without write bits behind.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::Path(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  fs::path p = Path(name);
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("write " + p.string());
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream f(Path(name), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TempDir::Exists(std::string_view name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(Path(name), ec));
}

void TempDir::MakeDir(std::string_view name) const { fs::create_directories(Path(name)); }

std::string EskdFile(std::string_view version, std::string_view orgnr,
                     std::string_view period) {
  std::string v(version);
  std::string dtd = v == "3.0" ? "eSKDUpload_3p0.dtd" : "eSKDUpload_6p0.dtd";
  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
  s += "<!DOCTYPE eSKDUpload PUBLIC \"-//Skatteverket, Sweden//DTD Skatteverket eSKDUpload-DTD Version " +
       v + "//SV\" \"https://www.skatteverket.se/eskd/" + dtd + "\">\r\n";
  s += "<eSKDUpload Version=\"" + v + "\">\r\n";
  s += "  <OrgNr>" + std::string(orgnr) + "</OrgNr>\r\n";
  s += "  <Moms>\r\n";
  s += "    <Period>" + std::string(period) + "</Period>\r\n";
  s += "    <ForsMomsEjAnnan>125000</ForsMomsEjAnnan>\r\n";
  s += "    <MomsUtgHog>31250</MomsUtgHog>\r\n";
  s += "    <MomsIngAvdr>12000</MomsIngAvdr>\r\n";
  s += "    <MomsBetala>19250</MomsBetala>\r\n";
  s += "  </Moms>\r\n";
  s += "</eSKDUpload>\r\n";
  return s;
}

RunResult RunCommand(const std::string& command_line) {
  TempDir dir;
  std::string out = dir.Path("out"), err = dir.Path("err");
  int status = std::system((command_line + " >" + out + " 2>" + err + " </dev/null").c_str());
  RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = dir.Read("out");
  r.err = dir.Read("err");
  return r;
}

}  // namespace testing_fixture

namespace testing_fixture {

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string CaseName(std::string_view what) {
  std::string name;
  bool up = true;
  for (char c : what) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += up && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      up = false;
    } else {
      up = true;
    }
  }
  return name.empty() ? "Case" : name;
}

}  // namespace testing_fixture
