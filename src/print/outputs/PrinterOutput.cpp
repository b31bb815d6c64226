/*
 * Prints the listed pages in order on the printers their settings name and returns an error text,
 * empty on success. The page loop keeps one printer and one document open and replaces them when
 * the printer name or the kind of template changes; drawn pages get a painter, printer-language
 * pages go label by label through WritePageDirectToPrinter. Errors leave the loop as exceptions
 * raised by Check or as a text in the result, and both meet behind it, where the last document is
 * ended or aborted. A document must be ended before its printer is dropped, since dropping the
 * printer aborts an open one.
 */
#include "print/outputs/PrinterOutput.h"

#include "foundation/CodePages.h"
#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/MemoryMetrics.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"
#include "print/job/PrintObject.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/outputs/PrintSpooler.h"
#include "print/outputs/PrinterFile.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrinterList.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/Design.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <thread>

namespace kp {

namespace {

// A raw write that takes no byte is tried again this often, this far apart, before the page
// fails: a spooler that keeps taking nothing must not hold the print for ever.
constexpr int kIdleWriteTries = 50;
// With 50 tries there are 49 pauses of 20 ms between them, so a page fails after about one second
// in which no byte was taken.
constexpr std::chrono::milliseconds kIdleWritePause(20);

QString CancelText() {
  return LangConst("cMsg238") + QStringLiteral(" (") + LangConst("cMsg241") + QStringLiteral(").");
}

// The program's name and the milliseconds since the system started.
QString DocumentName() {
  // The steady clock does not jump back when the system time is set, so a later document never
  // gets a lower number.
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  return kProgramDisplayName + u'-' + QString::number(ticks);
}

int PrinterLanguageCodePage() {
  const TAppSettings* settings = AppSettings();
  if (settings == nullptr) return kAnsiCodePage;
  // Zero means that the user chose no encoding; the program's ANSI code page then applies.
  const quint32 chosen = settings->UserSettings.PrinterLanguageEncoding;
  return chosen != 0 ? static_cast<int>(chosen) : static_cast<int>(settings->AnsiCodePage);
}

// Turns the error texts of the spooler calls into exceptions, so that one catch block handles them
// together with what evaluation and drawing throw.
void Check(const QString& error) {
  if (!error.isEmpty()) throw TException(error);
}

// Each label of a printer-language page as one raw page of the open document: its design's
// printer script evaluated for the label's record, in the user's code page. Error text.
QString WritePageDirectToPrinter(IOutputJob& job, ISpoolPrinter& printer, int pageIndex) {
  // A cancel left from an earlier page would stop this one at its first label.
  job.ClearPageCancel();
  if (job.PageCount() == 0) return {};
  // An index outside the job moves to the nearest page: with three pages, 7 becomes 2 and -1
  // becomes 0.
  pageIndex = std::clamp(pageIndex, 0, job.PageCount() - 1);
  TPrintPage& page = job.Page(pageIndex);
  try {
    const int codePage = PrinterLanguageCodePage();
    // Stands in for the record of labels that have none, so that the evaluation gets a record in
    // each case.
    TDataRec noRecord;
    for (const TPlacedLabel& label : page.Labels) {
      // Looked at between labels only, so a cancel does not cut a label in two. It ends the page
      // without an error text.
      if (ProgressCancelRequested() || job.PageCancelled()) break;
      // The template's design and the label's record: no copy of the label is needed.
      const TVisualDesign* design = label.SourceDesign();
      const QString script = design ? design->Source->PrinterScript() : QString();
      TResult evaluation;
      TDataRec* record = label.Record() ? label.Record() : &noRecord;
      EvaluateContent(script, record, nullptr, GetContentTypeOfText(script), nullptr, nullptr,
                      evaluation);
      // The value of a failed evaluation is no label: the label fails before a byte is sent.
      if (!evaluation.IsOk()) throw TException(evaluation.ErrS);
      const QString text = evaluation.Val.toString();
      Check(printer.StartPage());
      const QByteArray bytes = UnicodeToCodePage(text, codePage);
      // No bytes from a text that has characters means that the conversion failed. A script that
      // gives an empty text is no error: its page is begun and ended without data.
      if (bytes.isEmpty() && !text.isEmpty())
        throw TException(
            QStringLiteral("The text cannot be written in the code page %1.").arg(codePage));
      qint64 done = 0;
      int idleTries = 0;
      // The spooler may take less than it is offered, so the rest is offered again: when it takes
      // 600 of 1000 bytes, the next call starts at byte 600 with 400 left.
      while (done < bytes.size()) {
        qint64 written = 0;
        Check(printer.WritePrinter(bytes.constData() + done, bytes.size() - done, written));
        if (written > 0) {
          // The limit keeps the position inside the data even if more bytes are reported than were
          // offered.
          done += std::min(written, bytes.size() - done);
          // Only tries in a row count; one byte taken starts the count again.
          idleTries = 0;
          continue;
        }
        if (++idleTries >= kIdleWriteTries)
          throw TException(QStringLiteral("The printer took no data (%1 of %2 bytes written).")
                               .arg(done)
                               .arg(bytes.size()));
        std::this_thread::sleep_for(kIdleWritePause);
      }
      Check(printer.EndPage());
    }
  } catch (...) {
    const QString error = CurrentExceptionMessage();
    if (IsDebugLogLevel())
      AddToLog(QStringLiteral("debug::printDirectToPrinter::error=") + error, lmtError);
    return error;
  }
  return {};
}

}  // namespace

QString TPrinterOutput::Print(IOutputJob& job, const QList<int>& pageNumberList,
                              QStringList& /*savedFilePathList*/) const {
  IPrintSpooler& spooler = job.Spooler();
  const int pageCount = static_cast<int>(pageNumberList.size());
  // Gives null for a page number outside the job, so that job.Page is not called with it; the loop
  // below skips such pages.
  const auto settingsOf = [&job](int index) -> TPrintSettings* {
    if (index < 0 || index >= job.PageCount()) return nullptr;
    return PageSettings(job.Page(index));
  };

  QString printerNames;
  QString previousName;
  for (int i = 0; i < pageCount; ++i) {
    const TPrintSettings* ps = settingsOf(pageNumberList[i]);
    const QString name = ps ? ps->PrinterName() : QString();
    // Only neighbours are merged: pages on A, A, B, A are listed as 'A','B','A'. The test for the
    // first page lets an empty name at the start be listed too.
    if (i > 0 && name == previousName) continue;
    if (!printerNames.isEmpty()) printerNames += u',';
    printerNames += u'\'' + name + u'\'';
    previousName = name;
  }
  RegisterUsage(QStringLiteral("printToPrinter::begin::printerName=") + printerNames);
  const bool detailedLog = IsDebugLogLevel();
  if (detailedLog) LogMemoryMetrics();

  QString result;
  int labelsDrawn = 0;
  int pagesBegun = 0;
  bool completed = false;
  job.BeginOutput();
  ClearProgressCancel();
  // Declared outside the block that owns the printer, so that the temporary files of a simulation
  // are removed after the printer using them is closed.
  TPrinterFile printerFile(job);
  {
    TOutputProgress progress(job.EnableUI(), LangConst("cMsg241"), pageCount);
    std::unique_ptr<ISpoolPrinter> printer;
    QString currentPrinter;
    bool documentOpen = false;
    TTemplateType documentKind = ttUnknown;

    try {
      // Lives outside the loop so that a full run can be told from one that a break ended early.
      int n = 0;
      for (; n < pageCount; ++n) {
        const int index = pageNumberList[n];
        // Counts skipped pages too, which keeps the progress in step with the length of the page
        // list.
        ++pagesBegun;
        TPrintSettings* ps = settingsOf(index);
        if (ps == nullptr || TPrintSettings::GetPrinterType(ps->PrinterName()) != printPrinter)
          continue;
        const QString printerName = ps->PrinterName();
        TPrintPage& page = job.Page(index);
        TVisualLabel& source = *PageTemplate(page);
        if (detailedLog) {
          AddToLog(QStringLiteral("debug::currentPrinter=") + printerName);
          AddToLog(QStringLiteral("debug::currentPageIndex=") + QString::number(index) +
                   QStringLiteral("::pageCount=") + QString::number(pageCount));
          LogMemoryMetrics();
        }
        progress.ShowPage(LangConst("cMsg241") + u' ' + printerName, QStringLiteral("\r\n"), index,
                          pagesBegun, LangConst("cMsg241"));
        if (ProgressCancelRequested()) {
          result = CancelText();
          break;
        }
        const TTemplateType pageKind = source.TemplateType();
        // Meta and unknown templates produce no output here.
        if (pageKind != ttNormal && pageKind != ttPrinterLanguage) continue;
        if (printerName.trimmed().isEmpty() || !IsPrinterInstalledInList(printerName)) {
          const QString reason =
              printerName.trimmed().isEmpty()
                  ? LangConst("cMsg240")
                  : QStringLiteral("The printer \"%1\" is not installed.").arg(printerName);
          result = reason + QStringLiteral("\r\n") + LangConst("cMsg107") + QStringLiteral(" \"") +
                   source.GetName() + u'"';
          break;
        }

        // Drawn pages on A, then raw pages on A, then raw pages on B make three documents. A
        // change of kind needs the printer opened anew as well, because the kind is fixed when it
        // is opened.
        if (printerName != currentPrinter || (documentOpen && documentKind != pageKind)) {
          if (documentOpen) {
            // Cleared before the call, so that a failure here does not make the code behind the
            // loop end the same document again.
            documentOpen = false;
            const QString ended = printer->EndDoc();
            // The printer is closed before the check, which may throw.
            printer.reset();
            Check(ended);
          }
          printer.reset();
          const TSpoolDocumentKind kind = pageKind == ttNormal ? sdkDrawn : sdkRaw;
          Check(spooler.OpenPrinter(*ps, kind, printer));
          currentPrinter = printerName;

          QString outputFile;
          bool append = false;
          if (!printerFile.NextDocument(*ps, outputFile, append)) {
            // Cancelling the save dialog cancels the whole run. No document is open at this point,
            // so the code behind the loop only closes the printer.
            RequestProgressCancel();
            result = CancelText();
            break;
          }
          Check(printer->StartDoc(DocumentName(), outputFile, append));
          documentOpen = true;
          documentKind = pageKind;
        }

        if (pageKind == ttNormal) {
          Check(printer->StartPage());
          QPainter* painter = printer->PagePainter();
          if (painter == nullptr) throw TException(QStringLiteral("The page has no device."));
          // With 600 in SaveAsImages_DPI and a DpiX of 300 the scale is 2: the page is drawn with
          // factor 2 through a painter shrunk by 0.5, so it keeps its size on the device. A DpiX
          // of zero gives 1, which avoids the division.
          const double scale =
              ps->DrawParams.DpiX > 0 ? double(ps->SaveAsImages_DPI) / ps->DrawParams.DpiX : 1;
          painter->save();
          if (scale > 0 && scale != 1) painter->scale(1 / scale, 1 / scale);
          job.DrawPage(*painter, index, labelsDrawn, static_cast<float>(scale > 0 ? scale : 1), 0,
                       0, false);
          painter->restore();
          Check(printer->EndPage());
        } else {
          // The first label's design decides whether the page sends anything; without a script
          // there the page is passed over and the document stays open.
          const TVisualDesign* design = page.Labels.front().SourceDesign();
          if (design && !design->Source->PrinterScript().isEmpty()) {
            const QString error = WritePageDirectToPrinter(job, *printer, index);
            if (!error.isEmpty()) {
              result = error;
              break;
            }
          }
        }
      }
      completed = n == pageCount && result.isEmpty();
    } catch (...) {
      result = CurrentExceptionMessage();
    }

    // After an error a drawn document is aborted, so the queue prints none of it. A raw document
    // is ended even then, so the labels already handed over are still printed.
    if (printer && documentOpen) {
      const bool drawn = documentKind == ttNormal;
      QString error;
      try {
        if (drawn && !result.isEmpty()) {
          error = printer->AbortDoc();
          if (!error.isEmpty()) result = QStringLiteral("AbortDocError::") + error;
        } else {
          error = printer->EndDoc();
          if (!error.isEmpty()) result = QStringLiteral("EndDocError::") + error;
        }
      } catch (...) {
        result = CurrentExceptionMessage() + QStringLiteral("::PTP01");
      }
    }
    try {
      printer.reset();
    } catch (...) {
      result = CurrentExceptionMessage() + QStringLiteral("::PTP02");
    }
    if (completed && result.isEmpty()) {
      if (detailedLog) {
        AddToLog(QStringLiteral("debug::printEnd"));
        LogMemoryMetrics();
      }
      // Reached only when the loop passed the whole list and closing brought no error, so a
      // cancelled or failed run leaves the last print time alone.
      SetLastPrintDateTimeNow();
    }
  }

  if (!result.isEmpty())
    RegisterUsage(QStringLiteral("printToPrinter::error::error=") + result, true);
  else
    RegisterUsage(QStringLiteral("printToPrinter::done::printed=") + QString::number(labelsDrawn));
  return result;
}

}  // namespace kp
