/*
 * Delivers raw bytes to a file or to a print queue. SendRawJob looks at the file name first, then
 * at the replaceable runner in RunnerSlot, and runs lp itself when that slot is empty. Failures
 * reach the caller as exceptions.
 */
#include "print/RawJob.h"
#include "core/UserTexts.h"
#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "core/SysUtils.h"
#include "gui/QtBridge_p.h"

#include <QProcess>

namespace {

// No shell between us and the spooler: the printer name and title are arguments, never text
// a shell would read.
void SpoolWithLp(const String& Printer, const String& Title, const std::string& Data) {
  QProcess lp;
  lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), ToQString(Printer), QStringLiteral("-t"), ToQString(Title),
                                   QStringLiteral("-o"), QStringLiteral("raw")});
  if (!lp.waitForStarted(10000)) throw EPrinter(SSpoolerNotStarted);
  lp.write(Data.data(), qint64(Data.size()));
  // lp reads its input to the end, so without this it would keep waiting for data until the 60
  // seconds below ran out.
  lp.closeWriteChannel();
  if (!lp.waitForFinished(60000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
    // The spooler's words, bytes from another program.
    const QByteArray said = lp.readAllStandardError();
    throw EPrinter(Format(SSpoolerRefused,
                          {Printer, Trim(TextFromBytes(std::string_view(said.constData(), std::size_t(said.size()))))}));
  }
}

// The static is built on first use, so a runner can be set even during another file's static
// initialisation.
TRawJobRunner& RunnerSlot() {
  static TRawJobRunner runner;
  return runner;
}

}  // namespace

TRawJobRunner SetRawJobRunner(TRawJobRunner Runner) {
  TRawJobRunner old = std::move(RunnerSlot());
  RunnerSlot() = std::move(Runner);
  return old;
}

void SendRawJob(const String& Printer, const String& Title, const std::string& Data, const String& File) {
  if (!File.empty()) {
    try {
      WriteFileAtomic(File, Data);
    } catch (const EFCreateError& e) {
      throw EFCreateError(Format(SCannotCreateFile, {File, FileErrorReason(e)}));
    }
    // A job written to a file never reaches the runner.
    return;
  }
  if (RunnerSlot()) RunnerSlot()(Printer, Title, Data);
  else SpoolWithLp(Printer, Title, Data);
}
