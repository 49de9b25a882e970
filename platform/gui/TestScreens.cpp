/*
 * Gives Qt's offscreen platform a chosen set of monitors. ConfigureOffscreenScreens writes them as
 * JSON to a temp file and points QT_QPA_PLATFORM at it; RemoveOffscreenScreensFile deletes the
 * file and sets the plain platform name again. The two share the path in ScreensFile, which is
 * empty while there is nothing to remove.
 */
#include "gui/TestScreens.h"

#include "gui/QtBridge_p.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
QString& ScreensFile() {
  static QString path;
  return path;
}
}  // namespace

bool ConfigureOffscreenScreens(const std::vector<TRect>& Screens) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // An unset variable is accepted, and so is a value that goes on after the name, such as
  // "offscreen:...".
  if (platform && std::strncmp(platform, "offscreen", 9) != 0) return false;
  QJsonArray screens;
  int n = 0;
  for (const TRect& r : Screens) {
    QJsonObject s;
    s["name"] = QStringLiteral("OFFSCREEN%1").arg(++n);
    s["x"] = r.Left;
    s["y"] = r.Top;
    s["width"] = r.Width();
    s["height"] = r.Height();
    s["logicalDpi"] = 96;
    s["logicalBaseDpi"] = 96;
    s["dpr"] = 1;
    screens.append(s);
  }
  QJsonObject config;
  config["screens"] = screens;
  // The process id keeps test programs that run at the same time from sharing a file.
  const QString path = QDir::temp().filePath(QStringLiteral("kelm_screens_%1.json").arg(getpid()));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(QJsonDocument(config).toJson());
  f.close();
  // Recorded only after the file was opened and written, so a failed open leaves no new path to
  // remove.
  ScreensFile() = path;
  setenv("QT_QPA_PLATFORM", BytesFromText(FromQString("offscreen:configfile=" + path)).c_str(), 1);
  return true;
}

void RemoveOffscreenScreensFile() {
  if (ScreensFile().isEmpty()) return;
  QFile::remove(ScreensFile());
  ScreensFile().clear();
  // A program this one starts must not be sent after the file.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
