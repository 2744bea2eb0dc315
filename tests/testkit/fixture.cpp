/*
 * Builds throwaway directory trees for tests and reads files back. TempTree makes a unique
 * directory when constructed and deletes it with all its contents when destroyed. Its helpers
 * create files, directories and links under the root, making any missing parents. They can then
 * set an entry's mode or its local-time stamp.
 */
#include "tests/testkit/fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testkit {

std::time_t localMoment(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A value of -1 makes mktime decide daylight saving time from the date, so a summer and a winter
  // stamp both keep the hour that was asked for.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "qrytest.XXXXXX").string();
  // mkdtemp writes the random suffix into the buffer in place, which is why it is handed the
  // string's own writable data.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // The canonical form has no symbolic links or relative parts, so paths built from root_ match
  // the real location on disk.
  root_ = fs::canonical(pattern).string();
}

TempTree::~TempTree() {
  std::error_code ec;
  // Restore write bits first so read-only fixtures can be removed.
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Links are skipped because changing permissions through a link would act on its target, which
    // may lie outside the tree or not exist.
    if (!it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

std::string TempTree::path(const std::string& relative) const {
  // An empty relative path gives the root itself, with no trailing slash; the option-variable test
  // relies on this.
  return relative.empty() ? root_ : root_ + "/" + relative;
}

std::string TempTree::file(const std::string& relative, const std::string& content) {
  std::string p = path(relative);
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  return p;
}

std::string TempTree::sizedFile(const std::string& relative, std::size_t size) {
  return file(relative, std::string(size, 'x'));
}

std::string TempTree::dir(const std::string& relative) {
  std::string p = path(relative);
  fs::create_directories(p);
  return p;
}

std::string TempTree::symlink(const std::string& relative, const std::string& target) {
  std::string p = path(relative);
  fs::create_directories(fs::path(p).parent_path());
  fs::create_symlink(target, p);
  return p;
}

void TempTree::setTime(const std::string& relative, int year, int month, int day, int hour,
                       int minute, int second) {
  std::time_t t = localMoment(year, month, day, hour, minute, second);
  // Access and modification times get the same stamp. AT_SYMLINK_NOFOLLOW stamps a link itself, so
  // even a dangling link such as x.lnk can be dated.
  struct timespec times[2] = {{t, 0}, {t, 0}};
  if (utimensat(AT_FDCWD, path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("utimensat failed for " + relative);
}

void TempTree::setMode(const std::string& relative, unsigned mode) {
  if (chmod(path(relative).c_str(), mode) != 0)
    throw std::runtime_error("chmod failed for " + relative);
}

std::string readFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testkit
