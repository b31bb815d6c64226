/*
 * Converts between an ODBC connection string and its five editable parts, and offers a modal
 * dialog for both. The initial string is parsed once to fill the fields; after that data flows one
 * way, from the fields into the text box. The result is taken from the text box, so text typed
 * there by hand counts as well.
 */
#include "gui/importsettings/ConnectionStringDialog.h"

#include "printdata/OdbcSourceConnection.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kp {

// Blank parts are skipped and the rest are written in a fixed order, each closed by a semicolon.
// With only the driver " SQLite3 " set, the result is "DRIVER={SQLite3};"; with nothing set it is
// an empty string rather than a lone semicolon.
QString OdbcConnectionStringOf(const TOdbcConnectionParts& parts) {
  QStringList pairs;
  const auto add = [&](const char* key, const QString& value, bool braced) {
    const QString text = value.trimmed();
    if (text.isEmpty()) return;
    pairs.append(QString::fromLatin1(key) + u'=' +
                 (braced ? u'{' + text + u'}' : OdbcConnectionValue(text)));
  };
  add("DSN", parts.dataSourceName, false);
  add("DRIVER", parts.driver, true);
  add("SERVER", parts.server, false);
  add("PORT", parts.port, false);
  add("DATABASE", parts.database, false);
  return pairs.isEmpty() ? QString() : pairs.join(u';') + u';';
}

TOdbcConnectionParts OdbcConnectionParts(const QString& connectionString) {
  TOdbcConnectionParts parts;
  for (const QString& pair : connectionString.split(u';', Qt::SkipEmptyParts)) {
    // Only the first equals sign separates key and value, so "DATABASE=a=b" gives "a=b". A piece
    // without one is skipped, and a repeated key overwrites the earlier value.
    const qsizetype equals = pair.indexOf(u'=');
    if (equals < 0) continue;
    const QString key = pair.left(equals).trimmed().toUpper();
    QString value = pair.mid(equals + 1).trimmed();
    if (value.startsWith(u'{') && value.endsWith(u'}')) value = value.mid(1, value.size() - 2);
    if (key == QLatin1String("DSN")) parts.dataSourceName = value;
    if (key == QLatin1String("DRIVER")) parts.driver = value;
    if (key == QLatin1String("SERVER")) parts.server = value;
    if (key == QLatin1String("PORT")) parts.port = value;
    if (key == QLatin1String("DATABASE")) parts.database = value;
  }
  return parts;
}

QString PromptConnectionString(QWidget* parent, const QString& initial) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("frmConnectionString"));
  dialog.setWindowTitle(QStringLiteral("Connection string"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  const TOdbcConnectionParts start = OdbcConnectionParts(initial);
  const auto list = [&](const QStringList& names, const QString& current) {
    auto* box = new QComboBox(&dialog);
    box->setEditable(true);
    box->addItem(QString());
    box->addItems(names);
    // Set after the items, because the first item added to an empty box becomes current and would
    // replace the text. The blank first item lets the user choose none.
    box->setEditText(current);
    return box;
  };
  QComboBox* dsn = list(OdbcDataSourceNames(), start.dataSourceName);
  QComboBox* driver = list(OdbcDriverNames(), start.driver);
  auto* server = new QLineEdit(start.server, &dialog);
  auto* port = new QLineEdit(start.port, &dialog);
  auto* database = new QLineEdit(start.database, &dialog);
  form->addRow(QStringLiteral("Data source name:"), dsn);
  form->addRow(QStringLiteral("Driver:"), driver);
  form->addRow(QStringLiteral("Server:"), server);
  form->addRow(QStringLiteral("Port:"), port);
  form->addRow(QStringLiteral("Database:"), database);
  layout->addLayout(form);
  auto* text = new QPlainTextEdit(initial, &dialog);
  text->setObjectName(QStringLiteral("memoConnectionString"));
  layout->addWidget(text);
  // Writes the whole text anew from the five fields. The pointers are captured by value; the
  // widgets live as long as the dialog.
  const auto rebuild = [=] {
    text->setPlainText(OdbcConnectionStringOf({dsn->currentText(), driver->currentText(),
                                               server->text(), port->text(), database->text()}));
  };
  // Connected only after the fields have their starting values, so opening the dialog does not
  // rebuild the text and the initial string is shown as it was passed.
  QObject::connect(dsn, &QComboBox::editTextChanged, &dialog, rebuild);
  QObject::connect(driver, &QComboBox::editTextChanged, &dialog, rebuild);
  for (QLineEdit* edit : {server, port, database})
    QObject::connect(edit, &QLineEdit::textEdited, &dialog, rebuild);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(520, 360);
  if (dialog.exec() != QDialog::Accepted) return initial;
  return text->toPlainText().trimmed();
}

}  // namespace kp
