// The controls that describe a sheet of labels (paper, counts, gaps, label size, margins,
// corner rounding) with the live picture of the sheet; the label properties dialog and the
// stock layout editor both embed it and differ where TSheetLayoutWindow says.
#pragma once

#include "foundation/StockLayoutPreview.h"
#include "gui/labelproperties/SheetLayoutRules.h"

#include <QDoubleSpinBox>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;

namespace kp {

class TPageFormat;
class TPageFormats;
class TPrintSettings;

// The sheet of the print settings as the sheet preview draws it (page, margins, label size,
// radii, gaps, counts; millimetres). The settings hold a landscape sheet turned already, so the
// data is not marked landscape.
TStockLayoutPreviewData SheetPreviewDataOf(const TPrintSettings& settings);
class TUnitOfLengthClass;

enum TSheetLayoutWindow { slwLabelProperties, slwStockLayout };

// A length in the window's unit of length, shown with the unit's display format.
class TSheetLengthBox : public QDoubleSpinBox {
 public:
  explicit TSheetLengthBox(QWidget* parent = nullptr);
  void SetUnit(const TUnitOfLengthClass& unit);
  // The tolerant setter: only a value that differs noticeably replaces the shown one, so that
  // loading does not disturb what the user typed.
  void SetValueTolerant(double value);
  QString textFromValue(double value) const override;
  double valueFromText(const QString& text) const override;
  QValidator::State validate(QString& text, int& pos) const override;

 private:
  int shownDecimals_ = 2;
};

// The sheet picture, drawn from the data the window hands it.
class TSheetPreview : public QWidget {
 public:
  explicit TSheetPreview(QWidget* parent = nullptr);
  void SetData(const TStockLayoutPreviewData& data, bool visible);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TStockLayoutPreviewData data_;
  bool hasData_ = false;
};

// Main thread only. The unit of length and the preset list belong to the window and outlive
// the page.
class TSheetLayoutPage : public QWidget {
 public:
  TSheetLayoutPage(TSheetLayoutWindow window, TUnitOfLengthClass& unit, QWidget* parent = nullptr);

  // The boxes in the current unit, and set from values in it (tolerantly, handlers off).
  TSheetValues Values() const;
  void SetValues(const TSheetValues& values);
  bool Landscape() const;
  void SetLandscape(bool landscape);
  // The boxes' unit from the unit class, and the unit box's index from it.
  void ApplyLengthFormat();
  void ShowUnitOfLength();
  void SetPageFormats(const TPageFormats* formats) { pageFormats_ = formats; }

  // While a guard lives the page's reactions to its own controls stay off (the window's
  // ControlEvents); guards nest.
  class THandlersOff {
   public:
    explicit THandlersOff(TSheetLayoutPage& page) : page_(page) { ++page_.handlersOff_; }
    ~THandlersOff() { --page_.handlersOff_; }
    THandlersOff(const THandlersOff&) = delete;
    THandlersOff& operator=(const THandlersOff&) = delete;

   private:
    TSheetLayoutPage& page_;
  };
  bool HandlersOff() const { return handlersOff_ > 0; }

  void ConvertLengthControls();
  void RotateSheetLayout();
  void CalcLabelSizeFromSheet();
  void CalcGapsFromSheet();
  void RecalcLayout();
  // The preset of the paper boxes, none when they match no preset; its index in the list.
  int FindCurrentPageFormat() const;
  void ApplyPageFormat(int index);
  void SyncPageFormatName();
  void ShowPageFormatList();
  void StepPageFormat(bool up);
  void RestartPreviewTimer();
  void DrawLayoutPreview();
  void UpdateLayoutEnabling();

  // The window's rules. CopyToModel copies the boxes into the window's model before a picture
  // and returns what to draw; ComputeGaps gives the label dialog's automatic gaps; PresetLandscape
  // the orientation presets are applied in; PreviewWanted says whether the picture is drawn now;
  // UnitChanged tells the window (and through it the program) of a new unit; UntickAuto runs
  // before an edit of the arrangement in the label dialog; Edited after every user change.
  std::function<TStockLayoutPreviewData()> CopyToModel;
  std::function<void(TSheetValues& valuesMm)> ComputeGaps;
  std::function<bool()> PresetLandscape;
  std::function<bool()> PreviewWanted;
  std::function<void()> UnitChanged;
  std::function<void()> UntickAuto;
  std::function<void()> Edited;

  QComboBox* cboxUnitOfLength = nullptr;
  QComboBox* cboxLayout_PaperOrientation = nullptr;
  QLabel* imgPageOrientationPortrait = nullptr;
  QLabel* imgPageOrientationLandscape = nullptr;
  TSheetLengthBox* sedLayout_PaperSize_Width = nullptr;
  TSheetLengthBox* sedLayout_PaperSize_Height = nullptr;
  QLineEdit* edLayout_PaperSize = nullptr;
  QSpinBox* sedLabelLayout_HCount = nullptr;
  QSpinBox* sedLabelLayout_VCount = nullptr;
  TSheetLengthBox* sedLabelLayout_HGap = nullptr;
  TSheetLengthBox* sedLabelLayout_VGap = nullptr;
  QCheckBox* chbSetLayoutGapManually = nullptr;
  TSheetLengthBox* sedTemplateSizeX = nullptr;
  TSheetLengthBox* sedTemplateSizeY = nullptr;
  QCheckBox* chbSetLabelSizeManually = nullptr;
  TSheetLengthBox* sedLabelLayout_Margins_Left = nullptr;
  TSheetLengthBox* sedLabelLayout_Margins_Right = nullptr;
  TSheetLengthBox* sedLabelLayout_Margins_Top = nullptr;
  TSheetLengthBox* sedLabelLayout_Margins_Bottom = nullptr;
  TSheetLengthBox* sedLabelLayout_HRadius = nullptr;
  TSheetLengthBox* sedLabelLayout_VRadius = nullptr;
  QCheckBox* chbEqualRounding = nullptr;
  // The label dialog's own two; none in the stock layout editor.
  QCheckBox* chboxLabelLayout_Auto = nullptr;
  QComboBox* cboxPrintDirection = nullptr;
  QFrame* panPreview = nullptr;
  TSheetPreview* pboxPreview = nullptr;
  QTimer* timerShowLayoutPreview = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void Connect();
  // A user's edit of the arrangement: the automatic arrangement goes off first.
  void BeforeArrangementEdit();
  void AfterEdit();
  std::vector<TSheetLengthBox*> LengthBoxes() const;

  TSheetLayoutWindow window_;
  TUnitOfLengthClass& unit_;
  const TPageFormats* pageFormats_ = nullptr;
  int handlersOff_ = 0;
};

}  // namespace kp
