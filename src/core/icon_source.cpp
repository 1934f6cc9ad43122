/*
 * Turns icon image blocks into source text for C, Pascal or assembler: comments, size constants
 * and byte arrays. The constructor of IconSource settles the identifiers and the header guard, and
 * the other methods only read them. The text is begin, then icon for each index in order, then
 * end, joined by the caller; icon_source does this for a single icon. The helpers before them take
 * text and a language and return text, so they can be used in any order.
 */
#include "core/icon_source.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <span>
#include <variant>

#include "core/icon.h"

namespace core {
// The pieces of the text, in a namespace of their own that the page's build names: nothing in
// it waits for the page, so it needs none of Asyncify's instrumentation (CMakeLists.txt).
namespace source_parts {
namespace {

// Bytes on a line of an array, as people lay them out: each line fits in 80 columns.
constexpr std::size_t kBytesPerLine = 12;
// The longest identifier made from a name, so that NAME_SPRITE has at most 31 letters.
constexpr std::size_t kLongestName = 24;

using Words = std::span<const std::string_view>;

// Names that a graphics program already has in any of the three languages: the colours, the
// ways to put an image, the adapters.
constexpr std::string_view kGraphicsNames[] = {
    "BLACK",     "BLUE",      "GREEN",     "CYAN",       "RED",       "MAGENTA",  "BROWN",
    "LIGHTGRAY", "DARKGRAY",  "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED", "LIGHTMAGENTA",
    "YELLOW",    "WHITE",     "COPY_PUT",  "XOR_PUT",    "OR_PUT",    "AND_PUT",  "NOT_PUT",
    "COPYPUT",   "NORMALPUT", "XORPUT",    "ORPUT",      "ANDPUT",    "NOTPUT",   "DETECT",
    "CGA",       "MCGA",      "EGA",       "EGA64",      "EGAMONO",   "VGA",      "EGAHI",
    "EGALO",     "VGAHI",     "VGAMED",    "VGALO",      "PUTIMAGE",  "GETIMAGE", "IMAGESIZE"};

// The macros and types of C's standard headers that are in upper case.
constexpr std::string_view kCNames[] = {"NULL",      "EOF",     "FILE",     "BUFSIZ",   "EDOM",
                                        "ERANGE",    "EILSEQ",  "TRUE",     "FALSE",    "CHAR_BIT",
                                        "INT_MAX",   "INT_MIN", "UINT_MAX", "LONG_MAX", "LONG_MIN",
                                        "ULONG_MAX", "RAND_MAX"};

// Pascal's reserved words and the standard names that a typed constant would hide.
constexpr std::string_view kPascalNames[] = {"ABSOLUTE",
                                             "AND",
                                             "ARRAY",
                                             "AS",
                                             "ASM",
                                             "BEGIN",
                                             "BOOLEAN",
                                             "BYTE",
                                             "CASE",
                                             "CHAR",
                                             "CLASS",
                                             "CONST",
                                             "CONSTRUCTOR",
                                             "DESTRUCTOR",
                                             "DIV",
                                             "DO",
                                             "DOWNTO",
                                             "ELSE",
                                             "END",
                                             "EXCEPT",
                                             "EXIT",
                                             "EXPORTS",
                                             "FALSE",
                                             "FILE",
                                             "FINALIZATION",
                                             "FINALLY",
                                             "FOR",
                                             "FUNCTION",
                                             "GOTO",
                                             "HALT",
                                             "IF",
                                             "IMPLEMENTATION",
                                             "IN",
                                             "INHERITED",
                                             "INITIALIZATION",
                                             "INLINE",
                                             "INTEGER",
                                             "INTERFACE",
                                             "IS",
                                             "LABEL",
                                             "LIBRARY",
                                             "LONGINT",
                                             "MAXINT",
                                             "MOD",
                                             "NIL",
                                             "NOT",
                                             "OBJECT",
                                             "OF",
                                             "ON",
                                             "OPERATOR",
                                             "OR",
                                             "OUT",
                                             "PACKED",
                                             "PROCEDURE",
                                             "PROGRAM",
                                             "PROPERTY",
                                             "RAISE",
                                             "READ",
                                             "READLN",
                                             "REAL",
                                             "RECORD",
                                             "REPEAT",
                                             "SELF",
                                             "SET",
                                             "SHL",
                                             "SHORTINT",
                                             "SHR",
                                             "STRING",
                                             "THEN",
                                             "THREADVAR",
                                             "TO",
                                             "TRUE",
                                             "TRY",
                                             "TYPE",
                                             "UNIT",
                                             "UNTIL",
                                             "USES",
                                             "VAR",
                                             "WHILE",
                                             "WITH",
                                             "WORD",
                                             "WRITE",
                                             "WRITELN",
                                             "XOR"};

// What NASM, MASM and TASM read as other than a label: registers, directives and operators,
// and the instructions of the 8086 to the 486 and of the 8087 to the 387.
constexpr std::string_view kAssemblerNames[] = {
    "AH", "AL", "AX", "BH", "BL", "BP", "BX", "CH", "CL", "CS", "CX", "DH", "DI", "DL", "DS", "DX",
    "EAX", "EBP", "EBX", "ECX", "EDI", "EDX", "EIP", "ES", "ESI", "ESP", "FS", "GS", "IP", "SI",
    "SP", "SS", "ST", "CR0", "CR2", "CR3", "CR4", "DR0", "DR1", "DR2", "DR3", "DR6", "DR7", "TR3",
    "TR4", "TR5", "TR6", "TR7",
    // directives and operators
    "ABSOLUTE", "ALIGN", "AND", "ASSUME", "BITS", "BYTE", "CATSTR", "CODE", "COMM", "COMMENT",
    "COMMON", "CPU", "DATA", "DB", "DD", "DF", "DOSSEG", "DP", "DQ", "DT", "DUP", "DW", "DWORD",
    "ELSE", "END", "ENDIF", "ENDM", "ENDP", "ENDS", "EQ", "EQU", "EVEN", "EXTERN", "EXTRN", "FAR",
    "FWORD", "GE", "GLOBAL", "GROUP", "GT", "HIGH", "IDEAL", "IF", "INCBIN", "INCLUDE", "LABEL",
    "LE", "LENGTH", "LOCAL", "LOW", "LT", "MACRO", "MASK", "MASM", "MOD", "MODEL", "NAME", "NE",
    "NEAR", "NOT", "OFFSET", "OR", "ORG", "PAGE", "PROC", "PTR", "PUBLIC", "QWORD", "RECORD",
    "RESB", "RESD", "RESQ", "REST", "RESW", "SEG", "SEGMENT", "SECTION", "SHL", "SHORT", "SHR",
    "SIZE", "STACK", "STRUC", "STRUCT", "SUBTTL", "TBYTE", "THIS", "TIMES", "TITLE", "TYPE",
    "UNION", "USE16", "USE32", "WIDTH", "WORD", "XOR",
    // 8086 and 8088
    "AAA", "AAD", "AAM", "AAS", "ADC", "ADD", "CALL", "CBW", "CLC", "CLD", "CLI", "CMC", "CMP",
    "CMPS", "CMPSB", "CMPSW", "CWD", "DAA", "DAS", "DEC", "DIV", "ESC", "HLT", "IDIV", "IMUL", "IN",
    "INC", "INT", "INTO", "IRET", "JA", "JAE", "JB", "JBE", "JC", "JCXZ", "JE", "JG", "JGE", "JL",
    "JLE", "JMP", "JNA", "JNAE", "JNB", "JNBE", "JNC", "JNE", "JNG", "JNGE", "JNL", "JNLE", "JNO",
    "JNP", "JNS", "JNZ", "JO", "JP", "JPE", "JPO", "JS", "JZ", "LAHF", "LDS", "LEA", "LES", "LOCK",
    "LODS", "LODSB", "LODSW", "LOOP", "LOOPE", "LOOPNE", "LOOPNZ", "LOOPZ", "MOV", "MOVS", "MOVSB",
    "MOVSW", "MUL", "NEG", "NOP", "OUT", "POP", "POPF", "PUSH", "PUSHF", "RCL", "RCR", "REP",
    "REPE", "REPNE", "REPNZ", "REPZ", "RET", "RETF", "RETN", "ROL", "ROR", "SAHF", "SAL", "SAR",
    "SBB", "SCAS", "SCASB", "SCASW", "STC", "STD", "STI", "STOS", "STOSB", "STOSW", "SUB", "TEST",
    "WAIT", "XCHG", "XLAT", "XLATB",
    // 80186 to 80486
    "ARPL", "BOUND", "BSF", "BSR", "BSWAP", "BT", "BTC", "BTR", "BTS", "CDQ", "CLTS", "CMPSD",
    "CMPXCHG", "CPUID", "CWDE", "ENTER", "INS", "INSB", "INSD", "INSW", "INVD", "INVLPG", "IRETD",
    "JECXZ", "LAR", "LEAVE", "LFS", "LGDT", "LGS", "LIDT", "LLDT", "LMSW", "LODSD", "LSL", "LSS",
    "LTR", "MOVSD", "MOVSX", "MOVZX", "OUTS", "OUTSB", "OUTSD", "OUTSW", "POPA", "POPAD", "POPFD",
    "PUSHA", "PUSHAD", "PUSHFD", "RDMSR", "RDTSC", "SCASD", "SETA", "SETAE", "SETB", "SETBE",
    "SETC", "SETE", "SETG", "SETGE", "SETL", "SETLE", "SETNA", "SETNAE", "SETNB", "SETNBE", "SETNC",
    "SETNE", "SETNG", "SETNGE", "SETNL", "SETNLE", "SETNO", "SETNP", "SETNS", "SETNZ", "SETO",
    "SETP", "SETPE", "SETPO", "SETS", "SETZ", "SGDT", "SHLD", "SHRD", "SIDT", "SLDT", "SMSW",
    "STOSD", "STR", "VERR", "VERW", "WBINVD", "WRMSR", "XADD",
    // 8087 to 80387
    "F2XM1", "FABS", "FADD", "FADDP", "FBLD", "FBSTP", "FCHS", "FCLEX", "FCOM", "FCOMP", "FCOMPP",
    "FCOS", "FDECSTP", "FDISI", "FDIV", "FDIVP", "FDIVR", "FDIVRP", "FENI", "FFREE", "FIADD",
    "FICOM", "FICOMP", "FIDIV", "FIDIVR", "FILD", "FIMUL", "FINCSTP", "FINIT", "FIST", "FISTP",
    "FISUB", "FISUBR", "FLD", "FLD1", "FLDCW", "FLDENV", "FLDL2E", "FLDL2T", "FLDLG2", "FLDLN2",
    "FLDPI", "FLDZ", "FMUL", "FMULP", "FNCLEX", "FNDISI", "FNENI", "FNINIT", "FNOP", "FNSAVE",
    "FNSTCW", "FNSTENV", "FNSTSW", "FPATAN", "FPREM", "FPREM1", "FPTAN", "FRNDINT", "FRSTOR",
    "FSAVE", "FSCALE", "FSETPM", "FSIN", "FSINCOS", "FSQRT", "FST", "FSTCW", "FSTENV", "FSTP",
    "FSTSW", "FSUB", "FSUBP", "FSUBR", "FSUBRP", "FTST", "FUCOM", "FUCOMP", "FUCOMPP", "FWAIT",
    "FXAM", "FXCH", "FXTRACT", "FYL2X", "FYL2XP1"};

// Compares letter for letter. The tables are in upper case, so the word must be too, which
// plain_identifier sees to.
bool among(std::string_view word, Words words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The graphics names count in every language, so they are looked up first; after them comes just
// the table of the language being written. "MOV" is therefore taken in assembler but free in C and
// Pascal.
bool taken_by_language(const std::string& word, SourceLanguage language) {
  if (among(word, kGraphicsNames)) return true;
  switch (language) {
    case SourceLanguage::c:
      return among(word, kCNames);
    case SourceLanguage::pascal:
      return among(word, kPascalNames);
    case SourceLanguage::assembler:
      return among(word, kAssemblerNames);
  }
  return false;
}

// Plain ASCII ranges rather than the C library's tests, so the result does not depend on the
// locale, and a byte above 0x7F, negative where char is signed, is simply no letter.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Letters and digits in upper case; every other run of bytes one '_', none at either end.
std::string plain_identifier(std::string_view name, std::size_t longest) {
  // For example, "--my  rose.icn" gives "MY_ROSE_ICN": the leading dashes find an empty word and
  // add nothing, the two spaces add one '_', and so does the dot.
  std::string word;
  for (const char c : name) {
    if (is_letter(c) || is_digit(c)) {
      word.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    } else if (!word.empty() && word.back() != '_') {
      // A '_' in the name itself also comes through here, being neither letter nor digit, so
      // "a__b" gives "A_B".
      word.push_back('_');
    }
  }
  // Reached for a name without a single letter or digit. From here on the word starts with a
  // letter, so for any `longest` of at least 1 the loop that strips '_' stops before the word is
  // empty.
  if (word.empty()) word = "ICON";
  // An identifier may not start with a digit in any of the three languages: "3d" becomes
  // "ICON_3D".
  if (is_digit(word.front())) word = "ICON_" + word;
  // The cut comes after the prefix, so that the prefix counts towards the limit, and before the
  // last loop, since it can leave a '_' at the end.
  if (word.size() > longest) word.resize(longest);
  while (word.back() == '_') word.pop_back();
  return word;
}

// The names made from an icon's identifier.
constexpr std::array<std::string_view, 5> kSuffixes = {"_MASK", "_SPRITE", "_WIDTH", "_HEIGHT",
                                                       "_SIZE"};

// Cuts a word so that the caller can add a suffix that starts with '_'. Stripping the end keeps a
// double '_' from arising: "MY_ROSE" with room for 3 is cut to "MY_" and returned as "MY".
std::string shortened(std::string word, std::size_t room) {
  if (word.size() > room) word.resize(room);
  while (!word.empty() && word.back() == '_') word.pop_back();
  return word;
}

// Text for a comment: printable ASCII, and nothing that would end the comment early.
std::string comment_text(std::string_view text, SourceLanguage language) {
  std::string shown;
  for (const char c : text) {
    // A line break or a tab becomes '?' as well, so a file name cannot split a comment's line,
    // which in assembler would leave the rest of it outside the comment.
    const bool printable = c >= 0x20 && c <= 0x7E;
    char put = printable ? c : '?';
    // A '}' in the text would close the Pascal comment, and an inner '{' may count as nested, so
    // both turn into round brackets.
    if (language == SourceLanguage::pascal && (put == '{' || put == '}')) {
      put = put == '{' ? '(' : ')';
    }
    // "*/" ends a C comment and "/*" inside one draws a warning.
    if (language == SourceLanguage::c && !shown.empty() &&
        ((put == '*' && shown.back() == '/') || (put == '/' && shown.back() == '*'))) {
      shown.push_back(' ');
    }
    shown.push_back(put);
  }
  return shown;
}

// Words in lines of at most 76 letters, as a comment's paragraph.
std::vector<std::string> wrap(const std::string& text) {
  // The function comment puts at most three characters in front of a line, so a full line ends at
  // column 79.
  constexpr std::size_t kWidth = 76;
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view word(text.data() + start, end - start);
    // The 1 is the space before the word: a line of 70 letters still takes a word of 5, but a word
    // of 6 starts a new line. A word longer than the width is not split; it gets a line to itself
    // and runs over.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > kWidth) {
      lines.emplace_back();
    }
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    start = end + 1;
  }
  return lines;
}

// Lines as a comment of the language; an empty line stays in the comment.
std::string comment(const std::vector<std::string>& lines, SourceLanguage language,
                    std::string_view indent = "") {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The text is cleaned before the comment marks are added, as cleaning the finished line would
    // break up the marks themselves.
    const std::string line = comment_text(lines[i], language);
    const bool first = i == 0, last = i + 1 == lines.size();
    std::string put;
    switch (language) {
      case SourceLanguage::c:
        put = (first ? "/* " : " * ") + line;
        // A single line is closed where it stands; a longer comment is closed on a line of its
        // own. That closing line gets no `indent`, so an indented comment should be passed as one
        // line, as icon does.
        if (last) put += lines.size() == 1 ? " */" : "\n */";
        break;
      case SourceLanguage::pascal:
        put = (first ? "{ " : "  ") + line;
        if (last) put += lines.size() == 1 ? " }" : "\n}";
        break;
      case SourceLanguage::assembler:
        put = "; " + line;
        break;
    }
    // Keeps an empty line from ending in a space: " * " becomes " *" and "; " becomes ";". The
    // last line in C and Pascal ends in the closing mark, so it has nothing to trim.
    while (!put.empty() && put.back() == ' ' && !(last && language != SourceLanguage::assembler)) {
      put.pop_back();
    }
    text += std::string(indent) + put + "\n";
  }
  return text;
}

std::string hex_byte(std::uint8_t byte, SourceLanguage language) {
  // The longest form, such as 0xFF or 0FFh, has four characters, so it fits with its terminating
  // zero.
  char text[8];
  switch (language) {
    case SourceLanguage::c:
      std::snprintf(text, sizeof text, "0x%02X", byte);
      break;
    case SourceLanguage::pascal:
      std::snprintf(text, sizeof text, "$%02X", byte);
      break;
    case SourceLanguage::assembler:
      // A leading digit, so that no assembler takes 0ABh for a name.
      std::snprintf(text, sizeof text, "0%02Xh", byte);
      break;
  }
  return text;
}

// An array of `bytes` called `name`, its size the constant `size`.
std::string array(const std::string& name, const std::string& size, const std::string& bytes,
                  SourceLanguage language) {
  std::string text;
  std::string indent = "    ";
  std::string end;
  switch (language) {
    case SourceLanguage::c:
      text = "static const unsigned char " + name + "[" + size + "] = {\n";
      end = "\n};\n";
      break;
    case SourceLanguage::pascal:
      // Pascal's bounds are inclusive, so the upper one is the length less one: the 518 bytes of a
      // 32 x 32 icon give 0..517. `bytes` must not be empty, since 0 - 1 would wrap round to a
      // huge number. The bound is written as a number, and `size` is not used here.
      text = "  " + name + ": array[0.." + std::to_string(bytes.size() - 1) + "] of Byte = (\n";
      end = ");\n";
      break;
    case SourceLanguage::assembler:
      // Only the first row carries the label. The others get as many spaces as the name and the
      // space after it take, so that each "db" stands in the same column.
      indent = std::string(name.size() + 1, ' ');
      end = "\n";
      break;
  }
  for (std::size_t start = 0; start < bytes.size(); start += kBytesPerLine) {
    if (language == SourceLanguage::assembler) {
      text += (start == 0 ? name + " " : indent) + "db ";
    } else {
      text += indent;
    }
    // The last row may be short: 518 bytes make 43 rows of 12 and one of 2.
    const std::size_t stop = std::min(bytes.size(), start + kBytesPerLine);
    for (std::size_t i = start; i < stop; ++i) {
      text += hex_byte(static_cast<std::uint8_t>(bytes[i]), language);
      if (i + 1 < stop) {
        // Within a row a comma parts the bytes. At the end of a row that is not the last, C and
        // Pascal need a comma because the list goes on, while assembler needs none because the
        // next row is a new db. After the very last byte nothing is added here; `end` closes the
        // array.
        text += ", ";
      } else if (stop < bytes.size() && language != SourceLanguage::assembler) {
        text += ",\n";
      } else if (stop < bytes.size()) {
        text += "\n";
      }
    }
  }
  return text + end;
}

// name = value, in the language's way, the values lined up.
std::string constants(const std::vector<std::pair<std::string, int>>& values,
                      SourceLanguage language) {
  // The widest name has to be known before the first line is written, hence two passes over the
  // values.
  std::size_t widest = 0;
  for (const auto& value : values) widest = std::max(widest, value.first.size());
  std::string text;
  for (const auto& [name, value] : values) {
    // The widest name gets one space and the rest get more: beside ROSE_HEIGHT with one,
    // ROSE_WIDTH gets two and ROSE_SIZE three. The subtraction cannot go below 0, as no name is
    // longer than `widest`.
    const std::string pad(widest - name.size() + 1, ' ');
    const std::string number = std::to_string(value);
    switch (language) {
      case SourceLanguage::c:
        text += "#define " + name + pad + number + "\n";
        break;
      case SourceLanguage::pascal:
        text += "  " + name + pad + "= " + number + ";\n";
        break;
      case SourceLanguage::assembler:
        text += name + pad + "equ " + number + "\n";
        break;
    }
  }
  return text;
}

std::string base_name(std::string_view path) {
  // Only '/' parts a path here; a backslash stays in the name. Without a slash the whole path is
  // the name.
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The extension of a file's name, in lower case; empty where it has none.
std::string extension_of(std::string_view path) {
  // The directories are dropped first, so that a dot in one of them, as in "v1.2/rose", is not
  // taken for the start of an extension.
  const std::string name = base_name(path);
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : extension) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return extension;
}

}  // namespace
}  // namespace source_parts

using namespace source_parts;

// The words are matched exactly, in lower case; anything else gives no value, and the caller has
// to deal with that.
std::optional<SourceLanguage> language_named(std::string_view word) {
  if (word == "c") return SourceLanguage::c;
  if (word == "pascal") return SourceLanguage::pascal;
  if (word == "asm") return SourceLanguage::assembler;
  return std::nullopt;
}

std::optional<SourceLanguage> language_of_file(std::string_view path) {
  const std::string extension = extension_of(path);
  // Include files of all three languages use this extension, so the name alone does not settle the
  // language, and no value is returned.
  if (extension == "inc") return std::nullopt;
  if (extension == "pas" || extension == "pp") return SourceLanguage::pascal;
  if (extension == "asm" || extension == "s" || extension == "nasm") {
    return SourceLanguage::assembler;
  }
  // Any other extension, or none at all, counts as C.
  return SourceLanguage::c;
}

const char* language_name(SourceLanguage language) {
  switch (language) {
    case SourceLanguage::c:
      return "C";
    case SourceLanguage::pascal:
      return "Pascal";
    case SourceLanguage::assembler:
      return "assembler";
  }
  return "";
}

// The identifiers are made in the order of `names`, one for each, so identifiers_[i] belongs to
// names[i]; icon relies on that. Where names clash, the earlier one keeps the plain form and the
// later one is numbered.
IconSource::IconSource(SourceFile file, const std::vector<std::string>& names)
    : file_(std::move(file)) {
  // Pascal and two of the assemblers tell no case apart: every name is in upper case, and
  // each is kept apart from every other name made.
  std::set<std::string> taken;
  // A header has a guard; a C file is compiled once and has none.
  const std::string extension = extension_of(file_.file_name);
  // Whatever is written as C and does not have one of these four extensions counts as a header, a
  // name with no extension included.
  if (file_.language == SourceLanguage::c && extension != "c" && extension != "cc" &&
      extension != "cpp" && extension != "cxx") {
    // "art/rose.h" gives the guard "ROSE_H", the dot having turned into '_'.
    guard_ = plain_identifier(base_name(file_.file_name), 31);
    if (base_name(file_.file_name).find('.') == std::string::npos) {
      // A name without a dot would give a bare word such as "ROSE", which an icon may well want,
      // so "_H" is added. Cutting to 29 first keeps the guard within 31 letters.
      guard_ = shortened(guard_, 29) + "_H";
    }
    // The guard is defined as an empty macro, so an array of the same name would lose its name
    // when compiled. With it taken, an icon "rose-h" in rose.h becomes ROSE_H_2.
    taken.insert(guard_);
  }
  // A word is free only if the five names derived from it are free too. If "ROSE_MASK" came first,
  // a later "ROSE" would make the same name for its mask, so it becomes ROSE_2.
  const auto free = [&taken](const std::string& word) {
    if (taken.contains(word)) return false;
    return std::none_of(kSuffixes.begin(), kSuffixes.end(), [&](std::string_view suffix) {
      return taken.contains(word + std::string(suffix));
    });
  };
  for (const std::string& name : names) {
    std::string word = plain_identifier(name, kLongestName);
    if (taken_by_language(word, file_.language)) {
      // "red" becomes RED_ICON. The five letters of the suffix are taken off the room beforehand,
      // so the result keeps within kLongestName.
      word = shortened(word, kLongestName - 5) + "_ICON";
    }
    // Each try starts again from this word, so that a third "rose" becomes ROSE_3 and not
    // ROSE_2_3.
    const std::string first = word;
    for (int n = 2; !free(word); ++n) {
      std::string number = std::to_string(n);
      // Makes room for '_' and the number, however many digits it has: with number 10, a word of
      // 24 letters is cut to 21.
      word = shortened(first, kLongestName - number.size() - 1);
      word.push_back('_');
      word += number;
    }
    taken.insert(word);
    // All five are taken whether or not a mask or sprite will be written, so the identifiers do
    // not depend on the transparent colour.
    for (const std::string_view suffix : kSuffixes) taken.insert(word + std::string(suffix));
    identifiers_.push_back(word);
  }
}

// Writes the comment at the top and whatever has to stand before the first icon. A single icon is
// called by its real identifier, so the drawing lines can be copied as they are; for several, NAME
// stands for each.
std::string IconSource::begin() const {
  const SourceLanguage language = file_.language;
  const bool one = identifiers_.size() == 1;
  const std::string name = one ? identifiers_.front() : "NAME";
  // Stays empty when no colour is transparent, and is read only in the part for a transparent
  // colour.
  const std::string k = file_.transparent ? std::to_string(*file_.transparent) : "";
  // How to draw it, in the language's own words: a C array is const and putimage's pointer
  // is not; Pascal passes the constant itself; from assembler, C's call names the label.
  const auto put = [language](const std::string& what, const char* how) {
    switch (language) {
      case SourceLanguage::c:
        return "    putimage(x, y, (void *)" + what + ", " + how + "_PUT);";
      case SourceLanguage::pascal: {
        std::string mode = how;
        // Starts at the second letter, so "COPY" becomes "Copy" and the line says CopyPut. `how`
        // must be in upper case for this arithmetic to hold.
        for (std::size_t i = 1; i < mode.size(); ++i) {
          mode[i] = static_cast<char>(mode[i] - 'A' + 'a');
        }
        if (mode == "Xor") mode = "XOR";
        return "    PutImage(X, Y, " + what + ", " + mode + "Put);";
      }
      // Assembler leaves the switch and gets the C call below it, without the cast.
      case SourceLanguage::assembler:
        break;
    }
    return "    putimage(x, y, " + what + ", " + how + "_PUT)";
  };
  std::vector<std::string> lines =
      wrap(base_name(file_.file_name) + ": " +
           (one ? "an icon" : std::to_string(identifiers_.size()) + " icons") + " as " +
           language_name(language) + ", written by glyphcut from " + file_.made_from + ".");
  // An empty line, which comment keeps, to part the paragraphs.
  lines.emplace_back();
  // The vector that wrap returns lives until the loop ends, so its lines can be moved out of it.
  for (std::string& line :
       wrap((one ? name + " is the image block of the icon"
                 : std::string("Each NAME below is the image block of an icon")) +
            ", byte for byte as getimage leaves it and as " + (one ? "the" : "an") +
            " .ICN file holds it: " + name + "_SIZE bytes (imagesize), " + name + "_WIDTH x " +
            name + "_HEIGHT pixels. Draw " + (one ? "it" : "one") +
            (language == SourceLanguage::assembler ? " from C" : "") + " with")) {
    lines.push_back(std::move(line));
  }
  // The drawing line is added without wrap, so that the call is not broken across lines.
  lines.push_back(put(name, "COPY"));
  if (language == SourceLanguage::c) {
    lines.emplace_back("(the cast, since the array is const and putimage's pointer is not).");
  }
  if (file_.transparent) {
    lines.emplace_back();
    for (std::string& line :
         wrap("With colour " + k + " transparent, over any background: put " + name +
              "_MASK (15 where the icon has colour " + k + ", 0 elsewhere) with AND, then " +
              (k == "0" ? "the icon itself with OR (with colour 0 it is its own sprite):"
                        : name + "_SPRITE (the icon with colour " + k + " as 0) with OR:"))) {
      lines.push_back(std::move(line));
    }
    // The mask has to come first: AND clears the icon's place in the background, and OR then fills
    // it. The other way round, AND would wipe out the icon just drawn.
    lines.push_back(put(name + "_MASK", "AND"));
    // For colour 0, icon writes no _SPRITE array, so the line must name the icon's own array. The
    // two methods have to agree on this case.
    lines.push_back(put(k == "0" ? name : name + "_SPRITE", "OR"));
  }
  // File names and the source's description go in as they were given; they are cleaned here,
  // inside comment.
  std::string text = comment(lines, language);
  switch (language) {
    case SourceLanguage::c:
      // Opens the guard that end closes, so text with a guard needs both calls.
      if (!guard_.empty()) text += "#ifndef " + guard_ + "\n#define " + guard_ + "\n";
      break;
    case SourceLanguage::pascal:
      // One const section holds the constants and arrays of all the icons; the lines that icon
      // writes carry on from it and do not open another.
      text += "\nconst\n";
      return text;
    case SourceLanguage::assembler:
      break;
  }
  return text;
}

// Writes one icon's part: its constants, its array and, with a transparent colour, the mask and
// perhaps the sprite. `i` must be below the number of names given to the constructor. A block that
// parse_icon rejects gives empty text, and the reason is dropped, so a caller who wants it should
// parse the block beforehand.
std::string IconSource::icon(std::size_t i, std::string_view from, const std::string& block) const {
  const SourceLanguage language = file_.language;
  const auto parsed = parse_icon(block);
  const auto* shown_icon = std::get_if<Icon>(&parsed);
  if (shown_icon == nullptr) return "";
  const Icon& shown = *shown_icon;
  const std::string& name = identifiers_[i];
  const std::string size = std::to_string(block.size());
  // C and assembler put a blank line before each icon. Pascal's first icon follows directly after
  // "const", so its blank lines go between icons, at the end of this method.
  std::string text = language == SourceLanguage::pascal ? "" : "\n";
  text += comment({name + ": " + std::string(from) + ", " + std::to_string(shown.width) + " x " +
                   std::to_string(shown.height) + " pixels, " + size + " bytes"},
                  language, language == SourceLanguage::pascal ? "  " : "");
  // The constants come before the arrays, because the C arrays give NAME_SIZE as their length and
  // the macro must be defined by then.
  text += constants({{name + "_WIDTH", shown.width},
                     {name + "_HEIGHT", shown.height},
                     {name + "_SIZE", static_cast<int>(block.size())}},
                    language);
  // The block goes in as it was given, not rebuilt from the pixels, so its padding bits and last
  // two bytes are kept.
  text += array(name, name + "_SIZE", block, language);
  if (file_.transparent) {
    const int k = *file_.transparent;
    // Mask and sprite have the icon's width and height, so their blocks are as long as its own,
    // and NAME_SIZE serves for all three arrays.
    const MaskedIcon masked = masked_icon(shown, k);
    const std::string indent = language == SourceLanguage::pascal ? "  " : "";
    const std::string colour = std::to_string(k);
    text += "\n";
    text += comment({name + "_MASK: 15 where " + name + " has colour " + colour +
                     ", 0 elsewhere; put it with AND"},
                    language, indent);
    text += array(name + "_MASK", name + "_SIZE", masked.mask, language);
    // With colour 0 the sprite would have the same pixels as the icon, so the array is left out
    // and the icon takes its part.
    if (k != 0) {
      text += "\n";
      text += comment({name + "_SPRITE: " + name + " with colour " + colour +
                       " as 0; put it with OR after the mask"},
                      language, indent);
      text += array(name + "_SPRITE", name + "_SIZE", masked.sprite, language);
    }
  }
  if (language == SourceLanguage::pascal && i + 1 < identifiers_.size()) text += "\n";
  return text;
}

// Only a C header has a guard, so for Pascal, assembler and a C source file this is empty.
std::string IconSource::end() const {
  if (!guard_.empty()) return "\n#endif /* " + guard_ + " */\n";
  return "";
}

// The whole text for one icon, which has index 0. If the block is rejected, the opening comment
// and the closing lines still come out, with nothing between them, so the block should be checked
// first.
std::string icon_source(const SourceFile& file, const std::string& name, std::string_view from,
                        const std::string& block) {
  const IconSource source(file, {name});
  return source.begin() + source.icon(0, from, block) + source.end();
}

}  // namespace core
