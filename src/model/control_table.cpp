// The main window's control table: every control's name, kind, place, caption or start text,
// items, font flags and the handlers its events run. The window and the command line are built
// from this one table.

#include "model/form_model.h"
#include "model/controls.h"

namespace vem {
namespace {

// Makes a button row whose click handler is named after the button, so the name passed in also
// decides which handler the row refers to.
ControlSpec button(std::string_view name, Place p, std::string_view caption, bool bold = false) {
  ControlSpec c{name, Kind::button, p, caption, {}, {}};
  c.bold = bold;
  // HandlerRef keeps its own std::string, so the text joined here outlives this call. The row's
  // name and caption are views and need text that lives as long as the table.
  c.handlers = {{Event::click, std::string(name) + "Click"}};  // "Button6" -> "Button6Click"
  return c;
}

// Unlike a button, an edit gets no handler from its name: a row without the last argument reacts
// to no event.
ControlSpec edit(std::string_view name, Place p, std::string_view text, std::vector<HandlerRef> handlers = {}) {
  return ControlSpec{name, Kind::edit, p, text, {}, std::move(handlers)};
}

// The zero width and height let the label size itself to its text.
ControlSpec label(std::string_view name, int left, int top, std::string_view caption) {
  return ControlSpec{name, Kind::label, {left, top, 0, 0}, caption, {}, {}};
}

// Row order matters: FormModel keeps its controls in this order and finds them by position. Names
// must be unique, because its index keeps only the first row of a name.
std::vector<ControlSpec> build_table() {
  std::vector<ControlSpec> t = {
      button(ctl::Button1, {8, 8, 65, 17}, "Open *.wav"),
      button(ctl::Button2, {8, 32, 145, 17}, "Write *.wav"),
      button(ctl::Button3, {864, 8, 73, 41}, "EXIT", true),
      button(ctl::Button4, {744, 8, 33, 25}, "X"),
      button(ctl::Button5, {88, 8, 65, 17}, "Open *.pcm"),
      button(ctl::Button6, {608, 72, 81, 25}, "RD BUF/USB"),
      button(ctl::Button7, {608, 104, 81, 25}, "WR BUF/USB"),
      button(ctl::Button8, {608, 40, 81, 25}, "WR BUF -> *.*"),
      button(ctl::Button9, {608, 8, 81, 25}, "RD *.* -> BUF"),
      button(ctl::Button10, {408, 504, 49, 17}, "DEL", true),
      button(ctl::Button11, {8, 160, 49, 17}, "MD", true),
      button(ctl::Button12, {696, 72, 81, 25}, "RD RAM/USB"),
      button(ctl::Button13, {696, 104, 81, 25}, "WR RAM/USB"),
      button(ctl::Button18, {168, 8, 81, 25}, "Ident PCC", true),
      button(ctl::Button19, {784, 104, 73, 25}, "Read SEC"),
      button(ctl::Button20, {784, 8, 73, 41}, "ABORT", true),
      button(ctl::Button21, {168, 136, 177, 17}, "RD Part"),
      button(ctl::Button22, {864, 104, 73, 25}, "Write SEC"),
      button(ctl::Button23, {488, 136, 449, 25}, "Open Files"),
      button(ctl::Button24, {464, 184, 17, 89}, ">", true),
      button(ctl::Button25, {464, 280, 17, 89}, "<", true),
      button(ctl::Button26, {352, 136, 105, 17}, "Quick Format"),
      button(ctl::Button27, {256, 8, 81, 25}, "Ident HDD1", true),
      button(ctl::Button28, {344, 8, 81, 25}, "Ident HDD2", true),
      button(ctl::Button29, {432, 8, 81, 25}, "Ident HDD3", true),
      button(ctl::Button30, {520, 8, 81, 25}, "Ident HDD4", true),
      button(ctl::Button31, {168, 40, 81, 17}, "Partycja PCC"),
      button(ctl::Button32, {256, 40, 81, 17}, "Partycja HDD1"),
      button(ctl::Button33, {344, 40, 81, 17}, "Partycja HDD2"),
      button(ctl::Button34, {432, 40, 81, 17}, "Partycja HDD3"),
      button(ctl::Button35, {520, 40, 81, 17}, "Partycja HDD4"),

      edit(ctl::Edit1, {80, 80, 73, 21}, "16384", {{Event::enter, ctl::Edit1Enter}, {Event::exit, ctl::Edit1Exit}}),
      edit(ctl::Edit2, {80, 104, 73, 21}, "44100", {{Event::enter, ctl::Edit2Enter}, {Event::exit, ctl::Edit2Exit}}),
      edit(ctl::Edit3, {784, 72, 73, 21}, "01"),
      edit(ctl::Edit4, {864, 72, 73, 21}, "02"),
      edit(ctl::Edit5, {416, 72, 81, 21}, "Rozmiar HDD S"),
      edit(ctl::Edit6, {504, 72, 89, 21}, "Rozmiar HDD kB"),
      edit(ctl::Edit7, {168, 112, 81, 21}, "Rozmiar Part."),
      edit(ctl::Edit8, {256, 112, 89, 21}, "Pocz. Sek."),
      edit(ctl::Edit9, {352, 112, 57, 21}, "ID sys."),
      edit(ctl::Edit10, {416, 112, 81, 21}, "Sec Per Clus"),
      edit(ctl::Edit11, {504, 112, 97, 21}, "Fat Size"),
      edit(ctl::Edit12, {64, 160, 345, 21}, "NEW_DIR", {{Event::dbl_click, ctl::Button11Click}}),
      edit(ctl::Edit13, {416, 160, 41, 21}, "Drive"),

      label(ctl::Label1, 16, 544, "START"),
      label(ctl::Label2, 744, 40, "- - - -"),
      label(ctl::Label3, 696, 40, ctl::Label3),
      label(ctl::Label4, 696, 16, ctl::Label4),
      label(ctl::Label5, 464, 544, "X/Y"),
      label(ctl::Label6, 912, 544, "ZZ"),
      label(ctl::Label7, 896, 544, "YY"),
      label(ctl::Label8, 880, 544, "XX"),
      label(ctl::Label9, 176, 72, "Name PCC"),
      label(ctl::Label10, 176, 88, "Serial number"),
      label(ctl::Label11, 184, 544, ctl::Label11),
      label(ctl::Label12, 8, 504, "Item"),
      label(ctl::Label13, 488, 504, "Item"),
      label(ctl::Label14, 8, 520, "Sel_y"),
      label(ctl::Label15, 488, 520, "Sel_x"),
      label(ctl::Label16, 8, 64, "Mono/Stereo"),
      label(ctl::Label17, 8, 88, "Lenght of file"),
      label(ctl::Label18, 8, 112, "Frec. Sapm."),
      label(ctl::Label19, 8, 136, "Bits/Sample"),
      label(ctl::Label20, 496, 168, "Path"),
      label(ctl::Label21, 416, 520, ctl::Label21),
      label(ctl::Label22, 864, 544, "EX"),
  };
  // The label helper has no parameter for alignment, so the one right-aligned label is found by
  // name once the rows exist.
  for (ControlSpec& c : t)
    if (c.name == ctl::Label21) c.right_aligned = true;

  // The start text must equal one of the items for an entry to be chosen at the start; "2" is item
  // 0. An index does not translate directly into a channel count: item 0 is "2", item 1 is "1",
  // item 2 is "3".
  ControlSpec combo1{ctl::ComboBox1, Kind::combo_box, {80, 56, 73, 21}, "2", {"2", "1", "3", "4", "5", "6", "7", "8"},
                     {{Event::change, ctl::ComboBox1Change}}};
  // As above, the start text picks the entry: "16" is item 0 and "8" is item 1.
  ControlSpec combo2{ctl::ComboBox2, Kind::combo_box, {80, 128, 73, 21}, "16", {"16", "8"},
                     {{Event::change, ctl::ComboBox2Change}}};
  ControlSpec list1{ctl::ListBox1, Kind::list_box, {8, 184, 449, 313}, "", {}, {{Event::click, ctl::ListBox1Click}}};
  ControlSpec list2{ctl::ListBox2, Kind::list_box, {488, 184, 449, 316}, "", {}, {{Event::click, ctl::ListBox2Click}}};
  // The sorted flag changes how FormModel stores items, not just how they look: add_item then
  // looks for the place by case-insensitive comparison instead of appending.
  for (ControlSpec* l : {&list1, &list2}) l->multi_select = l->sorted = l->fixed_pitch = true;
  // No limits are given for the bars, so they start from the ControlState defaults: position 0,
  // range 0 to 100, step 1.
  ControlSpec bar1{ctl::ProgressBar1, Kind::progress_bar, {16, 560, 913, 9}, "", {}, {}};
  ControlSpec bar2{ctl::ProgressBar2, Kind::progress_bar, {16, 576, 913, 17}, "", {}, {}};
  bar2.smooth = true;
  ControlSpec bevel1{ctl::Bevel1, Kind::bevel, {168, 64, 433, 41}, "", {}, {}};
  ControlSpec bevel2{ctl::Bevel2, Kind::bevel, {8, 536, 929, 65}, "", {}, {}};
  // A dialog takes no room in the window, so its place stays all zero and its caption serves as
  // the title.
  ControlSpec open{ctl::OpenDialog1, Kind::open_dialog, {}, "Otwieranie", {}, {}};
  ControlSpec save{ctl::SaveDialog1, Kind::save_dialog, {}, "ZAPIS", {}, {}};
  ControlSpec timer{ctl::Timer1, Kind::timer, {}, "", {}, {{Event::timer, ctl::Timer1Timer}}};
  // FormModel::restart copies this into the running period, so a period set later lasts until the
  // next restart.
  timer.timer_ms = 1000;
  // The rows are copied into the table here, so every flag has to be set before this loop; a later
  // change to the locals would not reach it.
  for (ControlSpec* c : {&combo1, &combo2, &list1, &list2, &bar1, &bar2, &bevel1, &bevel2, &open, &save, &timer})
    t.push_back(*c);
  return t;
}

}  // namespace

// Made at the first call and shared from then on; all its values are the member defaults of
// FormSpec.
const FormSpec& main_form_spec() {
  static const FormSpec spec;
  return spec;
}

// Built once, at the first call. FormModel keeps pointers to these rows, so the vector must stay
// unchanged for as long as a model exists.
const std::vector<ControlSpec>& control_table() {
  static const std::vector<ControlSpec> table = build_table();
  return table;
}

}  // namespace vem
