#include "archive/member_extraction.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "exec/command_runner.h"
#include "filters/text_filter.h"
#include "platform/drive_types.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace {

std::string joinPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// The host path of a regular file of this name in directory, reached
// without a symbolic link (directory is canonical, so a path that resolves
// to itself holds none).
std::optional<std::string> regularFileIn(const std::string& directory, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
    return std::nullopt;
  std::string path = joinPath(directory, name);
  if (!platform::fileExists(path) || platform::realPath(path) != path) return std::nullopt;
  return path;
}

// The copy an archiver wrote for the member: under its listed name, or
// under the stored name without its path, as the archiver saw it.
std::optional<std::string> findCopy(const std::string& tmp, const FoundItem& item,
                                    const std::string& stored) {
  if (auto copy = regularFileIn(tmp, item.name)) return copy;
  std::size_t slash = stored.rfind('/');
  return regularFileIn(tmp, slash == std::string::npos ? stored : stored.substr(slash + 1));
}

bool holdsWildcard(std::string_view name) { return name.find_first_of("*?") != std::string::npos; }

}  // namespace

bool MemberExtractor::archiveTypeMarked(ArchiveType type) const {
  return marked_[static_cast<std::size_t>(type)];
}

void MemberExtractor::markArchiveType(ArchiveType type) {
  marked_[static_cast<std::size_t>(type)] = true;
}

// Runs an archiver with every standard stream on the null device; the
// runner's own messages are not wanted on this path.
RunAnswer MemberExtractor::runArchiver(const char* program,
                                       const std::vector<std::string>& arguments,
                                       int directoryFd) {
  Redirections nul;
  nul.input = "nul";
  nul.output = "nul";
  nul.error = "nul";
  ChildSetup setup;
  setup.directoryFd = directoryFd;
  setup.endWithProgram = true;
  return runner_.runProgramExact(program, arguments, nul, nullptr, setup);
}

// Archivers that write into their current directory are started inside tmp.
RunAnswer MemberExtractor::runArchiverIn(const std::string& tmp, int tmpFd, const char* program,
                                         const std::vector<std::string>& arguments) {
  if (tmpFd >= 0) return runArchiver(program, arguments, tmpFd);
  platform::DirectoryHandle directory(tmp);
  if (directory.fd() < 0) return kAnswerNoDirectory;
  return runArchiver(program, arguments, directory.fd());
}


std::unique_ptr<platform::TemporaryDirectory> makeExtractionDirectory(std::uint64_t need) {
  std::vector<std::string> candidates;
  for (const char* variable : {"QRYTMP", "TEMP", "TMP", "TMPDIR"}) {
    if (auto value = platform::getEnv(variable)) candidates.push_back(*value);
  }
  candidates.push_back("/tmp");
  candidates.push_back(".");
  for (const std::string& candidate : candidates) {
    if (candidate.empty()) continue;
    std::string full = platform::realPath(candidate);
    if (full.empty() || !platform::isDirectory(full)) continue;
    if (platform::freeSpaceOfPath(full) < need) continue;
    auto made = std::make_unique<platform::TemporaryDirectory>(full, "qry");
    if (made->valid()) return made;
  }
  return nullptr;
}

Extraction MemberExtractor::extractMember(const FoundItem& item, const std::string& tmp,
                                          std::string* copyPath, int tmpFd) {
  if (item.container == nullptr) return Extraction::NoArchiver;
  const ArchiveReader& reader = *item.container;
  const std::string archive = reader.archiveHostPath();
  const std::string& stored = reader.storedName();
  // The names to try, in order: 7-Zip reads '\' as a separator in archives
  // made on the disk operating system, and as a plain character in others.
  std::vector<std::string> names = {stored};
  if (stored.find('\\') != std::string::npos) {
    std::string slashed = stored;
    for (char& c : slashed) {
      if (c == '\\') c = '/';
    }
    if (reader.type() == ArchiveType::Lzh) {
      names = {slashed};
    } else {
      names.push_back(slashed);
    }
  }
  for (const std::string& name : names) {
    RunAnswer answer = 0;
    switch (reader.type()) {
      case ArchiveType::Zip:
      case ArchiveType::Lzh:
      case ArchiveType::Arj: {
        static const char* const kTypeSwitch[] = {"-tzip", "-tlzh", "", "-tarj"};
        // e: no stored paths; -spd: the name is no wildcard; -ssc-: case is
        // ignored; -aoa: never ask about existing files; -p: an encrypted
        // member fails instead of asking for a password.
        answer = runArchiver("7zz", {"e", kTypeSwitch[static_cast<int>(reader.type())],
                                     "-o" + tmp, "-y", "-aoa", "-spd", "-ssc-", "-p", "-bso0",
                                     "-bse0", "-bsp0", "--", archive, name});
        break;
      }
      case ArchiveType::Arc:
      case ArchiveType::Zoo:
        // Both match their names as patterns; a name that holds a wildcard
        // cannot be named exactly.
        if (holdsWildcard(name)) return Extraction::Failed;
        answer = reader.type() == ArchiveType::Arc
                     ? runArchiverIn(tmp, tmpFd, "arc", {"xo", archive, name})
                     : runArchiverIn(tmp, tmpFd, "zoo", {"xO", archive, name});
        break;
      case ArchiveType::Xeq:
        return Extraction::NoArchiver;
    }
    if (answer == kAnswerNotFound) return Extraction::NoArchiver;
    if (answer != 0) return Extraction::Failed;
    // An answer of 0 alone does not say that anything matched.
    if (std::optional<std::string> copy = findCopy(tmp, item, name)) {
      if (copyPath != nullptr) *copyPath = *copy;
      return Extraction::Extracted;
    }
  }
  return Extraction::Failed;
}

bool MemberExtractor::scanArchiveMember(const FoundItem& item, const TextPattern& pattern,
                                        std::uint64_t limit, ScanObserver& observer,
                                        const std::function<void(int code)>& report) {
  if (item.container == nullptr || archiveTypeMarked(item.container->type())) {
    report(0);
    return false;
  }
  std::unique_ptr<platform::TemporaryDirectory> tmp =
      makeExtractionDirectory(item.size + kExtractionReserve);
  if (tmp == nullptr) {
    report(0);
    return false;
  }
  std::string copy;
  Extraction result = extractMember(item, tmp->path(), &copy, tmp->fd());
  bool found = false;
  if (result == Extraction::Extracted) {
    report(1);
    found = scanFile(observer, item, pattern, -1, copy, limit);
  } else {
    report(0);
    if (result == Extraction::NoArchiver) markArchiveType(item.container->type());
  }
  tmp->remove();
  return found;
}
