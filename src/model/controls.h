/*
 * Gives each control and handler name one constant, which the control table uses to lay out rows
 * and FormModel uses to look them up. The constants are views of string literals, so they last for
 * the whole run and can be kept as map keys or in table rows without a copy. Being inline, each is
 * one object shared by all the sources that include the header. The compiler checks only that a
 * constant exists, not its text, so identifier and text must be kept equal by hand.
 */
#pragma once
// Every control and handler name the program uses, defined once: a mistyped name is a compile
// error, not a failed lookup at run time. The control table (control_table.cpp) builds the
// window from these.

#include <string_view>

namespace vem::ctl {

// Controls, by their designer names.
inline constexpr std::string_view Bevel1 = "Bevel1";
inline constexpr std::string_view Bevel2 = "Bevel2";
// A button's name also yields its handler's name: the control table appends "Click" to this text.
// Changing it means changing the matching Click constant too, or the two no longer meet.
inline constexpr std::string_view Button1 = "Button1";
inline constexpr std::string_view Button2 = "Button2";
inline constexpr std::string_view Button3 = "Button3";
inline constexpr std::string_view Button4 = "Button4";
inline constexpr std::string_view Button5 = "Button5";
inline constexpr std::string_view Button6 = "Button6";
inline constexpr std::string_view Button7 = "Button7";
inline constexpr std::string_view Button8 = "Button8";
inline constexpr std::string_view Button9 = "Button9";
inline constexpr std::string_view Button10 = "Button10";
inline constexpr std::string_view Button11 = "Button11";
inline constexpr std::string_view Button12 = "Button12";
inline constexpr std::string_view Button13 = "Button13";
// The numbers jump from 13 to 18, so button names cannot be produced by counting from 1 to 35.
inline constexpr std::string_view Button18 = "Button18";
inline constexpr std::string_view Button19 = "Button19";
inline constexpr std::string_view Button20 = "Button20";
inline constexpr std::string_view Button21 = "Button21";
inline constexpr std::string_view Button22 = "Button22";
inline constexpr std::string_view Button23 = "Button23";
inline constexpr std::string_view Button24 = "Button24";
inline constexpr std::string_view Button25 = "Button25";
inline constexpr std::string_view Button26 = "Button26";
inline constexpr std::string_view Button27 = "Button27";
inline constexpr std::string_view Button28 = "Button28";
inline constexpr std::string_view Button29 = "Button29";
inline constexpr std::string_view Button30 = "Button30";
inline constexpr std::string_view Button31 = "Button31";
inline constexpr std::string_view Button32 = "Button32";
inline constexpr std::string_view Button33 = "Button33";
inline constexpr std::string_view Button34 = "Button34";
inline constexpr std::string_view Button35 = "Button35";
// For both combo boxes the model keeps the text in step with the chosen item, so either the text
// or the index can be read after a choice.
inline constexpr std::string_view ComboBox1 = "ComboBox1";
inline constexpr std::string_view ComboBox2 = "ComboBox2";
// Edit1 and Edit2 are the two edits with enter and exit handlers; their texts are the data length
// and the sample rate of the WAV header.
inline constexpr std::string_view Edit1 = "Edit1";
inline constexpr std::string_view Edit2 = "Edit2";
inline constexpr std::string_view Edit3 = "Edit3";
inline constexpr std::string_view Edit4 = "Edit4";
inline constexpr std::string_view Edit5 = "Edit5";
inline constexpr std::string_view Edit6 = "Edit6";
inline constexpr std::string_view Edit7 = "Edit7";
inline constexpr std::string_view Edit8 = "Edit8";
inline constexpr std::string_view Edit9 = "Edit9";
inline constexpr std::string_view Edit10 = "Edit10";
inline constexpr std::string_view Edit11 = "Edit11";
// A double click in this edit runs Button11Click, so the edit and the "MD" button share one
// action.
inline constexpr std::string_view Edit12 = "Edit12";
inline constexpr std::string_view Edit13 = "Edit13";
inline constexpr std::string_view Label1 = "Label1";
inline constexpr std::string_view Label2 = "Label2";
// Label3, Label4, Label11 and Label21 also pass their own name as the caption, so changing one of
// these texts changes what the window shows at the start.
inline constexpr std::string_view Label3 = "Label3";
inline constexpr std::string_view Label4 = "Label4";
inline constexpr std::string_view Label5 = "Label5";
inline constexpr std::string_view Label6 = "Label6";
inline constexpr std::string_view Label7 = "Label7";
inline constexpr std::string_view Label8 = "Label8";
inline constexpr std::string_view Label9 = "Label9";
inline constexpr std::string_view Label10 = "Label10";
inline constexpr std::string_view Label11 = "Label11";
inline constexpr std::string_view Label12 = "Label12";
inline constexpr std::string_view Label13 = "Label13";
inline constexpr std::string_view Label14 = "Label14";
inline constexpr std::string_view Label15 = "Label15";
inline constexpr std::string_view Label16 = "Label16";
inline constexpr std::string_view Label17 = "Label17";
inline constexpr std::string_view Label18 = "Label18";
inline constexpr std::string_view Label19 = "Label19";
inline constexpr std::string_view Label20 = "Label20";
inline constexpr std::string_view Label21 = "Label21";
inline constexpr std::string_view Label22 = "Label22";
// Both list boxes are sorted, so an index returned by add_item holds only until another item goes
// in before it or one is removed.
inline constexpr std::string_view ListBox1 = "ListBox1";
inline constexpr std::string_view ListBox2 = "ListBox2";
// The dialogs are rows of the table like the visible controls, so their titles are read and set by
// name in the same way.
inline constexpr std::string_view OpenDialog1 = "OpenDialog1";
inline constexpr std::string_view ProgressBar1 = "ProgressBar1";
inline constexpr std::string_view ProgressBar2 = "ProgressBar2";
inline constexpr std::string_view SaveDialog1 = "SaveDialog1";
// FormModel itself depends on this name: it reads the start period from the row and reports a
// changed period to the observers under it.
inline constexpr std::string_view Timer1 = "Timer1";

// Handlers, named after their control and event.
inline constexpr std::string_view Button1Click = "Button1Click";
// The control table does not use most of the Click constants: it joins the button name and "Click"
// at run time. The spelling here has to match that result exactly, "Button2" giving
// "Button2Click".
inline constexpr std::string_view Button2Click = "Button2Click";
inline constexpr std::string_view Button3Click = "Button3Click";
inline constexpr std::string_view Button4Click = "Button4Click";
inline constexpr std::string_view Button5Click = "Button5Click";
inline constexpr std::string_view Button6Click = "Button6Click";
inline constexpr std::string_view Button7Click = "Button7Click";
inline constexpr std::string_view Button8Click = "Button8Click";
inline constexpr std::string_view Button9Click = "Button9Click";
inline constexpr std::string_view Button10Click = "Button10Click";
// Referred to by two rows: Button11 through its name and Edit12 through its double click.
inline constexpr std::string_view Button11Click = "Button11Click";
inline constexpr std::string_view Button12Click = "Button12Click";
inline constexpr std::string_view Button13Click = "Button13Click";
inline constexpr std::string_view Button18Click = "Button18Click";
inline constexpr std::string_view Button19Click = "Button19Click";
inline constexpr std::string_view Button20Click = "Button20Click";
inline constexpr std::string_view Button21Click = "Button21Click";
inline constexpr std::string_view Button22Click = "Button22Click";
inline constexpr std::string_view Button23Click = "Button23Click";
inline constexpr std::string_view Button24Click = "Button24Click";
inline constexpr std::string_view Button25Click = "Button25Click";
inline constexpr std::string_view Button26Click = "Button26Click";
inline constexpr std::string_view Button27Click = "Button27Click";
inline constexpr std::string_view Button28Click = "Button28Click";
inline constexpr std::string_view Button29Click = "Button29Click";
inline constexpr std::string_view Button30Click = "Button30Click";
inline constexpr std::string_view Button31Click = "Button31Click";
inline constexpr std::string_view Button32Click = "Button32Click";
inline constexpr std::string_view Button33Click = "Button33Click";
inline constexpr std::string_view Button34Click = "Button34Click";
inline constexpr std::string_view Button35Click = "Button35Click";
// The names from here on are written out in the table's rows, since only buttons have theirs put
// together from the control name.
inline constexpr std::string_view ComboBox1Change = "ComboBox1Change";
inline constexpr std::string_view ComboBox2Change = "ComboBox2Change";
// Enter and exit have a name each, although in WavFiles both handlers of an edit do the same work.
inline constexpr std::string_view Edit1Enter = "Edit1Enter";
inline constexpr std::string_view Edit1Exit = "Edit1Exit";
inline constexpr std::string_view Edit2Enter = "Edit2Enter";
inline constexpr std::string_view Edit2Exit = "Edit2Exit";
inline constexpr std::string_view ListBox1Click = "ListBox1Click";
inline constexpr std::string_view ListBox2Click = "ListBox2Click";
// The control is Timer1 and the event is "Timer", hence the doubled word.
inline constexpr std::string_view Timer1Timer = "Timer1Timer";

// The buttons of one kind, by drive: Ident HDD1..HDD4, and Partycja PCC, HDD1..HDD4.
inline constexpr std::string_view kIdentHddClick[] = {Button27Click, Button28Click, Button29Click, Button30Click};
// Entry 0 is PCC, so HDD1 is entry 1 here but entry 0 in kIdentHddClick. An index for one array is
// off by one in the other: HDD3 is entry 3 here and entry 2 there.
inline constexpr std::string_view kPartitionClick[] = {Button31Click, Button32Click, Button33Click, Button34Click,
                                                       Button35Click};

}  // namespace vem::ctl
