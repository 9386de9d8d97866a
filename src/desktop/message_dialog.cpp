/*
 * Builds a parentless two-button information box that deletes itself on close and reports, once
 * finished, whether the accept button was clicked.
 */
#include "desktop/message_dialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace tavelin::qt {

void open_message_dialog(const MessageDialogTexts& texts, std::function<void(bool)> answered) {
  auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(texts.title),
                              QString::fromStdString(texts.message), QMessageBox::NoButton, nullptr);
  QPushButton* ok = box->addButton(QString::fromStdString(texts.ok_text), QMessageBox::AcceptRole);
  QPushButton* cancel = box->addButton(QString::fromStdString(texts.cancel_text), QMessageBox::RejectRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The box is the connection's context, so the handler goes with it; Escape, closing, or the
  // second button all compare unequal to ok.
  QObject::connect(box, &QMessageBox::finished, box, [box, ok, answered = std::move(answered)] {
    answered(box->clickedButton() == ok);
  });
  box->open();
}

}  // namespace tavelin::qt
