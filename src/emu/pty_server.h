#pragma once
// Serves the recorder model on a pseudo-terminal: a client opens the slave side (its path is
// slave_path()) as it would open the recorder's serial device.

#include <cstddef>
#include <string>

#include "emu/outbox.h"
#include "emu/recorder.h"

namespace vem::emu {

struct ServeOptions {
  LinkShape shape;         // pace and latency of both directions
  std::size_t chunk = 0;   // replies go out in writes of at most this many bytes
  bool once = false;       // end when the first client has closed the slave side
};

class PtyServer {
 public:
  PtyServer() = default;
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;
  ~PtyServer();

  // Makes the pseudo-terminal, raw both ways; returns why it failed, empty on success.
  std::string open();
  const std::string& slave_path() const { return path_; }
  // Runs until the recorder's link goes down, or with `once` until the client has gone; returns
  // why it stopped early, empty otherwise. Between clients it sleeps until the next opens.
  std::string serve(Recorder& rec, const ServeOptions& opt);

 private:
  bool wait_for_client(bool& seen);
  void drain_notify(bool& seen);

  int master_ = -1;
  int notify_ = -1;  // inotify on the slave: tells when a client opens it
  std::string path_;
};

}  // namespace vem::emu
