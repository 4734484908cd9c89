#pragma once
// The shared state: every buffer, flag and counter that more than one operation touches.
// Operations pass their inputs and results through it (a caller sets First_sec/Last_sec, calls
// Read_n_sec, then looks at Sec_buf and Sec_error). Buffers keep their fixed sizes for the whole
// process; widths are the ones the operations rely on. Everything is zero at construction; the
// Session's start-up sets the start values.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/ctext.h"
#include "base/pc_file.h"

namespace vem {

constexpr std::size_t kSector = 512;
constexpr std::size_t kChunkSectors = 96;                      // one transfer buffer
constexpr std::size_t kChunkBytes = kChunkSectors * kSector;  // 49152
constexpr std::size_t kRamBytes = 131072;
constexpr std::size_t kMaxTransferSectors = 1024;             // Read_n_sec / Write_n_sec limit
constexpr std::size_t kDirBufSectors = 256;                    // Dir_buf holds 4096 entries
constexpr std::size_t kFatBufSectors = 512;                    // Fat_buf holds 131074 entries

// Link state: the one device, its receive queue and the latches of the link.
struct LinkState {
  std::uint16_t Link_ok = 0;     // 1 when the device opened at start-up
  std::uint32_t Link_error = 0;  // 1 after a failed link step; each step clears it first
  std::uint32_t Rx_bytes = 0;    // receive queue length from the last status query
  std::uint32_t Wait_on = 0;     // 1 while a timed collection runs; Timer1 clears it
  std::uint8_t Abort_req = 0;    // set by ABORT; copies stop at their next chunk
  bool operator==(const LinkState&) const = default;
};

// Sector range, drive selection and the failure latches of the sector layer.
struct SectorState {
  std::uint32_t First_sec = 0;   // first LBA of the next transfer
  std::uint32_t Last_sec = 0;    // last LBA of it, inclusive
  std::uint32_t Sec_error = 0;   // the recorder answered not-ready; stays until the next mount
  std::uint8_t Fs_error = 0;     // a write was refused or the volume ran out of room
  std::uint16_t Drive_nr = 0;    // drive of the last identification button: 0 card, 1..4 HDD1..4
  std::uint16_t Act_drive = 0;   // drive that requests address: 0 card, else the disk
  std::uint32_t Drive_secs = 0;  // sector count of the last identified drive
  // Batch of Write_n_sec_B.
  std::uint32_t Batch_open = 0;
  std::uint32_t Batch_first = 0;
  std::uint32_t Batch_last = 0;
  std::uint32_t Batch_count = 0;
  bool operator==(const SectorState&) const = default;
};

// Identified geometry of both drives, and the geometry of a partition being made.
struct DriveState {
  std::int32_t Pcc_heads = 0, Pcc_spt = 0;  // the card's heads and sectors per track
  std::int32_t Hdd_heads = 0, Hdd_spt = 0;  // the disk's heads and sectors per track
  std::int32_t New_heads = 0, New_spt = 0;  // geometry used by a new partition
  std::uint32_t Part_secs = 0;              // size offered in the size dialog
  std::uint32_t Part_secs_max = 0;          // the largest size it allows
  bool operator==(const DriveState&) const = default;
};

// Geometry of the mounted volume.
struct VolumeState {
  std::uint32_t Part_start = 0, Fat1_start = 0, Fat2_start = 0, Root_start = 0, Data_start = 0;
  std::uint32_t Root_secs = 0;
  std::uint16_t Sec_per_clus = 0;
  std::array<std::uint16_t, 5> Clus_count{};  // data clusters per drive number
  std::uint8_t Vol_mounted = 0;  // 1: the geometry above is the one the last completed mount made
  std::uint16_t Vol_drive = 0;   // the drive number that mount mounted
  bool operator==(const VolumeState&) const = default;
};

// Up_of when no subdirectory was entered by its name.
constexpr std::uint32_t kNoWayIn = 0xFFFFFFFF;

// The directory held in Dir_buf and the state of directory passes and lookups.
struct DirState {
  std::uint16_t Ent_first = 0;  // first byte of the entry last examined, sign-widened
  std::uint8_t Ent_attr = 0;    // attribute byte of the entry last examined
  std::uint32_t Dir_count = 0;  // entries of Dir_buf that passes look at
  std::uint8_t In_subdir = 0;   // 1: Dir_buf holds a subdirectory whose chain is in Clus_list
  std::array<std::uint32_t, 1024> Clus_list{};  // cluster indexes of that subdirectory
  std::uint8_t Dir_cut = 0;     // 1: the last subdirectory read was cut short or found unsound
  std::uint8_t Dir_more = 0;    // 1: it was cut for its length alone (sound as far as it was read)
  // The subdirectory (cluster index) entered by its name, and the first cluster its ".." must
  // then hold (0 the root): the way in tells what the directory cannot tell of itself.
  std::uint32_t Up_of = kNoWayIn;
  std::uint32_t Up_cluster = 0;
  bool operator==(const DirState&) const = default;
};

// Long-name gathering and the texts of a new name.
struct NameState {
  std::int32_t Lfn_seen = 0;   // long-name entries since the last short entry of a pass
  std::int32_t Lfn_parts = 0;  // pieces of the set being gathered or built
  std::uint8_t Lfn_filled = 0; // pieces 1..5 (bits 0..4) gathered since the last short entry
  std::int32_t Lfn_len = 0;    // length of the long name last looked up or being built
  std::uint8_t Lfn_count = 0;  // long-name entries that go with that name
  std::string New_name;        // the name to create, long form
  CText<257> Long_buf;         // working copy the long-name entries are filled from
  CText<67> Alias_first;       // the 8.3 alias before any numeric tail
  bool operator==(const NameState&) const = default;
};

// Recorder list navigation and selection.
struct NavState {
  CText<65> Cur_dir;            // display name of the current directory
  CText<65> Cur_path;           // display name remembered for one level up
  std::uint8_t Dir_click = 0;   // two-click state of directory items
  std::uint16_t Rec_sel_count = 0;
  std::uint32_t Rec_sel_kib = 0;
  bool operator==(const NavState&) const = default;
};

// The PC side: list folder, selection figures, open files and chosen paths (real PC paths).
struct PcState {
  std::string Pc_dir;            // the PC folder, ending in "/", or empty
  std::uint16_t Pc_sel_count = 0;
  std::uint32_t Pc_sel_bytes = 0;
  std::string Item_name;         // list item or name being worked on (Windows-1250)
  std::string Open_name, Pcm_name;
  PcFile In_file, Out_file;
};

// WAV writing.
struct MediaState {
  std::uint8_t Pcm_loaded = 0;
  std::uint32_t Pcm_size = 0;
  Bytes<8> Chunk_hdr{};  // chunk-header scratch of Open *.wav: identifier and size
  bool operator==(const MediaState&) const = default;
};

// What the drive holds of Fat_buf and Dir_buf, so that the write-backs send only what changed.
struct WrittenState {
  std::uint32_t Fat1_home = 0, Fat2_home = 0;  // first sectors of the FAT copies the bits describe
  std::bitset<kFatBufSectors> Fat1_stale, Fat2_stale;  // sectors that copy may not hold as Fat_buf
  std::array<std::uint32_t, kDirBufSectors> Dir_lba{};  // drive sector of Dir_disk's sector s; 0 none
  // Sectors were written past the write-backs (raw sectors): the next ones write everything.
  void forget() {
    Fat1_home = Fat2_home = 0;
    Dir_lba.fill(0);
  }
  bool operator==(const WrittenState&) const = default;
};

struct State {
  // Byte buffers, each at its fixed length.
  Bytes<131073> Ram_buf{};    // image of the recorder's RAM; staging of every sector chunk
  Bytes<131073> Usb_buf{};    // bytes as the last driver read returned them
  Bytes<573441> Sec_buf{};    // sectors First_sec..Last_sec, sector First_sec + i at i * 512
  Bytes<131073> Reply_buf{};  // the last 8-byte reply, NUL behind it after a sector request
  Bytes<258> Txt_buf{};       // text scratch; byte 0 a length byte
  Bytes<131073> Dir_buf{};    // sectors of the directory shown
  Bytes<262148> Fat_buf{};    // the mounted volume's first FAT
  Bytes<131073> Dir_disk{};   // Dir_buf's sectors as the drive holds them (see WrittenState)
  Bytes<655361> Batch_buf{};  // data of the batch Write_n_sec_B holds
  Bytes<524289> Hold_buf{};   // a new request's data while the batch is flushed
  Bytes<512> Mbr_sec{};       // the drive's master boot record
  Bytes<512> Boot_sec{};      // boot sector of the mounted or new volume
  Bytes<192> Entry_block{};   // Dir_entry, then long-name slots 5, 4, 3, 2, 1
  Bytes<44> Wav_header{};     // the RIFF/WAVE header record

  LinkState link;
  SectorState sec;
  DriveState drive;
  VolumeState vol;
  DirState dir;
  NameState names;
  NavState nav;
  PcState pc;
  MediaState media;
  WrittenState written;
};

}  // namespace vem
