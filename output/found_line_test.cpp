/*
 * Tests the text FoundLines builds for one found item, in every layout and for each field code.
 * The fixture's FoundLines holds references to its Settings and RunState, so each test changes the
 * settings between calls and the next line follows them without a rebuild. Most tests trace one
 * fixed item through formatLine or fieldText and compare whole strings. The colour test builds a
 * second FoundLines with colour on and checks that removing the SGR sequences gives exactly the
 * plain line.
 */
#include "output/found_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "archive/archive_reader.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "platform/attributes.h"
#include "platform/console_io.h"

namespace {

// Only the archive type is set: a member's attribute field and archive colour are built from what
// container->type() returns.
class FakeArchive : public ArchiveReader {
 public:
  explicit FakeArchive(ArchiveType type) { type_ = type; }
};

// FILENAME.EXT, 12,345 bytes, 1 January 1992 23:59:00, archive bit only, in
// C:\DIRECT\SUBDIR; the search began in C:\HOME.
class FoundLine : public ::testing::Test {
 protected:
  // Year 1992 gives "92" in the date, since the year is written as (year - 1900) % 100; 23:59:00
  // shows as 23:59 in the column layout and 23:59:00 elsewhere.
  void SetUp() override {
    state.homeDirectory = "C:\\HOME\\";
    item.name = "FILENAME.EXT";
    item.size = 12345;
    item.date = FoundItem::packDate(1992, 1, 1);
    item.time = FoundItem::packTime(23, 59, 0);
    item.attributes = platform::kAttrArchive;
    item.directoryPath = "C:\\DIRECT\\SUBDIR\\";
  }

  // A fresh string for each call, so several layouts can be compared within one test.
  std::string line(char type, const char* format) {
    settings.formatType = type;
    settings.formatString = format;
    return lines.formatLine(item);
  }

  std::string fieldText(char code, const FoundItem& of) const { return lines.fieldText(code, of); }

  Settings settings;
  RunState state;
  // Declared after settings and state so that both exist before FoundLines takes its references to
  // them.
  FoundLines lines{settings, state};
  FoundItem item;
};

// In the column line Z is empty for a plain file, but its separating blank is still written, hence
// the blank before the line end. The size 12345 is right-aligned in 6 columns and 1-1-92 in 8,
// giving two and three leading blanks.
TEST_F(FoundLine, DefaultLayouts) {
  EXPECT_EQ(line('C', "NSDTAPZ"), "FILENAME.EXT  12345   1-1-92 23:59 ---A C:\\DIRECT\\SUBDIR \n");
  EXPECT_EQ(line(',', "NSDTAP"),
            "\"FILENAME.EXT\",\"12345\",\"1-1-92\",\"23:59:00\",\"---A\","
            "\"C:\\DIRECT\\SUBDIR\\\"\n");
  EXPECT_EQ(line('P', "P\\N"), "C:\\DIRECT\\SUBDIR\\FILENAME.EXT\n");
  EXPECT_EQ(line('B', "1_P\\N_2_3_4_5_6_7_8_9"),
            "%1 C:\\DIRECT\\SUBDIR\\FILENAME.EXT %2 %3 %4 %5 %6 %7 %8 %9\n");
}

// '.' and H drop the home directory's trailing backslash. z is empty because the item has no
// container. Any code without a meaning, such as '\\', 'x' or '%', comes back as itself.
TEST_F(FoundLine, FieldTextCodes) {
  static const struct {
    char code;
    const char* expected;
  } cases[] = {
      {'0', "%0"},
      {'9', "%9"},
      {'\'', "\""},
      {'.', "C:\\HOME"},
      {'h', "C:\\HOME"},
      {'H', "C:\\HOME"},
      {':', "C:"},
      {';', "C"},
      {'a', "---A"},
      {'c', ""},
      {'d', "1-1-92"},
      {'e', ".EXT"},
      {'f', "FILENAME"},
      {'n', "FILENAME.EXT"},
      {'p', "C:\\DIRECT\\SUBDIR"},
      {'r', "\\DIRECT\\SUBDIR"},
      {'s', "12345"},
      {'t', "23:59:00"},
      {'z', ""},
      {'_', " "},
      {'\\', "\\"},
      {'x', "x"},
      {'%', "%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("code ") + c.code);
    EXPECT_EQ(fieldText(c.code, item), c.expected);
  }
}

// Only the four letters HSRA are shown. The directory and volume bits add nothing, and a lone
// directory bit gives "----" because directories mode is off.
TEST_F(FoundLine, AttributeLetters) {
  static const struct {
    std::uint8_t attributes;
    const char* expected;
  } cases[] = {
      {0, "----"},
      {platform::kAttrHidden | platform::kAttrReadOnly, "H-R-"},
      {platform::kAttrHidden | platform::kAttrSystem | platform::kAttrReadOnly |
           platform::kAttrArchive | platform::kAttrDirectory | platform::kAttrVolume,
       "HSRA"},
      {platform::kAttrDirectory, "----"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    item.attributes = c.attributes;
    EXPECT_EQ(fieldText('A', item), c.expected);
  }
}

// 1000000 takes the K branch: (1000000 + 512) / 1024 = 977. 100000000 takes the M branch:
// (100000000 + 524288) / 1048576 = 95. 5 << 40 gives 5242880, which is written whole past the
// 5-column width.
TEST_F(FoundLine, ColumnSizes) {
  static const struct {
    std::uint64_t size;
    const char* column;
  } cases[] = {
      {0, "     0"},         {999999, "999999"},       {1000000, "  977K"}, {99999999, "97656K"},
      {100000000, "   95M"}, {5ULL << 40, "5242880M"},  // grows past its five columns
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    item.size = c.size;
    EXPECT_EQ(line('C', "S"), std::string(c.column) + "\n");
    // Every other layout shows the bytes.
    EXPECT_EQ(line('P', "S"), std::to_string(c.size) + "\n");
  }
}

// Month, day and year carry no leading zero, so 2000 shows as "0" and 2107 as "7". Only the column
// layout pads the date to 8 columns and the hour to 2; minutes and seconds are always two digits.
TEST_F(FoundLine, DatesAndTimes) {
  static const struct {
    int year, month, day, hour, minute, second;
    const char* columnDate;
    const char* packedDate;
    const char* columnTime;
    const char* packedTime;
  } cases[] = {
      {2000, 3, 7, 9, 5, 30, "   3-7-0", "3-7-0", " 9:05", "9:05:30"},
      {2005, 12, 31, 0, 0, 0, " 12-31-5", "12-31-5", " 0:00", "0:00:00"},
      {1999, 12, 31, 12, 34, 58, "12-31-99", "12-31-99", "12:34", "12:34:58"},
      {2107, 1, 5, 23, 59, 58, "   1-5-7", "1-5-7", "23:59", "23:59:58"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packedDate);
    item.date = FoundItem::packDate(c.year, c.month, c.day);
    item.time = FoundItem::packTime(c.hour, c.minute, c.second);
    EXPECT_EQ(line('C', "D"), std::string(c.columnDate) + "\n");
    EXPECT_EQ(line('P', "D"), std::string(c.packedDate) + "\n");
    EXPECT_EQ(line(',', "D"), "\"" + std::string(c.packedDate) + "\"\n");
    EXPECT_EQ(line('C', "T"), std::string(c.columnTime) + "\n");
    EXPECT_EQ(line('P', "T"), std::string(c.packedTime) + "\n");
  }
}

// The first part ends at the first dot, and the extension runs from that dot on. A trailing dot
// ("FOO.") leaves no extension, and a leading one (".bashrc") leaves no first part. Parts longer
// than 8 or 4 characters are written whole, unaligned.
TEST_F(FoundLine, NamePartsAndAlignment) {
  static const struct {
    const char* name;
    const char* columnName;  // layout C, format N
    const char* first;       // fieldText F
    const char* extension;   // fieldText E
  } cases[] = {
      {"CONFIG.SYS", "  CONFIG.SYS", "CONFIG", ".SYS"},
      {"README", "  README    ", "README", ""},
      {"FOO.", "     FOO    ", "FOO", ""},
      {"my.long.name.tar.gz", "      my.long.name.tar.gz", "my", ".long.name.tar.gz"},
      {"a-rather-long-host-name.c", "a-rather-long-host-name.c  ", "a-rather-long-host-name", ".c"},
      {".bashrc", "        .bashrc", "", ".bashrc"},
      {"Mixed Case.Txt", "Mixed Case.Txt", "Mixed Case", ".Txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    item.name = c.name;
    EXPECT_EQ(line('C', "N"), std::string(c.columnName) + "\n");
    EXPECT_EQ(line('P', "N"), std::string(c.name) + "\n");
    EXPECT_EQ(fieldText('F', item), c.first);
    EXPECT_EQ(fieldText('E', item), c.extension);
  }
  // F and E alone in the column layout pad to 8 and 4 as well.
  item.name = "README";
  // "  README", a separator blank, '_' as a blank, another separator, then the empty extension
  // padded to 4 make seven blanks after the name.
  EXPECT_EQ(line('C', "F_E"), "  README" + std::string(7, ' ') + "\n");
}

// The root "C:\\" is shorter than 4 characters, so the column layout adds the backslash back. The
// comma layout always ends P and R with one, and the packed layout shows a bare "C:" and an empty
// R.
TEST_F(FoundLine, RootDirectory) {
  item.directoryPath = "C:\\";
  static const struct {
    char type;
    const char* format;
    const char* expected;
  } cases[] = {
      {'C', "P", "C:\\\n"},
      {'C', "R", "\\\n"},
      {',', "P", "\"C:\\\"\n"},
      {',', "R", "\"\\\"\n"},
      {'P', "P", "C:\n"},
      {'P', "R", "\n"},
      {'P', "P\\N", "C:\\FILENAME.EXT\n"},
      {'B', "P\\N", "C:\\FILENAME.EXT\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.format);
    EXPECT_EQ(line(c.type, c.format), c.expected);
  }
  // Below the root the column layout adds no backslash.
  item.directoryPath = "C:\\A\\";
  // "C:\\A\\" has 5 characters, so the trailing backslash is dropped and not put back.
  EXPECT_EQ(line('C', "P"), "C:\\A\n");
}

// In the column layout S writes nothing here, yet both separators around it remain: two blanks
// after the padded name.
TEST_F(FoundLine, DirectoriesMode) {
  settings.directoriesMode = true;
  item.name = "SUBDIR";
  item.size = 4096;
  item.attributes = platform::kAttrDirectory;
  item.directoryPath = "C:\\DIRECT\\";
  // Name, blank, no size, blank, then the date right-aligned in 8 columns.
  EXPECT_EQ(line('C', "NSDTAPZ"),
            "  SUBDIR    " + std::string(2, ' ') + "  1-1-92 23:59 <DIR> C:\\DIRECT \n");
  // Only the column layout leaves the size out.
  EXPECT_EQ(line('P', "N_S_A"), "SUBDIR 4096 <DIR>\n");
}

// A member's attribute is '*' and the archive type name, padded with '^' or cut to 4 characters.
// The column layout brackets Z. Z is the last field, so no trailing blank is written.
TEST_F(FoundLine, ArchiveMember) {
  FakeArchive zip(ArchiveType::Zip);
  item.container = &zip;
  item.archiveName = "BACKUP.ZIP";
  item.attributes = 0;
  EXPECT_EQ(line('C', "NSDTAPZ"),
            "FILENAME.EXT  12345   1-1-92 23:59 *ZIP C:\\DIRECT\\SUBDIR [BACKUP.ZIP]\n");
  EXPECT_EQ(line('P', "Z_A"), "BACKUP.ZIP *ZIP\n");
  EXPECT_EQ(fieldText('z', item), "BACKUP.ZIP");
  // A member keeps its archive kind even in directories mode.
  settings.directoriesMode = true;
  // The member test in appendAttributes comes before the directories-mode test, so "<DIR>" never
  // replaces a member's mark.
  FakeArchive xeq(ArchiveType::Xeq);
  item.container = &xeq;
  EXPECT_EQ(fieldText('A', item), "*XEQ");
}

// appendLine finds only the first "F.E" and skips past it as one name field. In the column case
// the literal blank between the two groups sits between two separator blanks, which gives three
// blanks. A digit outside the batch layout reaches appendFieldText and still gives "%" and the
// digit.
TEST_F(FoundLine, SpecialFormatCharacters) {
  static const struct {
    char type;
    const char* format;
    const char* expected;
  } cases[] = {
      // Apostrophes become double quotes around path and name.
      {'P', "'P\\N'", "\"C:\\DIRECT\\SUBDIR\\FILENAME.EXT\"\n"},
      // Only the first F.E is the name; the second is F, home directory, E.
      {'P', "F.E_F.E", "FILENAME.EXT FILENAMEC:\\HOME.EXT\n"},
      {'C', "F.E F.E", "FILENAME.EXT   FILENAME C:\\HOME .EXT\n"},
      {',', "NS", "\"FILENAME.EXT\",\"12345\"\n"},
      {'P', "N,S", "FILENAME.EXT,12345\n"},
      // Lower case is read as upper case; digits outside the batch layout
      // still give replaceable parameters.
      {'P', "p\\n", "C:\\DIRECT\\SUBDIR\\FILENAME.EXT\n"},
      {'P', "1_N", "%1 FILENAME.EXT\n"},
      {'C', "", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.format);
    EXPECT_EQ(line(c.type, c.format), c.expected);
  }
}

// Newline, carriage return, tab and 0x7F all show as '?'. In the column case the first part
// "a?b\"c," has 7 characters, so one pad blank comes first.
TEST_F(FoundLine, ControlBytesAndQuotesInNames) {
  item.name = "a\nb\"c,\x7F.t\tx";
  item.directoryPath = "C:\\D\rIR\\\"Q\\";
  static const struct {
    char type;
    const char* format;
    const char* expected;
  } cases[] = {
      {'P', "P\\N", "C:\\D?IR\\\"Q\\a?b\"c,?.t?x\n"},
      {'B', "1_P\\N", "%1 C:\\D?IR\\\"Q\\a?b\"c,?.t?x\n"},
      {'C', "N", " a?b\"c,?.t?x\n"},
      {'C', "F E", " a?b\"c,?   .t?x\n"},
      // One quoted field per value, embedded quotes doubled.
      {',', "NP", "\"a?b\"\"c,?.t?x\",\"C:\\D?IR\\\"\"Q\\\"\n"},
      {',', "F.E", "\"a?b\"\"c,?.t?x\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.format);
    EXPECT_EQ(line(c.type, c.format), c.expected);
  }
  // A command gets the name as it is: it must reach the very file.
  EXPECT_EQ(fieldText('N', item), item.name);
}

// A path of over 2000 characters and a 304-character name must come through uncut.
TEST_F(FoundLine, LongLinesAreNotCut) {
  std::string deep = "C:";
  while (deep.size() < 2000) deep += "\\a-directory-with-a-long-name";
  item.directoryPath = deep + "\\";
  item.name = std::string(300, 'n') + ".txt";
  EXPECT_EQ(line('P', "P\\N"), deep + "\\" + item.name + "\n");
}

// The second line is shorter than the first, so a reused buffer that was not cleared would leave
// stray bytes behind in the output.
TEST_F(FoundLine, WritesWholeLinesToStandardOutput) {
  settings.formatType = 'P';
  settings.formatString = "P\\N";
  ::testing::internal::CaptureStdout();
  lines.writeLine(item);
  item.name = "OTHER";
  item.directoryPath = "D:\\";
  lines.writeLine(item);
  platform::flushOut();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "C:\\DIRECT\\SUBDIR\\FILENAME.EXT\nD:\\OTHER\n");
}

// The column layout in colour: the same text once the sequences are taken
// out, with the path, the matched part of the name, directories and
// archives marked; the other layouts stay plain.
std::string withoutColour(std::string text) {
  // Drops each SGR sequence from ESC through its closing 'm'. The result should then match the
  // line built without colour.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      i = text.find('m', i);
      continue;
    }
    out += text[i];
  }
  return out;
}

// Colours(nullptr) turns colour on with the default scheme. The mask "*.EXT" underlines ".EXT",
// the path takes the directory colour, and fields with no colour get no sequence at all.
TEST_F(FoundLine, ColourWrapsTheColumnLayoutOnly) {
  const Colours colours(nullptr);
  FoundLines painted{settings, state, colours};
  settings.nameArgument = "C:\\*.ext";
  settings.formatType = 'C';
  settings.formatString = "NSDTAPZ";
  std::string line = painted.formatLine(item);
  EXPECT_EQ(withoutColour(line), lines.formatLine(item));
  EXPECT_EQ(line,
            "FILENAME\x1b[1;4m.EXT\x1b[0m  12345   1-1-92 23:59 ---A "
            "\x1b[01;34mC:\\DIRECT\\SUBDIR\x1b[0m \n");

  // Control bytes still show as '?', inside the colour.
  item.name = "bad\x1b[31m.ext";
  // The ESC in the name is shown as '?' before painting. "bad?[31m" fills 8 columns, so no padding
  // comes before it.
  line = painted.formatLine(item);
  EXPECT_EQ(withoutColour(line), lines.formatLine(item));
  EXPECT_NE(line.find("bad?[31m\x1b[1;4m.ext\x1b[0m"), std::string::npos) << line;

  // A member: its archive marks in the archive colour.
  FakeArchive zip(ArchiveType::Zip);
  item.name = "README";
  item.container = &zip;
  item.archiveName = "BACKUP.ZIP";
  // With LS_COLORS unset, the archive colour is the default bold red for both the *ZIP mark and
  // the bracketed archive name.
  line = painted.formatLine(item);
  EXPECT_EQ(withoutColour(line), lines.formatLine(item));
  EXPECT_NE(line.find("\x1b[01;31m*ZIP\x1b[0m"), std::string::npos) << line;
  EXPECT_NE(line.find("\x1b[01;31m[BACKUP.ZIP]\x1b[0m\n"), std::string::npos) << line;
  item.container = nullptr;

  // A directory: name and <DIR> in the directory colour.
  settings.directoriesMode = true;
  settings.nameArgument = "C:\\*";
  item.name = "src";
  item.attributes = platform::kAttrDirectory;
  // The mask "*" has no literal characters, so nothing is underlined. "src" is padded to 8 columns
  // with five blanks and coloured as a directory.
  line = painted.formatLine(item);
  EXPECT_EQ(withoutColour(line), lines.formatLine(item));
  EXPECT_EQ(line.rfind("     \x1b[01;34msrc\x1b[0m", 0), 0u) << line;
  EXPECT_NE(line.find("\x1b[01;34m<DIR>\x1b[0m"), std::string::npos) << line;

  // Colour is still enabled here, but only the column layout is painted, so every other layout
  // must equal the plain line.
  for (const char* format : {"P\\N", "NS"}) {
    for (char type : {'P', ',', 'B'}) {
      settings.formatType = type;
      settings.formatString = format;
      EXPECT_EQ(painted.formatLine(item), lines.formatLine(item)) << type << format;
    }
  }
}

}  // namespace
