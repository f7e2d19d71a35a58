// A check box with the three values of the window: 0 unticked, 1 ticked, 2 greyed.
//
// Only the value 1 counts as chosen. A click turns a ticked box off and any other box
// on; the greyed value is set from code only. Every change of the value, by a click
// or from code, emits stateChanged, which is where the window's Click handling hangs.
#pragma once

#include <QCheckBox>

namespace vantorel {

class TriStateCheckBox : public QCheckBox {
 public:
  static constexpr int kUnticked = 0;
  static constexpr int kTicked = 1;
  static constexpr int kGreyed = 2;

  explicit TriStateCheckBox(const QString& text, QWidget* parent = nullptr);

  int Value() const;
  void SetValue(int value);
  bool Chosen() const { return Value() == kTicked; }

 protected:
  void nextCheckState() override;
};

}  // namespace vantorel
