#pragma once
// Finding English in a window meant to speak Chinese: the texts a user reads on it (its title,
// labels, buttons, tool tips, group boxes, tabs, the entries of its lists) that hold a word of
// Latin letters.
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>

#include <algorithm>

// Names that are no English to translate: file formats, paper sizes ("DL") and units as a Chinese
// user writes them too.
inline const QStringList& NamesNotTranslated() {
  static const QStringList names{QStringLiteral("Excel"), QStringLiteral("PDF"), QStringLiteral("ANSI"),
                                 QStringLiteral("ISO"),   QStringLiteral("JIS"), QStringLiteral("mm"),
                                 QStringLiteral("cm"),    QStringLiteral("in"),  QStringLiteral("pt"),
                                 QStringLiteral("DL")};
  return names;
}

// Whether Text holds a word of two Latin letters or more ("(&S)" accelerators are single) that
// is neither among NamesNotTranslated() nor among Allowed (a test's printer names), in any case,
// nor in brackets after Chinese.
// A path ("/tmp/合同") names a folder, in no language.
inline bool HasLatinWord(const QString& Text, const QStringList& Allowed = {}) {
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
  static const QRegularExpression aside(QStringLiteral("\\([^()]*\\)"));
  if (Text.startsWith(QLatin1Char('/'))) return false;
  // A Chinese name may give the English one beside it, in brackets: "美国信纸 (Letter)".
  QString text = Text;
  if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; })) text.remove(aside);
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString w = it.next().captured();
    if (!NamesNotTranslated().contains(w, Qt::CaseInsensitive) && !Allowed.contains(w, Qt::CaseInsensitive)) return true;
  }
  return false;
}

// The texts Window shows (itself and the children it shows) that hold English.
inline QStringList EnglishShown(QWidget* Window, const QStringList& Allowed = {}) {
  QStringList english;
  auto check = [&](const QString& text) {
    if (HasLatinWord(text, Allowed)) english << text;
  };
  check(Window->windowTitle());
  for (QWidget* w : Window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(Window)) continue;
    check(w->toolTip());
    if (auto* l = qobject_cast<QLabel*>(w)) check(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) check(g->title());
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) check(t->tabText(i));
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) check(c->itemText(i));
  }
  return english;
}
