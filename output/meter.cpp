#include "output/meter.h"

#include <algorithm>
#include <chrono>

#include "cmdline/settings.h"
#include "output/console.h"
#include "platform/terminal.h"

namespace {

// The program's screen width; the meter never uses more.
constexpr int kScreenWidth = 80;
// Below this the shortened path ("C:\..." and a tail) no longer makes sense.
constexpr int kNarrowestMeter = 12;

struct MeterState {
  // Display columns of the path last drawn in path mode.
  std::size_t lastLength = 0;
  int spinnerPhase = 1;
  // Something is on the meter line (drawn and not yet cleared), and in
  // which form.
  bool shown = false;
  bool shownAsSpinner = false;
  bool drawnOnce = false;
  std::int64_t lastDrawMs = 0;
  // Whether standard error is a terminal: asked once, -1 until then.
  int drawDecision = -1;
  // The line count set by setScreenLines; 0 when none was set.
  int recordedLines = 0;
  bool cursorHidden = false;
  MeterCapture* capture = nullptr;
  // Reused from draw to draw.
  std::string clean;
  std::string line;
};

MeterState gMeter;

bool drawingEnabled() {
  if (gMeter.capture != nullptr) return true;
  if (gMeter.drawDecision < 0) gMeter.drawDecision = platform::stderrIsTerminal() ? 1 : 0;
  return gMeter.drawDecision == 1;
}

std::int64_t nowMs() {
  if (gMeter.capture != nullptr) return gMeter.capture->nowMs;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int minIntervalMs() {
  return gMeter.capture != nullptr ? gMeter.capture->minIntervalMs : kMeterIntervalMs;
}

int meterWidth() {
  int columns = gMeter.capture != nullptr ? gMeter.capture->columns : platform::screenColumns();
  return std::max(kNarrowestMeter, std::min(kScreenWidth, columns));
}

void emit(std::string_view text) {
  if (text.empty()) return;
  if (gMeter.capture != nullptr) {
    gMeter.capture->text.append(text);
  } else {
    printErr(text);
  }
}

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
  out.assign(text);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
}

void drawPath(std::string_view text) {
  const std::size_t width = static_cast<std::size_t>(meterWidth());
  std::string& line = gMeter.line;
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
  if (gMeter.lastLength > n) {
    line.append(gMeter.lastLength - n, ' ');
    line.append(gMeter.lastLength, '\b');
  } else {
    line.append(width, '\b');
  }
  gMeter.lastLength = n;
  emit(line);
}

void drawSpinner(std::string_view text) {
  static constexpr char kPhases[] = {'-', '\\', '|', '/'};
  std::string& line = gMeter.line;
  line.assign("\b\b");
  std::string_view drive = text.substr(0, byteOfColumn(text, 2));
  line.append(drive);
  line.append(2 - std::min<std::size_t>(2, columnsOf(drive)), ' ');
  line += kPhases[(gMeter.spinnerPhase - 1) % 4];
  line += '\b';
  gMeter.spinnerPhase = gMeter.spinnerPhase % 8 + 1;
  emit(line);
}

bool spinnerMode() { return settings().meterType == MeterType::Spinner; }

}  // namespace

bool meterWillDraw() {
  if (!drawingEnabled()) return false;
  return !gMeter.drawnOnce || nowMs() - gMeter.lastDrawMs >= minIntervalMs();
}

void meterShow(std::string_view text) {
  if (!meterWillDraw()) return;
  gMeter.lastDrawMs = nowMs();
  gMeter.drawnOnce = true;
  cleanInto(gMeter.clean, text);
  gMeter.shownAsSpinner = spinnerMode();
  if (gMeter.shownAsSpinner) {
    drawSpinner(gMeter.clean);
  } else {
    drawPath(gMeter.clean);
  }
  gMeter.shown = true;
}

void meterShow(const char* text) { meterShow(std::string_view(text == nullptr ? "" : text)); }

void meterClear() {
  // Only what is really on the line is erased: the spinner's erase moves
  // left first and would eat text that a prompt left there.
  if (!gMeter.shown || !drawingEnabled()) return;
  gMeter.shown = false;
  if (gMeter.shownAsSpinner) {
    emit(" \b\b\b  \b\b");
    return;
  }
  std::string& line = gMeter.line;
  line.assign(gMeter.lastLength, ' ');
  line.append(gMeter.lastLength, '\b');
  emit(line);
}

std::string scanProgressText(const FoundItem& item, std::uint64_t value) {
  std::string text{std::string_view(item.directoryPath)};
  if (item.inArchive()) {
    text += '[';
    text.append(std::string_view(item.archiveName));
    text += ']';
  }
  text.append(item.name);
  const std::uint64_t size = item.size;
  std::uint64_t percent = 0;
  if (size > 100) {
    percent = value / (size / 100);
  } else if (size == 0) {
    percent = 100;
  } else {
    percent = value * 100 / size;
  }
  text.append(percent < 10 ? 3 : percent < 100 ? 2 : 1, ' ');
  text.append(std::to_string(percent));
  text += '%';
  return text;
}

int screenLines() {
  if (gMeter.recordedLines != 0) return gMeter.recordedLines;
  return gMeter.capture != nullptr ? gMeter.capture->rows : platform::screenRows();
}

int setScreenLines(int n) {
  if (n != 25 && n != 43 && n != 50) return -1;
  int previous = screenLines();
  if (previous == n) return previous;
  if (gMeter.capture != nullptr) {
    gMeter.capture->text.append("\x1b[8;" + std::to_string(n) + "t");
  } else {
    platform::requestScreenRows(n);
  }
  gMeter.recordedLines = n;
  return previous;
}

void hideCursor() {
  if (gMeter.capture != nullptr) {
    gMeter.capture->text.append("\x1b[?25l");
  } else {
    platform::hideCursor();
  }
  gMeter.cursorHidden = true;
}

void showCursor() {
  if (gMeter.capture != nullptr) {
    gMeter.capture->text.append("\x1b[?25h");
  } else {
    platform::showCursor();
  }
  gMeter.cursorHidden = false;
}

bool cursorHidden() { return gMeter.cursorHidden; }

void setMeterCapture(MeterCapture* capture) { gMeter.capture = capture; }

void resetMeter() {
  MeterCapture* capture = gMeter.capture;
  gMeter = MeterState();
  gMeter.capture = capture;
}
