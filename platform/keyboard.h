// The keyboard, behind a seam so tests can type. Key codes follow the
// program's own convention: a byte is its code; keys without a character
// give 256 + their scan code: Up 328, Left 331, Right 333, Down 336. <ESC> is
// 27.
//
// Without a keyboard (no terminal at all, as under CI or cron) no key is ever
// available and every wait for a key answers 27 at once, so no prompt can
// hang.
//
// Owned by the platform layer. keyboard() is the one the program uses.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform {

constexpr int kKeyEscape = 27;
constexpr int kKeyUp = 328;
constexpr int kKeyLeft = 331;
constexpr int kKeyRight = 333;
constexpr int kKeyDown = 336;
// Keys without a character are 256 + their scan code, and act as any other
// key wherever a key is awaited.
constexpr int kKeyF1 = 256 + 59;  // F2-F10 follow: 316 ... 324
constexpr int kKeyHome = 256 + 71;
constexpr int kKeyPageUp = 256 + 73;
constexpr int kKeyEnd = 256 + 79;
constexpr int kKeyPageDown = 256 + 81;
constexpr int kKeyInsert = 256 + 82;
constexpr int kKeyDelete = 256 + 83;
constexpr int kKeyF11 = 256 + 133;  // F12 is 390

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Whether there is a keyboard to read from.
  virtual bool present() const = 0;
  // Whether a key is waiting; never waits for the user.
  virtual bool keyAvailable() = 0;
  // The next key, waiting for one; 27 at once without a keyboard.
  virtual int readKey() = 0;
};

// The keyboard the program reads: the real terminal unless a test set one.
Keyboard& keyboard();
// nullptr puts the real keyboard back. The caller keeps ownership.
void setKeyboard(Keyboard* replacement);

// The terminal's keyboard (see terminal.h for which terminal). Reading puts
// the terminal into key mode first. Escape sequences are decoded: the arrows
// in both their forms (ESC [ A and ESC O A); other sequences (function keys,
// Home, modified arrows such as ESC [ 1 ; 5 C) are swallowed whole. A lone
// ESC is told from the start of a sequence by a short wait after it.
//
// While the process is a background job the keyboard reports no key (the
// system would stop a background job that reads its terminal); readKey then
// waits as usual. A break (Ctrl-C) that is pending or arrives while readKey
// waits ends the wait with 27; the break flag is left for the caller. Keys
// typed before come first. A terminal that hangs up counts
// as no keyboard from then on.
class TerminalKeyboard : public Keyboard {
 public:
  bool present() const override;
  bool keyAvailable() override;
  int readKey() override;

 private:
  enum class Fill { kGot, kNothing, kInterrupted };
  // Reads what the terminal holds into pending_, waiting up to timeoutMs
  // for the first byte. With waitMask, waits without limit under that
  // signal mask and answers kInterrupted when a signal ends the wait.
  Fill fill(int timeoutMs, const sigset_t* waitMask = nullptr);
  // True when a byte is pending, waiting a short time for one.
  bool awaitByte();
  unsigned char take();
  // One key from pending_; -1 when the bytes were a sequence we swallow.
  int decode();
  int decodeCsi();

  std::string pending_;   // bytes read but not yet decoded
  std::size_t next_ = 0;  // first undecoded byte of pending_
  int lookahead_ = -1;    // a decoded key keyAvailable has seen
  bool gone_ = false;     // the terminal hung up
};

// Plays a given key sequence; when it runs out it is no keyboard.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::vector<int> keys = {}) : keys_(std::move(keys)) {}
  // Each byte of text as a key.
  explicit ScriptedKeyboard(const std::string& text);

  void add(int key) { keys_.push_back(key); }
  // Keys read so far.
  std::size_t consumed() const { return next_; }

  bool present() const override { return next_ < keys_.size(); }
  bool keyAvailable() override { return present(); }
  int readKey() override { return present() ? keys_[next_++] : kKeyEscape; }

 private:
  std::vector<int> keys_;
  std::size_t next_ = 0;
};

}  // namespace platform
