#include "archive/member_extraction.h"

#include <string_view>
#include <vector>

#include "platform/drive_types.h"
#include "platform/environment.h"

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

bool ArchiveExtraction::archiveTypeMarked(ArchiveType type) const {
  return marked_[static_cast<std::size_t>(type)];
}

void ArchiveExtraction::markArchiveType(ArchiveType type) {
  marked_[static_cast<std::size_t>(type)] = true;
}

void ArchiveExtraction::release() {
  tmp_.reset();
  reader_ = nullptr;
  archive_ = 0;
  state_ = State::None;
}

// Runs a program inside the directory with every standard stream on the
// null device; the runner's own messages are not wanted on this path.
RunAnswer ArchiveExtraction::run(const char* program, const std::vector<std::string>& arguments,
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

void ArchiveExtraction::extract(const ArchiveReader& reader, std::uint64_t need) {
  state_ = State::Failed;
  const ArchiveType type = reader.type();
  if (type != ArchiveType::Arc && type != ArchiveType::Arj && type != ArchiveType::Zoo) return;
  tmp_ = makeExtractionDirectory(need);
  if (tmp_ == nullptr) return;
  // The archive by its full host path: it begins with '/', so no program
  // takes it for an option.
  const std::string archive = reader.archiveHostPath();
  // unar keeps every write below its directory whatever the stored paths
  // say; the fallbacks extract without stored paths for the same reason.
  RunAnswer answer =
      run("unar", {"-q", "-f", "-D", "-nr", "-k", "skip", "-o", ".", archive}, tmp_->fd());
  if (answer == kAnswerNotFound && type == ArchiveType::Arj)
    answer = run("arj", {"e", "-y", "-i", archive}, tmp_->fd());
  if (answer == kAnswerNotFound && type == ArchiveType::Arc)
    answer = run("arc", {"x", archive}, tmp_->fd());
  if (answer == kAnswerNotFound) {
    markArchiveType(type);
    return;
  }
  // A program that could not start, or was ended by a signal, wrote
  // nothing to rely on.
  if (answerKind(answer) != 0 || answerDetail(answer) >= 128) return;
  state_ = State::Extracted;
}

bool ArchiveExtraction::openMember(const ArchiveReader& reader, const std::string& listedName,
                                   std::uint64_t need, platform::FileBeneath& file) {
  if (archiveTypeMarked(reader.type())) return false;
  if (reader_ != &reader || archive_ != reader.openCount()) {
    release();
    reader_ = &reader;
    archive_ = reader.openCount();
    extract(reader, need);
  }
  if (state_ != State::Extracted || tmp_ == nullptr) return false;
  // Stored paths use '/' once written; old archives stored '\'.
  std::string stored = reader.storedName();
  for (char& c : stored) {
    if (c == '\\') c = '/';
  }
  while (!stored.empty() && stored.front() == '/') stored.erase(0, 1);
  // unar writes a DOS archive's "DIR/NAME" as "DIR_NAME".
  std::string flattened = stored;
  for (char& c : flattened) {
    if (c == '/') c = '_';
  }
  return file.open(tmp_->fd(), stored) || file.open(tmp_->fd(), listedName) ||
         file.open(tmp_->fd(), flattened);
}
