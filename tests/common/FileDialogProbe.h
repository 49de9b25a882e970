#pragma once
// Reads a file dialog while it is up, as a user sees it: its title, its list's column titles and
// every entry's texts, which texts are English, and which text does not fit its column (the
// toolkit would cut it with "…"): a column must be as wide as its title's and each entry's text
// needs, by the list's own measure of them (font metrics, icon and margins), and show whole within
// the list's width, without scrolling. A picture of the
// dialog goes to screens/<Screen>.png. Allowed: words that are no English to translate (names of
// file formats and their extensions).
#include "DialogUp.h"
#include "EnglishWords.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeView>


struct TFileListShown {
  QString Title;
  QStringList Headers;
  std::vector<QStringList> Rows;  // each entry's texts, column by column
  QStringList Cut;                // "column: text (needs n, has m)" for each text that does not fit
  QStringList English;            // texts of the dialog and of its list that hold English
  bool Saved = false;             // the picture
};

// The dialog's list in Folder, where the user goes to (a folder the dialog has not listed yet),
// read once the toolkit has listed it and given every entry its date: the listing, and then each
// entry's details, come from a thread of the toolkit's. The bound only ends a wait that would
// never end.
inline TFileListShown ReadFileList(QFileDialog* Dialog, const QString& Folder, const QString& Screen,
                                   const QStringList& Allowed = {}) {
  TFileListShown shown;
  shown.Title = Dialog->windowTitle();
  auto* view = Dialog->findChild<QTreeView*>();
  auto* files = Dialog->findChild<QFileSystemModel*>();
  if (!view || !files) return shown;
  bool listed = false;
  QObject::connect(files, &QFileSystemModel::directoryLoaded, Dialog,
                   [&listed, Folder](const QString& Path) { listed = listed || QDir(Path) == QDir(Folder); });
  Dialog->setDirectory(Folder);
  QAbstractItemModel* model = view->model();
  auto complete = [&] {
    const QModelIndex root = view->rootIndex();
    if (!listed || model->rowCount(root) == 0) return false;
    for (int r = 0; r < model->rowCount(root); ++r)
      if (model->index(r, 3, root).data().toString().isEmpty()) return false;
    return true;
  };
  QElapsedTimer wait;
  wait.start();
  while (!complete() && wait.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The columns follow the rows on the next turn of the loop.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  const QModelIndex root = view->rootIndex();
  QHeaderView* header = view->header();
  auto fits = [&](int column, const QString& text, int needed) {
    const int has = header->sectionSize(column);
    if (needed > has) shown.Cut << QStringLiteral("%1: %2 (needs %3, has %4)").arg(column).arg(text).arg(needed).arg(has);
  };
  for (int c = 0; c < model->columnCount(root); ++c) {
    if (header->isSectionHidden(c)) continue;
    // The column shows whole in the list's width, not only after scrolling.
    if (header->sectionPosition(c) + header->sectionSize(c) > view->viewport()->width())
      shown.Cut << QStringLiteral("%1: ends at %2, beyond the list's %3")
                       .arg(c)
                       .arg(header->sectionPosition(c) + header->sectionSize(c))
                       .arg(view->viewport()->width());
    const QString title = model->headerData(c, Qt::Horizontal).toString();
    shown.Headers << title;
    fits(c, title, header->sectionSizeHint(c));
    if (HasLatinWord(title, Allowed)) shown.English << title;
  }
  for (int r = 0; r < model->rowCount(root); ++r) {
    QStringList row;
    for (int c = 0; c < model->columnCount(root); ++c) {
      if (header->isSectionHidden(c)) continue;
      const QModelIndex cell = model->index(r, c, root);
      const QString text = cell.data().toString();
      row << text;
      fits(c, text, view->sizeHintForIndex(cell).width());
      // The names are the user's own; the other columns are the program's words.
      if (c > 0 && HasLatinWord(text, Allowed)) shown.English << text;
    }
    shown.Rows.push_back(row);
  }
  shown.English << EnglishShown(Dialog, Allowed);
  QDir().mkpath(QStringLiteral("screens"));
  shown.Saved = Dialog->grab().save(QStringLiteral("screens/%1.png").arg(Screen));
  return shown;
}
