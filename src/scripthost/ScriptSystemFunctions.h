// The script API on the world around the run: files, printers and label folders, printing,
// tasks, HTTP, waiting, dialogs and the progress window. Each function raises TException with
// its error text.
#pragma once

#include "scripthost/ScriptRunState.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kp {

class TListOfRecords;

// The arguments of one HTTP request of a script.
struct THTTPRequestArgs {
  QString URI;
  QString RequestType;          // "post" (any case) posts; anything else gets
  QStringList RequestDataList;  // form fields, or a JSON body's first line
  QStringList CustomHeaders_Names;
  QStringList CustomHeaders_Values;
  QString AcceptString;
  QString Encoding;   // empty: "utf-8"
  QString UserAgent;  // empty: the network settings' user agent
  bool HandleRedirects = true;
  int RedirectMaximum = 5;
  int ConnectTimeout = 0;  // ms; 0: the client's default
  int ReadTimeout = 0;     // ms
  bool IsBasicAuth = false;
  QString BasicAuth_Name;
  QString BasicAuth_Pass;
  QString requestContentType;
};

class TScriptSystemFunctions : public virtual TScriptRunState {
 public:
  // Files, printers, labels, tasks and the network.
  QString FuncLoadTextFromFile(const QString& path, const QString& encoding);
  void FuncSaveTextToFile(const QString& text, const QString& path, const QString& encoding);
  static QString FuncPrinters();
  void FuncGetPrinterNames(QStringList& printerNames);
  QString FuncLabelTemplates(const QString& folder);
  void FuncPrintLabels(const TListOfRecords* listOfRecords, const QString& templateLocation,
                       const QString& printerName, const QString& printToFilePath, bool enableUI,
                       bool showSettingsBeforePrint, bool showModal);
  // Tasks run for a person: where nobody may be asked (the print server) the call does nothing.
  void FuncPerformTask(const QString& taskLocation);
  QString FuncHTTPRequest(const THTTPRequestArgs& args, int& responseCode);
  void FuncSleep(int delayMs);

  // Dialogs and the progress window. OnClose callbacks make a dialog modeless (answer 0).
  using TInputCallback = std::function<void(int answer, const QString& value)>;
  using TSelectCallback = std::function<void(int answer, int selectedIndex)>;
  int FuncShowMessage(const QString& caption, const QString& msg, int btns, int time, int defBtn,
                      int icon);
  int FuncShowInput(QString& val, const QString& caption, const QString& msg, bool isPassword,
                    bool gs1Mode, bool dontTrim, TInputCallback onClose = {});
  int FuncShowSelect(int& selectedIndex, const QString& caption, const QString& msg,
                     const QStringList& items, TSelectCallback onClose = {});
  QString FuncShowEntryForm(const QString& caption, const QString& html, int width, int height);
  void FuncProgressShow(const QString& title, const QString& caption, bool showCancelButton);
  bool FuncProgressIsShowing();
  void FuncProgressClose();
  void FuncProgressSetCaption(const QString& caption);
  QString FuncProgressGetCaption();
  void FuncProgressSetMaxAndMinPosition(int max, int min);
  void FuncProgressSetPosition(int position);

 protected:
  ~TScriptSystemFunctions() = default;
  // The end of a run: closes the progress window the script left open.
  void CloseScriptProgressWindow();

 private:
  quintptr progressWindow_ = 0;  // the progress window the script opened; 0 for none
};

}  // namespace kp
