#include "output/meter.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "archive/archive_reader.h"
#include "core/settings.h"
#include "platform/terminal.h"

namespace {

// A one-line terminal: printable characters overwrite and move right,
// backspace moves left and stops at the first column.
struct ScreenLine {
  std::string cells;
  std::size_t cursor = 0;

  void apply(const std::string& bytes) {
    for (char c : bytes) {
      if (c == '\b') {
        if (cursor > 0) --cursor;
        continue;
      }
      if (cursor == cells.size()) cells += ' ';
      cells[cursor++] = c;
    }
  }
  std::string visible() const {
    std::size_t end = cells.find_last_not_of(' ');
    return end == std::string::npos ? "" : cells.substr(0, end + 1);
  }
};

class MeterTest : public ::testing::Test {
 protected:
  // What the meter wrote since the last call.
  std::string drawn() {
    std::string text = capture.text;
    capture.text.clear();
    return text;
  }

  MeterCapture capture;
  Settings settings;
  Meter meter{settings, &capture};
};

TEST_F(MeterTest, PathIsWrittenThenCursorReturns) {
  meter.show("C:\\LONGDIR\\SUB");
  EXPECT_EQ(drawn(), "C:\\LONGDIR\\SUB" + std::string(80, '\b'));
  // A shorter path pads over the rest of the longer one.
  meter.show("C:\\A");
  EXPECT_EQ(drawn(), "C:\\A" + std::string(10, ' ') + std::string(14, '\b'));
  meter.show(std::string("C:\\ABCD"));
  EXPECT_EQ(drawn(), "C:\\ABCD" + std::string(80, '\b'));
}

TEST_F(MeterTest, LongPathIsShortenedAtABackslash) {
  // 90 characters: C:, eight directories of nine letters, a last part.
  std::string path = "C:";
  for (int i = 0; i < 8; ++i) path += "\\DIRECTOR" + std::to_string(i);
  path += "\\ABCDEFG";
  ASSERT_EQ(path.size(), 90u);
  meter.show(path);
  // The tail starts at the first backslash at or after character 18.
  std::string shown = "C:\\..." + path.substr(22);
  EXPECT_EQ(drawn(), shown + std::string(80, '\b'));
  EXPECT_LE(shown.size(), 79u);

  // A path of exactly 80 characters is shortened too; 79 is not.
  std::string eighty = "C:\\" + std::string(77, 'X');
  meter.show(eighty);
  std::string text = drawn();
  EXPECT_EQ(text.substr(0, 6), "C:\\...");
  EXPECT_LE(text.find('\b'), 79u);
  meter.show(eighty.substr(0, 79));
  EXPECT_EQ(drawn().substr(0, 79), eighty.substr(0, 79));
}

TEST_F(MeterTest, LongNameWithoutBackslashIsCut) {
  // A host name may be longer than the line; the tail is cut at a fixed
  // column then.
  std::string path = "C:\\" + std::string(100, 'n') + "END";
  meter.show(path);
  std::string text = drawn();
  std::string shown = text.substr(0, text.find('\b'));
  EXPECT_EQ(shown.size(), 79u);
  EXPECT_EQ(shown.substr(0, 6), "C:\\...");
  EXPECT_EQ(shown.substr(shown.size() - 3), "END");
}

TEST_F(MeterTest, NarrowTerminal) {
  capture.columns = 40;
  std::string path = "C:\\ONE\\TWO\\THREE\\FOUR\\FIVE\\SIX\\SEVEN\\EIGHT";
  ASSERT_GE(path.size(), 40u);
  meter.show(path);
  std::string text = drawn();
  std::string shown = text.substr(0, text.find('\b'));
  EXPECT_EQ(shown, "C:\\...\\THREE\\FOUR\\FIVE\\SIX\\SEVEN\\EIGHT");
  EXPECT_LE(shown.size(), 39u);
  EXPECT_EQ(text.size() - shown.size(), 40u);  // backspaces
}

TEST_F(MeterTest, ScreenShowsOnlyTheLatestText) {
  static const char* paths[] = {
      "C:\\",
      "C:\\PROJECTS\\SCOUTREL\\SOURCE",
      "C:\\A",
      "D:\\A\\VERY\\LONG\\PATH\\THAT\\GOES\\ON\\AND\\ON\\PAST\\THE\\RIGHT\\EDGE\\OF\\THE\\SCREEN",
      "C:\\B",
      "E:\\",
      "C:\\SOMEWHAT\\LONGER",
  };
  ScreenLine screen;
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    meter.show(path);
    screen.apply(drawn());
    EXPECT_EQ(screen.cursor, 0u);
    EXPECT_LT(screen.cells.size(), 80u);
    std::string expected = path;
    if (expected.size() >= 80) expected = screen.visible();  // shortened
    EXPECT_EQ(screen.visible(), expected);
  }
  meter.clear();
  screen.apply(drawn());
  EXPECT_EQ(screen.visible(), "");
  EXPECT_EQ(screen.cursor, 0u);
}

TEST_F(MeterTest, ClearKeepsLastLength) {
  meter.show("C:\\LONGDIR");
  drawn();
  meter.clear();
  EXPECT_EQ(drawn(), std::string(10, ' ') + std::string(10, '\b'));
  // Nothing is on the line any more: a second clear writes nothing.
  meter.clear();
  EXPECT_EQ(drawn(), "");
  // The next path still pads over the length last shown.
  meter.show("C:");
  EXPECT_EQ(drawn(), "C:" + std::string(8, ' ') + std::string(10, '\b'));
}

TEST_F(MeterTest, SpinnerTurnsInPlace) {
  settings.meterType = MeterType::Spinner;
  static const char kExpected[] = "-\\|/-\\|/-";
  ScreenLine screen;
  for (char phase : kExpected) {
    if (phase == '\0') break;
    SCOPED_TRACE(phase);
    meter.show("C:\\SOME\\DIR");
    std::string text = drawn();
    EXPECT_EQ(text, std::string("\b\bC:") + phase + "\b");
    screen.apply(text);
    EXPECT_EQ(screen.cursor, 2u);
    EXPECT_EQ(screen.visible(), std::string("C:") + phase);
  }
  meter.clear();
  std::string text = drawn();
  EXPECT_EQ(text, " \b\b\b  \b\b");
  screen.apply(text);
  EXPECT_EQ(screen.visible(), "");
  EXPECT_EQ(screen.cursor, 0u);
}

TEST_F(MeterTest, ClearWritesNothingWhenNothingIsShown) {
  // The spinner's erase moves left first; with nothing shown it must not
  // eat a prompt's text.
  settings.meterType = MeterType::Spinner;
  meter.clear();
  EXPECT_EQ(drawn(), "");
  settings.meterType = MeterType::Path;
  meter.clear();
  EXPECT_EQ(drawn(), "");
}

TEST_F(MeterTest, RedrawsAreSpacedOut) {
  capture.minIntervalMs = 40;
  capture.nowMs = 1000;
  EXPECT_TRUE(meter.willDraw());
  meter.show("C:\\LONGER\\PATH");
  EXPECT_NE(drawn(), "");
  capture.nowMs = 1020;
  EXPECT_FALSE(meter.willDraw());
  meter.show("C:\\SKIPPED");
  EXPECT_EQ(drawn(), "");
  capture.nowMs = 1040;
  meter.show("C:\\X");
  // Padded against what is really on the line, not the skipped text.
  EXPECT_EQ(drawn(), "C:\\X" + std::string(10, ' ') + std::string(14, '\b'));
  // A clear is never held back.
  meter.clear();
  EXPECT_EQ(drawn(), "    \b\b\b\b");
}

TEST_F(MeterTest, ControlCharactersAndUtf8) {
  meter.show("C:\\a\nb\x1b[2J");
  EXPECT_EQ(drawn(), "C:\\a?b?[2J" + std::string(80, '\b'));
  // Columns, not bytes: "é" is two bytes and one column.
  meter.show("C:\\\xc3\xa9\xc3\xa9");
  EXPECT_EQ(drawn(), "C:\\\xc3\xa9\xc3\xa9" + std::string(5, ' ') + std::string(10, '\b'));
  meter.show("C:");
  EXPECT_EQ(drawn(), "C:" + std::string(3, ' ') + std::string(5, '\b'));
}

TEST_F(MeterTest, NothingDrawnWithoutATerminal) {
  if (platform::stderrIsTerminal()) GTEST_SKIP() << "standard error is a terminal";
  meter.setCapture(nullptr);
  meter.reset();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(meter.willDraw());
  meter.show("C:\\SOME\\DIR");
  meter.clear();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The real decision: on a terminal the meter draws to standard error, and
// narrows to the terminal's width.
TEST_F(MeterTest, DrawsOnARealTerminal) {
  std::string path = "C:";
  for (int i = 0; i < 7; ++i) path += "\\DIRECTOR" + std::to_string(i);
  ASSERT_EQ(path.size(), 72u);
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 60;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    meter.setCapture(nullptr);
    meter.reset();
    meter.show(path);
    meter.clear();
    meter.hideCursor();
    meter.showCursor();
    _exit(0);
  }
  std::string output;
  char buffer[1024];
  while (true) {
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed the terminal
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::string shown = "C:\\..." + path.substr(22);
  EXPECT_EQ(output, shown + std::string(60, '\b') + std::string(shown.size(), ' ') +
                        std::string(shown.size(), '\b') + "\x1b[?25l\x1b[?25h");
}

TEST_F(MeterTest, ScanProgressText) {
  class FakeArchive : public ArchiveReader {};
  FakeArchive zip;
  static const struct {
    std::uint64_t size;
    std::uint64_t value;
    bool member;
    const char* expected;
  } cases[] = {
      {50, 0, false, "C:\\DIR\\FILE.TXT   0%"},
      {50, 50, false, "C:\\DIR\\FILE.TXT 100%"},
      {50, 25, false, "C:\\DIR\\FILE.TXT  50%"},
      {0, 0, false, "C:\\DIR\\FILE.TXT 100%"},
      {1000, 420, false, "C:\\DIR\\FILE.TXT  42%"},
      {12345, 12345, false, "C:\\DIR\\FILE.TXT 100%"},
      {1ULL << 40, 1ULL << 39, false, "C:\\DIR\\FILE.TXT  50%"},
      {200, 2000, false, "C:\\DIR\\FILE.TXT 100%"},  // the file grew
      {199, 199, false, "C:\\DIR\\FILE.TXT 100%"},
      {199, 198, false, "C:\\DIR\\FILE.TXT  99%"},
      {~0ULL, ~0ULL / 2, false, "C:\\DIR\\FILE.TXT  50%"},
      {50, 5, true, "C:\\DIR\\[BACKUP.ZIP]FILE.TXT  10%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    FoundItem item;
    item.directoryPath = "C:\\DIR\\";
    item.name = "FILE.TXT";
    item.size = c.size;
    if (c.member) {
      item.container = &zip;
      item.archiveName = "BACKUP.ZIP";
    }
    EXPECT_EQ(scanProgressText(item, c.value), c.expected);
  }
}

TEST_F(MeterTest, ScreenLines) {
  capture.rows = 25;
  EXPECT_EQ(meter.screenLines(), 25);
  EXPECT_EQ(meter.setScreenLines(30), -1);
  EXPECT_EQ(drawn(), "");
  EXPECT_EQ(meter.setScreenLines(50), 25);
  EXPECT_EQ(drawn(), "\x1b[8;50t");
  EXPECT_EQ(meter.screenLines(), 50);
  EXPECT_EQ(meter.setScreenLines(50), 50);
  EXPECT_EQ(drawn(), "");
  EXPECT_EQ(meter.setScreenLines(43), 50);
  EXPECT_EQ(meter.screenLines(), 43);
  EXPECT_EQ(meter.setScreenLines(-1), -1);
  EXPECT_EQ(meter.screenLines(), 43);
}

TEST_F(MeterTest, Cursor) {
  EXPECT_FALSE(meter.cursorHidden());
  meter.hideCursor();
  EXPECT_TRUE(meter.cursorHidden());
  EXPECT_EQ(drawn(), "\x1b[?25l");
  meter.showCursor();
  EXPECT_FALSE(meter.cursorHidden());
  EXPECT_EQ(drawn(), "\x1b[?25h");
}

}  // namespace
