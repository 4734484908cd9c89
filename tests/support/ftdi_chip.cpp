/*
 * Plays an FTDI serial chip below the USB library: umockdev shows a made-up device and passes the
 * ioctls on its node to on_ioctl(). Bulk OUT data feeds the emulated recorder, whose replies
 * gather in to_host. Bulk IN requests wait in in_flight until a reap finds bytes or the latency
 * has passed; fill_in() then loads them. Finished requests queue in done and leave one per reap.
 * The ioctl handler and the test's calls that read or change this state hold the same mutex.
 */
#include "support/ftdi_chip.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace vem::test {

namespace {

using Clock = std::chrono::steady_clock;

// These two repeat the N: and P: lines of kDevice and must change together with them.
constexpr const char* kNode = "/dev/bus/usb/001/002";
constexpr const char* kSysPath = "/sys/devices/pci0000:00/usb1/1-1";
constexpr std::uint8_t kBulkIn = 0x81, kBulkOut = 0x02;
constexpr std::size_t kPacket = 64;
constexpr std::uint8_t kModemStatus[2] = {0x01, 0x60};   // CTS, DSR; transmitter empty
constexpr auto kLatency = std::chrono::milliseconds(2);  // the timer the driver sets; a status packet's pace

// The device as the kernel shows it in sysfs: FT232R, one configuration, one interface with a
// bulk endpoint each way of 64 bytes.
constexpr const char* kDevice =
    "P: /devices/pci0000:00/usb1/1-1\n"
    "N: bus/usb/001/002\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_device\n"
    "E: DRIVER=usb\n"
    "E: BUSNUM=001\n"
    "E: DEVNUM=002\n"
    "E: DEVNAME=/dev/bus/usb/001/002\n"
    "E: PRODUCT=403/6001/600\n"
    "A: busnum=1\\n\n"
    "A: devnum=2\\n\n"
    "A: speed=12\\n\n"
    "A: bConfigurationValue=1\\n\n"
    "A: bNumConfigurations=1\\n\n"
    "A: idVendor=0403\\n\n"
    "A: idProduct=6001\\n\n"
    "A: manufacturer=FTDI\\n\n"
    "A: product=FT232R USB UART\\n\n"
    "A: serial=VEM00001\\n\n"
    "H: descriptors=12010002000000080304016000060102030109022000010100a02d"
    "0904000002ffffff02070581024000000705020240000000\n";

// A URB in flight: the client's request block and its data, as umockdev resolved them.
struct Urb {
  // Both pointers hold a reference, taken in submit() and dropped by release(). Copies of an Urb
  // share them, so only the copy that leaves the queues for good may be released.
  UMockdevIoctlData* block = nullptr;
  UMockdevIoctlData* data = nullptr;
  Clock::time_point submitted;
  usbdevfs_urb* fields() const { return reinterpret_cast<usbdevfs_urb*>(block->data); }
};

}  // namespace

struct FtdiChip::State {
  UMockdevTestbed* testbed = nullptr;
  UMockdevIoctlBase* handler = nullptr;
  std::string why;
  mutable std::mutex m;
  emu::Recorder recorder;
  std::deque<std::uint8_t> to_host;  // the recorder's bytes not yet sent
  std::vector<ControlRequest> requests;
  std::deque<Urb> in_flight;  // bulk IN waiting for bytes
  std::deque<Urb> done;       // finished, waiting to be reaped
  bool silent = false;
  bool unplugged = false;
  // Holds a reference of its own, so the pointer can still be compared and asked for its
  // connection after that program has gone.
  UMockdevIoctlClient* claimed_by = nullptr;  // the program that has the interface, as the kernel keeps it

  explicit State(emu::RecorderConfig cfg) : recorder(std::move(cfg)) {}

  gboolean on_ioctl(UMockdevIoctlClient* client);
  void submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  void reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  void discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  void control(Urb& u);
  void fill_in(Urb& u);
  // Finishing only queues the result; the client learns of it when it reaps.
  void finish(Urb u, int status, int length) {
    u.fields()->status = status;
    u.fields()->actual_length = length;
    done.push_back(u);
  }
};

namespace {

gboolean handle_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer state) {
  return static_cast<FtdiChip::State*>(state)->on_ioctl(client);
}

void release(Urb& u) {
  if (u.data) umockdev_ioctl_data_unref(u.data);
  if (u.block) umockdev_ioctl_data_unref(u.block);
  u = {};
}

}  // namespace

gboolean FtdiChip::State::on_ioctl(UMockdevIoctlClient* client) {
  std::lock_guard lock(m);
  const gulong request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  // Once unplugged, only reaping still gets through, so that the client can collect the requests
  // that the unplugging ended.
  if (unplugged && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return TRUE;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
      // REAP_AFTER_DISCONNECT announces what reap() does after an unplug; the other two let the
      // client send large bulk transfers without splitting them into packets.
      const std::uint32_t caps =
          USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
      std::memcpy(d->data, &caps, sizeof caps);
      umockdev_ioctl_client_complete(client, 0, 0);
      umockdev_ioctl_data_unref(d);
      return TRUE;
    }
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:  // no kernel driver bound to take the interface from
      umockdev_ioctl_client_complete(client, -1, ENODATA);
      return TRUE;
    case USBDEVFS_CLAIMINTERFACE:
      // A second program is refused while the holder is connected. A holder that went away without
      // releasing the interface loses it to the next claim.
      if (claimed_by && claimed_by != client && umockdev_ioctl_client_get_connected(claimed_by)) {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
        return TRUE;
      }
      if (claimed_by) g_object_unref(claimed_by);
      claimed_by = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
      if (claimed_by == client) {
        g_object_unref(claimed_by);
        claimed_by = nullptr;
      }
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET:
    case USBDEVFS_RESETEP:
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    case USBDEVFS_SUBMITURB:
      submit(client, arg);
      return TRUE;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
      reap(client, arg);
      return TRUE;
    case USBDEVFS_DISCARDURB:
      discard(client, arg);
      return TRUE;
    default:
      std::fprintf(stderr, "emulated FTDI chip: ioctl %#lx not handled\n", request);
      return FALSE;
  }
}

void FtdiChip::State::submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  Urb u;
  u.block = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
  const usbdevfs_urb* f = u.fields();
  // Follows the buffer pointer inside the block, so the length has to come from the block resolved
  // just before.
  u.data = umockdev_ioctl_data_resolve(u.block, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(f->buffer_length),
                                       nullptr);
  u.submitted = Clock::now();
  // Submitting only hands the request over, so it succeeds here even when the transfer then ends
  // in an error; that error arrives in the URB's status.
  umockdev_ioctl_client_complete(client, 0, 0);
  if (f->type == USBDEVFS_URB_TYPE_CONTROL) {
    control(u);
  } else if (f->endpoint == kBulkOut) {
    std::vector<emu::Reply> replies;
    // The recorder is fed even when silent: it still acts on the command and the write succeeds,
    // but its replies are dropped.
    recorder.feed({u.data->data, static_cast<std::size_t>(f->buffer_length)}, replies);
    if (!silent)
      for (const auto& r : replies) to_host.insert(to_host.end(), r.begin(), r.end());
    finish(u, 0, f->buffer_length);
  } else if (f->endpoint == kBulkIn) {
    in_flight.push_back(u);
  } else {
    // An endpoint the device does not have answers like a stalled one.
    finish(u, -EPIPE, 0);
  }
}

// The setup packet comes first in the buffer, the data stage after it.
void FtdiChip::State::control(Urb& u) {
  const std::uint8_t* setup = u.data->data;
  const ControlRequest r{setup[0], setup[1], static_cast<std::uint16_t>(setup[2] | setup[3] << 8),
                         static_cast<std::uint16_t>(setup[4] | setup[5] << 8)};
  const std::uint16_t length = static_cast<std::uint16_t>(setup[6] | setup[7] << 8);
  // Bits 5 and 6 of the type tell the kind of request; 0x40 is vendor. Standard requests are
  // answered too but not recorded.
  if ((r.type & 0x60) == 0x40) requests.push_back(r);  // vendor requests: the chip's own
  int data_len = 0;
  if (r.type & 0x80) {  // IN: the latency timer, or anything else read back as zeros
    // The 8 setup bytes share the buffer, so the data stage gets what is left of it, and the
    // length reported leaves them out.
    data_len = std::min<int>(length, u.fields()->buffer_length - 8);
    std::memset(u.data->data + 8, 0, static_cast<std::size_t>(data_len));
    // The value read back agrees with kLatency, in milliseconds.
    if (r.type == 0xC0 && r.request == 0x0A && data_len > 0) u.data->data[8] = 2;
  }
  finish(u, 0, data_len);
}

// As many 64-byte packets as the buffer takes, each two status bytes and up to 62 data bytes.
void FtdiChip::State::fill_in(Urb& u) {
  const int room = u.fields()->buffer_length;
  int at = 0;
  // Runs at least once, so a request that timed out without data still returns the two status
  // bytes. With 100 bytes waiting and a large buffer, the packets carry 62 and 38 bytes and `at`
  // ends at 104.
  do {
    if (room - at < 2) break;
    std::memcpy(u.data->data + at, kModemStatus, 2);
    at += 2;
    const std::size_t n = std::min({to_host.size(), kPacket - 2, static_cast<std::size_t>(room - at)});
    std::copy_n(to_host.begin(), n, u.data->data + at);
    to_host.erase(to_host.begin(), to_host.begin() + static_cast<std::ptrdiff_t>(n));
    at += static_cast<int>(n);
  } while (!to_host.empty() && at < room);
  finish(u, 0, at);
}

void FtdiChip::State::reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  const auto now = Clock::now();
  // Requests are served in the order they were submitted. Waiting bytes complete the front one at
  // once; otherwise it has to be 2 ms old. No timer runs beside this: the age is checked only when
  // the client reaps, so an early reap gets EAGAIN and has to be repeated.
  while (!in_flight.empty() && (!to_host.empty() || now - in_flight.front().submitted >= kLatency)) {
    Urb u = in_flight.front();
    in_flight.pop_front();
    fill_in(u);
  }
  if (done.empty()) {
    // ENODEV comes only after `done` is empty, so the requests ended by unplug() are handed back
    // first.
    umockdev_ioctl_client_complete(client, -1, unplugged ? ENODEV : EAGAIN);
    return;
  }
  Urb u = done.front();
  done.pop_front();
  UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
  // The client gets the address of its own request block, by which it recognizes the transfer.
  umockdev_ioctl_data_set_ptr(out, 0, u.block);
  umockdev_ioctl_client_complete(client, 0, 0);
  umockdev_ioctl_data_unref(out);
  release(u);
}

void FtdiChip::State::discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  gulong addr = 0;
  // For this ioctl the argument is itself the address of the URB, so it is compared with the
  // client's address of each waiting block.
  std::memcpy(&addr, arg->data, sizeof addr);
  const auto it =
      std::find_if(in_flight.begin(), in_flight.end(), [&](const Urb& u) { return u.block->client_addr == addr; });
  // Only a waiting bulk IN can be cancelled. One that is already in `done` gives EINVAL and is
  // reaped with its real result.
  if (it == in_flight.end()) {
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return;
  }
  Urb u = *it;
  in_flight.erase(it);
  // A cancelled request still goes through `done`: the client has to reap it before its block is
  // free again.
  finish(u, -ENOENT, 0);
  umockdev_ioctl_client_complete(client, 0, 0);
}

FtdiChip::FtdiChip(emu::RecorderConfig recorder) : s_(std::make_unique<State>(std::move(recorder))) {
  // A recorder that does not open leaves the testbed and handler null, which the destructor
  // checks; ready() is then false and why() has the reason.
  if (auto e = s_->recorder.open(); !e.empty()) {
    s_->why = e;
    return;
  }
  s_->testbed = umockdev_testbed_new();
  s_->handler = umockdev_ioctl_base_new();
  // The handler gets the bare State pointer, so State lives on the heap and keeps its address.
  g_signal_connect(s_->handler, "handle-ioctl", G_CALLBACK(handle_ioctl), s_.get());
  GError* err = nullptr;
  // The handler is attached before the device is added, so the node does not appear without anyone
  // to answer for it.
  if (!umockdev_testbed_attach_ioctl(s_->testbed, kNode, s_->handler, &err) ||
      !umockdev_testbed_add_from_string(s_->testbed, kDevice, &err)) {
    s_->why = err ? err->message : "the testbed could not be made";
    if (err) g_error_free(err);
  }
}

FtdiChip::~FtdiChip() {
  if (s_->testbed) {
    // Detached first, so that no ioctl arrives while the state below is being taken apart.
    umockdev_testbed_detach_ioctl(s_->testbed, kNode, nullptr);
    g_object_unref(s_->testbed);
  }
  if (s_->handler) g_object_unref(s_->handler);
  if (s_->claimed_by) g_object_unref(s_->claimed_by);
  // Requests the client never reaped still hold their references.
  for (auto* q : {&s_->in_flight, &s_->done})
    for (Urb& u : *q) release(u);
}

bool FtdiChip::ready() const { return s_->why.empty(); }
const std::string& FtdiChip::why() const { return s_->why; }

std::vector<ControlRequest> FtdiChip::vendor_requests() const {
  std::lock_guard lock(s_->m);
  return s_->requests;
}

void FtdiChip::forget_requests() {
  std::lock_guard lock(s_->m);
  s_->requests.clear();
}

void FtdiChip::silence() {
  std::lock_guard lock(s_->m);
  s_->silent = true;
  // Replies not yet fetched are lost too; from here on bulk IN requests return status bytes only.
  s_->to_host.clear();
}

void FtdiChip::unplug() {
  std::lock_guard lock(s_->m);
  s_->unplugged = true;
  // Waiting requests are ended with the status the kernel gives when a device goes away, and stay
  // in `done` for the client to reap. The flag and the queues change under one lock, so no new
  // request slips in between.
  while (!s_->in_flight.empty()) {
    Urb u = s_->in_flight.front();
    s_->in_flight.pop_front();
    s_->finish(u, -ESHUTDOWN, 0);
  }
  umockdev_testbed_remove_device(s_->testbed, kSysPath);
}

}  // namespace vem::test
