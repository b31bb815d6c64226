/*
 * Edits one stock layout in a modal window and writes it to a JSON file. Execute owns the layout
 * and the window works on it by reference, so edits need no copy back. The layout fills the sheet
 * page once, at opening; values return through ControlsToStockLayout, which runs for the page's
 * CopyToModel hook and before a save. A save can happen several times while the window is open,
 * and each success makes the saved file the new reference for name, folder and deletion.
 */
#include "gui/labelproperties/StockLayoutProperties.h"

#include "gui/labelproperties/SheetLayoutPage.h"

#include "foundation/Conversions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "gui/shell/FormPlacement.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UsageInfo.h"
#include "model/users/AccessRights.h"
#include "model/users/User.h"
#include "model/users/Users.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrintSettingsDevice.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>

#include <cmath>

namespace kp {

namespace {

const char* const kStockLayoutFormName = "StockLayoutProperties";

// Compares the GUID and not the name, so renaming the account changes nothing; a null user does
// not qualify.
bool IsBuiltInAdministrator(const TUser* user) {
  return user && user->Guid == QLatin1String(kAdministratorGuid);
}

// A new layout's paper in its unit: A4 for millimetres and centimetres, US Letter for inches.
void NewLayoutPaper(TStockLayout& layout) {
  switch (layout.UnitOfLength) {
    case uolInch:
      layout.PageSizeX = 8.5;
      layout.PageSizeY = 11;
      break;
    case uolCM:
      layout.PageSizeX = 21;
      layout.PageSizeY = 29.7;
      break;
    default:
      layout.PageSizeX = 210;
      layout.PageSizeY = 297;
  }
}

}  // namespace

QString TfrmStockLayoutProperties::Execute(QString& location, QWidget* owner) {
  if (!IsBuiltInAdministrator(CurrentUser())) {
    TResult rights;
    ReportInsufficientRights(false, rights);
    return {};
  }
  TStockLayout layout;
  layout.Location = location;
  // A path ending in a slash has no file name and means a new layout, as does a folder that exists
  // once its macros are expanded. Any other path is loaded as a file, including a missing folder
  // written without the slash.
  const bool isNew =
      QFileInfo(location).fileName().isEmpty() || QFileInfo(ExpandFolderMacros(location)).isDir();
  if (!isNew) {
    const QString error = layout.LoadFromFile(location);
    if (!error.isEmpty()) return error;
  } else {
    layout.Guid = NewGUIDText();
  }
  QString result;
  {
    TfrmStockLayoutProperties window(layout, isNew, owner);
    result = window.exec() == QDialog::Accepted ? QString() : kOperationCanceledByUser;
  }
  // Handed back after a cancel too, because Ctrl+Return may already have saved the layout under
  // another file name.
  location = layout.Location;
  return result;
}

// The order matters: the unit is set before the page is built on it, the page exists before its
// unit box is put in the form, and FirstActivation comes last because it fills the name field, the
// page and the Save button. The layout must outlive the window, which keeps a reference to it.
TfrmStockLayoutProperties::TfrmStockLayoutProperties(TStockLayout& layout, bool isNew,
                                                     QWidget* owner)
    : QDialog(owner), StockLayout(layout), IsNewElement(isNew) {
  setObjectName(QStringLiteral("frmStockLayoutProperties"));
  setWindowTitle(QStringLiteral("Layout"));
  UnitOfLengthClass.SetUnitOfLength(layout.UnitOfLength);
  if (!isNew) OriginName = ExtractFileNameOnly(layout.Location);

  Page = new TSheetLayoutPage(slwStockLayout, UnitOfLengthClass, this);
  Page->PresetLandscape = [this] { return StockLayout.OrientationIsLandscape; };
  // Reads the controls into the layout first, so the preview shows the current input. The layout
  // in memory therefore changes before any save; a cancel merely leaves the file as it was.
  Page->CopyToModel = [this] {
    ControlsToStockLayout();
    TStockLayoutPreviewData data;
    data.PageSize = QPointF(StockLayout.PageSizeX, StockLayout.PageSizeY);
    data.MarginLeft = static_cast<float>(StockLayout.LabelMarginLeft);
    data.MarginTop = static_cast<float>(StockLayout.LabelMarginTop);
    data.MarginRight = static_cast<float>(StockLayout.LabelMarginRight);
    data.MarginBottom = static_cast<float>(StockLayout.LabelMarginBottom);
    data.LabelSize = QPointF(StockLayout.LabelSizeX, StockLayout.LabelSizeY);
    data.LabelRadius = QPointF(StockLayout.LabelRadiusX, StockLayout.LabelRadiusY);
    data.Gaps = QPointF(StockLayout.GapX, StockLayout.GapY);
    data.LabelCountX = StockLayout.CountX;
    data.LabelCountY = StockLayout.CountY;
    return data;
  };
  Page->UnitChanged = [this] {
    // The layout keeps its own unit.
    StockLayout.UnitOfLength = UnitOfLengthClass.UnitOfLength();
  };

  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  connect(edName, &QLineEdit::textChanged, this, [this] { UpdateSaveEnabling(); });
  btnOK = new QPushButton(QStringLiteral("Save"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnDelete = new QLabel(QStringLiteral("<a href=\"delete\">Permanently delete layout</a>"), this);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  // A new layout has no file to delete, and one that carries a vendor name is not offered for
  // deletion when opened.
  btnDelete->setVisible(!isNew && StockLayout.VendorName.trimmed().isEmpty());
  connect(btnDelete, &QLabel::linkActivated, this, [this] { DeleteLayout(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Closes after a successful save. A mended name returns kOperationCanceledByUser, which keeps
  // the window open without an error message.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    const QString error = SaveStockLayout();
    if (error.isEmpty())
      accept();
    else if (error != kOperationCanceledByUser)
      ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
  });
  // Saves as the button does but leaves the window open, so work can go on with the saved file.
  auto* apply = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  apply->setObjectName(QStringLiteral("actApply"));
  connect(apply, &QShortcut::activated, this, [this] {
    const QString error = SaveStockLayout();
    if (!error.isEmpty() && error != kOperationCanceledByUser)
      ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
  });

  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("Name:"), edName);
  top->addRow(QStringLiteral("Unit:"), Page->cboxUnitOfLength);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDelete);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layoutBox = new QVBoxLayout(this);
  layoutBox->addLayout(top);
  layoutBox->addWidget(Page, 1);
  layoutBox->addLayout(buttons);
  resize(900, 640);
  // Follows resize, so that a stored placement takes precedence over the default 900 by 640.
  RestoreFormPlacement(*this, QString::fromLatin1(kStockLayoutFormName));
  RegisterUsage(QStringLiteral("stockLayoutProperties::show"));
  FirstActivation();
}

TfrmStockLayoutProperties::~TfrmStockLayoutProperties() = default;

void TfrmStockLayoutProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Page->RestartPreviewTimer();
}

// Accepting and rejecting a QDialog both end here, so the placement is stored whichever way the
// window closes.
void TfrmStockLayoutProperties::done(int result) {
  SaveFormPlacement(*this, QString::fromLatin1(kStockLayoutFormName));
  RegisterUsage(QStringLiteral("stockLayoutProperties::close"));
  QDialog::done(result);
}

void TfrmStockLayoutProperties::FirstActivation() {
  if (!FirstActivate) return;
  FirstActivate = false;
  if (IsNewElement) {
    NewLayoutPaper(StockLayout);
  } else {
    // Keeps textChanged quiet while the name is filled in; UpdateSaveEnabling runs at the end of
    // this method anyway.
    const QSignalBlocker blocker(edName);
    edName->setText(OriginName);
  }
  {
    const TSheetLayoutPage::THandlersOff off(*Page);
    // A stored layout opens with its own label size and gaps as manual values; a new one opens
    // with both boxes clear.
    Page->chbSetLabelSizeManually->setChecked(!IsNewElement);
    Page->chbSetLayoutGapManually->setChecked(!IsNewElement);
  }
  StockLayoutToControls();
  TPrintSettings standard;
  TPrintSettingsDevice(standard).FillStandartPageFormats();
  // The page is given a pointer to the member, not to the list in standard, which is gone when
  // this method returns.
  PageFormats.Assign(standard.StandartPageFormats);
  Page->SetPageFormats(&PageFormats);
  // Needed again although StockLayoutToControls has just called it, because at that time the page
  // had not yet been given this list of formats.
  Page->SyncPageFormatName();
  Page->UpdateLayoutEnabling();
  UpdateSaveEnabling();
}

void TfrmStockLayoutProperties::StockLayoutToControls() {
  const TSheetLayoutPage::THandlersOff off(*Page);
  // The unit and its number format come before the values, which are passed on unconverted: the
  // layout stores its lengths in its own unit.
  UnitOfLengthClass.SetUnitOfLength(StockLayout.UnitOfLength);
  Page->ApplyLengthFormat();
  Page->ShowUnitOfLength();
  Page->SetLandscape(StockLayout.OrientationIsLandscape);
  TSheetValues v;
  v.PaperWidth = StockLayout.PageSizeX;
  v.PaperHeight = StockLayout.PageSizeY;
  v.LabelWidth = StockLayout.LabelSizeX;
  v.LabelHeight = StockLayout.LabelSizeY;
  v.RadiusX = StockLayout.LabelRadiusX;
  v.RadiusY = StockLayout.LabelRadiusY;
  v.MarginLeft = StockLayout.LabelMarginLeft;
  v.MarginRight = StockLayout.LabelMarginRight;
  v.MarginTop = StockLayout.LabelMarginTop;
  v.MarginBottom = StockLayout.LabelMarginBottom;
  v.CountX = StockLayout.CountX;
  v.CountY = StockLayout.CountY;
  v.GapX = StockLayout.GapX;
  v.GapY = StockLayout.GapY;
  Page->SetValues(v);
  Page->SyncPageFormatName();
}

void TfrmStockLayoutProperties::ControlsToStockLayout() {
  const TSheetLayoutPage::THandlersOff off(*Page);
  const TSheetValues v = Page->Values();
  // Relies on the entries of the unit box standing in the order of the unit's ordinals.
  StockLayout.UnitOfLength = UnitOfLengthFromOrdinal(Page->cboxUnitOfLength->currentIndex());
  StockLayout.OrientationIsLandscape = Page->Landscape();
  // The spin boxes hold floating-point values, so the counts are rounded to the nearest whole
  // number: 2.6 becomes 3, where a plain cast would give 2.
  StockLayout.CountX = static_cast<int>(std::lround(Page->sedLabelLayout_HCount->value()));
  StockLayout.CountY = static_cast<int>(std::lround(Page->sedLabelLayout_VCount->value()));
  StockLayout.GapX = v.GapX;
  StockLayout.GapY = v.GapY;
  StockLayout.PageSizeX = v.PaperWidth;
  StockLayout.PageSizeY = v.PaperHeight;
  StockLayout.LabelSizeX = v.LabelWidth;
  StockLayout.LabelSizeY = v.LabelHeight;
  StockLayout.LabelRadiusX = v.RadiusX;
  StockLayout.LabelRadiusY = v.RadiusY;
  StockLayout.LabelMarginLeft = v.MarginLeft;
  StockLayout.LabelMarginRight = v.MarginRight;
  StockLayout.LabelMarginTop = v.MarginTop;
  StockLayout.LabelMarginBottom = v.MarginBottom;
}

// A layout with a vendor name can be saved from the button only under a different name, while the
// user's own can be saved under any. Spaces around the name do not count as a difference.
void TfrmStockLayoutProperties::UpdateSaveEnabling() {
  btnOK->setEnabled(StockLayout.VendorName.trimmed().isEmpty() ||
                    edName->text().trimmed() != OriginName);
}

// Checks the name, reads the controls, finds the folder and writes the file. The window's own
// record of name and state moves on only after the write has succeeded.
QString TfrmStockLayoutProperties::SaveStockLayout() {
  const QString name = edName->text().trimmed();
  if (name.isEmpty()) return LangConst("cLayoutName") + u' ' + LangConst("cMsg413") + u'.';
  if (HasInvalidFileNameChars(name)) {
    // Saving stops whatever the answer; on consent the mended name is put in the field, so the
    // user sees it before saving again.
    if (ShowQuestion(QString(), LangConst("cMsg003"), QString(), dbYesNo, 0, 0, dtQuest) == mrOk)
      edName->setText(SanitizeFileName(name, QStringLiteral("-"), true));
    return kOperationCanceledByUser;
  }
  ControlsToStockLayout();
  // Under a new name the layout becomes the user's own, so vendor and number go. A new layout has
  // an empty OriginName and therefore takes this path too.
  if (name != OriginName) {
    StockLayout.VendorName.clear();
    StockLayout.Number.clear();
  }
  StockLayout.ModifiedDate = NowDateTime();
  const QString location = ExpandFolderMacros(StockLayout.Location);
  const QFileInfo info(location);
  // For a new layout the location is itself the folder: for "/data/sheets" absolutePath would give
  // "/data", one level too high. An existing layout stays in the folder of its file.
  const QString folder =
      IsNewElement && !location.endsWith(QStringLiteral(".json")) ? location : info.absolutePath();
  if (!QDir().mkpath(folder))
    return QStringLiteral("The folder \"%1\" cannot be made.").arg(folder);
  const QString fileName = QDir(folder).filePath(name + QStringLiteral(".json"));
  // A new layout has no file to move away from.
  if (IsNewElement) StockLayout.Location = fileName;
  // An existing layout's Location still names the old file during this call and changes only after
  // success.
  const QString error = StockLayout.SaveToFile(fileName, satNone);
  if (!error.isEmpty()) {
    // Nothing was saved, so Location names the folder again, for the next attempt and for the
    // caller of Execute.
    if (IsNewElement) StockLayout.Location = location;
    return error;
  }
  StockLayout.Location = fileName;
  // From here on the layout is an existing one: the next save takes its folder from the file, and
  // a changed name is measured against this one.
  IsNewElement = false;
  OriginName = name;
  btnDelete->setVisible(true);
  UpdateSaveEnabling();
  return {};
}

// An unsaved layout has no file, so just the window closes. Accepting makes Execute return an
// empty text, with the location still naming the deleted file.
void TfrmStockLayoutProperties::DeleteLayout() {
  if (ShowQuestion(QString(), LangConst("cMsg715"), QString(), dbYesCancel, 0, 1, dtWarn) != mrOk)
    return;
  if (!IsNewElement) QFile::remove(ExpandFolderMacros(StockLayout.Location));
  accept();
}

}  // namespace kp
