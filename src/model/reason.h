#pragma once
// Why something failed, or what a press did beside its items, as data: a code and the parts its
// texts stand for. The one table of reasons.cpp gives each code the window's own text and the
// command line's English message (translated through vemctl's catalogue); the folder turns codes
// into errno values. No layer matches texts to find out what happened.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vem {

// Every reason the core gives. Each subsystem keeps its codes together; reasons.cpp has a row for
// every one (a test holds it to that).
enum class Why : std::uint16_t {
  none,
  text,  // a text not yet given a code: args[0] is shown as it is, in every front end

  // link/, backends/
  link_failed,            // the link failed, no more said
  link_interrupted,       // an interrupt from the terminal held the exchange back
  driver_status,          // a driver call failed without words of its own: its status
  no_answer,              // a collection heard nothing for 30 s
  no_sector_reply,        // a sector request got no reply within 30 s
  reply_cut_short,        // fewer than 8 bytes of a reply came
  wrong_reply,            // a reply other than the one awaited
  drive_not_ready,        // NOT_RDY: the drive took nothing
  not_acknowledged,       // NOT_ACK: a wrong reply to a sector request
  beyond_lba28,           // a sector past what a request's 28-bit LBA can address
  stopped_by_reader,      // the reader ended a read between two chunks
  outside_drive,          // a write's range is empty or reaches past the drive
  no_such_sector,         // the message box of a write outside the drive
  drive_changed,          // the message box of a not-ready reply: read the drive again
  wait_ended,             // Timer1 ended a timed read before all bytes came
  device_not_open,
  device_disconnected,
  device_disconnected_in,  // the device went away during a step of the chip's library
  recorder_disconnected,   // the emulated recorder's link went down
  read_timed_out,
  write_timed_out,
  ftdi_write_timed_out,
  system_error,            // the system's own words for an errno
  no_such_device,
  dialout_denied,          // the tty exists, the user may not open it
  not_a_terminal,
  in_use,                  // the lock's words: who holds the device
  in_use_through,          // the same, through the chip's kernel tty
  ftdi_step_failed,        // a call of the chip's library failed: the step, the library's words
  ftdi_said,               // the library's words alone
  ftdi_no_start,
  no_ftdi_device,
  no_ftdi_device_because,
  no_ftdi_device_at,       // no device at that index: those present
  usb_denied,              // the USB node exists, the user may not open it
  no_such_image,
  emulator_said,           // the emulator's words for an image it cannot use
  bad_device_spec,         // the device named on the command line cannot be used: why
  emu_two_images,
  emu_needs_image,
  ftdi_index_not_number,
  not_a_device_spec,

  // disk/
  recorder_not_connected,   // the link could not be opened for the identification; cause: the link's words
  ident_link_failed,        // the identification's request or reply failed, the link saying nothing
  drive_held,               // the drive is larger than a request can address: its size is held
  no_drive_sectors,         // no drive identified yet (or it has no sectors): nothing to mount
  table_unread,             // cause: why the read failed
  boot_sector_unread,
  fat_unread,
  root_unread,
  read_failed,              // a read failed, the link saying nothing more
  empty_partition_entry,    // the entry's size, start and type as shown
  partition_past_drive,
  partition_past_lba28,
  boot_sector_sector_size,  // the boot sector's fields a mount refuses
  boot_sector_no_cluster_size,
  boot_sector_no_reserved,
  boot_sector_fat_size,
  boot_sector_root_size,
  boot_sector_past_partition,
  boot_sector_fat_too_small,
  not_fat16,                // the FAT type found
  ident_failed_no_partition,
  no_chs_no_partition,
  drive_too_small,
  no_partition_before,
  nothing_behind_previous,
  too_little_room,
  drive_not_ready_earlier,
  size_stopped,
  size_unfit,
  size_dialog_closed,
  partition_not_confirmed,
  size_not_confirmed,
  no_chs_ends,
  table_not_written,        // cause: how the write ended (write_refused, write_not_ready, write_link_failed)
  boot_sector_not_written,
  root_not_written,
  fat_not_written,
  label_not_written,
  write_refused,
  write_not_ready,
  write_link_failed,
  emptied_root_unread,
  format_bad_geometry,
  no_volume_to_format,
  no_drive_identified,
  format_not_confirmed,

  // media/
  no_file_chosen,          // the file dialog was cancelled
  cannot_open_pc,
  cannot_create_pc,
  cannot_write_pc,
  pc_write_failed,
  pc_read_failed,
  pc_read_short,           // a PC file gave fewer bytes than it has
  pcm_unreadable,          // the PCM file went away or got shorter since it was opened
  pcm_too_large,
  length_beyond_pcm,       // Edit1 asks more samples than the PCM file holds
  not_decimal,             // an edit's text is not a whole number the header can hold
  not_hex_sector,          // an edit's text is not a sector number
  last_below_first,
  read_beyond_lba28,       // Read SEC of sectors no request can address
  sectors_to_file,         // how far Read SEC got: its cause, then the sectors in the file
  sectors_written,         // how far Write SEC got: its cause, then the sectors written
  sectors_written_range,   // the same, with the range written
  sector_write_not_confirmed,
  write_beyond_lba28,
  write_beyond_drive,
  drive_changed_since,     // Sec_error after a whole write: the drive changed since it was read
  sectors_refused,
  not_whole_sector,        // the rest of Write SEC's file is less than a sector

  // fat/
  not_found,                // the entry is no longer in the directory
  name_exists,              // MD: the name (shown or short) is taken
  no_free_alias,            // every 8.3 alias of the name is taken
  no_free_entry,            // no run of free directory entries for the name
  no_free_cluster,          // no free cluster on the volume
  no_volume,                // no drive identified, or no volume mounted
  volume_latched,           // the volume ran out of room earlier: Fat_buf may differ from it
  drive_latched,            // the drive answered not ready earlier
  dir_read_in_part,         // MD: a directory read only in part takes nothing
  not_made,                 // MD: a write failed, nothing of the directory is on the volume
  entry_write_unknown,      // the link failed while the entry was written
  dir_not_empty,            // DEL
  dir_not_read_whole,       // DEL: a directory that could not be read whole is never deleted
  not_deletable,            // DEL: a volume label, a "..", or an entry of other attributes
  delete_latched,           // DEL while a latch is set
  delete_write_failed,      // DEL: the directory write failed, nothing changed
  delete_write_unknown,     // DEL: the link failed while the directory was written
  chain_kept,               // DEL: deleted, its clusters kept for another entry on them
  item_failed,              // %s: the item, %r: why
  dir_write_failed,         // a directory write failed
  fat_not_written_space_taken,  // DEL: the FAT write failed after the deletions
  half_rename_finished,     // note: a rename's old name a stop left, removed
  clusters_ran_out,         // message box: a copy ran out of clusters earlier
  dir_cluster_off_volume,   // a directory's first cluster lies outside the volume
  dir_cluster_zero,         // an entry other than ".." names cluster 0 as its directory
  dir_chain_bad,            // the directory's chain runs into a free, looped or outside cluster
  dir_cut,                  // the directory is longer than Dir_buf holds
  dir_dots_bad,             // its "." is not itself, or its ".." is missing
  dir_dotdot_bad,           // its ".." is not the directory it was entered from
  dir_not_read,             // %r: the sector read's reason
  not_a_directory,          // a name entered that lists no directory
  directory_stays,          // a rename: a directory gets a new name only where it is
  not_renamed,              // a rename: a write failed, nothing changed
  undelete_latched,         // undelete while a latch is set, or without a volume
  undelete_overwritten,     // clusters the deleted file held are taken
  undelete_no_first_letter, // its 8.3 name needs its first letter
  undelete_name_taken,      // another file has its name
  undelete_dir_failed,      // %r: the directory write's reason

  // exchange/
  copy_at,
  copy_of_file,
  copy_pc_error,
  copy_aborted,
  tree_aborted,
  get_aborted_in_file,
  put_aborted_in_file,
  get_stopped_before,
  get_no_volume,
  pc_disk_not_kept,
  copy_name_shortened,
  copy_name_changed,
  get_kept_incomplete,
  get_long_name_as_alias,
  get_entry_gone,
  get_first_cluster_outside,
  get_pc_write_error,
  get_pc_write_failed,
  get_chain_damaged_note,
  get_chain_damaged,
  get_chain_shared,
  get_chain_marked,
  get_chain_short_note,
  get_chain_short,
  pc_name_appeared,
  pc_rename_failed,
  pc_names_taken,
  get_left_out_by_answer,
  pc_path_not_a_file,
  pc_temp_not_made,
  get_drive_not_ready,
  get_recorder_silent,
  pc_file_unopenable,
  pc_file_too_large,
  pc_file_unreadable,
  put_files_before_unlisted,
  put_no_free_alias,
  put_dir_full,
  put_volume_full,
  put_volume_full_old_stays,
  put_data_write_failed,
  put_data_write_failed_old_stays,
  put_entry_write_failed,
  put_entry_write_unknown,
  put_old_entry_stayed,
  put_old_chain_shared,
  put_old_chain_not_freed,
  put_not_listed,
  put_dir_seen_in_part,
  put_drive_not_ready_earlier,
  put_volume_not_reread,
  put_half_rename_not_finished,
  put_not_attempted_stopped,
  put_not_attempted_dir_full,
  put_not_attempted_volume_full,
  put_name_exists_cancel,
  put_entry_unreplaceable,
  put_no_free_derived_name,
  verify_metadata_note,
  verify_offset_note,
  verify_impossible_note,
  verify_metadata_differs,
  verify_differs_from_byte,
  verify_not_read_back,
  verify_fat1_sector,
  verify_fat2_sector,
  verify_dir_sector,
  verify_pc_file_unopenable,
  verify_read_error,
  verify_bad_first_cluster,
  tree_way_back_not_ready,
  tree_way_back_link,
  tree_way_back_lost,
  tree_too_deep_dirs,
  tree_too_deep_folders,
  tree_bad_dir_cluster,
  tree_dir_loop,
  tree_dir_unreadable,
  tree_pc_folder_not_made,
  pc_not_a_folder,
  tree_dir_cut,
  tree_nothing_copied,
  tree_no_volume,
  tree_not_a_pc_folder,
  tree_exists_as_file,
  tree_dir_write_not_ready,
  tree_dir_write_link,
  tree_dir_reread_not_ready,
  tree_dir_reread_link,
  tree_dir_not_made,
  tree_dir_not_made_no_room,
  tree_pc_folder_unreadable,
  tree_not_file_nor_folder,
  tree_not_reached,
  tree_dir_not_made_for_file,
  tree_dir_not_read_for_file,

  // folder/, app/
  folder_gone,          // a step found the link gone: every call fails from then on
  folder_card_changed,  // a step found the drive not ready: every call fails until mounted again
  card_not_ready,
  reading_sectors,      // the steps of the folder, each with the reason it failed
  writing_sectors,
  reading_fat_again,
  reading_directory,
  writing_file,
  writing_entry,
  finishing_rename,
  freeing_old_chain,
  deleting_entry,
  making_directory,
  directory_not_whole,
  old_entry_kept,
  file_not_on_card,
  old_chain_shared,
  entry_note,
  no_scratch_folder,
  renaming_entry,
  writing_long_name,
  setting_time,
  setting_read_only,
  rename_not_done,
  made_without_long_name,
  name_listed_already,
  no_write_gathered,
  clusters_may_stay_taken,
  file_not_written,
  directory_outside_volume,
  directory_chain_damaged,
  file_chain_short,
  serving,
  folder_not_set_up,
  folder_not_mounted,
  no_signals,
  no_background,
  folder_stopped,
  card_table_not_read,  // the raw drives
  disk_table_not_read,
  card_without_table,
  disk_without_table,
  card_not_served,
  disk_not_served,
  no_sectors_reported,
  partition_past_end,
  partition_cut,
  card_sectors_not_read,
  disk_sectors_not_read,
  card_sectors_not_written,
  disk_sectors_not_written,

  count_,  // not a reason: the number of codes
};

// One part a reason's texts stand for (a %s): a recorder name or a text of the window, in
// Windows-1250; or a PC path or other text in the PC's own bytes, shown as it is everywhere.
struct ReasonArg {
  std::string text;
  bool pc = false;
  bool operator==(const ReasonArg&) const = default;
};

struct Reason {
  Why code = Why::none;
  std::vector<ReasonArg> args;  // one for each %s of its texts, in order
  std::vector<Reason> cause;    // none, or the one reason its texts' %r stands for

  Reason() = default;
  explicit Reason(Why why, std::vector<ReasonArg> parts = {}) : code(why), args(std::move(parts)) {}
  Reason(Why why, std::vector<ReasonArg> parts, Reason under) : code(why), args(std::move(parts)) {
    cause.push_back(std::move(under));
  }
  // A text without a code (Why::text): kept while subsystems move to codes.
  // An empty text is no reason.
  Reason(std::string text) {  // NOLINT: implicit on purpose
    if (!text.empty()) *this = Reason(Why::text, {{std::move(text)}});
  }
  Reason(const char* text) : Reason(std::string(text)) {}                // NOLINT

  bool empty() const { return code == Why::none; }
  explicit operator bool() const { return !empty(); }
  bool operator==(const Reason&) const = default;
  const Reason* under() const { return cause.empty() ? nullptr : &cause.front(); }

  // The window's text (Windows-1250 where the window shows it so, the English words where the
  // window has none of its own): what labels and message boxes show.
  std::string text() const;
};

// The code's number and the window's text, for logs and test messages.
std::ostream& operator<<(std::ostream& out, const Reason& reason);

// A part in Windows-1250 (a recorder name, a window text) and a part in the PC's bytes.
inline ReasonArg w(std::string cp1250) { return {std::move(cp1250), false}; }
inline ReasonArg pc(std::string bytes) { return {std::move(bytes), true}; }
ReasonArg number(std::uint64_t n);

// The texts of one code. `window` is UTF-8 in the source, shown in Windows-1250; nullptr where the
// window shows no text of its own (the English one then). %s: the next arg; %r: the cause.
struct ReasonTexts {
  Why code;
  const char* window;
  const char* english;  // vemctl's message, the catalogue's msgid
};

// The row of `code`; a code without a row gets one that says so (a test keeps that from happening).
const ReasonTexts& texts_of(Why code);
// Every row, for the tests.
std::vector<ReasonTexts> every_reason_text();

// `pattern` with each %s replaced by the next part as `part` gives it, and %r by `cause`.
template <typename PartText, typename CauseText>
std::string fill_reason(std::string_view pattern, const Reason& r, PartText part, CauseText cause) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    const char kind = pattern[++i];
    if (kind == 's') {
      if (next < r.args.size()) out += part(r.args[next++]);
    } else if (kind == 'r') {
      if (const Reason* u = r.under()) out += cause(*u);
    } else {
      out += '%';
      if (kind != '%') out += kind;
    }
  }
  return out;
}

}  // namespace vem
