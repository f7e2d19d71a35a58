// The Server box: an editable combo box that tells a pick from its list apart from typing.
//
// Qt's `activated` signal of an editable combo box also fires when typed text that equals
// an entry is confirmed (Enter) or completed as the focus leaves the box. For this window
// only choosing an entry of the list is a selection: clicking it or pressing Enter in the
// opened list, or moving to another entry with the arrow and page keys while the list is
// closed. `picked` is emitted for those alone. The mouse wheel does not page through the
// entries (a scroll over the window must not choose a server).
#pragma once

#include <QComboBox>

namespace vantorel {

class ServerComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ServerComboBox(QWidget* parent = nullptr);

  void showPopup() override;

 signals:
  // The user chose the entry `index` of the list.
  void picked(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // True from the opening of the list (or a key that moves through it) until the
  // activation it leads to, or until the user next works in the closed box.
  bool from_list_ = false;
};

}  // namespace vantorel
