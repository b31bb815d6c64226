// The shared interface icons: drawn from the program's own SVG pictures, in light blue for
// enabled, grey for disabled, and the message icons; sized to the screen's resolution once.
#pragma once

#include <QIcon>
#include <QString>

namespace kp {

enum TInterfaceIcon : int {
  iiMenu,
  iiDesigner,
  iiPrinting,
  iiPrintServer,
  iiHelp,
  iiUser,
  iiLock,
  iiInfo,
  iiWarning,
  iiError,
  iiLogo,
};

// Enabled and disabled forms of the icon at every size asked for.
QIcon InterfaceIcon(TInterfaceIcon icon);
// The picture of the icon at that pixel size.
QPixmap InterfaceIconPixmap(TInterfaceIcon icon, int sizePx, bool disabled = false);

// The sizes of the shared lists for a screen resolution: 20 pixels at 96 dpi for the toolbar
// icons and 36 for the message icons, scaled and rounded.
struct TIconSizes {
  int regular = 20;
  int messages = 36;
};
TIconSizes IconSizesFor(int pixelsPerInch);

}  // namespace kp
