// CPU use while the recorder is silent: the link waits for a reply that never comes, through
// the tty backend on a pseudo-terminal served by a silent vememu. Prints the share of one core
// the waiting process used beside the target (at most 1%).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "backends/make_driver.h"
#include "support/pty_emu.h"
#include "support/scripted_ui.h"
#include "app/session.h"

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  vem::test::Vememu emu({"--card", "/tmp/vem_silent_bench.img", "--card-sectors", "2048", "--silent"});
  if (emu.path().empty()) {
    std::fprintf(stderr, "vememu did not start\n");
    return 1;
  }
  vem::ScriptedUi ui;
  vem::Session session(ui, vem::make_driver(emu.path()));
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  vem::State& st = session.state();
  const Case cases[] = {
      {"sector reply (polled, 246888999 queries)",
       [&] {
         st.sec.First_sec = st.sec.Last_sec = 0;
         session.sectors().Read_n_sec();
       }},
      {"identification (512-query passes)", [&] { session.ident().IdentPCC(); }},
      // Wakes every pass to let the window through: Timer1 or ABORT may end it.
      {"RD BUF/USB (pumped, 32767-query passes)", [&] { session.dispatch("Button6Click"); }},
  };
  for (const Case& c : cases) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_seconds();
    c.run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpu_seconds() - c0;
    std::printf("%-45s wait %.1f s, CPU %.3f s = %.2f%% of one core (target <= 1%%)\n", c.what, wall, cpu,
                100 * cpu / wall);
  }
  return 0;
}
