// The pick list: a list of texts dropped down under a control, with a quick search; the choice is
// reported through a callback and the window closes.
#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QTableWidget;

namespace kp {

// What a key does in a read-only field that drops a pick list down: Enter, Space, F4 and
// Alt+Down open the list, Up and Down step to the previous or next item; Alt+Up is taken and
// does nothing; other keys pass.
enum class TPickListKey : std::uint8_t { Pass, Open, Previous, Next, Taken };
TPickListKey PickListKeyOf(const QKeyEvent& key);

class TfrmItemSelection : public QWidget {
 public:
  // The sender and the chosen index in the full item list.
  using TItemSelectionCallbackProc = std::function<void(TfrmItemSelection* sender, int index)>;

  // Shows the list under the rectangle (screen coordinates) and returns at once; the window is
  // not modal and frees itself when it closes (choice, Escape or a click elsewhere).
  static TfrmItemSelection* Execute(const QStringList& items, int currentIndex,
                                    TItemSelectionCallbackProc callback, const QRect& parentRect);

  TfrmItemSelection(const QStringList& items, int currentIndex,
                    TItemSelectionCallbackProc callback);

  // Chooses the focused row (Enter, a click); no row: closes without a choice.
  void ChooseFocused();

  QStringList Items;
  int CurrentItemIndex = -1;
  TItemSelectionCallbackProc CallbackProc;
  QTableWidget* gridItem = nullptr;
  QLineEdit* bedGridSearch = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Search(const QString& text);
};

}  // namespace kp
