// The progress meter and the screen state of the console.
//
// While the search runs, one line of standard error shows where it is: the
// directory or archive being read, or the file being scanned with the share
// read so far. The line draws over itself with backspaces and never scrolls.
// Two forms: the path (the default) and a spinner that shows only the drive
// and a turning bar; the settings' meterType chooses. The meter is drawn only
// when standard error is a terminal, so a log file never fills with
// backspaces; it narrows to a terminal narrower than 80 columns.
//
// Redraws are limited to one every few milliseconds (kMeterInterval): a
// search that enters thousands of directories a second would otherwise
// spend its time writing to the terminal. A text skipped that way is simply
// replaced by the next one; clear() always erases what is really shown.
//
// The same module keeps the screen's line count (/v) and the cursor, which
// is hidden while the search runs. The Application owns the one Meter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/found_item.h"

struct Settings;

// Shortest time between two redraws.
inline constexpr int kMeterIntervalMs = 40;

// The meter text for a content scan: the item's directory path, the archive
// name in brackets for a member, the name, and the share of value (bytes
// read) in its size as a percentage in five columns ("  42%").
std::string scanProgressText(const FoundItem& item, std::uint64_t value);

// Test seam: while set, the meter draws into capture->text as if standard
// error were a terminal of the given size, and the redraw limit reads
// capture->nowMs instead of the system's clock. nullptr: the real standard
// error.
struct MeterCapture {
  std::string text;
  int columns = 80;
  int rows = 25;
  int minIntervalMs = 0;
  std::int64_t nowMs = 0;
};

class Meter {
 public:
  // Reads the meter type from settings at each draw.
  explicit Meter(const Settings& settings, MeterCapture* capture = nullptr);

  // Shows text on the meter line.
  void show(std::string_view text);
  void show(const char* text);  // nullptr shows nothing
  // Erases the meter line (before other output on the screen). The length of
  // the last path shown is kept, so the next path pads over it.
  void clear();
  // True when a show now would draw; callers that must build the text
  // first can skip that work otherwise.
  bool willDraw();

  // The current number of text lines on the screen.
  int screenLines() const;
  // Sets 25, 43 or 50 lines and answers the previous count; -1 (and nothing
  // changes) for any other n. The terminal is asked to resize, and the count
  // is recorded for the pager and the help either way.
  int setScreenLines(int n);

  // The cursor is hidden and shown only when standard error is a terminal.
  void hideCursor();
  void showCursor();
  bool cursorHidden() const;

  void setCapture(MeterCapture* capture);
  // Back to the state at start: path length 0, spinner phase 1, nothing
  // shown, no recorded line count, cursor flag clear (the capture stays).
  void reset();

 private:
  struct State {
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

  bool drawingEnabled();
  std::int64_t nowMs() const;
  int minIntervalMs() const;
  int meterWidth() const;
  void emit(std::string_view text);
  void drawPath(std::string_view text);
  void drawSpinner(std::string_view text);

  const Settings& settings_;
  State state_;
};
