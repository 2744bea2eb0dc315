// Fixture trees for tests: a temporary directory that is removed with
// everything in it when the fixture goes out of scope, with helpers to make
// files of a given size, content, modification time and mode.
#pragma once

#include <ctime>
#include <string>

namespace testkit {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  // Host path of a relative path inside the tree.
  std::string path(const std::string& relative) const;

  // Makes parent directories as needed. Returns the host path.
  std::string file(const std::string& relative, const std::string& content = "");
  std::string sizedFile(const std::string& relative, std::size_t size);
  std::string dir(const std::string& relative);
  std::string symlink(const std::string& relative, const std::string& target);
  // Local-time modification stamp, e.g. setTime("a.txt", 2024, 3, 5, 14, 30, 0).
  void setTime(const std::string& relative, int year, int month, int day, int hour = 0,
               int minute = 0, int second = 0);
  void setMode(const std::string& relative, unsigned mode);

 private:
  std::string root_;
};

// Seconds since the epoch of a local date and time, daylight saving time
// decided by the date.
std::time_t localMoment(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& hostPath);

}  // namespace testkit
