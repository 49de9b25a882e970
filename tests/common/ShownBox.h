#pragma once
// Reads a message box while it is up on the screen: its title, its buttons' captions and its
// width, as a user sees them; the box is then closed.
#include "core/System.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <vector>

struct TShownBox {
  String Text;
  String Title;
  std::vector<String> Buttons;  // in the order the box lays them out
  int Width = -1;                // of its frame
};

// The box that Show puts up, read from the box while it is shown; Show returns when the box
// closes. A call that shows no box leaves the result empty (and returns on its own).
inline TShownBox BoxShownBy(const std::function<void()>& Show) {
  TShownBox shown;
  QTimer t;
  t.setInterval(20);
  QObject::connect(&t, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      shown.Text = box->text().toStdString();
      shown.Title = box->windowTitle().toStdString();
      for (QAbstractButton* b : box->buttons()) shown.Buttons.push_back(b->text().toStdString());
      shown.Width = box->frameGeometry().width();
      box->done(0);
      t.stop();
    }
  });
  t.start();
  Show();
  return shown;
}
