// The preview pane of the catalogue window: the selected label drawn by the print path (with
// its design list, description, modification time and the record or sample data it shows),
// the text of a printer-language or meta label, a stock layout's sheet, or why the file
// cannot be shown.
#pragma once

#include <QWidget>

#include <QImage>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QToolButton;

namespace kp {

class TDataRec;
class TImportContext;
class TVisualLabel;

// Paints the picture it is given, and tells of clicks and new sizes.
class TCatalogPreviewBox : public QWidget {
 public:
  explicit TCatalogPreviewBox(QWidget* parent);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  std::function<void()> OnClick;
  std::function<void()> OnResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage picture_;
};

class TCatalogPreview : public QWidget {
 public:
  explicit TCatalogPreview(QWidget* parent);
  ~TCatalogPreview() override;

  // The caller's record for "Show dynamic data" (not owned; none: an empty record), and
  // whether the preview starts showing data.
  void SetPreviewData(const TDataRec* record);
  // The label at the location, loaded when it differs from the one loaded; an empty location
  // hides the details. Returns the reason the label cannot be shown, or empty.
  QString LoadLabelPreview(const QString& location);
  // Draws the label loaded again (a design chosen, data switched, a new size).
  void DrawLabelPreview();
  // The stock layout file's sheet; an empty location paints the box empty. Returns the reason
  // the layout cannot be shown (the box then keeps what it showed), or empty.
  QString LoadStockLayoutPreview(const QString& location);
  void HidePreviewDetails();
  // The next full load starts afresh (-1) or keeps the design chosen in the list.
  void ResetDesignChoice() { CurrentDesignIndex = -1; }

  // The picture of the preview box, for tests.
  const QImage& Picture() const;
  TVisualLabel& PreviewLabel() { return *PreviewVisualLabel; }

  TCatalogPreviewBox* pboxPreview = nullptr;
  QLabel* lblLabelCaption = nullptr;
  QLabel* lblModifiedDateTime = nullptr;
  QWidget* panPreviewActions = nullptr;
  QToolButton* btnShowDynamicDataInLabel = nullptr;
  QToolButton* btnShowNextSampleData = nullptr;
  QComboBox* cbDesigns = nullptr;
  QPlainTextEdit* memoLabelDescription = nullptr;

  int CurrentDesignIndex = -1;
  bool ShowDynamicDataInLabel = false;
  int PredefinedDRIndex = -1;
  // The label and stock layout kinds show their own controls.
  bool ForLabels = true;
  // "Sample data" and a click on the box: the window restarts its preview timer.
  std::function<void()> OnPreviewDue;
  // The location the preview runs for; the label preview reloads when it is shown.
  QString Location;

 private:
  void ShowDescription();
  void LoadSampleData();
  void UpdateDynamicDataButton();
  void ShowText(const QString& text);

  std::unique_ptr<TVisualLabel> PreviewVisualLabel;
  std::unique_ptr<TDataRec> EmptyDataRec;
  const TDataRec* PreviewDataRec = nullptr;
  std::unique_ptr<TImportContext> PredefinedImportContext;
  QString loadError_;
  QTimer* redrawTimer_ = nullptr;
};

}  // namespace kp
