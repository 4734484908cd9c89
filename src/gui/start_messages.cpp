/*
 * Builds the texts for a window that cannot open or a recorder that cannot be reached, and tests
 * whether the environment names a display at all. The terminal text is a plain std::string; the
 * window texts are QStrings that take the reason as UTF-8 and put a stock phrase where it is
 * empty.
 */
#include "gui/start_messages.h"

#include <cstdlib>

namespace vem::gui {

std::string no_display_text(const std::string& why) {
  return "no display to open the window on (" + why +
         ").\n"
         "Start it on a desktop, or under a virtual X server:\n"
         "  xvfb-run -a vemlink [--device SPEC]\n"
         "or without any window system: QT_QPA_PLATFORM=offscreen vemlink ...\n"
         "The command line vemctl needs no display.\n";
}

// A variable set to an empty string counts as unset. One nonempty value is enough for false: with
// no DISPLAY or WAYLAND_DISPLAY, QT_QPA_PLATFORM=offscreen still names a platform.
bool no_display_named() {
  auto unset = [](const char* name) {
    const char* v = std::getenv(name);
    return !v || !*v;
  };
  return unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM");
}

QString no_recorder_text(const std::string& device, const std::string& why) {
  // rfind with position 0 can only match at the start, so it is a prefix test: "emu:KARTA.img"
  // gets the image advice, "ftdi:0" the cable and udev advice. Both variants end in a line break,
  // as %3 is followed directly by the next list item.
  const QString reason = why.empty() ? QStringLiteral("(sterownik nie podał przyczyny)") : QString::fromStdString(why);
  // The emulator has no cable and no udev rule: only its images can be wrong.
  const QString todo = device.rfind("emu:", 0) == 0
                           ? QStringLiteral("- sprawdź ścieżki obrazów: --device emu:KARTA.img[,DYSK.img];\n")
                           : QStringLiteral(
                                 "- podłącz rejestrator kablem USB i włącz go;\n"
                                 "- bez uprawnień do urządzenia: reguła udev 60-vemlink.rules (z pakietu w\n"
                                 "  /usr/lib/udev/rules.d/, inaczej skopiuj ją do /etc/udev/rules.d/), potem\n"
                                 "  odłącz i podłącz rejestrator ponownie;\n");
  // One arg() call with three values fills the places in a single pass, so a "%2" inside a device
  // name or reason is left as text; chained calls would replace it.
  return QStringLiteral(
             "Brak połączenia z rejestratorem.\n\n"
             "Urządzenie: %1\n"
             "Przyczyna: %2\n\n"
             "Co zrobić:\n"
             "%3"
             "- inne urządzenie: vemlink --device /dev/ttyUSB0 albo --device ftdi:1\n"
             "  (widoczne urządzenia FTDI pokazuje: vemctl status).\n\n"
             "Okno zostaje otwarte, ale operacje na rejestratorze się nie powiodą.")
      .arg(QString::fromStdString(device), reason, todo);
}

QString link_lost_text(const std::string& why) {
  const QString reason = why.empty() ? QStringLiteral("rejestrator nie odpowiada") : QString::fromStdString(why);
  return QStringLiteral(
             "Brak połączenia z rejestratorem: operacja nie doszła do końca.\n\n"
             "Przyczyna: %1\n\n"
             "Co zrobić:\n"
             "- podłącz rejestrator kablem USB i włącz go;\n"
             "- naciśnij Ident PCC (albo Ident HDD1..4) i odczytaj dane ponownie.")
      .arg(reason);
}

}  // namespace vem::gui
