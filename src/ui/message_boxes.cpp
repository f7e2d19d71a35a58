#include "ui/message_boxes.h"

#include <QMessageBox>
#include <QString>

namespace vantorel {

BoxAnswer QtMessageBoxes::Show(QWidget* parent, const BoxRequest& request) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(request.title));
  QString text = QString::fromStdString(request.text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  switch (request.icon) {
    case BoxIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case BoxIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case BoxIcon::Exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case BoxIcon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case BoxIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
  }
  auto standard = [](BoxAnswer a) {
    switch (a) {
      case BoxAnswer::Ok:
        return QMessageBox::Ok;
      case BoxAnswer::Retry:
        return QMessageBox::Retry;
      case BoxAnswer::Cancel:
        return QMessageBox::Cancel;
      case BoxAnswer::Abort:
        return QMessageBox::Abort;
      case BoxAnswer::Ignore:
        return QMessageBox::Ignore;
      case BoxAnswer::Yes:
        return QMessageBox::Yes;
      case BoxAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
  };
  switch (request.buttons) {
    case BoxButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
      break;
    case BoxButtons::RetryCancel:
      box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case BoxButtons::AbortRetryIgnore:
      box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
      box.setEscapeButton(QMessageBox::Abort);
      break;
    case BoxButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setEscapeButton(QMessageBox::No);
      break;
  }
  box.setDefaultButton(standard(request.default_button));
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  const QMessageBox::StandardButton chosen =
      clicked ? box.standardButton(clicked) : box.standardButton(box.escapeButton());
  switch (chosen) {
    case QMessageBox::Retry:
      return BoxAnswer::Retry;
    case QMessageBox::Cancel:
      return BoxAnswer::Cancel;
    case QMessageBox::Abort:
      return BoxAnswer::Abort;
    case QMessageBox::Ignore:
      return BoxAnswer::Ignore;
    case QMessageBox::Yes:
      return BoxAnswer::Yes;
    case QMessageBox::No:
      return BoxAnswer::No;
    default:
      break;
  }
  switch (request.buttons) {
    case BoxButtons::RetryCancel:
      return BoxAnswer::Cancel;
    case BoxButtons::AbortRetryIgnore:
      return BoxAnswer::Abort;
    case BoxButtons::YesNo:
      return BoxAnswer::No;
    case BoxButtons::Ok:
      break;
  }
  return BoxAnswer::Ok;
}

}  // namespace vantorel
