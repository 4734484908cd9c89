#include "backends/com_driver.h"

#include <windows.h>

#include <chrono>

#include "base/wide_text.h"

namespace vem {
namespace {

constexpr DWORD kGulp = 65536;                 // bytes asked of one ReadFile
constexpr std::size_t kMaxQueued = 8u * 1024 * 1024;  // beyond this Windows' queue holds the rest

// Windows' words for an error code, without the line end it adds.
std::string error_text(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                   reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n ? utf8_of(std::wstring_view(text, n)) : "error " + std::to_string(error);
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
  return out;
}

// What an unplugged USB serial port answers (the port's handle stays, the device behind it went).
bool is_gone(DWORD error) {
  return error == ERROR_NOT_READY || error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_REMOVED;
}

// The chip's state out of reset, whatever another program left: 9600 baud, 8 data bits, no
// parity, one stop bit, no handshake of either kind, no character replaced or dropped.
bool set_reset_line_state(HANDLE h) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(h, &dcb)) return false;
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  return ::SetCommState(h, &dcb);
}

// The one timeout setting: a read takes what is queued at once, else waits for the first byte up
// to a slice; a write is bounded by the link's timeout.
bool set_timeouts(HANDLE h, int write_timeout_ms) {
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = MAXDWORD;
  t.ReadTotalTimeoutConstant = ComDriver::kWaitSliceMs;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = static_cast<DWORD>(write_timeout_ms);
  return ::SetCommTimeouts(h, &t);
}

}  // namespace

std::uint32_t ComDriver::failed(const char* what, unsigned long error) {
  if (is_gone(error)) return fail(status::disconnected, "the device was disconnected");
  return fail(status::io_error, std::string(what) + ": " + error_text(error));
}

std::uint32_t ComDriver::open() {
  if (handle_) return status::ok;
  // No sharing: a second program is turned away by Windows itself.
  HANDLE h = ::CreateFileW(wide_of(path_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return fail(status::not_found, "no such device");
    if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION)
      return fail(status::not_opened, "in use by another program");
    return fail(status::not_opened, error_text(err));
  }
  if (!::SetupComm(h, kGulp, kGulp) || !set_reset_line_state(h) || !set_timeouts(h, read_timeout_ms_)) {
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    return fail(status::not_opened, "not a serial port: " + error_text(err));
  }
  ::PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);  // nothing from before
  handle_ = h;
  rx_.clear();
  return status::ok;
}

std::uint32_t ComDriver::close() {
  if (handle_) ::CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  rx_.clear();
  return status::ok;
}

// The bytes Windows holds for this port. A port whose status cannot be read has gone away.
std::uint32_t ComDriver::queued(unsigned long& bytes) {
  DWORD errors = 0;
  COMSTAT stat{};
  if (!::ClearCommError(static_cast<HANDLE>(handle_), &errors, &stat))
    return fail(status::disconnected, "the device was disconnected");
  bytes = stat.cbInQue;
  return status::ok;
}

// One ReadFile of up to `most` bytes into the queue: at once when bytes are queued, else after the
// first that come, else after a slice with none.
std::uint32_t ComDriver::read_some(unsigned long most) {
  DWORD got = 0;
  const DWORD n = static_cast<DWORD>(std::min<unsigned long>(most, kGulp));
  const BOOL ok = ::ReadFile(static_cast<HANDLE>(handle_), rx_.reserve(n), n, &got, nullptr);
  rx_.commit(ok ? got : 0);
  return ok ? status::ok : failed("ReadFile", ::GetLastError());
}

std::uint32_t ComDriver::fill(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (rx_.size() >= kMaxQueued) return status::ok;
    unsigned long waiting = 0;
    if (const auto st = queued(waiting); st != status::ok) return st;
    if (waiting > 0) return read_some(waiting);
    if (timeout_ms <= 0 || Clock::now() >= until) return status::ok;
    const std::size_t before = rx_.size();
    if (const auto st = read_some(kGulp); st != status::ok) return st;
    if (rx_.size() > before) return status::ok;
  }
}

std::uint32_t ComDriver::write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) {
  put = 0;
  if (!handle_) return fail(status::invalid_handle, "the device is not open");
  while (put < count) {
    DWORD n = 0;
    if (!::WriteFile(static_cast<HANDLE>(handle_), src + put, count - put, &n, nullptr))
      return failed("WriteFile", ::GetLastError());
    if (n == 0) return fail(status::io_error, "write timed out");
    put += n;
  }
  return status::ok;
}

}  // namespace vem
