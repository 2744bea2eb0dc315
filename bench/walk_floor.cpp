// The floor for a walk: a bare single-threaded depth-first walk with
// readdir(), printing the path of every regular file below a directory, and
// with --stat the size, local date and path of every entry from one
// fstatat() each (what `bfs -printf '%s %TY-%Tm-%Td %p\n'` prints). No
// sorting, no options, no layout: what is left is what any walk pays.
// bench/compare.sh builds it with g++ -O2; it is not part of the program.
//
//   walk_floor [--stat] DIR
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

bool withStat = false;

void printStat(const struct stat& st, const std::string& path) {
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  std::printf("%lld %04d-%02d-%02d %s\n", static_cast<long long>(st.st_size), tm.tm_year + 1900,
              tm.tm_mon + 1, tm.tm_mday, path.c_str());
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
    const std::size_t mark = path.size();
    path += '/';
    path += name;
    if (withStat || type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        if (withStat) printStat(st, path);
      }
    }
    if (type == DT_DIR) {
      int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) walk(child, path);
    } else if (type == DT_REG && !withStat) {
      path += '\n';
      std::fputs(path.c_str(), stdout);
    }
    path.resize(mark);
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--stat") == 0) {
    withStat = true;
    ++arg;
  }
  if (arg + 1 != argc) {
    std::fputs("usage: walk_floor [--stat] DIR\n", stderr);
    return 2;
  }
  std::string path = argv[arg];
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[arg]);
    return 2;
  }
  walk(fd, path);
  return 0;
}
