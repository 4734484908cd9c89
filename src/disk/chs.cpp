/*
 * Turns a sector address into cylinder, head and sector numbers, and packs or unpacks the cylinder
 * and sector as one 16-bit field. The numbers pass through the shared DriveState, so CHS_CylSec
 * packs whatever LBA_CHS or CylSec_CHS left there last. A caller must check LBA_CHS's result
 * first, since a refused address leaves the previous numbers in place.
 */
#include "disk/chs.h"

#include "model/form_model.h"
#include "model/state.h"
#include "model/controls.h"

namespace vem {

Chs::Chs(Env env) : env_(env) {}

bool Chs::LBA_CHS(std::uint32_t lba, int drive) {
  DriveState& d = env_.st.drive;
  const auto heads = static_cast<std::uint32_t>(drive == 0 ? d.Pcc_heads : d.Hdd_heads);
  const auto spt = static_cast<std::uint32_t>(drive == 0 ? d.Pcc_spt : d.Hdd_spt);
  if (heads == 0 || spt == 0) {
    // Later ATA revisions may report no CHS translation; there is nothing to divide by.
    env_.form.set_text(ctl::Label5, "Geometria 0 - brak CHS !");
    return false;
  }
  // Drive_secs is one value for both drives, while the geometry is kept for each, so the drive
  // asked about must be the one identified last.
  if (lba > env_.st.sec.Drive_secs) return false;
  const std::uint32_t per_cyl = heads * spt;
  // With 16 heads and 63 sectors, address 1,000,000 is cylinder 992 with 64 left over: head 1,
  // sector 2, as sectors count from 1.
  const std::uint32_t r = lba % per_cyl;
  d.Chs_cyl = static_cast<std::int32_t>((lba / per_cyl) % 65536);
  d.Chs_head = static_cast<std::int32_t>((r / spt) % 256);
  d.Chs_sec = static_cast<std::int32_t>(((r % spt) + 1) % 64);
  return true;
}

std::uint16_t Chs::CHS_CylSec() const {
  const DriveState& d = env_.st.drive;
  const auto c = static_cast<std::uint32_t>(d.Chs_cyl) % 1024;  // cylinder 1024 wraps to 0
  const auto s = static_cast<std::uint32_t>(d.Chs_sec) % 64;
  // Cylinder bits 8 and 9 go above the six sector bits: cylinder 992, sector 2 gives low byte 0xC2
  // and high byte 0xE0.
  const std::uint32_t low = s | ((c / 256) * 64);
  return static_cast<std::uint16_t>(low | ((c % 256) << 8));
}

void Chs::CylSec_CHS(std::uint16_t field) {
  DriveState& d = env_.st.drive;
  const std::uint32_t low = field & 0xFF, high = field >> 8;
  d.Chs_sec = static_cast<std::int32_t>(low & 0x3F);
  d.Chs_cyl = static_cast<std::int32_t>(high + (low & 0xC0) * 4);
}

}  // namespace vem
