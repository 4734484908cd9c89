#include <algorithm>
#include <array>
#include <ostream>

#include "base/cp1250.h"
#include "model/reason.h"

// Marks the command line's message for xgettext, which reads this table into vemctl's catalogue.
#define N_(text) text

namespace vem {
namespace {

// One row per code, in the order of the enum's sections. A window text is written as the window
// shows it (UTF-8 here, Windows-1250 on the screen); the English message keeps the window's parts
// in the same order, so that %s and %r stand for the same things in both.
// clang-format off
constexpr ReasonTexts kReasonTexts[] = {
    {Why::none, "", ""},
    {Why::text, "%s", "%s"},

    // link/, backends/

    // disk/

    // media/

    // fat/
    {Why::not_found, nullptr, N_("not found")},
    {Why::name_exists, "%s istnieje !", N_("%s exists!")},
    {Why::no_free_alias, "%s - brak wolnej nazwy 8.3 !", N_("%s: no free 8.3 name!")},
    {Why::no_free_entry, nullptr, N_("no free directory entry")},
    {Why::no_free_cluster, nullptr, N_("no free cluster")},
    {Why::no_volume, nullptr, N_("no volume is mounted")},
    {Why::volume_latched, nullptr, N_("the volume ran out of room earlier: read it again")},
    {Why::drive_latched, nullptr, N_("the drive was not ready earlier: read it again")},
    {Why::dir_read_in_part, nullptr, N_("the directory is read only in part (its chain is damaged or longer than the "
                                        "list holds): nothing is written into it")},
    {Why::not_made, nullptr, N_("a write failed: not made")},
    {Why::entry_write_unknown, nullptr, N_("unknown: the recorder stopped answering while the entry was written")},
    {Why::dir_not_empty, nullptr, N_("not deleted: the directory is not empty")},
    {Why::dir_not_read_whole, nullptr, N_("not deleted: the directory could not be read whole")},
    {Why::not_deletable, nullptr, N_("not deleted: not a file or directory")},
    {Why::delete_latched, nullptr, N_("not deleted: the volume must be read again first")},
    {Why::delete_write_failed, nullptr, N_("not deleted: the directory write failed")},
    {Why::delete_write_unknown, nullptr, N_("unknown: the recorder stopped answering while the directory was written")},
    {Why::chain_kept, nullptr, N_("deleted, but its clusters stay taken: another entry uses them too (the volume "
                                  "should be checked)")},
    {Why::item_failed, "%s: %r", N_("%s: %r")},
    {Why::dir_write_failed, nullptr, N_("the directory write failed")},
    {Why::fat_not_written_space_taken, nullptr, N_("the FAT write failed: the deleted files' space stays taken until "
                                                   "the volume is read again")},
    {Why::half_rename_finished, nullptr, N_("%s: the old name of a file renamed when a stop came, removed (its "
                                            "clusters stay with the new name)")},
    {Why::clusters_ran_out, "Ostatno zabraklo klaustrow - Odczytaj ponownie PCC/HDD !",
     N_("The clusters ran out: read PCC/HDD again!")},
    {Why::dir_cluster_off_volume, "Bledny klaster katalogu !", N_("the directory's first cluster lies outside the volume")},
    {Why::dir_cluster_zero, "Bledny klaster katalogu !",
     N_("the directory's entry names cluster 0: it has no directory of its own")},
    {Why::dir_chain_bad, "Bledny lancuch katalogu !", N_("Bad directory chain!")},
    {Why::dir_cut, "Katalog obciety !", N_("Directory cut short!")},
    {Why::dir_dots_bad, "Bledne wpisy . i .. katalogu !", N_("Bad '.' and '..' entries of the directory!")},
    {Why::dir_dotdot_bad, "Bledny wpis .. katalogu !", N_("Bad '..' entry of the directory!")},
    {Why::dir_not_read, nullptr, N_("the directory could not be read: %r")},
    {Why::not_a_directory, nullptr, N_("not a directory")},
    {Why::directory_stays, nullptr, N_("a directory is renamed only in its own directory")},
    {Why::not_renamed, nullptr, N_("a write failed: not renamed")},
    {Why::undelete_latched, nullptr, N_("the volume must be read again first")},
    {Why::undelete_overwritten, nullptr, N_("clusters it held are taken by other files")},
    {Why::undelete_no_first_letter, nullptr, N_("its 8.3 name needs its first letter")},
    {Why::undelete_name_taken, nullptr, N_("another file has its name")},
    {Why::undelete_fat_failed, nullptr, N_("the FAT was not written: %r")},
    {Why::undelete_dir_failed, nullptr, N_("its directory entries were not all written: %r")},

    // exchange/

    // folder/, app/
};
// clang-format on

const ReasonTexts kNoRow{Why::none, "?", "(a reason without a text)"};

}  // namespace

ReasonArg number(std::uint64_t n) { return {std::to_string(n), false}; }

const ReasonTexts& texts_of(Why code) {
  const auto* row = std::find_if(std::begin(kReasonTexts), std::end(kReasonTexts),
                                 [code](const ReasonTexts& t) { return t.code == code; });
  return row == std::end(kReasonTexts) ? kNoRow : *row;
}

std::vector<ReasonTexts> every_reason_text() { return {std::begin(kReasonTexts), std::end(kReasonTexts)}; }

std::string Reason::text() const {
  const ReasonTexts& t = texts_of(code);
  const std::string pattern = t.window ? w1250(t.window) : std::string(t.english);
  return fill_reason(pattern, *this, [](const ReasonArg& a) { return a.text; },
                     [](const Reason& under) { return under.text(); });
}

std::ostream& operator<<(std::ostream& out, const Reason& reason) {
  return out << "[" << static_cast<int>(reason.code) << "] " << reason.text();
}

}  // namespace vem
