#include "media/raw_files.h"

#include <algorithm>
#include <cstdio>

#include "base/cp1250.h"
#include "model/form_model.h"
#include "model/handlers.h"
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
  if (!lba) env_.ui.message(std::string(edit) + ": '" + text + "' is not a hexadecimal sector number");
  return lba;
}

bool RawFiles::open_in_file() {
  State& st = env_.st;
  st.pc.In_file.close();
  auto paths = env_.ui.open_files({env_.form.text(ctl::OpenDialog1), true});
  if (!paths.empty() && st.pc.In_file.open(paths.front(), "rb")) {
    st.pc.Open_name = paths.front();
    env_.form.set_text(ctl::Label1, from_utf8(paths.front()));
  }
  return st.pc.In_file.is_open();
}

void RawFiles::Button8Click() {
  State& st = env_.st;
  // A cancelled dialog must not write into a file chosen by an earlier operation.
  st.pc.Out_file.close();
  auto path = env_.ui.save_file({env_.form.text(ctl::SaveDialog1), {}});
  if (path && st.pc.Out_file.open(*path, "wb")) st.pc.Save_name = *path;
  if (!st.pc.Out_file.is_open()) {
    env_.form.set_text(ctl::Label1, "Bledy  ");
    return;
  }
  env_.form.set_text(ctl::Label1, "Write OK");
  for (std::size_t i = 0; i < 4; ++i) st.pc.Out_file.write(st.Ram_buf.data() + i * kRamHalf, kRamHalf);
  st.pc.Out_file.flush();
}

void RawFiles::Button9Click() {
  State& st = env_.st;
  if (!open_in_file()) {
    env_.form.set_text(ctl::Label1, "Bledy  ");
    return;
  }
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(st.pc.In_file.size(), kRamBytes));
  st.pc.In_file.read(st.Ram_buf.data(), n);
}

void RawFiles::Button19Click() {
  State& st = env_.st;
  FormModel& form = env_.form;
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
  if (*last >= *first) read_sectors_to_file(*first, *last);
  st.pc.Out_file.close();
  form.set_text(ctl::Label1, "Read SEC END");
}

void RawFiles::read_sectors_to_file(std::uint32_t first, std::uint32_t last) {
  State& st = env_.st;
  FormModel& form = env_.form;
  form.set_text(ctl::Label1, "RD_SEC_START");
  form.set_position(ctl::ProgressBar1, 0);
  const std::uint64_t total = std::uint64_t{last} - first + 1;
  std::optional<std::string> target;
  bool asked = false;
  for (std::uint64_t lba = first; lba <= last; lba += kChunkSectors) {
    const auto g = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSectors, std::uint64_t{last} - lba + 1));
    form.set_text(ctl::Label5, std::to_string(lba - first + g) + "/" + std::to_string(total));
    if (!sectors_.request('r', g, static_cast<std::uint32_t>(lba), "RD_SEC_Request", false)) return;
    form.set_text(ctl::Label1, "RD_SEC_REQ_OK");
    if (!asked) {
      asked = true;
      target = env_.ui.save_file({form.text(ctl::SaveDialog1), {}});
      if (target) st.pc.Save_name = *target;
    }
    buffers_.Read_Buf(g);
    if (st.link.Link_error) return;
    form.set_text(ctl::Label1, "RD_SEC_RD_Buf");
    st.pc.Out_file.close();
    if (!target || !st.pc.Out_file.open(*target, "ab")) {
      form.set_text(ctl::Label1, "Bledy  ");
      return;
    }
    form.set_text(ctl::Label1, "Write OK");
    if (st.pc.Out_file.write(st.Ram_buf.data(), g * kSector) != g * kSector) {
      form.set_text(ctl::Label1, "Bledy  ");  // the disk is full or the file went away
      return;
    }
  }
}

void RawFiles::Button22Click() {
  State& st = env_.st;
  FormModel& form = env_.form;
  form.set_text(ctl::Label1, "Write SEC Error");
  form.set_text(ctl::Label11, "...");
  const Answer answer = env_.ui.ask_yes_no_cancel(
      "Zapis bezposredni sektorow zniszczy \nstrukture logiczna dysku, KONTYNUAOAC ?", "ZAPIS SEKTOROW");
  if (answer != Answer::yes) return;
  if (!open_in_file()) {
    form.set_text(ctl::Label1, "Bledy  ");
    form.set_text(ctl::Label1, "WRITE SEC END");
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
  form.set_text(ctl::Label1, "WR_SEC_START");
  st.sec.First_sec = *b;
  form.set_position(ctl::ProgressBar1, 0);
  const std::uint64_t chunks = c + (r ? 1 : 0);
  auto write_piece = [&](std::uint64_t bytes, std::uint64_t index) {
    form.set_text(ctl::Label5, std::to_string(index) + "/" + std::to_string(chunks));
    form.step_it(ctl::ProgressBar1);
    env_.ui.repaint();
    st.pc.In_file.read(st.Sec_buf.data(), bytes);
    st.sec.Last_sec = static_cast<std::uint32_t>(st.sec.First_sec + bytes / kSector - 1);
    sectors_.Write_n_sec();
    st.written.forget();  // the FAT or the directory may lie under these sectors
    if (st.sec.Sec_error) {
      sectors_.Error_1();
      return false;
    }
    if (st.link.Link_error) {
      form.set_text(ctl::Label5, "Write Buf Err");
      return false;
    }
    form.set_text(ctl::Label1, "WR_SECb");
    return true;
  };
  for (std::uint64_t i = 1; i <= c; ++i) {
    if (!write_piece(kChunkBytes, i)) {
      if (st.sec.Sec_error) return;  // stops at once; the file stays open
      break;
    }
    st.sec.First_sec += kChunkSectors;
  }
  bool stopped_on_sec_error = false;
  if (r != 0 && st.link.Link_error == 0 && !write_piece(r, chunks)) stopped_on_sec_error = st.sec.Sec_error != 0;
  if (stopped_on_sec_error) return;
  st.pc.In_file.close();
  form.set_text(ctl::Label1, "WRITE SEC END");
}

}  // namespace vem
