#include "media/raw_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/cp1250.h"
#include "model/form_model.h"
#include "model/handlers.h"
#include "model/outcome.h"
#include "model/state.h"
#include "model/ui.h"
#include "link/buffer_transfers.h"
#include "link/sector_transfers.h"
#include "model/controls.h"

namespace vem {
namespace {
constexpr std::size_t kRamHalf = 32768;
}

std::optional<std::uint32_t> parse_hex_lba(const std::string& text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return v;
}

std::string lba_text(std::uint32_t lba) {
  char s[16];
  std::snprintf(s, sizeof s, "%02X%04X", lba >> 16, lba & 0xFFFF);
  return s;
}

RawFiles::RawFiles(Env env, BufferTransfers& buffers, SectorTransfers& sectors)
    : env_(env), buffers_(buffers), sectors_(sectors) {}

void RawFiles::register_handlers(HandlerTable& table) {
  table.add(ctl::Button8Click, [this] { Button8Click(); });
  table.add(ctl::Button9Click, [this] { Button9Click(); });
  table.add(ctl::Button19Click, [this] { Button19Click(); });
  table.add(ctl::Button22Click, [this] { Button22Click(); });
}

std::optional<std::uint32_t> RawFiles::edit_lba(std::string_view edit) {
  const std::string text = env_.form.text(edit);
  auto lba = parse_hex_lba(text);
  if (!lba) {
    const std::string why = std::string(edit) + ": '" + text + "' is not a hexadecimal sector number";
    env_.ui.message(why);
    env_.outcome.fail(why);
  }
  return lba;
}

bool RawFiles::open_in_file(std::string& why) {
  State& st = env_.st;
  st.pc.In_file.close();
  auto paths = env_.ui.open_files({env_.form.text(ctl::OpenDialog1), true});
  if (paths.empty()) {
    why = "no file was chosen";
    return false;
  }
  if (!st.pc.In_file.open(paths.front(), "rb")) {
    why = "cannot open " + paths.front() + ": " + std::strerror(errno);
    return false;
  }
  st.pc.Open_name = paths.front();
  env_.form.set_text(ctl::Label1, from_utf8(paths.front()));
  return true;
}

void RawFiles::Button8Click() {
  State& st = env_.st;
  Outcome& out = env_.outcome;
  out.asked = kRamBytes;
  // A cancelled dialog must not write into a file chosen by an earlier operation.
  st.pc.Out_file.close();
  auto path = env_.ui.save_file({env_.form.text(ctl::SaveDialog1), {}});
  if (path) st.pc.Out_file.open(*path, "wb");
  if (!st.pc.Out_file.is_open()) {
    env_.form.set_text(ctl::Label1, "Bledy  ");
    out.fail(path ? "cannot create " + *path + ": " + std::strerror(errno) : "no file was chosen");
    return;
  }
  env_.form.set_text(ctl::Label1, "Write OK");
  for (std::size_t i = 0; i < 4; ++i) out.done += st.pc.Out_file.write(st.Ram_buf.data() + i * kRamHalf, kRamHalf);
  if (!st.pc.Out_file.flush() || out.done < kRamBytes) {
    env_.form.set_text(ctl::Label1, "Bledy  ");  // the disk is full or the file went away
    out.fail("writing " + *path + " failed: " + std::strerror(errno));
  }
}

void RawFiles::Button9Click() {
  State& st = env_.st;
  Outcome& out = env_.outcome;
  std::string why;
  if (!open_in_file(why)) {
    env_.form.set_text(ctl::Label1, "Bledy  ");
    out.fail(why);
    return;
  }
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(st.pc.In_file.size(), kRamBytes));
  out.asked = n;
  out.done = st.pc.In_file.read(st.Ram_buf.data(), n);
  if (out.done < n) out.fail("reading " + st.pc.Open_name + " failed after " + std::to_string(out.done) + " bytes");
}

void RawFiles::Button19Click() {
  State& st = env_.st;
  FormModel& form = env_.form;
  Outcome& out = env_.outcome;
  form.set_text(ctl::Label1, "Read SEC Error");
  form.set_text(ctl::Label11, "...");
  const auto first = edit_lba(ctl::Edit3);
  if (!first) return;
  const auto last = edit_lba(ctl::Edit4);
  if (!last) return;
  st.sec.First_sec = *first;
  st.sec.Last_sec = *last;
  form.set_text(ctl::Edit3, lba_text(*first));
  form.set_text(ctl::Edit4, lba_text(*last));
  if (*last < *first) {
    out.fail("the last sector is below the first: nothing was read");
  } else {
    out.asked = std::uint64_t{*last} - *first + 1;
    if (*last >= kLbaLimit) {
      form.set_text(ctl::Label5, "LBA28 !");  // refused whole: such a request would read a low sector
      out.fail("sectors from 10000000 on cannot be addressed (the requests carry a 28-bit LBA)");
    } else {
      out.done = read_sectors_to_file(*first, *last);
    }
    if (!out.ok) {
      form.set_text(ctl::Label11, std::to_string(out.done) + "/" + std::to_string(out.asked) + " SEC in file");
      out.failure = out.failure.text() + "; " + std::to_string(out.done) + " of " + std::to_string(out.asked) + " sectors reached the file";
    }
  }
  st.pc.Out_file.close();
  form.set_text(ctl::Label1, "Read SEC END");
}

std::uint32_t RawFiles::read_sectors_to_file(std::uint32_t first, std::uint32_t last) {
  State& st = env_.st;
  FormModel& form = env_.form;
  Outcome& out = env_.outcome;
  form.set_text(ctl::Label1, "RD_SEC_START");
  const std::uint64_t total = std::uint64_t{last} - first + 1;
  // One step per request: the bar is full when the last one is sent, however long the range.
  form.set_position(ctl::ProgressBar1, 0);
  form.set_max(ctl::ProgressBar1, static_cast<int>(requests_for(total)));
  std::optional<std::string> target;
  bool asked = false;
  std::uint32_t in_file = 0;
  for (std::uint64_t lba = first; lba <= last; lba += kChunkSectors) {
    const auto g = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSectors, std::uint64_t{last} - lba + 1));
    form.set_text(ctl::Label5, std::to_string(lba - first + g) + "/" + std::to_string(total));
    if (!sectors_.request('r', g, static_cast<std::uint32_t>(lba), "RD_SEC_Request", false)) {
      out.fail(link_failure());
      return in_file;
    }
    form.set_text(ctl::Label1, "RD_SEC_REQ_OK");
    if (!asked) {
      asked = true;
      target = env_.ui.save_file({form.text(ctl::SaveDialog1), {}});
    }
    buffers_.Read_Buf(g);
    if (st.link.Link_error) {
      out.fail(link_failure());
      return in_file;
    }
    form.set_text(ctl::Label1, "RD_SEC_RD_Buf");
    st.pc.Out_file.close();
    if (!target || !st.pc.Out_file.open(*target, "ab")) {
      form.set_text(ctl::Label1, "Bledy  ");
      out.fail(target ? "cannot open " + *target + ": " + std::strerror(errno) : "no file was chosen");
      return in_file;
    }
    form.set_text(ctl::Label1, "Write OK");
    if (st.pc.Out_file.write(st.Ram_buf.data(), g * kSector) != g * kSector || !st.pc.Out_file.flush()) {
      form.set_text(ctl::Label1, "Bledy  ");  // the disk is full or the file went away
      out.fail("writing " + *target + " failed: " + std::strerror(errno));
      return in_file;
    }
    in_file += g;
    env_.ui.file_progress(from_utf8(*target), std::uint64_t{in_file} * kSector, total * kSector);
  }
  return in_file;
}

std::string RawFiles::link_failure() const {
  const std::string& why = sectors_.failure();
  return why.empty() ? "the link failed" : why;
}

void RawFiles::Button22Click() {
  State& st = env_.st;
  FormModel& form = env_.form;
  Outcome& out = env_.outcome;
  form.set_text(ctl::Label1, "Write SEC Error");
  form.set_text(ctl::Label11, "...");
  const Answer answer = env_.ui.ask_yes_no_cancel(kSectorWriteQuestion, kSectorWriteTitle);
  if (answer != Answer::yes) {
    out.fail("the sector write was not confirmed");
    return;
  }
  std::string why;
  if (!open_in_file(why)) {
    form.set_text(ctl::Label1, "Bledy  ");
    form.set_text(ctl::Label1, "WRITE SEC END");
    out.fail(why);
    return;
  }
  const auto b = edit_lba(ctl::Edit3);
  if (!b) {
    st.pc.In_file.close();
    return;
  }
  const std::uint64_t s = st.pc.In_file.size();
  form.set_text(ctl::Edit3, lba_text(*b));
  const std::uint64_t c = s / kChunkBytes, r = s % kChunkBytes;
  form.set_text(ctl::Edit4, lba_text(static_cast<std::uint32_t>(*b + kChunkSectors * c + r / kSector - 1)));
  out.asked = s / kSector;
  if (!sectors_fit(*b, out.asked)) {
    st.pc.In_file.close();
    form.set_text(ctl::Label1, "WRITE SEC END");
    return;
  }
  form.set_text(ctl::Label1, "WR_SEC_START");
  st.sec.First_sec = *b;
  const std::uint64_t chunks = c + (r ? 1 : 0);
  // Two steps per piece, its own and its request's: the bar is full when the last one is sent.
  form.set_position(ctl::ProgressBar1, 0);
  form.set_max(ctl::ProgressBar1, static_cast<int>(std::clamp<std::uint64_t>(2 * chunks, 1, INT32_MAX)));
  // Writes one piece of the file; false when the operation must stop.
  auto write_piece = [&](std::uint64_t bytes, std::uint64_t index) {
    form.set_text(ctl::Label5, std::to_string(index) + "/" + std::to_string(chunks));
    form.step_it(ctl::ProgressBar1);
    env_.ui.repaint();
    if (st.pc.In_file.read(st.Sec_buf.data(), bytes) != bytes) {
      out.fail("reading " + st.pc.Open_name + " failed");
      return false;
    }
    st.sec.Last_sec = static_cast<std::uint32_t>(st.sec.First_sec + bytes / kSector - 1);
    const std::uint32_t written = sectors_.Write_n_sec().sectors;
    out.done += written;
    env_.ui.file_progress(from_utf8(st.pc.Open_name), out.done * kSector, out.asked * kSector);
    st.written.forget();  // the FAT or the directory may lie under these sectors
    if (st.sec.Sec_error) {
      sectors_.Error_1();
      out.fail(written < bytes / kSector ? link_failure()
                                         : "the drive changed since it was read (Sec_error): identify it again");
      return false;
    }
    if (st.link.Link_error) {
      form.set_text(ctl::Label5, "Write Buf Err");
      out.fail(link_failure());
      return false;
    }
    if (written < bytes / kSector) {
      out.fail("the recorder refused the sectors");
      return false;
    }
    form.set_text(ctl::Label1, "WR_SECb");
    return true;
  };
  bool go_on = true;
  for (std::uint64_t i = 1; i <= c && go_on; ++i) {
    go_on = write_piece(kChunkBytes, i);
    if (go_on) st.sec.First_sec += kChunkSectors;
  }
  // Only whole sectors are written; a rest below one sector is an empty range, refused.
  if (go_on && r != 0) go_on = write_piece(r, chunks);
  if (go_on && s % kSector != 0)
    out.fail("the last " + std::to_string(s % kSector) + " bytes of the file are not a whole sector: not written");
  if (!out.ok) {
    const std::string range =
        out.done ? lba_text(*b) + ".." + lba_text(static_cast<std::uint32_t>(*b + out.done - 1)) : "none";
    form.set_text(ctl::Label11, std::to_string(out.done) + "/" + std::to_string(out.asked) + " SEC: " + range);
    out.failure = out.failure.text() + "; " + std::to_string(out.done) + " of " + std::to_string(out.asked) + " sectors written" +
                   (out.done ? " (" + range + ")" : "");
  }
  if (st.sec.Sec_error) return;  // stops at once; the file stays open
  st.pc.In_file.close();
  form.set_text(ctl::Label1, "WRITE SEC END");
}

// A write of `sectors` from `first` on must lie wholly below the drive's end and below what a
// request can address; refused whole, before anything is sent, as Write_n_sec refuses.
bool RawFiles::sectors_fit(std::uint32_t first, std::uint64_t sectors) {
  State& st = env_.st;
  const std::uint64_t end = std::min<std::uint64_t>(st.sec.Drive_secs, kLbaLimit);
  if (sectors == 0 || first + sectors <= end) return true;
  if (st.sec.Fs_error == 0) env_.ui.message("Proba zapisu nieistnijacego sektora !");
  st.sec.Fs_error = 1;
  env_.form.set_text(ctl::Label5, first + sectors > kLbaLimit ? "LBA28 !" : "NOT_SEC");
  const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(first + sectors - 1, UINT32_MAX));
  const std::string beyond = first + sectors > kLbaLimit
                                 ? "what a request can address (0FFFFFFF)"
                                 : "the drive's " + std::to_string(st.sec.Drive_secs) + " sectors";
  env_.outcome.fail("sectors " + lba_text(first) + ".." + lba_text(last) + " reach beyond " + beyond + "; nothing written");
  return false;
}

}  // namespace vem
