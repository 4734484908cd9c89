// The main window's control table: every control's name, kind, place, caption or start text,
// items, font flags and the handlers its events run. The window and the command line are built
// from this one table.

#include "model/form_model.h"

namespace vem {
namespace {

ControlSpec button(std::string_view name, Place p, std::string_view caption, bool bold = false) {
  ControlSpec c{name, Kind::button, p, caption, {}, {}};
  c.bold = bold;
  c.handlers = {{Event::click, std::string(name) + "Click"}};  // "Button6" -> "Button6Click"
  return c;
}

ControlSpec edit(std::string_view name, Place p, std::string_view text, std::vector<HandlerRef> handlers = {}) {
  return ControlSpec{name, Kind::edit, p, text, {}, std::move(handlers)};
}

ControlSpec label(std::string_view name, int left, int top, std::string_view caption) {
  return ControlSpec{name, Kind::label, {left, top, 0, 0}, caption, {}, {}};
}

std::vector<ControlSpec> build_table() {
  std::vector<ControlSpec> t = {
      button("Button1", {8, 8, 65, 17}, "Open *.wav"),
      button("Button2", {8, 32, 145, 17}, "Write *.wav"),
      button("Button3", {864, 8, 73, 41}, "EXIT", true),
      button("Button4", {744, 8, 33, 25}, "X"),
      button("Button5", {88, 8, 65, 17}, "Open *.pcm"),
      button("Button6", {608, 72, 81, 25}, "RD BUF/USB"),
      button("Button7", {608, 104, 81, 25}, "WR BUF/USB"),
      button("Button8", {608, 40, 81, 25}, "WR BUF -> *.*"),
      button("Button9", {608, 8, 81, 25}, "RD *.* -> BUF"),
      button("Button10", {408, 504, 49, 17}, "DEL", true),
      button("Button11", {8, 160, 49, 17}, "MD", true),
      button("Button12", {696, 72, 81, 25}, "RD RAM/USB"),
      button("Button13", {696, 104, 81, 25}, "WR RAM/USB"),
      button("Button18", {168, 8, 81, 25}, "Ident PCC", true),
      button("Button19", {784, 104, 73, 25}, "Read SEC"),
      button("Button20", {784, 8, 73, 41}, "ABORT", true),
      button("Button21", {168, 136, 177, 17}, "RD Part"),
      button("Button22", {864, 104, 73, 25}, "Write SEC"),
      button("Button23", {488, 136, 449, 25}, "Open Files"),
      button("Button24", {464, 184, 17, 89}, ">", true),
      button("Button25", {464, 280, 17, 89}, "<", true),
      button("Button26", {352, 136, 105, 17}, "Quick Format"),
      button("Button27", {256, 8, 81, 25}, "Ident HDD1", true),
      button("Button28", {344, 8, 81, 25}, "Ident HDD2", true),
      button("Button29", {432, 8, 81, 25}, "Ident HDD3", true),
      button("Button30", {520, 8, 81, 25}, "Ident HDD4", true),
      button("Button31", {168, 40, 81, 17}, "Partycja PCC"),
      button("Button32", {256, 40, 81, 17}, "Partycja HDD1"),
      button("Button33", {344, 40, 81, 17}, "Partycja HDD2"),
      button("Button34", {432, 40, 81, 17}, "Partycja HDD3"),
      button("Button35", {520, 40, 81, 17}, "Partycja HDD4"),

      edit("Edit1", {80, 80, 73, 21}, "16384", {{Event::enter, "Edit1Enter"}, {Event::exit, "Edit1Exit"}}),
      edit("Edit2", {80, 104, 73, 21}, "44100", {{Event::enter, "Edit2Enter"}, {Event::exit, "Edit2Exit"}}),
      edit("Edit3", {784, 72, 73, 21}, "01"),
      edit("Edit4", {864, 72, 73, 21}, "02"),
      edit("Edit5", {416, 72, 81, 21}, "Rozmiar HDD S"),
      edit("Edit6", {504, 72, 89, 21}, "Rozmiar HDD kB"),
      edit("Edit7", {168, 112, 81, 21}, "Rozmiar Part."),
      edit("Edit8", {256, 112, 89, 21}, "Pocz. Sek."),
      edit("Edit9", {352, 112, 57, 21}, "ID sys."),
      edit("Edit10", {416, 112, 81, 21}, "Sec Per Clus"),
      edit("Edit11", {504, 112, 97, 21}, "Fat Size"),
      edit("Edit12", {64, 160, 345, 21}, "NEW_DIR", {{Event::dbl_click, "Button11Click"}}),
      edit("Edit13", {416, 160, 41, 21}, "Drive"),

      label("Label1", 16, 544, "START"),
      label("Label2", 744, 40, "- - - -"),
      label("Label3", 696, 40, "Label3"),
      label("Label4", 696, 16, "Label4"),
      label("Label5", 464, 544, "X/Y"),
      label("Label6", 912, 544, "ZZ"),
      label("Label7", 896, 544, "YY"),
      label("Label8", 880, 544, "XX"),
      label("Label9", 176, 72, "Name PCC"),
      label("Label10", 176, 88, "Serial number"),
      label("Label11", 184, 544, "Label11"),
      label("Label12", 8, 504, "Item"),
      label("Label13", 488, 504, "Item"),
      label("Label14", 8, 520, "Sel_y"),
      label("Label15", 488, 520, "Sel_x"),
      label("Label16", 8, 64, "Mono/Stereo"),
      label("Label17", 8, 88, "Lenght of file"),
      label("Label18", 8, 112, "Frec. Sapm."),
      label("Label19", 8, 136, "Bits/Sample"),
      label("Label20", 496, 168, "Path"),
      label("Label21", 416, 520, "Label21"),
      label("Label22", 864, 544, "EX"),
  };
  for (ControlSpec& c : t)
    if (c.name == "Label21") c.right_aligned = true;

  ControlSpec combo1{"ComboBox1", Kind::combo_box, {80, 56, 73, 21}, "2", {"2", "1", "3", "4", "5", "6", "7", "8"},
                     {{Event::change, "ComboBox1Change"}}};
  ControlSpec combo2{"ComboBox2", Kind::combo_box, {80, 128, 73, 21}, "16", {"16", "8"},
                     {{Event::change, "ComboBox2Change"}}};
  ControlSpec list1{"ListBox1", Kind::list_box, {8, 184, 449, 313}, "", {}, {{Event::click, "ListBox1Click"}}};
  ControlSpec list2{"ListBox2", Kind::list_box, {488, 184, 449, 316}, "", {}, {{Event::click, "ListBox2Click"}}};
  for (ControlSpec* l : {&list1, &list2}) l->multi_select = l->sorted = l->fixed_pitch = true;
  ControlSpec bar1{"ProgressBar1", Kind::progress_bar, {16, 560, 913, 9}, "", {}, {}};
  ControlSpec bar2{"ProgressBar2", Kind::progress_bar, {16, 576, 913, 17}, "", {}, {}};
  bar2.smooth = true;
  ControlSpec bevel1{"Bevel1", Kind::bevel, {168, 64, 433, 41}, "", {}, {}};
  ControlSpec bevel2{"Bevel2", Kind::bevel, {8, 536, 929, 65}, "", {}, {}};
  ControlSpec open{"OpenDialog1", Kind::open_dialog, {}, "Otwieranie", {}, {}};
  ControlSpec save{"SaveDialog1", Kind::save_dialog, {}, "ZAPIS", {}, {}};
  ControlSpec timer{"Timer1", Kind::timer, {}, "", {}, {{Event::timer, "Timer1Timer"}}};
  timer.timer_ms = 1000;
  for (ControlSpec* c : {&combo1, &combo2, &list1, &list2, &bar1, &bar2, &bevel1, &bevel2, &open, &save, &timer})
    t.push_back(*c);
  return t;
}

}  // namespace

const FormSpec& main_form_spec() {
  static const FormSpec spec;
  return spec;
}

const std::vector<ControlSpec>& control_table() {
  static const std::vector<ControlSpec> table = build_table();
  return table;
}

}  // namespace vem
