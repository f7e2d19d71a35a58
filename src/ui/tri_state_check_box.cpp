#include "ui/tri_state_check_box.h"

namespace vantorel {

TriStateCheckBox::TriStateCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setTristate(true);
}

int TriStateCheckBox::Value() const {
  switch (checkState()) {
    case Qt::Unchecked:
      return kUnticked;
    case Qt::Checked:
      return kTicked;
    case Qt::PartiallyChecked:
      return kGreyed;
  }
  return kUnticked;
}

void TriStateCheckBox::SetValue(int value) {
  setCheckState(value == kTicked ? Qt::Checked : value == kGreyed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void TriStateCheckBox::nextCheckState() { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }

}  // namespace vantorel
