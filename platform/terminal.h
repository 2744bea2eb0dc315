// The terminal: what the standard streams are connected to, the screen size,
// the cursor, and the "key mode" of the terminal the keyboard is read from.
//
// Key mode is non-canonical input without echo (each key arrives at once and
// is not shown); signals from the keyboard (Ctrl-C, Ctrl-\, Ctrl-Z) stay on.
// Once entered, the saved terminal state is put back on every way out of the
// process: normal exit, SIGTERM, SIGHUP, SIGQUIT and the crash signals
// (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL), which then take their previous
// action. Ctrl-Z (SIGTSTP) gives the terminal back while the job is stopped
// and takes key mode again when the job continues in the foreground. A cursor
// hidden with hideCursor() is shown again on the same paths, and the exit
// cleanups (addExitCleanup) run on them too: they end a child that writes
// into a temporary directory and remove that directory.
//
// The key terminal is standard input when that is a terminal, else
// /dev/tty; without either there is no keyboard.
//
// Owned by the platform layer; the state is process-wide.
#pragma once

namespace platform {

bool stdinIsTerminal();
bool stdoutIsTerminal();
bool stderrIsTerminal();
// The stream is redirected from or to a regular file, pipe or socket, not a
// terminal or other character device (such as /dev/null). False when the
// descriptor is closed.
bool stdinIsFile();
bool stdoutIsFile();

// Rows and columns of the terminal on standard error, output or input
// (the first that answers); 25 and 80 when there is none. After
// requestScreenRows(n), screenRows() answers n.
int screenRows();
int screenColumns();
// Asks the terminal for n rows (ESC [ 8 ; n t, only when standard error is a
// terminal) and records n in any case. n <= 0 is ignored.
void requestScreenRows(int n);

// ESC [ ? 25 l and ESC [ ? 25 h on standard error, only when it is a
// terminal.
void hideCursor();
void showCursor();

// Descriptor of the key terminal, opened (close-on-exec) at the first call;
// -1 when there is no keyboard.
int keyTerminalFd();
// True when this process may use the key terminal now: it is in the
// terminal's foreground process group. A background job that touched the
// terminal would be stopped by the system.
bool keyTerminalInForeground();

// Puts the key terminal into key mode, saving its state first. False when
// there is no key terminal or its mode cannot be changed. Does nothing when
// already in key mode.
bool enterKeyMode();
bool inKeyMode();
// Puts the saved state back (before a child program runs, and at the end);
// enterKeyMode() may be called again afterwards. The state is left alone when
// something else (another program on the same terminal) has changed it since.
void restoreTerminal();

// Work that must be done on every way out of the process (normal exit,
// SIGTERM, SIGHUP, SIGQUIT and the crash signals), also when no terminal is
// used. cleanup must be async-signal-safe and cheap when there is nothing to
// do. Children are ended before files are removed. Adding one installs the
// guards; up to 8 cleanups, each added once.
enum class ExitCleanupStage { kChildren, kFiles };
void addExitCleanup(void (*cleanup)(), ExitCleanupStage stage);

// Ends the process at once, from any thread, with message on standard error
// and exit code code: the terminal is restored and the exit cleanups run
// (both safe beside other threads, as in a signal handler), and nothing
// else: no atexit work or static destructors, which would run while the
// other threads still use what they destroy, and no allocation. A thread
// that calls it while another already does waits for the end.
[[noreturn]] void exitAtOnce(const char* message, int code);

}  // namespace platform
