/*
 * Turns the core's UTF-8 texts and its structured reasons into the command line's language. A text
 * is compared with the table's patterns in order; the first that fits gives the message, and the
 * parts cut out of the text are put into it. When the text as a whole fits nothing, the tails
 * after each ": " are tried, and a text that still fits nothing comes back unchanged. A reason
 * with a code of its own skips the table and is filled from the texts of that code. Translation
 * has to come before escaping for the terminal, since added quotes would keep a pattern from
 * matching.
 */
#include "cli/core_texts.h"

#include <optional>
#include <vector>

#include "base/cp1250.h"
#include "cli/messages.h"

namespace vem::cli {
namespace {

// A core text and its English message. In `core`, %s stands for a part shown as it is (a name, a
// number) and %t for a part that is itself a core text; the English message has a %s for each,
// in the same order.
struct CoreText {
  // Compared byte for byte, spaces and spelling included: a pattern that differs from the core's
  // text in one letter no longer matches, and the text is shown untranslated. Every % is read as a
  // placeholder of two characters, so a literal % cannot stand here.
  std::string_view core;
  // Kept untranslated in the constexpr table; told_whole() passes it through _() when its row
  // matches.
  const char* english;
};

// clang-format off
constexpr CoreText kCoreTexts[] = {
    // Message boxes.
    {"Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !", N_("The recorder's drive has changed: read PCC/HDD again!")},
    {"Proba zapisu nieistnijacego sektora !", N_("Attempt to write a sector that does not exist!")},
    {"Brak wolnych klaustrow !", N_("No free clusters!")},
    {"Ostatno zabraklo klaustrow - Odczytaj ponownie PCC/HDD !", N_("The clusters ran out: read PCC/HDD again!")},
    {"Brak folderu PC (Open Files) !", N_("No PC folder (Open Files)!")},
    {"Partycja poza dyskiem !", N_("The partition lies beyond the end of the drive!")},
    {"Partycja poza zasiegiem LBA28 !", N_("The partition reaches past sector 2^28, the last a request can address!")},
    {"Wolumin %s - obslugiwany jest tylko FAT16 !", N_("Volume %s: only FAT16 is supported!")},
    {"Bledny Boot Sector: bajtow na sektor rozne od 512 !", N_("Bad boot sector: bytes per sector other than 512!")},
    {"Bledny Boot Sector: 0 sektorow na klaster !", N_("Bad boot sector: 0 sectors per cluster!")},
    {"Bledny Boot Sector: brak sektorow zarezerwowanych !", N_("Bad boot sector: no reserved sectors!")},
    {"Bledny Boot Sector: rozmiar FAT poza 1..512 sektorow !", N_("Bad boot sector: FAT size outside 1..512 sectors!")},
    {"Bledny Boot Sector: katalog glowny ponad 4096 wpisow !", N_("Bad boot sector: root directory of more than 4096 entries!")},
    {"Bledny Boot Sector: partycja mniejsza niz FAT i katalog !", N_("Bad boot sector: partition smaller than its FATs and root directory!")},
    {"Bledny Boot Sector: FAT za mala na wszystkie klastry !", N_("Bad boot sector: FAT too small for all the clusters!")},
    {"Blad identyfikacji - PARTYCJA nie utworzona !", N_("Identification error: PARTITION not made!")},
    {"Geometria 0 - brak CHS, PARTYCJA nie utworzona !", N_("Geometry 0, no CHS: PARTITION not made!")},
    {"Geometria 0 - brak CHS !", N_("Geometry 0: no CHS!")},
    {"Dysk za maly - PARTYCJA nie utworzona !", N_("Drive too small: PARTITION not made!")},
    {"Brak poprzedniej PARTYCJI - PARTYCJA nie utworzona !", N_("No partition before it: PARTITION not made!")},
    {"Brak miejsca - PARTYCJA nie utworzona !", N_("No room: PARTITION not made!")},
    {"Brak zamontowanej partycji - najpierw Ident PCC/HDD lub RD Part !", N_("No partition mounted: first Ident PCC/HDD or RD Part!")},
    {"Bledna geometria partycji - formatowanie przerwane !", N_("Bad partition geometry: formatting stopped!")},
    {"%s - brak wolnej nazwy 8.3 !", N_("%s: no free 8.3 name!")},
    {"%s istnieje !", N_("%s exists!")},
    {"Bledny klaster katalogu !", N_("Bad directory cluster!")},
    {"Bledny lancuch katalogu !", N_("Bad directory chain!")},
    {"Katalog obciety !", N_("Directory cut short!")},
    {"Bledne wpisy . i .. katalogu !", N_("Bad '.' and '..' entries of the directory!")},
    {"Bledny wpis .. katalogu !", N_("Bad '..' entry of the directory!")},
    // Questions: titles and texts.
    {"Zerowanie bufora odczytu", N_("Emptying the read buffer")},
    {"Opróżnic bufor odczytu ?", N_("Empty the read buffer?")},
    {"ZAPIS SEKTOROW", N_("SECTOR WRITE")},
    {"Zapis bezposredni sektorow zniszczy \nstrukture logiczna dysku, KONTYNUAOAC ?",
     N_("Writing sectors directly will destroy\nthe drive's logical structure. CONTINUE?")},
    {"Nowa Partycja", N_("New partition")},
    {"Nowa PARTYCJA %s ?", N_("New PARTITION %s?")},
    {"%s MB - rozmiar nowej PARTYCJI \nKONTYNUOWAC ?", N_("%s MB: the size of the new PARTITION.\nCONTINUE?")},
    {"FORMATOWANIE", N_("FORMATTING")},
    {"Zformatowc ?", N_("Format?")},
    {"%sMB Formatowac ?", N_("Format %s MB?")},
    {"Overwrite", N_("Overwrite")},
    {"Zbiór istnieje, NADPISAĆ ?", N_("The file exists. OVERWRITE?")},
    {"%s istnieje, NADPISAĆ ?", N_("%s exists. OVERWRITE?")},
    {"Copy tree", N_("Copy tree")},
    {"%s zbiorów, %s kB - KOPIOWAĆ ?", N_("%s files, %s kB: COPY?")},
    // Notes of the copies.
    {"Nazwa zmieniona: %s", N_("Name changed: %s")},
    {"%s - nazwa dluzsza niz 64 znaki, pokazany pod nazwa 8.3", N_("%s: name longer than 64 characters, shown under its 8.3 name")},
    // Reasons the core gives in English already: the message is the text itself.
    {"the drive was not ready (NOT_RDY)", N_("the drive was not ready (NOT_RDY)")},
    {"the recorder gave a wrong reply (NOT_ACK)", N_("the recorder gave a wrong reply (NOT_ACK)")},
    {"the reply was cut short", N_("the reply was cut short")},
    {"wrong reply from the recorder", N_("wrong reply from the recorder")},
    {"no answer from the recorder for 30 s (TIMEOUT)", N_("no answer from the recorder for 30 s (TIMEOUT)")},
    {"no reply to the sector request within 30 s (TIMEOUT)", N_("no reply to the sector request within 30 s (TIMEOUT)")},
    {"the device was disconnected", N_("the device was disconnected")},
    {"the recorder was disconnected", N_("the recorder was disconnected")},
    {"the device is not open", N_("the device is not open")},
    {"not a terminal", N_("not a terminal")},
    {"no such device", N_("no such device")},
    {"permission denied (add yourself to the dialout group: sudo usermod -aG dialout $USER, then log in again)",
     N_("permission denied (add yourself to the dialout group: sudo usermod -aG dialout $USER, then log in again)")},
    {"no FTDI device found", N_("no FTDI device found")},
    {"%s: no such image", N_("%s: no such image")},
    {"no volume is mounted", N_("no volume is mounted")},
    {"the name exists", N_("the name exists")},
    {"the volume ran out of room earlier: read it again", N_("the volume ran out of room earlier: read it again")},
    {"the drive was not ready earlier: read it again", N_("the drive was not ready earlier: read it again")},
    {"no free 8.3 alias", N_("no free 8.3 alias")},
    {"no free cluster", N_("no free cluster")},
    {"no free directory entry", N_("no free directory entry")},
    {"a write failed: not made", N_("a write failed: not made")},
    {"the directory's first cluster lies outside the volume", N_("the directory's first cluster lies outside the volume")},
    {"the directory's entry names cluster 0: it has no directory of its own",
     N_("the directory's entry names cluster 0: it has no directory of its own")},
    {"not found", N_("not found")},
    {"not deleted: the directory is not empty", N_("not deleted: the directory is not empty")},
    {"not deleted: the directory could not be read whole", N_("not deleted: the directory could not be read whole")},
    {"not deleted: not a file or directory", N_("not deleted: not a file or directory")},
    {"not deleted: the volume must be read again first", N_("not deleted: the volume must be read again first")},
    {"not deleted: the directory write failed", N_("not deleted: the directory write failed")},
    {"unknown: the recorder stopped answering while the directory was written",
     N_("unknown: the recorder stopped answering while the directory was written")},
    {"unknown: the recorder stopped answering while the entry was written",
     N_("unknown: the recorder stopped answering while the entry was written")},
};
// clang-format on

constexpr std::size_t kMostParts = 3;  // the most %s and %t of a core text

// What one placeholder stood for in a matched text, with the kind of that placeholder.
struct Part {
  std::string text;
  bool core_text;  // %t: told in its turn
};

// The parts of `text` that the pattern's %s and %t stand for, or nothing when it does not match.
// Each part is at least one character; the literal pieces between them are found left to right.
std::optional<std::vector<Part>> match(std::string_view pattern, std::string_view text) {
  // The literal text around the placeholders, always one piece more than there are kinds; kinds[i
  // - 1] belongs to the placeholder just before pieces[i]. "%s istnieje !" gives the pieces "" and
  // " istnieje !" and one kind, false.
  std::vector<std::string_view> pieces;
  std::vector<bool> kinds;
  std::size_t from = 0;
  // Steps over the % and its letter, so the letter never becomes part of a literal piece.
  for (std::size_t at = pattern.find('%'); at != std::string_view::npos; at = pattern.find('%', at + 2)) {
    pieces.push_back(pattern.substr(from, at - from));
    kinds.push_back(pattern[at + 1] == 't');
    from = at + 2;
  }
  pieces.push_back(pattern.substr(from));
  if (!text.starts_with(pieces.front())) return std::nullopt;
  // Without placeholders the whole text must be equal, as the test above only proved that it
  // begins with the pattern. The empty vector returned here is a match with no parts, unlike
  // nullopt.
  if (pieces.size() == 1) {
    if (text != pattern) return std::nullopt;
    return std::vector<Part>{};
  }
  std::vector<Part> parts;
  std::size_t pos = pieces.front().size();
  // Handles the pieces between two placeholders; the last one is left for the end of the text. For
  // "%s zbiorów, %s kB - KOPIOWAĆ ?" and a text beginning "12 zbiorów, 3400 kB", the one middle
  // piece is found at 2, which makes "12" the first part.
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    // Searching from pos + 1 keeps at least one character for the part; a hit at pos itself would
    // leave it empty. The first hit is final: no later one is tried if the rest then fails to
    // match.
    const std::size_t found = text.find(pieces[i], pos + 1);
    if (found == std::string_view::npos) return std::nullopt;
    parts.push_back({std::string(text.substr(pos, found - pos)), kinds[i - 1]});
    pos = found + pieces[i].size();
  }
  // The last piece is tied to the end of the text, not to its first occurrence, so a name may
  // contain it: "A istnieje ! istnieje !" gives the part "A istnieje !".
  const std::string_view last = pieces.back();
  // The length is tested first so that the ending cannot overlap what is already used and the
  // subtraction below cannot wrap. The bare text " istnieje !" has 11 characters where "%s
  // istnieje !" needs 12, so it does not match.
  if (text.size() < pos + 1 + last.size() || !text.ends_with(last)) return std::nullopt;
  parts.push_back({std::string(text.substr(pos, text.size() - last.size() - pos)), kinds.back()});
  return parts;
}

// Translates a text only if one pattern covers all of it; nullopt lets told() go on to the tails.
std::optional<std::string> told_whole(std::string_view text) {
  // The first matching row wins, so an exact text belongs before a pattern that would also take
  // it, as "Zbiór istnieje, NADPISAĆ ?" stands before "%s istnieje, NADPISAĆ ?".
  for (const CoreText& t : kCoreTexts) {
    const auto parts = match(t.core, text);
    if (!parts) continue;
    std::vector<std::string> shown;
    // A %s part is left alone, so a file named like a core text keeps its name. A %t part goes
    // back through told(); it is shorter than the text as long as its pattern has literal
    // characters too, which is what ends the recursion.
    for (const Part& p : *parts) shown.push_back(p.core_text ? told(p.text) : p.text);
    // Pads with empty strings so that the three indexes below exist for patterns with fewer parts;
    // parts beyond kMostParts would be dropped.
    shown.resize(kMostParts);
    return subst(_(t.english), {shown[0], shown[1], shown[2]});
  }
  return std::nullopt;
}

}  // namespace

// The whole text goes first because some core texts contain ": " themselves, such as "the volume
// ran out of room earlier: read it again".
std::string told(std::string_view utf8) {
  if (auto whole = told_whole(utf8)) return *whole;
  // Goes from left to right, so the longest tail that matches is translated and what precedes it
  // stays as it was. In "A.AVI: not found" the tail "not found" matches and "A.AVI: " is kept.
  for (std::size_t at = utf8.find(": "); at != std::string_view::npos; at = utf8.find(": ", at + 1))
    if (auto rest = told_whole(utf8.substr(at + 2))) return std::string(utf8.substr(0, at + 2)) + *rest;
  // No row fits: the text is shown in the core's own words rather than lost.
  return std::string(utf8);
}

// Why::text carries a ready-made Windows-1250 text as its first argument; it is converted first
// because the patterns are UTF-8. Other codes choose their message directly. Their arguments
// marked pc are passed on unconverted, the rest are converted from Windows-1250, and a cause
// inside the reason is told by this same function.
std::string told(const Reason& reason) {
  if (reason.code == Why::text) return told(reason.args.empty() ? std::string() : to_utf8(reason.args.front().text));
  return fill_reason(_(texts_of(reason.code).english), reason,
                     [](const ReasonArg& a) { return a.pc ? a.text : to_utf8(a.text); },
                     [](const Reason& cause) { return told(cause); });
}

}  // namespace vem::cli
