/*
 * Shows the file name formula, the DPI and the image options, and switches them by what the chosen
 * output needs. The DPI and image controls are bound to model fields and handled by the base
 * class. The formula field is not bound, because the model keeps the text with a content type
 * marker that the user does not see: ShowOwnValues strips it, and the edit handler puts it back.
 */
#include "gui/printing/dialog/PrintDialogParametersTab.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kp {

using F = TPrintDialogField;

TPrintDialogParametersTab::TPrintDialogParametersTab(TPrintDialogModel& model, QWidget* parent)
    : TPrintDialogTab(model, parent) {
  setObjectName(QStringLiteral("tsParameters"));
  auto* layout = new QVBoxLayout(this);
  // The text and its field share one panel so that ShowStates can hide both with a single call.
  panFileNameFormula = new QWidget(this);
  panFileNameFormula->setObjectName(QStringLiteral("panFileNameFormula"));
  auto* formula = new QVBoxLayout(panFileNameFormula);
  // Without margins of its own the panel lines up with the DPI row, which sits directly in the
  // outer layout.
  formula->setContentsMargins(0, 0, 0, 0);
  auto* formulaText = new QLabel(LangConst("cMsg243"), panFileNameFormula);
  formulaText->setWordWrap(true);
  edFileNameFormula = new QLineEdit(panFileNameFormula);
  edFileNameFormula->setObjectName(QStringLiteral("edFileNameFormula"));
  formula->addWidget(formulaText);
  formula->addWidget(edFileNameFormula);
  layout->addWidget(panFileNameFormula);

  auto* dpi = new QHBoxLayout();
  dpi->addWidget(new QLabel(QStringLiteral("DPI:"), this));
  sedSaveAsImages_DPI = NewWhole(this, F::DPI, "sedSaveAsImages_DPI");
  chboxSaveAsImages_DPI_Auto =
      NewFlag(QStringLiteral("Auto"), this, F::DPIAuto, "chboxSaveAsImages_DPI_Auto");
  dpi->addWidget(sedSaveAsImages_DPI);
  dpi->addWidget(chboxSaveAsImages_DPI_Auto);
  dpi->addStretch(1);
  layout->addLayout(dpi);

  panSaveAsImages = new QWidget(this);
  panSaveAsImages->setObjectName(QStringLiteral("panSaveAsImages"));
  auto* images = new QFormLayout(panSaveAsImages);
  images->setContentsMargins(0, 0, 0, 0);
  cboxSaveAsImages_Format = NewChoice(panSaveAsImages, F::ImageFormat, "cboxSaveAsImages_Format");
  chboxSaveAsImages_EachLabelInASeparateImage =
      NewFlag(QStringLiteral("Save each label in a separate image"), panSaveAsImages,
              F::EachLabelInASeparateImage, "chboxSaveAsImages_EachLabelInASeparateImage");
  images->addRow(QStringLiteral("Format:"), cboxSaveAsImages_Format);
  // A row given only a widget spans both columns of the form.
  images->addRow(chboxSaveAsImages_EachLabelInASeparateImage);
  layout->addWidget(panSaveAsImages);
  layout->addStretch(1);

  // The field holds the formula without its marker ("#formula#" alone shows as empty); the
  // typed text goes back with the marker of the formula's kind, a plain file name as it was.
  connect(edFileNameFormula, &QLineEdit::textEdited, this, Quiet([this](const QString& text) {
            // The kind is taken from the stored text at each edit, since the field's own text no
            // longer carries the marker.
            const QString& stored = model_.FileNameFormula();
            const TContentType kind = GetContentTypeOfText(stored);
            // An empty stored text does not count as a plain file name. If nothing is stored and
            // the user types "A", the else branch marks it as ctFormula; a stored text of another
            // kind keeps that kind.
            if (kind == ctText && !stored.isEmpty())
              model_.EditFileNameFormula(text);
            else
              model_.EditFileNameFormula(
                  SetContentTypeMarker(text, kind == ctText ? ctFormula : kind, false));
          }));
}

void TPrintDialogParametersTab::ShowOwnValues() {
  const QString shown = StripContentTypeMarker(model_.FileNameFormula());
  // Setting the text moves the caret to the end, so it is left alone when equal; otherwise typing
  // in the middle of the formula would be disturbed.
  if (edFileNameFormula->text() != shown) edFileNameFormula->setText(shown);
}

// The panels disappear when they do not apply, while the DPI controls stay visible and are only
// disabled.
void TPrintDialogParametersTab::ShowStates(const TPrintDialogStates& states) {
  panFileNameFormula->setVisible(states.writesFiles);
  panSaveAsImages->setVisible(states.imageOptionsShown);
  sedSaveAsImages_DPI->setEnabled(states.writesFiles);
  chboxSaveAsImages_DPI_Auto->setEnabled(states.writesFiles);
}

}  // namespace kp
