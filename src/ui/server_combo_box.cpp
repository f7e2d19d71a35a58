#include "ui/server_combo_box.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace vantorel {
namespace {

// The keys with which a closed combo box moves to another entry of its list.
bool MovesThroughList(const QKeyEvent& e) {
  if (e.modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
  switch (e.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

}  // namespace

ServerComboBox::ServerComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (!from_list_) return;  // typed text confirmed or completed: no selection
    from_list_ = false;
    emit picked(index);
  });
}

void ServerComboBox::showPopup() {
  from_list_ = true;
  QComboBox::showPopup();
}

void ServerComboBox::keyPressEvent(QKeyEvent* event) {
  // Keys reach the box only while its list is closed (the open list takes them itself);
  // a key that opens the list sets the flag again through showPopup.
  from_list_ = MovesThroughList(*event);
  QComboBox::keyPressEvent(event);
}

void ServerComboBox::mousePressEvent(QMouseEvent* event) {
  from_list_ = false;
  QComboBox::mousePressEvent(event);
}

void ServerComboBox::focusOutEvent(QFocusEvent* event) {
  // The open list takes the focus with the popup reason; any other loss of the focus
  // is the user leaving the box.
  if (event->reason() != Qt::PopupFocusReason) from_list_ = false;
  QComboBox::focusOutEvent(event);
}

void ServerComboBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace vantorel
