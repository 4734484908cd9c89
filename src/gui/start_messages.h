#pragma once
// What the window program says when it cannot do what a person started it for: no display to
// show the window on, no recorder at the device it tried, or a link that went away.

#include <QString>
#include <string>

namespace vem::gui {

// For the terminal: why there is no display, and how to start the window instead.
std::string no_display_text(const std::string& why);
// True when the environment names no display and no Qt platform.
bool no_display_named();
// For the window, in its language: which device was tried, the driver's reason, what to do.
QString no_recorder_text(const std::string& device, const std::string& why);
// For the window: the link went away under an operation (unplugged, no answer); the reason and
// what to do.
QString link_lost_text(const std::string& why);

}  // namespace vem::gui
