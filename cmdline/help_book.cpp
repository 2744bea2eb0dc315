/*
 * Shows the command-line help on standard error. A HelpBook assembles every page once from shared
 * pieces and caches each page's count of line ends, and the menu functions page through those
 * texts by keyboard. The book's linesLeft is the paging state they share: each menu round sets it
 * to the screen height less one prompt line. showPaged spends it, or asks the More prompt when a
 * text does not fit, and fillPage pads the rest of the screen before the next prompt. When
 * standard error is not a terminal nothing is padded and the unpaged row count applies.
 */
#include "cmdline/help_book.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/keys.h"
#include "core/settings.h"
#include "core/text.h"
#include "platform/terminal.h"

// Appended by the constructor to the $, a, d, s, t and x pages, the switches whose values are
// lists.
const char kHelpLogicNote[] =
    "\n   - Mulitple filters are logically OR'd or AND'd as follows:\n"
    "\t- OR'd if within one option switch (separated by \",\" or \"'\")\n"
    "\t- AND'd if multiple option switches used\n";

// Joined between a page head ending in "where Date", "where Size" or "where Time" and that page's
// forms text, so the d, s and t pages read "where DateRangeStr is one of ...", and "where
// Value/Min/Max " runs on into the forms text ("can be one of ...", "is a file size ..."); the
// trailing blank keeps those words apart.
const char kHelpRangeNote[] =
    "RangeStr is one of the following:\n"
    "\tValue    - matching Value\n"
    "\tMin-Max  - from Min to Max (inclusive)\n"
    "\tMin-     - no less than Min\n"
    "\t-Max     - no greater than Max\n"
    "\n\twhere Value/Min/Max ";

// Added only to the d and t pages, after their forms text and before the logic note.
const char kHelpAssumptionNote[] = "   - Assumptions are made for missing elements.\n";
// Stored in the book as kMorePrompt for showPaged; the three menu prompts below go to askKey as
// they are.
const char kHelpMorePrompt[] = "Press any key for more or <ESC> to quit";
// Printed above page F by the F entry of the main menu, which counts it as one of its two extra
// lines.
const char kHelpFormatHeader[] = "\t\t\t    Output Formatting Options\n";
// Its keys are the cases of showHelpMenu; any key not named there shows the usage screen again.
const char kHelpMainMenuPrompt[] =
    "Press <E>xamples; Options: <A>ll <I>ndividual; <F>ormat; <L>ogic; <ESC> (Quit)";
const char kHelpOptionMenuPrompt[] =
    "Press option letter/character for specific help or <ESC> to quit.";
const char kHelpReturnPrompt[] = "Press any key to return to option help menu.";

namespace {

// upperKey leaves this code unchanged, so it serves as a case label after case folding.
constexpr int kKeyEscape = 27;
// Caps one padding burst: with 70 lines left fillPage writes 50 line ends, yet linesLeft still
// drops to 0.
constexpr int kMaxFillLines = 50;

// Printed after "USAGE: " and the program's base name, so it starts with the blank that separates
// the name from the syntax.
const char kUsageText[] =
    " [DriveSpec:][PathSpec]NameMask[\\] [options]\n"
    "\n"
    "\"NameMask\" can contain one or more extended DOS wild card characters\n"
    "  to specify the file name, where '*' matches any string of zero or more\n"
    "  characters and '?' matches any single character.\n"
    "\"DriveSpec\" can be a simple drive letter, or: \n"
    " - If a '*' is substituted for a drive letter, all drives but A: & B: and\n"
    "   and redundant logical (substitute) drives are skipped.\n"
    " - Multiple drives can be explicitly specified (e.g., A-D:, BDF:).\n"
    " - Drives listed after the '*' are excluded (e.g., *M: searches all but M:).\n"
    "\n"
    "- To search for directories instead of files, put a '\\' after the NameMask\n"
    "- During the search, pressing:\n"
    "\t<ESC> stops the search\n"
    "\t<G>   goes to (Change Dir) last found file.\n"
    "\t<S>   skips current drive, searches next specified drive.\n"
    "\t<B>   causes a beep when done.\n"
    "\t<>    (any other key) pauses the search operation.\n"
    "- Options: any order allowed; quoted spaces ok; multiple date, time, size, text\n"
    "           & attribute options AND'ed; both '-' & '/' allowed for switches.\n";

// The E entry prints it with a blank line added and then the formatting examples, if the user did
// not quit at a More prompt in between.
const char kExamplesText[] =
    "                                     EXAMPLES\n"
    " qry '*.txt'                  .txt files anywhere on the current drive\n"
    " qry '.\\*.txt'                .txt files in the current directory and below\n"
    " qry 'c:\\*.[c,h]'             .c and .h files anywhere on drive C:\n"
    " qry '*:*.bak' /r             .bak files in the root directory of all drives\n"
    " qry 'd:\\src\\*conf*\\'         directories named *conf* below D:\\SRC\n"
    " qry 'c:\\etc\\*\\*.conf'        .conf files in the directories below C:\\ETC\n"
    " qry '*.log' /s1M-            .log files of 1 megabyte or more\n"
    " qry '*' /d6T-T /dWe          files modified last Wednesday\n"
    " qry '*' /dT /t60N-           files modified today within the last hour\n"
    " qry '*:*' /t17:00-8:00       files on all drives modified after hours\n"
    " qry '*' /ah                  hidden files (names beginning with a period)\n"
    " qry '*.c' '/$malloc,calloc'  .c files containing malloc or calloc\n"
    " qry '*.c' '/$open' '/$close' .c files containing both open and close\n"
    " qry '*.txt' '/$=!=cTODO'     .txt files without TODO in capitals\n"
    " qry '*' '/x*.[o,a,so]'       all files except .o, .a and .so files\n"
    " qry '*.txt' /z               .txt files, also those inside archive files\n"
    " qry '*' /z. '/$budget'       archive members containing budget\n"
    " qry '*.sh' '/echmod +x %p\\%n' make each .sh file executable, asking first\n"
    " qry '.\\*.tmp' '/erm -- %n'  remove .tmp files here and below, asking\n"
    " qry '*.mk' /g                ask after each match whether to go there\n"
    " qry '*.cfg' /fp >list.txt    write path\\name of each .cfg file to list.txt\n"
    " In a shell, put each argument holding * ? [ ] \\ $ ! or a blank in quotes.\n";

// Shown after the examples by E and after page F by F; it ends in a line end, so no extra line is
// counted for it.
const char kFormatExamplesText[] =
    " Formatting Examples:\n"
    "   File C:\\doc\\notes.txt: 12345 bytes, modified 3-1-24 at 9:05:30\n"
    "\n"
    " /fc          columns, fields \"NSDTAPZ\" (the default layout):\n"
    "                 notes.txt  12345   3-1-24  9:05 ---- C:\\doc\n"
    " /fp          packed, fields \"P\\N\":\n"
    "              C:\\doc\\notes.txt\n"
    " /f,          comma-delimited, fields \"NSDTAP\" (\"NSDTAPZ\" with /z):\n"
    "              \"notes.txt\",\"12345\",\"3-1-24\",\"9:05:30\",\"----\",\"C:\\doc\\\"\n"
    " /fb          batch file lines, fields \"1_P\\N_2_3_4_5_6_7_8_9\", no summary:\n"
    "              %1 C:\\doc\\notes.txt %2 %3 %4 %5 %6 %7 %8 %9\n"
    " /fpN_S_D     packed with fields of your own (_ is a blank):\n"
    "              notes.txt 12345 3-1-24\n"
    " /fcSN        columns with fields of your own:\n"
    "               12345    notes.txt\n"
    " /fp'P\\N'     packed, ' gives a double quote:\n"
    "              \"C:\\doc\\notes.txt\"\n"
    " /f,NS        comma-delimited name and size:\n"
    "              \"notes.txt\",\"12345\"\n"
    " Add /fs! for no summary or /fs. for the summary alone.\n";

// Shown by the L entry with one blank line appended.
const char kLogicText[] =
    "Name, Size, Date, Time, Attribute and Text Filter Logic: \n"
    "   - Within one switch, values separated by \",\" or \"'\" are OR'd: a file\n"
    "     passes when it matches any of them (e.g., /s-1K,1M- = small or large).\n"
    "   - Separate switches are AND'd, also the same switch given twice: a file\n"
    "     must pass every one of them (e.g., /s1K- /s-1M = from 1K to 1M).\n"
    "   - A leading '!' negates one value of /s, /d or /t (e.g., /d!T = not\n"
    "     today); in /a, '!' negates the attribute after it; in /$ use =!.\n"
    "   - Name masks take alternatives too: *.[c,h] = *.c or *.h.\n"
    "   - /x leaves out what it matches; several /x switches leave out only\n"
    "     the names that match every one of them.\n";

// The option menu shows it between page requests; pageForKey takes the keys listed here and also
// '?'.
const char kOptionIndexText[] =
    "/1 = Find only one file\n"
    "/$ = Text\n"
    "/: = Drive Settings\n"
    "/! = No User Interrupts\n"
    "/a = Attributes\n"
    "/b = Beep\n"
    "/d = Date\n"
    "/e = Execute Command\n"
    "/f = Format Output\n"
    "/g = Go to\n"
    "/h = Hidden directories\n"
    "/p = Pause Output\n"
    "/q = Quiet\n"
    "/r = Recursive search\n"
    "/s = Size\n"
    "/t = Time\n"
    "/v = Video\n"
    "/x = Exclude Names\n"
    "/z = ZIP/Archives\n";

const char kPageOneText[] =
    "/1[:|r|z|c]  Find only one file/directory per\n"
    "               (nothing) - search: the search ends at the first match\n"
    "               :         - drive: the next drive is searched after a match\n"
    "               r         - directory: the rest of a directory is skipped\n"
    "               z         - archive: the rest of an archive is skipped\n"
    "               c         - directory and archive (same as rz)\n"
    "             Letters can be combined (e.g., /1:r).  A drive cut short by\n"
    "             /1: is marked with '*' in the summary.\n";

const char kPageColonText[] =
    "/:*[DriveList]     - Set wildcard drives: the drives that a '*' in DriveSpec\n"
    "                     stands for, in place of the drive types (e.g., /:*C-F);\n"
    "                     /:* alone clears the list.\n"
    "/:_[DriveList]     - Set default drives, searched when the name argument\n"
    "                     has no drive (e.g., /:_CD); /:_ alone clears the list.\n"
    "/:[!]TypeList      - Include (or with '!' exclude) drive types for '*':\n"
    "                     C = CD-ROM, F = floppy (A: and B:), N = network,\n"
    "                     R = RAM drive (tmpfs), S = substitute (a drive whose\n"
    "                     root is not a mount point); e.g., /:!NC\n"
    "/:                 - Restore the defaults: '*' takes all types but floppies.\n"
    "   Drive letters are mapped to directories by the environment variable\n"
    "   QRYDRIVES, e.g., QRYDRIVES='C:=/;D:=/home/me' (default: C:=/).  A drive\n"
    "   chosen by '*' that a drive searched before it already covers is skipped.\n";

const char kPageDollarText[] =
    "/$[=c][=!][=#n]TextStrList - Include files containing specified text string.\n"
    "   =c  - case-sensitive search (without it letters match either case; a\n"
    "         text with both capital and small letters is always case-sensitive)\n"
    "   =!  - include files NOT containing the text\n"
    "   =#n - search only the first n bytes of each file\n"
    "   TextStrList is one or more texts separated by \",\" or \"'\"; brackets\n"
    "   give alternatives (e.g., /$[basket,base,foot]ball).  Escapes in a text:\n"
    "   =_ blank   =: semicolon   =( <   =) >   =I |   =Q \"   == =\n"
    "   =, or =+ comma   =' or =| apostrophe   =[ =] brackets   =nnn byte nnn\n"
    "   (1-255).  /$ alone = /$=!=c=#2MZ (files that do not begin with MZ).\n"
    "   With /z, archive members are extracted to a temporary directory and\n"
    "   searched there.\n";

const char kPageQuestionText[] =
    "/?[option]  Command-line option help.  If an option letter is specified, help\n"
    "            for that option alone is shown (e.g., /?d for dates); /?? opens\n"
    "            the menu of individual options.  Help is written to standard\n"
    "            error, so it reaches the screen when output is redirected; it\n"
    "            is paged only when standard error is a terminal.\n";

const char kPageBangText[] =
    "/![i|q|g|s]  Disable user interrupts for:\n"
    "               (nothing) - all of the keys below\n"
    "               i - all interrupts: <ESC>, Ctrl-C, <G> and <S>\n"
    "               q - quit: <ESC> and Ctrl-C (also at the /e prompt)\n"
    "               g - go to: <G>\n"
    "               s - skip drive: <S>\n"
    "             Disabled keys are not offered at the pause prompt; any other\n"
    "             key still pauses, and <B> still asks for a beep when done.\n";

const char kPageAText[] =
    "/aAttrMask - include only files matching specified attributes\n"
    "   AttrMask = is a string composed of !,H,S,R,A,'.'\n"
    "      H,S,R,A = hidden, system, read-only, archive attributes set\n"
    "      ! = the following attribute must not be set; e.g., /a!H = NOT Hidden\n"
    "      '.' at the end = unspecified attributes must not be set\n"
    "   D (directory) is accepted as well.  /a alone = /a!S (not system).\n"
    "   Here hidden means the name begins with a period, read-only that the\n"
    "   owner may not write, system a device, pipe, socket or broken symbolic\n"
    "   link; the archive attribute is never set.\n"
    "   e.g., /aHR. = hidden and read-only only; /aH,S = hidden or system\n";

const char kPageBText[] = "/b[d][f][p][e] - Beep when D-one, F-ound, P-rompted and/or E-rror\n";

// Continued by kHelpRangeNote, kDateForms, the assumption note and the logic note, in that order,
// to form the d page.
const char kPageDHead[] =
    "/d[!]DateRangeStr - include only files matching date range (! = exclude)\n"
    "\n\twhere Date";

const char kDateForms[] =
    "can be one of the following:\n"
    "\t\tmm/dd/yy  - matching mm/dd/yy\n"
    "\t\tT         - Relative: matching Today's date\n"
    "\t\tnT, Tm    - Relative: n days before Today or m days after today\n"
    "\t\tSu,...,Sa - matching specified day of the week.\n"
    "   In lieu of mm, dd, yy use * for any, M, D, Y for the current one.\n"
    "   e.g., /d-1/1/85 (up to 1/1/85), /d12/25/* (every 25 December),\n"
    "   /d6T-T /dWe (last Wednesday), /dFr-Mo (Friday to Monday), /d alone = /dT;\n"
    "   12/25 = this year's 12/25, 95 = all of 1995, 15 = this month's 15th;\n"
    "   yy as dates are shown: 00-79 = 2000-2079, 80-99 = 1980-1999 (yyyy too);\n"
    "   a year before 1980 or after 2107 lies before or after every date.\n";

const char kPageEText[] =
    "/e[!][CommandStr] - Execute command for each found file\n"
    "   Instead of listing each file, run CommandStr in the file's directory\n"
    "   through the shell (COMSPEC, else /bin/sh -c).  Each command is shown\n"
    "   and confirmed first: <Y>es, <N>o, <A>ll w/o Confirm, <S>hell, <ESC>.\n"
    "   ! = run without confirmation.  /e alone runs each found file itself.\n"
    "   Codes in CommandStr (as in /f):\n"
    "     %p path    %r path without drive    %h home directory   %: drive\n"
    "     %n name    %f name without .ext     %e .ext             %z archive\n"
    "     %s size    %d date    %t time    %a attributes\n"
    "     %_ blank   %' double quote   %% percent\n"
    "   %p, %r and %h give host paths (a '\\' right after one becomes '/').\n"
    "   Values reach the shell as variables, never as code: each stays one word\n"
    "   (inside '...' a name holding ' is skipped).  Programs come from PATH\n"
    "   only.  Only the first /e counts.  In a shell, for example:\n"
    "     '/egrep -l TODO %n'    '/erm -- %n'    '/emv %p\\%n %p\\%f.old'\n";

const char kPageFText[] =
    "/fx[FormatStr] - Set the format of the display output\n"
    "   x = layout:  c - columns (the default), FormatStr \"NSDTAPZ\"\n"
    "                p - packed, FormatStr \"P\\N\"\n"
    "                , - comma-delimited for databases, FormatStr \"NSDTAPZ\"\n"
    "                    (the Z is dropped unless /z is given)\n"
    "                b - batch file parameters, FormatStr \"1_P\\N_2_3_4_5_6_7_8_9\"\n"
    "                    and no summary\n"
    "                h - host paths (/home/me/notes.txt), one per line, no summary\n"
    "                0 - host paths, each ended by a NUL byte (for xargs -0)\n"
    "   FormatStr codes:  N name   F name without .ext   E .ext   F.E name\n"
    "     S size   D date   T time   A attributes (HSRA)   Z archive name\n"
    "     P path   R path without drive   H or . home directory\n"
    "     : drive with colon   ; drive letter   _ blank   ' double quote\n"
    "     0-9 %0-%9   any other character is written as it is\n"
    "   /fs! = no summary   /fs. = summary only   /fs = summary on/off\n"
    "   /fm! = no meter     /fmp = path meter     /fms = spinner meter\n"
    "   A /f with nothing after it ends the reading of /f switches.\n";

const char kPageGText[] =
    "/g[n]     Go to directory of nth file match (/g or /g0 prompt for each file).\n";

const char kPageHText[] =
    "/h[.]  Exclude hidden directories which are searched by default.\n"
    "       /h  = do not enter hidden directories (names beginning with a\n"
    "             period), nor read-only ones; a second /h undoes it.\n"
    "       /h. = list files only inside hidden directories.\n";

const char kPagePText[] =
    "/p[n] pause after every nth line of output (n = number); n is optional;\n"
    "      without it the pause comes after every screenful.  At the pause:\n"
    "      <N>on-stop; <P>age; <G>o To; <S>kip Drive; <ESC> quit; other continues.\n"
    "      /p0 = no pausing.  /pd = wait for a key before the program ends.\n"
    "      /p without n does not pause when the output goes to a file or pipe,\n"
    "      when files are not listed (/q) or when /e runs commands.\n";

const char kPageQText[] =
    "/q[ShowStr] Quiet - suppress output of all but items indicated in 'ShowStr'\n"
    "      F = found files   M = progress meter   S = summary   T = title\n"
    "      /q alone shows none of them; /qf lists the files alone.  With /q the\n"
    "      \"Executing:\" lines of /e! are not shown.  /q overrides /fs and /fm.\n";

const char kPageRText[] = "/r     Recursive search OFF (do not search subdirectories)\n";

// The s page is this head, kHelpRangeNote, kSizeForms and the logic note; unlike d and t it takes
// no assumption note.
const char kPageSHead[] =
    "/s[!]SizeRangeStr - include only files matching size range (! = exclude)\n"
    "\n\twhere Size";

const char kSizeForms[] =
    "is a file size, which can use K, M, G as\n"
    "\t\tabbreviations of 1 Kilobyte, 1 Megabyte, and 1 Gigabyte\n"
    "\t\t(1K = 1024 bytes); e.g., /s1K-25M, /s-100, /s!0 (not empty).\n"
    "   /s alone = /s1-1M.\n";

// The t page joins the same pieces as the d page, with kTimeForms in place of kDateForms.
const char kPageTHead[] =
    "/t[!]TimeRangeStr - include only files matching time range (! = exclude)\n"
    "\n\twhere Time";

const char kTimeForms[] =
    "can be one of the following:\n"
    "\t\thh:mm:ss - matching this time\n"
    "\t\tN        - Relative: Now (current minute), any date\n"
    "\t\tnN, Nm   - Relative: n/m minutes prior/after now, any date\n"
    "   In lieu of actual hh,mm,ss elements, use *,H,M,S for any/current values.\n"
    "   A range that ends before it starts runs past midnight: /t17:00-8:00 =\n"
    "   after hours.  12: = 12:00 to 12:59; 45 = 45 minutes past each hour;\n"
    "   /t alone = /tN.\n";

const char kPageVText[] =
    "/v[2|4|5] - Change # of video lines to 25 or 43 (EGA or VGA) or 50 (VGA only)\n"
    "   /v alone = 25 lines when the screen has more, else 50.  The terminal is\n"
    "   asked to resize (some terminals ignore the request); the pager and the\n"
    "   help use the new line count either way.\n";

const char kPageXText[] =
    "/xFileSpecList - exclude all files in \"FileMaskList\".\n"
    "   The masks take the wildcards and alternatives of NameMask (e.g.,\n"
    "   /x*.[o,a] or /x*ZIP*.[COM,EXE]); a file matching any of them is left\n"
    "   out.  Case does not matter.  /x alone leaves out *.[EXE,COM,DLL,DRV,\n"
    "   OVY,OBJ,GIF,BMP,ZIP,LZH,ARJ,ARC,ZOO].  Several /x switches leave out\n"
    "   only the names that match every one of them.  A mask that ends in '\\'\n"
    "   leaves out whole directories, never entered (/xnode_modules\\,.git\\).\n";

const char kPageZText[] =
    "/z[.][ArcExtList] - Search inside archive files.\n"
    "   Members of ZIP, LZH, ARC, ARJ and ZOO archives (also of self-extracting\n"
    "   ZIP, LZH and ARJ programs) are filtered and listed like files.\n"
    "   ArcExtList = the extensions to look into (default:\n"
    "   EXE,ZIP,COM,ARC,LZH,ZOO,ARJ,PAK).  /z. = search only inside archives.\n"
    "   A second /z turns archive searching off again.  To search contents\n"
    "   (/$), members are extracted to a temporary directory (QRYTMP, TEMP,\n"
    "   TMP, TMPDIR or /tmp) with 7zz (ZIP, LZH, ARJ) or arc (ARC); ZOO and\n"
    "   XEQ members cannot be extracted here.\n";

// Appended after each page in the A listing and after page F in the F entry; its single line end
// is the +1 or +2 those callers add.
const char kSeparatorText[] =
    "-------------------------------------------------------------------------------\n";

// Counts only '\n' characters, so a last line without one is not counted: kPageBText counts 1, and
// the stored More prompt counts 0.
int countLineEnds(std::string_view text) {
  return static_cast<int>(std::ranges::count(text, '\n'));
}

// Keys above the byte range (arrows, function keys) pass unchanged.
int upperKey(int key) { return key >= 0 && key < 128 ? upperAscii(static_cast<char>(key)) : key; }

// The pages in the order of the "all options" listing.
constexpr HelpText kAllPages[] = {
    HelpText::kPageQuestion, HelpText::kPageOne,  HelpText::kPageA,      HelpText::kPageB,
    HelpText::kPageD,        HelpText::kPageE,    HelpText::kPageF,      HelpText::kPageG,
    HelpText::kPageH,        HelpText::kPageBang, HelpText::kPageP,      HelpText::kPageQ,
    HelpText::kPageR,        HelpText::kPageS,    HelpText::kPageDollar, HelpText::kPageT,
    HelpText::kPageV,        HelpText::kPageX,    HelpText::kPageZ,      HelpText::kPageColon,
};

// Writes three line ends in all, which showHelpMenu charges as extra lines to the first usage
// screen it shows.
void showTitleBanner(std::string_view title, std::string_view version) {
  printErr("\n" + std::string(title) + " " + std::string(version) + "\n\n");
}

}  // namespace

// Pages only when standard error is a terminal, with that terminal's height; otherwise it uses
// kUnpagedRows with paging off.
HelpBook::HelpBook()
    : HelpBook(platform::stderrIsTerminal() ? platform::screenRows() : kUnpagedRows,
               platform::stderrIsTerminal()) {}

// rows is used only when pagedScreen is set; unpaged, the height is kUnpagedRows whatever rows
// says, and fillPage writes no padding.
HelpBook::HelpBook(int rows, bool pagedScreen)
    : screenRows(pagedScreen ? rows : kUnpagedRows), paged(pagedScreen) {
  // Moves each assembled text into the slot index picks for its id.
  auto set = [this](HelpText id, std::string text) { texts_[index(id)] = std::move(text); };
  // Made once and reused by every page that takes them.
  const std::string logic(kHelpLogicNote);
  const std::string range(kHelpRangeNote);
  const std::string assumption(kHelpAssumptionNote);

  set(HelpText::kPageOne, kPageOneText);
  set(HelpText::kPageColon, kPageColonText);
  set(HelpText::kPageDollar, std::string(kPageDollarText) + logic);
  set(HelpText::kPageQuestion, kPageQuestionText);
  set(HelpText::kPageBang, kPageBangText);
  set(HelpText::kPageA, std::string(kPageAText) + logic);
  set(HelpText::kPageB, kPageBText);
  set(HelpText::kPageD, std::string(kPageDHead) + range + kDateForms + assumption + logic);
  set(HelpText::kPageE, kPageEText);
  set(HelpText::kPageF, kPageFText);
  set(HelpText::kPageG, kPageGText);
  set(HelpText::kPageH, kPageHText);
  set(HelpText::kPageP, kPagePText);
  set(HelpText::kPageQ, kPageQText);
  set(HelpText::kPageR, kPageRText);
  set(HelpText::kPageS, std::string(kPageSHead) + range + kSizeForms + logic);
  set(HelpText::kPageT, std::string(kPageTHead) + range + kTimeForms + assumption + logic);
  set(HelpText::kPageV, kPageVText);
  set(HelpText::kPageX, std::string(kPageXText) + logic);
  set(HelpText::kPageZ, kPageZText);
  set(HelpText::kUsage, kUsageText);
  set(HelpText::kExamples, kExamplesText);
  set(HelpText::kFormatExamples, kFormatExamplesText);
  set(HelpText::kLogic, kLogicText);
  set(HelpText::kOptionIndex, kOptionIndexText);
  set(HelpText::kSeparator, kSeparatorText);
  set(HelpText::kMorePrompt, kHelpMorePrompt);
  set(HelpText::kFormatHeader, kHelpFormatHeader);

  // Must follow all the set calls: the counts are taken once here, and showPaged relies on them
  // instead of scanning the texts.
  for (int i = 0; i < kHelpTopicCount; ++i) {
    lineCounts_[static_cast<std::size_t>(i)] = countLineEnds(texts_[static_cast<std::size_t>(i)]);
  }
}

// Folds the key to upper case first, so /?d and /?D give the same page; arrow and function keys,
// which upperKey passes unchanged, and unlisted characters give no page.
std::optional<HelpText> HelpBook::pageForKey(int key) {
  switch (upperKey(key)) {
    case '1':
      return HelpText::kPageOne;
    case ':':
      return HelpText::kPageColon;
    case '$':
      return HelpText::kPageDollar;
    case '?':
      return HelpText::kPageQuestion;
    case '!':
      return HelpText::kPageBang;
    case 'A':
      return HelpText::kPageA;
    case 'B':
      return HelpText::kPageB;
    case 'D':
      return HelpText::kPageD;
    case 'E':
      return HelpText::kPageE;
    case 'F':
      return HelpText::kPageF;
    case 'G':
      return HelpText::kPageG;
    case 'H':
      return HelpText::kPageH;
    case 'P':
      return HelpText::kPageP;
    case 'Q':
      return HelpText::kPageQ;
    case 'R':
      return HelpText::kPageR;
    case 'S':
      return HelpText::kPageS;
    case 'T':
      return HelpText::kPageT;
    case 'V':
      return HelpText::kPageV;
    case 'X':
      return HelpText::kPageX;
    case 'Z':
      return HelpText::kPageZ;
    default:
      return std::nullopt;
  }
}

// Pads the screen with one line end per line left, at most kMaxFillLines, so the next prompt lands
// at its bottom; unpaged, nothing is written. Either way linesLeft becomes 0, so a second call
// writes nothing, and with 0 or fewer lines left nothing is done.
void fillPage(HelpBook& book) {
  if (book.linesLeft > 0) {
    if (book.paged) {
      const int n = book.linesLeft < kMaxFillLines ? book.linesLeft : kMaxFillLines;
      const std::string lineEnds(static_cast<std::size_t>(n), '\n');
      printErr(std::string_view(lineEnds));
    }
    book.linesLeft = 0;
  }
}

// Pads the screen, then shows prompt and waits for a key; false means the user pressed <ESC>.
bool waitForMore(HelpBook& book, std::string_view prompt) {
  fillPage(book);
  // Only <ESC> quits; every other key continues.
  if (askKey(prompt) == kKeyEscape) {
    book.linesLeft = 0;
    return false;
  }
  return true;
}

// Prints text if its lines still fit in linesLeft; otherwise it pads, asks the More prompt and
// starts a fresh screen with the text. On a 25-row screen with 14 lines left, a 20-line text does
// not fit: 14 line ends are padded, the prompt is asked, the text is printed and linesLeft becomes
// 25 - 20 - 1 = 4. Returns false only when <ESC> was pressed at the prompt, and then prints
// nothing.
bool showPaged(HelpBook& book, std::string_view text, int lines) {
  if (book.linesLeft >= lines) {
    printErr(text);
    book.linesLeft -= lines;
    return true;
  }
  if (!waitForMore(book, book.text(HelpText::kMorePrompt))) return false;
  printErr(text);
  // The -1 reserves the next prompt's line; a text longer than the screen leaves linesLeft
  // negative, so the next call prompts before printing.
  book.linesLeft = book.screenRows - lines - 1;
  return true;
}

// Runs the main help menu: it first does the action for firstKey, then asks the menu prompt after
// each action until <ESC>; 0 or any unlisted key shows the usage screen.
void showHelpMenu(HelpBook& book, std::string_view baseName, int firstKey) {
  // The first usage screen shares the screen with the title banner above it.
  int extra = 3;
  int key = firstKey;
  bool leave = false;
  while (!leave) {
    // Every round starts on a fresh screen, keeping one line for the prompt at its bottom.
    book.linesLeft = book.screenRows - 1;
    switch (upperKey(key)) {
      case kKeyEscape:
        // Zeroed so the fillPage below writes no padding before leaving.
        book.linesLeft = 0;
        leave = true;
        break;
      case 'A': {
        const std::string& separator = book.text(HelpText::kSeparator);
        for (HelpText page : kAllPages) {
          // The +1 counts the separator's line; an <ESC> at a More prompt ends the listing early,
          // and the loop then asks the menu prompt again.
          if (!showPaged(book, book.text(page) + separator, book.lineCount(page) + 1)) break;
        }
        break;
      }
      case 'E':
        // The formatting examples follow only when the user did not quit at a More prompt while
        // the examples were shown.
        if (showPaged(book, book.text(HelpText::kExamples) + "\n",
                      book.lineCount(HelpText::kExamples) + 1)) {
          showPaged(book, book.text(HelpText::kFormatExamples),
                    book.lineCount(HelpText::kFormatExamples));
        }
        break;
      case 'F':
        // The +2 counts the format header and the separator, one line end each.
        if (showPaged(book,
                      book.text(HelpText::kFormatHeader) + book.text(HelpText::kPageF) +
                          book.text(HelpText::kSeparator),
                      book.lineCount(HelpText::kPageF) + 2)) {
          showPaged(book, book.text(HelpText::kFormatExamples),
                    book.lineCount(HelpText::kFormatExamples));
        }
        break;
      case 'I':
        // Opens the option menu at its index, since key 0 names no page; <ESC> there returns here
        // to the menu prompt.
        showOptionHelp(book, 0);
        break;
      case 'L':
        showPaged(book, book.text(HelpText::kLogic) + "\n", book.lineCount(HelpText::kLogic) + 1);
        break;
      default:
        // extra is 3 only the first time this screen is shown, for the title banner written above
        // it; later usage screens count their own lines alone.
        showPaged(book, "USAGE: " + std::string(baseName) + book.text(HelpText::kUsage) + "\n",
                  book.lineCount(HelpText::kUsage) + 1 + extra);
        extra = 0;
        break;
    }
    // Pads the rest of the screen so the menu prompt is asked on its last line.
    fillPage(book);
    if (!leave) key = askKey(kHelpMainMenuPrompt);
  }
}

// Runs the option menu: it shows the page for firstKey, if any, then repeatedly shows the option
// index and the page of each key pressed, and returns on <ESC> at the index prompt.
void showOptionHelp(HelpBook& book, int firstKey) {
  int key = firstKey;
  while (true) {
    book.linesLeft = book.screenRows - 1;
    const std::optional<HelpText> page = HelpBook::pageForKey(key);
    // Decided before the page is shown: <ESC> names no page, so it leaves, while any other key
    // without a page redraws the index.
    const bool leave = !page && key == kKeyEscape;
    if (page) {
      // The page starts on a fresh screen; one longer than the screen asks the More prompt first.
      showPaged(book, book.text(*page), book.lineCount(*page));
      // Any key returns to the menu, <ESC> included.
      waitForMore(book, kHelpReturnPrompt);
    }
    fillPage(book);
    // On <ESC> the fresh screen count is still set, so fillPage writes a screenful of padding
    // before returning.
    if (leave) return;
    // The page and its prompt used up the screen, so the index starts a new one.
    book.linesLeft = book.screenRows - 1;
    showPaged(book, book.text(HelpText::kOptionIndex) + "\n",
              book.lineCount(HelpText::kOptionIndex) + 1);
    fillPage(book);
    key = askKey(kHelpOptionMenuPrompt);
  }
}

void showHelp(HelpBook& book, std::string_view baseName, bool helpRequested, char helpTopic,
              bool beepError) {
  // A beep goes only with help that was not asked for, when beepError is set.
  if (beepError && !helpRequested) beep();
  if (helpRequested && helpTopic != 0) {
    if (helpTopic == '?') {
      showHelpMenu(book, baseName, 'I');
    } else {
      // The cast through unsigned char keeps a topic byte above 127 positive; upperKey passes it
      // unchanged and it names no page, so the option index is shown.
      showOptionHelp(book, static_cast<unsigned char>(helpTopic));
    }
  } else {
    showHelpMenu(book, baseName, 0);
  }
}

// Frames the help session with the title banner before and after it, reading the request, topic
// and beep setting from s.
void showHelp(std::string_view title, std::string_view version, std::string_view baseName,
              const Settings& s) {
  showTitleBanner(title, version);
  {
    // The book exists only inside this block, so it is destroyed before the closing banner is
    // written.
    HelpBook book;
    showHelp(book, baseName, s.helpRequested, s.helpTopic, s.beepError);
  }
  // Written again once the session ends, below the last help screen.
  showTitleBanner(title, version);
}

// Opens the main menu at the usage screen, without the title banner or a beep.
void showUsageHelp(std::string_view baseName) {
  HelpBook book;
  showHelpMenu(book, baseName, 0);
}
