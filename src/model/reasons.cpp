/*
 * Turns a reason code and its arguments into the message a person reads. A constant table pairs
 * each listed code with an English message and, for some, a window text; texts_of finds the row,
 * Reason::text picks one of its two patterns and fills it, and the stream operator puts the code's
 * number before the result. A reason can carry another one under %r, so text calls itself until it
 * reaches a reason that holds none. Nothing here keeps state that changes, so the functions may be
 * called in any order. A new code needs a row of its own, or text shows "?" for it.
 */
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
    {Why::link_failed, nullptr, N_("the link failed")},
    {Why::link_interrupted, nullptr, N_("interrupted")},
    {Why::driver_status, nullptr, N_("driver status %s")},
    {Why::no_answer, nullptr, N_("no answer from the recorder for 30 s (TIMEOUT)")},
    {Why::no_sector_reply, nullptr, N_("no reply to the sector request within 30 s (TIMEOUT)")},
    {Why::reply_cut_short, nullptr, N_("the reply was cut short")},
    {Why::wrong_reply, nullptr, N_("wrong reply from the recorder")},
    {Why::drive_not_ready, nullptr, N_("the drive was not ready (NOT_RDY)")},
    {Why::not_acknowledged, nullptr, N_("the recorder gave a wrong reply (NOT_ACK)")},
    {Why::beyond_lba28, nullptr, N_("sector %s lies beyond what a request can address (0FFFFFFF)")},
    {Why::stopped_by_reader, nullptr, N_("stopped by the reader")},
    {Why::outside_drive, nullptr, N_("sectors %s..%s lie outside the drive")},
    {Why::no_such_sector, "Proba zapisu nieistnijacego sektora !", N_("Attempt to write a sector that does not exist!")},
    {Why::drive_changed, "Byly zmiany na VEM-XXX - Odczytaj ponownie PCC/HDD !",
     N_("The recorder's drive has changed: read PCC/HDD again!")},
    {Why::wait_ended, nullptr, N_("the wait ended (Timer1) before all bytes came")},
    {Why::device_not_open, nullptr, N_("the device is not open")},
    {Why::device_disconnected, nullptr, N_("the device was disconnected")},
    {Why::device_disconnected_in, nullptr, N_("the device was disconnected (%s: %s)")},
    {Why::recorder_disconnected, nullptr, N_("the recorder was disconnected")},
    {Why::read_timed_out, nullptr, N_("read timed out: %s of %s bytes arrived")},
    {Why::write_timed_out, nullptr, N_("write timed out")},
    {Why::ftdi_write_timed_out, nullptr, N_("FTDI write timed out")},
    {Why::system_error, nullptr, "%s"},  // the system's words: nothing to translate
    {Why::no_such_device, nullptr, N_("no such device")},
    {Why::dialout_denied, nullptr,
     N_("permission denied (add yourself to the dialout group: sudo usermod -aG dialout $USER, then log in again)")},
    {Why::not_a_terminal, nullptr, N_("not a terminal")},
    {Why::in_use, nullptr, "%s"},  // the lock's own words
    {Why::in_use_through, nullptr, N_("%s (through %s)")},
    {Why::ftdi_step_failed, nullptr, N_("%s: %s")},
    {Why::ftdi_said, nullptr, "%s"},  // the library's own words
    {Why::ftdi_no_start, nullptr, N_("libftdi could not start")},
    {Why::no_ftdi_device, nullptr, N_("no FTDI device found")},
    {Why::no_ftdi_device_because, nullptr, N_("no FTDI device found (%s)")},
    {Why::no_ftdi_device_at, nullptr, N_("no FTDI device found with index %s (%s present: %s)")},
    {Why::usb_denied, nullptr,
     N_("permission denied on %s (install the udev rule for the recorder, see README, then plug it in again)")},
    {Why::no_such_image, nullptr, N_("%s: no such image")},
    {Why::emulator_said, nullptr, "%s"},  // the emulator's own words
    {Why::bad_device_spec, nullptr, N_("device \"%s\": %r")},
    {Why::emu_two_images, nullptr, N_("emu takes at most two images")},
    {Why::emu_needs_image, nullptr, N_("emu needs an image: emu:CARD.img[,DISK.img]")},
    {Why::ftdi_index_not_number, nullptr, N_("the FTDI index must be a number")},
    {Why::not_a_device_spec, nullptr, N_("not a device (use %s)")},  // the specs of this platform

    // disk/
    {Why::recorder_not_connected, nullptr, N_("the recorder is not connected: %r")},
    {Why::ident_link_failed, nullptr, N_("the link failed")},
    {Why::drive_held, nullptr, N_("The drive reports %s sectors; the link addresses the first %s only.")},
    {Why::no_drive_sectors, nullptr, N_("the drive reports no sectors")},
    {Why::table_unread, nullptr, N_("the partition table could not be read: %r")},
    {Why::boot_sector_unread, nullptr, N_("the boot sector could not be read: %r")},
    {Why::fat_unread, nullptr, N_("the FAT could not be read: %r")},
    {Why::root_unread, nullptr, N_("the root directory could not be read: %r")},
    {Why::read_failed, nullptr, N_("the read failed")},
    {Why::empty_partition_entry, nullptr, N_("empty partition entry (%s %s %s)")},
    {Why::partition_past_drive, "Partycja poza dyskiem !", N_("The partition lies beyond the end of the drive!")},
    {Why::partition_past_lba28, "Partycja poza zasiegiem LBA28 !", N_("The partition reaches past sector 2^28, the last a request can address!")},
    {Why::boot_sector_sector_size, "Bledny Boot Sector: bajtow na sektor rozne od 512 !", N_("Bad boot sector: bytes per sector other than 512!")},
    {Why::boot_sector_no_cluster_size, "Bledny Boot Sector: 0 sektorow na klaster !", N_("Bad boot sector: 0 sectors per cluster!")},
    {Why::boot_sector_no_reserved, "Bledny Boot Sector: brak sektorow zarezerwowanych !", N_("Bad boot sector: no reserved sectors!")},
    {Why::boot_sector_fat_size, "Bledny Boot Sector: rozmiar FAT poza 1..512 sektorow !", N_("Bad boot sector: FAT size outside 1..512 sectors!")},
    {Why::boot_sector_root_size, "Bledny Boot Sector: katalog glowny ponad 4096 wpisow !", N_("Bad boot sector: root directory of more than 4096 entries!")},
    {Why::boot_sector_past_partition, "Bledny Boot Sector: partycja mniejsza niz FAT i katalog !", N_("Bad boot sector: partition smaller than its FATs and root directory!")},
    {Why::boot_sector_fat_too_small, "Bledny Boot Sector: FAT za mala na wszystkie klastry !", N_("Bad boot sector: FAT too small for all the clusters!")},
    {Why::not_fat16, "Wolumin %s - obslugiwany jest tylko FAT16 !", N_("Volume %s: only FAT16 is supported!")},
    {Why::ident_failed_no_partition, "Blad identyfikacji - PARTYCJA nie utworzona !", N_("Identification error: PARTITION not made!")},
    {Why::no_chs_no_partition, "Geometria 0 - brak CHS, PARTYCJA nie utworzona !", N_("Geometry 0, no CHS: PARTITION not made!")},
    {Why::drive_too_small, "Dysk za maly - PARTYCJA nie utworzona !", N_("the drive is too small")},
    {Why::no_partition_before, "Brak poprzedniej PARTYCJI - PARTYCJA nie utworzona !", N_("the partition before it is missing")},
    {Why::nothing_behind_previous, "Brak miejsca - PARTYCJA nie utworzona !", N_("nothing is left behind the partition before it")},
    {Why::too_little_room, "Brak miejsca - PARTYCJA nie utworzona !", N_("fewer than 32768 sectors are free for it")},
    {Why::drive_not_ready_earlier, nullptr, N_("the drive was reported not ready: it is read again first")},
    {Why::size_stopped, nullptr, N_("STOP in the size dialog")},
    {Why::size_unfit, nullptr, N_("the size dialog gave no size that fits")},
    {Why::size_dialog_closed, nullptr, N_("the size dialog was closed without FORMATOWANIE !")},
    {Why::partition_not_confirmed, nullptr, N_("the new partition was not confirmed")},
    {Why::size_not_confirmed, nullptr, N_("the size of the new partition was not confirmed")},
    {Why::no_chs_ends, nullptr, N_("the partition's ends have no CHS form")},
    {Why::table_not_written, nullptr, N_("the partition table was not written: %r")},
    {Why::boot_sector_not_written, nullptr, N_("the boot sector was not written: %r")},
    {Why::root_not_written, nullptr, N_("the root directory was not written: %r")},
    {Why::fat_not_written, nullptr, N_("the FAT was not written: %r")},
    {Why::label_not_written, nullptr, N_("the volume label was not written: %r")},
    {Why::write_refused, nullptr, N_("the range was refused")},
    {Why::write_not_ready, nullptr, N_("the recorder reported the drive not ready")},
    {Why::write_link_failed, nullptr, N_("the link failed")},
    {Why::emptied_root_unread, nullptr, N_("the emptied root directory could not be read: %r")},
    {Why::format_bad_geometry, "Bledna geometria partycji - formatowanie przerwane !", N_("Bad partition geometry: formatting stopped!")},
    {Why::no_volume_to_format, "Brak zamontowanej partycji - najpierw Ident PCC/HDD lub RD Part !", N_("No partition mounted: first Ident PCC/HDD or RD Part!")},
    {Why::no_drive_identified, nullptr, N_("no drive has been identified")},
    {Why::format_not_confirmed, nullptr, N_("the format was not confirmed")},

    // media/
    {Why::no_file_chosen, nullptr, N_("no file was chosen")},
    {Why::cannot_open_pc, nullptr, N_("cannot open %s: %s")},
    {Why::cannot_create_pc, nullptr, N_("cannot create %s: %s")},
    {Why::cannot_write_pc, nullptr, N_("cannot write %s: %s")},
    {Why::pc_write_failed, nullptr, N_("writing %s failed: %s")},
    {Why::pc_read_failed, nullptr, N_("reading %s failed")},
    {Why::pc_read_short, nullptr, N_("reading %s failed after %s bytes")},
    {Why::pcm_unreadable, nullptr, N_("cannot read %s (gone, or shorter than it was)")},
    {Why::pcm_too_large, nullptr, N_("PCM file too large for a WAV file: %s bytes (at most %s)")},
    {Why::length_beyond_pcm, nullptr, N_("length %s is more than the PCM file holds (%s bytes): nothing written")},
    {Why::not_decimal, nullptr, N_("%s: '%s' is not a whole number from 0 to %s")},
    {Why::not_hex_sector, nullptr, N_("%s: '%s' is not a hexadecimal sector number")},
    {Why::last_below_first, nullptr, N_("the last sector is below the first: nothing was read")},
    {Why::read_beyond_lba28, nullptr,
     N_("sectors from 10000000 on cannot be addressed (the requests carry a 28-bit LBA)")},
    {Why::sectors_to_file, nullptr, N_("%r; %s of %s sectors reached the file")},
    {Why::sectors_written, nullptr, N_("%r; %s of %s sectors written")},
    {Why::sectors_written_range, nullptr, N_("%r; %s of %s sectors written (%s)")},
    {Why::sector_write_not_confirmed, nullptr, N_("the sector write was not confirmed")},
    {Why::write_beyond_lba28, nullptr,
     N_("sectors %s..%s reach beyond what a request can address (0FFFFFFF); nothing written")},
    {Why::write_beyond_drive, nullptr, N_("sectors %s..%s reach beyond the drive's %s sectors; nothing written")},
    {Why::drive_changed_since, nullptr, N_("the drive changed since it was read (Sec_error): identify it again")},
    {Why::sectors_refused, nullptr, N_("the recorder refused the sectors")},
    {Why::not_whole_sector, nullptr, N_("the last %s bytes of the file are not a whole sector: not written")},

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
    {Why::undelete_dir_failed, nullptr, N_("its directory entries were not all written: %r")},

    // exchange/
    {Why::copy_at, "%s: %r", N_("%s: %r")},
    {Why::copy_of_file, "%s - %r", N_("%s: %r")},
    {Why::copy_pc_error, "%s", N_("%s")},
    {Why::copy_aborted, nullptr, N_("ABORT pressed")},
    {Why::tree_aborted, nullptr, N_("ABORT")},
    {Why::get_aborted_in_file, nullptr, N_("ABORT pressed while it was copied")},
    {Why::put_aborted_in_file, nullptr, N_("ABORT pressed while it was copied: not copied")},
    {Why::get_stopped_before, nullptr, N_("the copy stopped before it")},
    {Why::get_no_volume, nullptr, N_("no volume mounted")},
    {Why::pc_disk_not_kept, nullptr, N_("the PC disk could not keep the files: %s")},
    {Why::copy_name_shortened, "Nazwa skrocona: %s", N_("Name shortened: %s")},
    {Why::copy_name_changed, "Nazwa zmieniona: %s", N_("Name changed: %s")},
    {Why::get_kept_incomplete, "Zapisany jako niekompletny: %s", N_("Kept as incomplete: %s")},
    {Why::get_long_name_as_alias, "nazwa dluzsza niz 64 znaki, kopiowany pod nazwa 8.3", N_("name longer than 64 characters, copied under its 8.3 name")},
    {Why::get_entry_gone, "nie znaleziono", N_("no longer in the directory")},
    {Why::get_first_cluster_outside, "bledny pierwszy klaster", N_("its first cluster lies outside the volume")},
    {Why::get_pc_write_error, "blad zapisu na PC", N_("write error on the PC")},
    {Why::get_pc_write_failed, nullptr, N_("cannot write the PC file: %s")},
    {Why::get_chain_damaged_note, "bledny lancuch klastrow", N_("bad cluster chain")},
    {Why::get_chain_damaged, nullptr, N_("its cluster chain is damaged")},
    {Why::get_chain_shared, nullptr, N_("its cluster chain runs into another entry's clusters")},
    {Why::get_chain_marked, nullptr, N_("its cluster chain runs into a cluster the FAT marks free, reserved or bad")},
    {Why::get_chain_short_note, "niekompletny: %s z %s B", N_("incomplete: %s of %s B")},
    {Why::get_chain_short, nullptr, N_("its cluster chain holds %s of %s bytes")},
    {Why::pc_name_appeared, nullptr, N_("%s appeared meanwhile; it is kept")},
    {Why::pc_rename_failed, nullptr, N_("cannot name it %s: %s")},
    {Why::pc_names_taken, nullptr, N_("its name and every name derived from it are taken in %s")},
    {Why::get_left_out_by_answer, nullptr, N_("left out by the answer")},
    {Why::pc_path_not_a_file, nullptr, N_("%s is not a file")},
    {Why::pc_temp_not_made, nullptr, N_("cannot create a file in %s: %s")},
    {Why::get_drive_not_ready, nullptr, N_("the drive answered not ready (read the drive again)")},
    {Why::get_recorder_silent, nullptr, N_("the recorder stopped answering")},
    {Why::pc_file_unopenable, "nie mozna otworzyc", N_("the PC file cannot be opened")},
    {Why::pc_file_too_large, "za duzy (ponad 4 GB)", N_("larger than a FAT file can be (4 GB)")},
    {Why::pc_file_unreadable, "blad odczytu", N_("the PC file could not be read")},
    {Why::put_files_before_unlisted, nullptr, N_("not copied: the files before it could not be listed")},
    {Why::put_no_free_alias, "brak wolnego aliasu 8.3", N_("no free 8.3 alias")},
    {Why::put_dir_full, "brak miejsca w katalogu", N_("the directory is full (no free entries for the name)")},
    {Why::put_volume_full, "brak wolnych klaustrow", N_("the volume is full")},
    {Why::put_volume_full_old_stays, "brak wolnych klaustrow, stary plik zostaje", N_("the volume is full; the old file stays")},
    {Why::put_data_write_failed, "blad zapisu", N_("a data write failed")},
    {Why::put_data_write_failed_old_stays, "blad zapisu, stary plik zostaje", N_("a data write failed; the old file stays")},
    {Why::put_entry_write_failed, nullptr, N_("the directory or FAT write failed: not copied")},
    {Why::put_entry_write_unknown, nullptr, N_("unknown: the recorder stopped answering while the directory was written")},
    {Why::put_old_entry_stayed, "stary wpis zostal", N_("copied, but the old entry of the same name could not be removed: the directory holds both")},
    {Why::put_old_chain_shared, nullptr, N_("copied; the old file's clusters stay taken: another entry uses them too (the volume should be checked)")},
    {Why::put_old_chain_not_freed, "blad zapisu FAT", N_("copied, but the FAT write that frees the old file's clusters failed: they stay taken (lost clusters) until the volume is checked")},
    {Why::put_not_listed, nullptr, N_("not listed: the copy stopped before its directory entry was written")},
    {Why::put_dir_seen_in_part, nullptr, N_("the directory is read only in part (its chain is damaged or longer than the list holds): nothing is written into it")},
    {Why::put_drive_not_ready_earlier, nullptr, N_("the drive was not ready earlier: read it again")},
    {Why::put_volume_not_reread, nullptr, N_("the volume could not be read again")},
    {Why::put_half_rename_not_finished, nullptr, N_("the directory write failed")},
    {Why::put_not_attempted_stopped, nullptr, N_("not attempted: the copy stopped")},
    {Why::put_not_attempted_dir_full, nullptr, N_("not attempted: the directory is full")},
    {Why::put_not_attempted_volume_full, nullptr, N_("not attempted: the volume is full")},
    {Why::put_name_exists_cancel, nullptr, N_("the name exists (Cancel)")},
    {Why::put_entry_unreplaceable, "nie mozna zastapic", N_("the existing entry cannot be replaced")},
    {Why::put_no_free_derived_name, "brak wolnej nazwy", N_("no free derived name")},
    {Why::verify_metadata_note, "blad weryfikacji: %r", N_("verification error: %r")},
    {Why::verify_offset_note, "blad weryfikacji od bajtu %s", N_("verification error from byte %s")},
    {Why::verify_impossible_note, "weryfikacja niemozliwa: %r", N_("verification impossible: %r")},
    {Why::verify_metadata_differs, nullptr, N_("its %r differs on the recorder from what was written")},
    {Why::verify_differs_from_byte, nullptr, N_("it differs from the recorder's from byte %s")},
    {Why::verify_not_read_back, nullptr, N_("it could not be read back: %r")},
    {Why::verify_fat1_sector, nullptr, N_("FAT 1 sector %s")},
    {Why::verify_fat2_sector, nullptr, N_("FAT 2 sector %s")},
    {Why::verify_dir_sector, nullptr, N_("directory sector (LBA %s)")},
    {Why::verify_pc_file_unopenable, "nie mozna otworzyc zbioru PC", N_("cannot open the PC file")},
    {Why::verify_read_error, "blad odczytu", N_("read error")},
    {Why::verify_bad_first_cluster, "bledny pierwszy klaster", N_("bad first cluster")},
    {Why::tree_way_back_not_ready, "droga powrotna przerwana: naped nie gotowy", N_("the way back broke off: the drive is not ready")},
    {Why::tree_way_back_link, "droga powrotna przerwana: blad lacza", N_("the way back broke off: link error")},
    {Why::tree_way_back_lost, "droga powrotna utracona (bledny katalog '..')", N_("the way back is lost (bad '..' directory)")},
    {Why::tree_too_deep_dirs, "za gleboko (ponad %s poziomy katalogow)", N_("too deep (more than %s levels of directories)")},
    {Why::tree_too_deep_folders, "za gleboko (ponad %s poziomy folderow)", N_("too deep (more than %s levels of folders)")},
    {Why::tree_bad_dir_cluster, "bledny klaster katalogu", N_("bad directory cluster")},
    {Why::tree_dir_loop, "katalog juz odwiedzony (petla w katalogach)", N_("a directory met before (a loop of directories)")},
    {Why::tree_dir_unreadable, "nie mozna odczytac katalogu", N_("cannot read the directory")},
    {Why::tree_pc_folder_not_made, "nie mozna zrobic folderu PC %s: %r", N_("cannot make the PC folder %s: %r")},
    {Why::pc_not_a_folder, "istnieje, lecz nie jest folderem", N_("exists, but is not a folder")},
    {Why::tree_dir_cut, "Katalog obciety ! (nie wszystkie zbiory skopiowane)", N_("Directory cut short! (not all files copied)")},
    {Why::tree_nothing_copied, "blad odczytu: nic nie skopiowano", N_("read error: nothing copied")},
    {Why::tree_no_volume, "brak woluminu", N_("no volume")},
    {Why::tree_not_a_pc_folder, "nie jest folderem PC", N_("not a PC folder")},
    {Why::tree_exists_as_file, "istnieje jako zbior, nie katalog", N_("exists as a file, not a directory")},
    {Why::tree_dir_write_not_ready, "blad zapisu katalogu: naped nie gotowy", N_("directory write error: the drive is not ready")},
    {Why::tree_dir_write_link, "blad zapisu katalogu: blad lacza", N_("directory write error: link error")},
    {Why::tree_dir_reread_not_ready, "katalog zrobiony, odczyt przerwany: naped nie gotowy", N_("directory made, the read after it broke off: the drive is not ready")},
    {Why::tree_dir_reread_link, "katalog zrobiony, odczyt przerwany: blad lacza", N_("directory made, the read after it broke off: link error")},
    {Why::tree_dir_not_made, "nie mozna zrobic katalogu: %r", N_("cannot make the directory: %r")},
    {Why::tree_dir_not_made_no_room, "nie mozna zrobic katalogu (brak miejsca w katalogu lub na woluminie)", N_("cannot make the directory (no room in the directory or on the volume)")},
    {Why::tree_pc_folder_unreadable, "nie mozna czytac folderu PC", N_("cannot read the PC folder")},
    {Why::tree_not_file_nor_folder, "nie jest zbiorem ani folderem (dowiazanie?), pominiety", N_("neither a file nor a folder (a link?), skipped")},
    {Why::tree_not_reached, nullptr, N_("not attempted: the copy stopped before it")},
    {Why::tree_dir_not_made_for_file, nullptr, N_("not copied: its directory was not made")},
    {Why::tree_dir_not_read_for_file, nullptr, N_("not copied: its directory could not be read")},

    // folder/, app/
};
// clang-format on

const ReasonTexts kNoRow{Why::none, "?", "(a reason without a text)"};

}  // namespace

// Makes a numeric argument for a %s place in a pattern: plain decimal digits, with no sign,
// padding, grouping or unit. number(512) holds "512" and number(0) holds "0". Narrower unsigned
// values widen without loss, so a one-byte count also comes out as digits and not as a character.
// A negative signed value wraps before it gets here: number(-1) gives 18446744073709551615. A
// place that needs another form, such as a hexadecimal sector, needs its text built elsewhere. The
// second member of the argument is set to false, and Reason::text doesn't look at it.
ReasonArg number(std::uint64_t n) { return {std::to_string(n), false}; }

// Finds the texts of a code and never fails: a code without a row gets kNoRow. The reference stays
// valid for the whole run, because it names either a table row or kNoRow, both constants with
// static storage, so callers may keep it. The row handed back for an unlisted code carries
// Why::none and not the code asked for; a caller that must tell the two cases apart can't rely on
// the texts being absent. Why::none itself has a row, so asking for it isn't the fallback case.
const ReasonTexts& texts_of(Why code) {
  // Rows are matched by their code and not by position, so the table may be regrouped, or a row
  // added in the middle, without shifting the texts of other codes. Indexing by the enum's value
  // would give wrong texts as soon as one code had no row. The scan runs from the top: Why::text
  // fails against the first row and stops at the second. Should a code ever get two rows, the
  // upper one wins and the lower one is never shown. An unlisted code costs a pass over the whole
  // table.
  const auto* row = std::find_if(std::begin(kReasonTexts), std::end(kReasonTexts),
                                 [code](const ReasonTexts& t) { return t.code == code; });
  // The test for the end has to come before the dereference, since the end iterator points behind
  // the last row. Both branches are constant objects of the same type, so the conditional yields a
  // reference to one of them and makes no copy. If one branch built a ReasonTexts on the spot, the
  // result would be a temporary and the returned reference would dangle; a different fallback must
  // therefore also be a named object with static storage.
  return row == std::end(kReasonTexts) ? kNoRow : *row;
}

// Hands out a copy of the table for callers that walk through all messages, in table order and
// starting with the rows of Why::none and Why::text. kNoRow isn't part of it, as it belongs to no
// code. The caller may sort or cut the vector without touching the table. Neither text is a unique
// key: "the link failed" stands in the rows of link_failed, ident_link_failed and
// write_link_failed, and nothing_behind_previous and too_little_room share one window text. Use
// the code to tell rows apart, and expect a null window in many of them.
std::vector<ReasonTexts> every_reason_text() { return {std::begin(kReasonTexts), std::end(kReasonTexts)}; }

// Builds the full message, nested reasons included. Each level chooses its own pattern, so one
// message can mix the two languages: tree_dir_not_made around no_free_cluster gives "nie mozna
// zrobic katalogu: no free cluster", because the inner code has no window text. The English
// pattern is used as it stands in the table, with no catalogue lookup, so the result doesn't
// follow the user's locale. The object isn't changed, and every call builds the string anew.
std::string Reason::text() const {
  // Binding by reference is enough here, as the row outlives the call. For a code without a row
  // this is kNoRow, whose window text is set, so the message becomes "?" and the longer English
  // wording is seen only by those who read the row through texts_of.
  const ReasonTexts& t = texts_of(code);
  // A null window text means that the code has only its English message, and the test must stay a
  // test for null: w1250 would otherwise be handed a null pointer for those rows. The English side
  // has no such test, so each row must supply an English text. Conversion to Windows-1250 is done
  // on the bare pattern, before anything is filled in. Done after filling, it would also run over
  // the arguments and over nested texts that have been through it already. Arguments must
  // therefore arrive in the encoding the finished message is to have.
  const std::string pattern = t.window ? w1250(t.window) : std::string(t.english);
  // The same arguments serve whichever pattern was chosen, so the two texts of a row need the same
  // %s and %r places in the same order; giving a window text to a code that had none then needs no
  // change where the reason is made. The first function supplies an argument's text exactly as
  // stored, the second expands a nested reason through text() again. With sectors_written, an
  // inner link_interrupted and the arguments 96 and 1024, "%r; %s of %s sectors written" becomes
  // "interrupted; 96 of 1024 sectors written". The recursion goes as deep as the reasons are
  // nested.
  return fill_reason(pattern, *this, [](const ReasonArg& a) { return a.text; },
                     [](const Reason& under) { return under.text(); });
}

// Writes a reason with its code, for output where the wording alone doesn't settle which reason it
// was: read_failed and tree_nothing_copied are easy to tell apart, but verify_read_error and
// pc_file_unreadable both read "blad odczytu". Only the outermost code is printed. Reasons under
// %r go through text(), so they add their words but no number. The bytes after the bracket are
// those of text(), in Windows-1250 where a window text was used, and aren't converted for the
// stream.
std::ostream& operator<<(std::ostream& out, const Reason& reason) {
  // The cast makes the stream print the enumerator's value as a number, whatever type the enum is
  // stored in. Formatting left on the stream still applies: after std::hex the code comes out in
  // hexadecimal, and a field width set before the call is used up by the opening bracket alone. No
  // line end is added, and the stream is returned so that further output can be chained.
  return out << "[" << static_cast<int>(reason.code) << "] " << reason.text();
}

}  // namespace vem
