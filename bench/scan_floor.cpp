// The floor for a content search: a bare single-threaded walk that reads
// every regular file below a directory with read() and looks for a text with
// memmem(), printing the path of each file that holds it (like grep -rlF).
// No options, no filters, no output layout: what is left is the directory
// reading, the opening and the reading of the files, which any content
// search pays. bench/grep.sh builds it with g++ -O2; it is not part of the
// program.
//
//   scan_floor TEXT DIR
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBuffer = 128 * 1024;

std::string needle;
std::vector<char> buffer(kBuffer);

bool holdsNeedle(int fd) {
  const std::size_t keep = needle.size() - 1;
  std::size_t have = 0;  // bytes carried over from the previous read
  for (;;) {
    ssize_t got = read(fd, buffer.data() + have, buffer.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    const std::size_t size = have + static_cast<std::size_t>(got);
    if (memmem(buffer.data(), size, needle.data(), needle.size()) != nullptr) return true;
    have = size < keep ? size : keep;
    std::memmove(buffer.data(), buffer.data() + size - have, have);
  }
}

void walk(int dirFd, std::string& path) {
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return;
  }
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    const std::size_t mark = path.size();
    path += '/';
    path += name;
    if (type == DT_DIR) {
      int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) walk(child, path);
    } else if (type == DT_REG) {
      int fd = openat(dirfd(dir), name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd >= 0) {
        if (holdsNeedle(fd)) {
          path += '\n';
          fputs(path.c_str(), stdout);
        }
        close(fd);
      }
    }
    path.resize(mark);
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '\0') {
    fputs("usage: scan_floor TEXT DIR\n", stderr);
    return 2;
  }
  needle = argv[1];
  std::string path = argv[2];
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[2]);
    return 2;
  }
  walk(fd, path);
  return 0;
}
