// The text tools of the data source page that insert characters: the currency symbol picker
// and the desktop's character map.
#pragma once

#include <QString>
#include <QStringList>

namespace kp {

class TElementProperties;

// Picks a currency symbol in the font chosen on the "Text properties" page; true with the
// symbol, and the picked font then chosen there when its list holds it.
bool PickCurrencySymbol(TElementProperties& dialog, QString& symbol);

// The character map programs tried in order.
QStringList CharacterMapPrograms();
// Starts the first character map program that is installed; an error text when none is.
QString OpenCharacterMap();

}  // namespace kp
