#include "output/meter.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/console.h"
#include "core/display_name.h"
#include "core/settings.h"
#include "platform/terminal.h"

namespace {

// The program's screen width; the meter never uses more.
constexpr int kScreenWidth = 80;
// Below this the shortened path ("C:\..." and a tail) no longer makes sense.
constexpr int kNarrowestMeter = 12;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Display columns of UTF-8 text, one per character (wide characters are
// rare in paths and only make the padding generous).
std::size_t columnsOf(std::string_view text) {
  std::size_t columns = 0;
  for (char c : text) columns += isContinuationByte(c) ? 0 : 1;
  return columns;
}

// Byte offset of the character that starts display column `column` (0-based).
std::size_t byteOfColumn(std::string_view text, std::size_t column) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuationByte(text[i])) continue;
    if (seen == column) return i;
    ++seen;
  }
  return text.size();
}

// Host names may hold control characters; on the meter line a line feed or
// an escape sequence would break the line or reach the terminal, so they
// are shown as '?'.
void cleanInto(std::string& out, std::string_view text) {
  out.clear();
  appendDisplayName(out, text);
}

}  // namespace

bool Meter::drawingEnabled() {
  if (state_.capture != nullptr) return true;
  if (state_.drawDecision < 0) state_.drawDecision = platform::stderrIsTerminal() ? 1 : 0;
  return state_.drawDecision == 1;
}

std::int64_t Meter::nowMs() const {
  if (state_.capture != nullptr) return state_.capture->nowMs;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int Meter::minIntervalMs() const {
  return state_.capture != nullptr ? state_.capture->minIntervalMs : kMeterIntervalMs;
}

int Meter::meterWidth() const {
  int columns = state_.capture != nullptr ? state_.capture->columns : platform::screenColumns();
  return std::max(kNarrowestMeter, std::min(kScreenWidth, columns));
}

void Meter::emit(std::string_view text) {
  if (text.empty()) return;
  if (state_.capture != nullptr) {
    state_.capture->text.append(text);
  } else {
    printErr(text);
  }
}

void Meter::drawPath(std::string_view text) {
  const std::size_t width = static_cast<std::size_t>(meterWidth());
  std::string& line = state_.line;
  line.clear();
  std::size_t n = columnsOf(text);
  if (n >= width) {
    // Keep the drive and the deepest directories: the first three
    // characters, "...", and the tail from a backslash, at most width - 1
    // columns in all.
    std::size_t from = byteOfColumn(text, n - (width - 8) - 1);
    std::size_t backslash = text.find('\\', from);
    if (backslash != std::string_view::npos) from = backslash;
    line.append(text.substr(0, byteOfColumn(text, 3)));
    line.append("...");
    line.append(text.substr(from));
    n = columnsOf(line);
  } else {
    line.append(text);
  }
  if (state_.lastLength > n) {
    line.append(state_.lastLength - n, ' ');
    line.append(state_.lastLength, '\b');
  } else {
    line.append(width, '\b');
  }
  state_.lastLength = n;
  emit(line);
}

void Meter::drawSpinner(std::string_view text) {
  static constexpr char kPhases[] = {'-', '\\', '|', '/'};
  std::string& line = state_.line;
  line.assign("\b\b");
  std::string_view drive = text.substr(0, byteOfColumn(text, 2));
  line.append(drive);
  line.append(2 - std::min<std::size_t>(2, columnsOf(drive)), ' ');
  line += kPhases[(state_.spinnerPhase - 1) % 4];
  line += '\b';
  state_.spinnerPhase = state_.spinnerPhase % 8 + 1;
  emit(line);
}

Meter::Meter(const Settings& settings, MeterCapture* capture) : settings_(settings) {
  state_.capture = capture;
}

bool Meter::willDraw() {
  if (!drawingEnabled()) return false;
  return !state_.drawnOnce || nowMs() - state_.lastDrawMs >= minIntervalMs();
}

void Meter::show(std::string_view text) {
  if (!willDraw()) return;
  state_.lastDrawMs = nowMs();
  state_.drawnOnce = true;
  cleanInto(state_.clean, text);
  state_.shownAsSpinner = settings_.meterType == MeterType::Spinner;
  if (state_.shownAsSpinner) {
    drawSpinner(state_.clean);
  } else {
    drawPath(state_.clean);
  }
  state_.shown = true;
}

void Meter::show(const char* text) { show(std::string_view(text == nullptr ? "" : text)); }

void Meter::clear() {
  // Only what is really on the line is erased: the spinner's erase moves
  // left first and would eat text that a prompt left there.
  if (!state_.shown || !drawingEnabled()) return;
  state_.shown = false;
  if (state_.shownAsSpinner) {
    emit(" \b\b\b  \b\b");
    return;
  }
  std::string& line = state_.line;
  line.assign(state_.lastLength, ' ');
  line.append(state_.lastLength, '\b');
  emit(line);
}

std::string scanProgressText(const FoundItem& item, std::uint64_t value) {
  std::string text = item.directoryPath;
  if (item.inArchive()) {
    text += '[';
    text.append(item.archiveName);
    text += ']';
  }
  text.append(item.name);
  const std::uint64_t size = item.size;
  // Bytes read out of the size listed: a share of size / 100 rounded down
  // would pass 100% on the last chunk (199 of 199 bytes read as 199%), and
  // a file that grew since it was listed is still only read whole.
  std::uint64_t percent = 100;
  if (value < size) {
    constexpr std::uint64_t kExact = std::numeric_limits<std::uint64_t>::max() / 100;
    percent = size <= kExact ? value * 100 / size : value / (size / 100);
    if (percent > 99) percent = 99;
  }
  text.append(percent < 10 ? 3 : percent < 100 ? 2 : 1, ' ');
  text.append(std::to_string(percent));
  text += '%';
  return text;
}

int Meter::screenLines() const {
  if (state_.recordedLines != 0) return state_.recordedLines;
  return state_.capture != nullptr ? state_.capture->rows : platform::screenRows();
}

int Meter::setScreenLines(int n) {
  if (n != 25 && n != 43 && n != 50) return -1;
  int previous = screenLines();
  if (previous == n) return previous;
  if (state_.capture != nullptr) {
    state_.capture->text.append("\x1b[8;" + std::to_string(n) + "t");
  } else {
    platform::requestScreenRows(n);
  }
  state_.recordedLines = n;
  return previous;
}

void Meter::hideCursor() {
  if (state_.capture != nullptr) {
    state_.capture->text.append("\x1b[?25l");
  } else {
    platform::hideCursor();
  }
  state_.cursorHidden = true;
}

void Meter::showCursor() {
  if (state_.capture != nullptr) {
    state_.capture->text.append("\x1b[?25h");
  } else {
    platform::showCursor();
  }
  state_.cursorHidden = false;
}

bool Meter::cursorHidden() const { return state_.cursorHidden; }

void Meter::setCapture(MeterCapture* capture) { state_.capture = capture; }

void Meter::reset() {
  MeterCapture* capture = state_.capture;
  state_ = State();
  state_.capture = capture;
}
