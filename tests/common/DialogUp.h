#pragma once
// Acting on a modal dialog as soon as it is up, inside its own loop, as a person would: the
// toolkit's dialogs (a file dialog, a message box, the print dialog) have no script to answer
// them. A guard closes whatever modal window is up instead after a minute, so a test that never
// meets its dialog ends rather than waiting for a person.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

// Runs Fn on the modal window once Is says it is the one.
inline void WhenModalUp(std::function<bool(QWidget*)> Is, std::function<void(QWidget*)> Fn) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, Is, Fn, started] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && Is(w)) {
      timer->stop();
      timer->deleteLater();
      Fn(w);
    } else if (started->elapsed() > 60000) {
      timer->stop();
      timer->deleteLater();
      if (w) w->close();
    }
  });
  timer->start();
}

// The modal dialog of class W.
template <class W> void WhenDialogUp(std::function<void(W*)> Fn) {
  WhenModalUp([](QWidget* w) { return qobject_cast<W*>(w) != nullptr; }, [Fn](QWidget* w) { Fn(qobject_cast<W*>(w)); });
}

// The toolkit's dialog of class ClassName (one whose header a test does not see).
inline void WhenToolkitDialogUp(const char* ClassName, std::function<void(QDialog*)> Fn) {
  WhenModalUp([ClassName](QWidget* w) { return qobject_cast<QDialog*>(w) && w->inherits(ClassName); },
              [Fn](QWidget* w) { Fn(qobject_cast<QDialog*>(w)); });
}
