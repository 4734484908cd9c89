#include "gui/qt_ui.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

#include "gui/gui_call.h"
#include "model/reason.h"
#include "gui/size_dialog_window.h"
#include "gui/start_messages.h"
#include "gui/text.h"

namespace vem::gui {
namespace {

// Paths are the file system's bytes; Qt decodes them the way it opens files.
QString qpath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string pc_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

int run_box(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);  // names from the card in a text stay text, never markup
  box.exec();
  return box.standardButton(box.clickedButton());
}

// The open dialog has no "file must exist" rule: a name typed into a folder is taken whether or
// not such a file is there yet, so that an empty folder can be chosen too. Names of folders still
// lead into them. Qt's own dialog is used, as a desktop's dialog would refuse the new name.
class OpenDialog : public QFileDialog {
 public:
  OpenDialog(QWidget* owner, const QString& title, bool multi) : QFileDialog(owner, title) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }

  void accept() override {
    const QStringList files = selectedFiles();
    auto is_dir = [](const QString& f) { return QFileInfo(f).isDir(); };
    auto is_new = [](const QString& f) { return !QFileInfo::exists(f); };
    if (!files.isEmpty() && std::none_of(files.begin(), files.end(), is_dir) &&
        std::any_of(files.begin(), files.end(), is_new))
      return QDialog::accept();  // past the dialog's "File not found"
    QFileDialog::accept();
  }
};

}  // namespace

QtUi::QtUi(GuiCall& gui, QWidget* owner, SizeDialogWindow& size_dialog, Hooks hooks)
    : gui_(gui), owner_(owner), size_dialog_(size_dialog), hooks_(std::move(hooks)) {}

void QtUi::message(std::string_view text) {
  // The core says "the drive changed" for every failed sector transfer; where the link itself is
  // gone, reading the drive again cannot help, and the person is told what can.
  const std::string gone = text == Reason(Why::drive_changed).text() && hooks_.link_gone ? hooks_.link_gone() : std::string();
  show_text(gone.empty() ? qshown(text, true) : link_lost_text(gone));
}

void QtUi::show_text(const QString& body) {
  gui_.run<bool>(
      [this, body] {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), body, QMessageBox::Ok, owner_);
        run_box(box);
        return true;
      },
      false);
}

bool QtUi::ask_yes_no(std::string_view text, std::string_view title) {
  const QString body = qshown(text, true), caption = qtext(title);
  return gui_.run<bool>(
      [this, body, caption] {
        QMessageBox box(QMessageBox::NoIcon, caption, body, QMessageBox::Yes | QMessageBox::No, owner_);
        // Every question here is about to change the card or the disk: Return, Space and Escape
        // all leave it as it is; only a choice of Yes goes on.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return run_box(box) == QMessageBox::Yes;
      },
      false);
}

Answer QtUi::ask_yes_no_cancel(std::string_view text, std::string_view title) {
  const QString body = qshown(text, true), caption = qtext(title);
  return gui_.run<Answer>(
      [body, caption] {
        // No owner: the box stands on its own, modal for the whole program.
        QMessageBox box(QMessageBox::Question, caption, body, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::No);  // an overwrite or a sector write only when chosen
        box.setEscapeButton(QMessageBox::Cancel);
        switch (run_box(box)) {
          case QMessageBox::Yes: return Answer::yes;
          case QMessageBox::No: return Answer::no;
          default: return Answer::cancel;
        }
      },
      Answer::cancel);
}

std::vector<std::string> QtUi::open_files(const OpenRequest& request) {
  const QString title = qtext(request.title);
  const bool multi = request.multi;
  return gui_.run<std::vector<std::string>>(
      [this, title, multi] {
        OpenDialog dialog(owner_, title, multi);
        std::vector<std::string> chosen;
        if (dialog.exec() == QDialog::Accepted)
          for (const QString& path : dialog.selectedFiles()) chosen.push_back(pc_path(path));
        return chosen;
      },
      {});
}

std::optional<std::string> QtUi::save_file(const SaveRequest& request) {
  const QString title = qtext(request.title);
  const QString preset = qpath(request.preset);
  return gui_.run<std::optional<std::string>>(
      [this, title, preset]() -> std::optional<std::string> {
        QFileDialog dialog(owner_, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The handlers ask about overwriting themselves where it matters.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // A preset with a folder starts there; a bare name (no PC folder chosen yet) starts in
        // the folder of the last save, else the home folder, never the program's own.
        if (!preset.contains(QLatin1Char('/')))
          dialog.setDirectory(last_save_folder_.isEmpty() ? QDir::homePath() : last_save_folder_);
        if (!preset.isEmpty()) dialog.selectFile(preset);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        last_save_folder_ = QFileInfo(dialog.selectedFiles().front()).absolutePath();
        return pc_path(dialog.selectedFiles().front());
      },
      std::nullopt);
}

int QtUi::show_size_dialog(SizeDialog& dialog) {
  return gui_.run<int>([this, &dialog] { return size_dialog_.show_for(dialog); }, SizeDialogWindow::kClosed);
}

void QtUi::process_messages() {
  if (hooks_.process_messages) hooks_.process_messages();
}

void QtUi::quit(int code) {
  if (hooks_.quit) hooks_.quit(code);
}

}  // namespace vem::gui
