#pragma once
// Helpers of the window tests: answering a modal dialog as a person would, and running work on
// the worker that owns the Session.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "app/session.h"
#include "gui/app.h"

namespace vem::gui::test {

constexpr int kWaitMs = 20000;  // bound of every wait for the other thread

// Acts on the next modal widget once it is showing, while it lives (keep it in scope). The check
// repeats on a timer, so it finds a dialog that a nested event loop is running; it gives up
// after kWaitMs.
class [[nodiscard]] ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal && ++tries_ < kWaitMs / 10) return;
      timer_.stop();
      if (modal) act_(modal);
    });
    timer_.start();
  }

 private:
  std::function<void(QWidget*)> act_;
  QTimer timer_;
  int tries_ = 0;
};

inline std::unique_ptr<ModalAnswer> answer_modal(std::function<void(QWidget*)> act) {
  return std::make_unique<ModalAnswer>(std::move(act));
}

// Answers the next message box with OK and keeps its text.
inline std::unique_ptr<ModalAnswer> answer_message_box(QString& text) {
  return answer_modal([&text](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    QVERIFY(box);
    text = box->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
}

// Answers every message box that shows while it lives, Yes where one is asked and OK otherwise,
// and keeps their texts in order: for a run of boxes, each shown from inside the last one's turn.
class [[nodiscard]] BoxAnswers {
 public:
  BoxAnswers() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      texts << box->text();
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      QTest::mouseClick(yes ? yes : box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    timer_.start();
  }
  QStringList texts;

 private:
  QTimer timer_;
};

// Runs fn on the worker (in turn after the jobs already queued) and waits for it.
inline bool on_worker(App& app, std::function<void(Session&)> fn) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  app.worker().post_task([fn = std::move(fn), done](Session& s) {
    fn(s);
    done->store(true);
  });
  return QTest::qWaitFor([&] { return done->load(); }, kWaitMs);
}

// Waits until every job queued so far has run.
inline bool settle(App& app) {
  return on_worker(app, [](Session&) {});
}

}  // namespace vem::gui::test
