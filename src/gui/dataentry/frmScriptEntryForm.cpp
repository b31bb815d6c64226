/*
 * Builds a modal window that shows a script's HTML in a text browser above a Close button. Execute
 * creates it on the stack, runs it until the user closes it and returns an empty text either way.
 */
#include "gui/dataentry/frmScriptEntryForm.h"

#include "gui/shell/DialogParent.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {

namespace {

constexpr int kSmallestSide = 200;

}  // namespace

QString TfrmScriptEntryForm::Execute(const QString& caption, const QString& html, int width,
                                     int height) {
  const QCoreApplication* app = QCoreApplication::instance();
  // Widgets need a QApplication and its thread, so a console application, a worker thread or a
  // process without an application object gets the empty text at once.
  if (!app || QThread::currentThread() != app->thread() || !app->inherits("QApplication"))
    return {};
  TfrmScriptEntryForm window(caption, html, width, height,
                             WindowFromHandle(GetDialogParentHandle()));
  window.exec();
  return {};
}

TfrmScriptEntryForm::TfrmScriptEntryForm(const QString& caption, const QString& html, int width,
                                         int height, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmScriptEntryForm"));
  setWindowTitle(caption);
  browser_ = new QTextBrowser(this);
  // A script's page stays inside the window: links open nothing.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  browser_->setHtml(html);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_, 1);
  layout->addWidget(buttons);
  // A missing or tiny size is raised: 0 by 500 opens as 200 by 500.
  resize(std::max(width, kSmallestSide), std::max(height, kSmallestSide));
}

}  // namespace kp
