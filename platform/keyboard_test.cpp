#include "platform/keyboard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/break_signal.h"
#include "platform/child_testutil.h"
#include "platform/terminal.h"

namespace platform {
namespace {

using childtest::Child;
using childtest::Pty;
using childtest::Report;
using SteadyClock = std::chrono::steady_clock;

void say(const std::string& text) { childtest::writeAllTo(STDOUT_FILENO, text + "\n"); }

// A wait for the user would last until the test's own time-out (no key is
// typed meanwhile); this bound only has to lie below that, however loaded the
// machine is.
constexpr long kNoRealWaitMs = 30000;

long millisecondsSince(SteadyClock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
}

// The child reads keys until 'q' and prints each code on a line of its own.
void echoKeys(Report&) {
  TerminalKeyboard keys;
  enterKeyMode();
  say("ready");
  for (;;) {
    int key = keys.readKey();
    if (key == 'q') break;
    say(std::to_string(key));
  }
}

TEST(TerminalKeyboard, DecodesKeysTypedOnTheTerminal) {
  // Each row is typed as its parts, written one right after the other; then
  // the keys the program must see. Swallowed sequences are followed by a
  // plain key, so a stray byte from them would show up before it.
  static const struct {
    const char* what;
    std::vector<std::string> parts;
    std::vector<int> keys;
  } cases[] = {
      {"plain bytes", {"a", "Z", " "}, {'a', 'Z', ' '}},
      {"byte above 127", {"\xe9"}, {0xe9}},
      {"CSI arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"SS3 arrows", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"ESC then [ A quickly", {"\x1b", "[", "A"}, {kKeyUp}},
      {"lone ESC", {"\x1b"}, {27}},
      {"two ESCs", {"\x1b\x1b"}, {27, 27}},
      {"ESC and a letter", {"\x1bx"}, {27, 'x'}},
      {"modified arrow swallowed", {"\x1b[1;5C", "z"}, {'z'}},
      {"modified Insert swallowed", {"\x1b[2;5~", "z"}, {'z'}},
      {"unknown tilde key swallowed", {"\x1b[99~", "z"}, {'z'}},
      // Keys without a character: 256 + their scan code.
      {"F1-F4 (SS3)", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {315, 316, 317, 318}},
      {"F1, F5, F6, F10, F11, F12",
       {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"},
       {315, 319, 320, 324, 389, 390}},
      {"console F1 and F5", {"\x1b[[A\x1b[[E"}, {315, 319}},
      {"Home, End (CSI and SS3)",
       {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~"},
       {327, 335, 327, 335, 327, 335}},
      {"Insert, Delete, PgUp, PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {338, 339, 329, 337}},
      {"sequence cut by ESC", {"\x1b[1;\x1b[A"}, {kKeyUp}},
  };
  Pty pty;
  Child child(echoKeys, &pty);
  std::string line;
  ASSERT_TRUE(pty.readLine(line));
  ASSERT_EQ("ready", line);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& part : c.parts) pty.send(part);
    for (int key : c.keys) {
      ASSERT_TRUE(pty.readLine(line));
      EXPECT_EQ(std::to_string(key), line);
    }
  }
  pty.send("q");
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(TerminalKeyboard, KeyAvailableNeverWaitsForTheUser) {
  Pty pty;
  Child child(
      [](Report& report) {
        TerminalKeyboard keys;
        CHILD_CHECK(report, keys.present());
        auto start = SteadyClock::now();
        CHILD_CHECK(report, !keys.keyAvailable());
        CHILD_CHECK(report, millisecondsSince(start) < kNoRealWaitMs);
        CHILD_CHECK(report, inKeyMode());  // polling took the key mode
        say("ready");
        // A swallowed sequence makes no key; the key after it is the one seen.
        while (!keys.keyAvailable()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        CHILD_CHECK(report, keys.keyAvailable());  // still there: it was kept
        CHILD_CHECK(report, keys.readKey() == 'y');
        CHILD_CHECK(report, !keys.keyAvailable());
      },
      &pty);
  ASSERT_TRUE(pty.expect("ready"));
  pty.send("\x1b[5;5~y");
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(TerminalKeyboard, ReadsTheTerminalWhenStandardInputIsRedirected) {
  Pty pty;
  Child child(
      [](Report& report) {
        int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        dup2(devNull, STDIN_FILENO);
        TerminalKeyboard keys;
        CHILD_CHECK(report, keys.present());
        CHILD_CHECK(report, keyTerminalFd() > STDERR_FILENO);
        CHILD_CHECK(report, enterKeyMode());
        say("ready");
        CHILD_CHECK(report, keys.readKey() == kKeyDown);
      },
      &pty);
  ASSERT_TRUE(pty.expect("ready"));
  pty.send("\x1b[B");
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(TerminalKeyboard, WithoutAKeyboardEveryWaitAnswersEscape) {
  // Standard input from /dev/null or a pipe, and no controlling terminal.
  for (bool fromPipe : {false, true}) {
    SCOPED_TRACE(fromPipe ? "pipe" : "/dev/null");
    Child child([fromPipe](Report& report) {
      if (fromPipe) {
        int p[2];
        if (pipe(p) == 0) dup2(p[0], STDIN_FILENO);  // the write end stays open
      }
      TerminalKeyboard keys;
      CHILD_CHECK(report, !keys.present());
      CHILD_CHECK(report, !keys.keyAvailable());
      auto start = SteadyClock::now();
      CHILD_CHECK(report, keys.readKey() == 27);
      CHILD_CHECK(report, keys.readKey() == 27);
      CHILD_CHECK(report, millisecondsSince(start) < kNoRealWaitMs);
      CHILD_CHECK(report, !enterKeyMode());
    });
    EXPECT_EQ(0, child.wait());
    EXPECT_EQ("", child.report());
  }
}

TEST(TerminalKeyboard, BreakEndsTheWaitForAKey) {
  Pty pty;
  Child child(
      [](Report& report) {
        installBreakHandler();
        TerminalKeyboard keys;
        enterKeyMode();
        kill(getpid(), SIGINT);
        CHILD_CHECK(report, keys.readKey() == 27);  // a pending break
        clearBreak();
        say("ready");
        CHILD_CHECK(report, keys.readKey() == 27);  // one during the wait
        CHILD_CHECK(report, breakPressed());        // left for the caller to clear
        clearBreak();
        say("waiting");
        CHILD_CHECK(report, keys.readKey() == 'k');
      },
      &pty);
  ASSERT_TRUE(pty.expect("ready"));
  pty.send("\x03");  // Ctrl-C: the terminal sends SIGINT, no byte
  ASSERT_TRUE(pty.expect("waiting"));
  pty.send("k");
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(TerminalKeyboard, HangUpMeansNoKeyboard) {
  auto pty = std::make_unique<Pty>();
  Child child(
      [](Report& report) {
        (void)signal(SIGHUP, SIG_IGN);  // the hang-up would end the child otherwise
        TerminalKeyboard keys;
        enterKeyMode();
        say("ready");
        CHILD_CHECK(report, keys.readKey() == 27);
        CHILD_CHECK(report, !keys.present());
        CHILD_CHECK(report, !keys.keyAvailable());
      },
      pty.get());
  ASSERT_TRUE(pty->expect("ready"));
  pty.reset();  // closing the master side hangs the terminal up
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(ScriptedKeyboard, PlaysItsKeysThenActsAsNoKeyboard) {
  ScriptedKeyboard scripted("a\x1b");
  scripted.add(kKeyUp);
  setKeyboard(&scripted);
  Keyboard& keys = keyboard();
  EXPECT_EQ(&scripted, &keys);
  EXPECT_TRUE(keys.present());
  EXPECT_TRUE(keys.keyAvailable());
  EXPECT_EQ('a', keys.readKey());
  EXPECT_EQ(27, keys.readKey());
  EXPECT_EQ(kKeyUp, keys.readKey());
  EXPECT_EQ(3u, scripted.consumed());
  EXPECT_FALSE(keys.present());
  EXPECT_FALSE(keys.keyAvailable());
  EXPECT_EQ(27, keys.readKey());
  EXPECT_EQ(27, keys.readKey());

  setKeyboard(nullptr);
  // The real keyboard is back (not used here: the test runner's terminal
  // must stay untouched).
  EXPECT_NE(nullptr, dynamic_cast<TerminalKeyboard*>(&keyboard()));
}

}  // namespace
}  // namespace platform
