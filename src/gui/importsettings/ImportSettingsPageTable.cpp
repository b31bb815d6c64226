/*
 * Builds the ordered list of pages from which the window creates its source tabs and its section
 * tree. Two small builders, one for source tabs and one for sections, fill the rows, and a row
 * holds a maker function, so no page object exists until the window calls it with its state and a
 * parent. The parent widget then owns the page through Qt. A row given no maker falls back to a
 * page that shows just the caption.
 */
#include "gui/importsettings/ImportSettingsPageTable.h"

#include "gui/importsettings/ConnectionPage.h"
#include "gui/importsettings/MultiSourcePage.h"
#include "gui/importsettings/TestImportPage.h"
#include "gui/importsettings/pages/BatchPrintingPage.h"
#include "gui/importsettings/pages/DataFieldsPage.h"
#include "gui/importsettings/pages/EventsPage.h"
#include "gui/importsettings/pages/LabelPrintDataPage.h"
#include "gui/importsettings/pages/OtherPage.h"
#include "gui/importsettings/pages/ProcessImportedDataPage.h"
#include "gui/importsettings/pages/ReadingPage.h"
#include "gui/importsettings/pages/RecognitionPage.h"
#include "gui/importsettings/pages/RecordDetailsPage.h"
#include "gui/importsettings/pages/ScriptPage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kp {

namespace {

// The lambda captures nothing, so one maker can serve several windows; the page belongs to the
// parent passed in.
template <class TPage>
TImportSettingsPageMaker Make() {
  return [](TImportSettingsEditState& state, QWidget* parent) -> TImportSettingsPage* {
    return new TPage(state, parent);
  };
}

// The caption is captured by value, because the maker outlives the call that created it.
TImportSettingsPageMaker Placeholder(const QString& caption) {
  return [caption](TImportSettingsEditState& state, QWidget* parent) -> TImportSettingsPage* {
    return new TPlaceholderPage(state, caption, parent);
  };
}

}  // namespace

TPlaceholderPage::TPlaceholderPage(TImportSettingsEditState& state, const QString& caption,
                                   QWidget* parent)
    : TImportSettingsPage(state, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(caption, this);
  title->setObjectName(QStringLiteral("lblPlaceholderCaption"));
  QFont font = title->font();
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title);
  layout->addStretch(1);
}

const std::vector<TImportSettingsPageRow>& ImportSettingsPageTable() {
  // Built on the first call and then kept for the life of the program. The window stores the
  // addresses of these rows beside its pages, so the vector must not change once built.
  static const std::vector<TImportSettingsPageRow> rows = [] {
    // The visibility rule is a pointer to member, so a row can name a flag before there is a
    // TControlsVisibility to read it from.
    const auto source = [](const char* name, const char* caption,
                           bool TControlsVisibility::*visible, TImportSettingsPageMaker make) {
      const QString text = QString::fromUtf8(caption);
      return TImportSettingsPageRow{name,    text,    ippSource,
                                    visible, nullptr, make ? std::move(make) : Placeholder(text)};
    };
    const auto section = [](const char* name, const char* caption, const char* parent,
                            TImportSettingsPageMaker make) {
      const QString text = QString::fromUtf8(caption);
      return TImportSettingsPageRow{name,    text,   ippSection,
                                    nullptr, parent, make ? std::move(make) : Placeholder(text)};
    };
    // The order matters beyond display: a parent section must stand before its children, because
    // the window looks for the parent among the tree items it has already made. "Record details"
    // therefore follows "Label print data"; placed earlier it would become a top node.
    return std::vector<TImportSettingsPageRow>{
        source("tsConnectionSettings", "Connection", nullptr, Make<TConnectionPage>()),
        source("tsDataLoadOther", "Reading", &TControlsVisibility::readingPage,
               Make<TReadingPage>()),
        source("tsPascalScript", "Script", &TControlsVisibility::scriptPage, Make<TScriptPage>()),
        source("tsRecognition", "Recognition", &TControlsVisibility::recognitionPage,
               Make<TRecognitionPage>()),
        source("tsDataFieldList", "Data fields", nullptr, Make<TDataFieldsPage>()),
        source("tsDataProcessing", "Process imported data", nullptr,
               Make<TProcessImportedDataPage>()),
        source("tsEvents", "Events", nullptr, Make<TEventsPage>()),
        source("tsBatchPrinting", "Batch printing", nullptr, Make<TBatchPrintingPage>()),
        section("tsRulesFormultipleSources", "Multi-source configuration", nullptr,
                Make<TMultiSourcePage>()),
        section("tsAddToLabelPrintData", "Label print data", nullptr, Make<TLabelPrintDataPage>()),
        section("tsRecordDetails", "Record details", "tsAddToLabelPrintData",
                Make<TRecordDetailsPage>()),
        section("tsOther", "Other", nullptr, Make<TOtherPage>()),
        section("tsTestLoad", "Test import", nullptr, Make<TTestImportPage>()),
    };
  }();
  return rows;
}

}  // namespace kp
